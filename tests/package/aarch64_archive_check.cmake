# The ARM64 archive of make package, unpacked elsewhere, passes its self-test
# in the ARM64 Octave with an empty environment; made twice (another umask),
# it has the same bytes.
#
# cmake -DSOURCE_DIR= -DLINUX_BUILD= -DOCTAVE_DIR= -DWORK= -DVERSION= -DOCTAVE=
#       -P aarch64_archive_check.cmake

file(REMOVE_RECURSE ${WORK})
set(arm patchmex-${VERSION}-linux-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/package_runs.cmake)
# No Windows folder: the Linux archives alone.
package_twice(${SOURCE_DIR} ${VERSION} ${LINUX_BUILD} ${WORK} ${WORK}/no-windows ${OCTAVE_DIR} "")
same_bytes_twice(${WORK} ${arm}.tar.gz)

unpacked_selftest(${WORK}/first/${arm}.tar.gz ${WORK}/unpacked ${arm}/octave ${OCTAVE})
if(NOT selftest_report MATCHES "aarch64")
  message(FATAL_ERROR "the self-test did not run on ARM64:\n${selftest_report}")
endif()
message(STATUS "${arm}.tar.gz: its self-test passes on ARM64")
