#!/usr/bin/env bash
# The main job: builds the plug-in for Linux and as the three Windows DLLs and
# shows what each build offers the host.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

"$root/tools/setup.sh" >/dev/null

for preset in linux-release win64-current win64-classic win32-classic; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target quillbridge >/dev/null
  dir="build/$preset"
  library=$(ls "$dir"/host/quillbridge.* | head -n 1)
  objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$dir/CMakeCache.txt")
  echo "== $preset: $library ($(stat -c %s "$library") bytes)"
  sed -n 's/^#define \(QB_MIN_HOST_API_VERSION\|QB_PRODUCT_STRING\|QB_WIDE_OS_CALLS\) /   \1 /p' \
    "$dir/generated/build_config.h"
  tests/check_plugin_exports.sh "$objdump" "$library" c4d_main | sed 's/^/   /'
done
