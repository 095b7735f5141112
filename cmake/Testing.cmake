# Test code (tests, fixtures, the test support libraries) is compiled with
# light optimisation: it is most of a cold build, and GoogleTest's and the
# fixtures' templates compile in half the time of -O2. The code under test
# keeps the build's own flags; benchmarks keep them too. GCC 12 takes
# boost::function's copy of an empty lambda for a read of uninitialised bytes
# wherever a test inlines a slot; in test code that warning is only noise.
add_library(vozerudiv_test_code INTERFACE)
target_compile_options(vozerudiv_test_code INTERFACE $<$<CONFIG:RelWithDebInfo>:-O1> -Wno-maybe-uninitialized)

include(${CMAKE_CURRENT_LIST_DIR}/SuiteTests.cmake)

# vozerudiv_add_test(<name> SOURCES ... LIBS ...)
# One GoogleTest executable per component; every test suite is registered
# with CTest as "<name>.<suite>", so `ctest -j` runs the suites in parallel.
function(vozerudiv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vozerudiv_test_support
    GTest::gtest GTest::gmock GTest::gtest_main vozerudiv_warnings vozerudiv_test_code)
  target_precompile_headers(${name} REUSE_FROM vozerudiv_test_support)
  vozerudiv_add_suite_tests(${name} ENVIRONMENT TZ=UTC)
endfunction()

# vozerudiv_add_benchmark(<name> SOURCES ... LIBS ...)
function(vozerudiv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main vozerudiv_warnings)
endfunction()
