#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test, then the tests of threaded code under ThreadSanitizer. Exits non-zero when a
# test fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" packages.txt test-packages.txt
# Every outside program the tests start must be there before the long build (CTest checks it too).
"$top/scripts/check-tools.sh" test
build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1" -DPEMTRIX_SANITIZE=ON -DPEMTRIX_TESTS=ON
# Sanitized compiles and links take up to about 1.5 GB each: keep the parallelism within memory.
jobs=$(nproc)
mem_jobs=$(awk '/MemAvailable/ { printf "%d", $2 / 1500000 }' /proc/meminfo)
((mem_jobs < 1)) && mem_jobs=1
((mem_jobs < jobs)) && jobs=$mem_jobs
build_jobs=$jobs
cmake --build "$build" --parallel "$build_jobs"
jobs=$(nproc)
# A test that timed out runs once more (see the scanner test in tests/imaging/CMakeLists.txt).
(cd "$build" && ctest --output-on-failure -j "$jobs" --repeat after-timeout:2)
# The tests of code that runs on several threads once more, under ThreadSanitizer: a second build
# of only those tests and the libraries below them.
tsan="$top/build/tsan"
cmake -S "$top" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1" -DPEMTRIX_TSAN=ON -DPEMTRIX_TESTS=ON
cmake --build "$tsan" --parallel "$build_jobs" --target pemtrix_tsan_tests
(cd "$tsan" && ctest --output-on-failure -j "$jobs" -L tsan)
