#!/usr/bin/env bash
# The calendar as a screen reader meets it: the built program on a private X server and a
# private D-Bus session, where D-Bus starts at-spi2-core's bus launcher and registry as a
# desktop does; atspi_bus_test.py reads the tree and the events over AT-SPI and types
# with xdotool.
#   atspi_bus_test.sh <calendar executable>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1

missing=()
for tool in Xvfb dbus-run-session xdotool /usr/libexec/at-spi-bus-launcher \
  /usr/libexec/at-spi2-registryd; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]} (./almaquin.sh test installs them)" >&2
  exit 1
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The program's folder: a recurring day and a note on it, in the files' own CR LF.
mkdir -p "$work/prog" "$work/run" "$work/home"
chmod 700 "$work/run"
cp "$exe" "$work/prog/Almaquin.exe"
cp "$here/../../data/Almaquin.hlp" "$here/../../data/Almaquin.cnt" "$work/prog/"
printf 'Latitude=0\r\nLongitude=0\r\n25121=Christmas\r\n' >"$work/prog/Almaquin.ini"
printf '[2512]\r\n\tpresents\r\n' >"$work/prog/Aq1999.dat"
# Two texts that left the notes of 1999 through no save of the user's, for Recover Notes.
mkdir "$work/prog/AqVersions"
printf '%s\r\n' 'Almaquin notes journal 1' \
  '[2412] 2026-12-01 10:00:00.000000 UTC; removed by another program' $'\tcarols' . \
  '[3112] 2026-12-02 10:00:00.000000 UTC; replaced by the server' $'\tfireworks' . \
  >"$work/prog/AqVersions/Aq1999.journal"

# Xvfb writes its display number once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r display <"$work/display"

# The calendar's single-instance socket and its settings stay inside the work folder.
env -u SESSION_MANAGER DISPLAY=":$display" XDG_RUNTIME_DIR="$work/run" HOME="$work/home" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  dbus-run-session -- /usr/bin/python3 "$here/atspi_bus_test.py" "$work/prog"
