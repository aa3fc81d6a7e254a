#!/usr/bin/env bash
# Installs what is missing, builds the program with its data folder, registers it for the user
# (desktop entry and document type), and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" packages.txt
"$top/scripts/setup-printer.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEMTRIX_TESTS=OFF
cmake --build "$top/build/release" --target pemtrix
"$top/scripts/register-desktop.sh" "$top/build/release/app/pemtrix"
exec "$top/build/release/app/pemtrix" "$@"
