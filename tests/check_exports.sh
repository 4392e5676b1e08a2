#!/bin/sh
# Usage: check_exports.sh MODULE.mexa64
# Fails unless the module exports exactly mexFunction@@MEX and needs libmx.so
# and libmex.so.
set -eu
module=$1
exports=$(nm -D --defined-only "$module" | awk '$2 != "A" { print $3 }')
if [ "$exports" != "mexFunction@@MEX" ]; then
  echo "unexpected exports of $module:"; echo "$exports"; exit 1
fi
needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in libmx.so libmex.so; do
  echo "$needed" | grep -qx "$lib" || { echo "$module does not need $lib"; exit 1; }
done
readelf -d "$module" | grep -q 'RUNPATH.*\[\$ORIGIN\]' || { echo "$module has no RUNPATH \$ORIGIN"; exit 1; }
echo "$module: exports mexFunction@@MEX only; needs libmx.so and libmex.so"
