# libFuzzer targets. They exist only in a build configured with clang and
# -DVOZERUDIV_FUZZ=ON (scripts/fuzz.sh makes one in build-fuzz/); there every
# library is compiled with AddressSanitizer, UndefinedBehaviorSanitizer and
# the fuzzer's coverage instrumentation.
option(VOZERUDIV_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(VOZERUDIV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VOZERUDIV_FUZZ needs clang (scripts/fuzz.sh configures it)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "")
endif()

# vozerudiv_add_fuzzer(<name> SOURCES ... LIBS ... [CORPUS <dir>])
# A libFuzzer executable; its seed corpus is checked in beside it, by
# default in corpus/<name>/ next to the CMakeLists.txt that adds it. The
# normal build (with tests) makes <name>_replay instead, which CTest runs
# over the corpus: every seed stays a regression test without clang.
function(vozerudiv_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  if(NOT VOZERUDIV_FUZZ)
    if(VOZERUDIV_BUILD_TESTS)
      add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
      target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS} vozerudiv_warnings)
      add_test(NAME ${name}.corpus COMMAND ${name}_replay ${ARG_CORPUS})
    endif()
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vozerudiv_warnings)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt "${CMAKE_CURRENT_BINARY_DIR}/${name} ${ARG_CORPUS}\n")
endfunction()
