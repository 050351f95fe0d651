#!/usr/bin/env bash
# Builds veskflux and runs an example model in a scratch copy under out/:
#   run-example.sh              the valley (examples/valley, name file, serial);
#   run-example.sh parallel     the same valley split over 2 processes, with the
#                               parallel Krylov solver (valley_part.nam);
#   run-example.sh runfile      the polder run file (examples/polder), translated
#                               into a name file and package files, then run;
#   run-example.sh NAME         the example examples/NAME (lake, mnw, subsidence,
#                               uzf, vdf, huf, pest, coupled): veskflux runs in
#                               a copy with the arguments of examples/NAME/args.
# Only the program is built, not the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-valley}
VESK_TARGET=veskflux bash scripts/build.sh build
exe=$PWD/build/veskflux
last_budget() {
  awk '/VOLUMETRIC BUDGET FOR ENTIRE MODEL/ {buf=""} {buf=buf $0 "\n"} /PERCENT DISCREPANCY/ {last=buf} END {printf "%s", last}' "$1"
}
mkdir -p out
case "$which" in
  valley)
    rm -rf out/valley && cp -r examples/valley out/valley && cd out/valley
    "$exe" valley.nam
    echo
    echo "Listing file: out/valley/valley.lst; heads: out/valley/valley.hds; budgets: out/valley/valley.cbc"
    last_budget valley.lst
    ;;
  parallel)
    rm -rf out/valley-parallel && cp -r examples/valley out/valley-parallel && cd out/valley-parallel
    mpiexec=$(command -v mpiexec.mpich || command -v mpiexec)
    # Each process held to a core of its own: a process that waits for its
    # neighbours then wakes where its data is (the launcher's default lets
    # them move).
    "$mpiexec" -bind-to core -n 2 "$exe" valley_part.nam
    echo
    echo "Each process writes its own listing, heads and budgets (valley_part.lst.p000, .p001, ...)"
    echo "in out/valley-parallel; the master's listing holds the budget of the whole model:"
    last_budget valley_part.lst.p000
    ;;
  runfile)
    rm -rf out/polder && cp -r examples/polder out/polder && cd out/polder
    "$exe" polder.run
    echo
    echo "Translated name file and packages: out/polder/out/gv2005_tmp; head rasters: out/polder/out/head;"
    echo "series at the measurement points: out/polder/out/timeseries"
    cat out/timeseries/vpf1_obs1.txt
    ;;
  *)
    if [[ ! -f examples/$which/args || $which == */* ]]; then
      echo "usage: $0 [valley|parallel|runfile|NAME], NAME one of:" $(cd examples && ls */args | sed 's|/args||') >&2
      exit 1
    fi
    rm -rf "out/$which" && cp -r "examples/$which" "out/$which" && cd "out/$which"
    read -r -a args < args
    if [[ $which == coupled ]]; then
      # The unsaturated zone marks each phase of every day on the console
      # (some 20,000 lines for the year): they go to a file, the end is shown.
      status=0
      "$exe" "${args[@]}" > console.txt 2>&1 || status=$?
      tail -n 4 console.txt
      [[ $status == 0 ]] || { echo "veskflux ended with status $status (out/$which/console.txt)" >&2; exit "$status"; }
      echo "Console lines of the run: out/$which/console.txt"
    else
      "$exe" "${args[@]}"
    fi
    echo
    echo "Input and results: out/$which (examples/$which/README.md describes them)"
    lst=$(ls -t ./*.lst 2>/dev/null | head -n 1 || true)
    if [[ -n $lst ]]; then
      echo "Last budget of $lst:"
      last_budget "$lst"
    fi
    ;;
esac
