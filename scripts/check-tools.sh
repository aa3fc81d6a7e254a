#!/usr/bin/env bash
# Checks that every outside program the tests (or, with "fuzz", the fuzzing builds) start is there,
# and that the Debian package it comes from is in one of the install lists scripts/*packages*.txt,
# so that a package installed by hand cannot hide a missing install step. Fails naming the package.
#   scripts/check-tools.sh [test|fuzz]
# Programs of Debian's Essential set (sh, coreutils, util-linux's flock) are always there.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
what=${1:-test}

listed=$(cat "$here"/*packages*.txt | sed 's/#.*//; s/[[:space:]]//g' | grep -v '^$')
failed=0

# need <package> <program> [arguments]: with arguments the program must run and succeed with
# them (where a stand-in of the same name could be found first); otherwise it must be on PATH.
need() {
  local pkg=$1 prog=$2
  shift 2
  if ! grep -qx -- "$pkg" <<<"$listed"; then
    echo "missing install step: $prog comes from the Debian package $pkg, which no scripts/*packages*.txt lists"
    failed=1
  fi
  if (($#)); then
    "$prog" "$@" >/dev/null 2>&1 && return
  else
    command -v "$prog" >/dev/null && return
  fi
  echo "missing program: $prog (install the Debian package $pkg)"
  failed=1
}

python_module() { need "$1" /usr/bin/python3 -c "import $2"; }

case $what in
test)
  need netpbm ppmtobmp
  need imagemagick convert -version
  need libjpeg-turbo-progs cjpeg
  need libjpeg-turbo-progs djpeg
  need fp-compiler fpc
  need libgsf-bin gsf
  need libpng-tools pngfix
  need poppler-utils pdfinfo
  need poppler-utils pdftoppm
  need poppler-utils pdfimages
  need ghostscript gs
  need cups /usr/sbin/cupsd
  need cups-client /usr/sbin/lpadmin
  need cups-client /usr/sbin/cupsreject
  need cups-client /usr/sbin/cupsdisable
  need cups-client /usr/bin/lp
  need cups-client /usr/bin/cancel
  need binutils-mingw-w64-x86-64 x86_64-w64-mingw32-windres
  need cpp cpp # windres's preprocessor
  need qt6-base-dev-tools /usr/lib/qt6/libexec/rcc --version
  need clang-format clang-format
  need libharfbuzz-bin hb-shape
  need zbar-tools zbarimg
  need xvfb Xvfb
  need xauth xauth
  need qt6-qpa-plugins /usr/bin/test -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so
  need xdotool xdotool
  need desktop-file-utils desktop-file-validate
  need libglib2.0-bin gio
  need xdg-utils xdg-mime
  need shared-mime-info update-mime-database
  python_module python3 zlib
  python_module python3 http.server
  need coreutils base64 --version
  need tinyproxy-bin /usr/bin/tinyproxy -v
  need sane-utils scanimage --version
  need xclip xclip -version
  python_module python3-olefile olefile
  python_module python3-shapely shapely
  python_module python3-ephem ephem
  python_module python3-stdnum stdnum
  need dbus-daemon dbus-daemon --version
  need dbus-bin dbus-send
  need gnome-keyring gnome-keyring-daemon
  need libsecret-tools secret-tool
  python_module python3-dbus dbus
  need icu-devtools uconv --version
  ;;
fuzz)
  need clang clang++
  need libclang-rt-14-dev test -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null)"
  ;;
*)
  echo "usage: $0 [test|fuzz]" >&2
  exit 2
  ;;
esac

if ((failed)); then exit 1; fi
echo "Every outside program that the $what runs start is there, from a listed package"
