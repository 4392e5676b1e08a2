# The ARM64 archive of make package, unpacked elsewhere, passes its self-test
# in the ARM64 Octave with an empty environment; made twice (another umask),
# it has the same bytes.
#
# cmake -DSOURCE_DIR= -DLINUX_BUILD= -DOCTAVE_DIR= -DWORK= -DVERSION= -DOCTAVE=
#       -P aarch64_archive_check.cmake

file(REMOVE_RECURSE ${WORK})
set(arm patchmex-${VERSION}-linux-aarch64)
foreach(run first second)
  if(run STREQUAL "second")
    set(umask 077)
  else()
    set(umask 022)
  endif()
  # No Windows folder: the Linux archives alone.
  execute_process(
    COMMAND sh -c "umask ${umask} && exec sh \"$0\" \"$@\"" ${SOURCE_DIR}/tools/package.sh
            ${VERSION} ${LINUX_BUILD} ${WORK}/${run} ${WORK}/no-windows ${OCTAVE_DIR}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${run}/${arm}.tar.gz)
    message(FATAL_ERROR "tools/package.sh made no ${arm}.tar.gz")
  endif()
endforeach()
file(SHA256 ${WORK}/first/${arm}.tar.gz first)
file(SHA256 ${WORK}/second/${arm}.tar.gz second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "${arm}.tar.gz differs between two runs")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/unpacked_selftest.cmake)
unpacked_selftest(${WORK}/first/${arm}.tar.gz ${WORK}/unpacked ${arm}/octave ${OCTAVE})
if(NOT selftest_report MATCHES "aarch64")
  message(FATAL_ERROR "the self-test did not run on ARM64:\n${selftest_report}")
endif()
message(STATUS "${arm}.tar.gz: the same bytes twice (${first}); its self-test passes")
