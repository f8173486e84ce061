#!/usr/bin/env bash
# Runs ctest where the tests must leave no trace: a private (0700) TMPDIR, and the user's
# folders (HOME, the XDG folders, the kit's KV520_*_DIR folders) each pointing at a folder
# of its own, all watched. The tests make and remove folders of their own and never use
# these, so whatever is found in them afterwards was left by a test: it is listed and the
# run fails. A private TMPDIR is also what libpam-tmpdir gives every login: the tests that
# play other users must still run (see platform/testing/other_users.h).
#   scripts/ctest-private.sh <build-dir> [ctest arguments...]
set -euo pipefail
build=${1:?usage: scripts/ctest-private.sh <build-dir> [ctest arguments...]}
shift
watch=$(mktemp -d "${TMPDIR:-/tmp}/kv520-ctest-watch.XXXXXX")
trap 'rm -rf "$watch"' EXIT
folders=(tmp home config data state cache runtime kv520-runtime kv520-state)
for folder in "${folders[@]}"; do mkdir -m 0700 "$watch/$folder"; done

status=0
TMPDIR=$watch/tmp HOME=$watch/home \
  XDG_CONFIG_HOME=$watch/config XDG_DATA_HOME=$watch/data XDG_STATE_HOME=$watch/state \
  XDG_CACHE_HOME=$watch/cache XDG_RUNTIME_DIR=$watch/runtime \
  KV520_RUNTIME_DIR=$watch/kv520-runtime KV520_STATE_DIR=$watch/kv520-state \
  ctest --test-dir "$build" "$@" || status=$?

# A watched folder that is gone is a trace as well (find names it).
left=$(cd "$watch" && find "${folders[@]}" -mindepth 1 -maxdepth 2 2>&1) || true
if [ -n "$left" ]; then
  echo "ctest-private: the tests left files in folders they must not touch:" >&2
  echo "$left" | sed 's/^/  /' >&2
  status=1
fi
exit "$status"
