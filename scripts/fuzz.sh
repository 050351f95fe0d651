#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers with clang (in build-fuzz/, or
# $1) and runs each briefly on its stored corpus (fuzz/corpus/<target>/):
# about a minute in all. FUZZ_SECONDS sets the time per target, FUZZ_JOBS
# the processes per target, FUZZ_RUNS (when set) the executions per target,
# shared out over its processes, which then end when they have run them;
# FUZZ_TARGETS (names, blank-separated) runs only those targets. New inputs go to a scratch copy of the corpus,
# so the stored one stays small. A finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
apt_install() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$@" >/dev/null || { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$@" >/dev/null; }; }
command -v clang++ >/dev/null || apt_install clang
# libFuzzer's runtime comes in a package of its own on Debian; a link of an
# empty target tells whether it is there.
probe=$(mktemp -d)
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/t.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/t.cpp" -o "$probe/t" 2>/dev/null; then
  major=$(clang++ -dumpversion | cut -d. -f1)
  apt_install "libclang-rt-$major-dev"
fi
rm -rf "$probe"
dir=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-7}
jobs=${FUZZ_JOBS:-1}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_FUZZ=ON \
  -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF >/dev/null
# Only the targets and the libraries they link: the rest of the program is
# not fuzzed and need not be compiled with the fuzzer's instrumentation.
targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi
cmake --build "$dir" -j "${FUZZ_BUILD_JOBS:-3}" --target "${targets[@]}"
work=$(mktemp -d)
# Every fuzzing process works in a scratch folder of its own, in memory where
# the machine has it; those of this run are made in one folder, removed with
# whatever a crashed process left in it.
scratch_base=/dev/shm; [ -d "$scratch_base" ] || scratch_base=${TMPDIR:-/tmp}
export VESK_FUZZ_SCRATCH; VESK_FUZZ_SCRATCH=$(mktemp -d "$scratch_base/vesk_fuzz_run_XXXXXX")
trap 'rm -rf "$work" "$VESK_FUZZ_SCRATCH"' EXIT
root=$PWD
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
[ -n "${FUZZ_RUNS:-}" ] && parallel+=(-runs=$(((FUZZ_RUNS + jobs - 1) / jobs)))
status=0
for target in "${targets[@]}"; do
  corpus=fuzz/corpus/$target/
  mkdir -p "$work/$target"
  cp "$corpus"* "$work/$target/"
  # The whole-model targets keep a run's model data until the next run sets
  # up its own: the fuzzer's leak check would run every such input twice.
  (cd "$work" && "$root/$dir/fuzz/$target" -max_total_time="$seconds" "${parallel[@]}" -rss_limit_mb=2048 -detect_leaks=0 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/$target-" "$work/$target" "$root/$corpus" \
      </dev/null >"$work/$target.log" 2>&1) || true
  # Each process's log counts its own runs in lines "#<runs> <event>"; a
  # worker stopped at the time limit prints no final statistics, so take
  # the last count of every log and add them up. With several processes the
  # main log repeats the output of each job that ended, so only the
  # workers' own logs count then.
  logs=("$work/$target.log")
  [ "$jobs" -gt 1 ] && logs=("$work"/fuzz-*.log)
  # A target that fails on its first input logs no count at all: that is no
  # match, not an error of the script, so its finding is still reported.
  # The logs quote damaged input, bytes of any kind, and are read as text
  # all the same (grep would only say that a binary file matches).
  runs=$(for log in "${logs[@]}"; do
           [ -f "$log" ] || continue; { grep -aho '^#[0-9]*' "$log" || true; } | tr -d '#' | sort -n | tail -1
         done | awk '{n+=$1} END {print n+0}')
  echo "$target: $runs runs"
  # Any one kind of artifact is a finding (ls of the four patterns at once
  # fails unless every kind is there).
  if [ -n "$(find "$work" -maxdepth 1 \( -name "$target-crash-*" -o -name "$target-leak-*" -o -name "$target-oom-*" \
      -o -name "$target-timeout-*" \) -print -quit)" ]; then
    echo "finding in $target:"
    grep -a -h -A3 "ERROR\|runtime error" "$work"/$target.log "$work"/fuzz-*.log 2>/dev/null | head -20 || true
    mkdir -p fuzz-findings && cp "$work/$target"-*-* fuzz-findings/ 2>/dev/null || true
    status=1
  fi
  rm -f "$work"/fuzz-*.log
done
exit $status
