#!/bin/sh
# Usage: check_pe_exports.sh OBJDUMP MODULE.mexw64 libmx.def libmex.def
# Fails unless the module exports exactly mexFunction, by name, imports from
# libmx.dll and libmex.dll only calls their definition files list, and needs
# no DLL beyond those two and Windows' own.
set -eu
objdump=$1 module=$2 mxdef=$3 mexdef=$4
dump=$("$objdump" -p "$module")

exports=$(echo "$dump" | awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
  on && NF == 0 { on = 0 } on { print $NF }')
if [ "$exports" != "mexFunction" ]; then
  echo "unexpected exports of $module:"; echo "$exports"; exit 1
fi

# One "DLL call" line per import; an import by ordinal has no name to check.
imports=$(echo "$dump" | awk '/DLL Name:/ { dll = tolower($3); next } /Member-Name/ { next }
  dll && NF == 0 { dll = "" } dll { print dll, (NF == 3 ? $3 : "(by ordinal)") }')
calls_of() { sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z_0-9]*\)[[:space:]]*$/\1/p' "$1" | grep -vx EXPORTS; }
status=0
for dll in $(echo "$imports" | awk '{ print $1 }' | sort -u); do
  case $dll in
    libmx.dll) def=$mxdef ;;
    libmex.dll) def=$mexdef ;;
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) continue ;;
    *) echo "$module needs $dll, which is neither the host's nor Windows' own"; status=1; continue ;;
  esac
  for call in $(echo "$imports" | awk -v d="$dll" '$1 == d { print $2 }'); do
    calls_of "$def" | grep -qx "$call" || { echo "$module imports $call from $dll; $def does not list it"; status=1; }
  done
done
for dll in libmx.dll libmex.dll; do
  echo "$imports" | grep -q "^$dll " || { echo "$module imports nothing from $dll"; status=1; }
done
[ $status -eq 0 ] && echo "$module: exports mexFunction only; imports from libmx.dll, libmex.dll and Windows' own"
exit $status
