// Line-coded barriers: polyline files laid onto cell faces, merged per layer
// into one barrier value per face, and written back as export files.
#include "rdrs_lcd.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"
#include "listing_out.hpp"
#include "rdrs_gen.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vesk_utl_units.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpiutl.hpp"

namespace {

constexpr float kNone = FLT_MAX;  // no line elevation next to a cell
constexpr const char* kLabel = "                     LCD";

// One candidate barrier: a face in a layer with the value of its entry and
// the part of the layer the barrier covers (-1 for an explicit layer).
struct Candidate {
    // Cell (r1, c1) lies west or north of the face and (r2, c2) east or south of it, so equal
    // columns mean a south face.
    int k, r1, c1, r2, c2;
    float value, fraction;
    // Number of the list entry the candidate comes from. The elevations on the next line stay 0
    // for an explicit layer.
    int system;
    float ztop, zbot, btop, bbot;
};

// The nodes of the endpoints of the previous step.
int prev_j1 = 0, prev_i1 = 0, prev_j2 = 0, prev_i2 = 0;

// Fraction of layer k that the barrier between two cells covers, with the
// layer's and the barrier's top and bottom there.
float getdz(const GLOBAL::GLOBAL_DATA& G, const vesk::Array<float, 2>& bartop, const vesk::Array<float, 2>& barbot,
            int c1, int r1, int c2, int r2, int k, float& zt, float& zb, float& bt, float& bb) {
    // Averages the two cells, or takes the one that has a line elevation. If neither has one the
    // result is kNone for top and bottom alike, which makes the overlap below negative and the
    // fraction 0.
    auto pick = [](float a, float b) { return a == kNone ? b : (b == kNone ? a : (a + b) * 0.5f); };
    bt = pick(bartop(c1, r1), bartop(c2, r2));
    bb = pick(barbot(c1, r1), barbot(c2, r2));
    zt = 0.0f;
    zb = 0.0f;
    // With an inactive cell on either side there is no flow to hinder, so the barrier covers
    // nothing here.
    if (G.IBOUND(c1, r1, k) == 0 || G.IBOUND(c2, r2, k) == 0) return 0.0f;
    // The top and bottom of layer k whatever confining beds lie between the
    // layers.
    zt = (G.ZBOT(c1, r1, G.LAYBOT(k) - 1) + G.ZBOT(c2, r2, G.LAYBOT(k) - 1)) * 0.5f;
    zb = (G.ZBOT(c1, r1, G.LAYBOT(k)) + G.ZBOT(c2, r2, G.LAYBOT(k))) * 0.5f;
    // Overlap of barrier and layer: a layer from 10 to 0 with a barrier from 8 to 3 overlaps by 5
    // and gives 0.5. A line at a single level inside a layer with thickness overlaps by 0 and is
    // dropped by RDLCD.
    const float d = std::min(bt, zt) - std::max(bb, zb);
    if (d < 0.0f) return 0.0f;
    // A layer without thickness that the barrier touches counts as fully covered, which also
    // avoids a division by zero.
    return zt - zb > 0.0f ? d / (zt - zb) : 1.0f;
}

// The export files of one layer.
struct Export {
    int gen = 0;
    int dat = 0;
    // Faces written so far. It numbers the records and decides at the end of RDLCD whether the two
    // files are kept.
    int count = 0;
    std::string gen_name, dat_name;
};

std::string fixed(double v) { return listing_out::edit("(F15.3)", {v}); }

void HFB1EXPORT_WRITEGEN(int IDIR, Export& x, int c, int r, float vc, float vl, float f, int sys, float t, float b,
                         bool resis) {
    // IDIR 1 draws the south face of cell (c, r), 2 its east face; this is the reverse of the face
    // index in the masks, and merge converts it. Another value returns before a number is used up.
    if (IDIR != 1 && IDIR != 2) return;
    using namespace LCDMODULE;
    ++x.count;
    const double xw = LCDXEDGE(c - 1), xe = LCDXEDGE(c), yn = LCDYEDGE(r - 1), ys = LCDYEDGE(r);
    // The same number goes to both files and ties the values in the .dat file to the shape in the
    // .gen file.
    const std::string no = text_fields::iw(x.count, 10);
    listing_out::line(x.dat, resis ? no + listing_out::edit("(3(1X,E15.7),I10)", {vc, vl, f, sys})
                                   : no + listing_out::edit("(1X,E15.7,I10)", {vc, sys}));
    listing_out::line(x.gen, no);
    // With a height the face is drawn as an upright rectangle, the first point repeated to close
    // it. Barriers of explicit layers alone arrive with t and b both 0 and become a line of two
    // points.
    if (resis && t > b) {
        auto p3 = [&](double px, double py, double pz) {
            listing_out::line(x.gen, fixed(px) + "," + fixed(py) + "," + fixed(pz));
        };
        if (IDIR == 1) {
            p3(xw, ys, t);
            p3(xe, ys, t);
            p3(xe, ys, b);
            p3(xw, ys, b);
            p3(xw, ys, t);
        } else {
            p3(xe, yn, t);
            p3(xe, ys, t);
            p3(xe, ys, b);
            p3(xe, yn, b);
            listing_out::line(x.gen, listing_out::edit("(G15.7,',',G15.7,',',G15.7)", {xe, yn, static_cast<double>(t)}));
        }
    } else {
        auto p2 = [&](double px, double py) { listing_out::line(x.gen, fixed(px) + "," + fixed(py)); };
        if (IDIR == 1) {
            p2(xw, ys);
            p2(xe, ys);
        } else {
            p2(xe, yn);
            p2(xe, ys);
        }
    }
    listing_out::line(x.gen, "end");
}

// Merges the candidates per layer into one value per face, exports the faces
// and returns them as barriers (layer, row, column, row, column, value,
// system).
std::vector<std::array<float, 7>> merge(const std::vector<Candidate>& cand, int nlay, std::vector<Export>& exports,
                                        bool resis) {
    using namespace LCDMODULE;
    const int nc = LCDNCOL;
    const int nr = LCDNROW;
    // The third index is the face: 1 east, 2 south.
    vesk::Array<signed char, 3> mask;
    mask.allocate(nc, nr, 2);
    vesk::Array<float, 2> val, frac, top, bot;
    val.allocate(nc, nr);
    frac.allocate(nc, nr);
    top.allocate(nc, nr);
    bot.allocate(nc, nr);
    // Wide enough for every entry number of a list.
    vesk::Array<int, 2> sys;
    sys.allocate(nc, nr);
    std::vector<std::array<float, 7>> out;
    for (int k = 1; k <= nlay; ++k) {
        mask.fill(0);
        val.fill(0.0f);
        frac.fill(0.0f);
        sys.fill(0);
        // Start values beyond any real elevation, so the first candidate replaces them in the max
        // and min below.
        top.fill(-1.0E11f);
        bot.fill(1.0E11f);
        // Holds for the whole layer: one candidate with a fraction makes the output loop read val
        // as F / C for its faces.
        bool fraction_mode = false;
        for (const Candidate& n : cand) {
            if (n.k != k) continue;
            const float v = n.value;
            const float f = n.fraction;
            // A negative value is left out before the mask is set, so by itself it creates no
            // face.
            if (v < 0.0f) continue;
            mask(n.c1, n.r1, n.c1 == n.c2 ? 2 : 1) = 1;
            if (f > 0.0f) fraction_mode = true;
            float& F = frac(n.c1, n.r1);
            float& C = val(n.c1, n.r1);
            // A face whose depth is used up takes no more fractions. Candidates come in order of
            // entry, so earlier entries claim the depth first.
            if (f >= 0.0f && F >= 1.0f) continue;
            // Limits the part to what is still free: with F at 0.7 a fraction of 0.5 counts for
            // 0.3. An explicit layer counts in full.
            const float w = f < 0.0f ? 1.0f : std::min(f, 1.0f - F);
            // The system number follows the strongest contribution: the first candidate sets it, a
            // later one takes over if its value exceeds the value merged so far.
            if (C <= 0.0f) {
                sys(n.c1, n.r1) = n.system;
            } else if (f > 0.0f ? v > F / C : v > C) {
                sys(n.c1, n.r1) = n.system;
            }
            // Explicit layers do not add up; the largest value holds.
            if (f <= 0.0f) {
                C = std::max(C, v);
            } else if (n.ztop - n.zbot > 0.5f) {
                // In a thicker layer C sums part over value, so F / C is a harmonic mean: 100 over
                // 0.4 and 200 over 0.6 give 0.004 + 0.003 = 0.007, and 1 / 0.007 is about 142.9.
                C = C + w / v;
            } else {
                // In a thin layer the values are averaged by part. F / C gives back the sum of
                // value times part so far: 100 over 0.4 gives 40, then 200 over 0.6 makes (40 +
                // 120) / 1, so C is 1 / 160. This needs F from before this candidate, hence the
                // update of F afterwards.
                const float a = C > 0.0f ? F / C : 0.0f;
                C = 1.0f / ((a + v * w) / (w + F));
            }
            // The -1 of an explicit layer fills the face through fabs, so later fractions are
            // skipped there while later explicit values are still compared.
            F = std::min(1.0f, std::fabs(f) + F);
            top(n.c1, n.r1) = std::max({top(n.c1, n.r1), top(n.c2, n.r2), n.btop});
            bot(n.c1, n.r1) = std::min({bot(n.c1, n.r1), bot(n.c2, n.r2), n.bbot});
        }
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                // The last column has no east neighbour and the last row no south neighbour, so
                // their outer faces yield no barrier.
                for (int face = 1; face <= 2; ++face) {
                    // East face first, then south face.
                    if (face == 1 && !(c < nc && mask(c, r, 1) != 0)) continue;
                    if (face == 2 && !(r < nr && mask(c, r, 2) != 0)) continue;
                    const float F = frac(c, r);
                    const float C = val(c, r);
                    const float vc = fraction_mode ? F / C : C;
                    // The uncovered part of the layer enters with the value 1: vc 100 over half
                    // the layer gives 1 / (0.005 + 0.5), about 1.98. A fully covered face keeps
                    // vc.
                    const float vl = F < 1.0f ? 1.0f / ((1.0f / vc) * F + (1.0f - F)) : vc;
                    HFB1EXPORT_WRITEGEN(face == 1 ? 2 : 1, exports[static_cast<std::size_t>(k - 1)], c, r, vc, vl, F,
                                        sys(c, r), top(c, r), bot(c, r), resis);
                    const float kf = static_cast<float>(k);
                    if (face == 1) {
                        out.push_back({kf, float(r), float(c), float(r), float(c + 1), vl, float(sys(c, r))});
                    } else {
                        out.push_back({kf, float(r), float(c), float(r + 1), float(c), vl, float(sys(c, r))});
                    }
                }
            }
        }
    }
    return out;
}

}  // namespace

// Copies the grid geometry once per run; later calls return at the flag. RDLCD sizes its arrays
// with the result and RDRS_RDDATA_GEN refuses to work before it, so it has to come first.
void INITLCD() {
    using namespace LCDMODULE;
    if (!LCDFIRST) return;
    LCDFIRST = false;
    const auto& G = *GLOBAL::g;
    const GWFMETMODULE::GWFMETMODULE_DATA* M = GWFMETMODULE::g;
    if (G.IPKUNIT(M_GV2005_IU::IUMET) <= 0 || M == nullptr) {
        listing_out::master("Error: lcd file, please activate met package.");
        USTOP(" ");
    }
    // The lines are in world coordinates, so without an origin and the edges derived from it they
    // cannot be laid on the grid.
    if (!M->COORD_XLL || !M->COORD_YLL || !M->XEDGE.allocated() || !M->YEDGE.allocated()) {
        listing_out::master("Error: lcd file can only be used with xll and yll");
        USTOP(" ");
    }
    LCDCS = G.DELR(1);
    // One process holds the whole grid.
    LCDNCOL = G.NUMCOL;
    LCDNROW = G.NUMROW;
    LCDXEDGE.allocate({0, LCDNCOL});
    LCDYEDGE.allocate({0, LCDNROW});
    for (int j = 0; j <= LCDNCOL; ++j) LCDXEDGE(j) = M->XEDGE(j);
    for (int i = 0; i <= LCDNROW; ++i) LCDYEDGE(i) = M->YEDGE(i);
    // An absent IEQ counts as 0, an equidistant grid; rasterise then cuts with the extent and one
    // cell size instead of the edge arrays.
    LCDIEQ = M->IEQ.value_or(0) == 0;
    if (LCDIEQ) {
        LCDXMIN = LCDXEDGE(0);
        LCDXMAX = LCDXMIN + LCDNCOL * LCDCS;
        // Row edges run from north to south, so edge 0 is the maximum: 1000 with 10 rows of 25
        // gives a minimum of 750.
        LCDYMAX = LCDYEDGE(0);
        LCDYMIN = LCDYMAX - LCDNROW * LCDCS;
    }
}

// Turns the step between two successive pieces of a line into cell faces. Each piece is first
// snapped to a corner of its cell; the leg between the two corners then follows the grid. JC and
// IR return the cells on both sides: entries 0 and 1 for a south face, 2 and 3 for an east face, 0
// where there is none.
void HFBGETFACES(int IC1, int IC2, int IR1, int IR2, int ICODE1, int ICODE2, vesk::Array<signed char, 3>& FACEMASK,
                 int NROW, int NCOL, int (&JC)[4], int (&IR)[4]) {
    // A node is a pair of edge indices, 0 being the west or north edge of the grid. Cell column 5,
    // row 3 gives (4, 2) for code 1 and (5, 3) for code 3.
    auto node = [](int ic, int ir, int code, int& j, int& i) {
        if (code < 1 || code > 4) return;
        j = code == 1 || code == 4 ? ic - 1 : ic;
        i = code == 1 || code == 2 ? ir - 1 : ir;
    };
    // A corner code outside 1 to 4 leaves the node of the previous call in place. This state lasts
    // between calls, so the order of the calls matters.
    int j1 = prev_j1, i1 = prev_i1, j2 = prev_j2, i2 = prev_i2;
    node(IC1, IR1, ICODE1, j1, i1);
    node(IC2, IR2, ICODE2, j2, i2);
    prev_j1 = j1;
    prev_i1 = i1;
    prev_j2 = j2;
    prev_i2 = i2;
    for (int n = 0; n < 4; ++n) JC[n] = IR[n] = 0;
    // Both pieces snap to the same corner: no leg, and the zeros just set tell the caller so.
    if (j1 == j2 && i1 == i2) return;
    auto mark = [&](int c, int r, int face) {
        if (c >= 1 && c <= NCOL && r >= 1 && r <= NROW) FACEMASK(c, r, face) = 1;
    };
    auto south = [&](int c, int r) {
        JC[0] = c;
        IR[0] = r;
        JC[1] = c;
        IR[1] = r + 1;
        mark(c, r, 2);
    };
    auto east = [&](int c, int r) {
        JC[2] = c;
        IR[2] = r;
        JC[3] = c + 1;
        IR[3] = r;
        mark(c, r, 1);
    };
    // A node on the west or north edge of the grid (index 0) still ends the
    // faces of the first column or row: a line drawn in from beyond the grid
    // closes the faces of every cell it crosses. Only a leg that lies on
    // that edge itself (column edge 0, row edge 0) is no face between cells.
    if (i1 == i2) {
        // From node (4, 2) to (5, 2) the leg is the south face of column 5, row 2.
        if (i1 > 0) south(std::max(j1, j2), i1);
    } else if (j1 == j2) {
        // From node (4, 2) to (4, 3) the leg is the east face of column 4, row 3.
        if (j1 > 0) east(j1, std::max(i1, i2));
    } else {
        // A diagonal step becomes two joined legs: along the western node's column edge, then
        // along the eastern node's row edge. From (4, 2) to (5, 3) these are the east face of
        // column 4, row 3 and the south face of column 5, row 3.
        if (std::min(j1, j2) > 0) east(std::min(j1, j2), std::max(i1, i2));
        const int ih = j1 > j2 ? i1 : i2;
        if (ih > 0) south(std::max(j1, j2), ih);
    }
}

void RDLCD(int& NBARIN, vesk::Array<float, 2>& BARLIST, int IBARFST, int NVAL, int& NBARCAP, int IU, int IOUT,
           const std::string& LABEL, int NCOL, int NROW, int NLAY) {
    (void)IBARFST;
    (void)LABEL;
    (void)NCOL;
    (void)NROW;
    using namespace LCDMODULE;
    // Has to precede the allocations below, which use LCDNCOL and LCDNROW.
    INITLCD();
    const auto& G = *GLOBAL::g;
    const bool resis = G.IPKUNIT(M_GV2005_IU::IULPF) > 0;
    int nlcd = 0;
    {
        fio::UnitRecordSource src(IU);
        std::string err;
        if (int e = fio::read_list(src, {&nlcd}, &err)) fio::fatal(IU, err.empty() ? fio::ios_text(e) : err);
    }
    const int nc = LCDNCOL;
    const int nr = LCDNROW;
    vesk::Array<float, 2> scratch;
    scratch.allocate(nc, nr);
    vesk::Array<signed char, 3> facemask;
    facemask.allocate(nc, nr, 2);
    vesk::Array<float, 2> bartop, barbot;
    bartop.allocate(nc, nr);
    barbot.allocate(nc, nr);

    std::vector<Export> exports(static_cast<std::size_t>(NLAY));
    for (int k = 1; k <= NLAY; ++k) {
        Export& x = exports[static_cast<std::size_t>(k - 1)];
        // Pads the layer to four digits, so layer 7 gives hfb_l0007. The min keeps the unsigned
        // subtraction from wrapping for longer numbers.
        std::string base = "hfb_l" + std::string(4 - std::min<std::size_t>(4, std::to_string(k).size()), '0') +
                           std::to_string(k);
        int len = static_cast<int>(base.size());
        VUV7MPIFNAME(base, len);
        x.gen_name = base + ".gen";
        x.dat_name = base + ".dat";
        VESK_UTL::VESK_UTL_OPENASC(x.gen, x.gen_name, "w");
        VESK_UTL::VESK_UTL_OPENASC(x.dat, x.dat_name, "w");
        listing_out::line(x.dat, resis ? "no,confined_resis,unconfined_resis,fraction,system" : "no,fraction,system");
    }

    // The line files are read once; the candidates are kept in the order of
    // entry, row, column, south face before east face, layer.
    std::vector<Candidate> cand;
    for (int e = 1; e <= nlcd; ++e) {
        int L = 0;
        float V = 0.0f;
        {
            fio::UnitRecordSource src(IU);
            std::string err;
            if (int ios = fio::read_list(src, {&L, &V}, &err)) fio::fatal(IU, err.empty() ? fio::ios_text(ios) : err);
        }
        // The values in scratch are not used afterwards; the loop below takes the lines from the
        // tables in RDRS_GEN.
        U2DREL(std::span<float>(scratch.data(), static_cast<std::size_t>(scratch.size())), kLabel, nr, nc, L, IU,
               IOUT);
        // Cleared per entry: a face crossed twice by one entry gives one candidate per layer,
        // while the same face in two entries gives separate candidates for merge.
        facemask.fill(0);
        if (L == 0) {
            bartop.fill(kNone);
            barbot.fill(kNone);
        }
        const auto& cells = RDRS_GEN::GENCELLS;
        const auto& idx = RDRS_GEN::GENSHAPEIDX;
        const int nshapes = idx.allocated() ? static_cast<int>(idx.ubound(1)) : 0;
        for (int l = 1; l <= nshapes; ++l) {
            // Pairs each cell with the one before it in the same shape. Counts of 0, 3, 5 give the
            // pairs 1-2 and 2-3, then 4-5; a shape with one cell gives none.
            for (int p = idx(l - 1) + 2; p <= idx(l); ++p) {
                if (cells(p - 1, 3) != cells(p, 3)) continue;
                int jc[4];
                int ir[4];
                HFBGETFACES(cells(p - 1, 1), cells(p, 1), cells(p - 1, 2), cells(p, 2), cells(p - 1, 4), cells(p, 4),
                            facemask, nr, nc, jc, ir);
                if (L != 0) continue;
                // Mean of the two levels, back from cm: 1200 and 1700 give 14.5.
                const float z = static_cast<float>(cells(p - 1, 5) + cells(p, 5)) * 0.5f / 100.0f;
                for (int n = 0; n < 4; ++n) {
                    // Passes over the zeros of unused slots and neighbours beyond the last row or
                    // column.
                    if (jc[n] < 1 || ir[n] < 1 || jc[n] > nc || ir[n] > nr) continue;
                    float& t = bartop(jc[n], ir[n]);
                    float& b = barbot(jc[n], ir[n]);
                    // The first level sets both ends; later ones widen the range, so lines of one
                    // entry at different depths together span the barrier.
                    if (t == kNone) {
                        t = z;
                        b = z;
                    } else {
                        t = std::max(t, z);
                        b = std::min(b, z);
                    }
                }
            }
        }
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                for (int face = 2; face >= 1; --face) {
                    // South face first, then east face.
                    if (face == 2 && !(r < nr && facemask(c, r, 2) != 0)) continue;
                    if (face == 1 && !(c < nc && facemask(c, r, 1) != 0)) continue;
                    const int c2 = face == 1 ? c + 1 : c;
                    const int r2 = face == 2 ? r + 1 : r;
                    // A positive L means that layer alone. Zero tries every layer and keeps those
                    // the barrier reaches; a negative L takes every layer in full, since the
                    // fraction stays -1.
                    const int k1 = L > 0 ? L : 1;
                    const int k2 = L > 0 ? L : NLAY;
                    // Counted in 64 bits: an entry's layer may be the last
                    // int, past which an int cannot step (its candidates then
                    // belong to no layer of the grid).
                    for (long long kk = k1; kk <= k2; ++kk) {
                        const int k = static_cast<int>(kk);
                        Candidate n{k, r, c, r2, c2, V, -1.0f, e, 0.0f, 0.0f, 0.0f, 0.0f};
                        if (L == 0) {
                            n.fraction = getdz(G, bartop, barbot, c, r, c2, r2, k, n.ztop, n.zbot, n.btop, n.bbot);
                            if (!(n.fraction > 0.0f)) continue;
                        }
                        cand.push_back(n);
                    }
                }
            }
        }
    }

    const auto faces = merge(cand, NLAY, exports, resis);
    // The list is rebuilt to exactly the merged faces, replacing what BARLIST held; one column is
    // allocated even when there are none.
    NBARCAP = static_cast<int>(faces.size());
    NBARIN = NBARCAP;
    BARLIST = vesk::Array<float, 2>();
    BARLIST.allocate(NVAL, std::max(NBARCAP, 1));
    for (int n = 1; n <= NBARCAP; ++n) {
        for (int v = 1; v <= 7 && v <= NVAL; ++v) BARLIST(v, n) = faces[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(v - 1)];
    }

    // Rank 0 (every serial run) removes the files of layers without faces.
    int rank = 0;
    VUV7MPIGETMYRANK(rank);
    if (rank != 0) {
        for (Export& x : exports) {
            // Every shape already has its own "end"; this further one closes the file, as the text
            // reader of gen files expects.
            if (x.count > 0) listing_out::line(x.gen, "end");
            fio::close(x.gen);
            fio::close(x.dat);
        }
        // The other ranks close their files before the barrier and rank 0 deletes after it, so no
        // file is removed while another rank still has it open.
        VUV7MPIBARRIER();
    } else {
        VUV7MPIBARRIER();
        for (Export& x : exports) {
            if (x.count == 0) {
                fio::close(x.gen, true);
                fio::close(x.dat, true);
            } else {
                listing_out::line(x.gen, "end");
                fio::close(x.gen);
                fio::close(x.dat);
            }
        }
    }
}
