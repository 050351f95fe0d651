// Model input writers, shared part: the module's records, their allocation,
// the common writer prologue, array control lines, per-period list blocks and
// the name file.
#include "rf2gv_internal.hpp"
#include "rf2gv_zor_conv.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "fio_units.hpp"
#include "osd.hpp"
#include "rf2gv_origin.hpp"
#include "rf2gv_zor.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_path.hpp"
#include "vuv7mpi.hpp"

namespace RF2GV_MODULE {

namespace {

// M() makes this object on first use and RESET() puts a new one in its place, so a reference kept
// from M() dangles after a RESET(). Fetch it again instead of storing it.
std::unique_ptr<Module> g_module;

using rf2gv_detail::trim;

using rf2gv_detail::writer_stop;

// The order is that of the Slot enum: entry i - 1 belongs to slot i, so kBcf = 4 reads index 3,
// "bcf6". A slot added or moved there must be added or moved here too, and the loops to 21
// adjusted.
constexpr std::array<const char*, 21> kTypes{"list", "dis", "bas6", "bcf6", "oc",  "met", "riv",
                                             "drn",  "ghb", "wel",  "ani",  "hfb6", "pcg", "vuv",
                                             "rch",  "chd", "evt",  "scr",  "pwt", "con", "dxc"};

// ALLOCMET copies these by position into Module::MET, so the two arrays must have the same length.
// Module::met finds them by exact spelling.
constexpr std::array<const char*, 16> kMetKeys{
    "coord_xll",         "coord_yll",        "coord_xll_nb",       "coord_yll_nb",
    "coord_xur_nb",      "coord_yur_nb",     "starttime",          "resultdir",
    "ibound_fixed_west", "ibound_fixed_east", "ibound_fixed_north", "ibound_fixed_south",
    "save_no_buf",       "write_debug_vgf",  "savedouble",         "savedate"};

// Each period starts with the PCKPER defaults, among them LREUSE = true, so a period that nobody
// fills is written as a repeat of the one before. A negative nper gives an empty list.
std::vector<PCKPER> periods(int nper, int narr) {
    std::vector<PCKPER> p(static_cast<std::size_t>(std::max(nper, 0)));
    for (PCKPER& q : p) q.NARR = narr;
    return p;
}

// Factor 1, addition 0 and power 0 keep their defaults, so WRITEARRAYREAD writes the value
// unchanged.
ARRREAD constant_record(double value) {
    ARRREAD a;
    a.KEYW = "constant";
    a.CNST = value;
    return a;
}

}  // namespace

Module& M() {
    if (!g_module) g_module = std::make_unique<Module>();
    return *g_module;
}

void RESET() { g_module = std::make_unique<Module>(); }

// The keys are empty until ALLOCMET(1) has run, so a lookup before that stops the program. The
// result refers to the stored key, and setting its fields changes what is kept in the module.
METKEY& Module::met(const std::string& key) {
    for (METKEY& k : MET) {
        if (k.KEY == key) return k;
    }
    // Every key the translator sets is stored by ALLOCMET; a miss is a
    // programming error.
    vesk::stop(1, "MET key " + key + " is not known");
}

// ---------------------------------------------------------------- allocation

std::vector<std::string> package_types() {
    // Gives 20 types: the 21 slots less two, plus "lpf". Both "bcf6" and "lpf" are in the list,
    // although one slot serves the two.
    std::vector<std::string> types;
    for (int i = 1; i <= static_cast<int>(kTypes.size()); ++i) {
        if (i != kList && i != kCon) types.emplace_back(kTypes[static_cast<std::size_t>(i - 1)]);
    }
    types.emplace_back(kLpfType);
    return types;
}

// Needs the model name, the folders, LWDIR and NLAY set beforehand, since the paths are built here
// once. Releasing only switches off the raster data entries; package slots keep their names, units
// and active flags.
void ALLOCNAM(int IALLOC) {
    Module& m = M();
    NAMREC& nam = m.NAM;
    if (IALLOC != 1) {
        for (NAMENTRY& d : nam.DAT) {
            d.IACT = false;
            d.NBUDLAY = 0;
            d.IBUDLAY.clear();
        }
        return;
    }
    // The place of the submodel differs. For base "/r" and submodel "s" the folder is
    // "/r/s/gv2005_tmp/" without LWDIR, but "/r/gv2005_tmp/s/" with it. Without a submodel both
    // give "/r/gv2005_tmp/".
    const std::string base = trim(m.LWDIR ? m.WDIRIN : m.RESULTDIR);
    const std::string sub = trim(m.SUBMODELNAME);
    std::string folder;
    if (sub.empty()) {
        folder = base + "/gv2005_tmp/";
    } else if (!m.LWDIR) {
        folder = base + "/" + sub + "/gv2005_tmp/";
    } else {
        folder = base + "/gv2005_tmp/" + sub + "/";
    }
    OSD_S_FILENAME(folder);
    const std::string model = trim(m.MODELNAME);
    nam.FNAME = folder + model + ".nam";
    for (int i = 1; i <= 21; ++i) {
        NAMENTRY& e = nam.pck(i);
        e.FTYPE = kTypes[static_cast<std::size_t>(i - 1)];
        // Packages get units 10 to 30 and the raster data entries below 31 to 40, so the two
        // ranges never meet.
        e.IU = 9 + i;
        e.SNAME = model + "." + e.FTYPE;
        e.FNAME = folder + e.SNAME;
    }
    for (int k = 1; k <= 10; ++k) {
        NAMENTRY& d = nam.dat(k);
        d.FTYPE = "data(binaryvgf)";
        d.IU = 30 + k;
        d.FNAME.clear();
        d.IBUDLAY.assign(static_cast<std::size_t>(std::max(m.NLAY, 0)), 0);
    }
    // The listing file has no allocation routine of its own, so its slot is switched on here.
    nam.pck(kList).IACT = true;
}

void ALLOCDIS(int IALLOC) {
    DISREC& d = M().DIS;
    if (IALLOC != 1) {
        d.LAYCBD.clear();
        d.DELR.clear();
        d.DELC.clear();
        d.TOP.clear();
        d.BOT.clear();
        d.PER.clear();
        return;
    }
    // NLAY, NROW, NCOL and NPER are set by the caller before this call.
    const auto nlay = static_cast<std::size_t>(std::max(d.NLAY, 0));
    d.LAYCBD.assign(nlay, 1);
    d.DELR.assign(static_cast<std::size_t>(std::max(d.NCOL, 0)), 0.0f);
    d.DELC.assign(static_cast<std::size_t>(std::max(d.NROW, 0)), 0.0f);
    ARRREAD surface = constant_record(0.0);
    // Whoever fills a surface must set FCT as well: with this 0 left in place, any constant or
    // file would be multiplied by zero.
    surface.FCT = 0.0;
    d.TOP.assign(nlay, surface);
    d.BOT.assign(nlay, surface);
    d.LTOP = false;
    d.LBOT = false;
    d.PER.assign(static_cast<std::size_t>(std::max(d.NPER, 0)), DISPER{});
    M().NAM.pck(kDis).IACT = true;
}

void ALLOCBAS(int IALLOC) {
    Module& m = M();
    if (IALLOC != 1) {
        m.BAS.IBOUND.clear();
        m.BAS.STRT.clear();
        return;
    }
    // Unlike in ALLOCDIS, a negative NLAY is not clamped here, so Module::NLAY must hold the layer
    // count before the call. This goes for the other layer arrays sized from it without std::max
    // too.
    m.BAS.IBOUND.assign(static_cast<std::size_t>(m.NLAY), ARRREAD{});
    m.BAS.STRT.assign(static_cast<std::size_t>(m.NLAY), ARRREAD{});
    m.NAM.pck(kBas).IACT = true;
}

// Slot kBcf stands for the flow package whether LLPF is set or not, so the arrays of both forms
// are made together.
void ALLOCBCF(int IALLOC) {
    Module& m = M();
    BCFREC& b = m.BCF;
    if (IALLOC != 1) {
        b.NBUDLAY = 0;
        b.IBUDLAY.clear();
        b.STO.clear();
        b.KDW.clear();
        b.VCW.clear();
        b.KHV.clear();
        b.KVA.clear();
        b.KVV.clear();
        b.LLPF = false;
        return;
    }
    const auto n = static_cast<std::size_t>(m.NLAY);
    // Resistances lie between layers, so 3 layers have 2. The test keeps an unsigned 0 - 1 from
    // wrapping to a huge size.
    const std::size_t n1 = n > 0 ? n - 1 : 0;
    b.IBUDLAY.assign(n, 0);
    b.NBUDLAY = 0;
    b.STO.assign(n, ARRREAD{});
    b.KDW.assign(n, ARRREAD{});
    b.KHV.assign(n, ARRREAD{});
    // A layer without a vertical anisotropy still needs its line in the
    // layer-property file: isotropic.
    b.KVA.assign(n, constant_record(1.0));
    ARRREAD resistance;
    // The flow model wants the leakance: every resistance is written as its
    // reciprocal through the power -1.
    resistance.POW = -1.0;
    // With the power -1 a resistance of 200 is written as 0.005. KVV below gets plain records and
    // no reciprocal.
    b.VCW.assign(n1, resistance);
    b.KVV.assign(n1, ARRREAD{});
    b.HANISO = constant_record(1.0);
    m.NAM.pck(kBcf).IACT = true;
}

void ALLOCPWT(int IALLOC) {
    if (IALLOC != 1) return;
    M().PWT.fill(ARRREAD{});
    M().NAM.pck(kPwt).IACT = true;
}

void ALLOCANI(int IALLOC) {
    Module& m = M();
    if (IALLOC != 1) {
        m.ANIFCT.clear();
        m.ANIANG.clear();
        return;
    }
    m.ANIFCT.assign(static_cast<std::size_t>(m.NLAY), constant_record(1.0));
    m.ANIANG.assign(static_cast<std::size_t>(m.NLAY), constant_record(0.0));
    m.NAM.pck(kAni).IACT = true;
}

// Barrier periods are line-coded, not system-coded. LREUSE stays true until a period receives
// data, and has to be cleared then, because WRITESPCKSPER tests it before LLCD.
void ALLOCHFB(int IALLOC) {
    Module& m = M();
    if (IALLOC != 1) {
        m.HFB.PER.clear();
        return;
    }
    m.HFB.PER = periods(m.NPER, -1);
    for (PCKPER& p : m.HFB.PER) {
        p.LGCD = false;
        p.LLCD = true;
        p.LREUSE = true;
    }
    m.NAM.pck(kHfb).IACT = true;
}

void ALLOCCON(int IALLOC) {
    Module& m = M();
    if (IALLOC != 1) {
        m.CONREC.clear();
        return;
    }
    m.CONREC.assign(static_cast<std::size_t>(m.NLAY), ARRREAD{});
    m.NAM.pck(kCon).IACT = true;
}

// Set-up takes two calls. The first makes the global and layer records and marks the record
// allocated; the second, made once NSCRSYS is known, sizes the six system lists. Releasing resets
// the whole record, so the next set-up begins with the first step again.
void ALLOCSCR(int IALLOC) {
    Module& m = M();
    SCRREC& s = m.SCR;
    if (IALLOC != 1) {
        s = SCRREC{};
        return;
    }
    m.NAM.pck(kScr).IACT = true;
    if (!s.allocated) {
        s.SCRGLB.assign(3, constant_record(1.0));
        s.SCRLAY.assign(static_cast<std::size_t>(m.NLAY), ARRREAD{});
        s.IBUDLAY.assign(static_cast<std::size_t>(m.NLAY), 0);
        s.allocated = true;
        return;
    }
    const auto n = static_cast<std::size_t>(std::max(s.NSCRSYS, 0));
    // The first list starts at 1 and the other five at 0; a later call with 1 puts these values
    // back and discards what was filled in.
    s.SCRSYS[0].assign(n, constant_record(1.0));
    for (std::size_t i = 1; i < 6; ++i) s.SCRSYS[i].assign(n, constant_record(0.0));
}

void ALLOCOC(int IALLOC) {
    Module& m = M();
    // The head output goes to the unit of the head data entry, so ALLOCNAM(1) should come first.
    // Before it that unit is 0 and 31 is used, the same number ALLOCNAM gives. The line runs on
    // release as well.
    m.OC.IUHEDSAV = m.NAM.dat(kDatHead).IU > 0 ? m.NAM.dat(kDatHead).IU : 31;
    if (IALLOC != 1) {
        m.OC.IHEDLAY.clear();
        m.OC.NHEDLAY = 0;
        return;
    }
    m.NAM.pck(kOc).IACT = true;
    m.OC.IHEDLAY.assign(static_cast<std::size_t>(m.NLAY), 0);
}

// Releasing sets the type to 1 (none) and clears the text but keeps the key names, so Module::met
// still finds them.
void ALLOCMET(int IALLOC) {
    Module& m = M();
    if (IALLOC != 1) {
        for (METKEY& k : m.MET) {
            k.ITYPE = 1;
            k.CVAL.clear();
        }
        return;
    }
    m.NAM.pck(kMet).IACT = true;
    for (std::size_t i = 0; i < m.MET.size(); ++i) {
        m.MET[i] = METKEY{};
        m.MET[i].KEY = kMetKeys[i];
    }
}

void ALLOCRCH(int IALLOC) {
    Module& m = M();
    if (IALLOC != 1) {
        m.RCH.PER.clear();
        m.RCH.IBUDLAY.clear();
        m.RCH.NBUDLAY = 0;
        m.RCH.NRCHOP = 1;
        return;
    }
    m.NAM.pck(kRch).IACT = true;
    m.RCH.PER.assign(static_cast<std::size_t>(m.NPER), RCHPERREC{});
    m.RCH.IBUDLAY.assign(static_cast<std::size_t>(m.NLAY), 0);
}

void ALLOCEVT(int IALLOC) {
    Module& m = M();
    if (IALLOC != 1) {
        m.EVT.PER.clear();
        m.EVT.IBUDLAY.clear();
        m.EVT.NBUDLAY = 0;
        m.EVT.NEVTOP = 1;
        return;
    }
    m.NAM.pck(kEvt).IACT = true;
    // One prepared record is copied into every period. With its factor a rate of 5 mm/d becomes
    // 0.005 m/d; replacing RATE as a whole instead of setting its fields would lose the factor.
    EVTPERREC p;
    // Rates are given in millimetres per day; the flow model wants metres.
    p.RATE.FCT = 0.001;
    m.EVT.PER.assign(static_cast<std::size_t>(m.NPER), p);
    m.EVT.IBUDLAY.assign(static_cast<std::size_t>(m.NLAY), 0);
}

namespace {

// Shared by the five list packages. narr is the number of arrays per system, which WRITESPCKSPER
// uses as its upper limit: 4 for rivers, 3 for specified heads, 2 for drains and general heads, 1
// for wells. Releasing leaves the slot's active flag as it is.
void alloc_list(LISTREC& r, int IALLOC, int slot, const char* title, int narr) {
    Module& m = M();
    if (IALLOC != 1) {
        r.PER.clear();
        r.IBUDLAY.clear();
        r.NBUDLAY = 0;
        return;
    }
    r.TITLE = title;
    m.NAM.pck(slot).IACT = true;
    r.PER = periods(m.NPER, narr);
    r.IBUDLAY.assign(static_cast<std::size_t>(m.NLAY), 0);
    r.NBUDLAY = 0;
}

}  // namespace

void ALLOCRIV(int IALLOC, int ISFT) {
    alloc_list(M().RIV, IALLOC, kRiv, "River Package file", 4);
    // ISFT only resets the two SFT records. LSFT is not raised here, but releasing clears it
    // together with LRCNC.
    if (IALLOC == 1 && ISFT == 1) {
        M().RIV.SFTTHK = ARRREAD{};
        M().RIV.SFTPERM = ARRREAD{};
    }
    if (IALLOC != 1) {
        M().RIV.LRCNC = false;
        M().RIV.LSFT = false;
    }
}

void ALLOCDRN(int IALLOC, int ICONCHK) {
    alloc_list(M().DRN, IALLOC, kDrn, "Drain Package file", 2);
    if (IALLOC == 1) M().DRN.LICONCHK = ICONCHK == 1;
}

void ALLOCGHB(int IALLOC) { alloc_list(M().GHB, IALLOC, kGhb, "General-Head Boundary Package file", 2); }
void ALLOCWEL(int IALLOC) { alloc_list(M().WEL, IALLOC, kWel, "Well Package file", 1); }
void ALLOCCHD(int IALLOC) { alloc_list(M().CHD, IALLOC, kChd, "Time-Variant Specified Head package file", 3); }

void ALLOCPCG(int IALLOC) {
    if (IALLOC == 1) M().NAM.pck(kPcg).IACT = true;
}

void ALLOCPKS(int IALLOC) {
    if (IALLOC != 1) return;
    M().NAM.pck(kVuv).IACT = true;
    M().VUV.LPKS = true;
}

// Has an effect only after ALLOCPKS(1) has set LPKS; otherwise NRPROC stays as it was.
void INITPKS() {
    if (!M().VUV.LPKS) return;
    int n = 1;
    VUV7MPIGETNRPROC(n);
    M().VUV.NRPROC = n;
}

// ---------------------------------------------------------------- values

std::string value_text(double v, int ITYPE) {
    char buf[64];
    // std::to_chars gives the shortest text that reads back to the same double, whatever the
    // locale: 0.001 becomes "0.001". At most some two dozen characters are needed, so the buffer
    // cannot overflow.
    if (ITYPE == 1) {
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    }
    // A value that no integer holds (NaN, an infinity, 1e30) is written as
    // it was given, for the integer read of the translated file to refuse.
    const double t = std::trunc(v);
    // The test is written as a negation so that NaN, for which every comparison is false, also
    // enters this branch. The bound lies just under the limit of long long, which keeps the cast
    // below defined. Truncation goes toward zero: 2.9 gives "2" and -2.9 gives "-2".
    if (!(t > -9.0e18 && t < 9.0e18)) {
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(t));
    return std::string(buf, r.ptr);
}

// Uses the float form of std::to_chars: 0.1f is written as "0.1", where widening to double first
// would give 0.10000000149011612.
std::string real_text(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

void WRITEARRAYREAD(const ARRREAD& A, int IU) {
    const std::string key = trim(A.KEYW);
    if (key == "constant") {
        double v = A.CNST;
        // A constant is worked out here, in the order factor, addition, power. CNST 200, FCT 2,
        // IMP 100 and POW -1 give 400, then 500, then 0.002. A power of 0 means no power, not a
        // result of 1.
        if (A.FCT != 1.0) v *= A.FCT;
        if (A.IMP != 0.0) v += A.IMP;
        if (A.POW != 0.0) v = std::pow(v, A.POW);
        fio::write_line(IU, "constant " + value_text(v, A.ITYPE));
        return;
    }
    if (key != "open/close") writer_stop("Error: unsupported keyword for writing array.");
    std::string fname = trim(A.FNAME);
    while (!fname.empty() && fname.back() == '\0') fname.pop_back();
    if (fname.empty()) return;
    OSD_S_FILENAME(fname);
    // Only names with a leading "./" or "../" are resolved, against RUNDIR; a bare name is written
    // as given. The root is a copy, so the module's RUNDIR cannot be changed by the call.
    if (fname.starts_with("./") || fname.starts_with("../")) {
        std::string root = M().RUNDIR;
        VESK_UTL::VESK_UTL_REL_TO_ABS(root, fname);
    }
    // For a file the operations are passed on as one word without blanks, for example
    // "fct=0.001_imp=0.5". The factor is written even when it is 1; addition and power only when
    // not 0.
    std::string op = "fct=" + value_text(A.FCT, A.ITYPE);
    if (A.IMP != 0.0) op += "_imp=" + value_text(A.IMP, A.ITYPE);
    if (A.POW != 0.0) op += "_pow=" + value_text(A.POW, A.ITYPE);
    fio::write_line(IU, "open/close '" + fname + "' " + op + " " + trim(A.FMT) + " " + std::to_string(A.IPRN) +
                            " scaling " + std::to_string(A.IUPSCL) + " " + std::to_string(A.IDWNSCL));
    // Ties the record just written to its line in the run file, so this must directly follow the
    // write, before the unit moves on. The name is noted as the user gave it, not as resolved
    // above. Constants return earlier and leave no note.
    if (A.LINE > 0) {
        if (fio::Unit* u = fio::find_unit(IU)) {
            rf2gv_origin::note(fio::unit_name(IU), u->record_number(),
                               rf2gv_origin::Origin{trim(ZOR_RF2GV::S().RUNFILE), A.LINE, trim(A.FNAME)});
        }
    }
}

namespace {

std::string five_digits(int k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05d", k);
    return buf;
}

}  // namespace

// The flags are tested in the order LREUSE, LGCD, LLCD, and the first one set decides the block. A
// period with none of them writes nothing. If PER is shorter than NPER, writing ends with its last
// element.
void WRITESPCKSPER(int IU, int NPER, const std::vector<PCKPER>& PER, const std::string& FTYPE) {
    for (int kper = 1; kper <= NPER && kper <= static_cast<int>(PER.size()); ++kper) {
        const PCKPER& p = PER[static_cast<std::size_t>(kper - 1)];
        if (p.LREUSE) {
            // A repeat needs an earlier period, so the first one must bring its own data.
            if (kper == 1) writer_stop("Error: please specify first stress period for " + trim(FTYPE) + " package.");
            fio::write_line(IU, "-1 " + five_digits(kper));
        } else if (p.LGCD) {
            if (p.NSYS < 1) {
                fio::write_line(IU, "0");
                continue;
            }
            // Inactive systems are skipped below, so the count in the header has to be taken
            // beforehand. NSYS must not exceed the size of SYS.
            int nact = 0;
            for (int s = 0; s < p.NSYS; ++s) nact += p.SYS[static_cast<std::size_t>(s)].LACT ? 1 : 0;
            const bool all = nact == p.NSYS;
            fio::write_line(IU, std::to_string(p.NCOUNT));
            fio::write_line(IU, "gcd " + five_digits(kper));
            fio::write_line(IU, std::to_string(nact));
            int running = 0;
            for (int s = 0; s < p.NSYS; ++s) {
                const PCKSYS& sys = p.SYS[static_cast<std::size_t>(s)];
                if (!sys.LACT) continue;
                ++running;
                // With all systems active each keeps its own number. Once one is left out the rest
                // are numbered anew without gaps: of systems 1, 2 and 3 with 2 inactive, system 3
                // is written as 2.
                fio::write_line(IU, std::to_string(sys.ILAY) + " " + std::to_string(all ? sys.ISYS : running));
                for (int a = 0; a < p.NARR && a < static_cast<int>(sys.ARR.size()); ++a) {
                    WRITEARRAYREAD(sys.ARR[static_cast<std::size_t>(a)], IU);
                }
            }
        } else if (p.LLCD) {
            // Line-coded blocks put the keyword before the count. Each entry has its layer and
            // value, then at most its first array; further arrays are not written.
            fio::write_line(IU, "lcd " + five_digits(kper));
            fio::write_line(IU, std::to_string(p.NLCD));
            for (int e = 0; e < p.NLCD; ++e) {
                const PCKSYS& l = p.LCD[static_cast<std::size_t>(e)];
                fio::write_line(IU, std::to_string(l.ILAY) + " " + real_text(l.RVAL));
                if (!l.ARR.empty()) WRITEARRAYREAD(l.ARR[0], IU);
            }
        }
    }
}

// ---------------------------------------------------------------- files

bool OPENPCK(NAMENTRY& slot, int& IU, const std::string* TITLE) {
    // On false IU is left untouched, so a writer must return without using it.
    if (!slot.IACT) return false;
    // Names may hold either separator (run files written elsewhere): they are
    // normalised before the folder is split off, so the folder is found.
    OSD_S_FILENAME(slot.FNAME);
    std::string dir, file;
    OSD_FSPLIT(slot.FNAME, dir, file);
    int ios = 0;
    if (!trim(dir).empty()) OSD_MKDIR(trim(dir), ios);
    // This unit serves only for writing the file and has nothing to do with slot.IU, the number
    // listed for the flow model in the name file. The caller has to close it.
    IU = CFN_GETLUN(10, 99);
    if (IU < 0) writer_stop("ERROR. No free unit to write " + slot.FNAME);
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    spec.action = fio::Action::Write;
    const int e = fio::open(IU, slot.FNAME, spec);
    if (e != 0) writer_stop("ERROR. Cannot write file " + slot.FNAME + ": " + fio::ios_text(e));
    if (TITLE != nullptr) fio::write_line(IU, "# " + trim(*TITLE));
    return true;
}

// Call this after the slots are final: active flags and types are read from the entries as they
// stand, including a flow slot turned into "lpf".
void WRITENAM() {
    Module& m = M();
    NAMREC& nam = m.NAM;
    NAMENTRY self;
    // The name file has no slot of its own; this temporary one lets it go through OPENPCK like the
    // package files.
    self.IACT = true;
    self.FNAME = nam.FNAME;
    int iu = 0;
    OPENPCK(self, iu, &nam.TITLE);
    // The concentration slot may be active for the translator but is not a file of the flow model.
    // The flag stays off after this call, so code that tests it has to run earlier.
    nam.pck(kCon).IACT = false;
    fio::write_line(iu, "# packages:");
    for (int i = 1; i <= 21; ++i) {
        NAMENTRY& e = nam.pck(i);
        if (!e.IACT) continue;
        // Packages are listed by file name alone, without the folder; the data-exchange file comes
        // from elsewhere and is listed as DXCFILE gives it.
        std::string name = i == kDxc ? trim(m.DXCFILE) : e.SNAME;
        OSD_S_FILENAME(name);
        fio::write_line(iu, trim(e.FTYPE) + " " + std::to_string(e.IU) + " '" + name + "'");
    }
    fio::write_line(iu, "# data:");
    for (int k = 1; k <= 10; ++k) {
        NAMENTRY& d = nam.dat(k);
        if (!d.IACT) continue;
        // An active data entry without a name is still listed, with empty quotes, so its unit
        // number remains known.
        std::string labels = trim(d.FNAME);
        if (!labels.empty()) OSD_S_FILENAME(labels);
        fio::write_line(iu, d.FTYPE + " " + std::to_string(d.IU) + " '" + labels + "'");
    }
    fio::close_or_stop(iu);
}

}  // namespace RF2GV_MODULE
