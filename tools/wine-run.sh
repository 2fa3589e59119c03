#!/usr/bin/env bash
# Runs a Windows program under wine: the emulator of the cross-built presets.
#
# Uses the prefix in $QB_WINEPREFIX (default: build/wine beside this script's
# repository), creating it on first use, and keeps one wine server running
# with its output detached (a server started by wine itself holds the
# caller's output pipes open for seconds after every program). Windows line
# ends are turned into Unix ones. The program's standard input is empty.
#
# 32-bit programs need wine's 32-bit loader, an i386 Linux program. Where the
# machine cannot execute i386 programs, they run through qemu-i386
# (tools/fetch-qemu.sh, tools/wine-env.sh); where that is missing too, they
# are not run, the reason goes to standard error and the exit status is 77,
# which the test harness reports as skipped.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/wine-env.sh"

program="$1"

# The PE machine field tells 32-bit (0x14c) from 64-bit (0x8664) programs.
pe_offset=$(od -An -tu4 -j60 -N4 "$program" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$program" | tr -d ' ')
if [ "$machine" = "014c" ]; then
  if [ "$wine_route" = none ]; then
    echo "wine-run: $(basename "$program") is not run: $wine_none_reason" >&2
    exit 77
  fi
  loader="$wine_loader32"
else
  loader="$wine_loader64"
fi

# Makes the prefix on first use and keeps a detached server running; the
# lock keeps parallel first runs from making the prefix twice.
mkdir -p "$WINEPREFIX"
(
  flock 9
  QB_WINEPREFIX="$WINEPREFIX" QB_WINESERVER_LINGER=60 "$root/tools/wine-prefix.sh" start 9>&-
) 9>"$WINEPREFIX/.lock"

# The program writes into files, not into the caller's pipes: wine's helper
# processes inherit them and can outlive the program.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$loader" "$@" </dev/null >"$out" 2>"$err"
status=$?
tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
exit $status
