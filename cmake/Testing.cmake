# Test code (tests, fixtures, the test support libraries) is compiled for
# debugging (-Og): it is most of a cold build, and GoogleTest's and the
# fixtures' templates compile in half the time of -O2 at -O1, and in 15 %
# less again at -Og. The code under test keeps the build's own flags;
# benchmarks keep them too. GCC 12 takes boost::function's copy of an empty
# lambda for a read of uninitialised bytes wherever a test inlines a slot; in
# test code that warning is only noise.
add_library(vozerudiv_test_code INTERFACE)
target_compile_options(vozerudiv_test_code INTERFACE $<$<CONFIG:RelWithDebInfo>:-Og> -Wno-maybe-uninitialized)

include(${CMAKE_CURRENT_LIST_DIR}/SuiteTests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SuiteCosts.cmake)

# A test program's sources share a batch by the two dozen: its batches
# instantiate the same GoogleTest, Boost and engine templates, and code for
# them was most of what each batch compiled (call_tests in one batch instead
# of three: 45 % less). Up to two dozen keeps a batch's compiler under about
# 2.5 GB and a rebuild after an edit to one test file near what it was.
set(VOZERUDIV_TEST_UNITY_BATCH_SIZE 24 CACHE STRING "Sources a test program's batch holds (0: the whole program)")
function(vozerudiv_test_unity_batches target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${VOZERUDIV_TEST_UNITY_BATCH_SIZE})
endfunction()

# vozerudiv_add_test(<name> [OWN_NETWORK] [BUNDLE <bundle>] SOURCES ... LIBS ...
#                    [INCLUDE_DIRECTORIES ...] [DEFINITIONS ...] [DEPENDS ...])
# One GoogleTest executable per component; every test suite is registered
# with CTest as "<name>.<suite>", so `ctest -j` runs the suites in parallel.
# OWN_NETWORK: each suite runs in a network namespace of its own
# (tests/support/own_network.sh), for tests that put neighbours on ports.
# INCLUDE_DIRECTORIES, DEFINITIONS (NAME=value) and DEPENDS (targets built
# first) are the program's; in a bundle, the bundle's.
# BUNDLE: the component's tests are compiled into the test program <bundle>
# with the other components that name it, in one unity batch: GoogleTest's,
# Boost's and the engine's headers parsed and their templates instantiated
# once for all of them instead of once each (the bundles compile in a fifth
# to two thirds less time than their components' programs;
# docs/dev/measurements.md). The suites keep their names, "<name>.<suite>":
# each is given to the component whose sources define it. The components
# of a bundle share one translation unit, so names in their anonymous
# namespaces, their `using` declarations, their suites' names and the
# values of their definitions must differ across them, and the headers of
# their include folders must not share a name. A bundle holds plain tests
# only (no network or main of their own; GUI test programs have bundles of
# their own, cmake/GuiTesting.cmake), up to a batch of sources (24: a
# compiler of 2.5 GB at most), and no source with properties of its own:
# source properties are read in the bundle's folder. A source two
# components name (a fixture) is compiled once. A bundle links what all its
# components link, so what the libraries register when they load is the
# bundle's: tests that read what was registered (the SIP stack's contents
# types) stay apart.
function(vozerudiv_add_test name)
  cmake_parse_arguments(ARG "OWN_NETWORK" "BUNDLE" "SOURCES;LIBS;INCLUDE_DIRECTORIES;DEFINITIONS;DEPENDS" ${ARGN})
  if(ARG_BUNDLE)
    if(ARG_OWN_NETWORK)
      message(FATAL_ERROR "${name}: a test program of its own network stays out of bundles")
    endif()
    vozerudiv_bundle_test(${name} ${ARG_BUNDLE} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS}
      INCLUDE_DIRECTORIES ${ARG_INCLUDE_DIRECTORIES} DEFINITIONS ${ARG_DEFINITIONS} DEPENDS ${ARG_DEPENDS})
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  vozerudiv_test_unity_batches(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vozerudiv_test_support
    GTest::gtest GTest::gmock GTest::gtest_main vozerudiv_warnings vozerudiv_test_code)
  _vozerudiv_test_settings(${name} "${ARG_INCLUDE_DIRECTORIES}" "${ARG_DEFINITIONS}" "${ARG_DEPENDS}")
  set_property(GLOBAL APPEND PROPERTY VOZERUDIV_PLAIN_TEST_PROGRAMS ${name})
  if(ARG_OWN_NETWORK)
    vozerudiv_add_suite_tests(${name} LAUNCHER ${PROJECT_SOURCE_DIR}/tests/support/own_network.sh ENVIRONMENT TZ=UTC)
  else()
    vozerudiv_add_suite_tests(${name} ENVIRONMENT TZ=UTC)
  endif()
endfunction()

function(_vozerudiv_test_settings target includes definitions depends)
  if(includes)
    target_include_directories(${target} PRIVATE ${includes})
  endif()
  if(definitions)
    target_compile_definitions(${target} PRIVATE ${definitions})
  endif()
  if(depends)
    add_dependencies(${target} ${depends})
  endif()
endfunction()

# A bundle is made by its first component and lies in the build folder's
# test_bundles/. It links what all its components link. The component's
# name stays a target (it builds the bundle), so building one component's
# tests by name still works.
function(vozerudiv_bundle_test name bundle)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDE_DIRECTORIES;DEFINITIONS;DEPENDS" ${ARGN})
  if(NOT TARGET ${bundle})
    set_property(GLOBAL APPEND PROPERTY VOZERUDIV_PLAIN_TEST_PROGRAMS ${bundle})
  endif()
  vozerudiv_join_bundle(${name} ${bundle} sources SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS}
    SUPPORT vozerudiv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # One definition seen by every component: a name two of them define
  # differently would change what the other's code means.
  get_target_property(defined ${bundle} VOZERUDIV_BUNDLE_DEFINITIONS)
  if(NOT defined)
    set(defined "")
  endif()
  foreach(definition IN LISTS ARG_DEFINITIONS)
    string(REGEX REPLACE "=.*" "" definition_name "${definition}")
    foreach(earlier IN LISTS defined)
      string(REGEX REPLACE "=.*" "" earlier_name "${earlier}")
      if(earlier_name STREQUAL definition_name AND NOT earlier STREQUAL definition)
        message(FATAL_ERROR "${name}: ${definition} differs from ${earlier}, which another component of ${bundle} defines")
      endif()
    endforeach()
    list(APPEND defined "${definition}")
  endforeach()
  set_target_properties(${bundle} PROPERTIES VOZERUDIV_BUNDLE_DEFINITIONS "${defined}")
  set_property(TARGET ${bundle} APPEND PROPERTY VOZERUDIV_BUNDLE_COMPONENTS ${name})
  set_property(GLOBAL PROPERTY VOZERUDIV_TEST_LIBS_${name} "${ARG_LIBS}")
  set(includes "")
  foreach(folder IN LISTS ARG_INCLUDE_DIRECTORIES)
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND includes ${folder})
  endforeach()
  _vozerudiv_test_settings(${bundle} "${includes}" "${ARG_DEFINITIONS}" "${ARG_DEPENDS}")
  vozerudiv_add_suite_tests(${bundle} NAME ${name} SOURCES ${sources} ENVIRONMENT TZ=UTC)
endfunction()

# vozerudiv_join_bundle(<name> <bundle> <sources-var> SOURCES ... LIBS ...
#                       SUPPORT <support library> [<more libraries>...]
#                       [APART <source>...])
# What plain and GUI bundles share: the first component makes the bundle,
# one unity batch that reuses the support library's precompiled header;
# each adds its sources and libraries, and <name> becomes a target that
# builds the bundle and tells which it is (properties VOZERUDIV_BUNDLE and
# VOZERUDIV_BUNDLE_SOURCES, for a test that runs the component's suites
# again in other settings). <sources-var> gets the sources as absolute
# paths, as the tests' listing names them. APART: sources of the component
# compiled outside the batch (their macros would change the sources after
# them).
function(vozerudiv_join_bundle name bundle sources_var)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SUPPORT;APART" ${ARGN})
  if(NOT TARGET ${bundle})
    add_executable(${bundle})
    vozerudiv_test_unity_batches(${bundle})
    set_target_properties(${bundle} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test_bundles)
    target_link_libraries(${bundle} PRIVATE ${ARG_SUPPORT} vozerudiv_warnings vozerudiv_test_code)
    list(GET ARG_SUPPORT 0 support)
    target_precompile_headers(${bundle} REUSE_FROM ${support})
  endif()
  set(sources "")
  foreach(given IN LISTS ARG_SOURCES ARG_APART)
    cmake_path(ABSOLUTE_PATH given BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE source)
    list(APPEND sources ${source})
    if(given IN_LIST ARG_APART)
      # Read in the bundle's folder, where its sources' properties are.
      set_source_files_properties(${source} TARGET_DIRECTORY ${bundle} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  # A source two components name (a fixture) is compiled once.
  get_target_property(bundled ${bundle} SOURCES)
  set(new_sources ${sources})
  if(bundled)
    list(REMOVE_ITEM new_sources ${bundled})
  endif()
  target_sources(${bundle} PRIVATE ${new_sources})
  target_link_libraries(${bundle} PRIVATE ${ARG_LIBS})
  add_custom_target(${name})
  add_dependencies(${name} ${bundle})
  set_target_properties(${name} PROPERTIES VOZERUDIV_BUNDLE ${bundle} VOZERUDIV_BUNDLE_SOURCES "${sources}")
  set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()

# Called once every folder is added. A plain test program reuses the test
# support's precompiled header; one that links wx (its own libraries do, or
# a bundle's components') is compiled with wx's definitions, with which
# GCC refuses that header (-Winvalid-pch): it reuses the same header made
# with them (vozerudiv_test_pch_wx) instead. A bundle's components link wx
# all or none: wx's definitions (_FILE_OFFSET_BITS among them) would change
# what the others' code means.
function(vozerudiv_choose_test_precompiled_headers)
  get_property(programs GLOBAL PROPERTY VOZERUDIV_PLAIN_TEST_PROGRAMS)
  foreach(program IN LISTS programs)
    get_target_property(components ${program} VOZERUDIV_BUNDLE_COMPONENTS)
    if(components)
      set(with_wx "")
      set(without_wx "")
      foreach(component IN LISTS components)
        get_property(links GLOBAL PROPERTY VOZERUDIV_TEST_LIBS_${component})
        _vozerudiv_links_pch_uses("${links}" OFF wx boost threads)
        if(wx)
          list(APPEND with_wx ${component})
        else()
          list(APPEND without_wx ${component})
        endif()
      endforeach()
      if(with_wx AND without_wx)
        message(FATAL_ERROR "${program}: ${with_wx} link wx, ${without_wx} do not: a bundle's components link wx all or none")
      endif()
    endif()
    get_target_property(disabled ${program} DISABLE_PRECOMPILE_HEADERS)
    if(disabled)
      continue()
    endif()
    _vozerudiv_pch_uses(${program} wx boost threads)
    # A bundle was given the test support's header when it was made.
    get_target_property(reused ${program} PRECOMPILE_HEADERS_REUSE_FROM)
    if(wx)
      set_target_properties(${program} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM vozerudiv_test_pch_wx)
      add_dependencies(${program} vozerudiv_test_pch_wx)
    elseif(NOT reused)
      target_precompile_headers(${program} REUSE_FROM vozerudiv_test_support)
    endif()
  endforeach()
endfunction()

# vozerudiv_add_benchmark(<name> SOURCES ... LIBS ...)
# Benchmarks are built by scripts/build.sh (the `benchmarks` target), not by
# a plain build: CI runs none of them, and they were 5 % of its build.
function(vozerudiv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  add_dependencies(benchmarks ${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main vozerudiv_warnings)
endfunction()
