// Variable-direction horizontal anisotropy of the HUF2 package: the
// transmissivities along and across each cell's anisotropy direction, the
// rotated tensor, the corner problems of the multipoint flux scheme, the
// nine-point coefficients and their correction of the five-point equations,
// and the face flows the budgets take from the same corner problems.
#include <cmath>
#include <span>

#include "gwf2huf7.hpp"
#include "gwf2huf7_internal.hpp"
#include "vuv7mpi_partition.hpp"

using GLOBAL::GLOBAL_DATA;
using GWFHUFMODULE::GWFHUFMODULE_DATA;

namespace {

constexpr float kMissingDivisor = 1.0e8f;

// Origin (lowest column and row) of the block of corner `which` of cell
// (J,I): 1 toward (J+1,I+1), 2 toward (J-1,I+1), 3 toward (J-1,I-1), 4
// toward (J+1,I-1).
void vda_block_origin(int which, int J, int I, int& j0, int& i0) {
    j0 = (which == 1 || which == 4) ? J : J - 1;
    i0 = (which == 1 || which == 2) ? I : I - 1;
}

// The column and row of block cell n (1 to 4) of the block at (j0,i0).
void vda_block_cell(int n, int j0, int i0, int& j, int& i) {
    j = (n == 2 || n == 3) ? j0 + 1 : j0;
    i = (n == 3 || n == 4) ? i0 + 1 : i0;
}

// Inverse of a 4 x 4 matrix by cofactors; false when it is singular.
bool vda_invert4(const double m[16], double inv[16]) {
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0 || !std::isfinite(det)) return false;
    for (int n = 0; n < 16; ++n) inv[n] /= det;
    return true;
}

// Weights of the four half-face heads u12, u23, u34, u41 of a block on the
// heads of its cells 1 to 4: w[face][cell]. Flux continuity across each
// half-face gives a symmetric 4 x 4 system; a singular one (all-zero
// tensors) gives zero weights, so the corner carries no flow.
void vda_block_weights(const float a[4], const float b[4], const float c[4], double w[4][4]) {
    const double A[16] = {double(a[0]) + a[1], -double(b[1]), 0.0, double(b[0]),
                          -double(b[1]), double(c[1]) + c[2], double(b[2]), 0.0,
                          0.0, double(b[2]), double(a[2]) + a[3], -double(b[3]),
                          double(b[0]), 0.0, -double(b[3]), double(c[0]) + c[3]};
    // Right-hand sides per head: row r, cell n.
    double R[4][4] = {};
    R[0][0] = double(a[0]) + b[0];
    R[0][1] = double(a[1]) - b[1];
    R[1][1] = double(c[1]) - b[1];
    R[1][2] = double(b[2]) + c[2];
    R[2][2] = double(a[2]) + b[2];
    R[2][3] = double(a[3]) - b[3];
    R[3][0] = double(b[0]) + c[0];
    R[3][3] = double(c[3]) - b[3];
    double inv[16];
    if (!vda_invert4(A, inv)) {
        for (int f = 0; f < 4; ++f) {
            for (int n = 0; n < 4; ++n) w[f][n] = 0.0;
        }
        return;
    }
    for (int f = 0; f < 4; ++f) {
        for (int n = 0; n < 4; ++n) {
            double s = 0.0;
            for (int r = 0; r < 4; ++r) s += inv[f * 4 + r] * R[r][n];
            w[f][n] = s;
        }
    }
}

// The half-face heads a corner returns: first and second, as face indices
// (0 u12, 1 u23, 2 u34, 3 u41).
constexpr int kFirstFace[5] = {0, 0, 0, 2, 2};
constexpr int kSecondFace[5] = {0, 3, 1, 1, 3};

// Which block cell the centre cell is at each corner.
constexpr int kCentreCell[5] = {0, 1, 2, 3, 4};

// The block of corner `which` of cell (J,I,K) as the corner problem sees it:
// tensors of the four cells (missing cells take the centre's divided by S)
// and their columns and rows.
struct VdaBlock {
    float a[4], b[4], c[4];
    int j[4], i[4];
    bool present[4];
};

VdaBlock vda_block(int which, const vesk::Array<int, 3>& IBOUND, const vesk::Array<float, 4>& VDA3, int NUMCOL,
                   int NUMROW, int I, int J, int K, float S) {
    VdaBlock blk{};
    int j0 = 0;
    int i0 = 0;
    vda_block_origin(which, J, I, j0, i0);
    const float pa = VDA3(J, I, K, 1);
    const float pb = VDA3(J, I, K, 2);
    const float pc = VDA3(J, I, K, 3);
    for (int n = 1; n <= 4; ++n) {
        int j = 0;
        int i = 0;
        vda_block_cell(n, j0, i0, j, i);
        const int x = n - 1;
        blk.j[x] = j;
        blk.i[x] = i;
        const bool centre = n == kCentreCell[which];
        const bool inside = j >= 1 && j <= NUMCOL && i >= 1 && i <= NUMROW;
        blk.present[x] = centre || (inside && IBOUND(j, i, K) != 0);
        if (blk.present[x]) {
            blk.a[x] = VDA3(j, i, K, 1);
            blk.b[x] = VDA3(j, i, K, 2);
            blk.c[x] = VDA3(j, i, K, 3);
        } else {
            blk.a[x] = pa / S;
            blk.b[x] = pb / S;
            blk.c[x] = pc / S;
        }
    }
    return blk;
}

// The eight weights of one corner and the cells they belong to.
struct VdaCorner {
    double W[8];
    int j[4], i[4];
    // Weight of cell (j,i) in the first (slot 0) or second (slot 1) head.
    double of(int slot, int jj, int ii) const {
        for (int n = 0; n < 4; ++n) {
            if (j[n] == jj && i[n] == ii) return W[slot * 4 + n];
        }
        return 0.0;
    }
};

VdaCorner vda_corner(int which, const vesk::Array<int, 3>& IBOUND, const vesk::Array<float, 4>& VDA3, int NUMCOL,
                     int NUMROW, int I, int J, int K) {
    VdaCorner c{};
    const VdaBlock blk = vda_block(which, IBOUND, VDA3, NUMCOL, NUMROW, I, J, K, kMissingDivisor);
    double w[4][4];
    vda_block_weights(blk.a, blk.b, blk.c, w);
    for (int n = 0; n < 4; ++n) {
        c.W[n] = w[kFirstFace[which]][n];
        c.W[4 + n] = w[kSecondFace[which]][n];
        c.j[n] = blk.j[n];
        c.i[n] = blk.i[n];
    }
    return c;
}

bool vda_active(const vesk::Array<int, 3>& IBOUND, int nc, int nr, int j, int i, int k) {
    return j >= 1 && j <= nc && i >= 1 && i <= nr && IBOUND(j, i, k) != 0;
}

// The five nine-point coefficients of cell (J,I,K).
void vda_nine_point(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, int J, int I, int K) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    for (int p = 1; p <= 5; ++p) D.HUFVDA5(J, I, K, p) = 0.0f;
    if (G.IBOUND(J, I, K) == 0) return;
    const float a = D.HUFVDA3(J, I, K, 1);
    const float b = D.HUFVDA3(J, I, K, 2);
    const float d = D.HUFVDA3(J, I, K, 3);
    VdaCorner c[5];
    for (int w = 1; w <= 4; ++w) c[w] = vda_corner(w, G.IBOUND, D.HUFVDA3, nc, nr, I, J, K);
    // Weight of cell (jj,ii) in head slot s of corner w.
    auto wt = [&](int w, int s, int jj, int ii) { return c[w].of(s, jj, ii); };
    const double da = a;
    const double db = b;
    const double dd = d;
    float p1 = 0.0f;
    if (vda_active(G.IBOUND, nc, nr, J - 1, I, K)) {
        p1 += static_cast<float>(da * (wt(2, 0, J, I) + wt(3, 0, J, I)) + db * (wt(3, 1, J, I) - wt(2, 1, J, I)) - 2.0 * da);
    }
    if (vda_active(G.IBOUND, nc, nr, J + 1, I, K)) {
        p1 += static_cast<float>(da * (wt(4, 0, J, I) + wt(1, 0, J, I)) + db * (wt(1, 1, J, I) - wt(4, 1, J, I)) - 2.0 * da);
    }
    if (vda_active(G.IBOUND, nc, nr, J, I - 1, K)) {
        p1 += static_cast<float>(db * (wt(3, 0, J, I) - wt(4, 0, J, I)) + dd * (wt(3, 1, J, I) + wt(4, 1, J, I)) - 2.0 * dd);
    }
    if (vda_active(G.IBOUND, nc, nr, J, I + 1, K)) {
        p1 += static_cast<float>(db * (wt(1, 0, J, I) - wt(2, 0, J, I)) + dd * (wt(1, 1, J, I) + wt(2, 1, J, I)) - 2.0 * dd);
    }
    D.HUFVDA5(J, I, K, 1) = p1;
    const double apb = static_cast<float>(a + b);
    const double amb = static_cast<float>(a - b);
    const double dpb = static_cast<float>(d + b);
    const double dmb = static_cast<float>(d - b);
    if (J < nc && G.IBOUND(J + 1, I, K) != 0) {
        const int x = J + 1;
        D.HUFVDA5(J, I, K, 2) = static_cast<float>(apb * wt(1, 0, x, I) + dpb * wt(1, 1, x, I) + amb * wt(4, 0, x, I) +
                                                   dmb * wt(4, 1, x, I));
    }
    if (I < nr) {
        if (J > 1 && G.IBOUND(J - 1, I + 1, K) != 0) {
            D.HUFVDA5(J, I, K, 3) = static_cast<float>(amb * wt(2, 0, J - 1, I + 1) + dmb * wt(2, 1, J - 1, I + 1));
        }
        if (G.IBOUND(J, I + 1, K) != 0) {
            D.HUFVDA5(J, I, K, 4) = static_cast<float>(apb * wt(1, 0, J, I + 1) + dpb * wt(1, 1, J, I + 1) +
                                                       amb * wt(2, 0, J, I + 1) + dmb * wt(2, 1, J, I + 1));
        }
        if (J < nc && G.IBOUND(J + 1, I + 1, K) != 0) {
            D.HUFVDA5(J, I, K, 5) = static_cast<float>(apb * wt(1, 0, J + 1, I + 1) + dpb * wt(1, 1, J + 1, I + 1));
        }
    }
}

// Harmonic mean of two tensor coefficients; two zeros link nothing.
float vda_harmonic(float x, float y) {
    const float s = x + y;
    return s != 0.0f ? 2.0f * y * x / s : 0.0f;
}

}  // namespace

namespace gwf2huf7::detail {

void lvda_transmissivities(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D) {
    const int nl = G.NLAY;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            D.UNTHK.fill(0.0f);
            D.UNTHANI.fill(0.0f);
            D.UNTKDEP.fill(0.0f);
            for (int k = 1; k <= nl; ++k) {
                D.HUFHK(j, i, k) = 0.0f;
                D.HUFKCOL(j, i, k) = 0.0f;
                D.HUFLVDA(j, i, k) = 0.0f;
            }
            UHUF7POP(D.UNTHK, "HK  ", i, j, 0, G.IOUT);
            UHUF7POP(D.UNTHANI, "HANI", i, j, 0, G.IOUT);
            UHUF7POP(D.UNTKDEP, "KDEP", i, j, 0, G.IOUT);
            UHUF7POPL(D.HUFLVDA, G.NUMCOL, G.NUMROW, nl, i, j);
            for (int u = 1; u <= D.NHGU; ++u) {
                if (D.HUFHANI(u) > 0.0f && D.UNTHANI(u) == 0.0f) D.UNTHANI(u) = D.HUFHANI(u);
                float zutop = D.HUFGEOM(j, i, u, 1);
                const float thk = D.HUFGEOM(j, i, u, 2);
                if (std::fabs(thk) < 1.0e-4f) continue;
                float zubot = zutop - thk;
                int kutop = 0;
                int kubot = 0;
                int iusrch = 1;
                unit_layers(G, D, i, j, zutop, zubot, kutop, kubot, iusrch);
                if (iusrch == 1) continue;
                add_unit_transmissivity(G, D, i, j, zutop, zubot, kutop, kubot, u);
            }
        }
    }
}

void lvda_coefficients(GLOBAL_DATA& G, GWFHUFMODULE_DATA& D, const vuv7mpi::Partition& part) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (G.IBOUND(j, i, k) == 0) {
                    for (int p = 1; p <= 3; ++p) D.HUFVDA3(j, i, k, p) = 0.0f;
                    continue;
                }
                const float w = D.HUFLVDA(j, i, k) * 4.0f * 3.1415927f / 360.0f;
                const float A = D.HUFHK(j, i, k);
                const float Bt = D.HUFKCOL(j, i, k);
                const float m = (A + Bt) * 0.5f;
                const float half = 0.5f * (A - Bt);
                D.HUFVDA3(j, i, k, 1) = static_cast<float>((m + std::cos(w) * half) * G.DELC(i) / G.DELR(j));
                D.HUFVDA3(j, i, k, 2) = std::sin(w) * half;
                D.HUFVDA3(j, i, k, 3) = static_cast<float>((m - std::cos(w) * half) * G.DELR(j) / G.DELC(i));
            }
        }
    }
    // The coefficients of a cell read the tensors one cell away, and the
    // correction of a cell reads the coefficients of its neighbours: the
    // overlap takes both from the cells' owners, so that a partitioned run
    // forms the serial run's equations.
    const auto cells = static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr) * static_cast<std::size_t>(nl);
    for (int p = 1; p <= 3; ++p) part.refresh_overlap(std::span<float>(&D.HUFVDA3(1, 1, 1, p), cells));
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) vda_nine_point(G, D, j, i, k);
        }
    }
    for (int p = 1; p <= 5; ++p) part.refresh_overlap(std::span<float>(&D.HUFVDA5(1, 1, 1, p), cells));
}

void lvda_correction(GLOBAL_DATA& G, const GWFHUFMODULE_DATA& D) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (G.IBOUND(j, i, k) == 0) {
                    G.CONDR(j, i, k) = 0.0f;
                    G.CONDC(j, i, k) = 0.0f;
                    continue;
                }
                const float a = D.HUFVDA3(j, i, k, 1);
                const float d = D.HUFVDA3(j, i, k, 3);
                G.CONDR(j, i, k) =
                    (j < nc && G.IBOUND(j + 1, i, k) != 0) ? vda_harmonic(a, D.HUFVDA3(j + 1, i, k, 1)) : 0.0f;
                G.CONDC(j, i, k) =
                    (i < nr && G.IBOUND(j, i + 1, k) != 0) ? vda_harmonic(d, D.HUFVDA3(j, i + 1, k, 3)) : 0.0f;
                auto gh = [&](int jj, int ii) {
                    return vda_active(G.IBOUND, nc, nr, jj, ii, k) ? G.HNEW(jj, ii, k) : 0.0;
                };
                const double hp = G.HNEW(j, i, k);
                double s9 = static_cast<double>(D.HUFVDA5(j, i, k, 1)) * hp;
                if (i > 1) {
                    if (j > 1) s9 += static_cast<double>(D.HUFVDA5(j - 1, i - 1, k, 5)) * gh(j - 1, i - 1);
                    s9 += static_cast<double>(D.HUFVDA5(j, i - 1, k, 4)) * gh(j, i - 1);
                    if (j < nc) s9 += static_cast<double>(D.HUFVDA5(j + 1, i - 1, k, 3)) * gh(j + 1, i - 1);
                }
                if (j > 1) s9 += static_cast<double>(D.HUFVDA5(j - 1, i, k, 2)) * gh(j - 1, i);
                if (j < nc) s9 += static_cast<double>(D.HUFVDA5(j, i, k, 2)) * gh(j + 1, i);
                if (i < nr) {
                    if (j > 1) s9 += static_cast<double>(D.HUFVDA5(j, i, k, 3)) * gh(j - 1, i + 1);
                    s9 += static_cast<double>(D.HUFVDA5(j, i, k, 4)) * gh(j, i + 1);
                    if (j < nc) s9 += static_cast<double>(D.HUFVDA5(j, i, k, 5)) * gh(j + 1, i + 1);
                }
                double s5 = 0.0;
                if (j > 1) s5 += static_cast<double>(G.CONDR(j - 1, i, k)) * (G.HNEW(j - 1, i, k) - hp);
                if (j < nc) s5 += static_cast<double>(G.CONDR(j, i, k)) * (G.HNEW(j + 1, i, k) - hp);
                if (i > 1) s5 += static_cast<double>(G.CONDC(j, i - 1, k)) * (G.HNEW(j, i - 1, k) - hp);
                if (i < nr) s5 += static_cast<double>(G.CONDC(j, i, k)) * (G.HNEW(j, i + 1, k) - hp);
                G.RSIDE(j, i, k) = static_cast<float>(G.RSIDE(j, i, k) - (s9 - s5));
            }
        }
    }
}

}  // namespace gwf2huf7::detail

void SGWF2HUF7VDF9(int I, int J, int K, const vesk::Array<float, 4>& VDA3, const vesk::Array<double, 3>& HNEW,
                   const vesk::Array<int, 3>& IBOUND, int NLAY, int NUMROW, int NUMCOL, double& FLWL, double& FLWR,
                   double& FLWB, double& FLWF) {
    (void)NLAY;
    const double a = VDA3(J, I, K, 1);
    const double b = VDA3(J, I, K, 2);
    const double c = VDA3(J, I, K, 3);
    const double h = HNEW(J, I, K);
    // Fluxes of the centre cell's quarter next to a corner, from the heads of
    // its column half-face (ux) and row half-face (uy); sx, sy point from the
    // cell centre to the corner.
    auto fx = [&](double sx, double sy, double ux, double uy) { return -a * sx * (ux - h) - b * sy * (uy - h); };
    auto fy = [&](double sx, double sy, double ux, double uy) { return -b * sx * (ux - h) - c * sy * (uy - h); };
    double ux[5] = {};
    double uy[5] = {};
    for (int which = 1; which <= 4; ++which) {
        const VdaBlock blk = vda_block(which, IBOUND, VDA3, NUMCOL, NUMROW, I, J, K, kMissingDivisor);
        double w[4][4];
        vda_block_weights(blk.a, blk.b, blk.c, w);
        double hh[4];
        for (int n = 0; n < 4; ++n) hh[n] = blk.present[n] ? HNEW(blk.j[n], blk.i[n], K) : 0.0;
        // The centre cell's column half-face and row half-face at this corner.
        const int col_face = (which == 1 || which == 2) ? 0 : 2;
        const int row_face = (which == 1 || which == 4) ? 3 : 1;
        for (int n = 0; n < 4; ++n) {
            ux[which] += w[col_face][n] * hh[n];
            uy[which] += w[row_face][n] * hh[n];
        }
    }
    FLWR = fx(1.0, 1.0, ux[1], uy[1]) + fx(1.0, -1.0, ux[4], uy[4]);
    FLWL = fx(-1.0, 1.0, ux[2], uy[2]) + fx(-1.0, -1.0, ux[3], uy[3]);
    FLWF = fy(1.0, 1.0, ux[1], uy[1]) + fy(-1.0, 1.0, ux[2], uy[2]);
    FLWB = fy(-1.0, -1.0, ux[3], uy[3]) + fy(1.0, -1.0, ux[4], uy[4]);
}
