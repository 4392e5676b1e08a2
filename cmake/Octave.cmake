# The Octave bridge and the Octave folder, when Octave's headers are found.
#
# The bridge (host/octave) is a libmx.so and a libmex.so on top of Octave's
# extension interface. It names no library of Octave's and has no run path
# into one: its calls and the modules' bind, at load, to the Octave process
# that loads them, whose interpreter library is already in the process's
# global scope. So one folder serves every Octave release with that interface,
# and building it needs Octave's headers alone (abi_check.cpp), in a cross
# build too.
#
# The folder ${PATCHMEX_OCTAVE_DIR} holds the very modules of the MATLAB
# folder under Octave's extension .mex (copied at build time, never rebuilt),
# the bridge beside them, where their RUNPATH $ORIGIN finds it, and the help
# files: a user adds this one folder to Octave's path. Installed to
# ${PATCHMEX_INSTALL_OCTAVE_DIR}.
#
# Sets PATCHMEX_OCTAVE_FOUND and PATCHMEX_OCTAVE_DIR, and PATCHMEX_OCTAVE_CLI
# for the tests when Octave runs on this machine (not in a cross build).

set(PATCHMEX_OCTAVE_FOUND OFF)
set(PATCHMEX_OCTAVE_INCLUDE_DIR "" CACHE PATH
  "Folder of Octave's mex.h (empty: mkoctfile -p OCTINCLUDEDIR); the bridge needs nothing else")
set(patchmex_octave_include ${PATCHMEX_OCTAVE_INCLUDE_DIR})
if(NOT patchmex_octave_include)
  # The build machine's headers: the interface is the same on every 64-bit
  # Linux, so a cross build may use them as well.
  find_program(PATCHMEX_MKOCTFILE NAMES mkoctfile DOC "Octave's mkoctfile")
  if(PATCHMEX_MKOCTFILE)
    execute_process(COMMAND ${PATCHMEX_MKOCTFILE} -p OCTINCLUDEDIR
      OUTPUT_VARIABLE patchmex_octave_include OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0)
      set(patchmex_octave_include "")
    endif()
  endif()
endif()
if(NOT patchmex_octave_include OR NOT EXISTS ${patchmex_octave_include}/mex.h)
  message(STATUS "Octave's headers not found (mex.h; Debian: liboctave-dev, or "
    "-DPATCHMEX_OCTAVE_INCLUDE_DIR=...): no Octave bridge, no Octave tests")
  return()
endif()
set(PATCHMEX_OCTAVE_FOUND ON)
set(PATCHMEX_OCTAVE_DIR ${PROJECT_BINARY_DIR}/octave)
set(PATCHMEX_TARGET_OCTAVE_ROOT "" CACHE PATH
  "Cross build: an unpacked root of the target's system with Octave (tools/arm64-octave-root.sh), whose Octave runs the Octave tests under the emulator")
if(NOT CMAKE_CROSSCOMPILING)
  find_program(PATCHMEX_OCTAVE_CLI NAMES octave-cli DOC "Octave's command-line interpreter")
elseif(PATCHMEX_TARGET_OCTAVE_ROOT AND CMAKE_CROSSCOMPILING_EMULATOR)
  # The target's own Octave, with that root in place of the sysroot: qemu
  # looks up every absolute path there first.
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 patchmex_emulator)
  set(root ${PATCHMEX_TARGET_OCTAVE_ROOT})
  file(WRITE ${PROJECT_BINARY_DIR}/octave-root/octave-cli
    "#!/bin/sh\nexec ${patchmex_emulator} -L ${root} ${root}/usr/bin/octave-cli \"$@\"\n")
  file(COPY ${PROJECT_BINARY_DIR}/octave-root/octave-cli DESTINATION ${PROJECT_BINARY_DIR}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
  set(PATCHMEX_OCTAVE_CLI ${PROJECT_BINARY_DIR}/octave-cli)
  message(STATUS "Octave tests: the target's Octave in ${root}, under ${patchmex_emulator}")
endif()
message(STATUS "Octave bridge: headers ${patchmex_octave_include}")

# Fails to compile when Octave's interface differs from what host/mex.h assumes.
add_library(patchmex_octave_abi_check OBJECT host/octave/abi_check.cpp)
target_include_directories(patchmex_octave_abi_check SYSTEM PRIVATE ${patchmex_octave_include})
target_link_libraries(patchmex_octave_abi_check PRIVATE patchmex_flags)

# Sonames exactly libmx.so and libmex.so, as the modules name them. Octave's
# calls stay undefined here (tests/package/check_octave_folder.sh lists the
# ones allowed); only the C and C++ runtimes are needed, and only when used.
add_library(patchmex_octave_mx SHARED host/octave/mx.cpp)
add_library(patchmex_octave_mex SHARED host/octave/mex.cpp)
add_dependencies(patchmex_octave_mx patchmex_octave_abi_check)
set_property(TARGET patchmex_octave_mx APPEND PROPERTY LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/host/octave/mx.map)
target_link_options(patchmex_octave_mx PRIVATE
  "LINKER:--version-script=${PROJECT_SOURCE_DIR}/host/octave/mx.map")
foreach(lib mx mex)
  target_link_libraries(patchmex_octave_${lib} PRIVATE patchmex_flags)
  set_target_properties(patchmex_octave_${lib} PROPERTIES
    OUTPUT_NAME ${lib}
    LIBRARY_OUTPUT_DIRECTORY ${PATCHMEX_OCTAVE_DIR}
    SKIP_BUILD_RPATH ON)
  target_link_options(patchmex_octave_${lib} PRIVATE "LINKER:--as-needed")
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
