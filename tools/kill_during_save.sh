#!/usr/bin/env bash
# Kills a loop of saves of a full notes file with SIGKILL at random moments, a thousand
# times (or as many as the first argument says), and checks after each kill that the file
# is one whole version and that the next start leaves no temporary file. The run prints
# its seed; a second argument repeats that run's draws.
#   tools/kill_during_save.sh [rounds [seed]]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target storage_tests >/dev/null
if [ -n "${2:-}" ]; then export ALMAQUIN_KILL_SEED="$2"; fi
ALMAQUIN_KILL_ROUNDS="${1:-1000}" build/tests/storage_tests \
  --gtest_filter='KillDuringSave.*' --gtest_brief=1
