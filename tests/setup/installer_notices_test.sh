#!/usr/bin/env bash
# What the installer tells a user at a desktop, on a real display (Xvfb), session bus and
# notification service (dunst), all started here: an install says where the calendar is
# and how to start it, as a notification; without the service, in a window. The menu's
# "Uninstall" asks first, changes nothing on No, and on Yes removes and says so.
#   installer_notices_test.sh <distribution folder>
set -euo pipefail
dist=$(realpath "$1")
if [ -z "${ALMAQUIN_NOTICES_IN_SESSION:-}" ]; then
  exec env ALMAQUIN_NOTICES_IN_SESSION=1 dbus-run-session \
    --config-file="$(dirname "$(realpath "$0")")/session_bus.conf" -- bash "$0" "$@"
fi
work=$(mktemp -d)
cleanup() {
  for pid in ${dunst_pid:-} ${xvfb_pid:-}; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# Xvfb picks a free display and writes its number once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r number <"$work/display"
export DISPLAY=:$number

# A window with a dialog border: the window manager hints offer neither minimise nor
# maximise (functions 0x8 and 0x10; decorations 0x20 and 0x40).
dialog_border() {  # window, what it is
  local hints
  hints=$(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$hints" ] || fail "$2 gives the window manager no hints"
  IFS=, read -r flags functions decorations _ <<<"$hints"
  ((flags & 1)) && ((functions & 0x18)) && fail "$2 can be minimised or maximised ($hints)"
  ((flags & 2)) && ((decorations & 0x60)) && fail "$2 shows minimise or maximise buttons ($hints)"
  return 0
}
"$dist/Setup" &
wizard=$!
window=$(timeout 60 xdotool search --sync --name '^Almaquin Setup Wizard$' | head -1)
[ -n "$window" ] || fail "the wizard did not open"
dialog_border "$window" "the wizard"
kill "$wizard"
wait "$wizard" || true

# A first installation, silent as Setup without questions is.
cp -R "$dist" "$work/dist"
program=$(env -u DISPLAY "$work/dist/Setup" --install other)
folder=$(dirname "$program")
inf=$work/dist/Almaquin.inf
installer=$work/dist/system/setupapi.dll
has_service() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.Notifications 2>/dev/null | grep -q 'boolean true'
}

# No notification service: the news waits in a window, which OK closes.
has_service && fail "a notification service runs before the test starts one"
timeout 120 "$installer" InstallHinfSection "DefaultInstall 132 $inf" &
pid=$!
box=$(timeout 60 xdotool search --sync --name '^Almaquin Setup$' | head -1)
[ -n "$box" ] || fail "no message window after the install"
dialog_border "$box" "the message window"
xdotool windowfocus --sync "$box" key Return
wait "$pid" || fail "the install failed"

# With the service: a notification, and the installer ends by itself.
dunst -config /dev/null >/dev/null 2>&1 &
dunst_pid=$!
timeout 120 gdbus wait --session org.freedesktop.Notifications >/dev/null ||
  fail "dunst did not start"
timeout 60 "$installer" InstallHinfSection "DefaultInstall 132 $inf" || fail "the install failed"
dunstctl close-all
history=$(dunstctl history)
grep -q "Almaquin is installed in $folder" <<<"$history" || fail "no notice of the install: $history"
grep -q 'menu entry' <<<"$history" || fail "the notice does not say how to start it"

# The menu's "Uninstall", exactly as the entry runs it.
entry=$XDG_DATA_HOME/applications/org.almaquin.Almaquin.desktop
exec_line=$(sed -n '/^\[Desktop Action Uninstall\]/,$s/^Exec=//p' "$entry")
[ -n "$exec_line" ] || fail "the menu entry has no Uninstall action"
# The value's own escapes undone, the quoting of Exec is the shell's double quoting.
exec_line=${exec_line//\\\\/\\}
eval "uninstall=($exec_line)"
printf '%s\n' "${uninstall[@]}" | grep -qx -- "--ask" || fail "Uninstall does not ask first"
echo "my notes" >"$folder/Aq2026.dat"

ask() {  # the key that answers the question
  timeout 120 "${uninstall[@]}" &
  pid=$!
  box=$(timeout 60 xdotool search --sync --name '^Almaquin Setup$' | head -1)
  [ -n "$box" ] || fail "Uninstall did not ask"
  dialog_border "$box" "the question"
  xdotool windowfocus --sync "$box" key "$1"
  wait "$pid"
}
# An open calendar holds the lock of its one-copy name: Uninstall says it must be closed
# first, and removes nothing.
exec 9>"$XDG_RUNTIME_DIR/YourMutexName-$(id -u).lock"
flock 9
timeout 120 "${uninstall[@]}" 9>&- 2>"$work/open.err" &
pid=$!
box=$(timeout 60 xdotool search --sync --name '^Almaquin Setup$' | head -1)
[ -n "$box" ] || fail "Uninstall said nothing while the calendar was open"
dialog_border "$box" "the word that the calendar is open"
xdotool windowfocus --sync "$box" key Return
status=0
wait "$pid" || status=$?
exec 9>&-
[ "$status" -eq 1 ] || fail "Uninstall with the calendar open ended with $status"
grep -q "Almaquin is open. Close it" "$work/open.err" || fail "no word that it is open: $(cat "$work/open.err")"
[ -f "$program" ] || fail "Uninstall removed the calendar while it was open"

ask alt+n || fail "No ended with a failure"
[ -f "$program" ] || fail "No removed the calendar"
ask alt+y || fail "the uninstall failed"
[ ! -e "$program" ] || fail "Yes left the calendar in place"
[ "$(cat "$folder/Aq2026.dat")" = "my notes" ] || fail "the notes did not stay"
dunstctl close-all
history=$(dunstctl history)
grep -q "Almaquin was removed. Your notes stay in $folder" <<<"$history" ||
  fail "no notice of the removal: $history"
echo "installer notices test passed"
