# Included by CTest (see SuiteTests.cmake): lists the suites of one GoogleTest
# program and adds a test for each. Input: suite_program, suite_name,
# suite_launcher, suite_tests_file, suite_settings_file (the file that sets
# these), suite_properties.
if(NOT EXISTS "${suite_program}")
  add_test("${suite_name}.NOT_BUILT" "${suite_program}")
  return()
endif()

set(suite_costs_file "${CMAKE_CURRENT_LIST_DIR}/SuiteCosts.cmake")
include("${suite_costs_file}")

# Listed again when the program or the tests' settings (launcher,
# properties, the long suites' costs) changed.
if(NOT EXISTS "${suite_tests_file}" OR "${suite_program}" IS_NEWER_THAN "${suite_tests_file}"
   OR "${suite_settings_file}" IS_NEWER_THAN "${suite_tests_file}"
   OR "${suite_costs_file}" IS_NEWER_THAN "${suite_tests_file}")
  execute_process(
    COMMAND ${suite_launcher} "${suite_program}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result
    TIMEOUT 60)
  if(NOT listing_result EQUAL 0)
    message(FATAL_ERROR "${suite_program} --gtest_list_tests failed (${listing_result}):\n${listing}${listing_errors}")
  endif()

  # Suite lines end in a dot (a type parameter may follow after "#"); their
  # cases follow indented. A suite runs when one of its cases is enabled.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ #]+)" AND suite AND NOT suite MATCHES "(^|/)DISABLED_")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        list(APPEND suites "${suite}")
        set(suite "")
      endif()
    endif()
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    set(name "${suite_name}.${suite}")
    string(APPEND script "add_test([==[${name}]==]")
    foreach(word IN LISTS suite_launcher)
      string(APPEND script " [==[${word}]==]")
    endforeach()
    string(APPEND script " [==[${suite_program}]==] [==[--gtest_filter=${suite}.*]==])\n")
    set(properties "${suite_properties}")
    list(FIND vozerudiv_suite_costs "${name}" cost_at)
    if(cost_at GREATER -1)
      math(EXPR cost_at "${cost_at} + 1")
      list(GET vozerudiv_suite_costs ${cost_at} cost)
      string(APPEND properties " COST ${cost}")
    endif()
    if(properties)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES${properties})\n")
    endif()
  endforeach()
  file(WRITE "${suite_tests_file}" "${script}")
endif()

include("${suite_tests_file}")
