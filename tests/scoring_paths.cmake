# The kernel tests, and the tests of the modules that have scoring paths again
# as plain.*, with the plain path forced (PATCHMEX_FORCE_SCALAR=1).

# patchmex_add_kernel_test(NAME DELIVERABLE [RANKING]): a GoogleTest executable
# built with DELIVERABLE's own source, driving its kernel on plain buffers.
function(patchmex_add_kernel_test name deliverable)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "RANKING" "" "")
  add_executable(${name} ${name}.cpp ${PROJECT_SOURCE_DIR}/${deliverable}/${deliverable}.cpp)
  if(ARG_RANKING)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:patchmex_ranking>)
  endif()
  # The entry in the same source needs the host calls to link.
  target_link_libraries(${name} PRIVATE patchmex_flags patchmex_standin_mex GTest::gtest_main)
  if(COMMAND patchmex_gtest)
    patchmex_gtest(${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    set_property(GLOBAL APPEND PROPERTY PATCHMEX_TEST_EXECUTABLES ${name})
  endif()
endfunction()

patchmex_add_kernel_test(simscan_kernel_test simscan RANKING)
patchmex_add_kernel_test(stackrank_kernel_test stackrank RANKING)
patchmex_add_kernel_test(vecshift_kernel_test vecshift)

# The Huge tests carry the label huge, as the others do (ctest -LE huge leaves
# them out); filtered discovery needs CMake 3.22.
if(NOT CMAKE_CROSSCOMPILING)
  foreach(exe simscan_test stackrank_test simscan_kernel_test stackrank_kernel_test)
    if(CMAKE_VERSION VERSION_LESS 3.22)
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 TEST_PREFIX plain.
        PROPERTIES ENVIRONMENT PATCHMEX_FORCE_SCALAR=1)
    else()
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 TEST_PREFIX plain. TEST_FILTER -*Huge*
        PROPERTIES ENVIRONMENT PATCHMEX_FORCE_SCALAR=1)
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 TEST_PREFIX plain. TEST_FILTER *Huge*
        PROPERTIES ENVIRONMENT PATCHMEX_FORCE_SCALAR=1 LABELS huge)
    endif()
  endforeach()
endif()
