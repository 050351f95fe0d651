// Segmented evapotranspiration package: option line and parameter input,
// stress-period input, formulation, budget and the per-grid records.
#include "gwf2ets7.hpp"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2areal7_internal.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "listing_out.hpp"
#include "lmt7_bnd.hpp"
#include "package_file.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"

namespace {

using GWFETSMODULE::GWFETSMODULE_DATA;
using bnd::iw;
using gwf2areal7::reuse_before_read;
using gwf2areal7::reusing;
using gwf2areal7::whole;
using gwf2ets7::kNoData;

// The store is handed GWFETSMODULE::g itself, so a routine reaches a grid's record through that
// pointer once SGWF2ETS7PNT has switched it.
grid_store::GridStore<GWFETSMODULE_DATA> ets_records{GWFETSMODULE::g};

// The leading blanks belong to the labels: they fill the budget label to 16 characters and the
// array labels to 24.
const std::string kEtsBudLabel = "     ET SEGMENTS";
const std::string kEtsSurfLabel = "       ET SURFACE (ETSS)";
const std::string kRateLabel = " EVAPOTRANS. RATE (ETSR)";
const std::string kDepthLabel = " EXTINCTION DEPTH (ETSX)";
const std::string kLayerLabel = "   ET LAYER INDEX (IETS)";
const std::string kPxdpLabel = "EXTINCT. DEP. PROPORTION";
const std::string kPetmLabel = "      ET RATE PROPORTION";

// Formulate and budget both choose the column's cell here, so with the same IBOUND they act on the
// same layer. A result of 0 means no cell, and callers must test for it before they use it as an
// index.
inline int ets_chosen_layer(const GWFETSMODULE_DATA& D, const vesk::Array<int, 3>& ibound, int nlay, int c, int r) {
    return gwf2areal7::et_layer(D.IETSOPT, D.IETS, ibound, nlay, c, r);
}

// The terms of column (j, i) at head h; no term where the column has no data.
inline gwf2ets7::Terms column_terms(const GWFETSMODULE_DATA& D, int j, int i, double h) {
    const float s = D.ETSS(j, i);
    const float x = D.ETSX(j, i);
    // Tested before the rate function, because with s = -9999 a head of 12 would count as above
    // the surface and draw the full rate. The empty Terms has kind 0 and q 0, so formulate adds
    // nothing and the budget records a zero flow.
    if (s == kNoData || x == kNoData || D.etsr_nodata(j, i) != 0) return {};
    // The tables are reached for k = 1 ... NUMSEG-1 only. Example with two segments, s = 100, x =
    // 10, PXDP 0.4, PETM 0.5 and h = 98: the depth 2 lies in the first segment (up to 4), the
    // slope is -0.5 c / 4 = -0.125 c, and q = -12.25 c + 11.5 c = -0.75 c.
    return gwf2ets7::rate_terms(
        D.ETSR(j, i), s, x, h, D.NUMSEG, [&](int k) { return D.PXDP(j, i, k); },
        [&](int k) { return D.PETM(j, i, k); });
}

}  // namespace

void SGWF2ETS7PSV(int IGRID) { ets_records.save(IGRID); }

// Must come before any use of GWFETSMODULE::g for this grid; otherwise the pointer still shows the
// record of the grid handled last.
void SGWF2ETS7PNT(int IGRID) { ets_records.point(IGRID); }

void GWF2ETS7DA(int IGRID) { ets_records.release(IGRID); }

// Fills the record handed out by fresh() and files it under IGRID as the last step, when the
// counts have been checked, the arrays sized and the parameters read.
void GWF2ETS7AR(int IN, int IGRID) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = ets_records.fresh();
    D.IETSPRT = 20;

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " ETS -- EVAPOTRANSPIRATION SEGMENTS PACKAGE, INPUT READ FROM UNIT " + iw(IN, 4));

    std::string line(gwf2areal7::kLine, ' ');
    // URDCOM passes over the comment lines at the head of the file and leaves the first data line
    // in the buffer.
    URDCOM(IN, IOUT, line);
    std::array<int, 4> head{0, 0, 0, 0};
    bnd::read_leading_ints(line, head, G.IFREE, IOUT, IN);
    D.IETSOPT = head[0];
    D.IETSBUD = head[1];
    D.NETSPAR = head[2];
    D.NUMSEG = head[3];

    if (D.IETSOPT < 1 || D.IETSOPT > 3) {
        listing_out::line(IOUT, " ILLEGAL ET OPTION CODE. SIMULATION ABORTING");
        bnd::stop_reading(IOUT, IN, "OPTION LINE");
    }
    gwf2areal7::echo_et_option(IOUT, D.IETSOPT, " OPTION 3 -- EVAPOTRANSPIRATION FROM UPPERMOST ACTIVE CELL", D.IETSBUD);
    package_file::check_budget_unit(D.IETSBUD, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (IETSCB)");

    // The rate function and the table sizes take one segment as the least, so zero and negative
    // counts end here.
    if (D.NUMSEG < 1) {
        listing_out::line(IOUT, " ERROR: EVAPOTRANSPIRATION RATE FUNCTION MUST CONTAIN AT");
        listing_out::line(IOUT, " LEAST ONE SEGMENT -- STOP EXECUTION (GWF2ETS7ALP)");
        bnd::stop_reading(IOUT, IN, "OPTION LINE");
    }
    if (D.NUMSEG == 1) {
        listing_out::line(IOUT, " EVAPOTRANSPIRATION RATE FUNCTION IS LINEAR");
    } else {
        listing_out::line(IOUT, " " + iw(D.NUMSEG, 5) + " SEGMENTS DEFINE EVAPOTRANSPIRATION RATE FUNCTION");
    }

    // Two tables hold every inner point of every column: a segment count
    // from a damaged option line must not size them beyond the memory.
    if (D.NUMSEG > 1) {
        // The leading 2 stands for PXDP and PETM: 200 columns, 100 rows and 5 segments need 2 x
        // 200 x 100 x 5 x 4 = 800,000 bytes. The column count in the message is widened before it
        // is multiplied, so it cannot overflow an int.
        bnd::check_table_size(IOUT, IN, {2, G.NUMCOL, G.NUMROW, D.NUMSEG}, static_cast<int>(sizeof(float)),
                              std::to_string(D.NUMSEG) + " segments in each of " +
                                  std::to_string(static_cast<long long>(G.NUMCOL) * G.NUMROW) + " columns",
                              "OPTION LINE");
    }
    D.ETSR.allocate(G.NUMCOL, G.NUMROW);
    D.ETSX.allocate(G.NUMCOL, G.NUMROW);
    D.ETSS.allocate(G.NUMCOL, G.NUMROW);
    if (D.NUMSEG > 1) {
        // Planes 1 ... NUMSEG-1 get values from the file. The last plane is never read, because
        // the last segment ends at depth proportion 1 and rate proportion 0 by definition.
        D.PXDP.allocate(G.NUMCOL, G.NUMROW, D.NUMSEG);
        D.PETM.allocate(G.NUMCOL, G.NUMROW, D.NUMSEG);
    } else {
        // With a single segment the linear branches are taken everywhere and neither table is
        // indexed, so one element each is enough.
        D.PXDP.allocate(1, 1, 1);
        D.PETM.allocate(1, 1, 1);
    }
    D.IETS.allocate(G.NUMCOL, G.NUMROW);
    D.etsr_nodata.allocate(G.NUMCOL, G.NUMROW);
    D.etsr_nodata.fill(0);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + iw(D.NETSPAR, 5) + " Evapotranspiration segments parameters");

    gwf2areal7::read_array_parameters(IN, IOUT, D.NETSPAR, "ETS");

    SGWF2ETS7PSV(IGRID);
}

// The arrays follow each other in the file in the order of the blocks below, so the blocks cannot
// be rearranged. A negative flag keeps the array of an earlier period and consumes no input for
// it.
void GWF2ETS7RP(int IN, int IGRID) {
    SGWF2ETS7PNT(IGRID);
    const auto& G = *GLOBAL::g;
    auto& D = *GWFETSMODULE::g;
    const int IOUT = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;

    // Several segments put the fifth flag on the line, so the fourth is then present under every
    // option. Option 1 with 3 segments reads 5 flags and ignores the fourth; option 2 with one
    // segment reads 4; option 3 with one segment reads 3.
    const std::size_t nflags = D.NUMSEG > 1 ? 5 : (D.IETSOPT == 2 ? 4 : 3);
    std::vector<int> flags(nflags, 0);
    // Free-form flags may run on over several lines.
    gwf2areal7::period_values(IN, G.IFREE, flags, true);
    const int IRDETSS = flags[0];
    const int IRDETSR = flags[1];
    const int IRDETSX = flags[2];
    const int IRDIETS = nflags >= 4 ? flags[3] : 0;
    const int IRDSEG = nflags == 5 ? flags[4] : 0;

    if (IRDETSS < 0) {
        reusing(IN, IOUT, "ETSS", D.etss_defined);
    } else {
        U2DREL(whole(D.ETSS), kEtsSurfLabel, nr, nc, 0, IN, IOUT);
        D.etss_defined = true;
    }

    if (IRDETSR < 0) {
        // A kept ETSR is already a volume rate.
        reusing(IN, IOUT, "ETSR", D.etsr_defined);
    } else {
        if (gwf2areal7::read_rate_array(D.ETSR, D.NETSPAR, IRDETSR, IN, IOUT, kRateLabel, "ETSR", "ETS", "GWF2ETS7RPSS",
                                        D.IETSPRT)) {
            // The marks must be taken before the scaling below: in a 100 by 50 cell -9999 becomes
            // -49,995,000 and can no longer be recognised.
            for (int i = 1; i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) D.etsr_nodata(j, i) = D.ETSR(j, i) == kNoData ? 1 : 0;
            }
        } else {
            // Marks left by an earlier period's array would otherwise go on switching off columns
            // that now have a rate.
            D.etsr_nodata.fill(0);
        }
        // Stays inside the new-read branch, since scaling a kept array would multiply it by the
        // cell area a second time.
        gwf2areal7::scale_by_cell_area(D.ETSR, G);
        D.etsr_defined = true;
    }

    if (IRDETSX < 0) {
        reusing(IN, IOUT, "ETSX", D.etsx_defined);
    } else {
        U2DREL(whole(D.ETSX), kDepthLabel, nr, nc, 0, IN, IOUT);
        D.etsx_defined = true;
    }

    if (D.IETSOPT == 2) {
        if (IRDIETS < 0) {
            reusing(IN, IOUT, "IETS", D.iets_defined);
        } else {
            U2DINT(whole(D.IETS), kLayerLabel, nr, nc, 0, IN, IOUT);
            // Layer 0: no evapotranspiration in the column.
            gwf2areal7::check_layer_array(D.IETS, G.NLAY, IOUT, IN, "IETS", 0);
            D.iets_defined = true;
        }
    }

    if (D.NUMSEG > 1) {
        if (IRDSEG < 0) {
            // One flag covers both tables because they are always read together.
            if (!D.seg_defined) reuse_before_read(IN, IOUT, "PXDP AND PETM");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " REUSING PXDP AND PETM FROM LAST STRESS PERIOD");
        } else {
            // Columns vary fastest in the tables, so plane k is one unbroken run of nc x nr values
            // from (1, 1, k) and can be filled in place. The file alternates the two arrays: PXDP
            // and PETM of point 1, then both of point 2, and so on.
            const auto plane_size = static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr);
            for (int k = 1; k < D.NUMSEG; ++k) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, " PXDP AND PETM ARRAYS FOR INTERSECTION " + iw(k, 4) + " OF HEAD/ET RELATION:");
                U2DREL(std::span<float>(&D.PXDP(1, 1, k), plane_size), kPxdpLabel, nr, nc, 0, IN, IOUT);
                U2DREL(std::span<float>(&D.PETM(1, 1, k), plane_size), kPetmLabel, nr, nc, 0, IN, IOUT);
            }
            D.seg_defined = true;
        }
    }
}

void GWF2ETS7FM(int IGRID) {
    SGWF2ETS7PNT(IGRID);
    auto& G = *GLOBAL::g;
    const auto& D = *GWFETSMODULE::g;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            const int l = ets_chosen_layer(D, G.IBOUND, G.NLAY, j, i);
            // Layer 0 is tested first because it is no valid index into IBOUND. Inactive and
            // constant-head cells take no term.
            if (l == 0 || G.IBOUND(j, i, l) <= 0) continue;
            const gwf2ets7::Terms t = column_terms(D, j, i, G.HNEW(j, i, l));
            if (t.kind == 1) {
                // The full rate does not depend on the head, so it goes to the right-hand side
                // alone; a removal is added there.
                G.RSIDE(j, i, l) += D.ETSR(j, i);
            } else if (t.kind == 2) {
                // Example with one segment, c = 10, s = 100, x = 5: hc = -2 and rc = 10 - 200 =
                // -190. At h = 98 the flow is -196 + 190 = -6, the 60 percent of c that belong to
                // a depth of 2 out of 5.
                G.RSIDE(j, i, l) = t.rc + G.RSIDE(j, i, l);
                G.HCOEF(j, i, l) = t.hc + G.HCOEF(j, i, l);
            }
        }
    }
}

// Works out the rates again from the present heads, using the double-precision q of the terms
// rather than the single-precision pair that formulate adds.
void GWF2ETS7BD(int KSTP, int KPER, int IGRID) {
    SGWF2ETS7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    auto& D = *GWFETSMODULE::g;
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2ETS7BD");
    vesk::Array<double, 3>& cells = *terms;
    // Columns skipped in the loop are never written, so their cells must already be zero.
    cells.fill(0.0);
    const int mode = D.IETSBUD > 0 ? B.ICBCFL : 0;

    double ratout = 0.0;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            const int l = ets_chosen_layer(D, G.IBOUND, G.NLAY, j, i);
            // Under option 3 IETS tells later readers which layer was used.
            if (D.IETSOPT == 3) D.IETS(j, i) = l;
            if (l == 0 || G.IBOUND(j, i, l) <= 0) continue;
            const double q = column_terms(D, j, i, G.HNEW(j, i, l)).q;
            // A removal has a negative q, so q = -6 raises the outflow total by 6. Columns for
            // which own is false are left out of this total but still get their value in the cell
            // array.
            if (G.own(j, i)) ratout -= q;
            cells(j, i, l) = q;
        }
    }

    gwf2areal7::save_column_budget(KSTP, KPER, kEtsBudLabel, D.IETSBUD, mode, cells, D.IETS, D.IETSOPT, G, B,
                                   0.0, ratout);  // evapotranspiration only removes water
}

bool gwf2ets7::acts_on(const GLOBAL::GLOBAL_DATA& G, int igrid, int k, int i, int j, int ib) {
    // Evapotranspiration reaches variable-head cells only.
    if (ib <= 0) return false;
    // Looks the record up without switching the current-grid pointer, so a caller's grid stays
    // selected. The null and allocation tests must stand before the element access.
    const GWFETSMODULE_DATA* D = ets_records.find(igrid);
    return D != nullptr && D->ETSR.allocated() && D->ETSR(j, i) != 0.0f &&
           gwf2areal7::reaches_layer(G.IBOUND, D->IETSOPT, D->IETS, k, i, j);
}

lmt7::BoundaryGroup LMT7ETS7(int IGRID) {
    SGWF2ETS7PNT(IGRID);
    const auto& D = *GWFETSMODULE::g;
    // Under option 3 the layers are those stored by GWF2ETS7BD, so the budget must have run before
    // this group is built.
    return lmt7::areal_group("ETS", D.IETSOPT, D.IETS,
                      [&](int j, int i) { return D.IETSOPT == 1 ? 1 : D.IETS(j, i); },
                      [&](int j, int i, double h) -> double {
                          const float s = D.ETSS(j, i), r = D.ETSR(j, i), x = D.ETSX(j, i);
                          double q = 0.0;
                          if (h >= s) {
                              q = -r;
                          } else if (s - h >= x) {
                              q = 0.0;
                          } else if (D.NUMSEG < 2) {
                              q = lmt7::linear_et(s, r, x, h);
                          } else {
                              const double d = s - h;
                              // The walk starts at the surface, with depth proportion 0 and the
                              // full rate, and each segment's end becomes the start of the next.
                              float ps = 0.0f, ms = 1.0f;
                              for (int k = 1; k <= D.NUMSEG; ++k) {
                                  const float pe = k < D.NUMSEG ? D.PXDP(j, i, k) : 1.0f;
                                  const float me = k < D.NUMSEG ? D.PETM(j, i, k) : 0.0f;
                                  // The second condition makes the last segment take whatever is
                                  // left, even if rounding puts the depth just past its end.
                                  if (d <= static_cast<double>(pe) * x || k == D.NUMSEG) {
                                      // Example with r = 10, s = 100, x = 10, PXDP 0.4, PETM 0.5
                                      // and h = 94: the depth 6 is past 4, so the second segment
                                      // applies. Its slope is -5 / 6, and q = (94 - 96) x (-5 / 6)
                                      // - 5 = -3.33.
                                      const double slope = -static_cast<double>((ms - me) * r) /
                                                           ((static_cast<double>(pe) - ps) * x);
                                      q = h * slope - (s - static_cast<double>(ps) * x) * slope -
                                          static_cast<double>(r * ms);
                                      break;
                                  }
                                  ps = pe;
                                  ms = me;
                              }
                          }
                          // Rounded to single precision on purpose of the cast, then widened again
                          // to the return type.
                          return static_cast<double>(static_cast<float>(q));
                      });
}
