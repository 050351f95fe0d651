// Time-variant specified-head package: header, options and parameter
// definitions, stress-period lists with the NEGBND and INTERP options, the
// heads of every time step and the per-grid records.
#include "gwf2chd7.hpp"

#include <vector>

#include "vdfmodule.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "grid_store.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "utl7_list.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using GWFCHDMODULE::GWFCHDMODULE_DATA;
using bnd::iw;

grid_store::GridStore<GWFCHDMODULE_DATA> chd_records{GWFCHDMODULE::g};

const std::string kChdPeriodLabel = "CHD NO.   LAYER   ROW   COL    START HEAD        END HEAD";
const std::string kChdParamLabel = "CHD NO.   LAYER   ROW   COL   START FACTOR      END FACTOR";

// Values of an entry: 1-3 the cell, 4 start head, 5 end head, 6.. the
// auxiliary values. There is no stored rate.
constexpr int kStart = 4;
constexpr int kEnd = 5;

// Every value of an entry is read; the period's heading also heads the
// entries copied from parameters.
const bnd::ListInput kChdInput{.pack = "CHD",
                            .ptype = "CHD",
                            .reuse_message = "REUSING NON-PARAMETER SPECIFIED-HEAD DATA FROM LAST STRESS PERIOD",
                            .counted = "CHD CELLS",
                            .cap_name = "MXACTC",
                            .period_label = kChdPeriodLabel,
                            .activation_label = kChdPeriodLabel,
                            .first_scaled = kStart,
                            .last_scaled = kEnd,
                            .trailing = 0,
                            .limit52 = false,
                            .param_label = kChdParamLabel,
                            .parameters_text = " TIME-VARIANT SPECIFIED-HEAD PARAMETERS"};

int aux_count(const GWFCHDMODULE_DATA& D) { return D.NCHDCOL - 5; }

std::span<const std::string> aux_names(const GWFCHDMODULE_DATA& D) {
    return std::span<const std::string>(D.CHDAUXNAM.data(), D.CHDAUXNAM.size());
}

}  // namespace

void SGWF2CHD7PSV(int IGRID) { chd_records.save(IGRID); }

void SGWF2CHD7PNT(int IGRID) { chd_records.point(IGRID); }

void GWF2CHD7DA(int IGRID) {
    SGWF2CHD7PNT(IGRID);
    chd_records.release(IGRID);
}

void GWF2CHD7AR(int IN, int IGRID) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = chd_records.fresh(IGRID);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " CHD -- TIME-VARIANT SPECIFIED-HEAD PACKAGE, VERSION 7");
    listing_out::line(IOUT, " INPUT READ FROM UNIT " + iw(IN, 4));

    D.NCHDACT = 0;
    D.NCHDLST = 0;
    D.INEGBND = 0;
    D.IINTERP = 0;

    std::array<int, 1> head{0};
    bnd::Header hdr = bnd::read_header(IN, IOUT, G.IFREE, head);
    D.NCHDPAR = hdr.npar;
    const int MXACTC = head[0];
    listing_out::line(IOUT, " MAXIMUM OF " + iw(MXACTC, 6) + " TIME-VARIANT SPECIFIED-HEAD CELLS AT ONE TIME");

    D.CHDAUXNAM = bnd::blank_aux_names();
    D.ICHDPRT = 1;
    bnd::OptionWords words;
    words.aux_message = "AUXILIARY CHD VARIABLE: ";
    words.noprint_message = "LISTS OF TIME-VARIANT SPECIFIED-HEAD CELLS WILL NOT BE PRINTED";
    words.own = [&](const std::string& word, std::string&, int&) {
        if (word == "NEGBND") {
            D.INEGBND = 1;
            listing_out::line(IOUT, " NEGBND IS ACTIVE");
        } else if (word == "INTERP") {
            D.IINTERP = 1;
        } else {
            return false;
        }
        return true;
    };
    const bnd::OptionResult opts = bnd::read_options(hdr.line, hdr.lloc, IOUT, IN, words, D.CHDAUXNAM);
    if (opts.noprint) D.ICHDPRT = 0;

    D.NCHDCOL = 5 + opts.naux;
    D.NCHDCAP = bnd::list_capacity(IOUT, IN, MXACTC, hdr.mxpar, D.NCHDCOL);
    D.ICHDPAR1 = MXACTC + 1;
    D.CHDLIST.allocate(D.NCHDCOL, D.NCHDCAP);

    const bnd::PeriodSlots slots{D.CHDLIST, D.NCHDCOL, D.NCHDCAP, MXACTC, 
                                 D.CHDAUXNAM, opts.naux, D.ICHDPRT, D.CHDSUBID};
    bnd::read_parameters(kChdInput, G, IN, IOUT, D.NCHDPAR, slots);

    SGWF2CHD7PSV(IGRID);
}

void GWF2CHD7RP(int IN, int IGRID) {
    SGWF2CHD7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& D = *GWFCHDMODULE::g;
    const int IOUT = G.IOUT;
    int MXACTC = D.ICHDPAR1 - 1;

    int nlstper = 0;
    int nparper = 0;
    bnd::read_period_counts(IN, G.IFREE, D.NCHDPAR > 0, kChdInput.limit52, nlstper, nparper);
    const int naux = aux_count(D);

    if (nlstper < 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " " + kChdInput.reuse_message);
    } else {
        D.NCHDLST = nlstper;
    }

    if (nlstper > 0) {
        bnd::check_period_count(IOUT, IN, kChdInput.counted, kChdInput.cap_name, D.NCHDLST, MXACTC);
        // The period's entries replace the previous ones; the parameter
        // entries after slot MXACTC stay where AR put them, so later periods
        // can still activate them.
        for (int l = 1; l <= MXACTC; ++l) {
            for (int v = 1; v <= D.NCHDCOL; ++v) D.CHDLIST(v, l) = 0.0f;
        }
        ULSTRD(D.NCHDLST, D.CHDLIST, 1, D.NCHDCOL, MXACTC, kChdInput.trailing, IN, IOUT, kChdPeriodLabel, aux_names(D), naux,
               G.IFREE, G.NUMCOL, G.NUMROW, G.NLAY, kStart, kEnd, D.ICHDPRT, D.CHDSUBID);
        // A derived list may have grown the list (one without parameter
        // slots) for this period's entries: its size is the new maximum.
        D.ICHDPAR1 = MXACTC + 1;
        D.NCHDCAP = std::max(D.NCHDCAP, MXACTC);
    }

    if (D.INEGBND == 1) {
        // Keep, in their order, only the entries on cells that already are
        // specified-head cells. Moving entries down in place keeps the list
        // storage (and the parameter entries behind it) intact.
        int kept = 0;
        int dropped = 0;
        std::string first_dropped;
        for (int l = 1; l <= D.NCHDLST; ++l) {
            const int k = bnd::cell_index(D.CHDLIST(1, l));
            const int i = bnd::cell_index(D.CHDLIST(2, l));
            const int j = bnd::cell_index(D.CHDLIST(3, l));
            if (G.IBOUND(j, i, k) < 0) {
                ++kept;
                if (kept != l) {
                    for (int v = 1; v <= D.NCHDCOL; ++v) D.CHDLIST(v, kept) = D.CHDLIST(v, l);
                }
            } else if (dropped++ == 0) {
                first_dropped = "(" + iw(k, 3) + "," + iw(gwf2bas7_util::global_row(i), 5) + "," +
                                iw(gwf2bas7_util::global_col(j), 5) + ")";
            }
        }
        D.NCHDLST = kept;
        // The entries on cells that are not fixed heads already do nothing:
        // the listing says how many there were, and where the first lay.
        if (dropped > 0) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " " + iw(dropped, 6) +
                                        " CHD ENTRIES DROPPED: NEGBND KEEPS ONLY CELLS THAT ARE FIXED-HEAD CELLS "
                                        "ALREADY (IBOUND < 0); THE FIRST AT CELL " +
                                        first_dropped);
        }
    }

    if (D.IINTERP == 1 && nlstper > 0) {
        for (int l = 1; l <= D.NCHDLST; ++l) {
            const float sum = D.CHDLIST(kStart, l) + D.CHDLIST(kEnd, l);
            D.CHDLIST(kStart, l) = sum;
            D.CHDLIST(kEnd, l) = sum;
        }
    }

    D.NCHDACT = D.NCHDLST;
    bnd::activate_list_parameters(kChdInput, IN, IOUT, nparper, D.CHDLIST, D.NCHDCOL, D.NCHDCAP, MXACTC, D.CHDAUXNAM,
                                  naux, D.ICHDPRT, D.NCHDACT);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " " + iw(D.NCHDACT, 6) + " TIME-VARIANT SPECIFIED-HEAD CELLS");

    for (int l = 1; l <= D.NCHDACT; ++l) {
        const int k = bnd::cell_index(D.CHDLIST(1, l));
        const int i = bnd::cell_index(D.CHDLIST(2, l));
        const int j = bnd::cell_index(D.CHDLIST(3, l));
        int& ib = G.IBOUND(j, i, k);
        if (ib > 0) {
            ib = -ib;
        } else if (ib == 0) {
            listing_out::line(IOUT, " CELL (" + iw(k, 3) + "," + iw(gwf2bas7_util::global_row(i), 5) + "," + iw(gwf2bas7_util::global_col(j), 5) + ") IS NO FLOW (IBOUND=0)");
            listing_out::line(IOUT, " NO-FLOW CELLS CANNOT BE CONVERTED TO SPECIFIED HEAD");
            USTOP("");
        }
    }

    SGWF2CHD7PSV(IGRID);
}

namespace {

// With variable density (vdf set) a listed head is a head in its cell's own
// fluid, set as the freshwater head, and a cell listed more than once takes
// the mean of its entries rather than their sum.
void chd_advance(int KPER, int IGRID, const VDFMODULE::VDFMODULE_DATA* vdf) {
    SGWF2CHD7PNT(IGRID);
    const auto& D = *GWFCHDMODULE::g;
    if (D.NCHDACT <= 0) return;
    auto& G = *GLOBAL::g;
    const auto& B = *GWFBASMODULE::g;
    const int IOUT = G.IOUT;

    // Cells listed more than once receive the sum of their entries' heads.
    for (int l = 1; l <= D.NCHDACT; ++l) {
        G.HNEW(bnd::cell_index(D.CHDLIST(3, l)), bnd::cell_index(D.CHDLIST(2, l)), bnd::cell_index(D.CHDLIST(1, l))) =
            0.0;
    }
    const float perlen = G.PERLEN(KPER);
    const float frac = perlen == 0.0f ? 1.0f : B.TPERIOD / perlen;
    std::vector<int> count;
    if (vdf != nullptr) {
        count.assign(static_cast<std::size_t>(G.NUMCOL) * G.NUMROW * G.NLAY, 0);
        for (int l = 1; l <= D.NCHDACT; ++l) {
            const int k = bnd::cell_index(D.CHDLIST(1, l));
            const int i = bnd::cell_index(D.CHDLIST(2, l));
            const int j = bnd::cell_index(D.CHDLIST(3, l));
            ++count[(static_cast<std::size_t>(k - 1) * G.NUMROW + static_cast<std::size_t>(i - 1)) * G.NUMCOL +
                    static_cast<std::size_t>(j - 1)];
        }
    }
    for (int l = 1; l <= D.NCHDACT; ++l) {
        const int k = bnd::cell_index(D.CHDLIST(1, l));
        const int i = bnd::cell_index(D.CHDLIST(2, l));
        const int j = bnd::cell_index(D.CHDLIST(3, l));
        const float hs = D.CHDLIST(kStart, l);
        const float he = D.CHDLIST(kEnd, l);
        if (perlen == 0.0f && hs != he) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " ***WARNING***  FOR CHD CELL (" + iw(k, 3) + "," + iw(gwf2bas7_util::global_row(i), 5) + "," + iw(gwf2bas7_util::global_col(j), 5) +
                          "), START HEAD AND END HEAD DIFFER");
            listing_out::line(IOUT, " FOR A STRESS PERIOD OF ZERO LENGTH --");
            listing_out::line(IOUT, " USING ENDING HEAD AS CONSTANT HEAD (GWF2CHD7AD)");
            listing_out::line(IOUT, "");
        }
        const float h = hs + (he - hs) * frac;
        if (vdf != nullptr) {
            const float hf = VDFMODULE::FEHEAD(h, vdf->DENSE(j, i, k), vdf->ZCELL(j, i, k), vdf->DENSEREF);
            const int n = count[(static_cast<std::size_t>(k - 1) * G.NUMROW + static_cast<std::size_t>(i - 1)) *
                                    G.NUMCOL +
                                static_cast<std::size_t>(j - 1)];
            G.HNEW(j, i, k) += static_cast<double>(hf) / n;
        } else {
            G.HNEW(j, i, k) += static_cast<double>(h);
        }
        G.HPREV(j, i, k) = static_cast<float>(G.HNEW(j, i, k));
    }
}

}  // namespace

void GWF2CHD7AD(int KPER, int IGRID) { chd_advance(KPER, IGRID, nullptr); }
void VDF2CHD7AD(int KPER, int IGRID) { chd_advance(KPER, IGRID, VDFMODULE::g); }

const GWFCHDMODULE::GWFCHDMODULE_DATA* gwf2chd7::data_of(int igrid) { return chd_records.find(igrid); }
