#!/usr/bin/env bash
# Builds the plug-in of the three Windows builds and packs each into its
# archive (the folder quillbridge/ with the DLL and res/): build/packages/
# quillbridge-<version>-<win64|win32>-<current|classic>.zip. Prints the path
# of every archive made.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

"$root/tools/setup.sh" >/dev/null

packages="$root/build/packages"
mkdir -p "$packages"
for preset in win64-current win64-classic win32-classic; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target quillbridge >/dev/null
  name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "build/$preset/CPackConfig.cmake")
  rm -f "$packages/$name.zip"
  cpack --config "build/$preset/CPackConfig.cmake" -B "$packages" >/dev/null
  echo "$packages/$name.zip"
done
rm -rf "$packages/_CPack_Packages"
