#!/bin/sh
# Each way tools/install-deps.sh can find the machine, with fake id, sudo,
# dpkg-query and apt-get first on PATH: what it runs, prints and returns.
# Usage: install_deps_test.sh path/to/install-deps.sh
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The real tools the script needs, alone on PATH beside the fakes: no sudo
# unless a case puts the fake one there.
mkdir "$work/real" "$work/fake" "$work/fake-sudo"
for tool in sh awk grep env cat; do
  ln -s "$(command -v "$tool")" "$work/real/$tool"
done
# id -u: FAKE_UID.
printf '#!/bin/sh\necho "$FAKE_UID"\n' >"$work/fake/id"
# dpkg-query -W -f=... PACKAGE: installed when PACKAGE is in FAKE_INSTALLED.
cat >"$work/fake/dpkg-query" <<'FAKE'
#!/bin/sh
for p in $FAKE_INSTALLED; do
  [ "$p" = "$3" ] && { echo "install ok installed"; exit 0; }
done
exit 1
FAKE
# apt-get: each call written to the calls file.
printf '#!/bin/sh\necho "apt-get $*" >>"$FAKE_CALLS"\n' >"$work/fake/apt-get"
# sudo: -n true succeeds when FAKE_SUDO_RIGHT is 1; anything else is
# written to the calls file and run.
cat >"$work/fake-sudo/sudo" <<'FAKE'
#!/bin/sh
if [ "$1" = -n ]; then
  echo "sudo -n" >>"$FAKE_CALLS"
  [ "$FAKE_SUDO_RIGHT" = 1 ]
  exit
fi
echo "sudo $*" >>"$FAKE_CALLS"
exec "$@"
FAKE
chmod +x "$work"/fake/* "$work"/fake-sudo/*

# run NAME UID SUDO(none|right|no-right) INSTALLED JOB...: runs the script,
# keeping its status, stdout, stderr and the calls it made.
run() {
  name=$1 uid=$2 sudo=$3 installed=$4
  shift 4
  path=$work/fake:$work/real
  [ "$sudo" = none ] || path=$work/fake-sudo:$path
  right=0
  [ "$sudo" = right ] && right=1
  : >"$work/calls"
  PATH=$path FAKE_UID=$uid FAKE_SUDO_RIGHT=$right FAKE_INSTALLED=$installed FAKE_CALLS=$work/calls \
    sh "$script" "$@" >"$work/out" 2>"$work/err"
  status=$?
  echo "== $name: status $status"
  sed 's/^/  out: /' "$work/out"
  sed 's/^/  err: /' "$work/err"
  sed 's/^/  ran: /' "$work/calls"
}

fail() {
  echo "FAILED: $name: $1"
  failures=$((failures + 1))
}
expect_status() { [ "$status" -eq "$1" ] || fail "status $status, expected $1"; }
# expect FILE TEXT: FILE (out, err, calls) has the line TEXT, exactly.
expect() { grep -qxF -- "$2" "$work/$1" || fail "no line '$2' in $1"; }
expect_empty() { [ ! -s "$work/$1" ] || fail "$1 is not empty"; }

root_command="  apt-get update && apt-get install -y -q --no-install-recommends cmake octave liboctave-dev libopenblas0-pthread"

run "nothing missing" 1000 none "clang-format" format
expect_status 0
expect_empty out
expect_empty err
expect_empty calls

run "root" 0 none "" format
expect_status 0
expect out "installing: clang-format"
expect calls "apt-get update -q"
expect calls "apt-get install -y -q --no-install-recommends clang-format"

run "not root, no sudo" 1000 none "g++ make" demo
expect_status 1
expect err "install-deps: missing: cmake octave liboctave-dev libopenblas0-pthread"
expect err "$root_command"
expect_empty calls
no_sudo_command=$(grep -x -- "$root_command" "$work/err")

run "not root, sudo without the right to use it" 1000 no-right "g++ make" demo
expect_status 1
expect err "install-deps: missing: cmake octave liboctave-dev libopenblas0-pthread"
expect err "$root_command"
[ "$(grep -x -- "$root_command" "$work/err")" = "$no_sudo_command" ] ||
  fail "the root command differs from the one printed without sudo"
expect calls "sudo -n"
[ "$(grep -c . "$work/calls")" -eq 1 ] || fail "ran more than sudo -n"

run "not root, sudo with the right" 1000 right "" format
expect_status 0
expect calls "sudo -n"
expect calls "sudo apt-get update -q"
expect calls "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends clang-format"
expect calls "apt-get install -y -q --no-install-recommends clang-format"

run "two jobs, each package once" 0 none "" format format
expect_status 0
expect calls "apt-get install -y -q --no-install-recommends clang-format"

run "unknown job" 0 none "" tests
expect_status 2
expect err "install-deps: unknown job 'tests'"
expect_empty calls

run "no job" 0 none ""
expect_status 2
expect_empty calls

run "the list of a job" 1000 none "" --list format
expect_status 0
expect out "clang-format"
expect_empty calls

run "the demo's list names the threaded OpenBLAS" 1000 none "" --list demo
expect_status 0
expect out "libopenblas0-pthread"
expect_empty calls

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "every case as expected"
