#!/usr/bin/env bash
# Runs Evolution with the VozeRudiv call-bar module under Xvfb, on a session
# bus of its own, in a fresh profile (scripts/evolution-run/seed-profile.sh)
# whose Inbox holds one message with phone numbers from a sender in the
# address book (scripts/evolution-run/seed-contact.py), beside the real
# program signed in at kamailio (mail_client_with_program, with the program
# tests' fixture). The driver (scripts/evolution-run/drive.py) opens the
# message, calls the sender's work number and the message's first number
# through the bar, waits for the program to have placed each, ends the
# program and checks the message a program that does not run gives.
# Screenshots go to <build>/evolution-run/.
#   scripts/evolution-module-run.sh [build folder]
# Needs: evolution, xvfb, openbox, xdotool, dbus, python3-gi with the
# Atspi, Gdk and EBook typelibs (scripts/install-deps.sh), and a build with
# module-vozerudiv, the program and mail_client_with_program; kamailio.
set -euo pipefail
if ! command -v evolution >/dev/null; then
  echo "evolution-module-run: Evolution is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
out="$build/evolution-run"
rm -rf "$out"
mkdir -p "$out/home" "$out/screenshots"
home="$out/home"
bash "$here/evolution-run/seed-profile.sh" "$home"
XDG_DATA_HOME="$home/.local/share" bash "$build/addins/evolution/install-module.sh" \
  "$build/addins/evolution/module-vozerudiv.so" >/dev/null

cat > "$out/inside.sh" <<INSIDE
set -euo pipefail
export GSETTINGS_BACKEND=keyfile GTK_THEME=Adwaita LANG=C.UTF-8 LC_ALL=C.UTF-8
pids=()
trap 'kill \${pids[@]} 2>/dev/null || true' EXIT
# Xvfb writes its display's number once it takes clients: read from a pipe,
# that is the moment it is there.
mkfifo "$out/display"
exec 3<> "$out/display"
Xvfb -displayfd 3 -screen 0 2560x900x24 -nolisten tcp > "$out/xvfb.log" 2>&1 & pids+=(\$!)
if ! read -r -t 30 number <&3; then
  echo "evolution-module-run: Xvfb gave no display" >&2
  cat "$out/xvfb.log" >&2
  exit 1
fi
exec 3>&-
export DISPLAY=":\$number"
openbox > "$out/openbox.log" 2>&1 & pids+=(\$!)
timeout 60 /usr/bin/python3 "$here/evolution-run/seed-contact.py"
# The accessibility bus the driver reads Evolution through is this run's,
# not one at the user's own (or another run's) place: a run beside another
# lost its bus when the other's went.
a11y=\$(/usr/bin/python3 -c 'from gi.repository import Gio, GLib
print(Gio.bus_get_sync(Gio.BusType.SESSION).call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
      None, GLib.VariantType("(s)"), 0, 20000).unpack()[0])')
case "\$a11y" in
  *"path=$out/"*) ;;
  *) echo "evolution-module-run: the accessibility bus is not this run's own: \$a11y" >&2; exit 1 ;;
esac
evolution --component=mail --geometry=1240x860+0+0 > "$out/evolution.log" 2>&1 & pids+=(\$!)
# The program's own folders are the fixture's; Evolution's stay this profile.
VOZERUDIV_EVOLUTION_RUN="$out" timeout 200 "$build/addins/evolution/test/mail_client_with_program" \
  --gtest_brief=1 > "$out/program-run.log" 2>&1 || { cat "$out/program-run.log"; exit 1; }
INSIDE
# The session bus and what it starts (the accessibility bus's launcher
# among them) live in this profile too: a service takes its folders from
# the bus's environment, not from its caller's.
mkdir -m 700 "$out/run"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  XDG_RUNTIME_DIR="$out/run"
status=0
timeout 280 dbus-run-session -- bash "$out/inside.sh" || status=$?
grep -h "vozerudiv" "$out/evolution.log" || true
echo "evolution-module-run: screenshots in $out/screenshots, exit $status"
exit $status
