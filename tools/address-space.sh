#!/bin/sh
# Usage: address-space.sh [WHAT]
# Succeeds when the process may reserve unlimited address space, which the
# shadow memory of AddressSanitizer and ThreadSanitizer needs; otherwise says
# that WHAT is skipped and why, and fails (the caller then skips WHAT).
limit=$(ulimit -v)
[ "$limit" = unlimited ] && exit 0
echo "skipped: ${1:+$1; }the sanitizers need unlimited address space (ulimit -v is $limit kB)"
exit 1
