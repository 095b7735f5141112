# ccache in depend mode: Ninja already asks the compiler for dependency files,
# so ccache can skip running the preprocessor on a cache lookup.
# A cold build of a fresh clone gains nothing from it: each build makes its
# own precompiled headers, so nearly every compile misses, and each miss
# costs hashing the dependencies (the 200 MB headers among them) and storing
# the object: 4 % of CI's build on two cores. CI turns it off
# (-DVOZERUDIV_CCACHE=OFF in .ci/run).
option(VOZERUDIV_CCACHE "Compile through ccache when it is installed" ON)
if(VOZERUDIV_CCACHE)
  find_program(CCACHE_PROGRAM ccache)
endif()
if(VOZERUDIV_CCACHE AND CCACHE_PROGRAM)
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
