#!/usr/bin/env bash
# The main job: builds the plug-in and the stand-in host for Linux, loads the
# plug-in into the host, lists its filters and options, imports scene files of
# several versions (made by the seed writer) with the outline of each
# document, shows the answer to a cut file and to a file that is not a scene
# file, exports the demo document; then builds the three Windows DLLs, shows
# what each build offers the host, and makes the three archives a user
# installs and lists what each holds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

"$root/tools/setup.sh" >/dev/null

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release --target quillbridge qbhost write_seed_corpus >/dev/null
dir="build/linux-release"
qbhost="$dir/standin/qbhost"
plugin="$dir/host/quillbridge.so"
work="$dir/demo"
mkdir -p "$work"

echo "== the plug-in in the stand-in host: $plugin"
echo "-- registered filters and their options (the host's command line carries --help)"
"$qbhost" --plugin "$plugin" list -- --help 2>&1 | sed 's/^/   /'

scenes="$work/scenes"
rm -rf "$scenes" && mkdir -p "$scenes"
"$dir/fuzz/write_seed_corpus" "$scenes"
for name in v6 v9-packed v20-normals-colors v31-packed v33 v34-flags15-packed; do
  file="$scenes/$name.tvx"
  echo "-- import of $file ($(stat -c %s "$file") bytes) into a new document: its outline"
  if "$qbhost" --plugin "$plugin" import "$file" -o "$work/$name.json" 2>"$work/import.log" | sed 's/^/   /'; then
    echo "   the document as JSON: $work/$name.json"
  else
    tr '\r' '\n' <"$work/import.log" | tail -n 1 | sed 's/^/   /'
  fi
done
head -c 100 "$scenes/v31.tvx" >"$work/cut.tvx"
echo "-- the same file cut after 100 bytes"
"$qbhost" --plugin "$plugin" import "$work/cut.tvx" 2>&1 | tr '\r' '\n' | tail -n 1 | sed 's/^/   /' || true

document="tests/data/demo_document.json"
echo "-- a file that is not a scene file"
"$qbhost" --plugin "$plugin" import "$document" 2>&1 | sed 's/^/   /' || true
echo "-- export of $document to $work/demo.tvx"
rm -f "$work/demo.tvx"
"$qbhost" --plugin "$plugin" export "$document" "$work/demo.tvx" --option old-format=off 2>&1 | sed 's/^/   /'
[ -f "$work/demo.tvx" ] && echo "   $(stat -c %s "$work/demo.tvx") bytes written"

for preset in win64-current win64-classic win32-classic; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target quillbridge >/dev/null
  dir="build/$preset"
  library=$(ls "$dir"/host/quillbridge.* | grep -v '\.a$' | head -n 1)
  objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$dir/CMakeCache.txt")
  exports=c4d_main
  [ "$preset" = win64-current ] && exports="c4d_main g_maxon"
  echo "== $preset: $library ($(stat -c %s "$library") bytes)"
  sed -n 's/^#define \(QB_MIN_HOST_API_VERSION\|QB_PRODUCT_STRING\|QB_WIDE_OS_CALLS\) /   \1 /p' \
    "$dir/generated/build_config.h"
  # shellcheck disable=SC2086
  tests/check_plugin_exports.sh "$objdump" "$library" $exports | sed 's/^/   /'
done

echo "== the archives a user installs (tools/package.sh)"
archives=$(tools/package.sh)
while read -r archive; do
  echo "-- $archive ($(stat -c %s "$archive") bytes)"
  cmake -E tar tvf "$archive" | sed 's/^/   /'
done <<<"$archives"
