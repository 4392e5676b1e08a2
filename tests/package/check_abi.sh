#!/bin/sh
# Usage: check_abi.sh MODULE...
# Fails when a module needs a symbol version newer than the oldest host it
# must load in: MATLAB R2017b loads its own libstdc++ of GCC 4.9 first
# (GLIBCXX_3.4.20, CXXABI_1.3.8), and the oldest distributions MATLAB
# supports have glibc 2.17. The ARM64 modules, for Octave, hold the same
# ceilings: glibc 2.17 is the first release for ARM64 (no ARM64 system has an
# older one), and an Octave that the bridge is built for (7 or newer) comes
# with a C++ runtime newer than GCC 4.9's. Names every symbol above a ceiling.
set -eu
ceilings="GLIBCXX_3.4.20 CXXABI_1.3.8 GLIBC_2.17"
status=0
for module in "$@"; do
  objdump -T "$module" > /dev/null  # an unreadable module fails here, not silently below
  # Undefined symbols with their version, e.g. "GLIBCXX_3.4 _Znwm".
  needed=$(objdump -T "$module" |
    sed -n 's/.*\*UND\*[[:space:]]*[0-9a-f]*[[:space:]]*(\{0,1\}\([A-Z]*_[0-9.]*\))\{0,1\}[[:space:]]*\([^[:space:]]*\)$/\1 \2/p')
  worst=""
  failed=0
  for ceiling in $ceilings; do
    family=${ceiling%_*}
    limit=${ceiling#*_}
    # Every version of this family above its limit, by version order.
    over=$(echo "$needed" | while read -r version symbol; do
      [ "${version%_*}" = "$family" ] || continue
      v=${version#*_}
      [ "$(printf '%s\n%s\n' "$v" "$limit" | sort -V | tail -n 1)" = "$limit" ] && continue
      echo "$module needs $version (for $symbol), above the ceiling $ceiling"
    done)
    if [ -n "$over" ]; then
      echo "$over"
      failed=1
    fi
    top=$(echo "$needed" | awk -v f="$family" '{ split($1, p, "_"); if (p[1] == f) print p[2] }' |
      sort -V | tail -n 1)
    [ -z "$top" ] || worst="$worst ${family}_${top}"
  done
  if [ $failed -eq 0 ]; then
    echo "$module: within the ceilings (needs at most$worst)"
  else
    status=1
  fi
done
exit $status
