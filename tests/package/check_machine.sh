#!/bin/sh
# Usage: check_machine.sh MACHINE SELFTEST FOLDER
# Fails unless every ELF file of the host folder FOLDER is built for MACHINE
# (as readelf names it, e.g. AArch64), and its patchmex_selftest.m is the
# file SELFTEST, the self-test of the other folders: the same functions.
set -eu
machine=$1
selftest=$2
folder=$3
status=0
count=0
for file in "$folder"/*; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
  count=$((count + 1))
  got=$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')
  [ "$got" = "$machine" ] || { echo "$file is built for $got, not $machine"; status=1; }
done
[ $count -gt 0 ] || { echo "$folder holds no ELF file"; status=1; }
cmp "$folder/patchmex_selftest.m" "$selftest" || status=1
[ $status -ne 0 ] || echo "$folder: $count ELF files, all $machine; the self-test is $selftest"
exit $status
