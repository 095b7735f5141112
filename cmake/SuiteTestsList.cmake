# Included by CTest (see SuiteTests.cmake): lists the suites of one GoogleTest
# program and adds a test for each, and one more for each moment of the date
# matrix for a suite that cmake/SuiteDates.cmake lists. Input:
# suite_program, suite_name, suite_launcher, suite_watchdog,
# suite_time_limit, suite_build_dir, suite_labels, suite_at_date,
# suite_tests_file, suite_settings_file (the file that sets these),
# suite_properties; for a bundle of several components' tests,
# suite_sources (the component's) and suite_bundle_sources (the bundle's).
if(NOT EXISTS "${suite_program}")
  add_test("${suite_name}.NOT_BUILT" "${suite_program}")
  return()
endif()

set(suite_costs_file "${CMAKE_CURRENT_LIST_DIR}/SuiteCosts.cmake")
include("${suite_costs_file}")
set(suite_dates_file "${CMAKE_CURRENT_LIST_DIR}/SuiteDates.cmake")
include("${suite_dates_file}")

# Listed again when the program or the tests' settings (launcher,
# properties, the long suites' costs, the date matrix) changed.
if(NOT EXISTS "${suite_tests_file}" OR "${suite_program}" IS_NEWER_THAN "${suite_tests_file}"
   OR "${suite_settings_file}" IS_NEWER_THAN "${suite_tests_file}"
   OR "${suite_costs_file}" IS_NEWER_THAN "${suite_tests_file}"
   OR "${suite_dates_file}" IS_NEWER_THAN "${suite_tests_file}")
  # A bundle's listing names each case's source file, which tells whose
  # suite it is.
  set(listing_json "")
  set(listing_options "")
  if(suite_sources)
    set(listing_json "${suite_tests_file}.json")
    set(listing_options "--gtest_output=json:${listing_json}")
    file(REMOVE "${listing_json}")
  endif()
  execute_process(
    COMMAND ${suite_launcher} "${suite_program}" --gtest_list_tests ${listing_options}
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

  # Of a bundle's suites, the component's own: those whose every case its
  # sources define.
  if(suite_sources)
    file(READ "${listing_json}" json)
    string(JSON suite_count LENGTH "${json}" testsuites)
    set(own_suites "")
    if(suite_count GREATER 0)
      math(EXPR last_suite "${suite_count} - 1")
      foreach(i RANGE ${last_suite})
        string(JSON suite_json GET "${json}" testsuites ${i})
        string(JSON suite_json_name GET "${suite_json}" name)
        string(JSON case_count LENGTH "${suite_json}" testsuite)
        math(EXPR last_case "${case_count} - 1")
        set(own 0)
        set(foreign "")
        foreach(j RANGE ${last_case})
          string(JSON case_file GET "${suite_json}" testsuite ${j} file)
          # list(FIND): CTest reads this file without the policies of
          # the project, IN_LIST among them.
          list(FIND suite_sources "${case_file}" in_component)
          list(FIND suite_bundle_sources "${case_file}" in_bundle)
          if(in_component GREATER -1)
            set(own 1)
          elseif(in_bundle GREATER -1)
            set(foreign "${case_file}")
          else()
            message(FATAL_ERROR "${suite_program}: suite ${suite_json_name} is defined in ${case_file}, "
                                "which is none of the bundle's components' sources")
          endif()
        endforeach()
        if(own AND foreign)
          message(FATAL_ERROR "${suite_program}: suite ${suite_json_name} of ${suite_name} has cases in ${foreign} "
                              "too, another component's: a suite's name must be its component's alone")
        endif()
        if(own)
          list(APPEND own_suites "${suite_json_name}")
        endif()
      endforeach()
    endif()
    set(all_suites ${suites})
    set(suites "")
    foreach(suite IN LISTS all_suites)
      list(FIND own_suites "${suite}" own_at)
      if(own_at GREATER -1)
        list(APPEND suites "${suite}")
      endif()
    endforeach()
  endif()

  # add_test([==[<test>]==] <words>...)
  function(suite_add_test out test)
    set(line "add_test([==[${test}]==]")
    foreach(word IN LISTS ARGN)
      string(APPEND line " [==[${word}]==]")
    endforeach()
    set(${out} "${${out}}${line})\n" PARENT_SCOPE)
  endfunction()

  set(script "")
  foreach(suite IN LISTS suites)
    set(name "${suite_name}.${suite}")
    set(watched ${suite_watchdog} --limit ${suite_time_limit} --name ${name} --stacks-under ${suite_build_dir} --)
    set(run ${suite_launcher} ${suite_program} --gtest_filter=${suite}.*)
    suite_add_test(script "${name}" ${watched} ${run})
    set(properties "${suite_properties}")
    list(FIND vozerudiv_suite_costs "${name}" cost_at)
    if(cost_at GREATER -1)
      math(EXPR cost_at "${cost_at} + 1")
      list(GET vozerudiv_suite_costs ${cost_at} cost)
      string(APPEND properties " COST ${cost}")
    endif()
    set(labels ${suite_labels})
    list(FIND vozerudiv_date_suites "${name}" dated)
    if(dated GREATER -1)
      list(APPEND labels date)
    endif()
    if(labels)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES${properties} LABELS [==[${labels}]==])\n")
    elseif(properties)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES${properties})\n")
    endif()
    if(dated GREATER -1)
      set(matrix_labels ${suite_labels} date-matrix)
      foreach(moment IN LISTS vozerudiv_date_moments)
        set(watched ${suite_watchdog} --limit ${suite_time_limit} --name ${name}@${moment} --stacks-under
                    ${suite_build_dir} --)
        suite_add_test(script "${name}@${moment}" ${watched} ${suite_at_date} ${moment} -- ${run})
        string(APPEND script
               "set_tests_properties([==[${name}@${moment}]==] PROPERTIES${properties} LABELS [==[${matrix_labels}]==])\n")
      endforeach()
    endif()
  endforeach()
  file(WRITE "${suite_tests_file}" "${script}")
endif()

include("${suite_tests_file}")
