#!/usr/bin/env bash
# Installs the device library from a build tree into a temporary prefix and builds a C
# application against it twice: through the CMake package and through pkg-config.
#   install_consumer_test.sh <build-dir> <consumer-source-dir> <c-compiler>
set -euo pipefail
build=$1 source=$2 cc=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KV520_RUNTIME_DIR=$work/run  # no tokens there
# The application is built as a user builds it: without the compiler launcher (ccache) the
# kit's own build may use, which would leave its folders in the watched XDG_RUNTIME_DIR.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER

cmake --install "$build" --component kv520_32 --prefix "$work/prefix" >/dev/null
libdir=$(dirname "$(find "$work/prefix" -name 'libkv520_32.so' | head -n1)")
test -f "$work/prefix/include/kv520_32.h"

cmake -S "$source" -B "$work/cmake" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"

export PKG_CONFIG_PATH=$libdir/pkgconfig
"$cc" -Wall -Wextra -Werror -std=c11 -o "$work/consumer-pc" "$source/consumer.c" $(pkg-config --cflags --libs kv520_32)
LD_LIBRARY_PATH=$libdir "$work/consumer-pc"
