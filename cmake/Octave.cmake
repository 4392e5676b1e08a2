# The Octave bridge and the Octave folder, when Octave is found.
#
# The bridge (host/octave) is a libmx.so and a libmex.so on top of Octave's
# extension interface in liboctinterp. The folder ${PATCHMEX_OCTAVE_DIR}
# holds the very modules of the MATLAB folder under Octave's extension .mex
# (copied at build time, never rebuilt), the bridge beside them, where their
# RUNPATH $ORIGIN finds it, and the help files: a user adds this one folder to
# Octave's path. Installed to ${PATCHMEX_INSTALL_OCTAVE_DIR}.
#
# Sets PATCHMEX_OCTAVE_FOUND, and when it is ON, PATCHMEX_OCTAVE_CLI and
# PATCHMEX_OCTAVE_DIR for the tests.

set(PATCHMEX_OCTAVE_FOUND OFF)
find_program(PATCHMEX_MKOCTFILE NAMES mkoctfile DOC "Octave's mkoctfile")
find_program(PATCHMEX_OCTAVE_CLI NAMES octave-cli DOC "Octave's command-line interpreter")
if(NOT PATCHMEX_MKOCTFILE OR NOT PATCHMEX_OCTAVE_CLI)
  message(STATUS "Octave not found (mkoctfile, octave-cli): no Octave bridge, no Octave tests")
  return()
endif()

foreach(var OCTINCLUDEDIR OCTLIBDIR)
  execute_process(COMMAND ${PATCHMEX_MKOCTFILE} -p ${var}
    OUTPUT_VARIABLE patchmex_${var} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT patchmex_${var})
    message(STATUS "Octave: mkoctfile -p ${var} failed: no Octave bridge")
    return()
  endif()
endforeach()
find_library(PATCHMEX_OCTINTERP NAMES octinterp PATHS ${patchmex_OCTLIBDIR} NO_DEFAULT_PATH)
if(NOT PATCHMEX_OCTINTERP OR NOT EXISTS ${patchmex_OCTINCLUDEDIR}/mex.h)
  message(STATUS "Octave: liboctinterp or mex.h missing (liboctave-dev?): no Octave bridge")
  return()
endif()
set(PATCHMEX_OCTAVE_FOUND ON)
set(PATCHMEX_OCTAVE_DIR ${PROJECT_BINARY_DIR}/octave)
message(STATUS "Octave bridge: ${PATCHMEX_OCTINTERP}")

# Fails to compile when Octave's interface differs from what host/mex.h assumes.
add_library(patchmex_octave_abi_check OBJECT host/octave/abi_check.cpp)
target_include_directories(patchmex_octave_abi_check SYSTEM PRIVATE ${patchmex_OCTINCLUDEDIR})
target_link_libraries(patchmex_octave_abi_check PRIVATE patchmex_flags)

# Sonames exactly libmx.so and libmex.so, as the modules name them. Not linked
# with mkoctfile's flags: -Bsymbolic is of no use here.
add_library(patchmex_octave_mx SHARED host/octave/mx.cpp)
add_library(patchmex_octave_mex SHARED host/octave/mex.cpp)
add_dependencies(patchmex_octave_mx patchmex_octave_abi_check)
set_property(TARGET patchmex_octave_mx APPEND PROPERTY LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/host/octave/mx.map)
target_link_options(patchmex_octave_mx PRIVATE
  "LINKER:--version-script=${PROJECT_SOURCE_DIR}/host/octave/mx.map")
foreach(lib mx mex)
  target_link_libraries(patchmex_octave_${lib} PRIVATE patchmex_flags ${PATCHMEX_OCTINTERP})
  set_target_properties(patchmex_octave_${lib} PROPERTIES
    OUTPUT_NAME ${lib}
    LIBRARY_OUTPUT_DIRECTORY ${PATCHMEX_OCTAVE_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH ${patchmex_OCTLIBDIR})
  # Every call resolves in liboctinterp, which each library names as needed,
  # so a module finds Octave's calls even where Octave is not in the global
  # scope.
  target_link_options(patchmex_octave_${lib} PRIVATE
    "LINKER:--no-undefined" "LINKER:--no-as-needed" "LINKER:--enable-new-dtags")
endforeach()
install(TARGETS patchmex_octave_mx patchmex_octave_mex
  LIBRARY DESTINATION ${PATCHMEX_INSTALL_OCTAVE_DIR})

get_property(patchmex_modules GLOBAL PROPERTY PATCHMEX_MODULES)
set(patchmex_octave_files)
foreach(module IN LISTS patchmex_modules)
  set(mex ${PATCHMEX_OCTAVE_DIR}/${module}.mex)
  add_custom_command(OUTPUT ${mex}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${module}> ${mex}
    DEPENDS ${module}
    COMMENT "Octave folder: ${module}.mex")
  list(APPEND patchmex_octave_files ${mex})
  install(FILES $<TARGET_FILE:${module}> DESTINATION ${PATCHMEX_INSTALL_OCTAVE_DIR}
    RENAME ${module}.mex)
  patchmex_add_help(${module} ${PATCHMEX_OCTAVE_DIR} ${PATCHMEX_INSTALL_OCTAVE_DIR})
endforeach()
add_custom_target(patchmex_octave_folder ALL DEPENDS ${patchmex_octave_files})
add_dependencies(patchmex_octave_folder patchmex_octave_mx patchmex_octave_mex)
