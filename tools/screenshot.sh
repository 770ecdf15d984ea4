#!/usr/bin/env bash
# Takes the README's picture of the main window: the program runs under Xvfb from a
# folder of its own with a sample configuration (Rome, with a few holidays) and notes
# for today and the coming days, so the grid, the day panel and the reminders show.
#   tools/screenshot.sh [build folder] [picture]   (defaults: build, docs/main-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
picture=${2:-docs/main-window.png}
cmake --build "$build" --target Almaquin >/dev/null
mkdir -p "$(dirname "$picture")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
cp "$build/app/Almaquin" "$work/"

crlf() { sed 's/$/\r/'; }
crlf >"$work/Almaquin.ini" <<'INI'
Latitude=41.9
Longitude=12.5
TZone=1
DSTBegin=5103
DSTEnd=5110
01011="New Year's Day"
06011=Epiphany
25041="Liberation Day"
01051="Labour Day"
02061="Republic Day"
15081=Assumption
01111="All Saints"
08121="Immaculate Conception"
25121=Christmas
26121="St Stephen"
EasterRec=4095
EasterHol=128
INI

# A note today and reminders tomorrow and in three days.
note() {  # days from today, lines...
  local day; day=$(date -d "+$1 day" +%d%m)
  local year; year=$(date -d "+$1 day" +%Y)
  shift
  { echo "[$day]"; for line in "$@"; do printf '\t%s\n' "$line"; done; } | crlf >>"$work/Aq$year.dat"
}
note 0 "Dentist at 10:30" "Call the plumber"
note 1 "Anna's birthday: buy flowers"
note 3 "Tax return due" "Bring the receipts"
note 9 "Concert tickets"

cat >"$work/run.sh" <<'INNER'
set -euo pipefail
cd "$1"
export XDG_RUNTIME_DIR=$1/runtime
./Almaquin &
pid=$!
for _ in $(seq 50); do
  id=$(xwininfo -root -tree | awk '/"Almaquin - / {print $1; exit}')
  [ -n "$id" ] && break
  sleep 0.1
done
sleep 1
import -window "$id" "$2"
kill $pid
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/run.sh" "$work" "$(realpath "$picture")"
echo "$picture"
