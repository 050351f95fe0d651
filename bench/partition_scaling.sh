#!/bin/sh
# Scaling of a partitioned run against the memory bandwidth the processes
# share. Builds a one-layer steady model of 2000 x 2000 cells (heads held on
# the west and east sides by a specified-head list, recharge, one well),
# solves it with the parallel Krylov solver on 1, 2, 4 and 8 processes (as
# many of those as the machine has cores), runs the triad (bench_triad) on
# the same process counts, and prints both speed-ups and their ratio. The
# triad copies of one count run their passes over one common stretch of time
# (bench_triad), so their summed rate is the bandwidth they really share.
#
#   bench/partition_scaling.sh [BUILD_DIR (default build)] [CELLS per side (default 2000)]
#                              [NPC: preconditioner, 0 Jacobi ... 3 MILUT (default 2)]
#                              [REPS: rounds over the process counts, the fastest run counts (default 1)]
#                              [ISOLVER: method, 1 CG, 2 BiCGSTAB, 3 GMRES (default 1)]
#                              [OVERLAP: rings of overlap, NOVLAPIMPSOL (default 1)]
#                              [RELAX: relaxation of MIC0 and MILU0 (default 1.0)]
#
# The pairings users pick: CG with MIC0 (NPC 1) and BiCGSTAB with MILU0
# (ISOLVER 2, NPC 2).
#
# Each run's time is split into the solver's own seconds (the largest over
# the processes of "SECONDS IN SOLVER AND PRECONDITIONER" in the listings:
# assembling the system, the preconditioner and the inner iterations) and
# the rest of the process (start-up, input, set-up, the packages' terms,
# budgets, output). Their speed-ups show which part does not shrink with
# the process count. "speedup" sets the fastest run of each count against
# the fastest on one process; "median" and "range" take the speed-up in
# each round from that round's own runs (a VM's memory speed changes within
# minutes, and the fastest runs of two counts may come from rounds minutes
# apart) and give their median and range over the rounds. "start" is the time of the same command on the model
# at 40 x 40 cells: the part of the rest that the launcher, the MPI
# library's start and end and the program's own take, whatever the grid.
#
# The preconditioners other than Jacobi work on each process's box alone,
# so their iteration counts grow with the process count; with Jacobi the
# iterations of a partitioned run are those of the serial one (MIC0 on
# 2000 x 2000 cells at RELAX 1: 177 iterations on one process, 1825 on two
# and 2288 on four; at RELAX 0.97: 659 and 735 on four; more overlap rings
# bring BiCGSTAB's count down, while CG's grows with a few rings more than
# one). The column
# "per iter" is the speed-up of the time per inner iteration, which shows the
# parallel efficiency apart from that growth; "solver" is the same for the
# solver's seconds alone and "rest" the speed-up of everything else. "ratio"
# sets the whole-process speed-up against the triad's scaling, "ratio/i" the
# speed-up per inner iteration.
#
# The triad is taken two ways. "triad MB/s" and "scaling" are the summed
# rate of P copies, each over arrays of its own, over one common stretch of
# time: the bandwidth P processes share. "split" is the triad's strong
# scaling: P copies split one set of arrays among them and each makes the
# same number of passes; the time until the last is done against one
# copy's over the whole. A partitioned run's processes wait for each other
# every iteration, so like the split triad they go at the pace of the
# slowest. The two agree where every core gets the same share of the
# memory bandwidth; on a virtual machine whose cores share the host's
# memory links unevenly (and change partners as the host moves them) the
# summed rate overstates what copies that wait for each other achieve.
# The last two columns set the speed-ups against the split triad.
#
# Every inner iteration of a partitioned run waits for all processes three
# times (overlap exchange and two reductions), the triad never: on a machine
# whose cores are busy with other work the run loses far more than the
# triad. The script therefore first reports how many cores were busy before
# it started; figures taken with busy cores say little about the solver.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-build}" && pwd)
N=${2:-2000}
NPC=${3:-2}
REPS=${4:-1}
ISOLVER=${5:-1}
OVERLAP=${6:-1}
RELAX=${7:-1.0}
EXE="$BUILD/veskflux"
TRIAD="$BUILD/bench/bench_triad"
MPIEXEC=$(command -v mpiexec.mpich || command -v mpiexec)
CORES=$(nproc)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cd "$WORK"
. "$HERE/one_layer_model.sh"
write_one_layer_model "$N" VUV
write_vuv_file "$N" "$ISOLVER" "$NPC" "$RELAX" "$OVERLAP"
# The same model on 40 x 40 cells: its run is the launcher's, the MPI
# library's and the program's own start and end, nearly without the model.
mkdir small
(cd small && write_one_layer_model 40 VUV && write_vuv_file 40 "$ISOLVER" "$NPC" "$RELAX" "$OVERLAP")

now() { date +%s.%N; }
calc() { awk "BEGIN { x = $1; print x }"; }
# keep FILE OP LINE: LINE replaces what FILE holds when FILE is still empty
# or LINE's first field OP (< or >) the first field held: the best of the
# rounds.
keep() {
  if [ ! -s "$1" ] || [ "$(calc "${3%% *} $2 $(cut -d' ' -f1 "$1")")" = 1 ]; then
    echo "$3" > "$1"
  fi
}

# Cores more than half busy over one second, before anything of ours runs.
[ -r /proc/stat ] && echo "cores busy with other work before the runs: $(busy_cores)"

# Largest solver seconds over the listings of the last run.
solver_seconds() {
  awk '/SECONDS IN SOLVER AND PRECONDITIONER/ { v[FILENAME] = $1 }
       END { m = 0; for (f in v) if (v[f] + 0 > m) m = v[f] + 0; print m }' model.lst*
}

echo "method $ISOLVER, preconditioner $NPC, relaxation $RELAX, overlap $OVERLAP, $N x $N cells"
# The process counts take turns, round by round (REPS rounds), so that a
# change in the machine's speed during the measurement reaches every count
# alike; each count keeps its fastest run and the triad's best rate.
PS=""
for P in 1 2 4 8; do
  [ "$P" -le "$CORES" ] || break
  PS="$PS $P"
done
SPLIT_PASSES=120
R=0
while [ "$R" -lt "$REPS" ]; do
  for P in $PS; do
    rm -f model.lst*
    S=$(now)
    "$MPIEXEC" -n "$P" "$EXE" model.nam > run.out 2>&1 || { cat run.out; exit 1; }
    E=$(now)
    IT=$(awk '/TOTAL ITERATIONS:/ { n = $3 } END { print n }' run.out)
    TR=$(calc "$E - $S")
    SV=$(solver_seconds)
    # Every copy fills its arrays, then all start together a few seconds
    # from now (filling takes a second or more on a busy machine).
    TS=$(awk "BEGIN { printf \"%.3f\", $(now) + 5 }")
    "$MPIEXEC" -n "$P" "$TRIAD" 20000000 "$TS" 3 > triad.out
    BR=$(awk '/triad MB\/s/ { s += $3 } END { print s }' triad.out)
    LATE=$(awk '/triad MB\/s/ { if ($5 > m) m = $5 } END { print m + 0 }' triad.out)
    [ "$(calc "$LATE > 0.5")" = 0 ] || echo "triad on $P processes: a copy started ${LATE} s late; its rate overstates the sharing"
    # The fastest run of the count, with its solver's seconds and
    # iterations; the triad's best rate.
    keep "best.$P" '<' "$TR $SV $IT"
    echo "$TR" >> "rounds.$P"
    S=$(now)
    (cd small && "$MPIEXEC" -n "$P" "$EXE" model.nam > run.out 2>&1) || { cat small/run.out; exit 1; }
    LR=$(calc "$(now) - $S")
    keep "small.$P" '<' "$LR"
    keep "triad.$P" '>' "$BR"
    # The triad split like the model: the copies share one set of arrays
    # of 20,000,000 doubles each and make $SPLIT_PASSES passes; the time
    # until the last copy is done (the fastest of the rounds).
    TS=$(awk "BEGIN { printf \"%.3f\", $(now) + 5 }")
    "$MPIEXEC" -n "$P" "$TRIAD" $((20000000 / P)) "$TS" 0 "$SPLIT_PASSES" > split.out
    ST=$(awk '/triad MB\/s/ { if ($7 > m) m = $7 } END { print m + 0 }' split.out)
    keep "split.$P" '<' "$ST"
  done
  R=$((R + 1))
done

# Median and range over the rounds of the speed-up of count P.
round_speedups() {
  paste "rounds.1" "rounds.$1" | awk '{ print $1 / $2 }' | sort -g |
    awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                              printf "%.2f %.2f-%.2f\n", m, v[1], v[NR] }'
}

printf '%6s %9s %9s %9s %9s %11s %9s %7s %11s %9s %9s %9s %12s %9s %7s %7s %9s %7s %7s\n' procs seconds solver rest \
  start iterations speedup median range "per iter" "solver" "rest" "triad MB/s" scaling ratio "ratio/i" split "ratio" \
  "ratio/i"
T1=""
for P in $PS; do
  read -r T TS_ IT < "best.$P"
  B=$(cat "triad.$P")
  SPL=$(cat "split.$P")
  RS=$(calc "$T - $TS_")
  [ -n "$T1" ] || { T1=$T; B1=$B; I1=$IT; S1=$TS_; R1=$RS; SPL1=$SPL; }
  SP=$(calc "$T1 / $T")
  SI=$(calc "$T1 / $I1 * $IT / $T")
  SS=$(calc "$S1 / $I1 * $IT / $TS_")
  SR=$(calc "$RS > 0 ? $R1 / $RS : 0")
  SC=$(calc "$B / $B1")
  SX=$(calc "$SPL1 / $SPL")
  read -r MED RANGE <<EOF
$(round_speedups "$P")
EOF
  printf '%6d %9.2f %9.2f %9.2f %9.2f %11d %9.2f %7.2f %11s %9.2f %9.2f %9.2f %12.0f %9.2f %6.0f%% %6.0f%% %9.2f %6.0f%% %6.0f%%\n' \
    "$P" "$T" "$TS_" "$RS" "$(cat "small.$P")" "$IT" "$SP" "$MED" "$RANGE" "$SI" "$SS" "$SR" "$B" "$SC" \
    "$(calc "100 * $SP / $SC")" \
    "$(calc "100 * $SI / $SC")" "$SX" "$(calc "100 * $SP / $SX")" "$(calc "100 * $SI / $SX")"
done
