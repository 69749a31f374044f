#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (seconds given as $1, default 30) on a copy of its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
# Only the fuzz targets, one per folder under fuzz/ (fuzz_<folder>).
targets=""
for dir in fuzz/*/; do targets+="fuzz_$(basename "$dir") "; done
CC=clang CXX=clang++ QZT_TARGETS="$targets" bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQZT_FUZZ=ON -DQZT_BUILD_BENCH=OFF
shopt -s nullglob
for target in build-fuzz/bin/fuzz_*; do
  name="$(basename "$target")"
  work="build-fuzz/corpus/$name"
  rm -rf "$work"; mkdir -p "$work"
  seeds="fuzz/${name#fuzz_}/corpus"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "-- $name for ${seconds}s"
  "$target" "$work" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 2>&1 | tail -n 12
done
echo "fuzz runs finished"
