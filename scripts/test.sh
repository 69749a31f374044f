#!/usr/bin/env bash
# Installs, builds and runs the whole suite: the normal build, then the
# address/undefined-behaviour sanitizer build, then short bounded fuzz runs.
# The tests of the PostgreSQL backend run against a throwaway cluster.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh

jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

# A PostgreSQL cluster for the tests that run against both database engines;
# stopped and removed when this script ends, also when a step fails.
echo "== PostgreSQL test cluster"
pg_env="$(bash scripts/pg-cluster.sh start)"  # a failed start ends the script here
eval "$pg_env"
trap 'bash scripts/pg-cluster.sh stop "$QZT_PG_CLUSTER_DIR"' EXIT
echo "cluster in $QZT_PG_CLUSTER_DIR: $QZT_TEST_PG_URI"

echo "== build"
bash scripts/build.sh build
echo "== tests"
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 300

echo "== sanitizer build"
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQZT_SANITIZE=ON -DQZT_BUILD_BENCH=OFF
echo "== sanitizer tests"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 600

echo "== fuzz"
bash scripts/fuzz.sh "${QZT_FUZZ_SECONDS:-30}"
