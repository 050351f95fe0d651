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
set -eu
BUILD=$(cd "${1:-build}" && pwd)
N=${2:-1000}
EXE="$BUILD/veskflux"
TRIAD="$BUILD/bench/bench_triad"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
command -v perf > /dev/null || { echo "perf is not installed"; exit 1; }

cd "$WORK"
cat > model.nam <<NAM
LIST   7 model.lst
BAS6   8 model.bas
DIS    9 model.dis
BCF6  10 model.bcf
CHD   13 model.chd
RCH   14 model.rch
WEL   15 model.wel
PCG   11 model.pcg
OC    12 model.oc
NAM
cat > model.dis <<DIS
1 $N $N 1 4 2
0
CONSTANT 25.0
CONSTANT 25.0
CONSTANT 0.0
CONSTANT -50.0
1.0 1 1.0 SS
DIS
printf 'FREE\nCONSTANT 1\n-999.0\nCONSTANT 50.0\n' > model.bas
printf '0 -1.0E30 0 1.0 1 0\n0\nCONSTANT 1.0\nCONSTANT 500.0\n' > model.bcf
awk -v n="$N" 'BEGIN { print 2*n; print 2*n;
  for (i = 1; i <= n; i++) print 1, i, 1, 100.0, 100.0;
  for (i = 1; i <= n; i++) print 1, i, n, 50.0, 50.0 }' > model.chd
printf '1 0\n1\nCONSTANT 0.0002\n' > model.rch
printf '1 0\n1\n1 %d %d -5000.0\n' $((N / 3)) $((N / 2)) > model.wel
printf 'PERIOD 1 STEP 1\n  PRINT BUDGET\n' > model.oc
# MXITER ITER1 NPCOND / HCLOSE RCLOSE RELAX NBPOL IPRPCG MUTPCG DAMP
printf '20 2000 1\n1.0E-4 1.0E2 0.97 2 1 3 1.0\n' > model.pcg

busy_cores() {
  grep '^cpu[0-9]' /proc/stat > stat.1
  sleep 1
  grep '^cpu[0-9]' /proc/stat > stat.2
  paste stat.1 stat.2 | awk '{ b1 = $2 + $3 + $4 + $7 + $8; t1 = b1 + $5 + $6;
                               b2 = $13 + $14 + $15 + $18 + $19; t2 = b2 + $16 + $17;
                               if (t2 > t1 && 2 * (b2 - b1) > t2 - t1) n++ } END { print n + 0, "of", NR }'
}
[ -r /proc/stat ] && echo "cores busy with other work before the runs: $(busy_cores)"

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
