#!/usr/bin/env bash
# The kit's main job on a fresh machine: installs what the kit needs, builds it, and runs
# the example token program on an emulated token (examples/main_job/run_demo.sh).
#   scripts/main-job.sh [input...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kvtokend hexflat kv520sdk hello_token kv520-demo
examples/main_job/run_demo.sh build "$@"
