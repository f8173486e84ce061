#!/usr/bin/env bash
# The kit installed into a temporary prefix works from that prefix alone, as a user runs
# it: the desktop entries are valid and name the installed programs; then, with the tree
# moved elsewhere, an environment that knows nothing of the build tree (no LD_LIBRARY_PATH,
# PATH without the kit) starts the emulated token, a C program built with pkg-config
# enumerates and opens it, the example token program is built with the kit's SDK and
# converted with hexflat, benchhost runs it on the virtual card and downloads it into the
# token, where the C program runs it, kv520-demo writes it into the token and runs it, a
# C++ client of the COM server is built from the kit's headers and runs, and every window
# program starts on the offscreen platform. The loader's own trace shows that nothing was
# loaded from the build or source tree. Beside the programs: the MIME package that defines
# the .kvfs type for a user who never started Cardshelf, the udev rule of real tokens, and
# the device library's header, which compiles as C and C++ of every standard an
# application may use.
#   installed_kit_test.sh <build-dir> <source-dir> <c-compiler> <c++-compiler> <sdcc>
set -euo pipefail
build=$(cd "$1" && pwd -P)
source=$(cd "$2" && pwd -P)
cc=$3
cxx=$4
sdcc=$5
. "$source/scripts/work-folder.sh"
work=$(cd "$(work_folder kv520-installed-kit)" && pwd -P)
daemon=
window=
cleanup() {
  for pid in $window $daemon; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# failing <output file> <message>: shows what a program printed, then fails.
failing() { cat "$1" >&2; fail "$2"; }
step() { echo "== $*"; }

step "install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"

step "desktop entries and icons"
apps=$work/prefix/share/applications
programs="cardshelf projgen sysprobe tokenforge"
entries=$(cd "$apps" && ls)
[ "$(echo $entries)" = "kv520-cardshelf.desktop kv520-projgen.desktop kv520-sysprobe.desktop kv520-tokenforge.desktop" ] ||
  fail "share/applications holds: $entries"
for program in $programs; do
  entry=$apps/kv520-$program.desktop
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $entry: $report"
  [ -z "$report" ] || fail "desktop-file-validate $entry: $report"
  exec=$(sed -n 's/^Exec=//p' "$entry")
  case "$exec" in
    "$work/prefix/bin/$program" | "$work/prefix/bin/$program %f") ;;
    *) fail "$entry starts '$exec'" ;;
  esac
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -s "$work/prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$entry: no icon $icon"
done
grep -qx 'MimeType=application/x-kvvfs-document;' "$apps/kv520-cardshelf.desktop" ||
  fail "Cardshelf's entry does not open .kvfs images"

step "the emulated token's key: a data file of the kit, which only its owner may change"
key=$work/prefix/share/kv520/kv520_channel_key.pem
[ "$(stat -c %a "$key")" = 644 ] || fail "$key has mode $(stat -c %a "$key")"
if readelf -p .rodata "$work/prefix/bin/kvtokend" | grep -qF "$source"; then
  fail "kvtokend names a file of the source tree"
fi

step "the udev rule of real tokens"
rules_dir=$work/prefix/lib/udev/rules.d
rules=$(cd "$rules_dir" && ls)
[ "$rules" = 70-kv520.rules ] || fail "lib/udev/rules.d holds: $rules"
rule_file=$rules_dir/$rules
# uaccess is applied by 73-seat-late.rules: a rule that tags later is too late.
[[ "$rules" < 73-seat-late.rules ]] || fail "$rules sorts after 73-seat-late.rules"
# The IDs are the header's.
header=$work/prefix/include/kv520_32.h
vendor=$(sed -n 's/^#define KV520_VENDOR_ID 0x\([0-9A-Fa-f]*\)u$/\1/p' "$header" | tr A-F a-f)
product=$(sed -n 's/^#define KV520_PRODUCT_ID 0x\([0-9A-Fa-f]*\)u$/\1/p' "$header" | tr A-F a-f)
[ "$vendor" = 4b56 ] && [ "$product" = 0520 ] || fail "the header's IDs: '$vendor' '$product'"
rule=$(grep -v '^[[:space:]]*\(#\|$\)' "$rule_file")
[ "$(echo "$rule" | wc -l)" = 1 ] || fail "$rules: one rule expected: $rule"
for key in 'SUBSYSTEM=="hidraw"' "ATTRS{idVendor}==\"$vendor\"" "ATTRS{idProduct}==\"$product\"" \
  'TAG+="uaccess"' 'MODE="0660"' 'GROUP="plugdev"'; do
  grep -qF -- "$key" <<< "$rule" || fail "$rules has no $key: $rule"
done
if command -v udevadm > /dev/null && udevadm verify --help > /dev/null 2>&1; then
  udevadm verify "$rule_file" || fail "udevadm verify $rules"
else
  # udev's syntax: comma-separated KEY[{attribute}]OPERATOR"value" items.
  item='[A-Z_]+(\{[^}"]+\})?(==|!=|\+=|-=|:=|=)"[^"]*"'
  [[ "$rule" =~ ^$item(,[[:space:]]*$item)*$ ]] || fail "$rules is not a udev rule: $rule"
  while read -r name; do
    case "$name" in
      SUBSYSTEM | KERNEL | ATTRS | MODE | GROUP | TAG) ;;
      *) fail "$rules: unexpected key $name" ;;
    esac
  done < <(grep -oE '(^|,[[:space:]]*)[A-Z_]+' <<< "$rule" | tr -d ', ')
fi

step "the header compiles as C99, C11 and C++98 to C++20 without a warning"
for std in c99 c11 c17; do
  "$cc" -std=$std -pedantic -Wall -Wextra -Werror -I"$work/prefix/include" -c -x c \
    "$source/install/tests/header_check.c" -o "$work/header-$std.o" || fail "kv520_32.h as $std"
done
for std in c++98 c++11 c++17 c++20; do
  "$cxx" -std=$std -pedantic -Wall -Wextra -Werror -I"$work/prefix/include" -c -x c++ \
    "$source/install/tests/header_check.c" -o "$work/header-$std.o" || fail "kv520_32.h as $std"
done

# From here on the kit lives elsewhere than where it was installed.
mv "$work/prefix" "$work/kit"
kit=$work/kit
apps=$kit/share/applications
home=$work/home
mkdir -p "$home" "$work/ld" "$work/hello"
mkdir -m 700 "$work/run"
user_env=(env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/run"
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state"
  XDG_CACHE_HOME="$home/cache" XDG_DATA_DIRS="$kit/share:/usr/share" XDG_CONFIG_DIRS=/etc/xdg
  QT_QPA_PLATFORM=offscreen)
# run <name> <program> [argument...]: runs a program as the user does, its loader tracing
# the objects it loads into $work/ld/<name>.<pid>.
run() {
  local name=$1
  shift
  "${user_env[@]}" LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld/$name" "$@"
}
# start <name> <program> [argument...] &: the same in the background, as the job itself (so
# that $! is the program's process).
start() {
  local name=$1
  shift
  exec "${user_env[@]}" LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld/$name" "$@"
}
# running <pid>: the process has not ended (a child that ended stays a zombie until waited
# for).
running() { grep -qs '^State:[[:space:]]*[^Z]' "/proc/$1/status"; }
# wait_for <what> <pid> <command...>: waits until the command succeeds while the process
# runs; false with a message when the process ends first. The limit only guards against a
# hang.
wait_for() {
  local what=$1 pid=$2
  shift 2
  for _ in $(seq 1200); do
    "$@" && return 0
    running "$pid" || { echo "$what: the program ended" >&2; return 1; }
    sleep 0.1
  done
  echo "$what: not after two minutes" >&2
  return 1
}

step "a fresh home knows the .kvfs type once the kit's MIME database is built"
package=$kit/share/mime/packages/kv520-kvvfs-document.xml
[ -s "$package" ] || fail "no MIME package $package"
printf 'KV' > "$work/image.kvfs"
# The database built on a copy, as update-mime-database P/share/mime builds it in place.
mkdir -p "$work/mime-share"
cp -r "$kit/share/mime" "$work/mime-share/"
update-mime-database "$work/mime-share/mime" > /dev/null 2>&1
query_type() {  # query_type <XDG_DATA_DIRS>: the type a fresh home's desktop gives the image
  env -i HOME="$work/mime-home" PATH=/usr/bin:/bin XDG_DATA_DIRS="$1" xdg-mime query filetype "$work/image.kvfs"
}
mkdir "$work/mime-home"
type=$(query_type /usr/share)
[ "$type" != application/x-kvvfs-document ] || fail "the system knows the type without the kit"
type=$(query_type "$work/mime-share:/usr/share")
[ "$type" = application/x-kvvfs-document ] || fail "with the kit's MIME database the image is $type"
[ -z "$(ls -A "$work/mime-home")" ] || fail "the query wrote into the home: $(ls -A "$work/mime-home")"
grep -q "^MimeType=application/x-kvvfs-document;$" "$apps/kv520-cardshelf.desktop" ||
  fail "Cardshelf's entry names another type"

step "kvtokend from the kit, with its default folders and key"
start kvtokend "$kit/bin/kvtokend" > "$work/kvtokend.out" 2>&1 &
daemon=$!
wait_for "kvtokend ready" "$daemon" grep -q '^kvtokend: ready$' "$work/kvtokend.out" ||
  failing "$work/kvtokend.out" "kvtokend did not start"

step "a C program built with pkg-config enumerates and opens the token"
export PKG_CONFIG_PATH=$kit/lib/pkgconfig PKG_CONFIG_LIBDIR=
flags=$(pkg-config --cflags --libs kv520_32)
libdir=$(pkg-config --variable=libdir kv520_32)
"$cc" -Wall -Wextra -Werror -std=c11 -o "$work/token_consumer" "$source/install/tests/token_consumer.c" \
  $flags -Wl,-rpath,"$libdir"
run consumer "$work/token_consumer" | tee "$work/consumer.out"
grep -qx 'token_consumer: 1 tokens' "$work/consumer.out" || fail "the C program does not find one token"

step "the example token program built with the kit's SDK and converted with hexflat"
cp "$kit/share/kv520/examples/hello_token/hello_token.c" "$work/hello/"
(cd "$work/hello" && "$sdcc" -mmcs51 -I"$kit/include" -o hello_token.ihx hello_token.c "$kit/library/small_mode.lib")
run hexflat "$kit/bin/hexflat" "$work/hello/hello_token.ihx" "$work/hello/hello_token.bin" > "$work/hexflat.out"
grep -q '^hexflat: Success write [0-9]* bytes' "$work/hexflat.out" || fail "hexflat: $(cat "$work/hexflat.out")"
[ -s "$work/hello/hello_token.bin" ] || fail "hexflat wrote nothing"

step "benchhost runs it on the virtual card the driver makes at its first start"
printf '%s\n' 'answer input ok 0x77 0x6F 0x72 0x6C 0x64' "load $work/hello/hello_token.ihx" reset go \
  > "$work/run.bhs"
run benchhost "$kit/bin/benchhost" --no-windows --script "$work/run.bhs" > "$work/benchhost-run.out" 2>&1 ||
  failing "$work/benchhost-run.out" "benchhost run"
grep -qF 'text: "Hello from the KV520, run 1: world"' "$work/benchhost-run.out" ||
  failing "$work/benchhost-run.out" "no answer from the program on the virtual card"

step "benchhost downloads it into the emulated token, where the C program runs it"
sed -i 's/^RealCard=.*/RealCard=1/' "$home/config/kv520/KV520.ini"
echo "download $work/hello/hello_token.ihx" > "$work/download.bhs"
run benchhost "$kit/bin/benchhost" --no-windows --script "$work/download.bhs" > "$work/benchhost-download.out" 2>&1 ||
  failing "$work/benchhost-download.out" "benchhost download"
grep -qx 'flash program -> 0' "$work/benchhost-download.out" ||
  failing "$work/benchhost-download.out" "the download failed"
run consumer "$work/token_consumer" world | tee "$work/consumer-run.out"
grep -qE '^token_consumer: answer "Hello from the KV520, run [0-9]+: world"$' "$work/consumer-run.out" ||
  fail "the token does not run the downloaded program"

step "kv520-demo from the kit writes the program into the token and runs it"
run demo "$kit/bin/kv520-demo" "$work/hello/hello_token.bin" "$work/hello/demo.kvfs" kit > "$work/demo.out" 2>&1 ||
  failing "$work/demo.out" "kv520-demo"
grep -qxF 'Input "kit" -> the token answered: "Hello from the KV520, run 1: kit"' "$work/demo.out" ||
  failing "$work/demo.out" "kv520-demo did not run the program"

step "a C++ client of the COM server built against the kit's headers and values library"
"$cxx" -std=c++20 -Wall -Wextra -Werror -I"$kit/include" -o "$work/com_client" "$source/install/tests/com_client.cpp" \
  -L"$kit/lib" -lkv520_automation -ldl -Wl,-rpath,"$kit/lib"
run com "$work/com_client" > "$work/com.out" 2>&1 || failing "$work/com.out" "the COM client"
cat "$work/com.out"
grep -qx '1 token(s)' "$work/com.out" && grep -qx 'VerifyPin: 0x00000000' "$work/com.out" ||
  failing "$work/com.out" "the COM client did not verify the PIN"

step "every window program starts on the offscreen platform"
for program in $programs; do
  start "$program" "$kit/bin/$program" > "$work/$program.out" 2>&1 &
  window=$!
  pid=$window
  # Past the platform plugin, which QApplication loads, every library the program needs is
  # there.
  wait_for "$program starts" "$pid" grep -qs libqoffscreen "/proc/$pid/maps" ||
    failing "$work/$program.out" "$program did not start"
  case $program in
    sysprobe)  # its report names the device library that the loader finds for it
      wait_for "sysprobe reads the SDK version" "$pid" \
        grep -qs "calling init: $kit/.*libkv520_32.so.1" "$work/ld/sysprobe.$pid" ||
        failing "$work/$program.out" "sysprobe did not load the kit's libkv520_32.so.1" ;;
    cardshelf)  # its own entry, which overrides the installed one of the same name
      wait_for "cardshelf registers itself" "$pid" test -s "$home/data/applications/kv520-cardshelf.desktop" ||
        failing "$work/$program.out" "cardshelf did not register itself" ;;
  esac
  running "$pid" || failing "$work/$program.out" "$program ended"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  window=
done
user_entry=$home/data/applications/kv520-cardshelf.desktop
diff <(grep -v '^Exec=' "$apps/kv520-cardshelf.desktop") <(grep -v '^Exec=' "$user_entry") ||
  fail "Cardshelf's own entry differs from the installed one"
grep -qx "Exec=$kit/bin/cardshelf %f" "$user_entry" || fail "Cardshelf's own entry: $(grep '^Exec=' "$user_entry")"
# One definition of the type: what Cardshelf registers for the user is the installed package.
cmp "$package" "$home/data/mime/packages/kv520-kvvfs-document.xml" ||
  fail "Cardshelf registers another MIME package than the kit installs"

step "kvtokend stops"
kill "$daemon"
wait "$daemon" || fail "kvtokend ended with $?"
daemon=
grep -qx 'kvtokend: stopped' "$work/kvtokend.out" || fail "kvtokend: $(cat "$work/kvtokend.out")"

step "nothing was loaded from the build or the source tree"
while read -r object; do
  case "$object" in
    "$build"/* | "$source"/*) fail "loaded from the build or source tree: $object" ;;
  esac
done < <(sed -n 's/.*calling init: //p' "$work"/ld/* | sort -u)
for name in consumer tokenforge; do
  grep -qE "calling init: $kit/.*libkv520_32.so.1$" "$work"/ld/$name.* || fail "$name did not load the kit's libkv520_32.so.1"
done
grep -qE "calling init: $kit/(bin|lib)/libbenchcore.so$" "$work"/ld/benchhost.* || fail "benchhost did not load the kit's driver"
grep -qE "calling init: $kit/lib/libcomshim.so$" "$work"/ld/com.* || fail "the COM client did not load the kit's server"
echo "the installed kit works from its prefix alone"
