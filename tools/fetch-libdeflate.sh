#!/usr/bin/env bash
# Fetches libdeflate's sources from Debian's source package for the Windows
# builds (the Linux builds use Debian's libdeflate-dev) and unpacks them into
# the folder given (default: $QB_LIBDEFLATE_SOURCE, else
# ~/.cache/quillbridge/libdeflate), where the CMake build of the Windows
# presets compiles them. Nothing is kept in the repository.
#
# The source entry is made from the machine's own first Debian entry (same
# address and suite) in a private apt configuration under the target's
# parent folder (tools/debian-apt.sh): the machine's apt configuration is
# not changed. Does nothing when the folder already holds the sources.
set -euo pipefail

target="${1:-${QB_LIBDEFLATE_SOURCE:-$HOME/.cache/quillbridge/libdeflate}}"
if [ -f "$target/libdeflate.h" ]; then exit 0; fi

work="$(dirname "$target")/libdeflate-apt"
source "$(dirname "${BASH_SOURCE[0]}")/debian-apt.sh"
debian_apt_init "$work" deb-src ""
(cd "$work/download" && debian_apt -qq --download-only source libdeflate)

archive="$(ls "$work"/download/libdeflate_*.orig.tar.* | head -n 1)"
rm -rf "$target.new"
mkdir -p "$target.new"
tar -xf "$archive" -C "$target.new" --strip-components=1
rm -rf "$target"
mv "$target.new" "$target"
rm -rf "$work"
echo "fetch-libdeflate: $(basename "$archive") unpacked into $target"
