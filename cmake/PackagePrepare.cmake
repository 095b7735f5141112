# Run by CPack on the staged package (CPACK_PRE_BUILD_SCRIPTS), as Debian's
# packages are: the debug sections of every ELF file go (its symbol table
# stays, a crash report names functions from it), manual pages are
# compressed (gzip -9n), and each package's Depends gets what its
# dynamically linked files need.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(elves "")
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
    list(APPEND elves "${file}")
    execute_process(COMMAND objcopy --strip-debug "${file}" RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR "objcopy --strip-debug failed on ${file}")
    endif()
  endif()
endforeach()

# What dpkg-shlibdeps finds for a package's dynamically linked ELF files,
# after the Depends Packaging.cmake names, as CPack's own step gives it. That
# step is off (Packaging.cmake): it starts `file` once for each of the
# package's files, 1 200 of them with the images, and took 45 of the 50 s
# a package took; here `file` reads only the ELF files, all in one run.
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  set(root "${CPACK_TEMPORARY_DIRECTORY}/${component}")
  set(ours "")
  foreach(file IN LISTS elves)
    string(FIND "${file}" "${root}/" at)
    if(at EQUAL 0)
      file(RELATIVE_PATH relative "${root}" "${file}")
      list(APPEND ours "./${relative}")
    endif()
  endforeach()
  if(NOT ours)
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C file ${ours} WORKING_DIRECTORY "${root}"
                  OUTPUT_VARIABLE kinds RESULT_VARIABLE kinds_status)
  if(NOT kinds_status EQUAL 0)
    message(FATAL_ERROR "file failed on ${ours}")
  endif()
  string(REGEX MATCHALL "[^\n]+" kinds "${kinds}")
  set(linked "")
  foreach(kind IN LISTS kinds)
    if(kind MATCHES "^([^:]+):.*ELF.*dynamically linked")
      list(APPEND linked "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT linked)
    continue()
  endif()
  # dpkg-shlibdeps wants a source package's control file, and DEBIAN/
  # where it resolves $ORIGIN.
  file(WRITE "${root}/debian/control" "")
  file(MAKE_DIRECTORY "${root}/DEBIAN")
  execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${linked} WORKING_DIRECTORY "${root}"
                  OUTPUT_VARIABLE found ERROR_VARIABLE warnings RESULT_VARIABLE found_status
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REMOVE_RECURSE "${root}/debian" "${root}/DEBIAN")
  if(NOT found_status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed on ${linked}: ${warnings}")
  endif()
  string(REGEX REPLACE "^.*Depends=" "" found "${found}")
  string(TOUPPER "${component}" name)
  if(CPACK_DEBIAN_${name}_PACKAGE_DEPENDS)
    set(CPACK_DEBIAN_${name}_PACKAGE_DEPENDS "${CPACK_DEBIAN_${name}_PACKAGE_DEPENDS}, ${found}")
  else()
    set(CPACK_DEBIAN_${name}_PACKAGE_DEPENDS "${found}")
  endif()
endforeach()
