#!/bin/sh
# Time of the unsaturated-zone flow package's per-column work: a one-layer
# transient model of N x N cells of 100 m, every column under kinematic-wave
# flow with evapotranspiration from the unsaturated zone and from ground
# water; a wet period (infiltration 0.01 per day) sends fronts down and a dry
# one (0.001) trails waves behind them, 15 daily steps each. The water table
# starts, and is held on the west and east sides, 3 m below land, within the
# extinction depth of 4 m.
#
#   bench/uzf_columns.sh [BINARY_A (default build/veskflux)] [BINARY_B] [N (default 150)] [RUNS (default 5)]
#
# Prints each binary's median wall time over RUNS runs (A and B in turn,
# after one run of each not counted) and, with two binaries, the median of
# the ratios A/B of the pairs and whether their listings agree (but for the
# clock's lines).
set -eu
A=$(readlink -f "${1:-build/veskflux}")
B=${2:+$(readlink -f "$2")}
N=${3:-150}
RUNS=${4:-5}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

cat > model.nam <<NAM
LIST   7 model.lst
BAS6   8 model.bas
DIS    9 model.dis
LPF   10 model.lpf
GHB   11 model.ghb
UZF   12 model.uzf
PCG   13 model.pcg
OC    14 model.oc
NAM
cat > model.dis <<DIS
1 $N $N 2 4 2
0
CONSTANT 100.0
CONSTANT 100.0
CONSTANT 10.0
CONSTANT -10.0
15.0 15 1.0 TR
15.0 15 1.0 TR
DIS
printf 'FREE\nCONSTANT 1\n-999.0\nCONSTANT 7.0\n' > model.bas
printf '0 -999.0 0\n1\n0\n1.0\n0\n0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0E-5\nCONSTANT 0.2\n' > model.lpf
awk -v n="$N" 'BEGIN { print 2*n, 0; print 2*n, 0;
  for (i = 1; i <= n; i++) print 1, i, 1, 7.0, 1.0E4;
  for (i = 1; i <= n; i++) print 1, i, n, 7.0, 1.0E4;
  print -1 }' > model.ghb
# NUZTOP IUZFOPT IRUNOPT IETFLG IUZFCB1 IUZFCB2 NTRAIL NSETS NUZGAG SURFDEP
cat > model.uzf <<UZF
1 1 0 1 0 0 10 20 0 0.0
CONSTANT 1
CONSTANT 1.0
CONSTANT 3.5
CONSTANT 0.3
CONSTANT 0.1
1
CONSTANT 0.01
1
CONSTANT 0.005
1
CONSTANT 4.0
1
CONSTANT 0.12
1
CONSTANT 0.001
-1
-1
-1
UZF
printf '100 50 1\n1.0E-6 1.0E-2 1.0 2 1 0 1.0\n' > model.pcg
printf 'PERIOD 2 STEP 15\n  PRINT BUDGET\n' > model.oc

# Seconds of one run of binary $1 in folder $2.
run_once() {
  mkdir -p "$2"
  cp model.* "$2"/
  _t0=$(date +%s.%N)
  (cd "$2" && "$1" model.nam > console 2>&1) || { echo "run of $1 failed:"; tail -5 "$2/console"; exit 1; }
  _t1=$(date +%s.%N)
  echo "$_t0 $_t1" | awk '{ printf "%.4f\n", $2 - $1 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_once "$A" a > /dev/null
[ -n "$B" ] && run_once "$B" b > /dev/null
: > times_a
: > times_b
: > ratios
i=0
while [ $i -lt "$RUNS" ]; do
  ta=$(run_once "$A" a)
  echo "$ta" >> times_a
  if [ -n "$B" ]; then
    tb=$(run_once "$B" b)
    echo "$tb" >> times_b
    echo "$ta $tb" | awk '{ printf "%.4f\n", $1 / $2 }' >> ratios
  fi
  i=$((i + 1))
done
echo "uzf columns: $N x $N, 30 daily steps, $RUNS runs"
echo "A $A: median $(median < times_a) s"
if [ -n "$B" ]; then
  echo "B $B: median $(median < times_b) s"
  echo "A/B: median ratio $(median < ratios)"
  # The listings, but for the clock's lines.
  for d in a b; do grep -v -e 'Run start date' -e 'Run end date' -e 'Elapsed run time' "$d/model.lst" > "$d.lst"; done
  if cmp -s a.lst b.lst; then echo "listings identical"; else echo "LISTINGS DIFFER"; fi
fi
