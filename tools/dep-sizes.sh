#!/bin/sh
# What each job of tools/install-deps.sh installs on a minimal Debian 12
# (debootstrap --variant=minbase, then git and make), worked out by apt from
# this machine's package lists: nothing is installed, nothing downloaded.
# Usage: dep-sizes.sh [JOB...]            packages, download and disk per job
#        dep-sizes.sh --check PAGE [JOB...]  fail when a figure of PAGE's
#                                         table (docs/install.md) is more
#                                         than 10 % off
# Without package lists (or apt) it says why and exits with 77, "skipped".
set -eu
here=$(cd "$(dirname "$0")" && pwd)
jobs="demo test package bench format"

check=""
if [ "${1:-}" = --check ]; then
  [ $# -ge 2 ] || { echo "usage: dep-sizes.sh --check PAGE [JOB...]" >&2; exit 2; }
  check=$2
  [ -f "$check" ] || { echo "dep-sizes: no $check" >&2; exit 2; }
  shift 2
fi
[ $# -eq 0 ] || jobs="$*"

skip() {
  echo "skipped: $1"
  exit 77
}
command -v apt-get >/dev/null 2>&1 || skip "no apt-get: not a Debian system"

tmp=$(mktemp -d)
[ -n "${DEP_SIZES_KEEP:-}" ] || trap 'rm -rf "$tmp"' EXIT
: >"$tmp/status"
# Our own dpkg status, no lock, no cache file written: any user may run it.
apt_opts="-o Dir::State::status=$tmp/status -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o Debug::NoLocking=1 -o APT::Install-Recommends=false"

# inst PACKAGES...: "name version" of each package apt would install.
inst() {
  # shellcheck disable=SC2086
  apt-get -s -q $apt_opts install "$@" 2>/dev/null | awk '$1 == "Inst" { sub(/^\(/, "", $3); print $2, $3 }'
}

# The minimal root: every package of priority required, apt, and
# usr-is-merged (which debootstrap picks over usrmerge), with what they need.
# shellcheck disable=SC2086
required=$(apt-cache $apt_opts dumpavail 2>/dev/null |
  awk 'BEGIN { RS = ""; FS = "\n" } /\nPriority: required(\n|$)/ { sub(/^Package: /, "", $1); print $1 }')
[ -n "$required" ] || skip "no package lists (apt-get update makes them)"
# shellcheck disable=SC2086
inst $required apt usr-is-merged git make >"$tmp/base"
[ -s "$tmp/base" ] || skip "apt cannot resolve a minimal root from these package lists"

# stanzas FILE: the package lists' entries of the "name version" lines of FILE.
stanzas() {
  # shellcheck disable=SC2046,SC2086
  apt-cache $apt_opts show $(awk '{ print $1 "=" $2 }' "$1") 2>/dev/null |
    awk 'BEGIN { RS = ""; FS = "\n"; ORS = "\n\n" } !seen[$1]++'
}
# The base as installed: its entries marked so in our status file.
stanzas "$tmp/base" | awk 'BEGIN { RS = ""; FS = "\n" }
  { print $1 "\nStatus: install ok installed"; for (i = 2; i <= NF; i++) print $i; print "" }' >"$tmp/status.new"
mv "$tmp/status.new" "$tmp/status"

# One line per job: job packages download_MB disk_MB (10^6 bytes), from
# apt's own account of the install it declines. No archive is counted as
# already downloaded.
mkdir -p "$tmp/archives/partial"
for job in $jobs; do
  # shellcheck disable=SC2046,SC2086
  LC_ALL=C apt-get -q $apt_opts -o Dir::Cache::archives="$tmp/archives/" --assume-no install \
    $("$here/install-deps.sh" --list "$job") 2>/dev/null |
    awk -v job="$job" '
      function mb(value, unit) {
        return value * (unit == "GB" ? 1000 : unit == "MB" ? 1 : unit == "kB" ? 1e-3 : 1e-6)
      }
      / newly installed,/ { count = $3 }
      /^Need to get / { download = mb($4, $5) }
      /^After this operation, / { disk = mb($4, $5) }
      END { printf "%s %d %.0f %.0f\n", job, count, download, disk }'
done >"$tmp/sizes"

if [ -z "$check" ]; then
  echo "on a minimal Debian 12 with git and make (from this machine's package lists):"
  awk '{ printf "  %-8s %4d packages  %5d MB download  %5d MB on disk\n", $1, $2, $3, $4 }' "$tmp/sizes"
  exit 0
fi

# The page's rows: | `job` | target | packages | download | on disk |, the
# sizes in MB or GB.
awk -F'|' '
  function mb(cell) {
    gsub(/^ +| +$/, "", cell)
    split(cell, part, " ")
    return part[2] == "GB" ? part[1] * 1000 : part[1]
  }
  $2 ~ /^ *`[a-z]+` *$/ && NF >= 7 {
    job = $2; gsub(/[ `]/, "", job)
    count = $4; gsub(/ /, "", count)
    print job, count, mb($5), mb($6)
  }' "$check" >"$tmp/readme"

awk -v file="$check" '
  function off(name, want, got) {
    if (got < want * 0.9 || got > want * 1.1) {
      printf "%s: %s %s: %s on the page, %s on the current lists (more than 10 %% off)\n", file, job, name, want, got
      bad = 1
    }
  }
  NR == FNR { readme[$1] = $0; next }
  {
    job = $1
    if (!(job in readme)) { printf "%s: no row for job %s\n", file, job; bad = 1; next }
    split(readme[job], r, " ")
    off("packages", r[2], $2); off("download (MB)", r[3], $3); off("disk (MB)", r[4], $4)
    printf "%-8s page   %4d packages %5d MB %5d MB; lists %4d packages %5d MB %5d MB\n", job, r[2], r[3], r[4], $2, $3, $4
  }
  END { exit bad }' "$tmp/readme" "$tmp/sizes"
