#!/usr/bin/env bash
# start: makes the wine prefix in $QB_WINEPREFIX when missing and starts a
#        persistent wine server with its output detached.
# stop:  stops that server.
#
# The prefix is made through the 64-bit loader of tools/wine-env.sh's route,
# which fills its 32-bit half (syswow64) through that route's 32-bit loader.
# A prefix made where no 32-bit loader could start has that half empty; on
# the qemu route it is filled the first time.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/wine-env.sh"

case "${1:-}" in
  start)
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine_loader64" wineboot -i </dev/null >/dev/null 2>&1
      "$wine_server" -w </dev/null >/dev/null 2>&1
    elif [ "$wine_route" = qemu ] && [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
      # Without its time stamp, wineboot updates the whole prefix.
      rm -f "$WINEPREFIX/.update-timestamp"
      "$wine_loader64" wineboot -u </dev/null >/dev/null 2>&1
      "$wine_server" -w </dev/null >/dev/null 2>&1
    fi
    # -p alone keeps the server until "stop"; QB_WINESERVER_LINGER=<seconds> lets it end on its own.
    "$wine_server" -p${QB_WINESERVER_LINGER:-} </dev/null >/dev/null 2>&1 &
    ;;
  stop)
    "$wine_server" -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
