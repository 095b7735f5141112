#!/usr/bin/env bash
# Installs every Debian package that the build and the tests need.
# Idempotent: packages already present are skipped, and the package lists
# are refreshed only when something is missing.
set -euo pipefail

# Toolchain and build acceleration.
build_tools=(
  build-essential cmake ninja-build ccache pkg-config git mold
  # The include order's check (scripts/check_include_order.py, CTest include_order).
  clang-format
  # The manual page is made from --help; the Debian package's test checks
  # its desktop entry and installs it on a clean Debian 12 in a folder.
  help2man desktop-file-utils debootstrap
)

# Libraries the program links against.
libraries=(
  libboost1.74-all-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev
  libcurl4-openssl-dev libcurlpp-dev
  libssl-dev ca-certificates libc-ares-dev libsrtp2-dev libopus-dev
  libspandsp-dev libspeexdsp-dev libwebrtc-audio-processing-dev
  libbcg729-dev libopencore-amrnb-dev
  libjsoncpp-dev libicu-dev
  libthrift-dev thrift-compiler
  libcivetweb-dev civetweb
  libxml2-dev
  libsofia-sip-ua-dev libsofia-sip-ua-glib-dev
  libpulse-dev libglib2.0-dev libx11-dev libxss-dev libdbus-1-dev
  # The drawn controls' role and name for screen readers: GTK's own
  # accessibility objects (ATK).
  libgtk-3-dev libatk1.0-dev
  # The web engine's native calls (load status, downloads, authentication,
  # cookies): the 4.0 flavour that wx's web view links, never 4.1.
  libwebkit2gtk-4.0-dev
  # The headset layer finds hidraw nodes and their hot-plug through libudev.
  libudev-dev
  # The mail client's call bar is a module built against Evolution's headers.
  evolution-dev
  # The address books (Evolution Data Server's client): the call bar finds the
  # sender's numbers there, the program its callers and searched contacts.
  libebook1.2-dev
  # The crash reporter names a report's addresses (functions, files, lines).
  libdw-dev
)

# Programs the program itself runs: xdg-mime registers it as the handler of
# callto:, tel: and sip: links (Options > Advanced), dpkg-deb reads an
# upgrade package's name and version before it is installed.
runtime_tools=(
  xdg-utils dpkg
)

# clang with its libFuzzer and sanitizer runtimes, for scripts/fuzz.sh.
fuzz_tools=(
  clang libclang-rt-14-dev
)

# Test frameworks and the real peers the tests start: a session D-Bus, an X
# server without a screen, a sound server with null devices, Python for the
# fake telephony server. Xerces-C++ only for the XML benchmarks' rows beside
# the program's parser.
test_tools=(
  libgtest-dev libgmock-dev libbenchmark-dev libxerces-c-dev
  dbus dbus-bin xvfb xauth openbox xdotool pulseaudio pulseaudio-utils
  iproute2 python3
  # The test notification server (tests/fixtures/notifications) runs on GLib's bindings.
  python3-gi
  # The RPC tests' outside application runs on Thrift's Python library.
  python3-thrift
  # The web server tests' WebSocket client.
  python3-websockets
  kamailio kamailio-tls-modules kamailio-presence-modules sip-tester baresip-core
  # A real chat client at the far end of the messaging tests (linphone-daemon).
  linphone-cli
  # A Kerberos realm of the test's own (KDC, its admin tools, kinit) and the
  # GSS-API binding the fake server's Negotiate takes tickets with.
  krb5-kdc krb5-admin-server krb5-user python3-gssapi
  # The local telephony sandbox makes its certificates with the openssl tool;
  # its voicemail tests play the media player's request with curl.
  openssl curl
  # The date matrix's faked clock (libfaketime, tests/support/date_matrix),
  # and the stacks of a suite that hangs (tests/support/watchdog).
  faketime gdb
  # The headset layer's end-to-end test serves a hidraw node through FUSE.
  libfuse3-dev fuse3
  # The mail-client module's run in Evolution itself (scripts/evolution-module-run.sh),
  # driven through the accessibility bus, with screenshots through GDK.
  evolution at-spi2-core gir1.2-atspi-2.0 gir1.2-gtk-3.0
  # ... whose address book the run fills through EDS's own bindings.
  gir1.2-ebook-1.2 gir1.2-edataserver-1.2
  # The address-book tests start the desktop's contact service in a private session.
  evolution-data-server
  # The screen-reader tests read the program over an accessibility bus of
  # their own (at-spi2-core's launcher) with its client library.
  libatspi2.0-dev
)

wanted=("${build_tools[@]}" "${libraries[@]}" "${runtime_tools[@]}" "${fuzz_tools[@]}" "${test_tools[@]}")

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  # No count: the README shows this line, and a count there went stale
  # with every package added.
  echo "install-deps: every package needed is present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another package manager may hold the dpkg lock (unattended upgrades, a
# second terminal): wait for it rather than fail at once.
lock_wait=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock_wait[@]}" update -qq
$sudo apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
