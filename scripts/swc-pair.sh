#!/bin/bash
# Runs the surface-water coupling of tests/models/swcoupled in the current
# folder as its tests do: the tests' host program (the flow model with small
# stand-ins for the unsaturated zone and the solutes) with ARGS, beside the
# stand-in for the surface-water model, which plays STEPS. A stand-in that
# stops on a failed check ends the coupling with the finished file, as the
# surface-water model ends a run; the host's status is the script's.
#
#   scripts/swc-pair.sh -components model.cmp
#
# BUILD (default: build beside this script) holds the test programs; NP
# above 1 runs the host on that many processes (MPIEXEC, default
# mpiexec.mpich), for a copy whose name file opens the VUV solver.
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build}
steps=${STEPS:-"D:20000101:1.0 A:20000101:1.0 D:20000102:1.0"}
units=${UNITS:-2}
launch=()
if [ "${NP:-1}" -gt 1 ]; then
  launch=("${MPIEXEC:-mpiexec.mpich}" -n "$NP")
fi
rm -f host.status
# shellcheck disable=SC2086
( "$build/tests/swc_standin" . "$units" $steps > standin.txt 2>&1
  s=$?
  if [ $s -ne 0 ] && [ ! -e host.status ]; then touch finished; fi ) &
standin=$!
"${launch[@]}" "$build/tests/swc_host" "$@" < /dev/null
rc=$?
echo $rc > host.status
wait $standin 2> /dev/null
exit $rc
