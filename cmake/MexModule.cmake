# add_mex_module(NAME [RANKING])
#
# Builds NAME/NAME.cpp into NAME.mexa64 in the MATLAB folder of the build tree:
# no lib prefix, only mexFunction exported (version node MEX), linked against
# the host's libmx.so and libmex.so, found at run time beside the module.
function(add_mex_module name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "RANKING" "" "")
  add_library(${name} MODULE ${name}/${name}.cpp)
  if(ARG_RANKING)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:patchmex_ranking>)
  endif()
  target_link_libraries(${name} PRIVATE patchmex_flags patchmex_host)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".mexa64"
    LIBRARY_OUTPUT_DIRECTORY ${PATCHMEX_MATLAB_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PATCHMEX_VERSION_SCRIPT})
  target_link_options(${name} PRIVATE
    "LINKER:--version-script=${PATCHMEX_VERSION_SCRIPT}"
    "LINKER:--no-undefined"
    "LINKER:--no-as-needed"
    "LINKER:--enable-new-dtags")
  patchmex_macos_module(${name})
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
