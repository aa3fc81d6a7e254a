#!/usr/bin/env bash
# Registers the program built at $1 for the user: its desktop entry (opening documents given as
# %f), the document type application/x-pemtrix-qvd with "*.qvd", the icon, and the program as the
# type's default. Writes only under the user's XDG data folder.
set -euo pipefail
exe=$(readlink -f "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
mkdir -p "$data/applications" "$data/mime/packages" "$data/icons/hicolor/scalable/apps"
cp "$top/app/desktop/pemtrix.svg" "$data/icons/hicolor/scalable/apps/pemtrix.svg"
sed -e "s|@PEMTRIX_EXEC@|\"$exe\"|" -e "s|@PEMTRIX_ICON@|pemtrix|" \
  "$top/app/desktop/pemtrix.desktop.in" > "$data/applications/pemtrix.desktop"
cp "$top/app/desktop/pemtrix-mime.xml" "$data/mime/packages/pemtrix.xml"
update-mime-database "$data/mime" > /dev/null
if command -v update-desktop-database > /dev/null; then update-desktop-database "$data/applications"; fi
xdg-mime default pemtrix.desktop application/x-pemtrix-qvd
