#!/bin/sh
# Usage: check_exports.sh MODULE.mexa64 [runtime-only]
# Fails unless the module exports exactly mexFunction@@MEX and needs libmx.so
# and libmex.so; with runtime-only, also when it needs any library beyond them
# but the C and C++ runtime (a sanitized build needs the sanitizers' too).
set -eu
module=$1
runtime_only=${2:-}
exports=$(nm -D --defined-only "$module" | awk '$2 != "A" { print $3 }')
if [ "$exports" != "mexFunction@@MEX" ]; then
  echo "unexpected exports of $module:"; echo "$exports"; exit 1
fi
needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in libmx.so libmex.so; do
  echo "$needed" | grep -qx "$lib" || { echo "$module does not need $lib"; exit 1; }
done
# Beyond the host's two, only the C and C++ runtime, which every host has
# (libpthread.so.0: the threads of a glibc older than 2.34).
others=$(echo "$needed" | grep -vxE 'libmx\.so|libmex\.so|lib(c|m)\.so\.6|libpthread\.so\.0|libstdc\+\+\.so\.6|libgcc_s\.so\.1' || true)
if [ -n "$runtime_only" ] && [ -n "$others" ]; then
  echo "$module needs libraries beyond the host's and the runtime's:"; echo "$others"; exit 1
fi
readelf -d "$module" | grep -q 'RUNPATH.*\[\$ORIGIN\]' || { echo "$module has no RUNPATH \$ORIGIN"; exit 1; }
echo "$module: exports mexFunction@@MEX only; needs" $needed
