#!/usr/bin/env bash
# Installs what the kit needs, configures, builds and runs every test, checking that the
# tests leave nothing behind (scripts/ctest-private.sh).
#   scripts/test.sh [build-dir] [extra cmake arguments...]
# JOBS sets the number of parallel build and test jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "test: JOBS must be a positive number, not '$jobs'" >&2; exit 2; }
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
scripts/ctest-private.sh "$build" --output-on-failure -j "$jobs"
