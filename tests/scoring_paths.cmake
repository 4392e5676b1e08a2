# The kernel tests, and the tests of the modules that have AVX2 paths again
# as plain.*, with the plain path forced (PATCHMEX_FORCE_SCALAR=1).

# patchmex_add_kernel_test(NAME DELIVERABLE [USES SHARED...]): a GoogleTest
# executable built with DELIVERABLE's own source and the shared code it uses,
# driving its kernel on plain buffers.
function(patchmex_add_kernel_test name deliverable)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "USES")
  add_executable(${name} ${name}.cpp ${PROJECT_SOURCE_DIR}/${deliverable}/${deliverable}.cpp)
  patchmex_use_shared_code(${name} ${ARG_USES})
  # The entry in the same source needs the host calls to link.
  target_link_libraries(${name} PRIVATE patchmex_flags patchmex_standin_mex GTest::gtest_main)
  patchmex_gtest(${name})
endfunction()

# The kernel test of the code that runs threads first: the ThreadSanitizer
# build has no other.
patchmex_add_kernel_test(simgroup_kernel_test simgroup USES ranking matching workers)
if(PATCHMEX_TSAN)
  return()
endif()
patchmex_add_kernel_test(simscan_kernel_test simscan USES ranking matching)
patchmex_add_kernel_test(stackrank_kernel_test stackrank USES ranking)
patchmex_add_kernel_test(vecshift_kernel_test vecshift)
patchmex_add_kernel_test(tilemerge_kernel_test tilemerge)
patchmex_add_kernel_test(tileadd_kernel_test tileadd)

# The same tests on the plain path (Linux; Wine runs each executable once).
if(NOT CMAKE_CROSSCOMPILING)
  foreach(exe simscan_test stackrank_test vecshift_test tilemerge_test tileadd_test
              simgroup_test simscan_kernel_test stackrank_kernel_test vecshift_kernel_test
              tilemerge_kernel_test tileadd_kernel_test simgroup_kernel_test)
    patchmex_discover(${exe} PREFIX plain. ENVIRONMENT PATCHMEX_FORCE_SCALAR=1)
  endforeach()
endif()
