# A bundle's listing gives each component the suites its sources define, and
# stops with an error on a suite that is two components', or none's.
# cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<folder> -P bundle_listing_test.cmake
set(a "/src/a/test/a_test.cpp")
set(a2 "/src/a/test/a2_test.cpp")
set(b "/src/b/test/b_test.cpp")
# case | the program's suites (suite:file of each case) | what the listing must print
set(cases
  "own|OwnTest:${a}:${a2},OtherTest:${b},Param/OwnParamTest:${a}|added component_tests.OwnTest\nadded component_tests.Param/OwnParamTest\n$"
  "shared|SharedTest:${a}:${b}|suite SharedTest of component_tests has cases in ${b}"
  "stray|OwnTest:${a},StrayTest:/src/support/fixture.h|suite StrayTest is defined in /src/support/fixture.h, which is none of")
set(failures 0)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 suites)
  list(GET row 2 expected)
  set(dir "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DWORK_DIR=${dir} "-DSUITES=${suites}"
            -P ${CMAKE_CURRENT_LIST_DIR}/bundle_listing_case.cmake
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}${err}")
  string(REGEX REPLACE "[ \n]+" " " flat_expected "${expected}")
  if(name STREQUAL "own")
    set(ok FALSE)
    if(rc EQUAL 0 AND "${out}${err}" MATCHES "^${expected}")
      set(ok TRUE)
    endif()
  else()
    set(ok FALSE)
    string(FIND "${flat}" "${flat_expected}" at)
    if(NOT rc EQUAL 0 AND at GREATER -1)
      set(ok TRUE)
    endif()
  endif()
  if(ok)
    message("${name}: ok")
  else()
    message("${name}: FAILED (exit ${rc})\n${out}${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
