#!/usr/bin/env bash
# Checks what the plug-in library shows the host: exactly the expected entry
# points, exported by their plain C names, and (for a Windows DLL) imports
# from system DLLs only. With --stripped the library must also carry no
# symbol table and no debugging sections (the packaged plug-in).
# usage: check_plugin_exports.sh [--stripped] <objdump> <library> <export>...
set -euo pipefail
stripped=0
if [ "${1:-}" = "--stripped" ]; then
  stripped=1; shift
fi
objdump="$1"; library="$2"; shift 2
expected=$(printf '%s\n' "$@" | sort)
status=0

if [ "$stripped" = 1 ]; then
  if "$objdump" -f "$library" | grep -qw HAS_SYMS; then
    echo "carries a symbol table"; status=1
  fi
  debug=$("$objdump" -h "$library" | awk '$2 ~ /^\.debug/ {print $2}')
  if [ -n "$debug" ]; then
    echo "carries debugging sections: $(echo $debug)"; status=1
  fi
fi

if [ "$(head -c2 "$library")" = "MZ" ]; then
  dump=$("$objdump" -p "$library")
  # Names of the export table: the lines after "[Ordinal/Name Pointer] Table".
  exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
            sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]\+\([^[:space:]]\+\)$/\1/p' | sort)
  imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  system='^(kernel32|msvcrt|user32|gdi32|advapi32|shell32|ole32|ws2_32|bcrypt|ntdll)\.dll$'
  while read -r dll; do
    [ -z "$dll" ] && continue
    if ! [[ "$dll" =~ $system ]]; then
      echo "not a system DLL: $dll"; status=1
    fi
  done <<< "$imports"
  echo "imports: $(echo $imports)"
else
  # AddressSanitizer adds an __odr_asan.<name> marker beside every exported
  # variable of an instrumented build; it is not the plug-in's.
  exports=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TDBR]$/ && $3 !~ /^__odr_asan/ {print $3}' | sort)
fi

echo "exports: $(echo $exports)"
if [ "$exports" != "$expected" ]; then
  echo "expected exports: $(echo $expected)"; status=1
fi
exit $status
