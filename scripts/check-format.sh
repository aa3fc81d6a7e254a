#!/usr/bin/env bash
# Fails when a C++ source of the project does not follow .clang-format; prints the files.
# Fails as well when clang-format is missing or cannot read a file: a check that did not run
# must not pass.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (install the Debian package clang-format)" >&2
  exit 1
fi
status=0
out=$(find app bench calendar document framework imaging papers platform tests tools ui \
        -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
      xargs -0 -n 50 clang-format --dry-run 2>&1) || status=$?
if ((status)); then
  echo "clang-format failed (exit $status):" >&2
  echo "$out" >&2
  exit 1
fi
bad=$(grep -o '^[^:]*:[0-9]*:[0-9]*: warning' <<<"$out" | cut -d: -f1 | sort -u || true)
if [[ -n "$bad" ]]; then
  echo "Not formatted (run clang-format -i on them):"
  echo "$bad"
  exit 1
fi
echo "All sources follow .clang-format"
