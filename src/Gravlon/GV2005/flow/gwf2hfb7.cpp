// Horizontal-flow barriers: input (options, lists, parameters, transient
// blocks), the list reader and location check, and the change of the face
// conductances.
#include "gwf2hfb7.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "fio_format.hpp"
#include "gwf2bas7_util.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "parutl7.hpp"
#include "rdrs_lcd.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "utl7_internal.hpp"
#include "vesk_pest.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpiutl.hpp"
#include "vuv7mpi_partition.hpp"

namespace {

using text_fields::iw;

// Keeps one barrier record per grid and is bound to GWFHFBMODULE::g. GWF2HFB7AR makes a fresh
// record and saves it; later calls point to it by grid number before they touch the list.
grid_store::GridStore<GWFHFBMODULE::GWFHFBMODULE_DATA> hfb_records{GWFHFBMODULE::g};

constexpr std::size_t kHfbLine = 200;
constexpr int kOpenClose = utl7::kOpenCloseUnit;
constexpr const char* kHfbVersion = ", VERSION 7, 15/01/2025";
constexpr const char* kLabelList = "BARRIER  LAYER  IROW1  ICOL1  IROW2  ICOL2    HYDCHR";
constexpr const char* kLabelParam = "BARRIER  LAYER  IROW1  ICOL1  IROW2  ICOL2     FACTOR";

// Brings each record to exactly 200 characters: shorter ones are filled with blanks, and anything
// beyond column 200 is cut off and not read.
std::string hfb_read_line(int unit) {
    std::string rec;
    if (int e = fio::unit(unit).read_record(rec)) fio::fatal(unit, e);
    rec.resize(kHfbLine, ' ');
    return rec;
}

int read_int(int unit) {
    fio::UnitRecordSource src(unit);
    int v = 0;
    std::string err;
    if (int e = fio::read_list(src, {&v}, &err)) fio::fatal(unit, err.empty() ? fio::ios_text(e) : err);
    return v;
}

// A barrier value no conductance can be made of: the bare stop text, and
// the file it came from, on the console and in the listing.
[[noreturn]] void stop_plain(const std::string& text) {
    vesk::stop(1, text + "\n BARRIER VALUE READ FROM FILE " + package_file::of_slot(GLOBAL::g, M_GV2005_IU::IUHFB6));
}

// Where the line-coded form may stand: it replaces the whole list and leaves
// the file where the line files end, so it cannot share a list with
// parameter definitions or a file that is read again later.
enum class LcdUse { Allowed, InParameter, WithLaterReads };

// Reads NBARIN barriers into BARLIST from entry IBARFST on. The first record may send the reading
// to another unit or file, then SCD, LCD or SFAC may change the form of the list. Each barrier is
// checked in whole-grid numbers, and those inside this process's grid are stored without gaps. On
// return NBARIN is the number kept, which can be less than the number read.
void read_list(int& NBARIN, vesk::Array<float, 2>& BARLIST, int IBARFST, int& NBARCAP, int INUNIT, int IOUT,
               const std::string& LABEL, int NCOL, int NROW, int NLAY, int IECHO, LcdUse lcd) {
    int iu = INUNIT;
    float sfac = 1.0f;
    bool opened = false;
    std::string line = hfb_read_line(iu);
    utl7::detail::Words w{line, IOUT, iu};
    std::string word = w.next(1);
    if (word == "EXTERNAL") {
        iu = w.next_int();
        if (IECHO == 1) listing_out::lines(IOUT, "(1X,'Reading list on unit ',I4)", {iu});
        line = hfb_read_line(iu);
    } else if (word == "OPEN/CLOSE") {
        const std::string fname(text_fields::rtrim(w.next(0)));
        iu = kOpenClose;
        if (IECHO == 1) {
            listing_out::line(IOUT, "");
            listing_out::lines(IOUT, "(1X,'OPENING FILE ON UNIT ',I4,':')", {iu});
            listing_out::line(IOUT, " " + fname);
        }
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.action = fio::Action::Read;
        if (int e = fio::open(iu, fname, spec)) vesk::stop(2, "Error opening file " + fname + ": " + fio::ios_text(e));
        opened = true;
        line = hfb_read_line(iu);
    }
    // After EXTERNAL or OPEN/CLOSE this scans the first record of the new source; without either
    // it scans the same first record again, from its start.
    utl7::detail::Words w2{line, IOUT, iu};
    word = w2.next(1);
    if (word == "SCD") {
        listing_out::line(IOUT, fio::list_record({" FILE IDENTIFIED AS SCD"}));
        // In this form the count in the file replaces the one the caller passed in. The record
        // after it may still hold SFAC or LCD.
        NBARIN = read_int(iu);
        line = hfb_read_line(iu);
        // The line was replaced under the scanner, so its column goes back to the start.
        w2.icol = 1;
        word = w2.next(1);
    }
    bool from_lcd = false;
    if (word == "LCD") {
        listing_out::line(IOUT, fio::list_record({" DATA IDENTIFIED AS LCD"}));
        if (lcd != LcdUse::Allowed) {
            listing_out::line(IOUT, lcd == LcdUse::InParameter
                                        ? " LINE-CODED BARRIERS CANNOT DEFINE A PARAMETER"
                                        : " LINE-CODED BARRIERS CANNOT BE COMBINED WITH HFB PARAMETERS OR HFBTRAN");
            bnd::stop_reading(IOUT, iu, "BARRIER LIST");
        }
        RDLCD(NBARIN, BARLIST, IBARFST, 7, NBARCAP, iu, IOUT, LABEL, NCOL, NROW, NLAY);
        from_lcd = true;
    } else if (word == "SFAC") {
        sfac = w2.next_real();
        if (IECHO == 1) listing_out::lines(IOUT, "(1X,'LIST SCALING FACTOR= ',1PG12.5)", {sfac});
        line = hfb_read_line(iu);
    }
    if (IECHO == 1) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " " + LABEL);
        listing_out::line(IOUT, " " + std::string(LABEL.size() + 3, '-'));
    }
    if (!from_lcd) {
        // One record was read ahead to look for a keyword, and it turned out to be the first
        // barrier. Stepping back lets the loop read it again; without this the first barrier would
        // be lost.
        fio::unit(iu).backspace();
        // Nothing is stored past the room of the list.
        if (IBARFST - 1 + NBARIN > NBARCAP) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " THE BARRIER LIST READ FROM FILE " + utl7::detail::file_of(iu) +
                                        " HAS MORE BARRIERS (" + std::to_string(NBARIN) +
                                        ") THAN THE LIST CAN HOLD (" + std::to_string(NBARCAP - IBARFST + 1) + ")");
            USTOP(" ");
        }
    }
    // Barriers name cells of the whole grid.
    const vuv7mpi::Partition& part = vuv7mpi::Partition::of_run();
    const int grid_cols = part.grid_cols(NCOL);
    const int grid_rows = part.grid_rows(NROW);
    int p = IBARFST;
    for (int m = 1; m <= NBARIN; ++m) {
        int k = 0, i1 = 0, j1 = 0, i2 = 0, j2 = 0, isys = 0;
        float value = 0.0f;
        // A line-coded list already lies in BARLIST from entry 1. With IBARFST 1 the write
        // position p does not get ahead of m, so packing the kept barriers in place overwrites no
        // entry still to be read.
        if (from_lcd) {
            k = static_cast<int>(BARLIST(1, m));
            i1 = static_cast<int>(BARLIST(2, m));
            j1 = static_cast<int>(BARLIST(3, m));
            i2 = static_cast<int>(BARLIST(4, m));
            j2 = static_cast<int>(BARLIST(5, m));
            value = BARLIST(6, m);
            isys = static_cast<int>(BARLIST(7, m));
        } else {
            line = hfb_read_line(iu);
            utl7::detail::Words b{line, IOUT, iu};
            k = b.next_int();
            i1 = b.next_int();
            j1 = b.next_int();
            i2 = b.next_int();
            j2 = b.next_int();
            value = b.next_real();
            isys = b.next_int();
        }
        if (IECHO == 1) {
            // Echo and range checks come before the change to local numbering, so messages and
            // limits refer to the cells as the input gives them.
            listing_out::lines(IOUT, "(1X,I6,5I5,1PG11.4)", {m, k, i1, j1, i2, j2, value * sfac});
        }
        const char* bad = nullptr;
        if (k < 1 || k > NLAY) {
            bad = " Layer number in list is outside of the grid";
        } else if (i1 < 1 || i1 > grid_rows || i2 < 1 || i2 > grid_rows) {
            bad = " Row number in list is outside of the grid";
        } else if (j1 < 1 || j1 > grid_cols || j2 < 1 || j2 > grid_cols) {
            bad = " Column number in list is outside of the grid";
        }
        if (bad != nullptr) {
            listing_out::line(IOUT, fio::list_record({bad}));
            bnd::stop_reading(IOUT, iu, "BARRIER " + std::to_string(m) + " OF THE LIST");
        }
        // A partitioned run keeps the barriers whose two cells both lie in
        // this process's grid (its box with overlap), in its own numbering.
        const bool in1 = part.to_local(j1, i1);
        const bool in2 = part.to_local(j2, i2);
        if (!in1 || !in2) continue;
        BARLIST(1, p) = static_cast<float>(k);
        BARLIST(2, p) = static_cast<float>(i1);
        BARLIST(3, p) = static_cast<float>(j1);
        BARLIST(4, p) = static_cast<float>(i2);
        BARLIST(5, p) = static_cast<float>(j2);
        // The scaling factor goes into the stored value once, here; sfac stays 1 when the list has
        // no SFAC record.
        BARLIST(6, p) = value * sfac;
        BARLIST(7, p) = static_cast<float>(isys);
        ++p;
    }
    // The slots of barriers other processes keep hold no cell (layer 0): a
    // parameter's definition spans them all, and its activation passes over
    // them.
    for (int l = p; l < IBARFST + NBARIN && l <= NBARCAP; ++l) {
        for (int r = 1; r <= 7; ++r) BARLIST(r, l) = 0.0f;
    }
    NBARIN = p - IBARFST;
    // Only a file opened by this call is closed. A unit named by EXTERNAL stays open and keeps its
    // position for a later read.
    if (opened) fio::close(kOpenClose);
}

// The width of the face a barrier lies on and a reference to its conductance.
float& face_of(GLOBAL::GLOBAL_DATA& G, int k, int i1, int j1, int i2, double& width) {
    if (i1 == i2) {
        width = G.DELC(i1);
        return G.CONDR(j1, i1, k);
    }
    width = G.DELR(j1);
    return G.CONDC(j1, i1, k);
}

struct Barrier {
    int k, i1, j1, i2, j2;
};
// Cell numbers are stored as floats beside the barrier value; whole numbers up to 16777216 are
// exact in that type, so the cast gives them back unchanged.
Barrier barrier_of(const vesk::Array<float, 2>& b, int n) {
    return {static_cast<int>(b(1, n)), static_cast<int>(b(2, n)), static_cast<int>(b(3, n)),
            static_cast<int>(b(4, n)), static_cast<int>(b(5, n))};
}

// The face conductance C with barrier value TDW of a face of width W and
// mean thickness THK (factor, hydraulic characteristic or resistance).
float barrier_conductance(const GWFHFBMODULE::GWFHFBMODULE_DATA& D, float C, float TDW, double W, float THK) {
    // The factor form is tested first, so it wins when both HFBFACT and HFBRESIS are given.
    if (D.HFBFACT) {
        if (TDW < 0.0f) stop_plain("TDW.LT.0.0");
        return TDW * C;
    }
    if (!D.HFBRESIS) {
        if (TDW < 0.0f) stop_plain("TDW.LT.0.0");
        const double tw = static_cast<double>(TDW) * W;
        // Face and barrier act in series: with C 10, TDW 0.5 and width 4, tw is 2 and the result
        // 20 / 12, about 1.67. The result is below both C and tw. A TDW of 0 gives 0, a barrier
        // that lets nothing through; C must not be 0 then, or the division would be 0 by 0.
        return static_cast<float>(static_cast<double>(C) * tw / (tw + C));
    }
    const float thkp = std::max(0.0f, THK);
    // In the resistance form 0 closes the face, and returning here also keeps the last line from
    // dividing by 0.
    if (TDW == 0.0f) return 0.0f;
    const double tw = static_cast<double>(thkp) * W;
    // A positive resistance is added to that of the face: with thickness 10, width 100 and C 50,
    // tw is 1000 and the face alone has 20, so 30 more gives 1000 / 50 = 20. A negative one
    // replaces the face's own: -40 gives 1000 / 40 = 25, whatever C was.
    if (TDW > 0.0f) {
        const float series = static_cast<float>(tw / C);
        return static_cast<float>(tw / (static_cast<double>(series) + TDW));
    }
    return static_cast<float>(tw / std::fabs(TDW));
}

float layer_top(const GLOBAL::GLOBAL_DATA& G, int j, int i, int k) { return G.ZBOT(j, i, G.LAYBOT(k) - 1); }
float layer_bot(const GLOBAL::GLOBAL_DATA& G, int j, int i, int k) { return G.ZBOT(j, i, G.LAYBOT(k)); }

// Barriers on layers whose transmissivity does not follow the head, once
// per read of the barriers.
void SGWF2HFB7MC(GLOBAL::GLOBAL_DATA& G, GWFHFBMODULE::GWFHFBMODULE_DATA& D) {
    for (int n = 1; n <= D.NBARACT; ++n) {
        const Barrier b = barrier_of(D.BARLIST, n);
        // Layers with another LAYTHD are left to GWF2HFB7FM, which works with the current heads.
        if (G.LAYTHD(b.k) != 0) continue;
        if (b.i1 == b.i2 ? b.j2 - b.j1 != 1 : b.i2 - b.i1 != 1) continue;
        const float thk = ((layer_top(G, b.j1, b.i1, b.k) - layer_bot(G, b.j1, b.i1, b.k)) +
                           (layer_top(G, b.j2, b.i2, b.k) - layer_bot(G, b.j2, b.i2, b.k))) *
                          0.5f;
        const float value = D.BARLIST(6, n);
        // A hydraulic characteristic has to be multiplied by the mean thickness of the two cells;
        // a factor or a resistance goes in as given, and barrier_conductance uses the thickness
        // itself for a resistance.
        const float tdw = !D.HFBFACT && !D.HFBRESIS ? value * thk : value;
        double w = 0.0;
        float& c = face_of(G, b.k, b.i1, b.j1, b.i2, w);
        if (c == 0.0f) continue;
        // Entry 7 held the system number from the input; from here on it holds the undisturbed
        // conductance, which restore_faces needs. It must be saved before c is overwritten,
        // because c refers to the model's own array.
        D.BARLIST(7, n) = c;
        c = barrier_conductance(D, c, tdw, w, thk);
    }
}

// Puts back the face conductances the barriers of the previous period
// replaced.
void restore_faces(GLOBAL::GLOBAL_DATA& G, const GWFHFBMODULE::GWFHFBMODULE_DATA& D) {
    // Depends on NBARACT and the list still being those of the previous period, so it has to run
    // before either is reset or read again.
    for (int n = 1; n <= D.NBARACT; ++n) {
        const Barrier b = barrier_of(D.BARLIST, n);
        if (b.i1 == b.i2 && b.j2 - b.j1 == 1) {
            G.CONDR(b.j1, b.i1, b.k) = D.BARLIST(7, n);
        } else if (b.j1 == b.j2 && b.i2 - b.i1 == 1) {
            G.CONDC(b.j1, b.i1, b.k) = D.BARLIST(7, n);
        }
    }
}

// Activates one named parameter: finds it without regard to case, checks its type and that it is
// not active yet, then copies its barriers from the definition area to the end of the active ones.
// The copies carry factor times parameter value, and the definition is left unchanged for another
// period.
void SGWF2HFB7SUB(GWFHFBMODULE::GWFHFBMODULE_DATA& D, int IN, int IOUT, int IOUTECH) {
    auto& P = *PARAMMODULE::g;
    std::string line = hfb_read_line(IN);
    utl7::detail::Words w{line, IOUT, IN};
    const std::string name = w.next(0);
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " Parameter:  " + name);
    if (w.blank()) {
        listing_out::line(IOUT, fio::list_record({" Blank parameter name in the ", "HFB ", " file."}));
        bnd::stop_reading(IOUT, IN, "PARAMETER LINE");
    }
    std::string up = name;
    UPCASE(up);
    int ip = 0;
    for (int n = 1; n <= P.NPARDEF; ++n) {
        std::string pn = P.PNAME(n);
        UPCASE(pn);
        if (text_fields::rtrim(pn) == text_fields::rtrim(up)) {
            ip = n;
            break;
        }
    }
    if (ip == 0) {
        listing_out::line(IOUT, fio::list_record({" The ", "HFB ", " file specifies an undefined parameter:", name}));
        bnd::stop_reading(IOUT, IN, "PARAMETER LINE");
    }
    if (P.PTYPE(ip) != "HFB ") {
        listing_out::line(IOUT, "Parameter type conflict:");
        listing_out::line(IOUT, "Named parameter:" + name + " was defined as type:" + P.PTYPE(ip));
        listing_out::line(IOUT, "However, this parameter is used in the HFB  file, so it should be type:HFB ");
        bnd::stop_reading(IOUT, IN, "PARAMETER LINE");
    }
    if (P.IPACTV(ip) > 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "*** ERROR: PARAMETER \"" + name + "\" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD");
        listing_out::line(IOUT, " -- STOP EXECUTION (UPARLSTSUB)");
        bnd::stop_reading(IOUT, IN, "PARAMETER LINE");
    }
    P.IPACTV(ip) = 1;
    const int first = P.IPLIST(1, ip);
    const int n = P.IPLIST(2, ip) - first + 1;
    D.NBARACT += n;
    // Active entries must end below IBARPDEF, where the definitions start; going further would
    // overwrite the definitions being copied. The count tested still includes barriers other
    // processes keep.
    if (D.NBARACT > D.IBARPDEF - 1) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, "THE NUMBER OF ACTIVE LIST ENTRIES (" + std::to_string(D.NBARACT) + ")");
        listing_out::line(IOUT, "IS GREATER THAN THE MAXIMUM ALLOWED (" + std::to_string(D.IBARPDEF - 1) + ")");
        bnd::stop_reading(IOUT, IN, "PARAMETER LINE");
    }
    if (IOUTECH > 0) {
        listing_out::line(IOUTECH, "BARRIER  LAYER  IROW1  ICOL1  IROW2  ICOL2     HYDCHR");
        listing_out::line(IOUTECH, std::string(56, '-'));
    }
    // NBARACT has already been raised by n, so this is the last entry in use before this
    // parameter. It moves only for barriers that are kept, which leaves no gaps.
    int to = D.NBARACT - n;
    for (int m = 0; m < n; ++m) {
        if (D.BARLIST(1, first + m) < 1.0f) {
            --D.NBARACT;  // a barrier another process keeps
            continue;
        }
        ++to;
        for (int r = 1; r <= 7; ++r) D.BARLIST(r, to) = D.BARLIST(r, first + m);
        D.BARLIST(6, to) = D.BARLIST(6, to) * P.PVALUE(ip);
        if (IOUTECH > 0) {
            const Barrier b = barrier_of(D.BARLIST, to);
            // The cells as the input named them, not this process's numbering.
            listing_out::lines(IOUTECH, "(1X,I6,5I5,1PG11.4)",
                               {to, b.k, gwf2bas7_util::global_row(b.i1), gwf2bas7_util::global_col(b.j1),
                                gwf2bas7_util::global_row(b.i2), gwf2bas7_util::global_col(b.j2), D.BARLIST(6, to)});
        }
    }
}

// A list of at least n entries whose parameter definitions (entries IBARPDEF
// onward) survive.
void size_list(GWFHFBMODULE::GWFHFBMODULE_DATA& D, int n) {
    const int old = D.BARLIST.allocated() ? static_cast<int>(D.BARLIST.extent(2)) : 0;
    // Without parameters there is nothing to carry over, since the whole list is read again, so it
    // is simply made anew. One entry is the least, even for a count of 0.
    if (D.NBARPAR == 0 || old == 0) {
        D.BARLIST.allocate(7, std::max(n, 1));
        return;
    }
    // With parameters the list only grows. Entries below IBARPDEF are not copied, because the
    // direct and active barriers are filled in again after this.
    if (n <= old) return;
    vesk::Array<float, 2> grown;
    grown.allocate(7, n);
    for (int e = D.IBARPDEF; e <= old; ++e) {
        for (int r = 1; r <= 7; ++r) grown(r, e) = D.BARLIST(r, e);
    }
    D.BARLIST = std::move(grown);
}

}  // namespace

void SGWF2HFB7PSV(int IGRID) { hfb_records.save(IGRID); }
void SGWF2HFB7PNT(int IGRID) { hfb_records.point(IGRID); }
void GWF2HFB7DA(int IGRID) { hfb_records.release(IGRID); }

void SGWF2HFB7RL(int& NBARIN, vesk::Array<float, 2>& BARLIST, int IBARFST, int& NBARCAP, int INUNIT, int IOUT,
                 const std::string& LABEL, int NCOL, int NROW, int NLAY, int IECHO) {
    read_list(NBARIN, BARLIST, IBARFST, NBARCAP, INUNIT, IOUT, LABEL, NCOL, NROW, NLAY, IECHO, LcdUse::Allowed);
}

// Puts the lower row and column first in each barrier, which the face lookup relies on, and
// accepts only cells that share a side. Cells (3,5) and (3,4) become (3,4) and (3,5); a diagonal
// pair or the same cell twice is an error. All bad barriers are listed before the run stops.
void SGWF2HFB7CK(int IFIRSTB, int ILASTB) {
    auto& D = *GWFHFBMODULE::g;
    const int IOUT = GLOBAL::g->IOUT;
    bool bad = false;
    for (int n = IFIRSTB; n <= ILASTB; ++n) {
        if (D.BARLIST(1, n) < 1.0f) continue;  // kept by another process
        const int i1 = static_cast<int>(D.BARLIST(2, n));
        const int j1 = static_cast<int>(D.BARLIST(3, n));
        const int i2 = static_cast<int>(D.BARLIST(4, n));
        const int j2 = static_cast<int>(D.BARLIST(5, n));
        D.BARLIST(2, n) = static_cast<float>(std::min(i1, i2));
        D.BARLIST(4, n) = static_cast<float>(std::max(i1, i2));
        D.BARLIST(3, n) = static_cast<float>(std::min(j1, j2));
        D.BARLIST(5, n) = static_cast<float>(std::max(j1, j2));
        const int di = std::abs(i2 - i1);
        const int dj = std::abs(j2 - j1);
        if ((di == 0 && dj == 1) || (di == 1 && dj == 0)) continue;
        listing_out::line(IOUT, " ERROR DETECTED IN LOCATION DATA OF BARRIER NO. " + iw(n - IFIRSTB + 1, 6));
        bad = true;
    }
    if (bad) USTOP(" ");
}

// Reads the counts and options, sizes the list, reads the parameter definitions and then calls
// GWF2HFB7RP with period 0 for the first barriers. The record is saved before that call, because
// GWF2HFB7RP points to the grid again at its start.
void GWF2HFB7AR(int INUNIT, int IGRID) {
    auto& G = *GLOBAL::g;
    auto& D = hfb_records.fresh(IGRID);
    const int IOUT = G.IOUT;
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string("HFB -- HORIZONTAL-FLOW BARRIER") + kHfbVersion);
    listing_out::lines(IOUT, "('   INPUT READ FROM UNIT ',I4)", {INUNIT});

    std::string line(kHfbLine, ' ');
    URDCOM(INUNIT, IOUT, line);
    utl7::detail::Words w{line, IOUT, INUNIT};
    D.NBARPAR = w.next_int();
    D.MXBARPAR = w.next_int();
    D.NBARLST = w.next_int();
    listing_out::lines(IOUT, "(1X,I5,' PARAMETERS DEFINE A MAXIMUM OF ',I6,' HORIZONTAL FLOW BARRIERS')",
                       {D.NBARPAR, D.MXBARPAR});
    listing_out::lines(IOUT, "(1X,I6,' HORIZONTAL FLOW BARRIERS NOT DEFINED BY PARAMETERS')", {D.NBARLST});
    D.IBARPRT = 1;
    // Options may stand in any order; the first word that is not one of them, or the end of the
    // line, ends the search.
    for (;;) {
        const std::string opt = w.next(1);
        if (opt == "NOPRINT") {
            D.IBARPRT = 0;
            listing_out::line(IOUT, " LISTS OF HORIZONTAL FLOW BARRIER CELLS WILL NOT BE PRINTED");
        } else if (opt == "HFBFACT") {
            D.HFBFACT = true;
            listing_out::line(IOUT, "          Applying factor instead of hydraulic characteristic");
        } else if (opt == "HFBRESIS") {
            D.HFBRESIS = true;
            listing_out::line(IOUT, "          Applying resistance instead of hydraulic characteristic");
        } else if (opt == "SYSTEM") {
            D.HFBSYSTEM = true;
            listing_out::line(IOUT, "          Reading System Number");
        } else if (opt == "HFBTRAN") {
            D.HFBTRAN = true;
            listing_out::line(IOUT, "          Apply Transient HFB");
        } else {
            break;
        }
    }
    // The sums that place and size the list, in 64 bits: counts near the
    // end of the int range overflowed them. A list beyond the machine's
    // memory is refused; negative counts only shrink the sums.
    bnd::list_capacity(IOUT, INUNIT, D.NBARLST, 2LL * D.MXBARPAR, 7);
    const auto held = [](long long v) { return static_cast<int>(std::max<long long>(v, INT_MIN)); };
    // With NBARLST 5 and MXBARPAR 10, entries 1 to 5 are for direct barriers, 6 to 15 for
    // activated parameter barriers and 16 to 25 for definitions, so IBARPDEF is 16 and NBARCAP 25.
    D.IBARPDEF = held(static_cast<long long>(D.NBARLST) + D.MXBARPAR + 1);
    D.NBARCAP = held(static_cast<long long>(D.NBARLST) + 2LL * D.MXBARPAR);

    if (G.LAYTHD(1) < 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " ERROR: SELECTED FLOW PACKAGE DOES NOT SUPPORT HFB PACKAGE");
        listing_out::line(IOUT, " -- STOP EXECUTION (GWF2HFB7AR)");
        bnd::stop_reading(IOUT, INUNIT, "FIRST LINE");
    }
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::lines(IOUT, "(1X,I5,' HFB parameters')", {D.NBARPAR});

    // The parameter definitions need their room before they are read.
    D.BARLIST.allocate(7, std::max(D.NBARCAP, 1));
    int ipdnext = D.IBARPDEF;
    for (int n = 1; n <= D.NBARPAR; ++n) {
        const int first = ipdnext;
        int ip = 0;
        int numinst = 0;
        UPARLSTRP(ipdnext, D.NBARCAP, INUNIT, IOUT, ip, "HFB ", "HFB ", 1, numinst);
        if (numinst > 0) {
            listing_out::line(IOUT, fio::list_record({" INSTANCES ARE NOT SUPPORTED FOR HFB"}));
            bnd::stop_reading(IOUT, INUNIT, "PARAMETER LINE");
        }
        // UPARLSTRP has moved ipdnext past this parameter's entries, so the difference is its
        // number of barriers. read_list may lower nb, but the check below still covers the full
        // span and passes over the cleared slots.
        int nb = ipdnext - first;
        read_list(nb, D.BARLIST, first, D.NBARCAP, INUNIT, IOUT, kLabelParam, G.NUMCOL, G.NUMROW, G.NLAY, D.IBARPRT,
                  LcdUse::InParameter);
        SGWF2HFB7CK(first, ipdnext - 1);
    }
    SGWF2HFB7PSV(IGRID);
    SGWF2BAS7PSV(IGRID);
    GWF2HFB7RP(0, INUNIT, IGRID);
}

void GWF2HFB7RP(int PERNO, int INUNIT, int IGRID) {
    SGWF2HFB7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& D = *GWFHFBMODULE::g;
    const int IOUT = G.IOUT;
    // Without HFBTRAN the barriers are read once, in the call with period 0 from GWF2HFB7AR, and
    // stay as they are.
    if (!D.HFBTRAN && PERNO != 0) return;
    if (D.HFBTRAN) {
        const int count = read_int(INUNIT);
        D.NBARCAP = count;
        if (PERNO >= 2) {
            D.NBARLST = count;
            // A negative count keeps the barriers of the period before, with their changed
            // conductances; nothing more is read.
            if (count < 0) {
                listing_out::line(IOUT, " HFB SIMILAR TO PREVIOUS STRESS-PERIOD");
                return;
            }
            // The old barriers must come off before new ones are read. Otherwise the new
            // conductances would be worked out from faces already reduced, and a removed barrier
            // would go on acting.
            restore_faces(G, D);
            if (count == 0) {
                listing_out::line(0, " NO REMAINING HFB IN THIS STRESS-PERIOD");
                D.NBARACT = 0;
                SGWF2HFB7PSV(IGRID);
                return;
            }
        }
    }
    if (D.NBARCAP < 1) {
        listing_out::line(IOUT, " NO REMAINING HFB IN THIS STRESS-PERIOD");
        D.NBARACT = 0;
        SGWF2HFB7PSV(IGRID);
        return;
    }
    size_list(D, D.NBARCAP);
    D.NBARACT = 0;
    listing_out::line(IOUT, "");
    listing_out::lines(IOUT, "(1X,I6,' BARRIERS NOT DEFINED BY PARAMETERS')", {D.NBARLST});
    if (D.NBARLST > 0) {
        // With parameters the barriers read directly must stay below the
        // room of the activated and defined parameter barriers.
        int room = D.NBARPAR > 0 ? D.IBARPDEF - 1 - D.MXBARPAR : D.NBARCAP;
        const LcdUse lcd = D.NBARPAR > 0 || D.HFBTRAN ? LcdUse::WithLaterReads : LcdUse::Allowed;
        read_list(D.NBARLST, D.BARLIST, 1, room, INUNIT, IOUT, kLabelList, G.NUMCOL, G.NUMROW, G.NLAY, D.IBARPRT,
                  lcd);
        // The room goes to read_list by reference and on to RDLCD, so the value that comes back is
        // taken as the capacity.
        if (D.NBARPAR == 0) D.NBARCAP = room;
        // read_list has lowered NBARLST to the barriers this process keeps, so parameter barriers
        // follow directly after them.
        D.NBARACT += D.NBARLST;
        SGWF2HFB7CK(1, D.NBARLST);
    }
    const int iouttech = D.IBARPRT != 0 ? IOUT : -IOUT;
    PRESET("HFB ");
    if (D.NBARPAR > 0) {
        const int nact = read_int(INUNIT);
        for (int n = 1; n <= nact; ++n) SGWF2HFB7SUB(D, INUNIT, IOUT, iouttech);
    }
    PEST1ALPHA_LIST("HF", static_cast<int>(D.BARLIST.extent(2)), D.BARLIST, 7, 1, 0, IOUT);
    // Runs after all parameters are active, because it goes through the first NBARACT entries and
    // builds the conductances from their values.
    SGWF2HFB7MC(G, D);
    listing_out::line(IOUT, "");
    listing_out::lines(IOUT, "(1X,I6,' HFB BARRIERS')", {D.NBARACT});
    SGWF2HFB7PSV(IGRID);
}

// Applies the barriers on layers with LAYTHD above 0 to the current face conductances, with a
// thickness taken from the latest heads. It has to follow the step that forms those conductances
// anew: applied twice to the same face, a barrier would reduce it twice and the value kept in
// entry 7 would no longer be the undisturbed one.
void GWF2HFB7FM(int IGRID) {
    SGWF2HFB7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& D = *GWFHFBMODULE::g;
    for (int n = 1; n <= D.NBARACT; ++n) {
        const Barrier b = barrier_of(D.BARLIST, n);
        if (G.LAYTHD(b.k) <= 0) continue;
        double w = 0.0;
        float& c = face_of(G, b.k, b.i1, b.j1, b.i2, w);
        if (c == 0.0f) continue;
        D.BARLIST(7, n) = c;
        float h1 = static_cast<float>(G.HNEW(b.j1, b.i1, b.k));
        float h2 = static_cast<float>(G.HNEW(b.j2, b.i2, b.k));
        const float top1 = layer_top(G, b.j1, b.i1, b.k);
        const float top2 = layer_top(G, b.j2, b.i2, b.k);
        // Heads above the top count as the top, so the thickness is not more than that of the
        // cell. The resistance form uses the top in every case, hence the full thickness: with top
        // 20, bottom 0 and head 12 it takes 20 where the characteristic takes 12.
        if (h1 > top1 || D.HFBRESIS) h1 = top1;
        if (h2 > top2 || D.HFBRESIS) h2 = top2;
        const float thk = ((h1 - layer_bot(G, b.j1, b.i1, b.k)) + (h2 - layer_bot(G, b.j2, b.i2, b.k))) * 0.5f;
        const float tdw = D.BARLIST(6, n);
        if (!D.HFBFACT && !D.HFBRESIS) {
            // The characteristic acts over the saturated thickness.
            if (tdw < 0.0f) stop_plain("TDW.LT.0.0");
            // With characteristic 0.1, thickness 10 and width 4, tw is 4; a face of 12 then
            // becomes 48 / 16 = 3.
            const double tw = static_cast<double>(tdw * thk) * w;
            c = static_cast<float>(static_cast<double>(c) * tw / (tw + c));
        } else {
            c = barrier_conductance(D, c, tdw, w, thk);
        }
    }
}

namespace gwf2hfb7 {

// Gives other code read access to a grid's barriers without making that grid current. Unlike
// SGWF2BCF7REC it has no fallback, so the caller must be ready for a null pointer.
const GWFHFBMODULE::GWFHFBMODULE_DATA* data_of(int igrid) { return hfb_records.find(igrid); }

}  // namespace gwf2hfb7
