#!/usr/bin/env bash
# Remakes the seed corpus in fuzz/corpus from the project's own files: the help and
# contents files of data/, the files Setup writes and what the installer makes of them
# (fuzz/make_corpus.cpp), the texts and numbers of the base configuration, and a notes
# file in the store's format, and the CalDAV answers of tests/sync/answers.
#   fuzz/make_corpus.sh [fuzz build folder]      (default: build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
corpus=fuzz/corpus
cmake --build "$build" --target almaquin_make_corpus >/dev/null
rm -rf "$corpus"
"$build/fuzz/almaquin_make_corpus" "$corpus"

mkdir -p "$corpus"/{help_topics,help_contents,comma_text,number_text,notes_file}
cp data/Almaquin.hlp "$corpus/help_topics/"
cp data/Almaquin.cnt "$corpus/help_contents/"

# The recurrence texts and the numbers of the base configuration, one seed each.
n=0
grep -a '^[0-9]\{5\}=' "$corpus/config_lines/base-usa.ini" | cut -d= -f2- | tr -d '\r' |
  while IFS= read -r text; do n=$((n + 1)); printf '%s' "$text" >"$corpus/comma_text/$n.txt"; done
for text in 41.9 -87,65 1E-5 -12 +7 0; do printf '%s' "$text" >"$corpus/number_text/$text.txt"; done

# A year's notes as the store writes them: a note of three lines whose middle one is
# empty, lines that begin with "[" and with a TAB, 29 February, 1 January.
printf '[0101]\r\n\tNew year\r\n[2902]\r\n\tLeap day\r\n\t\r\n\t[not a header]\r\n' \
  >"$corpus/notes_file/Aq2024.dat"
printf '[2512]\r\n\tChristmas\r\n\t\tindented\r\n' >>"$corpus/notes_file/Aq2024.dat"
# A CalDAV server's answers as the sync reads them: a listing, events, the calendars found.
mkdir -p "$corpus/sync_answer"
cp tests/sync/answers/*.xml "$corpus/sync_answer/"
find "$corpus" -type f | sort
