#!/bin/sh
# Usage: check_no_fma.sh OBJDUMP FILE...
# Fails when an ARM64 binary holds a fused multiply-add or multiply-subtract
# (scalar fmadd, fmsub, fnmadd, fnmsub; vector fmla, fmls), and names the
# instructions. ARM64 compilers contract a * b + c into one by default; the
# build forbids it (-ffp-contract=off), and this checks that it held.
set -eu
objdump=$1
shift
status=0
for file in "$@"; do
  listing=$("$objdump" -d --no-show-raw-insn "$file")
  # The mnemonic is the second field of an instruction line ("addr: op args").
  found=$(echo "$listing" | awk '$1 ~ /:$/ && $2 ~ /^(fn?m(add|sub)|fml[as])(\.|$)/ { print }')
  if [ -n "$found" ]; then
    echo "$file holds fused multiply-adds:"
    echo "$found" | head -n 20
    status=1
  else
    echo "$file: no fused multiply-add among $(echo "$listing" | grep -c '^ *[0-9a-f]*:') instructions"
  fi
done
exit $status
