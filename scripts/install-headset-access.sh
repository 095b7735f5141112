#!/usr/bin/env bash
# Lets the logged-in user use Jabra and Plantronics headsets' buttons and
# lamps: installs the udev rule that gives the seat's user their hidraw
# nodes, and applies it to headsets already plugged in. Needs root (asks
# through sudo); run once per machine.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
rule="$here/udev/70-vozerudiv-headsets.rules"
target=/etc/udev/rules.d/70-vozerudiv-headsets.rules

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

$sudo install -m 0644 "$rule" "$target"
echo "install-headset-access: installed $target"
if command -v udevadm >/dev/null && [ -d /run/udev ]; then
  $sudo udevadm control --reload-rules
  $sudo udevadm trigger --subsystem-match=hidraw --action=change
  echo "install-headset-access: applied to the headsets plugged in now"
else
  echo "install-headset-access: udev is not running here; the rule applies from the next boot"
fi
