#!/usr/bin/env bash
# The Debian package made from the build, as a packager and a user meet it.
#
#   deb_package_test.sh BUILD_DIR              the package: its name and version (those the
#                                              program's upgrade accepts), what it holds, the
#                                              desktop entry valid, the manual page made from --help
#   deb_package_test.sh BUILD_DIR --install    the same package on a clean Debian 12 made by
#                                              debootstrap in a folder: `apt install ./<package>`
#                                              there pulls what it needs, the program answers
#                                              --version and --help, and the desktop entry's
#                                              command starts it (its sign-in dialog on an X
#                                              server of the test's own)
#
# --install needs root (debootstrap, chroot, mounts) and Debian's package
# registry; it exits 77 (skipped) without root or debootstrap. The mirror is
# the one this machine's apt uses (VOZERUDIV_DEBIAN_MIRROR overrides), and
# the clean system gets this machine's Debian suites, so that the versions
# the package was linked against are there.
set -euo pipefail
build_dir="$(cd "$1" && pwd)"
mode="${2:-}"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/vozerudiv-deb.XXXXXX")"
root="$scratch/root"
mounted=()
xvfb_pid=""
cleanup() {
  local status=$?
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ -n "${program_pid:-}" ]; then kill "$program_pid" 2>/dev/null || true; fi
  # Innermost first; nothing is removed while anything is still mounted.
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  local left
  left="$(findmnt -rn -o TARGET | grep "^$root" || true)"
  if [ -z "$left" ]; then
    rm -rf --one-file-system "$scratch"
  else
    echo "deb_package_test: $root still has mounts; left in place" >&2
  fi
  exit "$status"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "$mode" = --install ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "deb_package_test: --install needs root (debootstrap, chroot): skipped"
    exit 77
  fi
  if ! command -v debootstrap >/dev/null; then
    echo "deb_package_test: no debootstrap (scripts/install-deps.sh installs it): skipped"
    exit 77
  fi
fi

# The package, as a packager makes it (docs/program.md).
(cd "$build_dir" && cpack -G DEB -B "$scratch/packages" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
version="$("$build_dir/VozeRudiv/vozerudiv" --version | awk '{ print $2 }')"
[ -n "$version" ] || fail "vozerudiv --version printed no version"
arch="$(dpkg --print-architecture)"
deb="$scratch/packages/vozerudiv_${version}_${arch}.deb"
[ -f "$deb" ] || { ls -l "$scratch/packages"; fail "no $deb"; }

# What the upgrade checks before it installs a package (package_identity.cpp):
# the name "vozerudiv" and the version the running program reports.
[ "$(dpkg-deb --field "$deb" Package)" = vozerudiv ] || fail "the package is not named vozerudiv"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends="$(dpkg-deb --field "$deb" Depends)"
for needed in libwxgtk3.2 libwebkit2gtk-4.0 libpulse0 libsofia-sip-ua0 xdg-utils dpkg; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -q "evolution" <<<"$depends" && grep -q "libevolution" <<<"$depends" &&
  fail "the program's package depends on Evolution itself: $depends"
contents="$(dpkg-deb --contents "$deb" | awk '{ print $6 }')"
for path in ./usr/bin/vozerudiv ./usr/bin/vozerudiv-addressbook ./usr/lib/vozerudiv/libvozerudiv-webkit.so \
            ./usr/share/applications/vozerudiv.desktop ./usr/share/man/man1/vozerudiv.1.gz \
            ./usr/share/vozerudiv/help/en/GB/index.html ./usr/share/icons/hicolor/; do
  grep -qxF "$path" <<<"$contents" || grep -q "^${path}" <<<"$contents" || fail "the package lacks $path"
done
dpkg-deb --extract "$deb" "$scratch/extracted"
desktop-file-validate "$scratch/extracted/usr/share/applications/vozerudiv.desktop" ||
  fail "the desktop entry does not validate"
icon="$(sed -n 's/^Icon=//p' "$scratch/extracted/usr/share/applications/vozerudiv.desktop")"
[ -n "$(find "$scratch/extracted/usr/share/icons/hicolor" -name "$icon.*")" ] || fail "no icon named $icon"
# The manual page lists every option --help lists, from the same text.
manual="$(zcat "$scratch/extracted/usr/share/man/man1/vozerudiv.1.gz")"
while read -r option; do
  grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" <<<"$manual" || fail "the manual page lacks $option"
done < <("$build_dir/VozeRudiv/vozerudiv" --help | sed -n 's/^  \(--[a-z]*\).*/\1/p')
# The symbol tables stay (a crash report names functions from them).
# (Counted, not grep -q: an early end of the pipe fails it under pipefail.)
[ "$(nm "$scratch/extracted/usr/bin/vozerudiv" 2>/dev/null | grep -c ' T main$')" -gt 0 ] ||
  fail "the packaged program has no symbol table"
echo "package: $(basename "$deb"), $(du -h "$deb" | cut -f1)"

[ "$mode" = --install ] || { echo "1 passed, 0 failed"; exit 0; }

# A clean Debian 12 in a folder, from this machine's mirror.
mirror="${VOZERUDIV_DEBIAN_MIRROR:-}"
if [ -z "$mirror" ]; then
  mirror="$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{ print $1 }' | head -1)"
fi
if [ -z "$mirror" ]; then
  mirror="$(awk '$1 == "deb" && $3 ~ /^bookworm$/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)"
fi
[ -n "$mirror" ] || fail "no Debian mirror found in /etc/apt (set VOZERUDIV_DEBIAN_MIRROR)"
started=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$scratch/debootstrap.log" 2>&1 ||
  { tail -30 "$scratch/debootstrap.log"; fail "debootstrap from $mirror failed"; }
echo "debootstrap: $((SECONDS - started)) s"
# This machine's Debian suites (updates and security too): the package was
# linked against their versions.
rm -f "$root/etc/apt/sources.list"
for sources in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [ -f "$sources" ] || continue
  grep -qi debian "$sources" || continue
  cp "$sources" "$root/etc/apt/$( [ "$sources" = /etc/apt/sources.list ] && echo sources.list || echo "sources.list.d/$(basename "$sources")")"
done
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
for fs in proc sys dev dev/pts; do
  mkdir -p "$root/$fs"
  case "$fs" in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sys "$root/sys" ;;
    *) mount --bind "/$fs" "$root/$fs" ;;
  esac
  mounted+=("$root/$fs")
done
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }
cp "$deb" "$root/tmp/"
started=$SECONDS
in_root apt-get update -qq >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "apt-get update failed"; }
in_root apt-get install -y -qq "./tmp/$(basename "$deb")" >>"$scratch/apt.log" 2>&1 ||
  { tail -40 "$scratch/apt.log"; fail "apt install ./$(basename "$deb") failed on a clean Debian 12"; }
echo "apt install: $((SECONDS - started)) s, $(grep -c '^Setting up' "$scratch/apt.log" || true) packages set up"
[ "$(in_root dpkg-query -W -f='${Status}' vozerudiv)" = "install ok installed" ] || fail "vozerudiv is not installed"
[ "$(in_root vozerudiv --version)" = "vozerudiv $version" ] || fail "vozerudiv --version in the clean system"
[ "$(in_root vozerudiv --help | head -c 16)" = "Usage: vozerudiv" ] || fail "vozerudiv --help in the clean system"
in_root sh -c 'ldd /usr/bin/vozerudiv /usr/bin/vozerudiv-addressbook /usr/lib/vozerudiv/*.so' | grep "not found" &&
  fail "libraries missing in the clean system"

# Started as the desktop's menu starts it: the entry's command (its field
# codes dropped), on an X server of the test's own; its sign-in dialog
# ("Activation") comes up. The program runs as a user with a home of its own.
exec_line="$(sed -n 's/^Exec=//p' "$root/usr/share/applications/vozerudiv.desktop" | sed 's/ %[a-zA-Z]//g')"
command -v Xvfb >/dev/null || fail "no Xvfb"
exec 5>"$scratch/display"
Xvfb -displayfd 5 -nolisten tcp -screen 0 1280x1024x24 >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
display=":$(head -1 "$scratch/display")"
[ "$display" != ":" ] || fail "Xvfb did not start"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mounted+=("$root/tmp/.X11-unix")
in_root useradd -m user
# The shell writes its process id and becomes the program: the test ends
# that process, and only it.
in_root su user -c "mkdir -p -m 700 /tmp/user-run; echo \$\$ >/tmp/program.pid; DISPLAY=$display NO_AT_BRIDGE=1 XDG_RUNTIME_DIR=/tmp/user-run exec $exec_line" \
  >"$scratch/program.log" 2>&1 &
su_pid=$!
shown=""
for _ in $(seq 120); do
  if shown="$(DISPLAY="$display" timeout 5 xdotool search --name '^Activation$' 2>/dev/null)" && [ -n "$shown" ]; then break; fi
  kill -0 "$su_pid" 2>/dev/null || break
  sleep 1
done
program_pid="$(cat "$root/tmp/program.pid" 2>/dev/null || true)"
[ -n "$shown" ] || { cat "$scratch/program.log"; fail "the desktop entry's command showed no sign-in dialog"; }
echo "started from its desktop entry: the sign-in dialog is up"
# Closed as the window manager closes it would be too much here: the
# program ends on SIGTERM as at the end of a desktop session.
kill -TERM "$program_pid"
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end on SIGTERM"
program_pid=""
wait "$su_pid" 2>/dev/null || true
echo "2 passed, 0 failed"
