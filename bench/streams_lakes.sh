#!/bin/sh
# Time spent in the stream and lake steps by two veskflux binaries: the
# stream and lake cases of the tests (routing through channel storage with
# fifty sub-steps; the unsaturated zone beneath a stream; a lake fed by a
# stream; unsaturated-zone runoff to a stream and a lake; the lake example) with every transient period cut into
# STEPS time steps, so that the formulate and budget sweeps of the reaches
# and lakes, not the start of the process, take the time. Each binary runs
# each case REPEAT times in turn; the script prints the fastest run of each
# and their ratio (B over A).
#
#   bench/streams_lakes.sh BINARY_A BINARY_B [STEPS (default 5000)] [REPEAT (default 5)]
#
# The runs print the listing of the steps the output control names only, so
# the time is the model's. A machine shared with other work spreads the
# runs; the fastest of several stands for each. INSTR=1 counts the
# instructions of one run of each instead (valgrind's callgrind), which
# other work on the machine does not change: the measure to trust on a
# shared or virtual machine.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
A=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
B=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
STEPS=${3:-5000}
REPEAT=${4:-5}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# folder of the case, its name file
CASES="tests/models/sfr route.nam
tests/models/sfrunsat unsat.nam
tests/models/lake inflow.nam
tests/models/lake uzfro.nam
examples/lake lake.nam"

instructions() {  # binary, folder, name file: instructions of one run
  (cd "$2" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" "$3" > /dev/null 2> "$WORK/cg.err") ||
    { echo "run of $3 with $1 failed" >&2; exit 1; }
  awk '/Collected :/ { print $4 }' "$WORK/cg.err"
}

fastest() {  # binary, folder, name file: the fastest wall time of REPEAT runs
  if [ "${INSTR:-0}" = 1 ]; then
    instructions "$@"
    return
  fi
  best=""
  i=0
  while [ "$i" -lt "$REPEAT" ]; do
    s=$(date +%s.%N)
    (cd "$2" && "$1" "$3" > /dev/null 2>&1) || { echo "run of $3 with $1 failed" >&2; exit 1; }
    e=$(date +%s.%N)
    best=$(echo "$s $e $best" | awk '{ t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3 }')
    i=$((i + 1))
  done
  echo "$best"
}

if [ "${INSTR:-0}" = 1 ]; then
  command -v valgrind > /dev/null || { echo "valgrind is not installed"; exit 1; }
  printf '%-32s %14s %14s %7s\n' case "A (instr.)" "B (instr.)" "B/A"
else
  printf '%-32s %14s %14s %7s\n' case "A (s)" "B (s)" "B/A"
fi
echo "$CASES" | while read -r dir nam; do
  case_dir="$WORK/$(echo "$dir" | tr / _)"
  rm -rf "$case_dir"
  cp -r "$ROOT/$dir" "$case_dir"
  dis=$(awk 'toupper($1) == "DIS" { print $3 }' "$case_dir/$nam")
  # A period line: PERLEN NSTP TSMULT SS|TR; transient periods get STEPS.
  sed -E -i "s/^( *[0-9.Ee+-]+ +)[0-9]+( +[0-9.Ee+-]+ +TR)/\1$STEPS\2/" "$case_dir/$dis"
  ta=$(fastest "$A" "$case_dir" "$nam")
  tb=$(fastest "$B" "$case_dir" "$nam")
  echo "$dir/$nam $ta $tb" | awk '{ printf "%-32s %14.4g %14.4g %7.4f\n", $1, $2, $3, $3 / $2 }'
done
