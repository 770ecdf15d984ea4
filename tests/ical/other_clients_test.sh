#!/usr/bin/env bash
# Two calendar programs that share no code with libical, khal and calcurse, import the
# export of the last ten years of the range and of a year with notes: every event arrives.
#   other_clients_test.sh ALMAQUIN_EXE khal|calcurse
# Each client runs with a scratch home, configuration and data folder; the exported
# events are counted in the file and in what the client holds afterwards.
set -euo pipefail
exe=$1
client=$2
if ! command -v "$client" >/dev/null; then
  echo "$client is not installed: ./almaquin.sh installs it" >&2
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/home/.config" "$work/home/.local/share" "$work/tmp"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export TMPDIR=$work/tmp TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8
cp "$exe" "$work/program/Almaquin.exe"

# The United States base configuration, a name on the very last day, a name listed twice
# on a day (two rules for Thanksgiving) and one written in two encodings (10 March).
printf '%s\r\n' 'DSTBegin=5103' 'DSTEnd=5110' '01011="New Year'\''s Day"' '25121=Christmas' \
  'EasterRec=4095' 'EasterHol=0' '04071="Independence Day"' '11111="Veterans'\'' Day"' \
  '62011="Martin Luther King Jr Day"' '62021="Presidents'\'' Day"' '82051="Memorial Day"' \
  '42091="Labor Day"' '52101="Columbus Day"' '75111=Thanksgiving' '75110=Thanksgiving' \
  '31120="New Year'\''s Eve"' >"$work/program/Almaquin.ini"
printf '10030=Caf\xe9,Caf\xc3\xa9\r\n' >>"$work/program/Almaquin.ini"
# Notes: several lines, characters of two and three bytes, text that iCalendar escapes,
# and notes on the first and the last day of the range's last year.
printf '[0101]\r\n\tParty; bring a cake, and candles\r\n[1008]\r\n\tR\xc3\xa9union \xe2\x80\x94 caf\xc3\xa9\r\n\tsecond line\r\n[2512]\r\n\tCaf\xe9 au lait\r\n' \
  >"$work/program/Aq1999.dat"
printf '[0101]\r\n\tFirst note of the year\r\n[3112]\r\n\tLast note of all\r\n\tsecond line\r\n' \
  >"$work/program/Aq9999.dat"

failures=0
fail() {
  echo "FAIL ($client, $span): $*" >&2
  failures=$((failures + 1))
}

# The UIDs of a file, one a line, sorted (no UID is long enough to be folded).
uids_of() { grep '^UID:' "$1" | sed 's/^UID://; s/\r$//' | sort; }

import_khal() {  # file
  local vdir=$work/khal-$1
  mkdir -p "$vdir"
  cat >"$XDG_CONFIG_HOME/khal-$1.conf" <<CONF
[calendars]
[[almaquin]]
path = $vdir
type = calendar
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
default_timezone = UTC
local_timezone = UTC
[sqlite]
path = $work/khal-$1.db
CONF
  local khal=(khal -c "$XDG_CONFIG_HOME/khal-$1.conf")
  if ! "${khal[@]}" import --batch "$work/$1.ics" >"$work/import.out" 2>"$work/import.err"; then
    fail "khal import failed: $(tail -3 "$work/import.err")"
    return
  fi
  # khal says so on stderr when it leaves an event out of its database.
  [ ! -s "$work/import.err" ] || fail "khal import warned: $(head -3 "$work/import.err")"
  "${khal[@]}" search --format '{uid}' '' 2>"$work/search.err" | sort -u >"$work/held.txt"
  [ ! -s "$work/search.err" ] || fail "khal search warned: $(head -3 "$work/search.err")"
  if ! cmp -s "$work/held.txt" "$work/exported.txt"; then
    fail "khal holds $(wc -l <"$work/held.txt") of $(wc -l <"$work/exported.txt") events;" \
      "missing: $(comm -13 "$work/held.txt" "$work/exported.txt" | head -5 | tr '\n' ' ')"
  fi
}

import_calcurse() {  # file
  local data=$work/calcurse-$1
  mkdir -p "$data"
  if ! calcurse -D "$data" -i "$work/$1.ics" </dev/null >"$work/import.out" 2>&1; then
    fail "calcurse import failed: $(tail -3 "$work/import.out")"
    return
  fi
  # "<n> apps / <n> events / <n> todos / <n> skipped"
  local report
  report=$(grep -o '[0-9]* apps\? / [0-9]* events\? / [0-9]* todos\? / [0-9]* skipped' \
    "$work/import.out" || true)
  read -r apps _ _ events _ _ todos _ _ skipped _ <<<"$report"
  local exported
  exported=$(wc -l <"$work/exported.txt")
  [ "${skipped:-x}" = 0 ] || fail "calcurse skipped ${skipped:-?}: $(cat "$TMPDIR"/calcurse_log* 2>/dev/null | grep VEVENT | head -3)"
  [ $((${apps:-0} + ${events:-0})) = "$exported" ] ||
    fail "calcurse imported ${apps:-?} appointments and ${events:-?} events of $exported"
  [ "$(grep -c '' "$data/apts")" = "$exported" ] ||
    fail "calcurse holds $(grep -c '' "$data/apts") items of $exported"
}

for span in "1999 1999" "9990 9999"; do
  name=${span/ /-}
  if ! (cd / && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= \
    "$work/program/Almaquin.exe" --export-ics $span "$work/$name.ics" </dev/null); then
    fail "the export failed"
    continue
  fi
  uids_of "$work/$name.ics" >"$work/exported.txt"
  events=$(grep -c '^BEGIN:VEVENT' "$work/$name.ics")
  [ "$(wc -l <"$work/exported.txt")" = "$events" ] || fail "$events events, UIDs not one each"
  [ "$(sort -u "$work/exported.txt" | wc -l)" = "$events" ] || fail "a UID twice in the file"
  echo "$client, $span: $events events exported"
  "import_$client" "$name"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "$client: every event imported"
