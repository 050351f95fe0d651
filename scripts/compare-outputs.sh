#!/usr/bin/env bash
# Golden record of the end-to-end cases: runs every model case with a given
# veskflux binary and compares every file two binaries wrote, byte for byte.
#
#   scripts/compare-outputs.sh run BINARY OUTDIR    run all cases into OUTDIR
#   scripts/compare-outputs.sh compare DIR_A DIR_B  compare two such folders
#   scripts/compare-outputs.sh BINARY_A BINARY_B    both runs, then compare
#
# The cases: every name file (*.nam), run file (*.run) and components file
# (*.cmp) of tests/models/** and examples/**, each run serially in a fresh
# copy of its folder; and the partitioned cases of tests/CMakeLists.txt
# (vesk_part_e2e, with the solver line swapped for the VUV file as
# tests/mpi/part_e2e.cmake does, and every name file of
# tests/models/partition/*) on 1 to 4 processes. Exit status and console
# output are kept beside each run's files. The console of a partitioned run
# is kept as its words, sorted and without the clock's: the processes' lines
# interleave in any order, even within a line; and without the launcher's
# abort lines, which come from whichever processes it reached.
# Runs take place under one fixed folder (WORKROOT, default
# /tmp/vesk-golden-work), since outputs hold the paths they were written
# under, and are moved to OUTDIR afterwards.
#
# Only timing differs between two runs of one binary: the run's start and
# end date and time, its elapsed time, the solver's seconds, the named
# timers, the unsaturated zone's "RealTime:" stamp and the day a post-processor
# file was generated on ("* Generated at  : 20261221"), left out of text files before the comparison, and the creation
# stamp of a raster file, blanked. Every other byte counts.
# Environment: NPS (default "1 2 3 4"), MPIEXEC (default mpiexec.mpich or
# mpiexec), JOBS (parallel serial runs, default 3), TIMEOUT (seconds per run,
# default 60).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
NPS=${NPS:-"1 2 3 4"}
JOBS=${JOBS:-3}
TIMEOUT=${TIMEOUT:-60}
MPIEXEC=${MPIEXEC:-$(command -v mpiexec.mpich || command -v mpiexec)}

# The creation stamp of a raster file ("Creation Date: Thu Dec 17 21:39:20
# 2026"), blanked in place so that the bytes around it still line up.
stamp_filter() {
    perl -0777 -pe 's/(Creation Date: )[A-Za-z]{3} [A-Za-z]{3} [ 0-9]\d \d\d:\d\d:\d\d \d{4}/$1 . ("x" x 24)/ge'
}

# Lines whose content is the clock, not the model.
timing_filter() {
    sed -E -e '/Run (start|end) date and time/d' -e '/Elapsed run time/d' \
        -e '/^ *(Elapsed|elapsed|Wall|wall|CPU|cpu) ?(time|clock)/d' -e '/[Tt]iming/d' -e '/^ *[0-9.E+-]+ +SECONDS /d' \
        -e '/^RealTime:/d' -e '/^\* Generated at  : [0-9]{8} *$/d'
}

# One serial run: case folder, input file, output folder.
run_serial() {
    local bin=$1 case=$2 input=$3 out=$4
    mkdir -p "$out"
    cp -r "$case"/. "$out"/
    local args=$input
    [[ $input == *.cmp ]] && args="-components $input"
    (cd "$out" && timeout "$TIMEOUT" "$bin" $args </dev/null >_console 2>&1; echo $? >_status)
    timed_out "$out"
}

# A run that waits for a file no case provides (a raster a test writes
# first) is ended by the time limit: only its status is kept, since what it
# had written by then depends on the moment.
timed_out() {
    if [[ $(cat "$1/_status") == 124 ]]; then
        find "$1" -type f ! -name _status -delete
    fi
}

# One partitioned run; nam is the name file inside out.
run_parallel() {
    local bin=$1 np=$2 nam=$3 out=$4
    (cd "$out" && timeout "$TIMEOUT" "$MPIEXEC" -n "$np" "$bin" "$nam" </dev/null >_console.raw 2>&1
     echo $? >_status
     grep -v -e '^Abort(' -e 'HYDT_bscu_wait_for_completion' _console.raw | timing_filter | tr -s ' \t' '\n\n' | grep -v '^$' | sort >_console
     rm -f _console.raw)
    timed_out "$out"
}

# The partitioned cases of tests/CMakeLists.txt: "case_dir namfile vuvfile".
part_cases() {
  {
    perl -0777 -ne '
        while (/vesk_part_e2e\(\s*(\S+)\s+(\S+)\s+(\S+)\s+(\S+)/g) {
            next if $1 eq "name";
            my ($d, $n, $v) = ($2, $3, $4);
            for ($d, $v) {
                s/\$\{PROJECT_SOURCE_DIR\}/ROOT/g;
                s/\$\{CMAKE_CURRENT_SOURCE_DIR\}/ROOT\/tests/g;
                s/\$\{_pcases\}/ROOT\/tests\/models\/partition/g;
            }
            $v = "-" if $v eq q("");
            print "$d $n $v\n";
        }' "$root/tests/CMakeLists.txt" | sed "s#ROOT#$root#g"
    for d in "$root"/tests/models/partition/*/; do
        for n in "$d"*.nam; do echo "${d%/} $(basename "$n") -"; done
    done
    } | awk '!seen[$0]++'
}

do_run() {
    local bin out
    bin=$(realpath "$1"); final=$2
    local out=${WORKROOT:-/tmp/vesk-golden-work}
    rm -rf "$out" "$final"; mkdir -p "$out/serial" "$out/part"
    # Serial runs, JOBS at a time.
    local list=()
    while IFS= read -r f; do list+=("$f"); done < <(
        cd "$root" && find tests/models examples -type f \( -name '*.nam' -o -name '*.run' -o -name '*.cmp' \) | sort)
    local n=0
    for f in "${list[@]}"; do
        run_serial "$bin" "$root/$(dirname "$f")" "$(basename "$f")" "$out/serial/$f" &
        n=$((n + 1))
        if (( n % JOBS == 0 )); then wait; fi
    done
    wait
    # Partitioned runs, one at a time (each takes up to four cores).
    local i=0
    while read -r dir nam vuv; do
        i=$((i + 1))
        local tag
        tag=$(printf '%02d_%s_%s' "$i" "$(basename "$dir")" "${nam%.nam}")
        for np in $NPS; do
            local w=$out/part/$tag/np$np
            mkdir -p "$w"; cp -r "$dir"/. "$w"/
            local use=$nam
            if [[ $vuv != "-" ]]; then
                cp "$vuv" "$w/part.vuv"
                sed -E 's/^PCG[ \t]+([0-9]+).*/VUV \1 part.vuv/' "$dir/$nam" >"$w/part.nam"
                use=part.nam
            fi
            run_parallel "$bin" "$np" "$use" "$w"
        done
    done < <(part_cases)
    # The listing of two processes whose master keeps the grid's east half.
    local e=$root/tests/models/partition/echoes
    for spec in "2 east_first.vuv" "3 serial.vuv"; do
        set -- $spec
        local w=$out/part/echoes_$2/np$1
        mkdir -p "$w"; cp -r "$e"/. "$w"/; cp "$e/$2" "$w/model.vuv"
        run_parallel "$bin" "$1" model.nam "$w"
    done
    mkdir -p "$(dirname "$final")"; mv "$out" "$final"
    echo "runs of $bin in $final: $(find "$final" -name _status | wc -l)"
}

do_compare() {
    local a=$1 b=$2 bad=0
    local fa fb
    while IFS= read -r rel; do
        fa=$a/$rel; fb=$b/$rel
        if [[ ! -f $fb ]]; then echo "only in $a: $rel"; bad=1; continue; fi
        if cmp -s "$fa" "$fb"; then continue; fi
        if grep -qI . "$fa" 2>/dev/null && grep -qI . "$fb" 2>/dev/null &&
           cmp -s <(timing_filter <"$fa") <(timing_filter <"$fb"); then
            continue
        fi
        if cmp -s <(stamp_filter <"$fa") <(stamp_filter <"$fb"); then continue; fi
        echo "differs: $rel"; bad=1
    done < <(cd "$a" && find . -type f | sort)
    while IFS= read -r rel; do
        [[ -f $a/$rel ]] || { echo "only in $b: $rel"; bad=1; }
    done < <(cd "$b" && find . -type f | sort)
    if ((bad)); then echo "outputs differ"; return 1; fi
    echo "outputs identical ($(cd "$a" && find . -type f | wc -l) files)"
}

case ${1:-} in
    run) do_run "$2" "$3" ;;
    compare) do_compare "$2" "$3" ;;
    "") sed -n '2,20p' "$0"; exit 2 ;;
    *)
        tmp=${WORK:-$(mktemp -d)}
        do_run "$1" "$tmp/a" && do_run "$2" "$tmp/b" && do_compare "$tmp/a" "$tmp/b"
        ;;
esac
