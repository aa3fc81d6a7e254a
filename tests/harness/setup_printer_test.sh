#!/usr/bin/env bash
# scripts/setup-printer.sh against a private CUPS scheduler (loopback only, its own folders): where
# printers but no default exist it makes one of them the default without adding one, it keeps a
# default that is there, and on a system without printers it adds a PDF printer as the default.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
chmod 755 "$dir"
pid=
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

for sub in spool tmp cache state log; do mkdir -m 777 "$dir/$sub"; done
# The scheduler's programs, with a stand-in for the PDF printer's backend: the real one runs only
# for a scheduler started by root, and no job is printed here.
mkdir -p "$dir/bin/backend"
for f in /usr/lib/cups/*; do [[ $f == */backend ]] || ln -s "$f" "$dir/bin/"; done
printf '#!/bin/sh\n[ $# -eq 0 ] && echo "file cups-pdf:/ \\"PDF\\" \\"PDF printer\\""\nexit 0\n' >"$dir/bin/backend/cups-pdf"
chmod 755 "$dir/bin" "$dir/bin/backend" "$dir/bin/backend/cups-pdf"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$dir/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
ServerBin $dir/bin
EOF
/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
pid=$!

export CUPS_SERVER=127.0.0.1:$port HOME=$dir LC_ALL=C
unset LPDEST PRINTER
# For a user who is not root the script goes through sudo, which would lose CUPS_SERVER.
mkdir "$dir/path"
printf '#!/bin/sh\nexec "$@"\n' >"$dir/path/sudo"
chmod 755 "$dir/path/sudo"
export PATH="$dir/path:$PATH"

for _ in $(seq 1 100); do /usr/bin/lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.1; done
/usr/bin/lpstat -r | grep -q "is running" || { echo "private cupsd did not start"; cat "$dir/log/error_log"; exit 1; }

default() { /usr/bin/lpstat -d | sed -n 's/^system default destination: //p'; }
queues() { /usr/bin/lpstat -e | sort | tr '\n' ' '; }
add() { /usr/sbin/lpadmin -p "$1" -E -v "file:///dev/null"; }
failed=0
expect() { # what, got, wanted
  if [[ "$2" != "$3" ]]; then
    echo "FAIL $1: got '$2', wanted '$3'"
    failed=1
  fi
}
setup() { "$top/scripts/setup-printer.sh" >/dev/null || { echo "FAIL: setup-printer.sh exited $?"; failed=1; }; }

# Printers but no default: one of them is made the default, and no printer is added.
add Office
setup
expect "queues without a default" "$(queues)" "Office "
expect "default made of the printer there" "$(default)" "Office"

# A default is there: nothing changes, whichever printer the default is.
add Zeta
/usr/sbin/lpadmin -d Zeta
setup
expect "queues with a default" "$(queues)" "Office Zeta "
expect "default kept" "$(default)" "Zeta"

# No printer at all: the PDF printer is added and becomes the default.
/usr/sbin/lpadmin -x Office
/usr/sbin/lpadmin -x Zeta
expect "no printer left" "$(queues)$(default)" ""
setup
expect "queues on an empty system" "$(queues)" "PDF "
expect "default on an empty system" "$(default)" "PDF"

exit $failed
