# vozerudiv_add_test(<name> SOURCES ... LIBS ...)
# One GoogleTest executable per component; every test case is registered
# with CTest, so `ctest -j` runs them in parallel.
function(vozerudiv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vozerudiv_test_support
    GTest::gtest GTest::gmock GTest::gtest_main vozerudiv_warnings)
  target_precompile_headers(${name} REUSE_FROM vozerudiv_test_support)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TZ=UTC")
endfunction()

# vozerudiv_add_benchmark(<name> SOURCES ... LIBS ...)
function(vozerudiv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main vozerudiv_warnings)
endfunction()
