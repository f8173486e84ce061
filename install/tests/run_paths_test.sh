#!/usr/bin/env bash
# No program or library of the kit looks for libraries in the current folder: the run path
# (RUNPATH or RPATH) of every ELF file of the build tree and of an installed tree holds
# absolute or $ORIGIN-based entries alone. The loader reads an empty entry ("a::b", a
# trailing ":") or a relative one as the current folder, so a library planted where a
# program runs would be loaded and run. Then that scenario itself: hexflat, started in a
# folder that holds a planted libgcc_s.so.1, loads the system's.
#   run_paths_test.sh <build-dir> <c-compiler> <hexflat>
set -euo pipefail
build=$(cd "$1" && pwd -P)
cc=$2
hexflat=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/kv520-run-paths.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# check_tree <folder> <list file>: checks the run paths of every ELF program and shared
# library below the folder (object files have none) and lists the files checked.
check_tree() {
  local root=$1 list=$2 file magic dynamic entry
  : > "$list"
  while IFS= read -r -d '' file; do
    magic=$(head -c 4 "$file" | od -An -c | tr -d ' ')
    [ "$magic" = '177ELF' ] || continue
    echo "$file" >> "$list"
    dynamic=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
    [ -n "$dynamic" ] || continue
    while IFS= read -r rpath; do
      # Every entry, the empty ones too: "a:" has two.
      while IFS= read -r entry; do
        case "$entry" in
          /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
          '') fail "$file: run path [$rpath] has an empty entry (the current folder)" ;;
          *) fail "$file: run path [$rpath] has the relative entry '$entry'" ;;
        esac
      done < <(printf '%s\n' "$rpath" | tr ':' '\n')
    done <<< "$dynamic"
  done < <(find "$root" -type f ! -name '*.o' ! -name '*.a' -print0)
}

echo "== the build tree"
check_tree "$build" "$work/build-files"
for expected in "$hexflat" "$build/devlib/libkv520_32.so.1.0.0"; do
  grep -qxF "$expected" "$work/build-files" || fail "$expected was not checked"
done
echo "$(wc -l < "$work/build-files") ELF files checked"

echo "== an installed tree"
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
check_tree "$work/prefix" "$work/installed-files"
for expected in bin/hexflat lib/libkv520_32.so.1.0.0; do
  grep -qxF "$work/prefix/$expected" "$work/installed-files" || fail "$expected was not checked"
done
echo "$(wc -l < "$work/installed-files") ELF files checked"

echo "== hexflat started beside a planted libgcc_s.so.1"
# hexflat needs libgcc_s.so.1; the planted one would announce itself by a file of its own.
mkdir "$work/planted"
cat > "$work/planted.c" <<'EOF'
#include <stdio.h>
__attribute__((constructor)) static void Announce(void) {
  FILE* file = fopen("planted-library-ran", "w");
  if (file != NULL) fclose(file);
}
EOF
"$cc" -shared -fPIC -o "$work/planted/libgcc_s.so.1" "$work/planted.c"
status=0
(cd "$work/planted" && LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" "$hexflat" > "$work/hexflat.out" 2>&1) || status=$?
[ ! -e "$work/planted/planted-library-ran" ] || fail "hexflat ran the planted library"
grep -q "hexflat test.hex" "$work/hexflat.out" || fail "hexflat did not run ($status): $(cat "$work/hexflat.out")"
relative=$(sed -n 's/.*trying file=\([^/].*\)/\1/p' "$work"/ld.* | sort -u)
[ -z "$relative" ] || fail "hexflat looked for libraries in the current folder: $relative"
grep -qE 'calling init: /.*/libgcc_s\.so\.1$' "$work"/ld.* || fail "hexflat did not load the system's libgcc_s.so.1"
echo "no run path reads the current folder"
