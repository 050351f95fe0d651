// Interbed-storage package: input, stress set-up, formulate, budget, output.
#include "gwf2ibs7.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "package_file.hpp"
#include "grid_store.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "interbed_output.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"
#include "vuv7mpiutl.hpp"

using GWFIBSMODULE::GWFIBSMODULE_DATA;
using bnd::iw;

namespace {

grid_store::GridStore<GWFIBSMODULE_DATA> ibs_records{GWFIBSMODULE::g};

constexpr const char* kIbsLabel = "INTERBED STORAGE";

void ibs_out(int iout, const std::string& s) { listing_out::line(iout, s); }

// One fixed-column record set of unit in; a record that cannot be read is a
// read error naming the file.
void ibs_read_fixed(int in, const char* format, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    std::string err;
    if (const int ios = fio::read_formatted(src, fio::cached_format(format), targets, &err)) {
        fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
    }
}

// Equals the number of entries GWF2IBS7AR filled in IBSLAYNUM, and thus the number of planes in
// the interbed arrays. It is recounted from the flags by each stage.
int ibs_layers(const GWFIBSMODULE_DATA& D, int nlay) {
    int n = 0;
    for (int k = 1; k <= nlay; ++k) n += D.IBSLAYFLAG(k) > 0 ? 1 : 0;
    return n;
}

// The index n counts interbed layers and is not the grid layer; IBSLAYNUM(n) gives that.
std::span<float> ibs_layer(vesk::Array<float, 3>& a, int n) { return utl7::layer(a, n); }

}  // namespace

void SGWF2IBS7PSV(int IGRID) { ibs_records.save(IGRID); }
void SGWF2IBS7PNT(int IGRID) { ibs_records.point(IGRID); }
void GWF2IBS7DA(int IGRID) { ibs_records.release(IGRID); }

// Reads the flags, the arrays of each interbed layer and the output settings, in the order of the
// input file. HNEW must already hold the starting heads, because the critical heads are limited by
// them.
void GWF2IBS7AR(int IN, int ISUBUNIT, int IGRID) {
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    GWFIBSMODULE_DATA& D = ibs_records.fresh(IGRID);
    D.IBSLAYFLAG.allocate(G.NLAY);
    D.IBSLAYNUM.allocate(G.NLAY);
    listing_out::lines(IOUT, "('0','IBS -- INTERBED STORAGE PACKAGE, VERSION 7,',' 03/01/2025',' INPUT READ FROM UNIT',I3)",
                       {IN});
    ibs_out(IOUT, "0***NOTICE*** AS OF SEPTEMBER 2003, THE INTERBED STORAGE PACKAGE HAS ");
    ibs_out(IOUT, "BEEN SUPERSEDED BY THE SUBSIDENCE AND AQUIFER-SYSTEM COMPACTION PACKAGE.");
    ibs_out(IOUT, " SUPPORT FOR IBS MAY BE DISCONTINUED IN THE FUTURE.");
    if (ISUBUNIT > 0) {
        ibs_out(IOUT, "0***ERROR*** THE IBS AND SUB PACKAGE SHOULD NOT BOTH BE USED IN ");
        ibs_out(IOUT, "THE SAME SIMULATION. ********STOPPING******** ");
        USTOP(" ");
    }
    ibs_read_fixed(IN, "(2I10)", {&D.IBSCBUNIT, &D.IBSOCFLAG});
    if (D.IBSCBUNIT > 0) ibs_out(IOUT, " CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT" + iw(D.IBSCBUNIT, 3));
    package_file::check_output_unit(D.IBSCBUNIT, IN, IOUT, "THE CELL-BY-CELL FLOW FILE (IIBSCB)");
    if (D.IBSOCFLAG > 0) ibs_out(IOUT, " OUTPUT CONTROL RECORDS FOR IBS PACKAGE WILL BE READ EACH TIME STEP.");
    {
        // One flag is read per grid layer, 40 to a record, so a grid with more layers continues on
        // the next record.
        std::vector<fio::FTarget> t;
        for (int k = 1; k <= G.NLAY; ++k) t.emplace_back(&D.IBSLAYFLAG(k));
        ibs_read_fixed(IN, "(40I2)", t);
    }
    int nib = 0;
    for (int k = 1; k <= G.NLAY; ++k) {
        // Packs the flagged layers without gaps. Flags 0, 1, 0, 1 give IBSLAYNUM(1) = 2,
        // IBSLAYNUM(2) = 4 and nib = 2.
        if (D.IBSLAYFLAG(k) > 0) D.IBSLAYNUM(++nib) = k;
    }
    {
        std::string line = " INTERBED STORAGE IN LAYER(S) ";
        // With no interbed layer the loop below does not run, so the heading is printed here by
        // itself.
        if (nib == 0) ibs_out(IOUT, line);
        for (int first = 1; first <= nib; first += 80) {
            std::string l = line;
            for (int n = first; n <= std::min(nib, first + 79); ++n) l += iw(D.IBSLAYNUM(n), 2);
            ibs_out(IOUT, l);
        }
    }
    // Without interbed layers each array shrinks to one element. The loops over n then do nothing,
    // so the placeholders are not used.
    const int ext = std::max(nib, 1);
    D.IBSHCRIT.allocate(nib > 0 ? nc : 1, nib > 0 ? nr : 1, ext);
    D.IBSELAST.allocate(nib > 0 ? nc : 1, nib > 0 ? nr : 1, ext);
    D.IBSVIRGIN.allocate(nib > 0 ? nc : 1, nib > 0 ? nr : 1, ext);
    D.IBSCOMP.allocate(nib > 0 ? nc : 1, nib > 0 ? nr : 1, ext);
    // All four arrays of one layer come before those of the next layer in the input.
    for (int n = 1; n <= nib; ++n) {
        const int k = D.IBSLAYNUM(n);
        U2DREL(ibs_layer(D.IBSHCRIT, n), "   PRECONSOLIDATION HEAD", nr, nc, k, IN, IOUT);
        U2DREL(ibs_layer(D.IBSELAST, n), "ELASTIC INTERBED STORAGE", nr, nc, k, IN, IOUT);
        U2DREL(ibs_layer(D.IBSVIRGIN, n), " VIRGIN INTERBED STORAGE", nr, nc, k, IN, IOUT);
        U2DREL(ibs_layer(D.IBSCOMP, n), "     STARTING COMPACTION", nr, nc, k, IN, IOUT);
    }
    for (int n = 1; n <= nib; ++n) {
        const int k = D.IBSLAYNUM(n);
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                // Multiplying by the cell area turns both storage coefficients into volume per
                // unit of head. Compaction stays a length, which is why the budget divides by the
                // area again.
                const float area = static_cast<float>(G.DELR(j) * G.DELC(i));
                D.IBSELAST(j, i, n) *= area;
                D.IBSVIRGIN(j, i, n) *= area;
                // The critical head may not lie above the starting head, or the cell would start
                // in virgin compaction at once. With 95 read and a starting head of 90, the value
                // becomes 90.
                if (G.HNEW(j, i, k) < static_cast<double>(D.IBSHCRIT(j, i, n))) {
                    D.IBSHCRIT(j, i, n) = static_cast<float>(G.HNEW(j, i, k));
                }
            }
        }
    }
    if (D.IBSOCFLAG > 0) {
        ibs_read_fixed(IN, "(6I10)", {&D.IBSSUBFMT, &D.IBSCMPFMT, &D.IBSHCFMT, &D.IBSSUBUNIT, &D.IBSCMPUNIT, &D.IBSHCUNIT});
        ibs_out(IOUT, "0    SUBSIDENCE PRINT FORMAT IS NUMBER" + iw(D.IBSSUBFMT, 4));
        ibs_out(IOUT, "     COMPACTION PRINT FORMAT IS NUMBER" + iw(D.IBSCMPFMT, 4));
        ibs_out(IOUT, "  CRITICAL HEAD PRINT FORMAT IS NUMBER" + iw(D.IBSHCFMT, 4));
        if (D.IBSSUBUNIT > 0) ibs_out(IOUT, "0    UNIT FOR SAVING SUBSIDENCE IS" + iw(D.IBSSUBUNIT, 4));
        if (D.IBSCMPUNIT > 0) ibs_out(IOUT, "     UNIT FOR SAVING COMPACTION IS" + iw(D.IBSCMPUNIT, 4));
        if (D.IBSHCUNIT > 0) ibs_out(IOUT, "  UNIT FOR SAVING CRITICAL HEAD IS" + iw(D.IBSHCUNIT, 4));
        package_file::check_output_unit(D.IBSSUBUNIT, IN, IOUT, "THE UNIT FOR SAVING SUBSIDENCE");
        package_file::check_output_unit(D.IBSCMPUNIT, IN, IOUT, "THE UNIT FOR SAVING COMPACTION");
        package_file::check_output_unit(D.IBSHCUNIT, IN, IOUT, "THE UNIT FOR SAVING CRITICAL HEAD");
    }
    SGWF2IBS7PSV(IGRID);
}

void GWF2IBS7ST(int KPER, int IGRID) {
    SGWF2IBS7PNT(IGRID);
    GWFIBSMODULE_DATA& D = *GWFIBSMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // The first period may be steady or transient, and the critical heads set during input serve
    // it as they are.
    if (KPER == 1) return;
    if (G.ISSPER(KPER) != 0) {
        ibs_out(G.IOUT, " INTERBED STORAGE INAPPROPRIATE FOR A STEADY-STATE");
        ibs_out(G.IOUT, " STRESS PERIOD AFTER PERIOD 1 -- SIMULATION STOPPING.");
        USTOP(" ");
    }
    // A steady first period replaces the starting heads with its solution. At the start of period
    // 2 the critical heads are therefore lowered once more to the heads now in HNEW; after a
    // transient first period the budget routine has already done this.
    if (KPER != 2 || G.ISSPER(1) == 0) return;
    const int nib = ibs_layers(D, G.NLAY);
    for (int n = 1; n <= nib; ++n) {
        const int k = D.IBSLAYNUM(n);
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // An inactive cell holds no head of the period (a dry cell
                // holds its marker).
                if (G.IBOUND(j, i, k) == 0) continue;
                D.IBSHCRIT(j, i, n) = std::min(D.IBSHCRIT(j, i, n), static_cast<float>(G.HNEW(j, i, k)));
            }
        }
    }
}

void GWF2IBS7FM(int KPER, int IGRID) {
    SGWF2IBS7PNT(IGRID);
    const GWFIBSMODULE_DATA& D = *GWFIBSMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // Storage takes no part in a steady period, so nothing is added to the equations.
    if (G.ISSPER(KPER) != 0) return;
    const float tled = 1.0f / GWFBASMODULE::g->DELT;
    const int nib = ibs_layers(D, G.NLAY);
    for (int n = 1; n <= nib; ++n) {
        const int k = D.IBSLAYNUM(n);
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) <= 0) continue;
                const float hc = D.IBSHCRIT(j, i, n);
                const float sce = D.IBSELAST(j, i, n) * tled;
                // Below the critical head the virgin coefficient applies, otherwise the elastic
                // one. The test uses the current head, so the choice can change between
                // iterations, while the critical head itself stays fixed during the step.
                const float sc = G.HNEW(j, i, k) < static_cast<double>(hc) ? D.IBSVIRGIN(j, i, n) * tled : sce;
                // The release is sc * (hc - h) + sce * (hprev - hc). With previous head 100,
                // critical head 98, new head 95, sce = 1 and sc = 10 it is 30 + 2 = 32. The parts
                // without h go to RSIDE with reversed sign, the rest to HCOEF. In the elastic
                // range sc equals sce and the critical head drops out.
                G.RSIDE(j, i, k) = G.RSIDE(j, i, k) - hc * (sc - sce) - sce * G.HPREV(j, i, k);
                G.HCOEF(j, i, k) -= sc;
            }
        }
    }
}

// Works out the volume released from interbeds in the step, updates compaction, reports the budget
// and only then lowers the critical heads. It changes stored state, so it must run once per time
// step and with the final heads.
void GWF2IBS7BD(int KSTP, int KPER, int IGRID, const vuv7mpi::Partition& PART) {
    SGWF2IBS7PNT(IGRID);
    GWFIBSMODULE_DATA& D = *GWFIBSMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const bool cbc = B.ICBCFL != 0 && D.IBSCBUNIT > 0;
    const bool transient = G.ISSPER(KPER) == 0;
    const float tled = transient ? 1.0f / B.DELT : 1.0f;
    const int nib = ibs_layers(D, G.NLAY);
    const auto terms = GLOBAL::take_cell_terms(G, "IBS");
    vesk::Array<double, 3>& buf = *terms;
    // The work array is filled and used only when flows are saved; otherwise its contents do not
    // matter.
    if (cbc) buf.fill(0.0);
    double vin = 0.0;
    double vout = 0.0;
    if (transient) {
        for (int n = 1; n <= nib; ++n) {
            const int k = D.IBSLAYNUM(n);
            for (int i = 1; i <= G.NUMROW; ++i) {
                for (int j = 1; j <= G.NUMCOL; ++j) {
                    if (G.IBOUND(j, i, k) <= 0) continue;
                    const float h = static_cast<float>(G.HNEW(j, i, k));
                    const float hc = D.IBSHCRIT(j, i, n);
                    const float se = D.IBSELAST(j, i, n);
                    const float sc = hc > h ? D.IBSVIRGIN(j, i, n) : se;
                    // The same balance as in GWF2IBS7FM but without the division by the step
                    // length, so this is a volume. Positive means that water is released to the
                    // aquifer.
                    const float strg = hc * (sc - se) + G.HPREV(j, i, k) * se - sc * h;
                    // Released volume over cell area is the thickness lost: 200 from a cell of
                    // 5000 adds 0.04. A negative volume reduces the compaction again.
                    D.IBSCOMP(j, i, n) = static_cast<float>(D.IBSCOMP(j, i, n) + strg / (G.DELR(j) * G.DELC(i)));
                    if (cbc) buf(j, i, k) += tled * strg;
                    // The test comes after the compaction and the saved flow, which are updated
                    // for every variable-head cell. Only the totals are limited to owned cells, so
                    // that a cell present in several partitions is counted once.
                    if (!PART.owns(j, i)) continue;
                    if (strg > 0.0f) {
                        vin += strg;
                    } else if (strg < 0.0f) {
                        vout -= strg;
                    }
                }
            }
        }
    }
    // A steady period still writes its record when saving is on, with zero in every cell.
    if (cbc) {
        UBUDSV(KSTP, KPER, kIbsLabel, D.IBSCBUNIT, std::span<const double>(buf.data(), static_cast<std::size_t>(buf.size())),
               G.NUMCOL, G.NUMROW, G.NLAY, G.IOUT);
    }
    // The shared entry takes rates and adds rate times step length to the
    // volumes; a steady period has none.
    gwf2bas7::add_budget_entry(B, G.IOUT, transient ? vin * tled : 0.0, transient ? vout * tled : 0.0, kIbsLabel);
    if (!transient) return;
    for (int n = 1; n <= nib; ++n) {
        const int k = D.IBSLAYNUM(n);
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) <= 0) continue;
                // This has to wait until all volumes are computed, since they need the critical
                // head from the start of the step. Lowering it to the new head makes a later
                // recovery follow the elastic coefficient.
                D.IBSHCRIT(j, i, n) = std::min(D.IBSHCRIT(j, i, n), static_cast<float>(G.HNEW(j, i, k)));
            }
        }
    }
}

void GWF2IBS7OT(int KSTP, int KPER, int IN, int IGRID) {
    SGWF2IBS7PNT(IGRID);
    const GWFIBSMODULE_DATA& D = *GWFIBSMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // The return comes before any reading, so a steady period takes no output-control record from
    // the input.
    if (G.ISSPER(KPER) != 0) return;
    const int IOUT = G.IOUT;
    // Without output control, subsidence is printed at the last step of a period and nothing is
    // saved.
    int isubpr = KSTP == G.NTSTEP(KPER) ? 1 : 0;
    int icompr = 0, ihcpr = 0, isubsv = 0, icomsv = 0, ihcsv = 0;
    if (D.IBSOCFLAG > 0) {
        // With output control the record read here decides for each transient step, and the
        // end-of-period default is cancelled first.
        isubpr = 0;
        ibs_read_fixed(IN, "(6I10)", {&isubpr, &icompr, &ihcpr, &isubsv, &icomsv, &ihcsv});
        ibs_out(IOUT, "0FLAGS FOR PRINTING AND STORING SUBSIDENCE, COMPACTION, AND CRITICAL HEAD:");
        ibs_out(IOUT, "   ISUBPR    ICOMPR    IHCPR     ISUBSV    ICOMSV    IHCSV   ");
        ibs_out(IOUT, " " + std::string(60, '-'));
        listing_out::lines(IOUT, "(I6,5I10)", {isubpr, icompr, ihcpr, isubsv, icomsv, ihcsv});
    }
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nib = ibs_layers(D, G.NLAY);
    const auto nrc = static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr);
    // Cuts the plane of interbed layer n out of the array, starting (n - 1) * nrc values in, and
    // widens it for the output routines.
    auto layer_of = [&](const vesk::Array<float, 3>& a, int n) {
        return interbed_output::widened(std::span<const float>(a.data(), static_cast<std::size_t>(a.size())),
                                        static_cast<std::size_t>(n - 1) * nrc, nrc);
    };
    if (isubpr > 0 || isubsv > 0) {
        const auto terms = GLOBAL::take_cell_terms(G, "IBS");
        vesk::Array<double, 3>& buf = *terms;
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                // Subsidence is the sum of compaction over all interbed layers, built in the first
                // plane of the borrowed array: 0.10 and 0.04 give 0.14. With no interbed layers it
                // is zero everywhere.
                buf(j, i, 1) = 0.0;
                for (int n = 1; n <= nib; ++n) buf(j, i, 1) += D.IBSCOMP(j, i, n);
            }
        }
        // A view into the borrowed array, so the printing and saving must be finished before terms
        // goes out of scope at the end of this block.
        const auto sub = utl7::layer(std::as_const(buf), 1);
        if (isubpr > 0) interbed_output::print_array(sub, "      SUBSIDENCE", KSTP, KPER, 1, D.IBSSUBFMT, G);
        if (isubsv > 0) interbed_output::save_array(sub, "      SUBSIDENCE", KSTP, KPER, 1, D.IBSSUBUNIT, G);
    }
    struct Out {
        int pr, sv;
        const vesk::Array<float, 3>& a;
        const char* label;
        int fmt, unit;
    };
    // Compaction and critical head share the same handling and differ only in flags, label, format
    // and unit. The array is held by reference, so nothing is copied to build the table.
    for (const Out& o : {Out{icompr, icomsv, D.IBSCOMP, "      COMPACTION", D.IBSCMPFMT, D.IBSCMPUNIT},
                         Out{ihcpr, ihcsv, D.IBSHCRIT, "   CRITICAL HEAD", D.IBSHCFMT, D.IBSHCUNIT}}) {
        if (o.pr > 0) {
            for (int n = 1; n <= nib; ++n) {
                // The interbed index selects the plane, while the heading shows the grid layer
                // from IBSLAYNUM, so the second interbed layer may appear as layer 4.
                interbed_output::print_array(layer_of(o.a, n), o.label, KSTP, KPER, D.IBSLAYNUM(n), o.fmt, G);
            }
        }
        if (o.sv > 0) {
            for (int n = 1; n <= nib; ++n) {
                interbed_output::save_array(layer_of(o.a, n), o.label, KSTP, KPER, D.IBSLAYNUM(n), o.unit, G);
            }
        }
    }
}
