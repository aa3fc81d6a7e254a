#!/usr/bin/env bash
# Makes sure the machine has a printer, because the program refuses to start without a default
# printer. Nothing changes where CUPS already offers a destination; otherwise the PDF virtual
# printer is installed, the scheduler started and the printer made the default.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"

has_destination() { command -v lpstat >/dev/null && [[ -n "$(lpstat -e 2>/dev/null)" ]]; }
scheduler_running() { command -v lpstat >/dev/null && lpstat -r 2>/dev/null | grep -q "is running"; }

if has_destination && lpstat -d 2>/dev/null | grep -q "destination:"; then exit 0; fi
"$here/setup.sh" printer-packages.txt
if ! scheduler_running; then
  $sudo service cups start >/dev/null 2>&1 || $sudo /usr/sbin/cupsd || true
  for _ in $(seq 1 50); do scheduler_running && break; sleep 0.2; done
fi
if ! scheduler_running; then echo "The printing system (CUPS) could not be started." >&2; exit 1; fi
if ! has_destination; then
  $sudo lpadmin -p PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
fi
if ! lpstat -d 2>/dev/null | grep -q "destination:"; then
  $sudo lpadmin -d "$(lpstat -e | head -n 1)"
fi
echo "Printer ready: $(lpstat -d)"
