# make package twice gives the same bytes, and the Linux archive, unpacked,
# passes its self-test in Octave with an empty environment, and fails it
# once a module is removed.
#
# The two runs differ in what must not matter: the umask, the times of the
# staged files and of the Windows folder. That folder is a stand-in (the
# Linux modules under the Windows name), only to exercise the zip.
#
# cmake -DSOURCE_DIR= -DBUILD_DIR= -DBUILD_MATLAB= -DWORK= -DVERSION=
#       -DINSTALL_OCTAVE= -DOCTAVE= -P archives_check.cmake

file(REMOVE_RECURSE ${WORK})
set(windows ${WORK}/windows/matlab)
file(MAKE_DIRECTORY ${windows})
file(GLOB files ${BUILD_MATLAB}/*.m ${BUILD_MATLAB}/*.mexa64)
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME)
  string(REGEX REPLACE "\\.mexa64$" ".mexw64" name ${name})
  configure_file(${file} ${windows}/${name} COPYONLY)
endforeach()

set(linux patchmex-${VERSION}-linux-x86_64)
set(win patchmex-${VERSION}-windows-x86_64)
foreach(run first second)
  if(run STREQUAL "second")
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
    execute_process(COMMAND ${CMAKE_COMMAND} -E touch ${windows}/Contents.m)
    set(umask 077)
  else()
    set(umask 022)
  endif()
  execute_process(
    COMMAND sh -c "umask ${umask} && exec sh \"$0\" \"$@\"" ${SOURCE_DIR}/tools/package.sh
            ${VERSION} ${BUILD_DIR} ${WORK}/${run} ${windows}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tools/package.sh failed")
  endif()
endforeach()
foreach(archive ${linux}.tar.gz ${win}.zip)
  file(SHA256 ${WORK}/first/${archive} first)
  file(SHA256 ${WORK}/second/${archive} second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "${archive} differs between two runs")
  endif()
  message(STATUS "${archive}: the same bytes twice (${first})")
endforeach()

# What each archive must hold.
function(check_listing archive)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${archive}
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot list ${archive}")
  endif()
  foreach(entry IN LISTS ARGN)
    string(FIND "${listing}" "${entry}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${archive} holds no ${entry}:\n${listing}")
    endif()
  endforeach()
endfunction()
set(folder_files Contents.m patchmex_selftest.m vecshift.m tilemerge.m tileadd.m)
list(TRANSFORM folder_files PREPEND ${win}/matlab/ OUTPUT_VARIABLE win_files)
check_listing(${WORK}/first/${win}.zip ${win}/README.txt ${win}/LICENSE ${win_files}
  ${win}/matlab/vecshift.mexw64 ${win}/matlab/tilemerge.mexw64 ${win}/matlab/tileadd.mexw64)
list(TRANSFORM folder_files PREPEND ${linux}/${INSTALL_OCTAVE}/ OUTPUT_VARIABLE linux_files)
check_listing(${WORK}/first/${linux}.tar.gz ${linux}/README.txt ${linux}/LICENSE ${linux_files}
  ${linux}/matlab/vecshift.mexa64 ${linux}/matlab/tilemerge.mexa64 ${linux}/matlab/tileadd.mexa64
  ${linux}/matlab/Contents.m ${linux}/${INSTALL_OCTAVE}/libmx.so ${linux}/${INSTALL_OCTAVE}/tilemerge.mex
  ${linux}/${INSTALL_OCTAVE}/tileadd.mex)

# Unpacked elsewhere and used with nothing of the build in sight.
file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND tar xzf ${WORK}/first/${linux}.tar.gz
  WORKING_DIRECTORY ${WORK}/unpacked RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${linux}.tar.gz")
endif()
execute_process(
  COMMAND env -i PATH=/usr/bin:/bin HOME=${WORK}/unpacked
          ${OCTAVE} --norc --no-history --quiet --path ${WORK}/unpacked/${linux}/${INSTALL_OCTAVE}
          --eval "exit(~patchmex_selftest())"
  WORKING_DIRECTORY ${WORK}/unpacked
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "patchmex_selftest failed in the unpacked ${linux}.tar.gz")
endif()

# With a module gone, the self-test says which and returns false.
set(unpacked_octave ${WORK}/unpacked/${linux}/${INSTALL_OCTAVE})
file(REMOVE ${unpacked_octave}/vecshift.mex)
execute_process(
  COMMAND ${OCTAVE} --norc --no-history --quiet --path ${unpacked_octave}
          --eval "exit(~patchmex_selftest())"
  WORKING_DIRECTORY ${WORK}/unpacked
  OUTPUT_VARIABLE report RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT report MATCHES "vecshift +FAILED[^\n]*\n[^\n]*vecshift\\.mex is missing")
  message(FATAL_ERROR "without vecshift.mex, patchmex_selftest gave status ${rc}:\n${report}")
endif()
