#!/bin/sh
# Usage: readme_steps_check.sh DIST OCTAVE MODULE...
# Follows the install steps of the README.txt of each archive in DIST (the
# Linux tar.gz, the Windows zip) as written, each way in a fresh HOME, from a
# folder that holds the archives: its "$ " lines in sh, its ">> " lines in
# one Octave session. Then:
# - an Octave way must list every MODULE in `help patchmex` and pass
#   patchmex_selftest, and again in a later session (after the README's
#   `pkg load patchmex` for the package);
# - a MATLAB way, which Octave cannot load the binaries of, must leave a
#   folder named patchmex on the path, in HOME, holding NAME.mexa64 (Linux)
#   or NAME.mexw64 (Windows) and NAME.m of every MODULE, which
#   `help patchmex` lists, and still on the path in a later session. Its
#   line patchmex_selftest is left to MATLAB.
# pkg is pointed at folders in HOME, so that a run as root installs nothing
# for every user.
set -eu
dist=$(cd "$1" && pwd)
octave=$2
shift 2
modules="$*"
work=$(mktemp -d "${TMPDIR:-/tmp}/readme-steps.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

# The step lines with PROMPT of the section TITLE, prompt removed.
steps() {
  awk -v want="$2" -v prompt="$3" '
    /^-+$/ && prev != "" { section = prev }
    section == want && index($0, "  " prompt " ") == 1 { print substr($0, length(prompt) + 4) }
    { prev = $0 }' "$1"
}

# Every section title with at least one step.
sections() {
  awk '/^-+$/ && prev != "" { section = prev }
       section != "" && /^  (\$|>>) / && !seen[section]++ { print section }
       { prev = $0 }' "$1"
}

session() {
  (cd "$2" && env -i PATH=/usr/bin:/bin HOME="$1" USERPROFILE="$1" \
    "$octave" --no-history --quiet --no-gui $3 --eval "source('$4')")
}

# way README EXT TITLE
way() {
  w=$(mktemp -d "$work/way.XXXXXX")
  home=$w/home
  mkdir -p "$home" "$w/here"
  cp "$dist"/*.tar.gz "$dist"/*.zip "$w/here/" 2>/dev/null || true
  steps "$1" "$3" '$' > "$w/shell.sh"
  (cd "$w/here" && env -i PATH=/usr/bin:/bin HOME="$home" sh -eu "$w/shell.sh") ||
    { echo "$3: a shell step failed"; return 1; }
  {
    echo "pkg('prefix', fullfile(getenv('HOME'), 'pkg'), fullfile(getenv('HOME'), 'pkg-arch'));"
    echo "pkg('local_list', fullfile(getenv('HOME'), 'pkg-local-list'));"
    echo "pkg('global_list', fullfile(getenv('HOME'), 'pkg-global-list'));"
  } > "$w/pkg.m"
  # What must hold after the steps, and again in a later session.
  case $3 in
    MATLAB*)
      {
        echo "folder = fileparts(which('patchmex_selftest'));"
        echo "[~, name] = fileparts(folder);"
        echo "if ~strcmp(name, 'patchmex') || ~strncmp(folder, [getenv('HOME') '/'], numel(getenv('HOME')) + 1)"
        echo "  error('patchmex_selftest is found in \"%s\", not in a folder patchmex in HOME', folder);"
        echo "end"
        echo "listing = evalc('help patchmex');"
        for module in $modules; do
          echo "if ~exist(fullfile(folder, '$module.$2'), 'file') || ~exist(fullfile(folder, '$module.m'), 'file')"
          echo "  error('%s holds no $module.$2 and $module.m', folder);"
          echo "end"
          echo "if isempty(strfind(listing, '$module')), error('help patchmex does not list $module'); end"
        done
        echo "disp([folder ': on the path, with every module']);"
      } > "$w/check.m"
      ;;
    *)
      {
        echo "listing = evalc('help patchmex');"
        for module in $modules; do
          echo "if isempty(strfind(listing, '$module')), error('help patchmex does not list $module'); end"
        done
        echo "if ~patchmex_selftest(), exit(1); end"
      } > "$w/check.m"
      ;;
  esac
  {
    echo "source('$w/pkg.m');"
    case $3 in
      MATLAB*) steps "$1" "$3" '>>' | grep -vx 'patchmex_selftest' ;;
      *) steps "$1" "$3" '>>' ;;
    esac
    cat "$w/check.m"
  } > "$w/first.m"
  {
    echo "source('$w/pkg.m');"
    case $3 in *package*) steps "$1" "$3" '>>' | grep -x 'pkg load patchmex' ;; esac
    cat "$w/check.m"
  } > "$w/later.m"
  session "$home" "$w/here" --norc "$w/first.m" || { echo "$3: the Octave session failed"; return 1; }
  # A later session reads what savepath wrote (~/.octaverc).
  session "$home" "$w/here" "" "$w/later.m" || { echo "$3: the later session failed"; return 1; }
  echo "$3: the steps work as written"
}

for archive in "$dist"/patchmex-*-linux-*.tar.gz "$dist"/patchmex-*-windows-*.zip; do
  case $archive in
    *-octave-linux-*) continue ;;
    *.zip) readme=$work/windows.txt ext=mexw64
      unzip -p "$archive" '*/README.txt' > "$readme" ;;
    *) readme=$work/linux.txt ext=mexa64
      tar -xzOf "$archive" --wildcards '*/README.txt' > "$readme" ;;
  esac
  titles=$(sections "$readme")
  [ -n "$titles" ] || { echo "$archive: its README.txt has no install steps"; status=1; continue; }
  echo "$titles" | while read -r title; do
    way "$readme" "$ext" "$title" || exit 1
  done || status=1
done
exit $status
