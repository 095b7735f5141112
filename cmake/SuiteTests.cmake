# vozerudiv_add_suite_tests(<target> [NAME <name>] [LAUNCHER <command...>]
#                           [ENVIRONMENT <var=value...>] [LABELS <label...>]
#                           [RESOURCE_LOCK <name>] [TIMEOUT <seconds>]
#                           [EXPECT_OUTPUT <regex>] [SOURCES <file...>])
# Registers every test suite of a GoogleTest program as one CTest test,
# "<program>.<suite>", which runs the suite's cases in one process. A process
# per case started the program (and, for GUI tests, an X server and the
# toolkit) two thousand times: half of what the tests cost. The suites are
# listed when CTest starts, as GoogleTest's own discovery does, and listed
# again only when the program changed. LAUNCHER runs before the program, both
# when the suites are listed and when one runs. NAME (the target's name when
# left out) names the tests "<name>.<suite>": one program registered twice
# under two names and launchers runs the same suites in two settings without
# being compiled twice. TIMEOUT: a bound of the suite's own, above the run's
# (VOZERUDIV_SUITE_TIME_LIMIT, 600 s), for a suite that must last long.
#
# Every suite runs under the suite watchdog (tests/support/watchdog): at its
# bound it prints the stacks of every thread of the suite's processes, then
# ends them, so a hang is reported with what hung; CTest's own time-out,
# which kills without a word, is set two minutes later, for the report.
# EXPECT_OUTPUT: the suite passes when its output matches instead of by its
# exit code (the watchdog's own hang on purpose).
# SOURCES: the program is a bundle of several components' tests (see
# vozerudiv_add_test); only the suites these sources define are registered,
# as "<name>.<suite>". A suite the bundle's sources do not define, or one
# that spans sources of two components, stops the listing with an error.
#
# The suites listed in cmake/SuiteDates.cmake also run once at each moment
# of the date matrix there, as "<name>.<suite>@<moment>" (label
# "date-matrix"; the suite itself gets the label "date").
set(VOZERUDIV_SUITE_TIME_LIMIT 600 CACHE STRING "Seconds a test suite may run before the watchdog reports it and ends it")
function(vozerudiv_add_suite_tests target)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK;NAME;TIMEOUT;EXPECT_OUTPUT" "LAUNCHER;ENVIRONMENT;LABELS;SOURCES" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${target})
  endif()
  set(properties "")
  if(ARG_ENVIRONMENT)
    string(APPEND properties " ENVIRONMENT \"${ARG_ENVIRONMENT}\"")
  endif()
  set(limit ${VOZERUDIV_SUITE_TIME_LIMIT})
  if(ARG_TIMEOUT)
    set(limit ${ARG_TIMEOUT})
  endif()
  math(EXPR ctest_limit "${limit} + 120")
  string(APPEND properties " TIMEOUT ${ctest_limit}")
  if(ARG_EXPECT_OUTPUT)
    string(APPEND properties " PASS_REGULAR_EXPRESSION [=[${ARG_EXPECT_OUTPUT}]=]")
  endif()
  if(ARG_RESOURCE_LOCK)
    # Suites that take turns run one after another, the longest chain of the
    # run: they start first (CTest's order until it has timed a run), so
    # the other suites fill the cores beside them instead of after them.
    string(APPEND properties " RESOURCE_LOCK \"${ARG_RESOURCE_LOCK}\" COST 1000")
  endif()
  set(bundle_sources "")
  if(ARG_SOURCES)
    set(bundle_sources "$<TARGET_PROPERTY:${target},SOURCES>")
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_suites_include.cmake")
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(suite_program \"$<TARGET_FILE:${target}>\")
set(suite_name \"${ARG_NAME}\")
set(suite_launcher \"${ARG_LAUNCHER}\")
set(suite_watchdog \"$<TARGET_FILE:vozerudiv-suite-watchdog>\")
set(suite_time_limit \"${limit}\")
set(suite_build_dir \"${CMAKE_BINARY_DIR}\")
set(suite_labels \"${ARG_LABELS}\")
set(suite_at_date \"${PROJECT_SOURCE_DIR}/tests/support/date_matrix/at_date.py;--shim;$<TARGET_FILE:vozerudiv_monotonic_sleep>\")
set(suite_tests_file \"${tests_file}\")
set(suite_sources \"${ARG_SOURCES}\")
set(suite_bundle_sources \"${bundle_sources}\")
set(suite_settings_file \"${include_file}\")
set(suite_properties [==[${properties}]==])
include(\"${PROJECT_SOURCE_DIR}/cmake/SuiteTestsList.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
