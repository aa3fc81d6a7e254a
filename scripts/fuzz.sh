#!/usr/bin/env bash
# Builds a libFuzzer program with clang and runs it on its seeds: scripts/fuzz.sh NAME [libFuzzer options]
# NAME is the one in its CTest test fuzz.NAME (tests/fuzz/NAME_fuzz.cpp, seeds in tests/fuzz/corpus/NAME).
# New inputs go to build/fuzz/corpus-NAME, crashes and leaks to build/fuzz/findings-NAME.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
names=$(cd "$top/tests/fuzz" && ls -- *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
name=${1:-}
name=${name#fuzz.}
if [[ -z "$name" ]] || ! grep -qx -- "$name" <<<"$names"; then
  echo "usage: $0 NAME [libFuzzer options]; NAME is one of:" $names >&2
  exit 2
fi
shift
seeds="$top/tests/fuzz/corpus/$name"
if [[ -z "$(ls -A "$seeds" 2>/dev/null)" ]]; then
  echo "No seeds in $seeds: a fuzz run needs at least one input there" >&2
  exit 1
fi
"$top/scripts/check-tools.sh" fuzz >/dev/null || { "$top/scripts/check-tools.sh" fuzz; exit 1; }
build="$top/build/fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPEMTRIX_SANITIZE=ON -DPEMTRIX_FUZZ=ON -DPEMTRIX_TESTS=ON >/dev/null
cmake --build "$build" --target "${name}_fuzzer"
mkdir -p "$build/corpus-$name" "$build/findings-$name"
# libFuzzer checks every input for leaks itself. At exit a target's application is still alive
# (nothing takes it down after the last input) and Qt loses its font caches with the main thread:
# no check then.
export ASAN_OPTIONS="leak_check_at_exit=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
exec "$build/tests/fuzz/${name}_fuzzer" -artifact_prefix="$build/findings-$name/" \
  "$build/corpus-$name" "$seeds" "$@"
