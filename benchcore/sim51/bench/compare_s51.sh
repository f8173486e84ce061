#!/usr/bin/env bash
# Runs the simulator benchmark and the same SDCC-built workload in ucsim's s51, one after
# the other in this run, and prints both instruction rates and their ratio.
#
#   benchcore/sim51/bench/compare_s51.sh [build-dir]
#
# build-dir (default build-rel) is a Release build with KV_BUILD_BENCHMARKS=ON, e.g.
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel
set -euo pipefail
build=${1:-build-rel}
bench="$build/benchcore/sim51/bench/sim51_benchmark"
workload="$build/benchcore/sim51/bench/programs/workload"
for f in "$bench" "$workload.ihx" "$workload.map"; do
  [ -e "$f" ] || { echo "compare_s51: $f is missing; build $build with KV_BUILD_BENCHMARKS=ON" >&2; exit 1; }
done
command -v s51 >/dev/null || { echo "compare_s51: s51 not found (package sdcc-ucsim)" >&2; exit 1; }

done_address=$(grep -oE '[0-9A-Fa-f]{8}[[:space:]]+kv_done' "$workload.map" | awk '{print $1}')
[ -n "$done_address" ] || { echo "compare_s51: kv_done not in $workload.map" >&2; exit 1; }

echo "== this simulator (Google Benchmark)"
read -r ours_ips ours_count < <("$bench" --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
print(b["instructions_per_second"], int(b["instructions"]))')
printf '  %d instructions per run, %.1f million instructions/s\n' "$ours_count" "$(python3 -c "print($ours_ips / 1e6)")"

echo "== ucsim s51, same program to the same address"
start=$(date +%s.%N)
s51_output=$(printf 'fill xram 0 0xffff 0\nfill iram 0 0xff 0\nbreak 0x%s\nrun\nstate\nquit\n' "$done_address" |
  s51 -b -q "$workload.ihx" 2>&1)
end=$(date +%s.%N)
host_seconds=$(grep -oE 'Host usage: [0-9.e+-]+' <<<"$s51_output" | awk '{print $3}')
counted=$(grep -oE 'Inst= [0-9]+' <<<"$s51_output" | awk '{print $2}')
[ -n "$host_seconds" ] && [ -n "$counted" ] || { echo "compare_s51: cannot read s51's output:" >&2; echo "$s51_output" >&2; exit 1; }
# s51 also counts the instruction it stopped in front of, which has not run.
s51_count=$((counted - 1))
python3 - "$ours_ips" "$ours_count" "$s51_count" "$host_seconds" "$start" "$end" <<'PY'
import sys
ours_ips, ours_count, s51_count, host, start, end = map(float, sys.argv[1:])
s51_ips = s51_count / host
print(f"  {int(s51_count)} instructions in {host:.3f} s of simulation "
      f"({end - start:.3f} s wall), {s51_ips / 1e6:.1f} million instructions/s")
if int(s51_count) != int(ours_count):
    print(f"  warning: instruction counts differ ({int(ours_count)} here)")
print(f"== ratio: {ours_ips / s51_ips:.1f} x the instructions per second of s51")
PY
