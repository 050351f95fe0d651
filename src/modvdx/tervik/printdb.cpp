/*
 * Opens the output files of the run and writes their fixed parts: csv header lines, key files that
 * describe the binary output, and the first record of the timer files. The shared state is the
 * object behind prndb(), which holds the units, the column names and the record counters. OPEN_OUT
 * has to run first, because it resets that object and fills in the units; PRNSVATKEY then writes
 * and closes the key files on those units. PRNDB_SAVE keeps the counters at a point in time, and
 * PRNDB_RESTORE brings the counters and the timer files back to it, so that later records replace
 * those written since.
 */
#include "printdb.hpp"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "keytab.hpp"
#include "osd_open.hpp"
#include "tervik.hpp"
#include "tvk_msg.hpp"
#include "vdx1var.hpp"
#include "vesk_console.hpp"

namespace vdx {

// One object for the whole program, made on the first call. OPEN_OUT resets it by assignment, in
// place, so references taken earlier keep pointing at the current state.
PRNDB_T& prndb() {
    static PRNDB_T s;
    return s;
}

namespace {

// Upper limit for the number of names from column_names, which gives 80 + 5 * NXB of them for NXB
// of 1 or more. With 84 boxes that is exactly 500 and passes; with 85 it is 505 and OPEN_OUT stops
// with IERR = -1.
constexpr int MAXCOLNAME = 500;

// A field of the name tables: a comma and the name right-justified in 16.
std::string field(const std::string& name) { return "," + fmt1("A16", name); }
// As wide as the other fields, 17 characters, but with a blank in place of the comma: it either
// starts the line or follows kTimeStamp, which ends in a comma itself.
const std::string kFirstField = std::string(16, ' ') + "k";

// Box number in two digits with a leading zero: box 3 gives 03, and so the column decS03(mm).
std::string box(int b) { return fmt1("I2.2", b); }

// Names of the period and groundwater-step columns, in output order. Other code picks from this
// list by position: entries 0 to 3 are k, td, yr and area, and the first NXB + 22 entries run up
// to vcr(mm). A name added or moved before vcr(mm) therefore also means adapting OPEN_OUT,
// balance_header and totals_header.
std::vector<std::string> column_names(int nxb) {
    std::vector<std::string> t{kFirstField};
    auto add = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) t.push_back(field(n));
    };
    add({"td(d)", "yr", "area(m2)", "decSic(mm)", "decSpdmac(mm)", "decSpdmic(mm)"});
    for (int b = 1; b <= nxb; ++b) t.push_back(field("decS" + box(b) + "(mm)"));
    add({"Pm(mm)", "Psgw(mm)", "Pdgw(mm)", "Pssw(mm)", "Pdsw(mm)", "Esp(mm)", "Eic(mm)", "Epd(mm)", "Ebs(mm)",
         "Tact(mm)", "qrun(mm)", "qdr(mm)", "qspgw(mm)", "qgrvf(mm)", "vcr(mm)", "qgrvfbot(mm)", "qsim(mm)",
         "qsimcorrgv(mm)"});
    add({"dprzvg(m)", "dprztb(m)", "htvg(m)", "lai(m2/m2)", "slcv(m2/m2)", "Siccap(mm)", "fT(-)", "fEic(-)",
         "fEbs(-)", "fEpd(-)", "ETref(mm)", "Ebspot(mm)", "Tpot(mm)", "Trel(-)", "Treldry(-)", "Trelwet(-)",
         "Trelsalt(-)", "ETact(mm)", "Psswdem(mm)", "qinf(mm)", "qinfcc(mm)", "qmr(mm)", "qmrcc(mm)"});
    // Starts at box 2, so there are NXB - 1 pairs, and none with a single box. Each box adds its
    // two names side by side, unlike the decS, Ssd and phrz columns.
    for (int b = 2; b <= nxb; ++b) {
        t.push_back(field("qm" + box(b) + "(mm)"));
        t.push_back(field("qmcc" + box(b) + "(mm)"));
    }
    add({"Sic(mm)", "Spdmac(mm)", "Spdmic(mm)", "S01(mm)"});
    for (int b = 1; b <= nxb; ++b) t.push_back(field("Ssd" + box(b) + "(mm)"));
    add({"Ssdtot(mm)", "decStot(mm)", "Suz(mm)", "fprzuni(-)", "przuni(m)", "przalpha(m)"});
    for (int b = 1; b <= nxb; ++b) t.push_back(field("phrz" + box(b) + "(m)"));
    add({"Hpd(m)", "Hgw(m)", "dHgw(m)", "sc1(m3/m2/m)", "Hgwgrvf(m)", "dHgwgrvf(m)", "Hfdtar(m)", "Hfd(m)",
         "H1D(m)", "Hsw(m)", "TempCmnday(oC)", "TempCmxday(oC)", "TempC_ave(oC)", "Nrel_ave(-)", "Rad_ave(kJ/m2/d)",
         "Hum_ave(kPa)", "Wind_ave(m/s)", "Rnt_ave(kJ/m2/d)", "HG_ave(kJ/m2/d)", "qdrmod(mm)", "qdrmodmax(mm)",
         "qsubk(mm)", "qsubikc(m3/s)", "grv2rskdef(m3)"});
    return t;
}

// Columns of the surface-water-step files. The list has no names per box, so its length does not
// depend on NXB, and its header is written without the time stamp field.
std::vector<std::string> dtsw_names() {
    std::vector<std::string> t{kFirstField};
    for (const char* n :
         {"td(d)", "yr", "area(m2)", "Psiwf(m)", "Sdef(mm)", "Ssat(mm)", "Keff(mm/d)", "Ks(mm/d)", "dTheta(-)",
          "Sinfdtsw(mm)", "Sinf(mm)", "Dinf(mm)", "qinfmaxik(mm/d)", "decSic(mm)", "decSpdmac(mm)", "decSpdmic(mm)",
          "Pm(mm)", "Psgw(mm)", "Pdgw(mm)", "Pssw(mm)", "Pdsw(mm)", "Esp(mm)", "Eic(mm)", "Epd(mm)", "qrun(mm)",
          "qinf(mm)", "qinfcc(mm)", "vcr(mm)", "Ebs(mm)", "Tact(mm)", "qdr(mm)", "Siccap(mm)", "ETref(mm)",
          "Ebspot(mm)", "Tpot(mm)", "Trel(-)", "Treldry(-)", "Trelwet(-)", "Trelsalt(-)", "ETact(mm)", "Sic(mm)",
          "Spdmac(mm)", "Spdmic(mm)", "Hpd(m)", "Hgw(m)", "Hfdtar(m)", "Hfd(m)", "H1D(m)", "Hsw(m)",
          "ts2rskput(m3)", "ts2rskget(m3)", "grv2rskput(m3)", "grv2rskdef(m3)", "ts2rskputsp(m3)",
          "rsk2tsgetsp(m3)", "ts2rskputsub(m3)", "ts2rskgetsub(m3)", "spdmicolddtsw(m)", "spdmacolddtsw(m)",
          "spdmictp3(m)", "spdmactp3(m)", "spdmaciswdtsw(m)", "spdmictp4(m)", "spdmactp4(m)", "TempCmnday(oC)",
          "TempCmxday(oC)", "TempC_ave(oC)", "Nrel_ave(-)", "Rad_ave(kJ/m2/d)", "Hum_ave(kPa)", "Wind_ave(m/s)",
          "Rnt_ave(kJ/m2/d)", "HG_ave(kJ/m2/d)"})
        t.push_back(field(n));
    return t;
}

// Joins entries from up to but not including to; an end past the list is cut to its size, so the
// default takes everything to the end. No separator is put in, since each field carries its own
// comma.
std::string join(const std::vector<std::string>& v, std::size_t from = 0, std::size_t to = std::string::npos) {
    std::string s;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i) s += v[i];
    return s;
}

const std::string kTimeStamp = fmt1("A20", "      TimeStamp,");

// The header line of each kind of file.
std::string svat_header(const PRNDB_T& d) { return kTimeStamp + join(d.COLNAME); }
// Shorter header for the period files, used when SVAT_PER_BAL_CSV is 1. Sprinkling and drip
// irrigation have no columns of their own here: there is one Pgw and one Psw where the full list
// has Psgw, Pdgw, Pssw and Pdsw.
std::string balance_header(const PRNDB_T& d) {
    // The balance quantities of the period record, after its first fields.
    std::string s = join(d.COLNAME, 0, 4);
    for (const char* n : {"Pm(mm)", "Pgw(mm)", "Psw(mm)", "Esp(mm)", "Eic(mm)", "Epd(mm)", "Ebs(mm)", "Tact(mm)",
                          "qrun(mm)", "qdr(mm)", "qspgw(mm)", "qgrvf(mm)", "vcr(mm)"})
        s += field(n);
    return s;
}
std::string totals_header(const PRNDB_T& d, int nxb) {
    // The k and area columns are left out. The comma of td is dropped because kTimeStamp already
    // ends in one, and A17 pads the remaining 16 characters back to the common field width.
    // TOTNAME is taken from entry 4, decSic, through entry NXB + 21, vcr.
    std::string s = kTimeStamp + fmt1("A17", d.COLNAME[1].substr(1)) + d.COLNAME[2] +
                    join(d.TOTNAME, 4, static_cast<std::size_t>(nxb) + 22);
    for (const char* n : {"qsimtot(m3)", "qsimcorrtot(m3)", "ts2rskput(m3)", "ts2rskget(m3)", "grv2rskdef(m3)",
                          "ts2rskputsp(m3)", "ts2rskgetsp(m3)", "ts2rskputsub(m3)", "ts2rskgetsub(m3)"})
        s += field(n);
    return s;
}

// A new unit with the file opened on it; 0 and the status when it fails.
int open_new(const std::string& name, const char* options, int recl, int& status) {
    int u = IGETUNIT(1001, 10000);
    // A negative unit number becomes an error status without trying to open anything, so callers
    // can treat it like any other failed open.
    status = u < 0 ? fio::IOS_BAD_UNIT : OSD_OPEN2(u, recl, name, options);
    return status == 0 ? u : 0;
}

// A per-SVAT csv file that another program holds is waited for until it can
// be replaced. A process without a console cannot be helped by waiting, so
// it stops instead of trying for ever.
bool open_locked(const std::string& name, int& unit, int& IERR) {
    for (;;) {
        int st = 0;
        // On failure unit is 0, so the test for a positive unit decides between returning and
        // asking again. IERR is touched only on the way out without a console, where the log is
        // closed too.
        unit = open_new(name, "REPLACE,FORMATTED,SEQUENTIAL", 1, st);
        if (unit > 0) return true;
        std::string f = name;
        f.resize(80, ' ');
        const std::string l = "File " + f + " locked; close it and hit Enter...";
        con_line(l);
        if (!vesk::console_is_interactive()) {
            log_line(l);
            log_close();
            IERR = -1;
            return false;
        }
        vesk::wait_for_enter();
    }
}

std::string ek10(int n) { return fmt1("I10.10", n); }

}  // namespace

// Time in 12 places with 6 decimals, then the year in 6 places, 18 characters in all: 1.5 and 2001
// give "    1.500000  2001".
std::string timer_record(double td, int iy) { return fmt1("F12.6", td) + fmt1("I6", iy); }

void OPEN_OUT(int NXB, int /*NXK*/, const IArr& EK, int& IERR) {
    IERR = 0;
    PRNDB_T& d = prndb();
    const TVKCTRL_T& c = tvkctrl();
    const TVKVAR_T& v = tvkvar();
    // Clears names, units and counters of an earlier call. The assignment only forgets the unit
    // numbers and closes no file.
    d = PRNDB_T{};
    d.COLNAME = column_names(NXB);
    if (d.COLNAME.size() > MAXCOLNAME) {
        const std::string l = " Problem with headers of csv-files";
        con_line(l);
        log_line(l);
        log_close();
        IERR = -1;
        return;
    }
    // The totals are volumes, so the unit in the names changes from mm to m3. A field is a comma
    // plus 16 right-justified characters, which puts the mm of a name ending in (mm) at positions
    // 14 and 15: decSic(mm) becomes decSic(m3), while area(m2) stays as it is.
    d.TOTNAME.assign(d.COLNAME.begin(), d.COLNAME.begin() + NXB + 22);
    for (auto& f : d.TOTNAME)
        if (f.compare(14, 2, "mm") == 0) f.replace(14, 2, "m3");
    d.DTSWNAME = dtsw_names();

    int st = 0;
    auto fixed = [&](int& unit, const std::string& name, const char* options = "REPLACE,FORMATTED,SEQUENTIAL",
                     int recl = 1) {
        // After the first failure the remaining opens are skipped, so st still holds the status of
        // the file that failed when the E02 message is written below.
        if (st != 0) return;
        unit = open_new(name, options, recl, st);
    };
    if (c.VGF_PER > 0) {
        fixed(d.LUKEYPER, "vdx/bda/svat_per.key");
        fixed(d.LUTIMPER, "vdx/bda/svat_per.tim");
        d.NTIMPER = 0;
    }
    if (c.VGF_PER == 1 || c.SVAT_PER_CSV > 0) {
        fixed(d.LUTOTPER, "vdx/csv/tot_svat_per.csv");
        if (st == 0) {
            fio::write_line(d.LUTOTPER, totals_header(d, NXB));
            fio::unit(d.LUTOTPER).flush();
        }
    }
    if (c.SVAT_DTGW_CSV > 0) {
        fixed(d.LUTOTDTGW, "vdx/csv/tot_svat_dtgw.csv");
        if (st == 0) fio::write_line(d.LUTOTDTGW, totals_header(d, NXB));
    }
    if (c.SVAT2GW_DTGW == 1) {
        fixed(d.LUKEYS2G, "vdx/bda/svat2gw_dtgw.key");
        fixed(d.LUTIMS2G, "vdx/bda/svat2gw_dtgw.tim");
        // The one direct-access file here, with record length 4; its position is kept in IRECS2G
        // rather than by the unit.
        fixed(d.LUBDAS2G, "vdx/bda/svat2gw_dtgw.bda", "REPLACE,UNFORMATTED,DIRECT", 4);
        d.IRECS2G = 0;
        d.NTIMS2G = 0;
    }
    if (st != 0) {
        log_line("");
        log_line("** E02  open_out **  Could not open file for read or write - iostat = " + fmt1("I2", st));
        log_line(" Possibly due to a csv file that is still opened in Excel");
        count_msg('E', 2);
        log_close();
        IERR = -1;
        return;
    }

    const int nsel = v.NSVATCSV;
    // Opens one file per selected SVAT and writes its header at once. Units are indexed 1 to nsel
    // in the order of SELSVATCSV, while the file name carries the number from EK: 42 gives
    // svat_per_0000000042.csv. False means that open_locked has already set IERR, so the caller
    // just returns.
    auto per_svat = [&](IArr& units, const std::string& prefix, const std::string& header) {
        units.allocate(nsel);
        for (int l = 1; l <= nsel; ++l) {
            const std::string name = "vdx/csv/" + prefix + ek10(EK(v.SELSVATCSV(l))) + ".csv";
            if (!open_locked(name, units(l), IERR)) return false;
            fio::write_line(units(l), header);
            fio::unit(units(l)).flush();
        }
        return true;
    };
    if (nsel <= 0) return;
    // The per-SVAT period files need the value 1 exactly, while the totals file above is opened
    // for any value greater than 0.
    if (c.SVAT_PER_CSV == 1 &&
        !per_svat(d.LUSVATPER, "svat_per_", c.SVAT_PER_BAL_CSV == 1 ? balance_header(d) : svat_header(d)))
        return;
    if (c.SVAT_DTGW_CSV == 1 && !per_svat(d.LUSVATDTGW, "svat_dtgw_", svat_header(d))) return;
    if (c.SVAT_DTSW_CSV == 1 && !per_svat(d.LUSVATDTSW, "svat_dtsw_", join(d.DTSWNAME))) return;
    // Value 2 uses the same units as value 1, LUSVATDTGW, for files with a single Tact column; the
    // two values exclude each other, so the units are never allocated for both.
    if (c.SVAT_DTGW_CSV == 2 && !per_svat(d.LUSVATDTGW, "Tact_", kTimeStamp + fmt1("A16", "Tact"))) return;
}

}  // namespace vdx

namespace vdx {

namespace {

// Lines 1 to 16 of a key, up to its SVAT lines.
void write_key_head(int u, const std::string& db, const std::vector<std::string>& vars, int npts) {
    // The version is padded with blanks, or cut, to ten characters, which keeps the line at a
    // fixed length.
    std::string ver = kVadorexVersion;
    ver.resize(10, ' ');
    for (const std::string& l :
         {std::string("* "), "* Key file output TERVIK " + ver, "OUTPUTFILE = " + db + ".bda",
          "TIMERFILE  = " + db + ".tim", std::string("FILETYPE   = SVAT"), std::string("FORMAT     = R4"),
          std::string("PERIOD     = 1"), std::string("*"), "NUMVAR     = " + fmt1("I3", static_cast<int>(vars.size())),
          std::string("*"), std::string("* Variable_name     unit      description")})
        fio::write_line(u, l);
    for (const auto& l : vars) fio::write_line(u, l);
    fio::write_line(u, "*");
    fio::write_line(u, "NUMPTS     = " + fmt1("I10", npts));
    fio::write_line(u, "*");
    fio::write_line(u, "*       id   gr. lev(m)  area (m2) upstream_area (m2)");
}

// The SVAT lines of a key, one record per listed SVAT, (I10,F8.2,2I12),
// edited field by field once, written to the unit FIRST and to SECOND
// (nullptr: none).
void write_key_svats(const std::vector<int>& svats, fio::Unit& first, fio::Unit* second) {
    const VDX1VAR_T& x = vdx1var();
    const TVKVAR_T& v = tvkvar();
    fio::FieldRecord rec;
    for (int k : svats) {
        // The area is rounded to whole square metres, halves away from zero, so 624.5 gives 625.
        // The same number fills both the area and the upstream area column.
        const long a = std::lround(x.AREASV(k));
        rec.start(first).i(v.EK(k), 10).f(x.SURFLSV(k), 8, 2).i(a, 12).i(a, 12);
        if (second != nullptr) rec.put(*second);
        else rec.put();
    }
}

// Writes the start time of the run as the first record and counts it, so the counter stays equal
// to the number of records in the file. That count is what reposition relies on.
void first_timer(int u, int& n) {
    ++n;
    fio::write_line(u, timer_record(tvkctrl().TDBG, tvkctrl().IYBG));
    fio::unit(u).flush();
}

// Puts a timer file after its first n records.
void reposition(int u, int n) {
    if (u <= 0 || !fio::is_open(u)) return;
    fio::Unit& f = fio::unit(u);
    f.rewind();
    std::string line;
    // Reading is what moves the unit forward. With n = 3 in a file of 5 records, the next write
    // comes after the third; with n = 0 it comes at the start. A file with fewer records ends the
    // loop early.
    for (int i = 0; i < n && f.read_record(line) == 0; ++i) {
    }
}

}  // namespace

// Both keys need their unit from OPEN_OUT. Each unit is set to 0 once its key is closed, so a
// second call finds nothing to do and does not add another first record to the timer files.
void PRNSVATKEY() {
    PRNDB_T& d = prndb();
    const TVKCTRL_T& c = tvkctrl();
    const TVKVAR_T& v = tvkvar();
    const VDX1VAR_T& x = vdx1var();
    const bool per = c.VGF_PER > 0 && d.LUKEYPER > 0;
    const bool s2g = c.SVAT2GW_DTGW == 1 && d.LUKEYS2G > 0;
    std::vector<int> per_svats, s2g_svats;
    if (per) {
        const KEYTAB_T& t = keytab();
        const std::pair<int, const char*> sel[] = {
            {t.KSELPSGW, "Psgw                m3/m2 sprinkling precipitation gw     (>=0)"},
            {t.KSELPDGW, "Pdgw                m3/m2 drip irrigation gw              (>=0)"},
            {t.KSELPSSW, "Pssw                m3/m2 sprinkling precipitation sw     (>=0)"},
            {t.KSELPDSW, "Pdsw                m3/m2 drip irrigation sw              (>=0)"},
            {t.KSELEIC, "Eic                 m3/m2 evaporation interception water  (>=0)"},
            {t.KSELTACT, "Tact                m3/m2 actual transpiration            (>=0)"},
            {t.KSELTPOT, "Tpot                m3/m2 potential transpiration         (>=0)"},
            {t.KSELTREL, "Trel                    - moisture stress total           (>=0)"},
            {t.KSELTRELDRY, "Treldry                 - moisture stress water deficit   (>=0)"},
            {t.KSELTRELWET, "Trelwet                 - moisture stress O2-deficit      (>=0)"},
            {t.KSELTRELSALT, "Trelsalt                - moisture stress salinity        (>=0)"},
            {t.KSELHGW, "Hgw                 m+MSL Vadorex groundwater level      (>=0)"}};
        std::vector<std::string> vars;
        // Only variables with a positive selection number are listed, in the order of the table,
        // and NUMVAR is the length of that list.
        for (const auto& [s, l] : sel)
            if (s > 0) vars.emplace_back(l);
        for (int k = 1; k <= v.NUK; ++k)
            if (x.ISVACT(k) != 0) per_svats.push_back(k);
        write_key_head(d.LUKEYPER, "svat_per", vars, v.NUK);
    }
    if (s2g) {
        // Inactive SVATs are dropped and the order of SELSVATOUT is kept. The period list runs in
        // ascending order, so the comparison below holds only when the order agrees as well as the
        // SVATs.
        for (int j = 1; j <= v.NSVATPER; ++j)
            if (x.ISVACT(v.SELSVATOUT(j)) != 0) s2g_svats.push_back(v.SELSVATOUT(j));
        // NUMPTS comes ahead of the SVAT lines in the key, so the list has to be complete before
        // the head is written.
        write_key_head(d.LUKEYS2G, "svat2gw_dtgw",
                       {"decSgw              m3/m2 decrease groundwater storage    (+/-)",
                        "qsat                m3/m2 sum of saturated gw stresses   (+=in)",
                        "qrecha              m3/m2 recharge from unsaturated zone (+=in)",
                        "vcr                 m3/m2 water creation                 (+=cr)",
                        "Hgw                 m+MSL groundwater level               (+/-)",
                        "dHgw                m     groundwater level rise          (+/-)",
                        "musat               m3/m3 storage coeff. gw system volume (<=1)",
                        "Hgwgrvf             m+MSL Gravlon groundwater head        (+/-)"},
                       static_cast<int>(s2g_svats.size()));
    }
    // The output list mostly holds every SVAT in order: both keys then list
    // the same SVATs, and each line is edited once for both.
    if (per && s2g && per_svats == s2g_svats) {
        fio::Unit& first = fio::unit(d.LUKEYPER);
        write_key_svats(per_svats, first, &fio::unit(d.LUKEYS2G));
    } else {
        if (per) write_key_svats(per_svats, fio::unit(d.LUKEYPER), nullptr);
        if (s2g) write_key_svats(s2g_svats, fio::unit(d.LUKEYS2G), nullptr);
    }
    if (per) {
        fio::close(d.LUKEYPER);
        d.LUKEYPER = 0;
        first_timer(d.LUTIMPER, d.NTIMPER);
    }
    if (s2g) {
        fio::close(d.LUKEYS2G);
        d.LUKEYS2G = 0;
        first_timer(d.LUTIMS2G, d.NTIMS2G);
    }
}

// There is one set of saved counters: each call overwrites the one before. Nothing is written or
// flushed here.
void PRNDB_SAVE() {
    PRNDB_T& d = prndb();
    d.IRECS2GS = d.IRECS2G;
    d.NTIMS2GS = d.NTIMS2G;
    d.NTIMPERS = d.NTIMPER;
}

// The timer files are sequential and have to be moved back physically, while for the direct-access
// file the record counter is enough. The saved counters are left unchanged, so the same point can
// be restored more than once.
void PRNDB_RESTORE() {
    PRNDB_T& d = prndb();
    d.IRECS2G = d.IRECS2GS;
    reposition(d.LUTIMS2G, d.NTIMS2GS);
    reposition(d.LUTIMPER, d.NTIMPERS);
    d.NTIMS2G = d.NTIMS2GS;
    d.NTIMPER = d.NTIMPERS;
}

}  // namespace vdx
