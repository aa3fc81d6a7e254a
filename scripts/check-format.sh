#!/usr/bin/env bash
# Fails when a C++ source of the project does not follow .clang-format; prints the files.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bad=$(find app bench calendar document framework imaging papers platform tests tools ui \
        -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
      xargs -0 -n 50 clang-format --dry-run 2>&1 | grep -o '^[^:]*:[0-9]*:[0-9]*: warning' | cut -d: -f1 | sort -u || true)
if [[ -n "$bad" ]]; then
  echo "Not formatted (run clang-format -i on them):"
  echo "$bad"
  exit 1
fi
echo "All sources follow .clang-format"
