#!/usr/bin/env bash
# Measures the main window under Xvfb: the time from the process start to the first
# painted window, UpdateDisplay, a grid click to its repaint (tools/forms_probe.cpp), and
# the peak memory of the real program after its start.
#   tools/measure_forms.sh [build folder]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target Almaquin almaquin_forms_probe >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
cp "$build/app/Almaquin" "$build/app/almaquin_forms_probe" "$work/"

cat >"$work/run.sh" <<'INNER'
set -euo pipefail
cd "$1"
export XDG_RUNTIME_DIR=$1/runtime
# The first start reads the fonts and libraries from disk; the figures are of later ones.
./almaquin_forms_probe >/dev/null
for i in 1 2 3 4 5; do
  ./almaquin_forms_probe "$(date +%s%N)" | grep start_to_first_paint
done
./almaquin_forms_probe "$(date +%s%N)" | grep -v start_to_first_paint
./Almaquin &
pid=$!
sleep 3
echo "program_peak_memory $(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' /proc/$pid/status) MB"
echo "program_resident_memory $(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' /proc/$pid/status) MB"
kill $pid
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/run.sh" "$work" 2>/dev/null
