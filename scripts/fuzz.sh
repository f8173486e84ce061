#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each for the given time, a few at a time, then prints each one's
# executions, coverage and findings.
#
#   scripts/fuzz.sh [SECONDS-PER-TARGET] [PARALLEL-TARGETS] [TARGET...]
#
# Defaults: 600 seconds, 4 targets at a time, every target. A target's runs start from its
# corpus in the repository and keep what they learn in build-fuzz/fuzz/<target>/corpus;
# findings (crash-*, leak-*, timeout-*) and the log go to build-fuzz/fuzz/<target>/.
# A finding, once fixed, is copied into the target's corpus folder in the repository, so
# that the unit tests replay it on every build.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
parallel=${2:-4}
shift $(( $# < 2 ? $# : 2 ))
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_FUZZERS=ON \
  -DKV_BUILD_GUI=OFF -DKV_BUILD_JAVA=OFF -DKV_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=OFF >/dev/null

# name|program|corpus|dictionary per line.
mapfile -t targets < <(grep -v '^$' "$build/fuzz_targets.txt" | sort)
if (( $# > 0 )); then
  wanted=" $* "
  mapfile -t targets < <(for t in "${targets[@]}"; do [[ $wanted == *" ${t%%|*} "* ]] && echo "$t"; done)
fi
(( ${#targets[@]} > 0 )) || { echo "no fuzz targets selected" >&2; exit 1; }
names=()
for t in "${targets[@]}"; do names+=("${t%%|*}"); done
cmake --build "$build" -j "$parallel" --target "${names[@]}"

run_one() {
  IFS='|' read -r name program corpus dict <<<"$1"
  local out="$build/fuzz/$name"
  mkdir -p "$out/corpus"
  local args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -max_len=4096 -print_final_stats=1
              -artifact_prefix="$out/")
  [[ -n $dict ]] && args+=(-dict="$dict")
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$program" "${args[@]}" "$out/corpus" "$corpus" >"$out/log" 2>&1 || true
  echo "finished $name"
}
export -f run_one
# Token state folders live in memory: their atomic writes would wait on the disk.
export TMPDIR=${KV_FUZZ_TMPDIR:-/dev/shm}
export build seconds
printf '%s\n' "${targets[@]}" | xargs -d '\n' -P "$parallel" -I{} bash -c 'run_one "$@"' _ {}

status=0
printf '\n%-24s %12s %8s %8s %8s  %s\n' target executions cov ft corpus findings
for name in "${names[@]}"; do
  log="$build/fuzz/$name/log"
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  last=$(grep -E '(NEW|REDUCE|pulse|INITED|DONE) +cov:' "$log" | tail -n 1 || true)
  cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
  ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
  corpus=$(grep -o 'corp: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
  findings=$(find "$build/fuzz/$name" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' \
             -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*' | wc -l)
  (( findings == 0 )) || status=1
  printf '%-24s %12s %8s %8s %8s  %s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}" "$findings"
done
exit $status
