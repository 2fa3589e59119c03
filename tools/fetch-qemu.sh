#!/usr/bin/env bash
# Makes the route by which 32-bit Windows programs run under wine on a
# machine that cannot execute i386 programs (its processor or kernel refuses
# 32-bit code, so wine's i386 loader cannot start), in the folder given
# (default: $QB_QEMU, else ~/.cache/quillbridge/qemu). A machine that
# executes i386 programs needs none of it: there the script does nothing.
#
# - qemu-i386: user-mode qemu from Debian's qemu-user package of the
#   release's backports suite (qemu 10; the release's own qemu 7.2 cannot
#   place wine's fixed-address reservations). The package is downloaded
#   through a private apt configuration made from the machine's first Debian
#   entry (tools/debian-apt.sh; the machine's apt configuration is not
#   changed) and unpacked with dpkg-deb, not installed; its qemu-i386 is
#   static and is all that is kept.
# - wine/usr/lib/wine: a private copy of wine's loader folder. Wine finds its
#   files from where its loader sits and starts other processes through
#   "<that folder>/<the name it was started as>", so it holds
#     wine-i386   a copy of wine's i386 loader,
#     wine        a script that runs wine-i386 under qemu-i386 by that name,
#     wine64      a copy of wine's 64-bit loader, whose 32-bit children so
#                 start through the script too,
#     wineserver  a link to the system's;
#   and beside it links to the system's usr/lib/i386-linux-gnu,
#   usr/lib/x86_64-linux-gnu and usr/share, where the loaders look for wine's
#   libraries and data from their own folder. It is made again when the
#   system's loaders changed.
# tools/wine-env.sh takes this route when the machine needs it.
set -euo pipefail

target="${1:-${QB_QEMU:-$HOME/.cache/quillbridge/qemu}}"
system=/usr/lib/wine
if [ ! -f "$system/wine" ] || [ ! -f "$system/wine64" ]; then
  echo "fetch-qemu: wine's loaders are not in $system (Debian's wine32:i386 and wine64)" >&2
  exit 1
fi
if "$system/wine" --version >/dev/null 2>&1; then exit 0; fi

qemu="$target/qemu-i386"
if ! "$qemu" --version >/dev/null 2>&1; then
  work="$target-apt"
  source "$(dirname "${BASH_SOURCE[0]}")/debian-apt.sh"
  debian_apt_init "$work" deb -backports
  (cd "$work/download" && debian_apt -qq download qemu-user)
  package="$(ls "$work"/download/qemu-user_*.deb | head -n 1)"
  dpkg-deb -x "$package" "$work/unpacked"
  mkdir -p "$target"
  cp "$work/unpacked/usr/bin/qemu-i386" "$qemu.new"
  if ! "$qemu.new" --version >/dev/null 2>&1; then
    echo "fetch-qemu: the qemu-i386 of $(basename "$package") does not run on its own" >&2
    exit 1
  fi
  mv "$qemu.new" "$qemu"
  rm -rf "$work"
  echo "fetch-qemu: qemu-i386 of $(basename "$package") unpacked into $target"
fi

loaders="$target/wine/usr/lib/wine"
script="$(printf '#!/bin/sh\nexec %q -0 "$0" %q "$@"' "$qemu" "$loaders/wine-i386")"
if cmp -s "$system/wine" "$loaders/wine-i386" && cmp -s "$system/wine64" "$loaders/wine64" &&
   [ "$(cat "$loaders/wine" 2>/dev/null)" = "$script" ]; then
  exit 0
fi
rm -rf "$target/wine.new"
mkdir -p "$target/wine.new/usr/lib/wine"
new="$target/wine.new/usr/lib/wine"
cp "$system/wine" "$new/wine-i386"
cp "$system/wine64" "$new/wine64"
ln -s "$system/wineserver" "$new/wineserver"
echo "$script" >"$new/wine"
chmod +x "$new/wine"
for folder in usr/lib/i386-linux-gnu usr/lib/x86_64-linux-gnu usr/share; do
  ln -s "/$folder" "$target/wine.new/$folder"
done
rm -rf "$target/wine"
mv "$target/wine.new" "$target/wine"
echo "fetch-qemu: wine's loaders for qemu-i386 laid out in $target/wine"
