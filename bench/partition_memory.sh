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
write_vuv_file "$N" 1 1 0.97 1

# Runs the command given, samples the veskflux processes whose working
# folder is this one, and prints "summed-peak-RSS-KB peak-summed-PSS-KB"
# (0 0 for a run too short to be seen).
measure() {
  python3 - "$WORK" "$@" <<'PY'
import os, subprocess, sys, time
work, cmd = sys.argv[1], sys.argv[2:]
def field(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[1])
    except OSError:
        return None
    return None
hwm = {}
best_pss = 0
with open('run.out', 'w') as out:
    run = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT)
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
        if run.poll() is not None:
            break
        time.sleep(0.02)
print(sum(hwm.values()), best_pss)
PY
  grep -q "Normal termination" run.out || { cat run.out >&2; return 1; }
}

CELLS=$((N * N))
ONE=$(measure "$EXE" model.nam) || exit 1
set -- $ONE
R1=$1
S1=$2
MANY=$(measure "$MPIEXEC" -n "$P" "$EXE" model.nam) || exit 1
set -- $MANY
RP=$1
SP=$2
awk -v n="$N" -v p="$P" -v c="$CELLS" -v r1="$R1" -v s1="$S1" -v rp="$RP" -v sp="$SP" 'BEGIN {
  printf "%d x %d cells, CG + MIC0\n", n, n
  printf "%10s %14s %8s %14s %8s\n", "processes", "peak RSS KB", "B/cell", "peak PSS KB", "B/cell"
  printf "%10d %14d %8.0f %14d %8.0f\n", 1, r1, r1 * 1024 / c, s1, s1 * 1024 / c
  printf "%10d %14d %8.0f %14d %8.0f\n", p, rp, rp * 1024 / c, sp, sp * 1024 / c
  if (r1 > 0 && s1 > 0) printf "ratio %d processes / 1: RSS %.2f, PSS %.2f\n", p, rp / r1, sp / s1
}'
