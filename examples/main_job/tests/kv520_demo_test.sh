#!/usr/bin/env bash
# kv520-demo as the manuals run it: started right after "kvtokend &", it waits for the token
# to appear; and it shows each answer as a terminal can show it: text as text (UTF-8
# included), an answer with bytes that are not text as hexadecimal bytes, none raw.
#   kv520_demo_test.sh <kvtokend> <kv520-demo> <exec_probe.bin> <hello_token.bin>
set -euo pipefail
kvtokend=$1 demo=$2 probe=$3 hello=$4
. "$(dirname "$0")/../../../scripts/work-folder.sh"
work=$(work_folder kv520-demo-answers)
daemon=""
cleanup() {
  if [ -n "$daemon" ]; then kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export KV520_RUNTIME_DIR="$work/run" KV520_STATE_DIR="$work/state"
export XDG_CONFIG_HOME="$work/config"
# Started without waiting for "kvtokend: ready", as a shell runs "kvtokend &" and the next
# line.
"$kvtokend" --tokens 1 --state-dir "$KV520_STATE_DIR" --runtime-dir "$KV520_RUNTIME_DIR" > "$work/kvtokend.log" 2>&1 &
daemon=$!

# The probe answers 'E' with its input block (00 01 45), 'T' with "second", 'X' with nothing;
# the example program greets a Chinese input in UTF-8.
"$demo" "$probe" "$work/probe.kvfs" E T X > "$work/probe.out" 2>&1 || fail "kv520-demo: $(cat "$work/probe.out")"
"$demo" "$hello" "$work/hello.kvfs" 世界 > "$work/hello.out" 2>&1 || fail "kv520-demo: $(cat "$work/hello.out")"
cat "$work/probe.out" "$work/hello.out"

expect() {  # expect <file> <line>
  grep -qxF -- "$2" "$1" || fail "no line '$2' in $1"
}
expect "$work/probe.out" 'Input "E" -> the token answered 3 bytes: 00 01 45'
expect "$work/probe.out" 'Input "T" -> the token answered: "second"'
expect "$work/probe.out" 'Input "X" -> the token answered no bytes'
expect "$work/hello.out" 'Input "世界" -> the token answered: "Hello from the KV520, run 1: 世界"'
# Nothing but the progress line's carriage returns and line feeds is a control character.
if LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\r\n' < "$work/probe.out"); then
  fail "kv520-demo printed a control character"
fi
echo "kv520-demo finds a token started just before and shows text as text, other bytes in hexadecimal"
