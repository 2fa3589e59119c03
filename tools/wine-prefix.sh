#!/usr/bin/env bash
# start: makes the wine prefix in $QB_WINEPREFIX when missing and starts a
#        persistent wine server with its output detached.
# stop:  stops that server.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${QB_WINEPREFIX:-$root/build/wine}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8 LC_ALL=
server=/usr/lib/wine/wineserver64

case "${1:-}" in
  start)
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1
      "$server" -w </dev/null >/dev/null 2>&1
    fi
    # -p alone keeps the server until "stop"; QB_WINESERVER_LINGER=<seconds> lets it end on its own.
    "$server" -p${QB_WINESERVER_LINGER:-} </dev/null >/dev/null 2>&1 &
    ;;
  stop)
    "$server" -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
