#!/usr/bin/env bash
# The Debian package as a packager and two users meet it: built with CPack from this build
# folder, checked by lintian, appstreamcli and desktop-file-validate, unpacked into a
# scratch root whose path holds blanks and non-ASCII letters and then made read-only, and
# run through its launcher for users with scratch homes: the calendar installs itself for
# each, starts configured, saves a note into that user's drive, and nothing is written
# under the package's files or into another user's home.
#   package_test.sh <build folder>
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  for pid in ${calendar:-} ${xvfb_pid:-}; do kill "$pid" 2>/dev/null || true; done
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The package, from the install rules of this build.
cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/almaquin_*_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Depends | tee "$work/depends"
for wanted in libqt6widgets6 libqt6multimedia6 libqt6network6 libqt6keychain1 libical3 fonts-wine libc6; do
  grep -q "$wanted" "$work/depends" || fail "the package does not depend on $wanted"
done

# lintian: no errors; the warnings left are printed.
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" | tee "$work/lintian" ||
  fail "lintian reports errors"

root="$work/scratch root é/ü"
mkdir -p "$root"
dpkg -x "$deb" "$root"
app=org.almaquin.Almaquin
for file in usr/bin/almaquin usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
            usr/share/man/man1/almaquin.1.gz usr/share/doc/almaquin/copyright \
            usr/lib/almaquin/Setup usr/lib/almaquin/Almaquin.exe usr/lib/almaquin/system/setupapi.dll \
            usr/lib/almaquin/Readme.1st usr/share/icons/hicolor/256x256/apps/$app.png \
            usr/share/icons/hicolor/16x16/apps/$app.png; do
  [ -e "$root/$file" ] || fail "$file is not in the package"
done
# Without and with the checks of the addresses it names (it names none that do not exist).
for net in --no-net ""; do
  appstreamcli validate $net --pedantic "$root/usr/share/metainfo/$app.metainfo.xml" ||
    fail "appstreamcli $net rejects the metainfo"
done
desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "desktop-file-validate"
grep -q "MIT" "$root/usr/share/doc/almaquin/copyright" || fail "the copyright file names no licence"
man -l "$root/usr/share/man/man1/almaquin.1.gz" 2>/dev/null | grep -q -- "--export-ics" ||
  zcat "$root/usr/share/man/man1/almaquin.1.gz" | grep -q 'export\\-ics' || fail "the man page"

# A system-wide installation is read-only for its users.
chmod -R a-w "$root"
listing() { (cd "$root" && find . -printf '%p %m %s %T@\n' | sort); }
before=$(listing)

home="$work/home"
mkdir -m 755 "$home"
drive=$home/.local/share/almaquin/drive_c
run_as_user() {  # environment of a user with the scratch home; command...
  env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$@"
}

# Questions need no display and install nothing.
[ "$(run_as_user "$root/usr/bin/almaquin" --version)" = "Almaquin 1.20" ] || fail "--version"
run_as_user "$root/usr/bin/almaquin" --help | grep -q -- "--export-ics" || fail "--help"
[ ! -e "$home/.local" ] || fail "--version or --help installed something"

# Without a window: the launcher installs for the user, and the installed calendar writes
# into that user's drive.
run_as_user "$root/usr/bin/almaquin" --export-ics 2026 2026 || fail "the launcher's first run"
[ -s "$drive/progra~1/Almaquin/Almaquin2026-2026.ics" ] || fail "the export is not in the drive"
cmp -s "$drive/progra~1/Almaquin/Almaquin.exe" "$root/usr/lib/almaquin/Almaquin.exe" ||
  fail "the user's calendar is not the package's"
grep -q "DSTBegin=5103" "$drive/progra~1/Almaquin/Almaquin.ini" || fail "no first configuration"
entry=$home/.local/share/applications/$app.desktop
[ -f "$entry" ] || fail "the user's menu entry, which takes the system one's place, is missing"
desktop-file-validate "$entry" || fail "the user's menu entry does not validate"
[ -z "$(find "$home/.local/share/almaquin" -maxdepth 1 -name 'setup.*')" ] ||
  fail "the launcher left its copy of the distribution folder"
[ "$(listing)" = "$before" ] || fail "something under the package's files changed"

# With a window, under a virtual display: the calendar opens configured, a note typed and
# saved with the keyboard lands in the user's notes file of this year.
# Xvfb picks a free display and writes its number once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r number <"$work/display"
display=:$number
mkdir -m 700 "$work/runtime"
run_as_user DISPLAY="$display" XDG_RUNTIME_DIR="$work/runtime" "$root/usr/bin/almaquin" &
calendar=$!
window=$(DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name '^Almaquin - ' | head -1)
[ -n "$window" ] || fail "the calendar's window did not open"
DISPLAY=$display xdotool windowfocus --sync "$window" key --clearmodifiers Return
DISPLAY=$display xdotool type --delay 20 "Packaged note"
DISPLAY=$display xdotool key Escape ctrl+s
notes=$drive/progra~1/Almaquin/Aq$(date +%Y).dat
for _ in $(seq 300); do grep -q "Packaged note" "$notes" 2>/dev/null && break; sleep 0.1; done
grep -q "Packaged note" "$notes" || fail "the saved note is not in $notes"
kill -TERM "$calendar"
wait "$calendar" || true
[ "$(listing)" = "$before" ] || fail "something under the package's files changed"

# The user's menu entry starts the launcher, so that a newer version reaches the user from
# the menu too, and it goes from the menu with the launcher.
exec_of() { sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$1"; }
try_exec_of() { sed -n '/^\[Desktop Entry\]/,/^\[/s/^TryExec=//p' "$1"; }
[ "$(try_exec_of "$entry")" = "$root/usr/bin/almaquin" ] || fail "the entry's TryExec: $(cat "$entry")"
[ "$(exec_of "$entry")" = "\"$root/usr/bin/almaquin\"" ] || fail "the entry does not start the launcher"

# A newer version over it: its calendar is the old one with bytes added at the end, which
# the program never reads. Users who ran the old one take it from their menu entry; the
# files of the newer one, as a tool that keeps modes unpacks them, carry no write bits, and
# the users' earlier installations are read-only as well.
upgrade() {
  chmod u+w "$root/usr/lib/almaquin"
  cp "$root/usr/lib/almaquin/Almaquin.exe" "$work/Almaquin.exe"
  chmod u+w "$work/Almaquin.exe"
  printf 'version B' >>"$work/Almaquin.exe"
  rm -f "$root/usr/lib/almaquin/Almaquin.exe"
  cp "$work/Almaquin.exe" "$root/usr/lib/almaquin/Almaquin.exe"
  chmod -R a-w "$root"
  before=$(listing)
}
from_entry() {  # entry file, arguments...: runs the entry's command as its user would
  local command
  command=$(exec_of "$1")
  eval "command=($command)"
  shift
  "${command[@]}" "$@"
}
upgrade
chmod -R a-w "$drive/progra~1/Almaquin"/*.exe "$drive/progra~1/Almaquin"/*.wav
run_as_user bash -c "$(declare -f exec_of from_entry); from_entry '$entry' --export-ics 2027 2027" ||
  fail "the entry's command after the upgrade"
cmp -s "$drive/progra~1/Almaquin/Almaquin.exe" "$root/usr/lib/almaquin/Almaquin.exe" ||
  fail "the entry started the user's old copy after the upgrade"
[ -s "$drive/progra~1/Almaquin/Almaquin2027-2027.ics" ] || fail "the upgraded calendar did not run"
grep -q "Packaged note" "$notes" || fail "the upgrade lost the note"
[ -z "$(find "$home/.local/share/almaquin" -maxdepth 1 -name 'setup.*')" ] ||
  fail "the launcher left its copy of the distribution folder"
[ "$(listing)" = "$before" ] || fail "something under the package's files changed"

# Two more users, each with a home of their own, install from the read-only files in turn,
# twice (the second time over their own read-only installation), and keep no folder they
# cannot remove.
if [ "$(id -u)" -eq 0 ]; then
  for round in 1 2; do
    for uid in 65534 65533; do
      user_home="$work/user$uid"
      mkdir -p "$user_home"
      chown "$uid:$uid" "$user_home"
      setpriv --reuid=$uid --regid=$uid --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$user_home" LANG=C.UTF-8 \
        "$root/usr/bin/almaquin" --export-ics 2026 2026 ||
        fail "round $round: user $uid could not install and run the calendar"
      user_drive=$user_home/.local/share/almaquin/drive_c
      cmp -s "$user_drive/progra~1/Almaquin/Almaquin.exe" "$root/usr/lib/almaquin/Almaquin.exe" ||
        fail "round $round: user $uid runs another calendar than the package's"
      [ -z "$(find "$user_home/.local/share/almaquin" -maxdepth 1 -name 'setup.*')" ] ||
        fail "round $round: user $uid keeps the launcher's copy of the distribution folder"
      # Whatever the launcher made, its user can remove.
      unwritable=$(setpriv --reuid=$uid --regid=$uid --clear-groups \
        find "$user_home" -type d ! -writable 2>&1 || true)
      [ -z "$unwritable" ] || fail "round $round: user $uid cannot remove: $unwritable"
      [ "$(listing)" = "$before" ] || fail "something under the package's files changed"
    done
    if [ "$round" -eq 1 ]; then
      upgrade
      # As earlier versions left them: installed files without write bits.
      for installed in "$work"/user*/.local/share/almaquin/drive_c/progra~1/Almaquin; do
        chmod a-w "$installed"/*.exe "$installed"/*.wav "$installed"/*.jpg
      done
    fi
  done
fi

# Another user whose data folder is read-only gets a message that names the folder and the
# reason, and nothing of the first user or of the package changes.
if [ "$(id -u)" -eq 0 ]; then
  mine=$(cd "$home" && find . -type f -exec sha256sum {} + | sort)
  other="$work/other"
  mkdir -p "$other/data"
  chmod 555 "$other/data"
  chmod 755 "$other"
  set +e
  said=$(setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$other" XDG_DATA_HOME="$other/data" \
    "$root/usr/bin/almaquin" --export-ics 2026 2026 2>&1)
  status=$?
  set -e
  echo "$said"
  [ "$status" -ne 0 ] || fail "a read-only data folder was taken for an installation"
  grep -q "$other/data/almaquin" <<<"$said" || fail "the message does not name the folder"
  grep -qi "permission denied\|read-only" <<<"$said" || fail "the message gives no reason"
  [ "$(cd "$home" && find . -type f -exec sha256sum {} + | sort)" = "$mine" ] ||
    fail "another user's files changed"
  [ "$(listing)" = "$before" ] || fail "something under the package's files changed"
fi

# Once the launcher is removed with the package, the user's entry names a program that is
# gone, and desktops hide it.
chmod u+w "$root/usr/bin"
rm "$root/usr/bin/almaquin"
[ ! -e "$(try_exec_of "$entry")" ] || fail "the entry's TryExec names a program that is still there"
chmod a-w "$root/usr/bin"
echo "package test passed"
