#!/usr/bin/env bash
# Builds the fuzz targets with clang, replays their corpora and regression cases, then fuzzes each for a while.
# Usage: scripts/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
bash scripts/install-deps.sh test
cmake --preset fuzz
cmake --build --preset fuzz

export ASAN_OPTIONS=detect_leaks=0
for target in results_reader time_parser bitmap; do
  corpus=fuzz/corpus/$target
  regressions=fuzz/regressions/$target
  mkdir -p "$regressions"
  work=$(mktemp -d)
  cp "$corpus"/* "$work"/
  echo "== $target: replaying the corpus and the regression cases"
  find "$corpus" "$regressions" -type f -print0 | xargs -0 -r "build-fuzz/fuzz/fuzz_$target" >/dev/null 2>&1 \
    || { find "$corpus" "$regressions" -type f -print0 | xargs -0 -r "build-fuzz/fuzz/fuzz_$target"; exit 1; }
  echo "== $target: fuzzing for ${seconds}s"
  "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
    -artifact_prefix="$regressions/" -print_final_stats=1 "$work" 2>&1 | tail -n 12
  rm -rf "$work"
done
