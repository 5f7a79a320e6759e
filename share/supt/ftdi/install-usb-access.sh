#!/bin/sh
# Gives the logged-in user access to the machine's two USB boards (FTDI USB-serial chips,
# vendor 0403) by installing a udev rule. Needs root; Farnolia starts it through pkexec.
set -eu

rules=/etc/udev/rules.d/60-farnolia-boards.rules

if [ "$(id -u)" -ne 0 ]; then
  echo "This installer must run as root." >&2
  exit 1
fi

tmp="$rules.tmp.$$"
trap 'rm -f "$tmp"' EXIT
cat > "$tmp" <<'RULES'
# Farnolia: the machine's motor and display boards.
SUBSYSTEM=="usb", ATTRS{idVendor}=="0403", MODE="0660", GROUP="plugdev", TAG+="uaccess"
RULES
chmod 0644 "$tmp"
mv -f "$tmp" "$rules"
trap - EXIT

# Apply the rule to boards that are plugged in now; without udevadm it applies at the next
# plug-in.
if command -v udevadm >/dev/null 2>&1; then
  udevadm control --reload-rules || true
  udevadm trigger --subsystem-match=usb --attr-match=idVendor=0403 || true
fi
echo "USB access for the machine's boards is installed."
exit 0
