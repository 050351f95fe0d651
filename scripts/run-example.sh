#!/usr/bin/env bash
# Builds veskflux and runs it on the example model in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
./build/veskflux
