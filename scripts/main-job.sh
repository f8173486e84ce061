#!/usr/bin/env bash
# The kit's main job on a fresh machine: installs what the kit needs, builds what the main
# job runs and the window programs the README's Quick start opens (Cardshelf, Tokenforge),
# and runs the example token program on an emulated token (examples/main_job/run_demo.sh).
#   scripts/main-job.sh [input...]
# JOBS sets the number of parallel build jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "main-job: JOBS must be a positive number, not '$jobs'" >&2; exit 2; }
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs" --target kvtokend hexflat kv520sdk hello_token kv520-demo \
  cardshelf tokenforge
examples/main_job/run_demo.sh build "$@"
