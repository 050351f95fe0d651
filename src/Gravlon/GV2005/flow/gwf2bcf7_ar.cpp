// Allocate-and-read step of the BCF package.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "listing_out.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bcf7_internal.hpp"
#include "gwf2flow7_internal.hpp"
#include "utl7.hpp"
#include "vesk_pest.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using gwf2bcf7::detail::convertible;
using gwf2bcf7::detail::head_dependent;

constexpr std::size_t kBcfArLine = 200;
constexpr const char* kBcfArVersionDate = "15/01/2025";

using gwf2flow7::check_read;
using gwf2flow7::minimum_option;
using gwf2flow7::word_of;

// The count is not checked against the array, so a caller must keep n within what was allocated. A
// count of 0 or less gives an empty span, which is what CONDV of a one-layer model comes to.
std::span<float> bcf_ar_first_values(vesk::Array<float, 3>& a, long long n) {
    return std::span<float>(a.data(), static_cast<std::size_t>(n > 0 ? n : 0));
}

using BcfData = GWFBCFMODULE::GWFBCFMODULE_DATA;

// First line: the six values, then option words anywhere on it; the
// listing of what they choose.
void bcf_ar_first_line(int IN, int IOUT, const GLOBAL::GLOBAL_DATA& G, BcfData& D,
                       GWFBASMODULE::GWFBASMODULE_DATA& B) {
    std::string LINE(kBcfArLine, ' ');
    URDCOM(IN, IOUT, LINE);
    {
        // The order here is the order of the values in the record. HDRYC goes to the basic
        // package's data, the other five to this package's.
        std::vector<fio::FTarget> items{&D.BCFCBUNIT, &B.HDRYC, &D.IWETTING, &D.WETFACTOR, &D.IWETINTV, &D.IHDWET};
        std::string err;
        const fio::Format& fixed = fio::cached_format("(I10,F10.0,I10,F10.0,I10,I10)");
        // With IFREE 0 the values sit in fixed columns, 60 characters in all; otherwise they are
        // read as a free list from the same text.
        const int ios = G.IFREE == 0 ? fio::read_formatted(LINE, fixed, items, &err) : fio::read_list(LINE, items, &err);
        check_read(IN, ios, err);
    }
    // Cleared before the scan, so that without an option word both minima stay off; later steps
    // apply them only where the flag equals 1.
    D.IMINKD = 0;
    D.IMINC = 0;
    D.MINKD = 0.0f;
    D.MINC = 0.0f;
    {
        const int L = static_cast<int>(LINE.size());
        // The scan starts at column 1 and not behind the six values, so the numbers pass through
        // minimum_option as words too. URWORD moves lloc on past each word, and a start at the end
        // of the line means no word is left.
        int lloc = 1;
        int istart = 0;
        int istop = 0;
        int n = 0;
        float r = 0.0f;
        while (lloc < L) {
            URWORD(LINE, lloc, istart, istop, 1, n, r, IOUT, IN);
            if (istart >= L) break;
            minimum_option(word_of(LINE, istart, istop), LINE, lloc, IN, IOUT, D);
        }
    }

    if (G.ISIMTYP == 0) {
        listing_out::line(IOUT, " STEADY-STATE SIMULATION");
    } else {
        listing_out::line(IOUT, " TRANSIENT SIMULATION");
    }

    if (D.BCFCBUNIT < 0) {
        listing_out::line(IOUT, " CONSTANT-HEAD CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL IS NOT 0");
    } else if (D.BCFCBUNIT > 0) {
        listing_out::lines(IOUT, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT',I3)", {D.BCFCBUNIT});
    }
    listing_out::lines(IOUT, "(1X,'HEAD AT CELLS THAT CONVERT TO DRY=',G13.5)", {B.HDRYC});

    if (D.IWETTING == 0) {
        listing_out::line(IOUT, " WETTING CAPABILITY IS NOT ACTIVE");
    } else {
        listing_out::line(IOUT, " WETTING CAPABILITY IS ACTIVE");
        // An interval of 0 or less becomes 1, but only with wetting active; otherwise it stays as
        // read.
        if (D.IWETINTV < 1) D.IWETINTV = 1;
        listing_out::lines(IOUT, "(1X,'WETTING FACTOR=',F10.5,'     WETTING ITERATION INTERVAL=',I4)",
             {D.WETFACTOR, D.IWETINTV});
        listing_out::lines(IOUT, "(1X,'FLAG THAT SPECIFIES THE EQUATION TO USE FOR HEAD',' AT WETTED CELLS=',I4)", {D.IHDWET});
    }
}

// Counts of the layers with head-dependent transmissivity and of the
// convertible ones.
struct BcfLayerCounts {
    // The two counts become the third extents of the packed arrays: nhk for HKROW and WETDRY, nsec
    // for SCSEC.
    int nhk = 0;
    int nsec = 0;
};

// Layer codes: tens digit the interblock method, units digit the type.
BcfLayerCounts bcf_ar_layer_codes(int IN, int IOUT, GLOBAL::GLOBAL_DATA& G, BcfData& D) {
    const int nl = G.NLAY;
    {
        fio::UnitRecordSource src(IN);
        std::string err;
        std::span<std::int32_t> codes(D.LAYCODE.data(), static_cast<std::size_t>(nl));
        int ios = 0;
        if (G.IFREE == 0) {
            fio::FormattedReader rd(src);
            // Two characters per code and 40 codes per record, so 50 layers take two records, the
            // second holding 10 codes.
            ios = rd.read_array(fio::cached_format("(40I2)"), codes, &err);
        } else {
            fio::ListReader rd(src);
            ios = rd.read_array(codes, &err);
        }
        check_read(IN, ios, err);
    }
    listing_out::line(IOUT, "      LAYER  LAYER-TYPE CODE     INTERBLOCK T");
    listing_out::line(IOUT, "      " + std::string(44, '-'));

    static const char* const kMethod[] = {"HARMONIC    ", "ARITHMETIC  ", "LOGARITHMIC ", "*UNCONFINED*"};
    BcfLayerCounts n;
    for (int k = 1; k <= nl; ++k) {
        int code = D.LAYCODE(k);
        // Averaging by saturated thickness needs a thickness that follows
        // the head, which types 0 and 2 do not have.
        if (code == 30 || code == 32) code -= 10;
        // The division drops the units: 13 gives method 10 and type 3, while 32, already lowered
        // to 22, gives method 20 and type 2. A code of -5 gives method 0 and type -5, which the
        // type check below refuses.
        D.LAYAVG(k) = 10 * (code / 10);
        const int avg = D.LAYAVG(k);
        if (avg != 0 && avg != 10 && avg != 20 && avg != 30) {
            listing_out::lines(IOUT, "(1X,'INVALID INTERBLOCK T CODE:',I4)", {avg});
            USTOP(" ");
        }
        const int type = code - avg;
        D.LAYCODE(k) = type;
        // The index avg / 10 stays within the four names only because USTOP has ended the run for
        // every other method code.
        listing_out::lines(IOUT, "(1X,I9,I13,I11,' -- ',A)", {k, type, avg, kMethod[avg / 10]});
        if (type < 0 || type > 3) {
            listing_out::lines(IOUT, "(1X,'INVALID LAYER TYPE:',I4)", {type});
            USTOP(" ");
        }
        G.LAYTHD(k) = head_dependent(type) ? 1 : 0;
        G.LAYSHD(k) = convertible(type) ? 1 : 0;
        G.LAYVFC(k) = convertible(type) ? 1 : 0;
        if (type == 1 && k != 1) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " LAYER TYPE 1 IS ONLY ALLOWED IN TOP LAYER");
            USTOP(" ");
        }
        if (head_dependent(type)) ++n.nhk;
        if (convertible(type)) ++n.nsec;
    }
    return n;
}

// Arrays a model does not need still exist, with extents 1.
void bcf_ar_allocate(const GLOBAL::GLOBAL_DATA& G, BcfData& D, int ISS, int nhk, int nsec) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    if (ISS == 0) {
        D.SC1.allocate(nc, nr, nl);
    } else {
        D.SC1.allocate(1, 1, 1);
    }
    if (ISS == 0 && nsec > 0) {
        D.SCSEC.allocate(nc, nr, nsec);
    } else {
        D.SCSEC.allocate(1, 1, 1);
    }
    D.TRPY.allocate(nl);
    if (nhk > 0) {
        D.HKROW.allocate(nc, nr, nhk);
    } else {
        D.HKROW.allocate(1, 1, 1);
    }
    // WETDRY is packed like HKROW, so one running index serves both.
    if (D.IWETTING != 0 && nhk > 0) {
        D.WETDRY.allocate(nc, nr, nhk);
    } else {
        D.WETDRY.allocate(1, 1, 1);
    }
    // One plane per interface between layers. SGWF2BCF7N fills it with a copy of the finished
    // CONDV, which needs exactly these extents.
    if (D.IWETTING != 0 && nl >= 2) {
        D.CONDVWET.allocate(nc, nr, nl - 1);
    } else {
        D.CONDVWET.allocate(1, 1, 1);
    }
    D.SEEPFLUX.allocate(nc, nr);
    // The array has no values yet; bcf_seepage sets the flag on the first budget call for lower
    // faces in a model of two or more layers.
    D.seepage_known = false;
}

// The anisotropy factors and, layer by layer, the storage, conductivity or
// transmissivity, vertical leakance and wetting arrays.
void bcf_ar_layer_arrays(int IN, int IOUT, GLOBAL::GLOBAL_DATA& G, BcfData& D, int ISS) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    U1DREL(std::span<double>(D.TRPY.data(), static_cast<std::size_t>(nl)), "COLUMN TO ROW ANISOTROPY", nl, IN,
           IOUT);

    // Running positions in the packed arrays. With types 1, 0, 3 the conductivities of layer 1 are
    // in plane 1 and those of layer 3 in plane 2. SGWF2BCF7N counts again by the same tests in the
    // same layer order, so the two must agree.
    int khk = 0;
    int ksec = 0;
    for (int k = 1; k <= nl; ++k) {
        const int type = D.LAYCODE(k);
        if (head_dependent(type)) ++khk;
        if (convertible(type)) ++ksec;
        if (ISS == 0) {
            U2DREL(utl7::layer(D.SC1, k), "    PRIMARY STORAGE COEF", nr, nc, k, IN, IOUT);
            gwf2flow7::refuse_negative_storage(IN, IOUT, G, utl7::layer(D.SC1, k), k, "PRIMARY STORAGE COEFFICIENT");
        }
        if (head_dependent(type)) {
            U2DREL(utl7::layer(D.HKROW, khk), "   HYD. COND. ALONG ROWS", nr, nc, k, IN, IOUT);
        } else {
            // CONDC holds plain transmissivities from here until SGWF2BCF7N overwrites them with
            // conductances along columns.
            U2DREL(utl7::layer(G.CONDC, k), "    TRANSMIS. ALONG ROWS", nr, nc, k, IN, IOUT);
        }
        // The last layer has no interface below it and so no record. The input is read in
        // sequence, so moving any of these reads would shift every array after it.
        if (k < nl) U2DREL(utl7::layer(G.CONDV, k), "VERT HYD COND /THICKNESS", nr, nc, k, IN, IOUT);
        if (convertible(type) && ISS == 0) {
            U2DREL(utl7::layer(D.SCSEC, ksec), "  SECONDARY STORAGE COEF", nr, nc, k, IN, IOUT);
            gwf2flow7::refuse_negative_storage(IN, IOUT, G, utl7::layer(D.SCSEC, ksec), k, "SECONDARY STORAGE COEFFICIENT");
        }
        if (head_dependent(type) && D.IWETTING != 0) {
            U2DREL(utl7::layer(D.WETDRY, khk), "        WETDRY PARAMETER", nr, nc, k, IN, IOUT);
            // Cells that can wet stay unknowns of the solver while dry.
            for (int i = 1; G.IVHEAD.allocated() && i <= nr; ++i) {
                for (int j = 1; j <= nc; ++j) {
                    // Either sign of WETDRY marks a cell that can wet; only exactly 0 rules it
                    // out.
                    if (D.WETDRY(j, i, khk) != 0.0f) G.IVHEAD(j, i, k) = 1;
                }
            }
        }
    }
}

    // Parameter-estimation factors. The secondary storage factors are given
    // per model layer, so they can only be laid onto the convertible layers
    // when every layer is one; that matters only while factors apply.
void bcf_ar_pest_factors(int IOUT, GLOBAL::GLOBAL_DATA& G, BcfData& D, int ISS, int nsec) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    // Widened before multiplying: 50000 columns by 50000 rows are 2.5 billion cells, more than an
    // int holds.
    const long long ncell = static_cast<long long>(nc) * nr;
    PEST1ALPHA_GRID("KD", bcf_ar_first_values(G.CONDC, ncell * nl), nr, nc, nl, IOUT);
    PEST1ALPHA_GRID("VC", bcf_ar_first_values(G.CONDV, ncell * (nl - 1)), nr, nc, nl - 1, IOUT);
    if (ISS == 0) {
        PEST1ALPHA_GRID("SC", bcf_ar_first_values(D.SC1, ncell * nl), nr, nc, nl, IOUT);
        if (nsec > 0) {
            // The packed planes of SCSEC match layer numbers only if all layers are convertible.
            // With 3 layers and 1 convertible, a span of ncell * nl would run two planes past the
            // array.
            if (nsec != nl) {
                if ((VPESTRUN & 1) != 0) vesk::stop(99, "NTOP need to be equal to nlay");
            } else {
                PEST1ALPHA_GRID("SY", bcf_ar_first_values(D.SCSEC, ncell * nl), nr, nc, nl, IOUT);
            }
        }
    }
}

    // Minimum transmissivity. Layers of type 1 or 3 still hold 0 in CONDC
    // here, so with MINKD every one of their cells is counted.
void bcf_ar_min_transmissivity(int IOUT, GLOBAL::GLOBAL_DATA& G, const BcfData& D) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    int ncorr = 0;
    // Every cell of every layer in memory order.
    const std::size_t n = static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr) * static_cast<std::size_t>(nl);
    float* const cc = G.CONDC.data();
    // TCELL keeps the transmissivities, since CONDC is about to be overwritten.
    float* const tc = G.TCELL.data();
    const bool floor_on = D.IMINKD == 1;
    const float minkd = D.MINKD;
    for (std::size_t c = 0; c < n; ++c) {
        float t = cc[c];
        // With MINKD 0.5, a value of 0.2 is raised and counted, while 0.5 is left alone. IBOUND is
        // not looked at, so inactive cells are raised as well; SGWF2BCF7N then zeroes their CONDC
        // but not their TCELL. An active cell of transmissivity 0 raised above 0 is no longer
        // eliminated there.
        if (floor_on && t < minkd) {
            t = minkd;
            ++ncorr;
        }
        tc[c] = t;
        cc[c] = t;
    }
    if (ncorr > 0) {
        listing_out::line(IOUT, " Corrections caused by minimal Transmissivity");
        listing_out::lines(IOUT, "(1X,'No. of corrections ',I8)", {ncorr});
    }
}

}  // namespace

void GWF2BCF7AR(int IN, int IGRID) {
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    auto& D = gwf2bcf7::detail::fresh_grid(IGRID);
    const int IOUT = G.IOUT;
    const int nl = G.NLAY;

    // These two come first because the codes are read into them; the extents of the other arrays
    // depend on the codes, the wetting flag and ISS.
    D.LAYCODE.allocate(nl);
    D.LAYAVG.allocate(nl);

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(" BCF -- BLOCK-CENTERED FLOW PACKAGE, VERSION 7, ") + kBcfArVersionDate);
    listing_out::lines(IOUT, "(9X,'INPUT READ FROM UNIT',I3)", {IN});


    bcf_ar_first_line(IN, IOUT, G, D, B);
    // ISS is the reverse of ISIMTYP: 1 for steady state, 0 for transient, and storage is read and
    // converted only at 0.
    const int ISS = G.ISIMTYP == 0 ? 1 : 0;

    const BcfLayerCounts counts = bcf_ar_layer_codes(IN, IOUT, G, D);
    const int nhk = counts.nhk;
    const int nsec = counts.nsec;

    bcf_ar_allocate(G, D, ISS, nhk, nsec);
    bcf_ar_layer_arrays(IN, IOUT, G, D, ISS);

    // The factors have to meet transmissivities and leakances, not conductances, and the minimum
    // after them has to bound the factored values.
    bcf_ar_pest_factors(IOUT, G, D, ISS, nsec);

    bcf_ar_min_transmissivity(IOUT, G, D);

    // This works through the module pointers, so GWFBCFMODULE::g must already point to D. It
    // multiplies leakances and storage coefficients by cell area in place, so a second call would
    // apply the area twice.
    SGWF2BCF7N(ISS);

    // The anisotropy and perched-water corrections assume conductances that
    // are not negative.
    if (G.IPKUNIT(M_GV2005_IU::IUANI) > 0 || G.IPKUNIT(M_GV2005_IU::IUPWT) > 0) {
        for (float& c : G.CONDC) {
            // Written as a negated test so that a NaN becomes 0 too, which c < 0 would let
            // through.
            if (!(c >= 0.0f)) c = 0.0f;
        }
        for (int k = 1; k <= nl - 1; ++k) {
            for (float& c : utl7::layer(G.CONDV, k)) {
                if (!(c >= 0.0f)) c = 0.0f;
            }
        }
    }

    // Stores the finished state under IGRID; the budget routines start by selecting it with
    // SGWF2BCF7PNT.
    SGWF2BCF7PSV(IGRID);
}
