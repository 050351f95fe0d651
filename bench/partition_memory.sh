#!/bin/sh
# Memory of a partitioned run against the same model on one process: the
# one-layer steady model of N x N cells (bench/one_layer_model.sh) through
# veskflux with a VUV file (CG + MIC0), on 1 process and on P processes.
#
#   bench/partition_memory.sh [BUILD_DIR (default build)] [CELLS per side (default 1000)]
#                             [P: processes of the partitioned run (default 4)]
#
# Per run it prints two sums over the processes:
#   peak RSS  the sum of every process's own peak resident set (VmHWM). A
#             page of a shared library or of the MPI library's shared-memory
#             segments counts once in every process that maps it.
#   peak PSS  the largest sum, over samples taken every 20 ms, of the
#             processes' proportional set sizes: a page that n processes
#             share counts 1/n in each, so the sum is what the processes
#             hold together. Sampling can miss a short peak by a little.
# and both in bytes per cell and as a ratio to the one-process run. The
# one-process run starts without a launcher and does not start the MPI
# library; every process of a partitioned run does (an empty MPI program
# already holds about 17 MB of RSS, 9 MB of PSS per process with MPICH).
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-build}" && pwd)
N=${2:-1000}
P=${3:-4}
EXE="$BUILD/veskflux"
MPIEXEC=$(command -v mpiexec.mpich || command -v mpiexec)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cd "$WORK"
. "$HERE/one_layer_model.sh"
write_one_layer_model "$N" VUV
cat > model.vuv <<VUV
PARTOPT 0
NOVLAPIMPSOL 1
STENIMPSOL 1
GNCOL $N
GNROW $N
GDELR
25.0
GDELC
25.0
MXITER 20
INNERIT 2000
ISOLVER 1
NPC 1
RELAX 0.97
HCLOSEPKS 1.0E-4
RCLOSEPKS 1.0E2
END
VUV

# Runs the command given, samples the veskflux processes whose working
# folder is this one, and prints "summed-peak-RSS-KB peak-summed-PSS-KB".
measure() {
  "$@" > run.out 2>&1 &
  launcher=$!
  python3 - "$launcher" "$WORK" <<'PY'
import os, sys, time
launcher, work = int(sys.argv[1]), sys.argv[2]
hwm = {}
best_pss = 0
def field(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[1])
    except OSError:
        return None
    return None
while True:
    total = 0
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            if os.path.basename(os.readlink(f'/proc/{pid}/exe')) != 'veskflux':
                continue
            if os.readlink(f'/proc/{pid}/cwd') != work:
                continue
        except OSError:
            continue
        pss = field(f'/proc/{pid}/smaps_rollup', 'Pss:')
        h = field(f'/proc/{pid}/status', 'VmHWM:')
        if pss is not None:
            total += pss
        if h is not None:
            hwm[pid] = max(hwm.get(pid, 0), h)
    best_pss = max(best_pss, total)
    # The launcher is the shell's child: it stays a zombie until the shell
    # waits for it.
    try:
        with open(f'/proc/{launcher}/stat') as f:
            state = f.read().rsplit(')', 1)[1].split()[0]
    except OSError:
        state = 'Z'
    if state in ('Z', 'X'):
        break
    time.sleep(0.02)
print(sum(hwm.values()), best_pss)
PY
  wait "$launcher" 2>/dev/null || true
  grep -q "Normal termination" run.out || { cat run.out; exit 1; }
}

CELLS=$((N * N))
set -- $(measure "$EXE" model.nam)
R1=$1
S1=$2
set -- $(measure "$MPIEXEC" -n "$P" "$EXE" model.nam)
RP=$1
SP=$2
awk -v n="$N" -v p="$P" -v c="$CELLS" -v r1="$R1" -v s1="$S1" -v rp="$RP" -v sp="$SP" 'BEGIN {
  printf "%d x %d cells, CG + MIC0\n", n, n
  printf "%10s %14s %8s %14s %8s\n", "processes", "peak RSS KB", "B/cell", "peak PSS KB", "B/cell"
  printf "%10d %14d %8.0f %14d %8.0f\n", 1, r1, r1 * 1024 / c, s1, s1 * 1024 / c
  printf "%10d %14d %8.0f %14d %8.0f\n", p, rp, rp * 1024 / c, sp, sp * 1024 / c
  printf "ratio %d processes / 1: RSS %.2f, PSS %.2f\n", p, rp / r1, sp / s1
}'
