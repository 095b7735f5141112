# One target per outside library, so components link `dep::name` and never
# repeat how a Debian package is found.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Boost: its CMake configuration files are reliable in Debian 12.
find_package(Boost 1.74 CONFIG REQUIRED COMPONENTS
  log log_setup thread filesystem regex date_time system)
add_library(dep::boost INTERFACE IMPORTED)
target_link_libraries(dep::boost INTERFACE
  Boost::headers Boost::log Boost::log_setup Boost::thread Boost::filesystem
  Boost::regex Boost::date_time Boost::system Threads::Threads)
# Failed BOOST_ASSERTs, ours and Boost's own, go to the program's assertion
# handler (it logs, flushes the log files and ends the process).
target_compile_definitions(dep::boost INTERFACE BOOST_ENABLE_ASSERT_HANDLER)

# ICU: case mapping of user text and time-zone rules.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
add_library(dep::icu ALIAS PkgConfig::ICU)

pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0)
add_library(dep::glib ALIAS PkgConfig::GLIB)

# libdw: the crash reporter names the addresses of a report, in a process
# of its own after the crash.
pkg_check_modules(DW REQUIRED IMPORTED_TARGET libdw)
add_library(dep::dw ALIAS PkgConfig::DW)

# libudev: the headset layer finds hidraw nodes and hears them come and go.
pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET libudev)
add_library(dep::udev ALIAS PkgConfig::UDEV)

# libfuse3: only the headset layer's test, which serves a hidraw node of its own.
pkg_check_modules(FUSE3 IMPORTED_TARGET fuse3)
if(FUSE3_FOUND)
  add_library(dep::fuse3 ALIAS PkgConfig::FUSE3)
endif()

pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET libssl libcrypto)
add_library(dep::openssl ALIAS PkgConfig::OPENSSL)

pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
add_library(dep::curl ALIAS PkgConfig::CURL)

# curlpp's pkg-config file names flags that do not exist; find it directly.
find_library(CURLPP_LIBRARY NAMES curlpp REQUIRED)
find_path(CURLPP_INCLUDE_DIR NAMES curlpp/cURLpp.hpp REQUIRED)
add_library(dep::curlpp INTERFACE IMPORTED)
target_include_directories(dep::curlpp INTERFACE ${CURLPP_INCLUDE_DIR})
target_link_libraries(dep::curlpp INTERFACE ${CURLPP_LIBRARY} PkgConfig::CURL)

pkg_check_modules(CARES REQUIRED IMPORTED_TARGET libcares)
add_library(dep::cares ALIAS PkgConfig::CARES)

pkg_check_modules(SRTP REQUIRED IMPORTED_TARGET libsrtp2)
add_library(dep::srtp ALIAS PkgConfig::SRTP)

pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
add_library(dep::opus ALIAS PkgConfig::OPUS)

# The media library's signal processing: G.722, concealment and DTMF tones
# (spandsp), the jitter buffer and resampler (speexdsp), echo cancellation,
# noise suppression and gain control (webrtc-audio-processing 0.3, whose
# common_types.h also gives the voice engine's shared types).
pkg_check_modules(SPANDSP REQUIRED IMPORTED_TARGET spandsp)
add_library(dep::spandsp ALIAS PkgConfig::SPANDSP)
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
add_library(dep::speexdsp ALIAS PkgConfig::SPEEXDSP)
pkg_check_modules(WEBRTC_APM REQUIRED IMPORTED_TARGET webrtc-audio-processing)
add_library(dep::webrtc_apm ALIAS PkgConfig::WEBRTC_APM)
# G.729 annex A and AMR for servers that offer them.
pkg_check_modules(BCG729 REQUIRED IMPORTED_TARGET libbcg729)
add_library(dep::bcg729 ALIAS PkgConfig::BCG729)
pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
add_library(dep::amrnb ALIAS PkgConfig::AMRNB)

pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
add_library(dep::jsoncpp ALIAS PkgConfig::JSONCPP)

pkg_check_modules(THRIFT REQUIRED IMPORTED_TARGET thrift)
add_library(dep::thrift ALIAS PkgConfig::THRIFT)
find_program(THRIFT_COMPILER thrift REQUIRED)

# civetweb's CMake configuration is complete once the `civetweb` package is in.
find_package(civetweb CONFIG REQUIRED)
add_library(dep::civetweb INTERFACE IMPORTED)
target_link_libraries(dep::civetweb INTERFACE civetweb::civetweb-cpp)

# The XML parser every document reader goes through.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
add_library(dep::libxml2 ALIAS PkgConfig::LIBXML2)

# Xerces-C++ only for the benchmarks' rows beside the parser the program uses.
if(VOZERUDIV_BUILD_BENCHMARKS)
  pkg_check_modules(XERCES REQUIRED IMPORTED_TARGET xerces-c)
  add_library(dep::xerces ALIAS PkgConfig::XERCES)
endif()

pkg_check_modules(SOFIA REQUIRED IMPORTED_TARGET sofia-sip-ua sofia-sip-ua-glib)
add_library(dep::sofia ALIAS PkgConfig::SOFIA)

pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse libpulse-mainloop-glib)
add_library(dep::pulse ALIAS PkgConfig::PULSE)

pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
add_library(dep::dbus ALIAS PkgConfig::DBUS)

pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xscrnsaver)
add_library(dep::x11 ALIAS PkgConfig::X11)

# WebKitGTK's own calls beside wxWebView (VozeRudiv/web/engine only): the
# webkit2gtk-4.0 flavour, the one wx's web view links (libsoup 2); the 4.1
# flavour brings libsoup 3, which cannot share a process with it.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.0)
add_library(dep::webkit ALIAS PkgConfig::WEBKIT)

# The toolkit's accessibility objects, on which the drawn controls get the
# role and name a screen reader tells (VozeRudiv/ui/controls).
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0 atk)
add_library(dep::gtk ALIAS PkgConfig::GTK3)

# The accessibility bus's client, with which the program tests read what a
# screen reader is told.
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2)
add_library(dep::atspi ALIAS PkgConfig::ATSPI)

# The desktop's address books: Evolution Data Server's client over D-Bus.
pkg_check_modules(EBOOK REQUIRED IMPORTED_TARGET libebook-1.2)
add_library(dep::ebook ALIAS PkgConfig::EBOOK)

# FindwxWidgets of CMake 3.25 gives variables only: wrap them in a target.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS webview core base net xml html adv)
add_library(dep::wx INTERFACE IMPORTED)
target_include_directories(dep::wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(dep::wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(dep::wx INTERFACE ${wxWidgets_CXX_FLAGS})
# The web view library (and WebKitGTK with it) is not the program's: only
# the web engine module links it (dep::wxwebview), loaded with the first
# page (VozeRudiv/web/engine).
set(VOZERUDIV_WX_LIBRARIES ${wxWidgets_LIBRARIES})
list(FILTER VOZERUDIV_WX_LIBRARIES EXCLUDE REGEX "webview")
set(VOZERUDIV_WX_WEBVIEW_LIBRARIES ${wxWidgets_LIBRARIES})
list(FILTER VOZERUDIV_WX_WEBVIEW_LIBRARIES INCLUDE REGEX "webview")
target_link_libraries(dep::wx INTERFACE ${VOZERUDIV_WX_LIBRARIES})
add_library(dep::wxwebview INTERFACE IMPORTED)
target_link_libraries(dep::wxwebview INTERFACE ${VOZERUDIV_WX_WEBVIEW_LIBRARIES} dep::wx)

# wxBase alone (files, streams, strings; no GUI toolkit), for libraries that
# must work without a display. Its headers are system headers, like dep::wx's.
execute_process(COMMAND ${wxWidgets_CONFIG_EXECUTABLE} --cxxflags base
  OUTPUT_VARIABLE WXBASE_CXXFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${wxWidgets_CONFIG_EXECUTABLE} --libs base
  OUTPUT_VARIABLE WXBASE_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(WXBASE_CXXFLAGS UNIX_COMMAND "${WXBASE_CXXFLAGS}")
separate_arguments(WXBASE_LIBS UNIX_COMMAND "${WXBASE_LIBS}")
add_library(dep::wxbase INTERFACE IMPORTED)
foreach(flag IN LISTS WXBASE_CXXFLAGS)
  if(flag MATCHES "^-I(.+)")
    target_include_directories(dep::wxbase SYSTEM INTERFACE ${CMAKE_MATCH_1})
  elseif(flag MATCHES "^-D(.+)")
    target_compile_definitions(dep::wxbase INTERFACE ${CMAKE_MATCH_1})
  else()
    target_compile_options(dep::wxbase INTERFACE ${flag})
  endif()
endforeach()
target_link_libraries(dep::wxbase INTERFACE ${WXBASE_LIBS})

if(VOZERUDIV_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(VOZERUDIV_BUILD_BENCHMARKS)
  find_package(benchmark CONFIG REQUIRED)
endif()
