// Grid partitioning: the own box of every process, its box with overlap, the
// partition table, the neighbour matrix, the outermost overlap ring and the
// local-to-global cell map. Every process computes the same boxes from the
// same input, without communication.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_input_place.hpp"
#include "fio_units.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_stop.hpp"
#include "vuv7mpi_ring.hpp"
#include "vuv7mpi_xch.hpp"
#include "vuv7mpiutl.hpp"
#include "text_fields.hpp"

namespace {

using namespace PKSMPI_ZOR;

std::string rank3(int r) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", r);
    return buf;
}

void sized(std::vector<int>& v, int n) { v.assign(static_cast<std::size_t>(std::max(n, 0)), 0); }

// Refuses a partition whose own boxes would leave cells of the grid without
// an owner, give a cell two owners or reach outside the grid: every later
// table assumes that each global cell has exactly one owner. The boxes come
// from the partition options of the VUV file, which the stop names with the
// line of its PARTOPT: the file read last is another one.
void check_boxes(const std::vector<int>& ic1, const std::vector<int>& ic2, const std::vector<int>& ir1,
                 const std::vector<int>& ir2) {
    auto stop = [] { vuv7mpi_stop::vuv_option_error(" ", "PARTOPT", PARTOPT, VUVLINE.PARTOPT); };
    const int np = static_cast<int>(ic1.size());
    long long area = 0;
    for (int p = 0; p < np; ++p) {
        const auto up = static_cast<std::size_t>(p);
        if (ic1[up] < 1 || ic2[up] > GNCOL || ir1[up] < 1 || ir2[up] > GNROW || ic1[up] > ic2[up] ||
            ir1[up] > ir2[up]) {
            if (MYRANK == 0) {
                vuv7mpi_stop::console(fio::list_record({"STOP. box of process", p, "outside the grid or empty:",
                                                        ic1[up], ic2[up], ir1[up], ir2[up]}));
            }
            stop();
        }
        area += static_cast<long long>(ic2[up] - ic1[up] + 1) * (ir2[up] - ir1[up] + 1);
        for (int q = 0; q < p; ++q) {
            const auto uq = static_cast<std::size_t>(q);
            const bool meet = ic1[up] <= ic2[uq] && ic1[uq] <= ic2[up] && ir1[up] <= ir2[uq] && ir1[uq] <= ir2[up];
            if (meet) {
                if (MYRANK == 0) {
                    vuv7mpi_stop::console(fio::list_record({"STOP. boxes of processes", q, "and", p, "overlap."}));
                }
                stop();
            }
        }
    }
    if (area != static_cast<long long>(GNCOL) * GNROW) {
        if (MYRANK == 0) vuv7mpi_stop::console(" STOP. the process boxes do not cover the grid.");
        stop();
    }
}

// Refuses an overlap so wide that the exchange buffers it asks for pass what a
// buffer can index or the machine's memory: the width is read as it stands
// (up to the end of the int range) and every ring up to it is listed. Every
// process decides alike, from the boxes of all. The VUV file on IUPKS is the
// one named.
void check_overlap(const std::vector<int>& ic1, const std::vector<int>& ic2, const std::vector<int>& ir1,
                   const std::vector<int>& ir2, int IUPKS) {
    long long need = 0;
    for (std::size_t p = 0; p < ic1.size(); ++p) {
        need = std::max(need, vuv7mpi_exchange_buffer_length(ic2[p] - ic1[p] + 1, ir2[p] - ir1[p] + 1));
    }
    // Two buffers each of 4-byte integers, 4-byte reals and 8-byte reals.
    const long long bytes_per_value = 2 * (4 + 4 + 8);
    const bool past_index = need > std::numeric_limits<int>::max();
    if (!past_index && need <= vesk::physical_memory_bytes() / bytes_per_value) return;
    if (MYRANK == 0) {
        std::string file = IUPKS > 0 ? fio::unit_name(IUPKS) : std::string();
        if (file.empty()) file = "the VUV file";
        vuv7mpi_stop::console(fio::list_record({"STOP. wrong overlap:", NOVL}));
        vuv7mpi_stop::console(" NOVLAPIMPSOL OF FILE " + file + ": the exchange buffers of an overlap of " +
                              std::to_string(NOVL) + " cells on a grid of " + std::to_string(GNCOL) +
                              " columns and " + std::to_string(GNROW) + " rows " +
                              (past_index ? "hold more values than a buffer can index"
                                          : "need more memory than this machine has"));
    }
    vuv7mpi_stop::error(" ");
}

// Starts of the balanced method: CS(1) = 1, then the line whose cumulated
// count comes closest to each share.
void balanced_starts(const std::vector<long long>& cum, int nparts, int nlines, std::vector<int>& starts) {
    const long long total = cum.empty() ? 0 : cum.back();
    starts.assign(static_cast<std::size_t>(nparts) + 1, 0);
    starts[0] = 1;
    for (int k = 1; k <= nparts - 1; ++k) {
        const long long target = static_cast<long long>(k) * total / nparts;
        int best = 0;
        long long bestd = 0;
        for (int j = 1; j <= nlines; ++j) {
            const long long d = std::llabs(target - cum[static_cast<std::size_t>(j - 1)]);
            if (best == 0 || d < bestd) {
                best = j;
                bestd = d;
            }
        }
        if (best == 0) {
            vuv7mpi_stop::console(" Program error partopt 2");
            vuv7mpi_stop::error(" ");
        }
        starts[static_cast<std::size_t>(k)] = std::min(best + 1, nlines);
    }
    starts[static_cast<std::size_t>(nparts)] = nlines + 1;
}

// One level of the recursive coordinate bisection.
struct Rcb {
    int ncol;
    int nrow;
    const float* load;
    float nodata;
    std::vector<int> f;
    int counter = 0;
    std::vector<int>* ic1;
    std::vector<int>* ic2;
    std::vector<int>* ir1;
    std::vector<int>* ir2;

    float at(int c, int r) const { return load[(c - 1) + static_cast<std::size_t>(r - 1) * ncol]; }
    bool data(int c, int r) const { return std::fabs(at(c, r) - nodata) > 1e-20f; }

    void run(int c1, int c2, int r1, int r2, int level) {
        level += 1;
        if (level > static_cast<int>(f.size())) {
            const auto p = static_cast<std::size_t>(counter);
            counter += 1;
            if (p < ic1->size()) {
                (*ic1)[p] = c1;
                (*ic2)[p] = c2;
                (*ir1)[p] = r1;
                (*ir2)[p] = r2;
            }
            return;
        }
        // Bounding box of the data cells.
        int bc1 = ncol + 1;
        int bc2 = 0;
        int br1 = nrow + 1;
        int br2 = 0;
        for (int r = std::max(r1, 1); r <= std::min(r2, nrow); ++r) {
            for (int c = std::max(c1, 1); c <= std::min(c2, ncol); ++c) {
                if (!data(c, r)) continue;
                bc1 = std::min(bc1, c);
                bc2 = std::max(bc2, c);
                br1 = std::min(br1, r);
                br2 = std::max(br2, r);
            }
        }
        const int w = bc2 - bc1 + 1;
        const int h = br2 - br1 + 1;
        const bool cols = h <= w;
        const int n = cols ? w : h;
        std::vector<double> s(static_cast<std::size_t>(std::max(n, 0)), 0.0);
        for (int k = 1; k <= n; ++k) {
            double sum = 0.0;
            if (cols) {
                const int c = bc1 + k - 1;
                for (int r = br1; r <= br2; ++r)
                    if (data(c, r)) sum += std::fabs(at(c, r));
            } else {
                const int r = br1 + k - 1;
                for (int c = bc1; c <= bc2; ++c)
                    if (data(c, r)) sum += std::fabs(at(c, r));
            }
            s[static_cast<std::size_t>(k - 1)] = sum;
        }
        const int parts = f[static_cast<std::size_t>(level - 1)];
        std::vector<int> cut(static_cast<std::size_t>(parts), n);
        float t = 0.0f;
        for (double v : s) t += static_cast<float>(v);
        const float a = t / static_cast<float>(parts);
        for (int i = 1; i <= parts - 1 && n > 1; ++i) {
            int j = 1;
            double p = 0.0;
            for (;;) {
                if (p + s[static_cast<std::size_t>(j)] > static_cast<double>(i) * a) {
                    cut[static_cast<std::size_t>(i - 1)] = j;
                    break;
                }
                p += s[static_cast<std::size_t>(j - 1)];
                j += 1;
                if (j > n - 1) break;
            }
        }
        int start = cols ? bc1 : br1;
        for (int i = 1; i <= parts; ++i) {
            const int end = (cols ? bc1 : br1) - 1 + cut[static_cast<std::size_t>(i - 1)];
            if (cols) {
                run(start, end, br1, br2, level);
            } else {
                run(bc1, bc2, start, end, level);
            }
            start = end + 1;
        }
    }
};

// A process grid of the default method: process columns and rows.
struct ProcessGrid {
    int cols = 0;
    int rows = 0;
};

// The grid with D processes along the shorter side of the interior of M
// columns and O rows.
ProcessGrid grid_along_shorter_side(int D, int np, int m, int o) {
    return m < o ? ProcessGrid{D, np / D} : ProcessGrid{np / D, D};
}

// The default method hands out the interior rows and columns, and the edge
// boxes take the border of NOVL lines besides: a process row or column
// given no interior line would get a box of the border alone, which is the
// first box's too. Every process row and column needs one.
bool grid_fits(const ProcessGrid& g, int m, int o) { return g.cols <= m && g.rows <= o; }

// The process grid of the default method for NP processes on an interior
// of M columns and O rows: from the guess D of processes along the shorter
// side, the divisors of NP in the order D, D + 1, D - 1, D - 2, D + 2,
// D - 3, ...; the first whose grid fits. None (0 columns) when no grid of
// NP processes fits, which is always so when the interior has fewer cells
// than there are processes.
ProcessGrid fitting_process_grid(int np, int m, int o) {
    const long long q = static_cast<long long>(m) * o / np;
    if (q < 1) return {};
    const int s = static_cast<int>(std::sqrt(static_cast<float>(q)));
    const int D = std::max(std::min(m, o) / std::max(s, 1), 1);
    auto fits = [&](int d, ProcessGrid& out) {
        if (d < 1 || d > np || np % d != 0) return false;
        out = grid_along_shorter_side(d, np, m, o);
        return grid_fits(out, m, o);
    };
    ProcessGrid g;
    if (fits(D, g) || fits(D + 1, g) || fits(D - 1, g)) return g;
    for (int d = 2; D - d >= 1 || D + d <= np; ++d) {
        if (fits(D - d, g) || fits(D + d, g)) return g;
    }
    return {};
}

// The largest process count below NP for which some process grid fits an
// interior of M columns and O rows (1 at least: one process holds any grid).
int largest_fitting_count(int np, int m, int o) {
    for (int n = np - 1; n > 1; --n) {
        for (int a = 1; a <= n && a <= m; ++a) {
            if (n % a == 0 && n / a <= o) return n;
        }
    }
    return 1;
}

// No process grid of the default method gives every process a column and a
// row of its own: the grid cannot be run on that many processes. Every
// process finds this alike; the reason names the grid, the overlap and the
// count that would fit, and the stop names the VUV file with the line of the
// PARTOPT that chose the default method (the file alone where no line gave
// it): the file read last is the discretization.
[[noreturn]] void refuse_default_grid(int np, int m, int o) {
    const std::string text = " STOP. grid too small for " + std::to_string(np) + " processes: " +
                             std::to_string(GNCOL) + " columns and " + std::to_string(GNROW) +
                             " rows with an overlap of " + std::to_string(NOVL) +
                             " give no process grid in which every process has a column and a row of its own;" +
                             " the largest count below " + std::to_string(np) + " that fits is " +
                             std::to_string(largest_fitting_count(np, m, o));
    vuv7mpi_stop::vuv_option_error(MYRANK == 0 ? text : " ", "PARTOPT", PARTOPT, VUVLINE.PARTOPT);
}

// The VUV file sizes the whole grid's widths and heights by its GNCOL and
// GNROW, and the partitioned run takes them from it: a grid the
// discretization gives otherwise is another model's, and its cells would
// get widths that are not theirs. Every process finds this alike.
void refuse_vuv_grid_unlike(int NCOL, int NROW) {
    struct Size {
        const char* option;
        int vuv;
        long long line;
        const char* dis;
        int value;
    };
    for (const Size& z : {Size{"GNCOL", VUVGNCOL, VUVLINE.GNCOL, "NCOL", NCOL},
                          Size{"GNROW", VUVGNROW, VUVLINE.GNROW, "NROW", NROW}}) {
        if (z.vuv == 0 || z.vuv == z.value) continue;
        const std::string dis = fio::last_input_place().file;
        vuv7mpi_stop::vuv_option_error(MYRANK == 0 ? " STOP. the VUV file gives the grid " + std::string(z.option) + " " +
                                                         std::to_string(z.vuv) + ", the discretization " +
                                                         (dis.empty() ? std::string() : dis + " ") + z.dis + " " +
                                                         std::to_string(z.value)
                                                   : " ",
                                       z.option, z.vuv, z.line);
    }
}

void write_table(int IOUT) {
    if (MYRANK != 0) return;
    vuv7mpiutl::listing_line(IOUT, " Number of MPI processes: " + text_fields::iw(NRPROC, 3));
    vuv7mpiutl::listing_line(IOUT, " implicit solver: overlap of " + text_fields::iw(NOVLAPIMPSOL, 2) + " cells");
    for (int p = 1; p <= NRPROC; ++p) {
        std::string line = " p" + rank3(p - 1) + " : ";
        for (int kind = 1; kind <= 2; ++kind) {
            line += text_fields::iw(PARTNCOL(p, kind), 4) + " " + text_fields::iw(PARTNROW(p, kind), 4) + " " + text_fields::iw(PARTNODES(p, kind), 7);
            line += " " + text_fields::iw(PARTIC1(p, kind), 4) + " " + text_fields::iw(PARTIC2(p, kind), 4) + " " + text_fields::iw(PARTIR1(p, kind), 4) +
                    " " + text_fields::iw(PARTIR2(p, kind), 4);
            line += kind == 1 ? " | " : " ";
        }
        vuv7mpiutl::listing_line(IOUT, line);
    }
}

}  // namespace

void VUV7MPISETGNODES(int NCOL, int NROW, int NLAY) {
    if (MPIPAR == 0) return;
    GNCOL = NCOL;
    GNROW = NROW;
    GNLAY = NLAY;
    GNODES = NCOL * NROW * NLAY;
}

std::vector<int> VUV7MPIPRIMEFACTORS(int N) {
    std::vector<int> f;
    int n = N;
    for (int d = 2; n > 1;) {
        if (n % d == 0) {
            f.push_back(d);
            n /= d;
        } else {
            d += 1;
        }
    }
    return f;
}

void VUV7MPIMINMAX(int NPROWS, int NPCOLS, std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1,
                   std::vector<int>& IR2, const std::vector<int>& NCOLS, const std::vector<int>& NROWS) {
    const int np = NPROWS * NPCOLS;
    sized(IC1, np);
    sized(IC2, np);
    sized(IR1, np);
    sized(IR2, np);
    auto idx = [&](int i, int j) { return static_cast<std::size_t>((i - 1) * NPCOLS + j - 1); };
    for (int i = 1; i <= NPROWS; ++i) {
        int sum = 0;
        for (int j = 1; j <= NPCOLS; ++j) {
            IC1[idx(i, j)] = sum + 1;
            sum += NCOLS[idx(i, j)];
            IC2[idx(i, j)] = sum;
        }
    }
    for (int j = 1; j <= NPCOLS; ++j) {
        int sum = 0;
        for (int i = 1; i <= NPROWS; ++i) {
            IR1[idx(i, j)] = sum + 1;
            sum += NROWS[idx(i, j)];
            IR2[idx(i, j)] = sum;
        }
    }
}

void VUV7MPIPARTDEF(std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1, std::vector<int>& IR2) {
    const int np = NRPROC;
    // An overlap wider than half the grid leaves no interior (taken in 64
    // bits: the width is the file's, up to the end of the int range).
    const int m = static_cast<int>(std::max(GNCOL - 2LL * NOVL, 1LL));
    const int o = static_cast<int>(std::max(GNROW - 2LL * NOVL, 1LL));
    const ProcessGrid g = fitting_process_grid(np, m, o);
    if (g.cols == 0) refuse_default_grid(np, m, o);
    const int npcols = g.cols;
    const int nprows = g.rows;
    std::vector<int> w(static_cast<std::size_t>(np));
    std::vector<int> h(static_cast<std::size_t>(np));
    int rows_left = o;
    for (int i = 1; i <= nprows; ++i) {
        const int hi = rows_left / (nprows - i + 1);
        rows_left -= hi;
        int cols_left = m;
        for (int j = 1; j <= npcols; ++j) {
            const int wj = cols_left / (npcols - j + 1);
            cols_left -= wj;
            const auto p = static_cast<std::size_t>((i - 1) * npcols + j - 1);
            w[p] = wj;
            h[p] = hi;
        }
    }
    VUV7MPIMINMAX(nprows, npcols, IC1, IC2, IR1, IR2, w, h);
    for (std::size_t p = 0; p < static_cast<std::size_t>(np); ++p) {
        const int c1 = IC1[p];
        const int c2 = IC2[p];
        const int r1 = IR1[p];
        const int r2 = IR2[p];
        IC1[p] = c1 == 1 ? 1 : c1 + NOVL;
        IC2[p] = c2 == m ? GNCOL : c2 + NOVL;
        IR1[p] = r1 == 1 ? 1 : r1 + NOVL;
        IR2[p] = r2 == o ? GNROW : r2 + NOVL;
    }
}

void VUV7MPIPARTUSER(std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1, std::vector<int>& IR2) {
    const int nc = NRPROC_NCOL;
    const int nr = NRPROC_NROW;
    NRPROC_COL.resize(static_cast<std::size_t>(nc) + 1, 0);
    NRPROC_ROW.resize(static_cast<std::size_t>(nr) + 1, 0);
    NRPROC_COL[static_cast<std::size_t>(nc)] = GNCOL + 1;
    NRPROC_ROW[static_cast<std::size_t>(nr)] = GNROW + 1;
    std::vector<int> w(static_cast<std::size_t>(nc * nr));
    std::vector<int> h(static_cast<std::size_t>(nc * nr));
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            const auto p = static_cast<std::size_t>((i - 1) * nc + j - 1);
            w[p] = NRPROC_COL[static_cast<std::size_t>(j)] - NRPROC_COL[static_cast<std::size_t>(j - 1)];
            h[p] = NRPROC_ROW[static_cast<std::size_t>(i)] - NRPROC_ROW[static_cast<std::size_t>(i - 1)];
        }
    }
    VUV7MPIMINMAX(nr, nc, IC1, IC2, IR1, IR2, w, h);
    if (MYRANK == 0) {
        vuv7mpi_stop::console(fio::list_record({"--->", nr, nc}));
        for (int v : NRPROC_COL) vuv7mpi_stop::console(fio::list_record({"==", v}));
        for (int v : NRPROC_ROW) vuv7mpi_stop::console(fio::list_record({"==", v}));
        for (std::size_t p = 0; p < w.size(); ++p) vuv7mpi_stop::console(fio::list_record({w[p], h[p]}));
    }
}

void VUV7MPIPARTBAL(std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1, std::vector<int>& IR2) {
    // Nothing gives a load per cell before the grid is read, so every cell of
    // the grid counts once: the starts balance cells.
    std::vector<long long> cc(static_cast<std::size_t>(GNCOL));
    std::vector<long long> rc(static_cast<std::size_t>(GNROW));
    for (int j = 1; j <= GNCOL; ++j) cc[static_cast<std::size_t>(j - 1)] = static_cast<long long>(j) * GNROW;
    for (int i = 1; i <= GNROW; ++i) rc[static_cast<std::size_t>(i - 1)] = static_cast<long long>(i) * GNCOL;
    if (rc.back() != cc.back()) {
        vuv7mpi_stop::console(" Program error partopt 2");
        vuv7mpi_stop::error(" ");
    }
    std::vector<int> cs;
    std::vector<int> rs;
    balanced_starts(cc, NRPROC_NCOL, GNCOL, cs);
    balanced_starts(rc, NRPROC_NROW, GNROW, rs);
    const int nc = NRPROC_NCOL;
    const int nr = NRPROC_NROW;
    std::vector<int> w(static_cast<std::size_t>(nc * nr));
    std::vector<int> h(static_cast<std::size_t>(nc * nr));
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            const auto p = static_cast<std::size_t>((i - 1) * nc + j - 1);
            w[p] = cs[static_cast<std::size_t>(j)] - cs[static_cast<std::size_t>(j - 1)];
            h[p] = rs[static_cast<std::size_t>(i)] - rs[static_cast<std::size_t>(i - 1)];
        }
    }
    VUV7MPIMINMAX(nr, nc, IC1, IC2, IR1, IR2, w, h);
}

void VUV7MPIPARTUSER2(std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1, std::vector<int>& IR2) {
    sized(IC1, NRPROC);
    sized(IC2, NRPROC);
    sized(IR1, NRPROC);
    sized(IR2, NRPROC);
    for (int p = 1; p <= NRPROC; ++p) {
        const auto u = static_cast<std::size_t>(p - 1);
        IC1[u] = PARTBOX(1, p);
        IC2[u] = PARTBOX(2, p);
        IR1[u] = PARTBOX(3, p);
        IR2[u] = PARTBOX(4, p);
    }
}

void VUV7MPIPARTRCB(std::vector<int>& IC1, std::vector<int>& IC2, std::vector<int>& IR1, std::vector<int>& IR2,
                    int NCOL, int NROW, const float* LOAD, float NODATA) {
    const int np = std::max(NRPROC, 1);
    sized(IC1, np);
    sized(IC2, np);
    sized(IR1, np);
    sized(IR2, np);
    Rcb rcb{NCOL, NROW, LOAD, NODATA, VUV7MPIPRIMEFACTORS(np), 0, &IC1, &IC2, &IR1, &IR2};
    rcb.run(1, NCOL, 1, NROW, 0);
}

void VUV7MPIPART(int NCOL, int NROW, int NLAY, int IUPKS, int IOUT) {
    if (MPIPAR == 0) return;
    refuse_vuv_grid_unlike(NCOL, NROW);
    GNCOL = NCOL;
    GNROW = NROW;
    GNLAY = NLAY;
    GNODES = NCOL * NROW * NLAY;
    // A second grid (another submodel) rebuilds everything below.
    LXCHINIT = false;

    std::vector<int> ic1;
    std::vector<int> ic2;
    std::vector<int> ir1;
    std::vector<int> ir2;
    switch (std::abs(PARTOPT)) {
        case 0: VUV7MPIPARTDEF(ic1, ic2, ir1, ir2); break;
        case 1: VUV7MPIPARTUSER(ic1, ic2, ir1, ir2); break;
        case 2: VUV7MPIPARTBAL(ic1, ic2, ir1, ir2); break;
        case 3: VUV7MPIPARTUSER2(ic1, ic2, ir1, ir2); break;
        default:
            // No method exists for these options; a run without boxes would
            // only fail later and less clearly.
            if (MYRANK == 0) {
                vuv7mpi_stop::console(fio::list_record({"STOP. partopt", PARTOPT, "has no partition method."}));
            }
            vuv7mpi_stop::error(" ");
    }
    check_boxes(ic1, ic2, ir1, ir2);
    check_overlap(ic1, ic2, ir1, ir2, IUPKS);
    // The rings below are listed with the stencil: one the exchange cannot
    // take stops here, naming the VUV file rather than the grid's.
    if (STENIMPSOL != 1 && STENIMPSOL != 2) {
        vuv7mpi_stop::vuv_option_error(MYRANK == 0 ? fio::list_record({"STOP. invalid stencil:", STENIMPSOL}) : " ",
                                       "STENIMPSOL", STENIMPSOL, VUVLINE.STENIMPSOL);
    }

    for (vesk::Array<int, 2>* a : {&PARTIC1, &PARTIC2, &PARTIR1, &PARTIR2, &PARTNCOL, &PARTNROW, &PARTNODES}) {
        a->allocate(NRPROC, 2);
    }
    for (int p = 1; p <= NRPROC; ++p) {
        const auto u = static_cast<std::size_t>(p - 1);
        PARTIC1(p, 1) = ic1[u];
        PARTIC2(p, 1) = ic2[u];
        PARTIR1(p, 1) = ir1[u];
        PARTIR2(p, 1) = ir2[u];
        PARTIC1(p, 2) = static_cast<int>(std::max(ic1[u] - static_cast<long long>(NOVL), 1LL));
        PARTIC2(p, 2) = static_cast<int>(std::min(ic2[u] + static_cast<long long>(NOVL), static_cast<long long>(GNCOL)));
        PARTIR1(p, 2) = static_cast<int>(std::max(ir1[u] - static_cast<long long>(NOVL), 1LL));
        PARTIR2(p, 2) = static_cast<int>(std::min(ir2[u] + static_cast<long long>(NOVL), static_cast<long long>(GNROW)));
        for (int k = 1; k <= 2; ++k) {
            PARTNCOL(p, k) = PARTIC2(p, k) - PARTIC1(p, k) + 1;
            PARTNROW(p, k) = PARTIR2(p, k) - PARTIR1(p, k) + 1;
            PARTNODES(p, k) = PARTNCOL(p, k) * PARTNROW(p, k) * GNLAY;
        }
    }
    write_table(IOUT);
    if (VERBOSE == 1) vuv7mpi_stop::planned_end();

    const int nmax = 2 * (GNCOL + GNROW);
    std::vector<int> list(static_cast<std::size_t>(2 * nmax));
    std::array<int, 8> iside{};
    int n = 0;

    // Neighbours are the processes that own a cell of any overlap ring, not
    // only of the first: a box thinner than the overlap lets the owner of the
    // outer rings lie beyond it, and its cells must be exchanged too.
    NBMAT.allocate(NRPROC, NRPROC);
    for (int p = 1; p <= NRPROC; ++p) {
        for (int k = 1; k <= NOVL; ++k) {
            VUV7MPIGETOVERLAP(PARTIC1(p, 1), PARTIC2(p, 1), PARTIR1(p, 1), PARTIR2(p, 1), vuv7mpi_ring_stencil(k), k,
                              list.data(), nmax, n, iside);
            for (int q = 1; q <= NRPROC; ++q) {
                if (NBMAT(p, q) != 0) continue;
                for (int i = 0; i < n; ++i) {
                    const int c = std::abs(list[static_cast<std::size_t>(i)]);
                    const int r = std::abs(list[static_cast<std::size_t>(nmax + i)]);
                    if (VUV7MPIGNODEINPART(c, r, PARTIC1(q, 1), PARTIC2(q, 1), PARTIR1(q, 1), PARTIR2(q, 1))) {
                        NBMAT(p, q) = 1;
                        break;
                    }
                }
            }
        }
    }

    VUV7MPIGETOVERLAP(PARTIC1(MYPROC, 1), PARTIC2(MYPROC, 1), PARTIR1(MYPROC, 1), PARTIR2(MYPROC, 1), -STENIMPSOL,
                      NOVL, list.data(), nmax, n, iside);
    NRINGNOD = GNLAY * n;
    IRINGNOD.allocate(std::max(NRINGNOD, 0));
    for (int l = 1; l <= GNLAY; ++l) {
        for (int k = 1; k <= n; ++k) {
            const int c = list[static_cast<std::size_t>(k - 1)];
            const int r = list[static_cast<std::size_t>(nmax + k - 1)];
            const int loc = VUV7MPIG2LNODE(std::abs(c), std::abs(r), l);
            IRINGNOD((l - 1) * n + k) = (c < 0 || r < 0) ? -loc : loc;
        }
    }

    const int nloc = PARTNODES(MYPROC, 2);
    IRINGMARK.assign(static_cast<std::size_t>(std::max(nloc, 0)), 0);
    for (int i = 1; i <= NRINGNOD; ++i) IRINGMARK[static_cast<std::size_t>(std::abs(IRINGNOD(i)) - 1)] = 1;
}
