// Unsaturated-zone flow package: per-grid records, input and set-up, and
// the stress-period input with the initial wave lists.
#include "vesk_pest.hpp"
#include "gwf2uzf1.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_input_place.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2areal7_internal.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2huf7.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2uzf1_internal.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "parutl7.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "vuv7mpiutl.hpp"
#include "vesk_int.hpp"

namespace {

using GWFUZFMODULE::GWFUZFMODULE_DATA;
using text_fields::iw;

grid_store::GridStore<GWFUZFMODULE_DATA> uzf_records{GWFUZFMODULE::g};

template <class T>
std::span<T> uzf_plane(vesk::Array<T, 2>& a) {
    return std::span<T>(a.data(), static_cast<std::size_t>(a.size()));
}

void say(int iout, const std::string& s) { listing_out::line(iout, s); }

// A stop about the input: the message in the listing and on the console,
// with the file and record it is about.
[[noreturn]] void input_stop(int iout, const std::string& text, const fio::InputPlace& at) {
    std::string msg = " " + text;
    if (!at.file.empty()) msg += "\n STOPPED AFTER READING RECORD " + std::to_string(at.record) + " OF FILE " + at.file;
    say(iout, msg);
    vesk::stop(1, msg, {at.file, at.record});
}

}  // namespace

namespace gwf2uzf1 {

// Receiving layer of a column as the formulate and budget steps find it: 0
// for none. With NUZTOP 1 the top layer takes the water in both steps.
int receiving_layer(const GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G, int c, int r) {
    const int v = U.IUZEXT(c, r);
    if (U.NUZTOP == 1) return (v != 0 && G.IBOUND(c, r, 1) > 0) ? 1 : 0;
    if (U.NUZTOP == 2) {
        const int a = std::abs(v);
        return (a >= 1 && a <= G.NLAY && G.IBOUND(c, r, a) > 0) ? a : 0;
    }
    if (U.NUZTOP == 3) {
        for (int l = 1; l <= G.NLAY; ++l) {
            const int ib = G.IBOUND(c, r, l);
            if (ib > 0) return l;
            if (ib < 0) return 0;
        }
    }
    return 0;
}

}  // namespace gwf2uzf1

void SGWF2UZF1PSV(int IGRID) { uzf_records.save(IGRID); }

void SGWF2UZF1PNT(int IGRID) { uzf_records.point(IGRID); }

void GWF2UZF1DA(int IGRID, water_link::WaterLink& W) {
    uzf_records.release(IGRID);
    W.runoff = {};
}

void INITARRAY(int N, float VALUE, std::span<double> ARRAY) {
    for (int i = 0; i < N && i < static_cast<int>(ARRAY.size()); ++i) ARRAY[static_cast<std::size_t>(i)] = VALUE;
}

namespace {

const std::string kSatK = "SATURATED VERTICAL K FOR CELL AT ROW ";
const std::string kOff = " IS LESS THAN OR EQUAL TO ZERO-- SETTING UNSATURATED FLOW IN CELL TO INACTIVE";

// Specific yield of the uppermost active layer k at (c, r) from the flow
// package that runs.
float specific_yield(int c, int r, int k, int IBCF, int ILPF, int IHUF, int IGRID, int iout) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const double area = G.DELR(c) * G.DELC(r);
    if (ILPF > 0) {
        if (G.LAYTHD(k) < 1) {
            say(iout, "PROGRAM TERMINATED-LAYTYP IN LPF PACKAGE MUST BE GREATER THAN ZERO FOR UPPERMOST ACTIVE CELL");
            say(iout, "SO SPECIFIC YIELD CAN BE USED FOR COMPUTING RESIDUAL WATER CONTENT-- CELL LAYER,ROW,COLUMN: " +
                          iw(k, 5) + iw(r, 5) + iw(c, 5));
            USTOP(" ");
        }
        const auto& L = SGWF2LPF7REC(IGRID);
        return static_cast<float>(L.SY(c, r, L.LAYTYP(k)) / area);
    }
    if (IBCF > 0) {
        const auto& B = SGWF2BCF7REC(IGRID);
        if (B.LAYCODE(k) < 2) return static_cast<float>(B.SC1(c, r, k) / area);
        int n = 0;
        for (int l = 1; l <= k; ++l) n += (B.LAYCODE(l) == 2 || B.LAYCODE(l) == 3) ? 1 : 0;
        return static_cast<float>(B.SCSEC(c, r, n) / area);
    }
    if (IHUF > 0) {
        return SGWF2HUF7REC(IGRID).HUFSYTOP(c, r);
    }
    return 0.0f;
}

// The saturated vertical conductivity from the layer-flow packages.
void SGWF2UZF1VKS(GWFUZFMODULE_DATA& U, int ILPF, int IGRID) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    for (int r = 1; r <= G.NUMROW; ++r) {
        for (int c = 1; c <= G.NUMCOL; ++c) {
            int m = 0;
            if (U.NUZTOP == 1 || U.NUZTOP == 2) {
                m = std::abs(U.IUZEXT(c, r));
                if (m == 0) continue;
            } else {
                for (int l = 1; l <= G.NLAY; ++l) {
                    const int ib = G.IBOUND(c, r, l);
                    if (ib > 0) {
                        m = l;
                        break;
                    }
                    if (ib < 0) break;
                }
                if (m == 0) continue;
            }
            if (G.IBOUND(c, r, m) <= 0) continue;
            if (ILPF > 0) {
                if (G.LAYTHD(m) < 1) {
                    listing_out::list(iout, {"PROGRAM TERMINATED-LAYTYP MUST BE GREATER THAN ZERO WHEN IUZFOPT IS 2"});
                    USTOP(" ");
                }
                const auto& L = SGWF2LPF7REC(IGRID);
                U.UZVKS(c, r) = L.LAYVKA(m) != 0 ? L.HK(c, r, m) / L.VKA(c, r, m) : L.VKA(c, r, m);
            } else {
                const auto& H = SGWF2HUF7REC(IGRID);
                const float vani = H.HUFVANI(H.NHGU);
                if (vani >= 1.0e-15f) {
                    U.UZVKS(c, r) = H.HUFHK(c, r, m) / vani;
                } else {
                    // HUFVK holds the resistance between cell centres; the
                    // layer's own vertical conductivity is its thickness
                    // over the resistance of the unit pieces inside it (0
                    // when they give none).
                    U.UZVKS(c, r) = SGWF2HUF7VKLCELL(c, r, m);
                }
            }
            if (U.IUZEXT(c, r) != 0 && U.UZVKS(c, r) < 1.0e-15f) {
                say(iout, "");
                say(iout, kSatK + iw(r, 5) + ", COL. " + iw(c, 5) + kOff);
                U.IUZEXT(c, r) = 0;
            }
        }
    }
}

// Heading of gage g in its file.
void gage_heading(const GWFUZFMODULE_DATA& U, int g) {
    const int unit = U.IUZGAGE(3, g);
    const int opt = U.IUZGAGE(4, g);
    const int r = U.IUZGAGE(1, g);
    const int c = U.IUZGAGE(2, g);
    const int e = (r >= 1 && c >= 1 && r <= U.IUZEXT.extent(2) && c <= U.IUZEXT.extent(1)) ? U.IUZEXT(c, r) : 0;
    const std::string where = "GAGE " + iw(g, 4) + " ROW, COLUMN " + iw(r, 4) + "," + iw(c, 4) +
                              " INITIAL LAYER ASSIGMENT " + iw(e, 4) + "\"";
    const std::string vol =
        " \"DATA:  LAYER             TIME        GW-HEAD   UZ-THICKNESS CUM.-APL.-INF.   CUM.-INFILT.     CUM.-RECH.  "
        "  TOTAL-STOR.   STOR.-CHANGE    SURF.-LEAK. ";
    switch (opt) {
        case 1:
            say(unit, " \"LOCATION OF SPECIFIED CELL FOR PRINTING VOLUMES IN UNSATURATED ZONE: " + where);
            say(unit, vol + "\"");
            break;
        case 2:
            say(unit, " \"LOCATION OF SPECIFIED CELL FOR PRINTING VOLUMES AND RATES IN UNSATURATED ZONE: " + where);
            say(unit, vol + "APL.-INF.-RATE    INFIL.-RATE     RECH.-RATE     STOR.-RATE     SEEP.-RATE \"");
            say(unit, "");
            break;
        case 3:
            say(unit, " \"LOCATION OF SPECIFIED CELL FOR PRINTING VOLUMES IN UNSATURATED ZONE: " + where);
            say(unit, " \"DATA:  LAYER             TIME        GW-HEAD   UZ-THICKNESS          DEPTH    WATER-CONT. \"");
            say(unit, "");
            break;
        case 4:
            say(unit, " \"UNSATURATED MASS BALANCE COMPONENTS FOR ENTIRE MODEL \"");
            say(unit, " \"DATA:            TIME   APPLIED-INFIL.          RUNOFF   ACTUAL-INFIL.   SURFACE-LEAK.        "
                      "   UZ-ET           GW-ET   UZSTOR-CHANGE        RECHARGE \"");
            say(unit, "");
            break;
        default:
            break;
    }
}

// Reads one integer item after another from a line; a word that is no
// integer stops with the file and record.
struct UzfHeaderWords {
    std::string& line;
    int in;
    int iout;
    int lloc = 1;
    int next_int() {
        int istart = 0, istop = 0, n = 0;
        float r = 0.0f;
        URWORD(line, lloc, istart, istop, 2, n, r, iout, in);
        return n;
    }
    float next_real() {
        int istart = 0, istop = 0, n = 0;
        float r = 0.0f;
        URWORD(line, lloc, istart, istop, 3, n, r, iout, in);
        return r;
    }
};

// Tries the option word at the position reached; a word that does not match
// leaves the position where it was.
bool uzf_option(std::string& line, int& lloc, const std::string& word, int in, int iout) {
    int at = lloc;
    int istart = 0, istop = 0, n = 0;
    float r = 0.0f;
    URWORD(line, at, istart, istop, 1, n, r, iout, in);
    if (istop >= istart && istart >= 1 &&
        line.compare(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1), word) == 0 &&
        static_cast<std::size_t>(istop - istart + 1) == word.size()) {
        lloc = at;
        return true;
    }
    return false;
}

}  // namespace

void GWF2UZF1AR(int& IN, int IBCF, int ILPF, int IHUF, int IGRID, water_link::WaterLink& W) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    GWFUZFMODULE_DATA& U = uzf_records.fresh();
    U.IUZLAY.allocate(nc, nr);
    U.NUZCELL = nc * nr;
    U.NUZNODES = nc * nr * G.NLAY;

    say(iout, "");
    say(iout, " UZF1 -- UNSATURATED FLOW PACKAGE, VERSION 1.4");
    say(iout, "         INPUT READ FROM UNIT" + iw(IN, 3));

    std::string line(gwf2areal7::kLine, ' ');
    URDCOM(IN, iout, line);
    int np = 0, mxl = 0;
    UPARLSTAL(IN, iout, line, np, mxl);

    int lloc = 1;
    bool any = false;
    if (uzf_option(line, lloc, "SPECIFYTHTR", IN, iout)) {
        U.ITHTROPT = 1;
        any = true;
        say(iout, "");
        say(iout, " RESIDUAL WATER CONTENT (THTR) WILL BE READ ");
        say(iout, " AND USED FOR THE FIRST TRANSIENT STRESS PERIOD");
        say(iout, "");
    } else {
        lloc = 1;
        say(iout, "");
        say(iout, " RESIDUAL WATER CONTENT (THTR) WILL BE ");
        say(iout, " CALCULATED AS THE DIFFERENCE BETWEEN THTS AND SY");
        say(iout, "");
    }
    if (uzf_option(line, lloc, "SPECIFYTHTI", IN, iout)) {
        U.ITHTIOPT = 1;
        any = true;
        say(iout, "");
        say(iout, " INITIAL WATER CONTENT (THTI) WILL BE READ ");
        say(iout, " FOR THE FIRST SS OR TR STRESS PERIOD");
        say(iout, "");
    } else {
        say(iout, "");
        say(iout, " INITIAL WATER CONTENT (THTI) WILL BE ");
        say(iout, " CALCULATED BASED ON THE SS INFILTRATION RATE");
        say(iout, "");
    }
    if (uzf_option(line, lloc, "NOSURFLEAK", IN, iout)) {
        U.INOSURF = 1;
        any = true;
        say(iout, "");
        say(iout, " SURFACE LEAKAGE WILL NOT BE SIMULATED ");
        say(iout, "");
    }
    if (any) URDCOM(IN, iout, line);

    UzfHeaderWords h{line, IN, iout};
    U.NUZTOP = h.next_int();
    U.IUZFOPT = h.next_int();
    U.IRUNOPT = h.next_int();
    U.IETOPT = h.next_int();
    U.IUZBUD1 = h.next_int();
    U.IUZBUD2 = h.next_int();
    U.IUZBUD2IN = U.IUZBUD2;
    U.IUZBUD1IN = U.IUZBUD1;
    U.NTRAIL = 1;
    U.NSETS2 = 1;
    if (U.IUZFOPT > 0) {
        U.NTRAIL = h.next_int();
        U.NSETS2 = h.next_int();
    }
    U.NUZGAGES = h.next_int();
    U.DEPRDEPTH = h.next_real();
    if (U.DEPRDEPTH < 1.0e-6f) U.DEPRDEPTH = 1.0e-6f;
    // Every gage takes a line of the file further on.
    package_file::check_count_fits(U.NUZGAGES, IN, iout, "NUZGAGES");
    package_file::check_output_unit(U.IUZBUD1, IN, iout, "THE UZF BUDGET FILE (IUZFCB1)");
    package_file::check_output_unit(U.IUZBUD2, IN, iout, "THE UZF BUDGET FILE (IUZFCB2)");

    auto off = [&](std::initializer_list<std::string> lines) {
        say(iout, "");
        for (const std::string& l : lines) say(iout, l);
        say(iout, "");
        IN = 0;
    };
    if (U.IUZFOPT > 2) {
        off({" VERTICAL FLOW IN VADOSE ZONE IS ACTIVE AND IUZFOPT IS NOT 1 OR 2 ",
             " PLEASE CHECK INPUT  --  SETTING UZF PACKAGE TO INACTIVE"});
        return;
    }
    if (U.IUZFOPT <= 0) {
        say(iout, "");
        say(iout, " UNSATURATED FLOW IN VADOSE ZONE IS IGNORED ");
        say(iout, "RECHARGE TO GROUND WATER IS EQUAL TO SPECIFIED INFILTRATION RATE MINUS REJECTED RECHARGE");
        say(iout, "***WARNING*** IUZFOPT IS ZERO. UNSATURATED  ");
        say(iout, "VARIABLES, EPS, THTS, and THTI ARE NOT READ. ");
        say(iout, "IF ET IS ACTIVE EXTWC IS NOT READ.");
        say(iout, "");
    }
    if (std::abs(U.IUZFOPT) == 2 && IBCF > 0) {
        off({"BCF PACKAGE IS ACTIVE AND IUZFOPT = " + iw(U.IUZFOPT, 5) + " -- ",
             " ABSOLUTE VALUE OF IUZFOPT MUST EQUAL 1 FOR BCF  --  SETTING UZF PACKAGE TO INACTIVE"});
        return;
    }
    if (U.NTRAIL < 0) {
        say(iout, "");
        say(iout, " NUMBER OF TRAILING WAVES IS LESS THAN ZERO");
        say(iout, " --SETTING NTRAIL TO A POSITIVE VALUE");
        say(iout, "");
        U.NTRAIL = -U.NTRAIL;
    }
    if (U.NTRAIL == 0) {
        off({" VERTICAL FLOW IN VADOSE ZONE IS ACTIVE AND NUMBER OF TRAILING WAVES IS ZERO  -- ",
             " PLEASE CHECK INPUT  --  SETTING UZF PACKAGE TO INACTIVE"});
        return;
    }
    if (U.IUZFOPT > 0 && U.NSETS2 < 20) {
        say(iout, "");
        say(iout, " VERTICAL FLOW THROUGH UNSATURATED ZONE IS ACTIVE AND NUMBER OF WAVE SETS IS LESS THAN 20--  "
                  "RESETTING THE NUMBER OF WAVE SETS TO BE 20");
        say(iout, "");
        U.NSETS2 = 20;
    }

    U.IUZEXT.allocate(nc, nr);
    U.IUZEXT.fill(0);
    U2DINT(uzf_plane(U.IUZEXT), " AREAL EXTENT OF UZ FLOW", nr, nc, 0, IN, iout);
    const fio::InputPlace ext_at = fio::last_input_place();

    const bool waves = U.IUZFOPT == 1 || U.IUZFOPT == 2;
    if (waves) {
        U.NUZACT = 0;
        for (const int v : U.IUZEXT) U.NUZACT += v > 0 ? 1 : 0;
        const long long waves_max = (static_cast<long long>(U.NSETS2) + 1) * U.NTRAIL;
        if (waves_max > 2147483647LL || waves_max < -2147483647LL) {
            input_stop(iout, "NSETS OF " + std::to_string(U.NSETS2) + " AND NTRAIL OF " + std::to_string(U.NTRAIL) +
                                 " GIVE MORE WAVES THAN THIS PROGRAM HOLDS", ext_at);
        }
        U.NWAVMAX = static_cast<int>(waves_max);
        U.NUZCOL = nc;
        U.NUZROW = nr;
    } else {
        U.NUZACT = 1;
        U.NWAVMAX = 1;
        U.NUZCOL = 1;
        U.NUZROW = 1;
    }
    U.NUZGAGDIM = std::max(U.NUZGAGES, 1);

    // A layer number beyond the grid names no layer at all.
    if (U.NUZTOP == 1 || U.NUZTOP == 2 || U.NUZTOP == 3) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                if (vesk::wide_abs(U.IUZEXT(c, r)) > G.NLAY) {
                    const std::string msg = "IUZEXT OF " + std::to_string(U.IUZEXT(c, r)) + " AT ROW " +
                                            std::to_string(r) + ", COLUMN " + std::to_string(c) +
                                            " NAMES NO LAYER OF THE GRID (" + std::to_string(G.NLAY) + " LAYERS)";
                    input_stop(iout, msg, ext_at);
                }
            }
        }
    }

    // Every other member, with its extents.
    const int nw = U.NWAVMAX + 1;
    const int nact = std::max(U.NUZACT, 1);
    U.CATCHTIME.allocate(nw);
    U.CATCHMARK.allocate(nw);
    U.IWAVWK.allocate(nw);
    U.IWAVWK.fill(0);
    U.IUZGAGE.allocate(4, U.NUZGAGDIM);
    U.IUZGAGE.fill(0);
    U.NWAVES.allocate(U.NUZCOL, U.NUZROW);
    U.NWAVES.fill(1);
    U.IUZCELL.allocate(2, U.NUZCELL);
    for (int r = 1; r <= nr; ++r) {
        for (int c = 1; c <= nc; ++c) {
            const int i = (r - 1) * nc + c;
            U.IUZCELL(1, i) = r;
            U.IUZCELL(2, i) = c;
        }
    }
    for (auto* a : {&U.UZWTRAILF, &U.UZWTRAILN}) {
        a->allocate(nw, nact);
        a->fill(0);
    }
    for (auto* a : {&U.WTRAILF, &U.WTRAILN}) {
        a->allocate(nw);
        a->fill(0);
    }
    for (auto* a : {&U.UZSEEP, &U.UZEXCESS, &U.UZVKS, &U.UZREJECT, &U.UZETDEM, &U.UZEXTDEP, &U.UZFLBOT, &U.UZETVOL,
                    &U.UZGWET}) {
        a->allocate(nc, nr);
        a->fill(0.0f);
    }
    for (auto* a : {&U.EPS, &U.THTS, &U.THTI, &U.THTR, &U.EXTWC}) {
        a->allocate(U.NUZCOL, U.NUZROW);
        a->fill(0.0f);
    }
    U.UZBUDCUM.allocate(5);
    U.UZBUDCUM.fill(0.0);
    U.UZBUDSTEP.allocate(7);
    U.UZBUDSTEP.fill(0.0);
    for (auto* a : {&U.UZRECH, &U.UZINFOLD, &U.UZWTOLD}) {
        a->allocate(nc, nr);
        a->fill(0.0);
    }
    for (auto* a : {&U.UZSTORE, &U.UZSTCHG}) {
        a->allocate(U.NUZCOL, U.NUZROW);
        a->fill(0.0);
    }
    for (auto* a : {&U.UZWDEPTH, &U.UZWTHETA, &U.UZWSPEED, &U.UZWFLUX}) {
        a->allocate(nw, nact);
        a->fill(0.0);
    }
    for (auto* a : {&U.WDEPTH, &U.WTHETA, &U.WSPEED, &U.WFLUX}) {
        a->allocate(nw);
        a->fill(0.0);
    }
    U.UZCELLCUM.allocate(nc, nr, 7);
    U.UZCELLCUM.fill(0.0);
    U.UZTOTRO = 0.0f;

    if (U.NUZTOP == 1) {
        say(iout, " OPTION 1 -- RECHARGE IN UZF TO TOP LAYER ONLY ");
    } else if (U.NUZTOP == 2) {
        say(iout, " OPTION 2 -- RECHARGE IN UZF TO SPECIFIED NODE IN EACH VERTICAL COLUMN");
    } else if (U.NUZTOP == 3) {
        say(iout, " OPTION 3 -- RECHARGE IN UZF TO HIGHEST ACTIVE NODE IN EACH VERTICAL COLUMN");
    } else {
        say(iout, "ILLEGAL RECHARGE OPTION CODE IN UZF (NUZTOP = " + iw(U.NUZTOP, 5) + ") -- SIMULATION ABORTING");
        USTOP(" ");
    }

    if (U.IRUNOPT > 0) {
        U.IUZRUN.allocate(nc, nr);
        U.IUZRUN.fill(0);
        U2DINT(uzf_plane(U.IUZRUN), " ROUTING OVERLAND RUNOFF", nr, nc, 0, IN, iout);
    } else {
        U.IUZRUN.allocate(1, 1);
        U.IUZRUN.fill(0);
    }

    if (U.IUZFOPT == 0 || U.IUZFOPT == 1) {
        U2DREL(uzf_plane(U.UZVKS), "    SATURATED VERTICAL K", nr, nc, 0, IN, iout);
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                if (U.IUZEXT(c, r) != 0 && U.UZVKS(c, r) < 1.0e-15f) {
                    say(iout, "");
                    say(iout, kSatK + iw(r, 5) + ", COL. " + iw(c, 5) + kOff);
                    U.IUZEXT(c, r) = 0;
                }
            }
        }
    }

    if (U.IUZFOPT > 0) {
        U2DREL(uzf_plane(U.EPS), "    BROOKS-COREY EPSILON", nr, nc, 0, IN, iout);
        PEST1ALPHA_GRID("EP", uzf_plane(U.EPS), nr, nc, 1, iout);
        U2DREL(uzf_plane(U.THTS), " SATURATED WATER CONTENT", nr, nc, 0, IN, iout);
        if (U.ITHTROPT == 1) U2DREL(uzf_plane(U.THTR), "  RESIDUAL WATER CONTENT", nr, nc, 0, IN, iout);
        if (G.ISSPER(1) == 0 || U.ITHTIOPT == 1) {
            U2DREL(uzf_plane(U.THTI), "   INITIAL WATER CONTENT", nr, nc, 0, IN, iout);
        }
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                if (U.IUZEXT(c, r) <= 0) continue;
                const std::string at = iw(r, 5) + ", COL. " + iw(c, 5);
                const std::string f = listing_out::edit("(F12.3)", {U.THTS(c, r)});
                if (U.THTS(c, r) < 1.0e-15f) {
                    say(iout, "");
                    say(iout, "SATURATED WATER CONTENT FOR CELL AT ROW " + at + kOff + f);
                }
                if (G.ISSPER(1) != 0 || U.THTI(c, r) >= 1.0e-15f) {
                    if (U.EPS(c, r) < 1.0e-15f) {
                        say(iout, "");
                        say(iout, "BROOKS-COREY EPSILON FOR CELL AT ROW " + at + kOff +
                                      listing_out::edit("(F12.3)", {U.EPS(c, r)}));
                        U.IUZEXT(c, r) = 0;
                    } else if (U.THTS(c, r) < 1.0e-15f) {
                        U.IUZEXT(c, r) = 0;
                    }
                } else {
                    say(iout, "");
                    say(iout, "INITIAL WATER CONTENT FOR CELL AT ROW " + at + kOff +
                                  listing_out::edit("(F12.3)", {U.THTI(c, r)}));
                    if (U.EPS(c, r) < 1.0e-15f) {
                        say(iout, "");
                        say(iout, "BROOKS-COREY EPSILON FOR CELL AT ROW " + at + kOff +
                                      listing_out::edit("(F12.3)", {U.EPS(c, r)}));
                    }
                    U.IUZEXT(c, r) = 0;
                }
            }
        }
    }

    if (U.IUZFOPT > 0 && G.ISIMTYP != 0 && U.ITHTROPT == 0) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                if (U.IUZEXT(c, r) <= 0) {
                    U.THTR(c, r) = 0.0f;
                    continue;
                }
                int k = 0;
                for (int l = 1; l <= G.NLAY; ++l) {
                    const int ib = G.IBOUND(c, r, l);
                    if (ib > 0) {
                        k = l;
                        break;
                    }
                    if (ib < 0) break;
                }
                bool sy_bad = false;
                if (k > 0) {
                    const float sy = specific_yield(c, r, k, IBCF, ILPF, IHUF, IGRID, iout);
                    if (sy > 0.0f) {
                        U.THTR(c, r) = U.THTS(c, r) - sy;
                    } else {
                        U.THTR(c, r) = 0.0f;
                        sy_bad = true;
                    }
                }
                if (U.THTR(c, r) < 0.0f) {
                    // The run cannot go on: a specific yield above the
                    // saturated water content leaves no residual water.
                    const std::string msg = "Residual Water Content lt 0.0";
                    VESK_UTL::VESK_UTL_PRINTTEXT("", 1);
                    VESK_UTL::VESK_UTL_PRINTTEXT(msg, 1);
                    VESK_UTL::VESK_UTL_PRINTTEXT("", 1);
                    say(iout, "");
                    say(iout, " " + msg + " FOR CELL AT ROW " + iw(r, 5) + ", COL. " + iw(c, 5) +
                                  ": SATURATED WATER CONTENT" + listing_out::edit("(1PE12.4)", {U.THTS(c, r)}) +
                                  " LESS SPECIFIC YIELD GIVES" + listing_out::edit("(1PE12.4)", {U.THTR(c, r)}));
                    vesk::stop(1, " " + msg);
                }
                if (U.THTI(c, r) - U.THTR(c, r) < 1.0e-15f) U.THTI(c, r) = U.THTR(c, r);
                if (U.THTS(c, r) - U.THTR(c, r) < 1.0e-15f) {
                    say(iout, "");
                    say(iout, "SATURATED WATER CONTENT FOR UPPERMOST ACTIVE CELL AT ROW " + iw(r, 5) + ", COL. " +
                                  iw(c, 5) +
                                  " IS LESS THAN OR EQUAL TO RESIDUAL WATER CONTENT-- SETTING UNSATURATED FLOW IN "
                                  "CELL TO INACTIVE");
                    U.IUZEXT(c, r) = 0;
                }
                if (sy_bad) {
                    say(iout, "");
                    say(iout, "SPECIFIC YIELD FOR UPPERMOST ACTIVE CELL AT ROW " + iw(r, 5) + ", COL. " + iw(c, 5) +
                                  kOff);
                    U.IUZEXT(c, r) = 0;
                }
            }
        }
    }

    if (U.NUZGAGES > 0) {
        say(iout, "");
        say(iout, "UNSATURATED FLOW RESULTS WILL BE PRINTED TO SEPARATE FILES FOR SELECTED MODEL CELLS, AND TIME "
                  "STEPS AS DEFINED BY OUTPUT CONTROL PACKAGE ");
        say(iout, "");
        say(iout, "SELECTED MODEL CELLS ARE: ");
        say(iout, " ROW NUMBER   COLUMN NUMBER   UNIT NUMBER   OUTPUT OPTION");
        say(iout, "");
        int g = 1;
        while (g <= U.NUZGAGES) {
            std::string rec;
            gwf2areal7::read_line(IN, rec);
            const fio::InputPlace at = fio::last_input_place();
            std::array<int, 4> v{0, 0, 0, 0};
            {
                int first = 0;
                std::string err;
                if (fio::read_list(rec, {fio::FTarget(&first)}, &err) != 0) {
                    fio::fatal(IN, err.empty() ? "bad gage record" : err);
                }
                if (first < 0) {
                    v = {0, 0, -first, 4};
                } else if (fio::read_list(rec, {fio::FTarget(&v[0]), fio::FTarget(&v[1]), fio::FTarget(&v[2]),
                                                 fio::FTarget(&v[3])},
                                          &err) != 0) {
                    fio::fatal(IN, err.empty() ? "bad gage record" : err);
                }
            }
            for (int i = 0; i < 4; ++i) U.IUZGAGE(i + 1, g) = v[static_cast<std::size_t>(i)];
            const int r = v[0];
            const int c = v[1];
            const int code = (r >= 1 && c >= 1 && r <= nr && c <= nc) ? U.IUZEXT(c, r) : 0;
            if (v[3] == 3 && code <= 0) {
                listing_out::list(iout, {"**WARNING** Printing of water content profiles is not possible when IUZFOPT <= 0."});
                listing_out::list(iout, {"Removing gage", g});
                --U.NUZGAGES;
                continue;
            }
            say(iout, " " + iw(v[0], 7) + std::string(7, ' ') + iw(v[1], 7) + std::string(12, ' ') + iw(v[2], 7) +
                          std::string(11, ' ') + iw(v[3], 7));
            if (v[3] < 4) {
                if (r < 1 || r > nr) {
                    say(iout, "");
                    say(iout, "WARNING--- ROW NUMBER " + iw(r, 7) + " FOR RECORD " + iw(g, 7) +
                                  " IS NOT A VALID NUMBER NO OUTPUT WILL BE PRINTED TO THIS FILE");
                    say(iout, "");
                    U.IUZGAGE(3, g) = 0;
                }
                if (c < 1 || c > nc) {
                    say(iout, "");
                    say(iout, "WARNING--- COLUMN NUMBER " + iw(c, 7) + " FOR RECORD " + iw(g, 7) +
                                  " IS NOT A VALID NUMBER NO OUTPUT WILL BE PRINTED TO THIS FILE");
                    say(iout, "");
                    U.IUZGAGE(3, g) = 0;
                }
                if (code == 0 && U.IUZGAGE(3, g) != 0) {
                    say(iout, "");
                    say(iout, "WARNING--- RECORD " + iw(g, 7) +
                                  " IS NOT IN ACTIVE AREA OF UNSATURATED FLOW;  NO OUTPUT WILL BE PRINTED TO THIS FILE");
                    say(iout, "");
                    U.IUZGAGE(3, g) = 0;
                }
            }
            // A gage writes to a file the name file opens; any other unit
            // would lose its records.
            const int unit = U.IUZGAGE(3, g);
            if (unit > 0 && !fio::is_open(unit)) {
                const std::string msg = "UZF GAGE " + std::to_string(g) + " WRITES TO UNIT " + std::to_string(unit) +
                                        " THAT NO ENTRY OF THE NAME FILE OPENS";
                input_stop(iout, msg, at);
            }
            package_file::check_output_unit(unit, IN, iout, "THE FILE OF UZF GAGE " + std::to_string(g));
            ++g;
        }
        for (int gg = 1; gg <= U.NUZGAGES; ++gg) {
            if (U.IUZGAGE(3, gg) > 0) gage_heading(U, gg);
        }
    }

    if (G.ITMUNI == 0 || G.LENCODE == 0) {
        listing_out::list(iout, {"****Units are undefined. This may cause unfortunate results when using Portek****"});
    }

    if ((ILPF > 0 || IHUF > 0) && U.IUZFOPT != 1 && U.IUZFOPT != -1) SGWF2UZF1VKS(U, ILPF, IGRID);

    // Runoff reaches the segments and lakes that the stream and lake
    // packages of the grid declared; other targets would lose it.
    const struct {
        int nss, nlakes;
    } t{W.segments.nss, W.lakes.nlakes};
    U.UZSEGRO.allocate(std::max(t.nss, 1));
    U.UZSEGRO.fill(0.0f);
    U.UZLAKRO.allocate(std::max(t.nlakes, 1));
    U.UZLAKRO.fill(0.0f);
    W.runoff = {.to_segment = &U.UZSEGRO, .to_lake = &U.UZLAKRO};
    if (U.IRUNOPT > 0) {
        int lost = 0;
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                const int tg = U.IUZRUN(c, r);
                if (U.IUZEXT(c, r) == 0) continue;
                if (tg > 0 && (tg > t.nss || G.IPKUNIT(M_GV2005_IU::IUSFR) <= 0)) ++lost;
                if (tg < 0 && (tg < -t.nlakes || G.IPKUNIT(M_GV2005_IU::IULAK) <= 0)) ++lost;
            }
        }
        if (lost > 0) {
            say(iout, "");
            say(iout, " ***WARNING*** " + std::to_string(lost) +
                          " COLUMN(S) ROUTE OVERLAND RUNOFF TO A STREAM SEGMENT OR LAKE THAT DOES NOT EXIST;");
            say(iout, " THEIR RUNOFF LEAVES THE MODEL");
        }
    }

    SGWF2UZF1PSV(IGRID);
}

void GWF2UZF1RP(int INUZF, int JPER, int JUNSFR, int JGRID) {
    SGWF2UZF1PNT(JGRID);
    GWFUZFMODULE_DATA& U = *GWFUZFMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const std::string p7 = iw(JPER, 7);

    auto flag = [&] {
        std::vector<int> f{0};
        gwf2areal7::period_values(INUZF, 1, f, true);
        return f[0];
    };
    auto warn = [&](const std::string& a, int r, int c, const std::string& b) {
        say(iout, " ");
        say(iout, a + iw(r, 5) + ", COLUMN " + iw(c, 5) + b);
    };

    const int irdinf = flag();
    if (irdinf >= 0) {
        U2DREL(uzf_plane(U.UZFLBOT), " AREAL INFILTRATION RATE", nr, nc, 0, INUZF, iout);
        PEST1ALPHA_GRID("RE", uzf_plane(U.UZFLBOT), nr, nc, 1, iout);
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                // An excess of an earlier array must not keep running off.
                U.UZEXCESS(c, r) = 0.0f;
                if (U.IUZEXT(c, r) == 0) continue;
                if (U.UZFLBOT(c, r) < 0.0f) {
                    warn("INFILTRATION RATE FOR CELL AT ROW ", r, c, " IS LESS THAN ZERO ZERO-- SETTING RATE TO ZERO ");
                    U.UZFLBOT(c, r) = 0.0f;
                } else if (U.UZFLBOT(c, r) > U.UZVKS(c, r)) {
                    U.UZEXCESS(c, r) =
                        static_cast<float>((U.UZFLBOT(c, r) - U.UZVKS(c, r)) * G.DELC(r) * G.DELR(c));
                    U.UZFLBOT(c, r) = U.UZVKS(c, r);
                }
            }
        }
    } else {
        listing_out::list(iout, {"USING INFILTRATION RATE FROM PREVIOUS STRESS "});
        listing_out::list(iout, {"PERIOD.", "CURRENT PERIOD IS: ", JPER});
    }

    if (U.IETOPT != 0) {
        const int irdetd = flag();
        if (irdetd >= 0) {
            U2DREL(uzf_plane(U.UZETDEM), "                 ET RATE", nr, nc, 0, INUZF, iout);
            for (int r = 1; r <= nr; ++r) {
                for (int c = 1; c <= nc; ++c) {
                    U.UZETVOL(c, r) = 0.0f;
                    if (U.IUZEXT(c, r) == 0) {
                        if (U.UZETDEM(c, r) > 0.0f) U.UZETDEM(c, r) = 0.0f;
                    } else if (U.UZETDEM(c, r) < 0.0f) {
                        warn("POTENTIAL ET RATE FOR CELL AT ROW ", r, c,
                             " IS LESS THAN ZERO ZERO-- SETTING RATE TO ZERO ");
                        U.UZETDEM(c, r) = 0.0f;
                    }
                }
            }
        } else {
            say(iout, " ");
            say(iout, "USING ET RATE FROM PREVIOUS STRESS PERIOD. CURRENT PERIOD IS: " + p7);
        }
        const int irdexd = flag();
        if (irdexd >= 0) {
            U2DREL(uzf_plane(U.UZEXTDEP), "     ET EXTINCTION DEPTH", nr, nc, 0, INUZF, iout);
            for (int r = 1; r <= nr; ++r) {
                for (int c = 1; c <= nc; ++c) {
                    const int v = U.IUZEXT(c, r);
                    if (v == 0) {
                        if (U.UZEXTDEP(c, r) > 0.0f) U.UZEXTDEP(c, r) = 0.0f;
                        continue;
                    }
                    if (U.UZEXTDEP(c, r) < 1.0e-15f) {
                        warn("ROOTING DEPTH FOR CELL AT ROW ", r, c,
                             " IS LESS THAN OR EQUAL TO ZERO-- SETTING DEPTH TO ZERO ");
                        U.UZEXTDEP(c, r) = 0.0f;
                    }
                    int l = 0;
                    if (U.NUZTOP == 1 || U.NUZTOP == 2) {
                        if (v >= 1 && G.IBOUND(c, r, v) > 0) l = v;
                    } else if (U.NUZTOP == 3) {
                        for (int k = 1; k <= G.NLAY; ++k) {
                            const int ib = G.IBOUND(c, r, k);
                            if (ib > 0) {
                                l = k;
                                break;
                            }
                            if (ib < 0) break;
                        }
                    }
                    if (l == 0) continue;
                    const float t = G.ZBOT(c, r, G.LAYBOT(std::abs(v)) - 1) - G.ZBOT(c, r, G.LAYBOT(l));
                    if (U.UZEXTDEP(c, r) > 0.9f * t) {
                        U.UZEXTDEP(c, r) = 0.9f * t;
                        say(iout, "***WARNING*** ET EXTINCTION DEPTH IS BELOW LAYER BOTTOM");
                        say(iout, "RESETTING DEPTH TO 90% OF CELL THICKNESS FOR ROW " + iw(r, 7) + " COLUMN " +
                                      iw(c, 7));
                    }
                }
            }
        } else {
            say(iout, "");
            say(iout, " USING ET EXTINCTION DEPTH FROM PREVIOUS STRESS PERIOD. CURRENT PERIOD IS: " + p7);
        }
        if (U.IUZFOPT > 0) {
            const int irdewc = flag();
            if (irdewc >= 0) {
                U2DREL(uzf_plane(U.EXTWC), "EXTINCTION WATER CONTENT", nr, nc, 0, INUZF, iout);
                for (int r = 1; r <= nr; ++r) {
                    for (int c = 1; c <= nc; ++c) {
                        if (U.IUZEXT(c, r) <= 0) {
                            if (U.EXTWC(c, r) > 0.0f) U.EXTWC(c, r) = 0.0f;
                        } else if (static_cast<double>(U.EXTWC(c, r)) < static_cast<double>(U.THTR(c, r)) + 1.0e-9) {
                            say(iout, " ");
                            say(iout, "EXTINCTION WATER CONTENT FOR CELL AT ROW " + iw(r, 5) + ", COLUMN " +
                                          iw(c, 5) +
                                          " IS LESS THAN RESIDUAL WATER CONTENT-- SETTING EXTINCTION WATER CONTENT "
                                          "EQUAL TO RESIDUAL WATER CONTENT");
                            U.EXTWC(c, r) = static_cast<float>(static_cast<double>(U.THTR(c, r)) + 1.0e-9);
                        }
                    }
                }
            } else {
                say(iout, "");
                say(iout, " USING EXTINCTION WATER CONTENT FROM PREVIOUS STRESS PERIOD. CURRENT PERIOD IS: " + p7);
            }
        }
    }
    // With streams on (JUNSFR > 0) the stream package takes its copy of the
    // infiltration rates (its SFRUZCELL) from UZFLBOT of this grid after
    // this call; nothing of it is kept here.
    (void)JUNSFR;

    if (U.NUZTOP == 1 || U.NUZTOP == 2) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                const int v = U.IUZEXT(c, r);
                if (v != 0 && G.IBOUND(c, r, std::abs(v)) < 1) U.IUZEXT(c, r) = 0;
            }
        }
    }

    const bool first = JPER == 1;
    const bool transition = JPER == 2 && G.NPER >= 2 && G.ISSPER(2) == 0 && G.ISSPER(1) != 0;
    if (!first && !transition) return;
    const bool steady1 = G.ISSPER(1) != 0;
    int k = 0;
    for (int i = 1; i <= U.NUZCELL; ++i) {
        const int r = U.IUZCELL(1, i);
        const int c = U.IUZCELL(2, i);
        const int v = U.IUZEXT(c, r);
        if (v <= 0) continue;
        ++k;
        int l = 0;
        if (U.NUZTOP == 1 || U.NUZTOP == 2) {
            l = v;
        } else if (U.NUZTOP == 3) {
            for (int j = 1; j <= G.NLAY; ++j) {
                const int ib = G.IBOUND(c, r, j);
                if (ib != 0) {
                    l = ib > 0 ? j : 0;
                    break;
                }
            }
        }
        if (l == 0) continue;
        const double h = G.HNEW(c, r, l);
        U.UZWTOLD(c, r) = h;
        if (U.IUZFOPT <= 0) continue;
        const double thr = U.THTR(c, r);
        const double land = static_cast<double>(G.ZBOT(c, r, G.LAYBOT(v) - 1)) - 0.5 * U.DEPRDEPTH;
        for (int j = 1; j <= U.NWAVMAX; ++j) U.UZWTHETA(j, k) = thr;
        const double area = G.DELR(c) * G.DELC(r);
        const double ths = U.THTS(c, r);
        const double ks = U.UZVKS(c, r);
        const double eps = U.EPS(c, r);
        const double ie = static_cast<double>(1.0f / U.EPS(c, r));
        auto zero_column = [&] {
            U.UZSTORE(c, r) = 0.0;
            U.UZWFLUX(1, k) = 0.0;
            U.UZWSPEED(1, k) = 0.0;
            U.UZINFOLD(c, r) = 0.0;
        };
        if (first) {
            if (land <= h) {
                U.UZWFLUX(1, k) = steady1 ? U.UZFLBOT(c, r) : 0.0;
                U.UZWDEPTH(1, k) = 0.0;
                U.UZWSPEED(1, k) = 0.0;
                U.UZWTHETA(1, k) = thr;
                U.UZSTORE(c, r) = 0.0;
                U.UZINFOLD(c, r) = U.UZFLBOT(c, r);
                continue;
            }
            U.UZWDEPTH(1, k) = land - h;
            if (!steady1) {
                U.UZWTHETA(1, k) = U.THTI(c, r);
                const double d = std::max(static_cast<double>(U.THTI(c, r)) - thr, 0.0);
                if (d > 0.0) U.UZWFLUX(1, k) = ks * std::pow(d / (ths - thr), eps);
                U.UZWTHETA(1, k) = std::max(U.UZWTHETA(1, k), thr);
                if (d > 0.0) {
                    U.UZSTORE(c, r) = U.UZWDEPTH(1, k) * d * area;
                    U.UZWSPEED(1, k) = 0.0;
                    U.UZINFOLD(c, r) = U.UZWFLUX(1, k);
                } else {
                    zero_column();
                }
                continue;
            }
            double d = 0.0;
            if (U.ITHTIOPT == 0) {
                U.UZWFLUX(1, k) = U.UZFLBOT(c, r);
                U.UZWTHETA(1, k) = std::pow(U.UZFLBOT(c, r) / ks, ie) * (ths - thr) + thr;
                d = U.UZWTHETA(1, k) - thr;
            } else {
                d = std::max(static_cast<double>(U.THTI(c, r)) - thr, 0.0);
                U.UZWFLUX(1, k) = ks * std::pow(d / (ths - thr), eps);
                U.UZWTHETA(1, k) = U.THTI(c, r);
            }
            U.UZWTHETA(1, k) = std::max(U.UZWTHETA(1, k), thr);
            if (d > 0.0) {
                U.UZWSPEED(1, k) = 0.0;
                U.UZINFOLD(c, r) = U.UZWFLUX(1, k);
            } else {
                zero_column();
            }
            continue;
        }
        // The first transient period after a steady first period.
        if (land <= h) {
            U.UZWDEPTH(1, k) = 0.0;
            U.UZWFLUX(1, k) = 0.0;
            U.UZWSPEED(1, k) = 0.0;
            U.UZWTHETA(1, k) = thr;
            U.UZSTORE(c, r) = 0.0;
            U.UZINFOLD(c, r) = 0.0;
            continue;
        }
        U.UZWDEPTH(1, k) = land - h;
        U.UZWFLUX(1, k) = std::max(U.UZWFLUX(1, k), 0.0);
        if (U.ITHTIOPT == 0) {
            U.UZWTHETA(1, k) = std::pow(U.UZWFLUX(1, k) / ks, ie) * (ths - thr) + thr;
        } else {
            U.UZWFLUX(1, k) = ks * std::pow(std::max(static_cast<double>(U.THTI(c, r)) - thr, 0.0) / (ths - thr), eps);
            U.UZWTHETA(1, k) = U.THTI(c, r);
        }
        U.UZWTHETA(1, k) = std::max(U.UZWTHETA(1, k), thr);
        const double d = U.UZWTHETA(1, k) - thr;
        if (d <= static_cast<double>(1.0e-5f)) {
            zero_column();
        } else {
            U.UZSTORE(c, r) = U.UZWDEPTH(1, k) * d * area;
            U.UZWSPEED(1, k) = 0.0;
            U.UZINFOLD(c, r) = U.UZWFLUX(1, k);
        }
    }
}
