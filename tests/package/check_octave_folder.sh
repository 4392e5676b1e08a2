#!/bin/sh
# Usage: check_octave_folder.sh FOLDER...
# Fails unless every ELF file of each Octave folder could load in any Octave
# release with the extension interface, not only in the one it was built
# beside:
# - it needs no library but libmx.so, libmex.so (the bridge, in the folder)
#   and the C and C++ runtimes: no liboctinterp or liboctave of a given
#   soname;
# - it has no RPATH, and no RUNPATH but $ORIGIN: no versioned Octave folder;
# - every call it leaves to the host (undefined, without a symbol version) is
#   one of the bridge's own or one of the calls below, which Octave's
#   extension interface (mex.h) has offered unchanged since before Octave 6.
# Prints what each file needs.
set -eu
octave_calls="mexErrMsgTxt mxCreateDoubleMatrix mxCreateNumericArray mxGetDimensions
  mxGetM mxGetN mxGetNumberOfDimensions mxGetPr mxGetScalar mxIsChar mxIsComplex mxIsDouble
  mxIsLogical mxIsNumeric mxIsSparse mxMalloc"
runtimes='^(libmx\.so|libmex\.so|libc\.so\.6|libm\.so\.6|libpthread\.so\.0|libstdc\+\+\.so\.6|libgcc_s\.so\.1)$'
status=0
fail() {
  echo "$1"
  status=1
}
# Symbols of a file's dynamic table: "UND|DEF NAME" with the version, if any.
symbols() {
  readelf --dyn-syms -W "$1" |
    awk '$1 ~ /^[0-9]+:$/ && $5 != "WEAK" && $8 != "" { print ($7 == "UND" ? "UND" : "DEF"), $8 }'
}
for folder in "$@"; do
  [ -d "$folder" ] || { fail "$folder: no such folder"; continue; }
  files=$(find "$folder" -maxdepth 1 -type f | sort)
  # What the folder's bridge defines for the modules.
  bridge=$(for lib in "$folder"/libmx.so "$folder"/libmex.so; do
    if [ -f "$lib" ]; then symbols "$lib" | awk '$1 == "DEF" { sub(/@.*/, "", $2); print $2 }'; fi
  done)
  [ -n "$bridge" ] || fail "$folder: no bridge (libmx.so) that defines anything"
  elf=0
  for file in $files; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
    elf=$((elf + 1))
    dynamic=$(readelf -d -W "$file")
    needed=$(echo "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    for lib in $needed; do
      echo "$lib" | grep -Eq "$runtimes" || fail "$file needs $lib"
    done
    echo "$dynamic" | grep -q '(RPATH)' && fail "$file has an RPATH: $(echo "$dynamic" | grep '(RPATH)')"
    runpath=$(echo "$dynamic" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [ -z "$runpath" ] || [ "$runpath" = '$ORIGIN' ] || fail "$file has the RUNPATH $runpath"
    host=$(symbols "$file" | awk '$1 == "UND" && $2 !~ /@/ { print $2 }' | sort -u)
    for call in $host; do
      case " $(echo $octave_calls) " in *" $call "*) continue ;; esac
      echo "$bridge" | grep -qx "$call" ||
        fail "$file calls $call, which is neither the bridge's nor in Octave's interface list"
    done
    list=$(echo $needed | sed 's/ /, /g')
    echo "$file: needs ${list:-no library}${runpath:+; RUNPATH $runpath}"
  done
  [ $elf -gt 0 ] || fail "$folder holds no ELF file"
done
exit $status
