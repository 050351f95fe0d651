// Output of the solute model: balance files of the process, per-unit csv
// files of the selected units, the solute grids with the root-zone
// concentration and the salt-front depths, the hand-back of the
// concentrations and salt loads, and the concentration states.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "convt.hpp"
#include "dekanto_data.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "postvdx.hpp"
#include "postvdx_data.hpp"
#include "pvdx_util.hpp"
#include "tvk_data.hpp"
#include "vesk_stop.hpp"
#include "vdx1topcrop.hpp"

namespace dekanto {

namespace {

using postvdx::detail::fline;

// Keys are numbered from 1 and a name stands at key minus 1. The blocks are fixed: 1 root zone, 2
// to 8 drainage concentrations, 9 to 16 balance terms, 17 to 28 loads per system, 29 to 31 fronts.
// ps_key_value and the offsets in ps_grid_setup and ps_grid_step count on these positions, so
// moving a name puts values in the wrong folder.
constexpr int kKeys = 31;
// Names are compared on their first 15 characters, which bal_aminru_sys1 fills exactly. A longer
// name would be cut and could coincide with another.
const char* const kKeyNames[kKeys] = {
    "con_rz",          "con_dru_sys1",    "con_dru_sys2",    "con_dru_sys3",    "con_dru_sys4",    "con_dru_sys5",
    "con_dru_sys6",    "con_dru",         "bal_amtp",        "bal_aminru",      "bal_ambtin",      "bal_amtr",
    "bal_amdrru",      "bal_ambtou",      "bal_amstorinc",   "bal_amcreate",    "bal_aminru_sys1", "bal_aminru_sys2",
    "bal_aminru_sys3", "bal_aminru_sys4", "bal_aminru_sys5", "bal_aminru_sys6", "bal_amdrru_sys1", "bal_amdrru_sys2",
    "bal_amdrru_sys3", "bal_amdrru_sys4", "bal_amdrru_sys5", "bal_amdrru_sys6", "frt_mu",          "frt_sigmaX2",
    "frt_95pmin5p"};

// After stamp, unit and time the sixteen columns follow the order of the array from ps_balance.
// Both have to change together.
const char* const kBalanceHeader =
    "TimeStamp,svat,ticu(d),amtp_kg.m-2,aminru_kg.m-2,ambtin_kg.m-2,amtr_kg.m-2,amdrru_kg.m-2,ambtou_kg.m-2,"
    "amstorinc_kg.m-2,amcreate_kg.m-2,fltp_m3.m-2,flinru_m3.m-2,flbtin_m3.m-2,fltr_m3.m-2,fldrru_m3.m-2,"
    "flbtou_m3.m-2,flstorinc_m3.m-2,flcreate_m3.m-2";

// Kept between the calls of PUTSOLUTE: task 1 fills it, task 2 writes through the unit numbers and
// task 3 closes them. A unit number of 0 stands for a file that is not open.
struct PutState {
    int IUSOLROOTZ = 0, IUSOLBALERR = 0, IUSOLBALAVE = 0;
    // per csv-selected unit: solbal, solcon, solbal_drusys, solcon_drusys,
    // solcon_frt, solcorz
    std::vector<std::array<int, 6>> units;
    // Indexed by key minus 1. A grid is written for the value 1; any other digit from the
    // selection file leaves the key off.
    std::array<int, kKeys> SOLPERSEL{};
};

PutState& put_state() {
    static PutState s;
    return s;
}

// One digit before the point and four after it, in a field of 12: 0.0123 becomes 1.2300E-02 with
// two leading blanks.
std::string ps_sci(float x) { return fline("(1PE12.4)", {x}); }

// The time column is TITO of the column work area, which task 2 of VDX2DEKANTO sets. The hand-over
// of the step therefore has to come before any row is written.
std::string ps_head(int y, int mo, int d, int h, int mi, int s, int unit) {
    return postvdx::detail::stamp(y, mo, d, h, mi, s) + "," + fline("(I8)", {unit}) + "," +
           fline("(F8.1)", {dekantocol().TITO});
}

// Depth label of compartment i: its centre; below the profile the bottom.
float ps_depth(int i) {
    const postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    // Compartment numbers past the profile share one label, so a column count above NCP repeats
    // the bottom depth.
    if (i > p.NCP) return p.ZAGG(p.NCP);
    // ZAGG is the lower edge of the compartment: with an edge at 0.30 and a thickness of 0.10 the
    // label is 0.25.
    return p.ZAGG(i) - 0.5f * p.DZAGG(i);
}

// Gives last + 1 depth columns, since compartment 0 is included. The csv files pass NODEQSAT, and
// their rows hold compartments 0 to NODEQSAT - 1 followed by CONGW, so with NODEQSAT 4 both have
// five columns.
std::string ps_depth_header(int last) {
    std::string h = "         TimeStamp,   svat,   ticu(d)";
    for (int i = 0; i <= last; ++i) h += "," + fline("(F10.3)", {ps_depth(i)});
    return h;
}

// The sixteen balance terms of unit k, without a heap copy per unit.
std::array<float, 16> ps_balance(int k) {
    const DEKANTOVAR_T& v = dekantovar();
    // The first eight are solute masses, the last eight the water terms in the same order. The
    // storage terms are the present content minus the old one, so they are positive when the unit
    // gains. Keys 9 to 16 pick from the first eight by position.
    return {v.AMTP_M(k),  v.AMINRU_M(k), v.AMBTIN_M(k), v.AMTR_M(k),  v.AMDRRU_M(k), v.AMBTOU_M(k),
            v.AMSTOR_M(k) - v.AMSTOROLD_M(k), v.AMCREATE_M(k), v.FLTP_M(k),  v.FLINRU_M(k), v.FLBTIN_M(k),
            v.FLTR_M(k), v.FLDRRU_M(k), v.FLBTOU_M(k), v.FLSTOR_M(k) - v.FLSTOROLD_M(k), v.FLCREATE_M(k)};
}

void ps_write(int u, const std::string& line) {
    // A file that could not be opened has unit 0 and its rows are dropped here, so the run goes on
    // without that file.
    if (u <= 0 || !fio::is_open(u)) return;
    fio::write_line(u, line);
    // Flushed per row, so that the rows of finished steps can be read while the run is still
    // going.
    fio::unit(u).flush();
}

// Folds a missing unit number and a failed open into the single result 0, which the callers test
// with u > 0.
int ps_open(const std::string& name, const std::string& options) {
    const int u = vdx::IGETUNIT(1001, 10000);
    if (u <= 0 || OSD_OPEN2(u, 1, name, options) != 0) return 0;
    return u;
}

// The value of unit k for key number KEY (1..31).
float ps_key_value(int KEY, int k) {
    // The comparisons run upwards and each relies on the ones before it. Key 13 gives element 4 of
    // the balance, the drained mass; key 17 gives system 1 of the infiltrated load and key 23
    // system 1 of the drained load.
    const DEKANTOVAR_T& v = dekantovar();
    if (KEY == 1) return v.CROOT_M(k);
    if (KEY <= 7) return v.CONDRRUSYS_M(k, KEY - 1);
    if (KEY == 8) return v.CONDRRU_M(k);
    if (KEY <= 16) return ps_balance(k)[static_cast<std::size_t>(KEY - 9)];
    if (KEY <= 22) return v.AMINRUSYS_M(k, KEY - 16);
    if (KEY <= 28) return v.AMDRRUSYS_M(k, KEY - 22);
    if (KEY == 29) return v.FRTZ50_M(k);
    if (KEY == 30) return v.FRTSIGX2_M(k);
    return v.FRT95MIN5_M(k);
}

// The unit's outside number has to lie within the bounds of the row table before it is used as an
// index; row 0 there means that the unit has no cell. ps_place relies on this test before it looks
// up row and column.
bool ps_in_grid(int k) {
    const postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    const int n = sel.EM(k);
    return sel.PVDX_VGF_IYE.allocated() && n >= sel.PVDX_VGF_IYE.lbound(1) && n <= sel.PVDX_VGF_IYE.ubound(1) &&
           sel.PVDX_VGF_IYE(n) != 0;
}

void ps_grid_setup() {
    PutState& st = put_state();
    postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    const std::string file = "sel_key_dekanto_per.inp";
    // The selection file is optional: without it every key is on. With it the keys start at 0, so
    // a key that is not listed gives no grid.
    if (fio::exists(file)) {
        st.SOLPERSEL.fill(0);
        const int u = ps_open(file, "OLD,FORMATTED,SEQUENTIAL,SHARED");
        std::string line;
        while (u > 0 && fio::unit(u).read_record(line) == 0) {
            // The padding lets a line shorter than 15 characters be cut without an exception, and
            // makes the comparison one of whole names: con_dru does not match con_dru_sys1.
            const std::string key = (line + std::string(20, ' ')).substr(0, 15);
            // The flag is the character in column 20; a shorter line counts as blank, which
            // switches the key off.
            const char flag = line.size() >= 20 ? line[19] : ' ';
            // A character other than a digit or blank in column 20 ends the reading, so lines
            // below it have no effect.
            if (flag != ' ' && (flag < '0' || flag > '9')) break;
            for (int i = 0; i < kKeys; ++i) {
                const std::string name = (std::string(kKeyNames[i]) + std::string(15, ' ')).substr(0, 15);
                // For a key that is listed twice the later line holds.
                if (name == key) st.SOLPERSEL[static_cast<std::size_t>(i)] = flag == ' ' ? 0 : flag - '0';
            }
        }
        if (u > 0) fio::close(u);
    } else {
        st.SOLPERSEL.fill(1);
    }
    // Takes the key number from 1. The error code keeps a failed creation from throwing a
    // filesystem error, and a folder that already exists is no error. The path is returned in its
    // unnormalised form.
    auto folder = [](int key) {
        const std::string dir = std::string(".\\dekanto_") + kKeyNames[key - 1];
        std::error_code ec;
        std::filesystem::create_directories(fio::normalize_path(dir), ec);
        return dir;
    };
    // The three lists get their full length first, so a key that is off keeps an empty entry and
    // the others stay at their own index.
    sel.SOLDIRCON.assign(7, std::string());
    sel.SOLDIRBAL.assign(20, std::string());
    sel.SOLDIRFRT.assign(3, std::string());
    if (st.SOLPERSEL[0] == 1) {
        sel.SOLUNITCONRZ = "kg.m-3";
        sel.SOLDIRCONRZ = folder(1);
    }
    sel.SOLUNITCON = "kg.m-3";
    // Systems 1 to 6 are keys 2 to 7, and i = 7 is the total, key 8.
    for (int i = 1; i <= 7; ++i)
        if (st.SOLPERSEL[static_cast<std::size_t>(i)] == 1) sel.SOLDIRCON[static_cast<std::size_t>(i - 1)] = folder(i + 1);
    sel.SOLUNITBAL = "kg.m-2";
    // The balance list runs on through the loads per system: j = 9 is key 17, bal_aminru_sys1, and
    // j = 15 is key 23, bal_amdrru_sys1.
    for (int j = 1; j <= 20; ++j)
        if (st.SOLPERSEL[static_cast<std::size_t>(j + 7)] == 1) sel.SOLDIRBAL[static_cast<std::size_t>(j - 1)] = folder(j + 8);
    sel.SOLUNITFRT = "m";
    for (int j = 1; j <= 3; ++j)
        if (st.SOLPERSEL[static_cast<std::size_t>(j + 27)] == 1) sel.SOLDIRFRT[static_cast<std::size_t>(j - 1)] = folder(j + 28);
}

// Root-zone concentration of every unit; false after an unknown method.
bool ps_root_zone(int& IERR) {
    DEKANTOVAR_T& v = dekantovar();
    const DEKANTOCOL_T& c = dekantocol();
    const postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    const postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    // Method 1 weights the concentrations by thickness, method 2 by the water in each layer. W
    // gathers the weights and C the weighted concentrations, so both end in the same division.
    const int m = postvdx::postvdxswitch().CRZ_OPT;
    for (int k = 1; k <= p.NUKP; ++k) {
        // Units that are not switched on are passed over and keep the CROOT they had.
        if (sel.MISON(k) != 1) continue;
        const float D = v.ZROOT_M(k);
        float C = 0.0f, W = 0.0f, z = 0.0f;
        // The tolerance of 0.0001 keeps a rounding remainder at the lower edge of a compartment
        // from counting as one more layer.
        if (D - 0.0001f > 0.0f) {
            // Stops once z reaches the root depth. Roots below compartment NUCP add nothing, and
            // the mean is then that of the column.
            for (int i = 1; i <= v.NUCP && z < D - 0.0001f; ++i) {
                const float cc = v.COLIII_M(k, i), d = c.DZ[static_cast<std::size_t>(i)];
                const double t = p.THETAAGG(k, i);
                if (m == 1) {
                    // A whole compartment, taken when its lower edge is above the root depth or
                    // equal to it within the tolerance.
                    if (D + 0.0001f > z + d) {
                        W += d;
                        z += d;
                        C += d * cc;
                    } else {
                        // The last, partly rooted compartment. With layers of 0.10, concentrations
                        // 1, 2 and 3 and a root depth of 0.25, C is 0.10 + 0.20 + 0.15 = 0.45 and
                        // W is 0.25, which gives 1.8.
                        C += (D - z) * cc;
                        W = D;
                        z = D;
                    }
                } else if (m == 2) {
                    if (D + 0.0001f > z + d) {
                        // The product is formed in double and the sum is rounded to float at every
                        // layer; another order of casts can change the last digits of the output.
                        W = static_cast<float>(W + static_cast<double>(d) * t);
                        z += d;
                        C = static_cast<float>(C + static_cast<double>(d) * t * cc);
                    } else {
                        W = static_cast<float>(W + static_cast<double>(D - z) * t);
                        C = static_cast<float>(C + static_cast<double>(D - z) * t * cc);
                        z = D;
                    }
                } else {
                    // The method is tested inside the layer loop, so a wrong number shows at the
                    // first active unit that has a root zone.
                    postvdx::detail::pcon_all(" pvdx_dekanto_rz_method 0, and >2 = error ");
                    IERR = -1;
                    return false;
                }
            }
        }
        // Without a root zone (or its water) there is no mean to give.
        v.CROOT_M(k) = W > 0.0f ? C / W : kNoData;
    }
    return true;
}

// Finds the depths at which the concentration reaches fixed fractions of CONGW. With need_cell
// true, units without a grid cell are left out; the csv output without grids passes false.
void ps_fronts(bool need_cell) {
    DEKANTOVAR_T& v = dekantovar();
    const postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    const postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    // Cleared at every step, so a unit without a front now does not show the depth of an earlier
    // step.
    for (R1* a : {&v.FRTZ05_M, &v.FRTZ16_M, &v.FRTZ50_M, &v.FRTZ84_M, &v.FRTZ95_M, &v.FRTSIGX2_M, &v.FRT95MIN5_M})
        a->fill(kNoData);
    static const float kFrac[5] = {0.05f, 0.16f, 0.5f, 0.84f, 0.95f};
    for (int k = 1; k <= p.NUKP; ++k) {
        // Written as a negated comparison so that a NaN in CONGW is passed over too.
        if (sel.MISON(k) != 1 || (need_cell && !ps_in_grid(k)) || !(v.CONGW_M(k) > 0.01f)) continue;
        const float G = v.CONGW_M(k);
        const int N = v.NODEQSAT_M(k);
        R1* out[5] = {&v.FRTZ05_M, &v.FRTZ16_M, &v.FRTZ50_M, &v.FRTZ84_M, &v.FRTZ95_M};
        // Pairs of neighbours down to compartment NODEQSAT. Where the profile crosses a fraction
        // more than once, the deepest crossing overwrites the ones above.
        for (int i = 1; i <= N - 1; ++i) {
            const float c1 = v.COLIII_M(k, i), c2 = v.COLIII_M(k, i + 1);
            const float zc1 = ps_depth(i), zc2 = ps_depth(i + 1);
            for (int f = 0; f < 5; ++f) {
                const float T = kFrac[f] * G;
                // Only pairs in which the concentration rises downwards, or stays equal, can
                // match. With CONGW 10 the half value is 5; between 4 at 0.25 and 8 at 0.35 the
                // depth is 0.25 + 0.10 * 1 / 4 = 0.275. A nearly flat pair would divide by almost
                // zero and takes the compartment's lower edge instead.
                if (!(c1 <= T && T <= c2)) continue;
                (*out[f])(k) = std::fabs(c2 - c1) <= 0.00001f ? p.ZAGG(std::min(i, p.NCP))
                                                               : zc1 + (zc2 - zc1) * (T - c1) / (c2 - c1);
            }
        }
        // A width needs both of its depths; with one missing the result stays kNoData.
        if (v.FRTZ95_M(k) > 0.0f && v.FRTZ05_M(k) > 0.0f) v.FRT95MIN5_M(k) = v.FRTZ95_M(k) - v.FRTZ05_M(k);
        // In a normally distributed front the fractions 0.16 and 0.84 lie about two standard
        // deviations apart.
        if (v.FRTZ84_M(k) > 0.0f && v.FRTZ16_M(k) > 0.0f) v.FRTSIGX2_M(k) = v.FRTZ84_M(k) - v.FRTZ16_M(k);
    }
}

bool ps_place(int KEY, int kind, int index, int y, int mo, int d, int& IERR) {
    postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    const postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    // One buffer serves every key, so it is wiped before each grid. Cells without an active unit
    // then show no data and not the values of the key before.
    sel.PVDX_VGF_VARIXIY.fill(sel.VGFNODATA);
    for (int k = 1; k <= p.NUKP; ++k) {
        if (sel.MISON(k) != 1 || !ps_in_grid(k)) continue;
        const int n = sel.EM(k);
        sel.PVDX_VGF_VARIXIY(sel.PVDX_VGF_IXE(n), sel.PVDX_VGF_IYE(n)) = static_cast<double>(ps_key_value(KEY, k));
    }
    postvdx::PVDX_PRNVGFWRITE(kind, index, y, mo, d, IERR);
    return IERR == 0;
}

// ps_root_zone has to run before key 1 is placed, and does so even when that key is off because
// the csv files show CROOT as well. The first grid that fails ends the step's output.
bool ps_grid_step(int y, int mo, int d, int& IERR) {
    const PutState& st = put_state();
    if (!ps_root_zone(IERR)) return false;
    if (st.SOLPERSEL[0] == 1 && !ps_place(1, 1, 100, y, mo, d, IERR)) return false;
    for (int i = 1; i <= 7; ++i)
        if (st.SOLPERSEL[static_cast<std::size_t>(i)] == 1 && !ps_place(i + 1, 1, i, y, mo, d, IERR)) return false;
    for (int j = 1; j <= 20; ++j)
        if (st.SOLPERSEL[static_cast<std::size_t>(j + 7)] == 1 && !ps_place(j + 8, 2, j, y, mo, d, IERR)) return false;
    // Keys 29 to 31 read what this call computes, so it has to precede them.
    ps_fronts(true);
    for (int j = 1; j <= 3; ++j)
        if (st.SOLPERSEL[static_cast<std::size_t>(j + 27)] == 1 && !ps_place(j + 28, 3, j, y, mo, d, IERR)) return false;
    return true;
}

// A concentration state: count line, header, per unit its number and the
// concentrations of compartments 0..NUCP. No line limit: the reader takes
// records of any length.
void ps_state(const std::string& name, bool numbered_header) {
    const DEKANTOVAR_T& v = dekantovar();
    const postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    const int n = postvdx::postvdxvar().NUKP;
    const int u = ps_open(postvdx::detail::process_name(name) + ".out", "REPLACE,FORMATTED,SEQUENTIAL,NOMPI");
    if (u <= 0) return;
    // The count covers every unit, active or not, and the loop below writes a row for each of
    // them, so the two agree.
    fio::write_line(u, fline("(I8)", {n}));
    // The yearly states number the compartments in their header; the state at the end of the run
    // labels them with depths.
    if (numbered_header) {
        std::string h = "svat_nr";
        for (int i = 0; i <= v.NUCP; ++i) h += "," + fline("(I4)", {i});
        fio::write_line(u, h);
    } else {
        fio::write_line(u, ps_depth_header(v.NUCP));
    }
    // Per unit its number, then ",1PE12.4" for each compartment, edited in
    // the unit's buffer. A compartment often holds the concentration it
    // held in the unit before: its field is then the one edited there.
    fio::FieldRecord rec;
    fio::Unit& out = fio::unit(u);
    const auto fields = static_cast<std::size_t>(std::max(v.NUCP + 1, 0));
    std::vector<fio::FieldRecord> field(fields);
    std::vector<std::uint32_t> held(fields);
    for (int k = 1; k <= n; ++k) {
        rec.start(out).i(sel.EM(k), 8);
        for (std::size_t i = 0; i < fields; ++i) {
            const float c = v.COLIII_M(k, static_cast<int>(i));
            // Comparing bits keeps -0 apart from +0, which may print differently, and lets an
            // unchanged NaN reuse its text, which a comparison of floats would not.
            const auto bits = std::bit_cast<std::uint32_t>(c);
            // The test for an empty field is needed for the first unit: held starts as zero bits,
            // so a concentration of +0 would otherwise count as already edited and leave its
            // column out.
            if (field[i].size() == 0 || held[i] != bits) {
                // The field appends, so the old text has to go before the new one is edited.
                field[i].clear();
                field[i].text(",").e(c, 12, 4, 1);
                held[i] = bits;
            }
            rec.text(field[i]);
        }
        rec.put();
    }
    fio::close(u);
}

}  // namespace

void DEKANTO2VDX1TOP(int K) {
    const DEKANTOVAR_T& v = dekantovar();
    vesk::Array<float, 2>& top = vdx::cropside().CSALTK;
    const int nuk = postvdx::postvdxvar().NUKP;
    if (v.NUCP < 0) return;
    // Sized for all units at once, so the calls for the other units find room. The second index
    // starts at 0 because compartment 0 is handed over too.
    if (!top.allocated() || top.ubound(1) < nuk || top.ubound(2) < v.NUCP) top.allocate(std::max(nuk, 1), {0, v.NUCP});
    for (int j = 0; j <= v.NUCP; ++j) top(K, j) = v.COLIII_M(K, j);
}

// Task 1 opens the files and sizes the lists, task 2 writes one step and task 3 closes. Task 1 has
// to come first, since task 2 indexes the lists by selected unit. Any other task returns with IERR
// 0.
void PUTSOLUTE(int TASK, int NSVAT, int K, bool DKTCOMP, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE,
               int SECOND, int& IERR) {
    (void)K;
    IERR = 0;
    PutState& st = put_state();
    DEKANTOVAR_T& v = dekantovar();
    const postvdx::POSTVDXSWITCH_T& sw = postvdx::postvdxswitch();
    const postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    const postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    const bool csv = sw.SVAT_DEKANTO_PER_CSV && sel.NSELCSV >= 1;
    if (TASK == 1) {
        // Drops the unit numbers of an earlier run without closing them; that is the work of task
        // 3.
        st = PutState{};
        for (const char* dir : {".\\dekanto\\sol", ".\\dekanto\\csv", ".\\dekanto\\init"}) {
            std::error_code ec;
            std::filesystem::create_directories(fio::normalize_path(dir), ec);
        }
        if (csv) {
            st.units.assign(static_cast<std::size_t>(sel.NSELCSV), {});
            static const char* const kPrefix[6] = {".\\dekanto\\csv\\svat_solbal_per_", ".\\dekanto\\csv\\svat_solcon_per_",
                                                   ".\\dekanto\\csv\\svat_solbal_drusys_per_",
                                                   ".\\dekanto\\csv\\svat_solcon_drusys_per_",
                                                   ".\\dekanto\\csv\\svat_solcon_frt_per_",
                                                   ".\\dekanto\\csv\\svat_solcorz_per_"};
            for (int j = 1; j <= sel.NSELCSV; ++j) {
                const int k = sel.MSELCSV(j);
                // Zero-padded to ten digits: unit 42 gives svat_solbal_per_0000000042.csv.
                const std::string num = fline("(I10.10)", {sel.EM(k)}) + ".csv";
                const std::string heads[6] = {
                    kBalanceHeader, ps_depth_header(v.NODEQSAT_M(k)),
                    "TimeStamp,svat,ticu(d),aminrusys1_kg.m-2,aminrusys2_kg.m-2,aminrusys3_kg.m-2,aminrusys4_kg.m-2,"
                    "aminrusys5_kg.m-2,aminrusys6_kg.m-2,amdrrusys1_kg.m-2,amdrrusys2_kg.m-2,amdrrusys3_kg.m-2,"
                    "amdrrusys4_kg.m-2,amdrrusys5_kg.m-2,amdrrusys6_kg.m-2,aminru_kg.m-2,amdrru_kg.m-2",
                    "TimeStamp,svat,ticu(d),coninrusys1_kg.m-3,coninrusys2_kg.m-3,coninrusys3_kg.m-3,"
                    "coninrusys4_kg.m-3,coninrusys5_kg.m-3,coninrusys6_kg.m-3,condrrusys1_kg.m-3,condrrusys2_kg.m-3,"
                    "condrrusys3_kg.m-3,condrrusys4_kg.m-3,condrrusys5_kg.m-3,condrrusys6_kg.m-3,coninru_kg.m-3,"
                    "condrru_kg.m-3",
                    "TimeStamp,svat,ticu(d),depth (m),sigmaX2(m),95pmin5p",
                    "TimeStamp,svat,ticu(d), dprz(m), corz(kg.m-3)"};
                // The position f ties together prefix, header and stored unit number; task 2
                // writes its rows by these same positions.
                for (int f = 0; f < 6; ++f) {
                    const int u = ps_open(kPrefix[f] + num, "REPLACE,FORMATTED,SEQUENTIAL");
                    st.units[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(f)] = u;
                    if (u > 0) fio::write_line(u, heads[f]);
                }
            }
        }
        if (sw.VGF_DEKANTO_PER) ps_grid_setup();
        const std::string opts = "REPLACE,FORMATTED,SEQUENTIAL,NOMPI";
        st.IUSOLROOTZ = ps_open(postvdx::detail::process_name(".\\dekanto\\sol\\solute_rootz.csv"), opts);
        st.IUSOLBALERR = ps_open(postvdx::detail::process_name(".\\dekanto\\sol\\solute_balance_err.csv"), opts);
        st.IUSOLBALAVE = ps_open(postvdx::detail::process_name(".\\dekanto\\sol\\solute_balance_avewt.csv"), opts);
        ps_write(st.IUSOLROOTZ, " TimeStamp,ticu,svat,zroot_m,croot_kg.m-3");
        ps_write(st.IUSOLBALERR, kBalanceHeader);
        ps_write(st.IUSOLBALAVE, kBalanceHeader);
        return;
    }
    if (TASK == 2) {
        // The pass of steps is over: the next one takes its own copy.
        v.STEP_START_COPIED = false;
        if (sw.VGF_DEKANTO_PER) {
            if (!ps_grid_step(YEAR, MONTH, DAY, IERR)) return;
        } else if (csv) {
            // The per-unit files show the root-zone mean and the fronts also
            // without the grids.
            if (!ps_root_zone(IERR)) return;
            ps_fronts(false);
        }
        // The crop side receives the concentrations when its salt stress model is 1, for active
        // units.
        if (vdx::tvkctrl().SALTSTRESS_MDL == 1)
            for (int k = 1; k <= p.NUKP; ++k)
                if (sel.MISON(k) == 1) DEKANTO2VDX1TOP(k);
        double area = 0.0;
        // Summed in double, so that many small units are not lost against a large total.
        std::array<double, 16> sum{};
        for (int k = 1; k <= p.NUKP; ++k) {
            if (sel.MISON(k) != 1) continue;
            const std::array<float, 16> b = ps_balance(k);
            // A row is written for units whose created mass, the part the balance does not
            // explain, exceeds 0.001 kg per m2 in either direction.
            if (std::fabs(v.AMCREATE_M(k)) > 0.001f) {
                std::string l = ps_head(YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, sel.EM(k));
                for (float x : b) l += "," + ps_sci(x);
                fio::write_line(st.IUSOLBALERR, l);
            }
            area += p.AREA_M(k);
            // Weighted by area: 0.2 on 100 m2 and 0.4 on 300 m2 give (20 + 120) / 400 = 0.35.
            for (std::size_t i = 0; i < 16; ++i) sum[i] += static_cast<double>(p.AREA_M(k)) * b[i];
        }
        // The error rows are flushed together after the loop, once per step.
        if (st.IUSOLBALERR > 0 && fio::is_open(st.IUSOLBALERR)) fio::unit(st.IUSOLBALERR).flush();
        {
            std::string l = ps_head(YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, NSVAT);
            // Without an active unit the area is 0, and the row shows kNoData instead of a
            // division by zero.
            for (double s : sum) l += "," + ps_sci(area > 0.0 ? static_cast<float>(s / area) : kNoData);
            ps_write(st.IUSOLBALAVE, l);
        }
        if (csv) {
            for (int j = 1; j <= sel.NSELCSV; ++j) {
                const int k = sel.MSELCSV(j);
                const std::array<int, 6>& u = st.units[static_cast<std::size_t>(j - 1)];
                const std::string h = ps_head(YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, sel.EM(k));
                std::string con = h;
                // Stops one short of NODEQSAT because CONGW takes the last column of the header.
                for (int i = 0; i <= v.NODEQSAT_M(k) - 1; ++i) con += "," + ps_sci(v.COLIII_M(k, i));
                con += "," + ps_sci(v.CONGW_M(k));
                ps_write(u[1], con);
                std::string bal = h;
                for (float x : ps_balance(k)) bal += "," + ps_sci(x);
                ps_write(u[0], bal);
                std::string am = h, co = h;
                // Infiltration of the six systems, then drainage of the six, then the two totals,
                // as in the header; the concentrations below keep the same order.
                for (int s = 1; s <= 6; ++s) am += "," + ps_sci(v.AMINRUSYS_M(k, s));
                for (int s = 1; s <= 6; ++s) am += "," + ps_sci(v.AMDRRUSYS_M(k, s));
                am += "," + ps_sci(v.AMINRU_M(k)) + "," + ps_sci(v.AMDRRU_M(k));
                for (int s = 1; s <= 6; ++s) co += "," + ps_sci(v.CONINRUSYS_M(k, s));
                for (int s = 1; s <= 6; ++s) co += "," + ps_sci(v.CONDRRUSYS_M(k, s));
                co += "," + ps_sci(v.CONINRU_M(k)) + "," + ps_sci(v.CONDRRU_M(k));
                ps_write(u[2], am);
                ps_write(u[3], co);
                ps_write(u[4], h + "," + ps_sci(v.FRTZ50_M(k)) + "," + ps_sci(v.FRTSIGX2_M(k)) + "," +
                                   ps_sci(v.FRT95MIN5_M(k)));
                ps_write(u[5], h + "," + ps_sci(v.ZROOT_M(k)) + "," + ps_sci(v.CROOT_M(k)));
            }
        }
        if (DKTCOMP) {
            DKTKRVSALT_T& x = dktkrvsalt();
            // Cleared first, so records skipped below carry no load from an earlier step.
            if (x.SALTLOAD_K.allocated()) x.SALTLOAD_K.fill(0.0f);
            for (int r = 1; r <= x.NSALTREC; ++r) {
                const int n = x.SVATSALT_K(r);
                // The outside number is checked against its range before it is used as an index
                // into ME.
                if (n > sel.NSVATMAX_P || n < 1) continue;
                // ME can hold a negative number, of which the size is the unit; 0 means that there
                // is none.
                const int k = std::abs(sel.ME(n));
                // From mass per area to mass: 0.02 kg per m2 on 5000 m2 is 100 kg.
                if (k != 0) x.SALTLOAD_K(r) = v.AMDRRU_M(k) * p.AREA_M(k);
            }
        }
        // Looked up each time, so the marker file may appear during the run. The state carries the
        // year it starts: the end of 2019 gives 2020. Further steps on that day replace the file,
        // and the last one stays.
        if (MONTH == 12 && DAY == 31 && (fio::exists("init_sav.txt") || fio::exists("init_sav_p000.txt")))
            ps_state(".\\dekanto\\init\\solute_coliii_" + fline("(I4)", {YEAR + 1}) + ".csv", true);
        return;
    }
    if (TASK != 3) return;
    for (int* u : {&st.IUSOLROOTZ, &st.IUSOLBALERR, &st.IUSOLBALAVE}) {
        // The number is set to 0 after closing, so a repeated task 3 does not close a unit that
        // has since gone to another file.
        if (*u > 0 && fio::is_open(*u)) fio::close(*u);
        *u = 0;
    }
    ps_state(".\\dekanto\\init\\solute_coliii.csv", false);
    for (const std::array<int, 6>& us : st.units)
        for (int u : us)
            if (u > 0 && fio::is_open(u)) fio::close(u);
    // Emptied for the same reason: the closed numbers must not be used again.
    st.units.clear();
}

}  // namespace dekanto
