# Sourced by wine-run.sh and wine-prefix.sh: wine's environment for the
# Windows builds' programs and the loaders that start them.
#
# The prefix is $QB_WINEPREFIX (default: build/wine beside this script's
# repository). wine_route tells how 32-bit programs run:
#   native  the machine executes i386 programs: wine's own loaders;
#   qemu    it does not, and tools/fetch-qemu.sh made the private loader
#           folder in $QB_QEMU (default ~/.cache/quillbridge/qemu) whose
#           i386 loader runs under qemu-i386: its loaders, with
#           WINELOADERNOEXEC=1 (a loader does not start itself a second time);
#   none    neither: 64-bit programs run with wine's own loader, 32-bit
#           ones cannot run (wine_none_reason says why; the qbhost tests
#           of tests/CMakeLists.txt count as skipped on "cannot execute
#           32-bit").
# wine_loader32 and wine_loader64 start programs of either kind;
# wine_server is the wine server.

wine_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${QB_WINEPREFIX:-$wine_root/build/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=

wine_server=/usr/lib/wine/wineserver64
wine_loader32=/usr/lib/wine/wine
wine_loader64=/usr/lib/wine/wine64
wine_qemu_loaders="${QB_QEMU:-$HOME/.cache/quillbridge/qemu}/wine/usr/lib/wine"
if "$wine_loader32" --version >/dev/null 2>&1; then
  wine_route=native
elif [ -x "$wine_qemu_loaders/wine" ] && [ -x "$wine_qemu_loaders/wine64" ]; then
  wine_route=qemu
  wine_loader32="$wine_qemu_loaders/wine"
  wine_loader64="$wine_qemu_loaders/wine64"
  export WINELOADERNOEXEC=1
else
  wine_route=none
  wine_none_reason="this machine cannot execute 32-bit x86 programs (wine's i386 loader) and $wine_qemu_loaders holds no loaders for qemu-i386 (tools/fetch-qemu.sh makes them; tools/setup.sh runs it)"
fi
