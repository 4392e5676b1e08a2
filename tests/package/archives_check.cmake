# make package twice gives the same bytes, and the Linux archive, unpacked,
# passes its self-test in Octave with an empty environment, and fails it
# once a module is removed. The install steps of each archive's README.txt
# work as written, from a fresh HOME (readme_steps_check.sh).
#
# The two runs differ in what must not matter: the umask, the times of the
# staged files and of the Windows, ARM64 and Octave package folders. The
# Windows and ARM64 folders are stand-ins (the Linux modules under the
# Windows name; this build's Octave folder), only to exercise their
# archives; the Octave package is made from a copy of the build's Octave
# folder.
#
# cmake -DSOURCE_DIR= -DBUILD_DIR= -DBUILD_MATLAB= -DBUILD_OCTAVE= -DARCH= -DWORK=
#       -DVERSION= -DINSTALL_OCTAVE= -DOCTAVE= -DMODULES=a,b -P archives_check.cmake

file(REMOVE_RECURSE ${WORK})
set(windows ${WORK}/windows/matlab)
file(MAKE_DIRECTORY ${windows})
file(GLOB files ${BUILD_MATLAB}/*.m ${BUILD_MATLAB}/*.mexa64)
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME)
  string(REGEX REPLACE "\\.mexa64$" ".mexw64" name ${name})
  configure_file(${file} ${windows}/${name} COPYONLY)
endforeach()
set(octave_folder ${WORK}/octave)
file(COPY ${BUILD_OCTAVE}/ DESTINATION ${octave_folder})
set(aarch64 ${WORK}/aarch64/octave)
file(GLOB files ${BUILD_DIR}/octave/*.m ${BUILD_DIR}/octave/*.mex ${BUILD_DIR}/octave/*.so)
file(COPY ${files} DESTINATION ${aarch64})

set(linux patchmex-${VERSION}-linux-x86_64)
set(win patchmex-${VERSION}-windows-x86_64)
set(arm patchmex-${VERSION}-linux-aarch64)
set(octave_pkg patchmex-${VERSION}-octave-linux-${ARCH})
include(${CMAKE_CURRENT_LIST_DIR}/package_runs.cmake)
package_twice(${SOURCE_DIR} ${VERSION} ${BUILD_DIR} ${WORK} ${windows} ${aarch64}
  ${ARCH}=${octave_folder} ${windows}/Contents.m ${aarch64}/Contents.m ${octave_folder}/Contents.m)
same_bytes_twice(${WORK} ${linux}.tar.gz ${win}.zip ${arm}.tar.gz ${octave_pkg}.tar.gz)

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
set(folder_files Contents.m patchmex.m patchmex_selftest.m vecshift.m tilemerge.m tileadd.m
  simgroup.m tilepick.m)
list(TRANSFORM folder_files PREPEND ${win}/matlab/ OUTPUT_VARIABLE win_files)
check_listing(${WORK}/first/${win}.zip ${win}/README.txt ${win}/LICENSE ${win_files}
  ${win}/matlab/vecshift.mexw64 ${win}/matlab/tilemerge.mexw64 ${win}/matlab/tileadd.mexw64
  ${win}/matlab/simgroup.mexw64 ${win}/matlab/tilepick.mexw64)
list(TRANSFORM folder_files PREPEND ${arm}/octave/ OUTPUT_VARIABLE arm_files)
check_listing(${WORK}/first/${arm}.tar.gz ${arm}/README.txt ${arm}/LICENSE ${arm_files}
  ${arm}/octave/vecshift.mex ${arm}/octave/tilemerge.mex ${arm}/octave/tileadd.mex
  ${arm}/octave/simgroup.mex ${arm}/octave/tilepick.mex
  ${arm}/octave/libmx.so ${arm}/octave/libmex.so)
list(TRANSFORM folder_files PREPEND ${linux}/${INSTALL_OCTAVE}/ OUTPUT_VARIABLE linux_files)
check_listing(${WORK}/first/${linux}.tar.gz ${linux}/README.txt ${linux}/LICENSE ${linux_files}
  ${linux}/matlab/vecshift.mexa64 ${linux}/matlab/tilemerge.mexa64 ${linux}/matlab/tileadd.mexa64
  ${linux}/matlab/simgroup.mexa64 ${linux}/matlab/tilepick.mexa64
  ${linux}/matlab/Contents.m ${linux}/${INSTALL_OCTAVE}/libmx.so ${linux}/${INSTALL_OCTAVE}/tilemerge.mex
  ${linux}/${INSTALL_OCTAVE}/tileadd.mex ${linux}/${INSTALL_OCTAVE}/simgroup.mex
  ${linux}/${INSTALL_OCTAVE}/tilepick.mex)

# Unpacked elsewhere and used with nothing of the build in sight.
unpacked_selftest(${WORK}/first/${linux}.tar.gz ${WORK}/unpacked ${linux}/${INSTALL_OCTAVE} ${OCTAVE})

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

# Each way of installing that the READMEs give, as written.
string(REPLACE "," ";" modules "${MODULES}")
execute_process(
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/readme_steps_check.sh ${WORK}/first ${OCTAVE} ${modules}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "an install step of a README.txt does not work as written")
endif()
