#!/bin/sh
# What a serial conjugate-gradient run spends outside its inner iterations.
# Builds the one-layer steady model of partition_scaling.sh (N x N cells,
# heads held on the west and east sides, recharge, one well) with the
# conjugate-gradient package (MIC, relaxation 0.97), runs veskflux on it
# under a sampling profiler (perf) and splits the samples of the whole
# process: the inner iterations are the Krylov kernel's solve and what it
# calls (the product, the incomplete-Cholesky sweeps and their passes);
# everything else (input, the set-up of each call, the kernel clearing fresh
# pages, output, start and end of the process) lies outside them. Prints
# the shares, the largest items outside, the process's peak and the one-core
# triad (bench_triad) next to them.
#
#   bench/serial_outside.sh [BUILD_DIR (default build)] [CELLS per side (default 1000)]
#
# Samples count processor time, so a machine shared with other work slows
# the run without changing the shares much; the triad's rate does depend on
# it, and the script reports how many cores were busy before it started.
#
# The kernel's clearing of fresh pages depends on where they come from: on
# a virtual machine a page the host has taken back costs many times more to
# clear than one in use a moment before, so the same run can spend anything
# from under 1 % to over 15 % there. WARM=1 runs the model once unprofiled
# first, so that the profiled run gets memory that was in use just before,
# and says so in the output.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-build}" && pwd)
N=${2:-1000}
EXE="$BUILD/veskflux"
TRIAD="$BUILD/bench/bench_triad"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
command -v perf > /dev/null || { echo "perf is not installed"; exit 1; }

cd "$WORK"
. "$HERE/one_layer_model.sh"
write_one_layer_model "$N" PCG
# MXITER ITER1 NPCOND / HCLOSE RCLOSE RELAX NBPOL IPRPCG MUTPCG DAMP
printf '20 2000 1\n1.0E-4 1.0E2 0.97 2 1 3 1.0\n' > model.pcg

[ -r /proc/stat ] && echo "cores busy with other work before the runs: $(busy_cores)"

if [ "${WARM:-0}" = 1 ]; then
  "$EXE" model.nam > /dev/null 2>&1 || { echo "the unprofiled run failed"; exit 1; }
  echo "profiled run right after an unprofiled one (WARM=1)"
fi
/usr/bin/time -f '%e %M' -o time.out perf record -q -F 2000 -o perf.data "$EXE" model.nam > run.out 2> perf.err ||
  { cat run.out perf.err; exit 1; }
# The count is kept over the calls of a time step: its last value.
IT=$(awk '/iter =/ { s = $10 } END { print s }' run.out)
perf report -i perf.data --no-children --sort sym --stdio 2> /dev/null | grep '%' | grep -v '^#' > profile.txt
awk -v cells="$((N * N))" -v iters="$IT" -v wall="$(cut -d' ' -f1 time.out)" -v peak="$(cut -d' ' -f2 time.out)" '
  { p = $1; sub("%", "", p); total += p
    if ($0 ~ /krylov::solve|IncompleteCholesky|Stencil7|PCG7AP\(.*\)::\{lambda\(krylov::Step/) inner += p
    else { n++; name[n] = $0; share[n] = p } }
  END {
    printf "cells %d, inner iterations %d, peak %.0f bytes per cell (perf included), %.2f s wall\n",
           cells, iters, peak * 1024 / cells, wall
    printf "inside the inner iterations  %6.2f %%\n", 100 * inner / total
    printf "outside the inner iterations %6.2f %%\n", 100 * (total - inner) / total
    print "largest items outside:"
    for (i = 1; i <= n && i <= 8; i++) { s = name[i]; sub(/^ *[0-9.]+% */, "", s); printf "  %6.2f %%  %.90s\n", share[i], s }
  }' profile.txt
[ -x "$TRIAD" ] && "$TRIAD" 20000000 "$(date +%s.%N)" 2 | awk '{ printf "one-core triad %.0f MB/s\n", $3 }'
