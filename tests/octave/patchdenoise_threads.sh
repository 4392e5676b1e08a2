#!/bin/sh
# patchdenoise's output for PATCHMEX_THREADS = 1, 2 and every processor: the
# same bits, with the BLAS on one thread and on every processor. Across the
# BLAS's thread counts (1, 2, every processor) only within rounding: OpenBLAS
# divides a matrix product among its threads, and the division changes how
# the product rounds (the README's "Determinism").
# Usage: patchdenoise_threads.sh OCTAVE_CLI OCTAVE_FOLDER DEMO_FOLDER TEST_FOLDER WORK_FOLDER
set -eu
octave=$1
folders="--path $2 --path $3 --path $4"
work=$5
mkdir -p "$work"
all=$(nproc)

run() {
  # run PATCHMEX_THREADS OPENBLAS_NUM_THREADS: writes work/PT-OB.bin
  PATCHMEX_THREADS=$1 OPENBLAS_NUM_THREADS=$2 "$octave" --norc --no-history --quiet $folders \
    --eval "patchdenoise_threads('write', '$work/$1-$2.bin')"
  echo "$work/$1-$2.bin"
}

one_blas="$(run 1 1),$(run 2 1),$(run "$all" 1)"
all_blas="$(run 1 "$all"),$(run 2 "$all"),$(run "$all" "$all")"
two_blas=$(run 1 2)
"$octave" --norc --no-history --quiet $folders --eval \
  "patchdenoise_threads('compare', '$one_blas', '$two_blas', '${all_blas%%,*}'); patchdenoise_threads('compare', '$all_blas')"
echo "the same bits for PATCHMEX_THREADS 1, 2 and $all, with the BLAS on 1 and on $all threads"
