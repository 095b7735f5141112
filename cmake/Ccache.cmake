# ccache in depend mode: Ninja already asks the compiler for dependency files,
# so ccache can skip running the preprocessor on a cache lookup.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # No sloppiness about include files' times: a header changed while a
  # file that includes it compiles (a merge or checkout during a build)
  # would store the object made from the old header under the new one's
  # hash, and every later build would link it.
  set(ccache_env
      CCACHE_DEPEND=1
      CCACHE_SLOPPINESS=pch_defines,time_macros
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${ccache_env} ${CCACHE_PROGRAM})
endif()
