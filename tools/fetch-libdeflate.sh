#!/usr/bin/env bash
# Fetches libdeflate's sources from Debian's source package for the Windows
# builds (the Linux builds use Debian's libdeflate-dev) and unpacks them into
# the folder given (default: $QB_LIBDEFLATE_SOURCE, else
# ~/.cache/quillbridge/libdeflate), where the CMake build of the Windows
# presets compiles them. Nothing is kept in the repository.
#
# The source entry is made from the machine's own first Debian entry (same
# address and suite) in a private apt configuration under the target's
# parent folder: the machine's apt configuration is not changed. Does
# nothing when the folder already holds the sources.
set -euo pipefail

target="${1:-${QB_LIBDEFLATE_SOURCE:-$HOME/.cache/quillbridge/libdeflate}}"
if [ -f "$target/libdeflate.h" ]; then exit 0; fi

# The machine's first "deb" entry: address and suite, from a deb822 file or
# a one-line list.
uri="" suite="" keyring=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  read -r uri suite keyring < <(awk '
    /^[[:space:]]*$/ { if (t ~ /deb/ && u != "") { print u, s, k; done = 1; exit } t = u = s = k = ""; next }
    /^Types:/ { t = $0 } /^URIs:/ { u = $2 } /^Suites:/ { s = $2 } /^Signed-By:/ { k = $2 }
    END { if (!done && t ~ /deb/ && u != "") print u, s, k }' "$f") || true
  if [ -n "$uri" ] && [[ "$uri" == *debian* ]] && [[ "$suite" != *security* ]]; then break; fi
  uri=""
done
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
  read -r uri suite < <(awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
    print $i, $(i + 1); exit }' /etc/apt/sources.list) || true
fi
if [ -z "$uri" ] || [ -z "$suite" ]; then
  echo "fetch-libdeflate: no Debian entry found in the machine's apt sources" >&2
  exit 1
fi

work="$(dirname "$target")/libdeflate-apt"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/download" "$work/parts"
signed=""
if [ -n "$keyring" ]; then signed="[signed-by=$keyring] "; fi
echo "deb-src ${signed}${uri} ${suite} main" >"$work/sources.list"
options=(-o "Dir::Etc::sourcelist=$work/sources.list" -o "Dir::Etc::sourceparts=$work/parts"
         -o "Dir::State::Lists=$work/lists" -o "Dir::Cache::archives=$work/archives"
         -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
apt-get "${options[@]}" -qq update
(cd "$work/download" && apt-get "${options[@]}" -qq --download-only source libdeflate)

archive="$(ls "$work"/download/libdeflate_*.orig.tar.* | head -n 1)"
rm -rf "$target.new"
mkdir -p "$target.new"
tar -xf "$archive" -C "$target.new" --strip-components=1
rm -rf "$target"
mv "$target.new" "$target"
rm -rf "$work"
echo "fetch-libdeflate: $(basename "$archive") unpacked into $target"
