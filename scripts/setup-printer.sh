#!/usr/bin/env bash
# Makes sure the machine has a default printer, which the start-up check of the application frame
# asks for (framework/UAppFrame.cpp, ecNeedPrinter). Nothing changes where there is one already.
# Otherwise CUPS and its PDF virtual printer are installed where missing, the scheduler is started,
# a PDF printer is added where CUPS offers no destination, and a destination is made the system's
# default. These steps need root (through sudo for another user).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/as-root.sh"
export LC_ALL=C # lpstat's answers are read below
lpstat=/usr/bin/lpstat lpadmin=/usr/sbin/lpadmin cupsd=/usr/sbin/cupsd

has_default() { [[ -x $lpstat ]] && $lpstat -d 2>/dev/null | grep -q "destination:"; }
has_destination() { [[ -n "$($lpstat -e 2>/dev/null)" ]]; }
scheduler_running() { $lpstat -r 2>/dev/null | grep -q "is running"; }

if has_default; then exit 0; fi
if ! can_be_root; then
  echo "There is no default printer, and setting one up needs root, but sudo is not installed." >&2
  echo "As root, run $here/setup-printer.sh (or make a printer the default: lpadmin -d NAME)." >&2
  exit 1
fi
"$here/setup.sh" printer-packages.txt
for tool in "$lpstat:cups-client" "$lpadmin:cups-client" "$cupsd:cups-daemon"; do
  if [[ ! -x ${tool%%:*} ]]; then
    echo "${tool%%:*} is missing (install the Debian package ${tool#*:})" >&2
    exit 1
  fi
done
if ! scheduler_running; then
  as_root service cups start >/dev/null 2>&1 || as_root $cupsd || true
  for _ in $(seq 1 50); do scheduler_running && break; sleep 0.2; done
fi
if ! scheduler_running; then echo "The printing system (CUPS) could not be started." >&2; exit 1; fi
if has_default; then exit 0; fi
if ! has_destination; then
  as_root $lpadmin -p PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
fi
as_root $lpadmin -d "$($lpstat -e | head -n 1)"
echo "Printer ready: $($lpstat -d)"
