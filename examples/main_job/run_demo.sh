#!/usr/bin/env bash
# The kit's main job on an emulated token, from a built tree:
#   examples/main_job/run_demo.sh [build-dir] [input...]
# Starts kvtokend in a temporary folder, builds the example token program with SDCC and the
# token-side SDK, converts it with hexflat, puts it into a .kvfs image, writes the image into
# the token, verifies the user PIN, executes the program and stops the daemon.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
inputs=("$@")
[ ${#inputs[@]} -gt 0 ] || inputs=("world" "again")

step() { printf '\n== %s\n' "$*"; }
die() { printf 'main job: %s\n' "$*" >&2; exit 1; }

. "$root/scripts/work-folder.sh"
work=$(work_folder kv520-demo)
daemon=""
cleanup() {
  if [ -n "$daemon" ]; then kill -TERM "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export KV520_RUNTIME_DIR="$work/run" KV520_STATE_DIR="$work/state"
export XDG_CONFIG_HOME="$work/config"

step "starting the emulated token (kvtokend) in $work"
"$build/emulator/kvtokend" --tokens 1 --state-dir "$KV520_STATE_DIR" --runtime-dir "$KV520_RUNTIME_DIR" \
  > "$work/kvtokend.log" 2>&1 &
daemon=$!
for _ in $(seq 100); do
  grep -q 'kvtokend: ready' "$work/kvtokend.log" 2>/dev/null && break
  kill -0 "$daemon" 2>/dev/null || { cat "$work/kvtokend.log" >&2; die "kvtokend did not start"; }
  sleep 0.1
done
grep -q 'kvtokend: ready' "$work/kvtokend.log" || die "kvtokend did not become ready"
cat "$work/kvtokend.log"

step "building the token program examples/hello_token with SDCC"
sdk_library="$build/examples/kv520sdk/kv520sdk.lib"
[ -f "$sdk_library" ] || die "the token-side SDK library is missing ($sdk_library): is SDCC installed?"
sdcc -mmcs51 -I"$root/examples/kv520sdk" -o "$work/hello_token.ihx" \
  "$root/examples/hello_token/hello_token.c" "$sdk_library" || die "SDCC could not build the program"
echo "hello_token.ihx built"

step "converting the Intel-HEX output to a flat binary with hexflat"
"$build/tools/hexflat/hexflat" "$work/hello_token.ihx" "$work/hello_token.bin" || die "hexflat failed"
echo

step "image, download, PIN and execution"
"$build/examples/main_job/kv520-demo" "$work/hello_token.bin" "$work/demo.kvfs" "${inputs[@]}" ||
  die "the token program could not be run (see above)"

step "stopping kvtokend"
kill -TERM "$daemon"
wait "$daemon" || true
daemon=""
echo "done"
