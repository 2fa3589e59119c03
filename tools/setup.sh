#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine.
# Safe to run again: it only installs what is missing.
set -euo pipefail

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

for p in cmake ninja-build g++ clang libclang-rt-14-dev zlib1g-dev libz-mingw-w64-dev \
         g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
         wine wine64 wine32:i386 libbenchmark-dev googletest \
         nlohmann-json3-dev libcli11-dev binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 libdeflate-dev; do
  have_pkg "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
# libdeflate's sources for the Windows builds, from Debian's source package.
"$(dirname "${BASH_SOURCE[0]}")/fetch-libdeflate.sh"
# Where the machine cannot execute i386 programs: qemu-i386 from Debian's
# backports and wine's loaders for it, for the 32-bit Windows tests. A fetch
# that fails stops the setup like any other missing dependency, so that no
# test run passes with the 32-bit programs quietly skipped.
"$(dirname "${BASH_SOURCE[0]}")/fetch-qemu.sh"
echo "setup: all dependencies present"
