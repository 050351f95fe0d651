#!/usr/bin/env bash
# Builds veskflux and runs the example model of examples/valley in a scratch
# copy (out/valley), then shows the last volumetric budget of the listing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
rm -rf out/valley
mkdir -p out
cp -r examples/valley out/valley
cd out/valley
../../build/veskflux valley.nam
echo
echo "Listing file: out/valley/valley.lst; heads: out/valley/valley.hds; budgets: out/valley/valley.cbc"
awk '/VOLUMETRIC BUDGET FOR ENTIRE MODEL/ {buf=""} {buf=buf $0 "\n"} /PERCENT DISCREPANCY/ {last=buf} END {printf "%s", last}' valley.lst
