#!/usr/bin/env bash
# Configures and builds veskflux in build/ (or $1); extra arguments go to CMake.
# VESK_JOBS sets the number of compile jobs (default: every core);
# VESK_TARGET builds that target alone (default: everything).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=${1:-build}; shift || true
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dir" -j "${VESK_JOBS:-$(nproc)}" ${VESK_TARGET:+--target "$VESK_TARGET"}
