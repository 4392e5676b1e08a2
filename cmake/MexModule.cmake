# Extension modules: one link recipe for every platform, and the helpers that
# place modules and help files in the host folders.
#
# A platform is its module suffix below and one branch of patchmex_mex_link.
if(WIN32)
  set(PATCHMEX_MEX_SUFFIX ".mexw64")
else()
  set(PATCHMEX_MEX_SUFFIX ".mexa64")
endif()

# patchmex_matlab_libraries(OUT DIR EXT)
#
# Sets OUT to DIR/libmx.EXT and DIR/libmex.EXT of a MATLAB installation; stops
# the configure when either is missing.
function(patchmex_matlab_libraries out dir ext)
  set(libs)
  foreach(lib mx mex)
    if(NOT EXISTS ${dir}/lib${lib}.${ext})
      message(FATAL_ERROR "MATLAB_ROOT: ${dir}/lib${lib}.${ext} not found")
    endif()
    list(APPEND libs ${dir}/lib${lib}.${ext})
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# patchmex_mex_link(TARGET [RUNPATH DIR])
#
# Makes the MODULE library TARGET an extension module of this platform: no lib
# prefix, the platform's suffix, mexFunction its only export, every host call
# resolved at link time against libmx and libmex.
#   Linux: mexFunction bound to the version node MEX (cmake/mex.map), every
#     other symbol local; libmx.so and libmex.so needed, found at run time
#     through RUNPATH DIR (default $ORIGIN, the module's folder).
#   Windows: mexFunction exported by name from cmake/mex.def; the host calls
#     imported by name from libmx.dll and libmex.dll (host/CMakeLists.txt);
#     the C++ runtime and libgcc linked statically (patchmex_flags).
function(patchmex_mex_link target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "RUNPATH" "")
  if(NOT ARG_RUNPATH)
    set(ARG_RUNPATH "$ORIGIN")
  endif()
  target_link_libraries(${target} PRIVATE patchmex_flags patchmex_host)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ${PATCHMEX_MEX_SUFFIX}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/mex.def)
    add_dependencies(${target} patchmex_host_imports)
  else()
    set(map ${PROJECT_SOURCE_DIR}/cmake/mex.map)
    set_target_properties(${target} PROPERTIES
      BUILD_WITH_INSTALL_RPATH ON
      INSTALL_RPATH ${ARG_RUNPATH})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
    target_link_options(${target} PRIVATE
      "LINKER:--version-script=${map}"
      "LINKER:--no-undefined"
      "LINKER:--no-as-needed"
      "LINKER:--enable-new-dtags")
  endif()
endfunction()

# patchmex_add_shared_code(NAME SOURCE...)
#
# The code that several modules share, NAME/ of the tree, as the object
# library patchmex_NAME: built once, linked into each module that uses it
# (patchmex_use_shared_code), hidden there like the module's own code.
function(patchmex_add_shared_code name)
  add_library(patchmex_${name} OBJECT ${ARGN})
  target_link_libraries(patchmex_${name} PRIVATE patchmex_flags)
  set_target_properties(patchmex_${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# patchmex_use_shared_code(TARGET NAME...): TARGET links the shared code of
# each NAME, its objects and what they need (patchmex_add_shared_code).
function(patchmex_use_shared_code target)
  foreach(name IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE patchmex_${name})
  endforeach()
endfunction()

# patchmex_add_mex_module(NAME [USES SHARED...])
#
# Builds NAME/NAME.cpp, with the shared code it USES, into NAME with the
# platform's suffix in the MATLAB folder of the build tree, and installs it.
function(patchmex_add_mex_module name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "USES")
  add_library(${name} MODULE ${name}/${name}.cpp)
  patchmex_use_shared_code(${name} ${ARG_USES})
  patchmex_mex_link(${name})
  patchmex_macos_module(${name})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PATCHMEX_MATLAB_DIR})
  set_property(GLOBAL APPEND PROPERTY PATCHMEX_MODULES ${name})
  install(TARGETS ${name} LIBRARY DESTINATION ${PATCHMEX_INSTALL_MATLAB_DIR})
endfunction()

# patchmex_add_help(NAME FOLDER INSTALL_FOLDER)
#
# Puts the help file NAME/NAME.m beside the module in a host folder of the
# build tree and of the install, so `help NAME` works there; the binary takes
# precedence when the function is called.
function(patchmex_add_help name folder install_folder)
  set(help ${PROJECT_SOURCE_DIR}/${name}/${name}.m)
  configure_file(${help} ${folder}/${name}.m COPYONLY)
  install(FILES ${help} DESTINATION ${install_folder})
endfunction()
