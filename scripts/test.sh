#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then builds the unit tests
# again with the address and undefined-behaviour sanitizers and runs them once
# more (the end-to-end and MPI runs are left to the optimised build).
# Pass --fast to skip the sanitizer pass.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

if [[ "${1:-}" != "--fast" ]]; then
  bash scripts/build.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON -DVESK_BUILD_BENCH=OFF
  (cd build-sanitize && ctest --output-on-failure -j "$jobs")
fi
