#!/usr/bin/env bash
# Measures the calendar's start against the toolkit's floor, an empty Qt main window of
# the calendar's client size (tools/empty_window.cpp), and against that window with one
# line of text (tools/text_window.cpp), all built Release, under Xvfb with a window manager
# (openbox). For each program: the time from the process start to the first painted
# window, the peak resident memory at that moment and the processor time used until then
# (tools/first_paint_shim.cpp), in interleaved rounds whose order rotates so that the
# machine's load falls on all alike; it prints the medians and the calendar's ratios to
# each floor. Then
# tools/forms_probe.cpp times UpdateDisplay, a click on a day and on "Forward one month"
# to the repaint, and follows the resident memory while browsing 1,000 months.
#   tools/measure_forms.sh [rounds]      (default 11; builds in build-measure)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-11}
build=build-measure

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
# The measurement's own set-up: a window manager maps the window as a desktop does.
missing=()
for p in xvfb xauth x11-utils openbox; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DALMAQUIN_TESTS=OFF >/dev/null
if ! log=$(cmake --build "$build" --target Almaquin almaquin_empty_window almaquin_text_window \
  almaquin_first_paint almaquin_forms_probe 2>&1); then
  echo "$log" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
mkdir "$work/calendar" "$work/empty" "$work/text" "$work/probe"
cp "$build/app/Almaquin" "$work/calendar/"
cp "$build/app/almaquin_empty_window" "$work/empty/"
cp "$build/app/almaquin_text_window" "$work/text/"
cp "$build/app/almaquin_forms_probe" "$work/probe/"
cp "$build/app/libalmaquin_first_paint.so" "$work/"

cat >"$work/run.sh" <<'INNER'
set -euo pipefail
work=$1 rounds=$2
export XDG_RUNTIME_DIR=$work/runtime LC_ALL=C.UTF-8
openbox >/dev/null 2>&1 &
wm=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.1; done
start() {  # program, file of figures
  (cd "$(dirname "$1")" && FIRST_PAINT_OUT=$2 FIRST_PAINT_START=$EPOCHREALTIME \
    LD_PRELOAD=$work/libalmaquin_first_paint.so "$1")
}
# The first start of each reads fonts and libraries from disk; the figures are of later ones.
programs=("calendar/Almaquin" "empty/almaquin_empty_window" "text/almaquin_text_window")
for program in "${programs[@]}"; do start "$work/$program" /dev/null; done
for ((i = 0; i < rounds; i++)); do
  for ((j = 0; j < ${#programs[@]}; j++)); do
    program=${programs[$(((i + j) % ${#programs[@]}))]}
    start "$work/$program" "$work/${program%%/*}.txt"
  done
done
(cd "$work/probe" && ./almaquin_forms_probe) >"$work/probe.txt"
kill $wm
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/run.sh" "$work" "$rounds" 2>/dev/null

median() {  # file, column
  sort -n -k"$2" "$1" | awk -v c="$2" '{v[NR] = $c} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
echo "rounds $rounds, interleaved; medians; calendar / empty Qt window"
for figure in "start_to_first_paint 1 ms" "peak_memory_at_first_paint 2 MB" \
  "cpu_time_to_first_paint 3 ms"; do
  read -r name column unit <<<"$figure"
  calendar=$(median "$work/calendar.txt" "$column")
  empty=$(median "$work/empty.txt" "$column")
  text=$(median "$work/text.txt" "$column")
  awk -v n="$name" -v u="$unit" -v a="$calendar" -v b="$empty" \
    'BEGIN {printf "%s calendar %.1f %s, empty window %.1f %s, ratio %.2f\n", n, a, u, b, u, a / b}'
  texts+=("$(awk -v n="$name" -v u="$unit" -v a="$calendar" -v b="$text" \
    'BEGIN {printf "%s calendar %.1f %s, text window %.1f %s, ratio %.2f", n, a, u, b, u, a / b}')")
done
echo "calendar / the empty window with one line of text"
printf '%s\n' "${texts[@]}"
cat "$work/probe.txt"
