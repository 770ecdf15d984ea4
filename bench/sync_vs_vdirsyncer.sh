#!/usr/bin/env bash
# The first sync of 1,000 notes beside vdirsyncer sending the same 1,000 events to the same
# server: a Radicale of its own on a free loopback port, two empty calendars on it, and the
# two clients timed in turn, round after round, so that the machine's load falls on both
# alike. Then a sync with nothing changed, whose requests are counted in the server's log.
#   bench/sync_vs_vdirsyncer.sh [PROGRAM [ROUNDS [NOTES]]]
# PROGRAM is the calendar's program (build/app/Almaquin), ROUNDS the rounds of each (3),
# NOTES the notes (1000; fewer to try the script itself).
# A benchmark, not a test: compare the ratio of one run, not seconds across machines.
set -euo pipefail

program=$(realpath "${1:-build/app/Almaquin}")
rounds=${2:-3}
notes=${3:-1000}
for tool in radicale vdirsyncer curl /usr/bin/time /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (./almaquin.sh test installs it)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "no program at $program (build the target Almaquin first)" >&2; exit 1; }

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base="http://127.0.0.1:$port/bench"
printf 'bench:bench-secret\n' >"$work/users"
# Requests are logged (level info) so that the no-change sync's can be counted.
cat >"$work/radicale.conf" <<EOF
[server]
hosts = 127.0.0.1:$port
[auth]
type = htpasswd
htpasswd_filename = $work/users
htpasswd_encryption = plain
[rights]
type = owner_only
[storage]
filesystem_folder = $work/collections
[web]
type = none
[logging]
level = info
EOF
radicale --config "$work/radicale.conf" >"$work/radicale.log" 2>&1 &
server=$!
until curl -s -o /dev/null "http://127.0.0.1:$port/"; do
  kill -0 "$server" 2>/dev/null || { echo "radicale did not start:" >&2; cat "$work/radicale.log" >&2; exit 1; }
  sleep 0.1
done

dav() {  # method collection
  curl -s -o /dev/null -u bench:bench-secret -X "$1" "$base/$2/"
}
# Both clients start from an empty calendar that exists (their addresses name it, so
# neither searches the server).
empty_calendar() {  # collection
  dav DELETE "$1"
  dav MKCALENDAR "$1"
}
events_on_server() {  # collection
  find "$work/collections/collection-root/bench/$1" -maxdepth 1 -name '*.ics' | wc -l
}

# The calendar's folder: the program, its sync settings and 1,000 days from 1 January 2026
# on with a note of two lines each (the same notes as sync_bench.cpp).
drive="$work/drive"
mkdir -p "$drive"
cp "$program" "$drive/Almaquin.exe"
printf 'Url=%s/ours/\r\nUser=bench\r\nEnabled=1\r\n' "$base" >"$drive/Sync.ini"
printf 'bench-secret\n' >"$drive/password"
chmod 600 "$drive/password"
/usr/bin/python3 - "$drive" "$notes" <<'EOF'
import datetime, sys
written, day = 0, datetime.date(2026, 1, 1)
files = {}
while written < int(sys.argv[2]):
    files.setdefault(day.year, []).append(
        "[%02d%02d]\r\n\tnote %d\r\n\tsecond line of the note\r\n" % (day.day, day.month, written))
    written += 1
    day += datetime.timedelta(days=1)
for year, notes in files.items():
    with open("%s/Aq%d.dat" % (sys.argv[1], year), "w", newline="") as f:
        f.write("".join(notes))
EOF

mkdir -p "$work/ics"
cat >"$work/vdirsyncer.conf" <<EOF
[general]
status_path = "$work/status/"

[pair notes]
a = "notes_files"
b = "notes_server"
collections = null

[storage notes_files]
type = "filesystem"
path = "$work/ics/"
fileext = ".ics"

[storage notes_server]
type = "caldav"
url = "$base/vdir/"
username = "bench"
password = "bench-secret"
EOF

timed() {  # label command... : runs it, prints and keeps "wall user+system" seconds
  local label=$1; shift
  if ! /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >"$work/$label.out" 2>&1; then
    echo "$label failed:" >&2; cat "$work/$label.out" >&2; exit 1
  fi
  read -r wall user system <"$work/time"
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
  echo "$wall $cpu" >>"$work/$label.times"
}

ours() {
  empty_calendar ours
  rm -f "$drive/SyncState.dat"
  timed ours "$drive/Almaquin.exe" --sync --sync-password-file "$drive/password"
  [ "$(events_on_server ours)" -eq "$notes" ] || { echo "the calendar sent $(events_on_server ours) events" >&2; exit 1; }
}
theirs() {
  empty_calendar vdir
  rm -rf "$work/status"
  vdirsyncer -c "$work/vdirsyncer.conf" discover >"$work/discover.out" 2>&1 </dev/null ||
    { cat "$work/discover.out" >&2; exit 1; }
  timed vdirsyncer vdirsyncer -c "$work/vdirsyncer.conf" sync
  [ "$(events_on_server vdir)" -eq "$notes" ] || { echo "vdirsyncer sent $(events_on_server vdir) events" >&2; exit 1; }
}

echo "first sync of $notes notes, $rounds rounds each, in turn (wall s, processor s of the client)"
for ((round = 1; round <= rounds; ++round)); do
  # The order alternates so that neither always runs first in a round.
  if ((round % 2)); then ours; else theirs; fi
  # vdirsyncer sends the events the calendar made, read from the server's own files.
  if [ ! -e "$work/ics/.filled" ]; then
    cp "$work/collections/collection-root/bench/ours/"*.ics "$work/ics/"
    touch "$work/ics/.filled"
  fi
  if ((round % 2)); then theirs; else ours; fi
  read -r a_wall a_cpu < <(tail -1 "$work/ours.times")
  read -r v_wall v_cpu < <(tail -1 "$work/vdirsyncer.times")
  # The ratio of one round's pair: the load of the moment falls on both of it.
  awk -v a="$a_wall" -v v="$v_wall" 'BEGIN { printf "%.3f\n", a / v }' >>"$work/ratios"
  printf 'round %d: almaquin %s s (%s s cpu), vdirsyncer %s s (%s s cpu): ratio %s\n' "$round" \
    "$a_wall" "$a_cpu" "$v_wall" "$v_cpu" "$(tail -1 "$work/ratios")"
done

median() {  # file column
  sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ours_wall=$(median "$work/ours.times" 1) theirs_wall=$(median "$work/vdirsyncer.times" 1)
ours_cpu=$(median "$work/ours.times" 2) theirs_cpu=$(median "$work/vdirsyncer.times" 2)
awk -v a="$ours_wall" -v b="$theirs_wall" -v c="$ours_cpu" -v d="$theirs_cpu" 'BEGIN {
  printf "medians: almaquin %.2f s, vdirsyncer %.2f s\n", a, b
  printf "client processor time: almaquin %.2f s, vdirsyncer %.2f s: ratio %.2f\n", c, d, (d > 0 ? c / d : 0) }'

echo "ratio almaquin / vdirsyncer, the median of the rounds' ratios: $(median "$work/ratios" 1)"

# A sync with nothing changed after the last first sync: the requests it made, as the
# server logged them.
requests() {
  local before after
  before=$(grep -c 'request for' "$work/radicale.log" || true)
  "$drive/Almaquin.exe" --sync --sync-password-file "$drive/password"
  after=$(grep -c 'request for' "$work/radicale.log" || true)
  echo $((after - before))
}
echo "sync with nothing changed: $(requests) requests, then $(requests)"
