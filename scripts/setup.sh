#!/usr/bin/env bash
# Installs the Debian packages listed in the given files that are not installed yet. Only then is
# root needed (apt-get; through sudo for another user).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/as-root.sh"
missing=()
for list in "$@"; do
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done < "$here/$list"
done
((${#missing[@]})) || exit 0
echo "Installing: ${missing[*]}"
if ! can_be_root; then
  echo "Installing packages needs root, and sudo is not installed. As root, run:" >&2
  echo "  apt-get update && apt-get install ${missing[*]}" >&2
  exit 1
fi
as_root apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
