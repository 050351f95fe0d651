# Shared by the benchmark scripts (sourced, not run): the one-layer steady
# model of N x N cells of 25 m (heads held at 100 and 50 on the west and
# east sides by a specified-head list, recharge, one well pumping 5000), and
# the count of cores busy with other work.
#
#   write_one_layer_model N SOLVER_KEY
#     writes model.nam and the package files into the current folder; the
#     name file names the solver file model.<solver key in lower case> on
#     unit 11, which the caller writes.
#   write_vuv_file N ISOLVER NPC RELAX OVERLAP
#     writes model.vuv: the parallel Krylov solver on the whole N x N grid
#     with that method, preconditioner, relaxation and overlap.
#   busy_cores
#     prints "B of C": cores more than half busy over one second.

write_one_layer_model() {
  _n=$1
  _key=$2
  _file=model.$(echo "$_key" | tr 'A-Z' 'a-z')
  cat > model.nam <<NAM
LIST   7 model.lst
BAS6   8 model.bas
DIS    9 model.dis
BCF6  10 model.bcf
CHD   13 model.chd
RCH   14 model.rch
WEL   15 model.wel
$(printf '%-4s  11 %s' "$_key" "$_file")
OC    12 model.oc
NAM
  cat > model.dis <<DIS
1 $_n $_n 1 4 2
0
CONSTANT 25.0
CONSTANT 25.0
CONSTANT 0.0
CONSTANT -50.0
1.0 1 1.0 SS
DIS
  printf 'FREE\nCONSTANT 1\n-999.0\nCONSTANT 50.0\n' > model.bas
  printf '0 -1.0E30 0 1.0 1 0\n0\nCONSTANT 1.0\nCONSTANT 500.0\n' > model.bcf
  awk -v n="$_n" 'BEGIN { print 2*n; print 2*n;
    for (i = 1; i <= n; i++) print 1, i, 1, 100.0, 100.0;
    for (i = 1; i <= n; i++) print 1, i, n, 50.0, 50.0 }' > model.chd
  printf '1 0\n1\nCONSTANT 0.0002\n' > model.rch
  printf '1 0\n1\n1 %d %d -5000.0\n' $((_n / 3)) $((_n / 2)) > model.wel
  printf 'PERIOD 1 STEP 1\n  PRINT BUDGET\n' > model.oc
}

write_vuv_file() {
  cat > model.vuv <<VUV
PARTOPT 0
NOVLAPIMPSOL $5
STENIMPSOL 1
GNCOL $1
GNROW $1
GDELR
25.0
GDELC
25.0
MXITER 20
INNERIT 2000
ISOLVER $2
NPC $3
RELAX $4
HCLOSEPKS 1.0E-4
RCLOSEPKS 1.0E2
END
VUV
}

busy_cores() {
  _s1=$(grep '^cpu[0-9]' /proc/stat)
  sleep 1
  _s2=$(grep '^cpu[0-9]' /proc/stat)
  printf '%s\n%s\n' "$_s1" "$_s2" | awk '{ c[NR] = $0 } END { m = NR / 2
    for (i = 1; i <= m; i++) { split(c[i], a); split(c[i + m], b)
      b1 = a[2] + a[3] + a[4] + a[7] + a[8]; t1 = b1 + a[5] + a[6]
      b2 = b[2] + b[3] + b[4] + b[7] + b[8]; t2 = b2 + b[5] + b[6]
      if (t2 > t1 && 2 * (b2 - b1) > t2 - t1) n++ }
    print n + 0, "of", m }'
}
