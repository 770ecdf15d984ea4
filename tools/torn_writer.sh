#!/usr/bin/env bash
# Saves notes in a loop while another program rewrites the same notes file in place, in
# pieces, adding notes of its own (500 saves, or as many as the first argument says), and
# counts the notes of either side that were lost: it must say 0.
#   tools/torn_writer.sh [saves]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target storage_tests >/dev/null
ALMAQUIN_TORN_SAVES="${1:-500}" build/tests/storage_tests \
  --gtest_filter='TornWriter.*' --gtest_brief=1
