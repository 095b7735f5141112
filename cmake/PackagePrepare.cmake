# Run by CPack on the staged package (CPACK_PRE_BUILD_SCRIPTS), as Debian's
# packages are: the debug sections of every ELF file go (its symbol table
# stays, a crash report names functions from it), manual pages are
# compressed (gzip -9n).
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  if(file MATCHES "/share/man/man[0-9]/[^/]+\\.[0-9]$")
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE zipped)
    if(NOT zipped EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${file}")
    endif()
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND objcopy --strip-debug "${file}" RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR "objcopy --strip-debug failed on ${file}")
    endif()
  endif()
endforeach()
