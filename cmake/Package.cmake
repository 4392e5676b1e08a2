# What a user receives: Contents.m and the self-test in each host folder,
# and `make package`, one archive per platform.

# One line of a listing: PREFIX, NAME padded to WIDTH, SEPARATOR, then the
# one-line summary of the help file HELP (its first comment line,
# "%NAME  Summary").
function(patchmex_listing_line out help prefix width separator)
  file(STRINGS ${help} h1 REGEX "^%" LIMIT_COUNT 1)
  if(NOT h1 MATCHES "^%([A-Za-z0-9_]+)  *(.+)$")
    message(FATAL_ERROR "${help}: the first comment line is not \"%NAME  Summary\"")
  endif()
  string(TOLOWER ${CMAKE_MATCH_1} name)
  string(LENGTH ${name} length)
  math(EXPR pad "${width} - ${length}")
  string(REPEAT " " ${pad} spaces)
  set(${out} "${prefix}${name}${spaces}${separator}${CMAKE_MATCH_2}\n" PARENT_SCOPE)
endfunction()

# A line of Contents.m; 17: the longest name, patchmex_selftest.
function(patchmex_contents_line out help)
  patchmex_listing_line(line ${help} "%   " 17 " - ")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

get_property(patchmex_modules GLOBAL PROPERTY PATCHMEX_MODULES)
set(PATCHMEX_CONTENTS_FUNCTIONS "")
set(PATCHMEX_README_FUNCTIONS "")
set(PATCHMEX_SELFTEST_MODULES "")
set(width 0)
foreach(module IN LISTS patchmex_modules)
  string(LENGTH ${module} length)
  if(length GREATER width)
    set(width ${length})
  endif()
endforeach()
foreach(module IN LISTS patchmex_modules)
  set(help ${PROJECT_SOURCE_DIR}/${module}/${module}.m)
  patchmex_contents_line(line ${help})
  string(APPEND PATCHMEX_CONTENTS_FUNCTIONS "${line}")
  patchmex_listing_line(line ${help} "  " ${width} "  ")
  string(APPEND PATCHMEX_README_FUNCTIONS "${line}")
  list(APPEND PATCHMEX_SELFTEST_MODULES "'${module}'")
endforeach()
string(REPLACE ";" ", " PATCHMEX_SELFTEST_MODULES "${PATCHMEX_SELFTEST_MODULES}")

# The self-test checks the modules this build makes.
set(PATCHMEX_SELFTEST ${PROJECT_BINARY_DIR}/package/patchmex_selftest.m)
configure_file(${PROJECT_SOURCE_DIR}/package/patchmex_selftest.m.in ${PATCHMEX_SELFTEST} @ONLY)
patchmex_contents_line(PATCHMEX_CONTENTS_SELFTEST ${PATCHMEX_SELFTEST})
set(PATCHMEX_CONTENTS ${PROJECT_BINARY_DIR}/package/Contents.m)
configure_file(${PROJECT_SOURCE_DIR}/package/Contents.m.in ${PATCHMEX_CONTENTS} @ONLY)
# The same listing as a help-only patchmex.m: Octave's help finds a folder's
# Contents.m only under the folder's name, and pkg installs into
# patchmex-VERSION.
set(PATCHMEX_TOPIC ${PROJECT_BINARY_DIR}/package/patchmex.m)
configure_file(${PROJECT_SOURCE_DIR}/package/Contents.m.in ${PATCHMEX_TOPIC} @ONLY)

# patchmex_add_folder_files(FOLDER INSTALL_FOLDER)
#
# Contents.m (`help FOLDERNAME`: the functions and the version), patchmex.m
# (`help patchmex`, the same) and patchmex_selftest.m in a host folder of the
# build tree and of the install.
function(patchmex_add_folder_files folder install_folder)
  foreach(file ${PATCHMEX_CONTENTS} ${PATCHMEX_TOPIC} ${PATCHMEX_SELFTEST})
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${folder}/${name} COPYONLY)
    install(FILES ${file} DESTINATION ${install_folder})
  endforeach()
endfunction()

# patchmex_add_package()
#
# Target patchmex_package (`make package`): the Linux archive from this
# build's install, the Windows zip from PATCHMEX_WINDOWS_MATLAB_DIR and the
# ARM64 archive from PATCHMEX_AARCH64_OCTAVE_DIR when those folders exist, and
# an Octave package for each ARCH=FOLDER of PATCHMEX_OCTAVE_PACKAGE_FOLDERS
# whose folder exists, all into ${PROJECT_BINARY_DIR}/dist (tools/package.sh).
# Called after the Octave folder is set up: the Linux archive holds it.
function(patchmex_add_package)
  set(PATCHMEX_WINDOWS_MATLAB_DIR ${PROJECT_BINARY_DIR}/windows/matlab CACHE PATH
    "MATLAB folder of the Windows build (NAME.mexw64, the .m files) for the Windows archive")
  set(PATCHMEX_AARCH64_OCTAVE_DIR ${PROJECT_BINARY_DIR}/arm64/octave CACHE PATH
    "Octave folder of the ARM64 build (NAME.mex, the bridge, the .m files) for the ARM64 archive")
  # A package takes whichever modules its folder holds. By default this
  # build's folder, and the ARM64 build's (make arm64) when it exists.
  set(folders "${CMAKE_SYSTEM_PROCESSOR}=${PROJECT_BINARY_DIR}/octave")
  if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    list(APPEND folders "aarch64=${PATCHMEX_AARCH64_OCTAVE_DIR}")
  endif()
  set(PATCHMEX_OCTAVE_PACKAGE_FOLDERS "${folders}" CACHE STRING
    "ARCH=FOLDER for each Octave package: the Octave folder of a build for ARCH")
  configure_file(${PROJECT_SOURCE_DIR}/package/README.txt.in
    ${PROJECT_BINARY_DIR}/package/README.txt @ONLY)
  if(NOT PATCHMEX_OCTAVE_FOUND)
    add_custom_target(patchmex_package
      COMMAND ${CMAKE_COMMAND} -E echo "make package: the Linux archive needs the Octave folder, and Octave was not found"
      COMMAND ${CMAKE_COMMAND} -E false)
    return()
  endif()
  get_property(modules GLOBAL PROPERTY PATCHMEX_MODULES)
  add_custom_target(patchmex_package
    COMMAND sh ${PROJECT_SOURCE_DIR}/tools/package.sh ${PROJECT_VERSION} ${PROJECT_BINARY_DIR}
            ${PROJECT_BINARY_DIR}/dist ${PATCHMEX_WINDOWS_MATLAB_DIR} ${PATCHMEX_AARCH64_OCTAVE_DIR}
            ${PATCHMEX_OCTAVE_PACKAGE_FOLDERS}
    COMMENT "Archives into ${PROJECT_BINARY_DIR}/dist"
    VERBATIM)
  add_dependencies(patchmex_package ${modules} patchmex_octave_folder)
endfunction()
