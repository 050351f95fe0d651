#!/usr/bin/env bash
# Checks the size limits of the sources, builds everything, checks that every
# source file compiles on its own, and runs the whole test suite, then builds the unit tests
# again with the address and undefined-behaviour sanitizers and runs them once
# more (the end-to-end and MPI runs are left to the optimised build).
# Pass --fast to skip the sanitizer pass.
set -euo pipefail
cd "$(dirname "$0")/.."
# VESK_JOBS sets the number of compile and test jobs (default: every core).
jobs=${VESK_JOBS:-$(nproc)}

# No file of src/ over 700 lines, no function of 150 lines or more.
bash scripts/check-sizes.sh
VESK_JOBS=$jobs bash scripts/build.sh build
# Every file of src/ compiles on its own as well, not only in its unity
# batch (the passes are remembered between runs, see the script).
VESK_JOBS=$jobs bash scripts/check-includes.sh build
(cd build && ctest --output-on-failure -j "$jobs")

if [[ "${1:-}" != "--fast" ]]; then
  # The sanitizer pass is compiled by clang when it is installed: with the
  # checks in place at -O0 it compiles the program in a little over half of
  # GCC's time, and this pass was about half of the whole run's compiling.
  sanitize=(-DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON -DVESK_BUILD_BENCH=OFF)
  if command -v clang++ >/dev/null && command -v clang >/dev/null; then
    sanitize+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  fi
  VESK_JOBS=$jobs bash scripts/build.sh build-sanitize "${sanitize[@]}"
  (cd build-sanitize && ctest --output-on-failure -j "$jobs")
fi
