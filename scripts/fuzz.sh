#!/usr/bin/env bash
# Builds the libFuzzer programs with clang and runs one: scripts/fuzz.sh <name> [libFuzzer options]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
name=$1; shift
build="$top/build/fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPEMTRIX_SANITIZE=ON -DPEMTRIX_FUZZ=ON -DPEMTRIX_TESTS=ON
cmake --build "$build" --target "${name}_fuzzer"
mkdir -p "$build/corpus-$name"
exec "$build/tests/fuzz/${name}_fuzzer" "$build/corpus-$name" "$top/tests/fuzz/corpus/$name" "$@"
