# Precompiled headers the libraries and programs share. In CI's build each
# library is one translation unit, so a header of its own would be parsed
# once either way; what costs is every library parsing the same toolkit and
# Boost headers again: wx's window, event and image headers and
# Boost.Signals2 are about six seconds of each GUI library's compile, and
# Signals2 with the smart pointers two of each engine library's.
#
# Three headers are made, each once: one for targets that use the GUI
# toolkit (dep::wx), one for those that use Boost without it, and that one
# again with -pthread for those whose libraries add it. A target
# that sets its own precompiled header, turns them off
# (DISABLE_PRECOMPILE_HEADERS) or is test code (it reuses the test support's
# header) keeps what it has. A header is only used where the target's
# flags match those it was made with (GCC checks, -Winvalid-pch says when it
# does not); elsewhere its text is included as it is, which compiles the
# same, only not faster.
option(VOZERUDIV_SHARED_PCH "Share precompiled toolkit and Boost headers across libraries" ON)

function(_vozerudiv_pch_uses target out_wx out_boost out_threads)
  set(threads OFF)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if("-pthread" IN_LIST options)
    set(threads ON)
  endif()
  get_target_property(links ${target} LINK_LIBRARIES)
  if(NOT links)
    set(links "")
  endif()
  _vozerudiv_links_pch_uses("${links}" ${threads} wx boost threads)
  set(${out_wx} ${wx} PARENT_SCOPE)
  set(${out_boost} ${boost} PARENT_SCOPE)
  set(${out_threads} ${threads} PARENT_SCOPE)
endfunction()

# The same for what a list of libraries brings (a test bundle's component).
function(_vozerudiv_links_pch_uses pending threads out_wx out_boost out_threads)
  set(wx OFF)
  set(boost OFF)
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    # $<LINK_ONLY:x> brings no compile flags; other generator expressions
    # are not followed.
    if(item MATCHES "^\\$<" OR NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    get_target_property(aliased "${item}" ALIASED_TARGET)
    if(aliased)
      set(item "${aliased}")
    endif()
    if(item STREQUAL "dep::wx" OR item STREQUAL "dep::wxwebview")
      set(wx ON)
    elseif(item STREQUAL "dep::wxbase")
      # wx's base alone: without the toolkit's definitions the GUI
      # toolkit's header would not compile, and the Boost one's flags differ.
      set(${out_wx} OFF PARENT_SCOPE)
      set(${out_boost} OFF PARENT_SCOPE)
      set(${out_threads} OFF PARENT_SCOPE)
      return()
    elseif(item STREQUAL "dep::boost")
      set(boost ON)
    endif()
    # -pthread (glib's, GoogleTest's) defines _REENTRANT, which a header
    # made without it must see the same.
    get_target_property(options "${item}" INTERFACE_COMPILE_OPTIONS)
    if("-pthread" IN_LIST options)
      set(threads ON)
    endif()
    get_target_property(next "${item}" INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND pending ${next})
    endif()
  endwhile()
  set(${out_wx} ${wx} PARENT_SCOPE)
  set(${out_boost} ${boost} PARENT_SCOPE)
  set(${out_threads} ${threads} PARENT_SCOPE)
endfunction()

function(_vozerudiv_pch_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vozerudiv_pch_targets("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once every folder is added.
function(vozerudiv_share_precompiled_headers)
  if(NOT VOZERUDIV_SHARED_PCH OR VOZERUDIV_FUZZ)
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/shared_pch.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// Only makes the shared precompiled headers.\n")
  set(common_headers
    <boost/bind/bind.hpp> <boost/exception/exception.hpp> <boost/function.hpp> <boost/make_shared.hpp>
    <boost/optional.hpp> <boost/shared_ptr.hpp> <boost/signals2/signal.hpp>
    <functional> <map> <memory> <sstream> <string> <vector>)
  add_library(vozerudiv_pch_wx OBJECT "${source}")
  target_link_libraries(vozerudiv_pch_wx PRIVATE dep::wx dep::boost vozerudiv_warnings)
  target_precompile_headers(vozerudiv_pch_wx PRIVATE
    <wx/intl.h> <wx/event.h> <wx/window.h> <wx/image.h> <wx/sizer.h> <wx/panel.h> ${common_headers})
  add_library(vozerudiv_pch_boost OBJECT "${source}")
  target_link_libraries(vozerudiv_pch_boost PRIVATE dep::boost vozerudiv_warnings)
  target_precompile_headers(vozerudiv_pch_boost PRIVATE ${common_headers})
  add_library(vozerudiv_pch_boost_threads OBJECT "${source}")
  target_link_libraries(vozerudiv_pch_boost_threads PRIVATE dep::boost vozerudiv_warnings)
  target_compile_options(vozerudiv_pch_boost_threads PRIVATE -pthread)
  target_precompile_headers(vozerudiv_pch_boost_threads PRIVATE ${common_headers})

  _vozerudiv_pch_targets("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "^vozerudiv_pch_")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(own OR reused OR disabled OR "vozerudiv_test_code" IN_LIST links)
      continue()
    endif()
    # C sources would need a header of their own language.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.c$")
    if(sources)
      continue()
    endif()
    _vozerudiv_pch_uses(${target} wx boost threads)
    if(wx AND boost)
      target_precompile_headers(${target} REUSE_FROM vozerudiv_pch_wx)
    elseif(boost AND threads)
      target_precompile_headers(${target} REUSE_FROM vozerudiv_pch_boost_threads)
    elseif(boost)
      target_precompile_headers(${target} REUSE_FROM vozerudiv_pch_boost)
    endif()
  endforeach()
endfunction()
