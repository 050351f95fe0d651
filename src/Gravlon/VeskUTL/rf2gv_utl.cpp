// The module and package tables of a run file: header lines, key lookup,
// the block finder, and the stress-period headings.
#include <algorithm>
#include <cstdio>

#include "rf2gv_internal.hpp"
#include "rf2gv_entry.hpp"
#include "fio_format.hpp"
#include "rf2gv_zor.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_str.hpp"

namespace ZOR_RF2GV {

namespace RF = RF2GV_MODULE;

namespace {

using rf2gv_detail::trim;

using rf2gv_detail::master;

// One row of the fixed tables. ntopics is how many times RF2GV_READ1MAIN goes through the block's
// count of lines.
struct Fixed {
    const char* key;
    const char* name;
    int ntopics;
};

// The order is part of the meaning: a row's position plus 1 is its module number, which indexes
// the module rows and is compared with constants such as BND and KHV. Moving a row would bind a
// key to another module's data. A pwt block with count 2 has 6 * 2 = 12 entry lines.
constexpr Fixed kModuleTable[kModules] = {
    {"GRS", "TERVIK", 0},
    {"BND", "IBOUND", 1},
    {"SHD", "STARTING_HEAD", 1},
    {"KDW", "TRANSMISSIVITIES", 1},
    {"VCW", "VERTICAL_RESIST._VALUES", 1},
    {"STO", "STORAGE_COEFFICIENTS", 1},
    {"PWT", "PERCHED_WATER_TABLE", 6},
    {"ANI", "ANISOTROPY", 2},
    {"HFB", "HORIZONTAL_FLOW_BARRIER", 1},
    {"TOP", "TOP_OF_AQUIFER", 1},
    {"BOT", "BOTTOM_OF_AQUIFER", 1},
    {"CON", "CONCENTRATION", 1},
    {"KHV", "HORIZONTAL_K_VALUE", 1},
    {"KVV", "VERTICAL_K_VALUE", 1},
    {"IBS", "INTERBED_STORAGE", 4},
    {"PST", "PARAMETER ESTIMATION", 1},
    {"KVA", "VERTICAL ANISOTROPY", 1},
    {"SFT", "STREAM FLOW THICKNESS", 2},
    {"CPP", "COMMON POINTER MODULE", 1},
    {"SSC", "STORAGE COEFFICIENT MODU", 1},
    {"SCR", "SUBSIDENCE_CREEP_PACKAGE", 7},
};

// Ordered by package number in the same way, counted from 1 on its own; the numbers overlap those
// of the modules.
constexpr Fixed kPackageTable[kPackages] = {
    {"WEL", "WELLS", 1},         {"DRN", "DRAINS", 2},      {"RIV", "RIVERS", 4},
    {"EVT", "EVAPOTRANSPIRATION", 3}, {"GHB", "GENERAL_HEAD_BOUNDARY", 2}, {"RCH", "RECHARGE", 1},
    {"OLF", "OVERLANDFLOW", 1},  {"CHD", "CONSTANT_HEAD", 1}, {"VSG", "SEGMENT_RIVER", 1},
};

// Looks a three-letter key up: module number, minus the package number, or
// 0 when it is in neither table.
int lookup(const std::string& key3) {
    // The comparison is exact, so the key must already be in capitals. BND gives 2, DRN gives -2
    // and RCH gives -6; the sign alone tells the two tables apart.
    for (int k = 0; k < kModules; ++k) {
        if (key3 == kModuleTable[k].key) return k + 1;
    }
    for (int k = 0; k < kPackages; ++k) {
        if (key3 == kPackageTable[k].key) return -(k + 1);
    }
    return 0;
}

// An unknown key is an input error: the keys that are known, then a stop
// with a non-zero status.
[[noreturn]] void unknown_key(const std::string& item, const std::string& key3) {
    std::vector<std::string> lines{" LINE:", " " + trim(item), " KEYWORD:", " " + key3, " ",
                                   " Veskflux can not recognize THIS keyword out of:"};
    for (const Fixed& f : kModuleTable) lines.push_back(std::string(" MODULE :") + f.key);
    for (const Fixed& f : kPackageTable) lines.push_back(std::string(" PACKAGE:") + f.key);
    for (const std::string& l : lines) VESK_UTL::VESK_UTL_PRINTTEXT(l, 1);
    RFERROR("Unknown keyword (" + key3 + ")");
}


// The module header: one line per module or package, "activity layers
// layer.. (key)", up to the first line without a key.
void dataset7_header() {
    Settings& s = S();
    std::string line;
    for (;;) {
        if (!READLINE(line, 1000)) RFERROR("ERROR line " + trim(line));
        if (line.find('(') == std::string::npos || line.find(')') == std::string::npos) {
            // The line that ends the header belongs to the next section, so it is put back for the
            // next reader.
            BACKLINE();
            break;
        }
        const int k = RF2GV_UTL_FIND_KEYWORD(line);
        // An unknown three-letter key has already stopped the run inside the search. What arrives
        // here as 0 is a line whose brackets do not enclose exactly three characters.
        if (k == 0) unknown_key(line, line.substr(line.find('(') + 1, 3));
        Row& r = k > 0 ? s.mdl(k) : s.pck(-k);
        // Counts the header lines of this key. The block finder and the table on the console both
        // take a count of 1 as present.
        r.HDR += 1;
        int act = 0, n = 0;
        // The text from the key on is free: only the numbers before it count.
        const std::string numbers = line.substr(0, line.find('('));
        // First pass over the numbers, for the activity and the layer count alone; the count must
        // be known before the list can be given a size.
        if (fio::read_list(numbers, {&act, &n}) != 0) RFERROR("ERROR line " + trim(line));
        // The writers' data exist only for an activity of 1, while the blocks
        // are read for every activity but 0: any third value would read into
        // data that were never made.
        if (act != 0 && act != 1) {
            RFERROR("ERROR line " + trim(line) + ": activity " + std::to_string(act) +
                    " is neither 0 (inactive) nor 1 (active)");
        }
        // Element 0 of LAY holds the count, so one element fewer is left for layers: a size of 11
        // has room for 10. The test comes before anything is stored in the row.
        const int room = static_cast<int>(r.LAY.size()) - 1;
        if (n > room) {
            RFERROR("ERROR line " + trim(line) + ": " + std::to_string(n) + " layers listed, at most " +
                    std::to_string(room) + " fit");
        }
        r.ACT = act;
        r.LAY.assign(r.LAY.size(), 0);
        r.LAY[0] = n;
        if (n > 0) {
            std::vector<int> lays(static_cast<std::size_t>(n));
            std::vector<fio::FTarget> t{&act, &n};
            // The targets point into lays, which must keep its size until the read is done.
            for (int& v : lays) t.emplace_back(&v);
            if (fio::read_list(numbers, t) != 0) RFERROR("ERROR line " + trim(line));
            for (int i = 0; i < n; ++i) r.LAY[static_cast<std::size_t>(i + 1)] = lays[static_cast<std::size_t>(i)];
        }
    }

}

// The writers' data of the modules and packages that are active.
void dataset7_allocate(const std::string& DXCFILE) {
    Settings& s = S();
    RF::Module& m = RF::M();
    RF::ALLOCNAM(1);
    RF::ALLOCBAS(1);
    RF::ALLOCBCF(1);
    RF::ALLOCMET(1);
    RF::ALLOCOC(1);
    // The keys of the sections read before the key table exists.
    {
        RF::METKEY& sd = m.met("savedouble");
        // ITYPE says which field of a key holds its value: 2 goes with IVAL, 4 with CVAL, and 5,
        // used for the start time, with the year, month and day.
        sd.ITYPE = 2;
        sd.IVAL = s.SAVEDOUBLE;
        if (std::abs(s.IDEBUG) == 1) {
            std::string dir = trim(s.OUTDIR);
            // A separator is added only if the directory lacks one. An empty directory stays
            // empty, so the debug name does not turn into one at the root.
            if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
            RF::METKEY& k = m.met("write_debug_vgf");
            k.ITYPE = 4;
            k.CVAL = dir + "debug";
        }
        RF::METKEY& rd = m.met("resultdir");
        rd.ITYPE = 4;
        // A submodel gets its own directory below the result directory; without a submodel name
        // the path has no trailing separator.
        rd.CVAL = m.RESULTDIR + (s.SUBMODELNAME.empty() ? std::string() : "/" + s.SUBMODELNAME);
    }
    // Rivers and segments share one set of data, so either of them is enough to make it; the same
    // goes for drains and overland flow on the next line. The store methods write into these
    // records without testing that they exist.
    if (s.pact(RIV) || s.pact(VSG)) RF::ALLOCRIV(1, s.mdl(SFT).ACT);
    if (s.pact(DRN) || s.pact(OLF)) RF::ALLOCDRN(1, s.ICONCHK);
    if (s.pact(GHB)) RF::ALLOCGHB(1);
    if (s.pact(WEL)) RF::ALLOCWEL(1);
    if (s.mact(ANI)) RF::ALLOCANI(1);
    if (s.mact(HFB)) RF::ALLOCHFB(1);
    if (s.pact(RCH)) RF::ALLOCRCH(1);
    if (s.pact(EVT)) RF::ALLOCEVT(1);
    if (s.pact(CHD)) RF::ALLOCCHD(1);
    if (s.mact(SCR)) RF::ALLOCSCR(1);
    if (s.mact(PWT)) RF::ALLOCPWT(1);
    if (s.mact(CON)) RF::ALLOCCON(1);
    // Also made when a file name was given while the grs module is inactive.
    if (s.mact(GRS) || !trim(DXCFILE).empty()) RF::ALLOCDXC(1);

}

// The layers of each active module and package (one layer 0: all layers),
// into the writers' budget and output layer lists.
void dataset7_layers() {
    Settings& s = S();
    RF::Module& m = RF::M();
    // A list of the single layer 0 stands for all layers. With NLAY 3 the row 1, 0 becomes 3, 1,
    // 2, 3. Other lists stay as they are.
    auto expand = [&](Row& r) {
        if (r.LAY[0] == 1 && r.LAY[1] == 0) {
            // The row was sized from the largest layer number allowed at the start, so it is
            // enlarged if the model has more layers than that.
            if (s.NLAY + 1 > static_cast<int>(r.LAY.size())) r.LAY.resize(static_cast<std::size_t>(s.NLAY + 1), 0);
            r.LAY[0] = s.NLAY;
            for (int k = 1; k <= s.NLAY; ++k) r.LAY[static_cast<std::size_t>(k)] = k;
        }
    };
    // Copies a row into a count and a list without the leading count, filled up with zeros to at
    // least NLAY. With NLAY 4 the row 2, 1, 3 gives a count of 2 and the list 1, 3, 0, 0.
    auto to_list = [&](const Row& r, int& n, std::vector<int>& l) {
        n = r.LAY[0];
        l.assign(static_cast<std::size_t>(std::max(s.NLAY, n)), 0);
        for (int i = 1; i <= n; ++i) l[static_cast<std::size_t>(i - 1)] = r.LAY[static_cast<std::size_t>(i)];
    };
    for (int k = 1; k <= kModules; ++k) {
        Row& r = s.mdl(k);
        if (r.ACT == 0) continue;
        expand(r);
        if (k == BND || k == KDW || k == VCW || k == STO) {
            for (int i = 1; i <= s.NLAY && i <= r.LAY[0]; ++i) {
                int& w = m.BCF.IBUDLAY[static_cast<std::size_t>(i - 1)];
                const int v = r.LAY[static_cast<std::size_t>(i)];
                // Four modules fill one list together. A position is taken by the first module
                // that lists a layer there, and NBUDLAY goes up only then. If bnd lists 1, 2 and
                // kdw lists 1, 2, 3, kdw adds just the third and the count ends at 3.
                if (w == 0 && v > 0) {
                    w = v;
                    ++m.BCF.NBUDLAY;
                }
            }
        } else if (k == SHD) {
            to_list(r, m.OC.NHEDLAY, m.OC.IHEDLAY);
        } else if (k == SCR) {
            to_list(r, m.SCR.NBUDLAY, m.SCR.IBUDLAY);
        } else if (k == GRS) {
            to_list(r, m.DXC.NBUDLAY, m.DXC.IBUDLAY);
        }
    }
    for (int k = 1; k <= kPackages; ++k) {
        Row& r = s.pck(k);
        if (r.ACT == 0) continue;
        expand(r);
        if (k == WEL) to_list(r, m.WEL.NBUDLAY, m.WEL.IBUDLAY);
        if (k == GHB) to_list(r, m.GHB.NBUDLAY, m.GHB.IBUDLAY);
        if (k == RCH) to_list(r, m.RCH.NBUDLAY, m.RCH.IBUDLAY);
        // The two packages write to the same list, and each call replaces it whole. With both
        // active, the list of the one later in the table stands; rivers and segments behave the
        // same way.
        if (k == DRN || k == OLF) to_list(r, m.DRN.NBUDLAY, m.DRN.IBUDLAY);
        if (k == RIV || k == VSG) to_list(r, m.RIV.NBUDLAY, m.RIV.IBUDLAY);
    }

}

// The modules every model needs and those that need others.
void dataset7_check() {
    Settings& s = S();
    int sum = 0;
    // The header lets only 0 and 1 through as activity, so the sum is the number of active
    // modules.
    for (int k = 1; k <= kModules; ++k) sum += s.mdl(k).ACT;
    if (sum == 0) RFERROR("Define KEYWORD between brackets, e.g. (bnd) otherwise Veskflux can not find them!");
    if (s.mdl(BND).ACT == 0) RFERROR("Boundaries (bnd) are not defined in the module header");
    if (s.mdl(SHD).ACT == 0) RFERROR("Starting Heads (shd) are not defined in the module header");
    if (!s.mact(KHV) && !s.mact(KDW))
        RFERROR("Transmissivities (kds) or Horizontal Permeabilities (khv) are not defined in the module header");
    // A model of one layer has no flow between layers and needs neither of the two.
    if (s.NLAY > 1 && !s.mact(KVV) && !s.mact(VCW))
        RFERROR("Vertical Resistance (vcw) or Vertical Permeabilities (kvv) are not defined in the module header");
    // A sum of 1 means that exactly one of the pair is active. Once this is passed, top and bottom
    // are both on or both off, so the two tests below need to look only at top.
    if (s.mdl(TOP).ACT + s.mdl(BOT).ACT == 1) RFERROR("Top (top) and Bottom (bot) need to be defined both");
    if (s.mact(KHV) && s.mdl(TOP).ACT == 0)
        RFERROR("Top (top) and Bottom (bot) needed for usage of Horizontal Permeabilities (khv)");
    if (s.mact(KVV) && s.mdl(TOP).ACT == 0)
        RFERROR("Top (top) and Bottom (bot) needed for usage of Vertical Permeabilities (kvv)");
    if (s.mact(GRS) && s.mdl(STO).ACT == 0)
        RFERROR("You should specify/use the STORAGE module in combination with Gorsel/Vadorex");
    if (s.mact(PWT) && s.NLAY < 2) RFERROR("PWT package not suitable for one layered model!");

}

// The table of modules and packages on the console.
void dataset7_report() {
    Settings& s = S();
    master("");
    master(" ACTIVE MODULES/PACKAGES");
    master("");
    master(" " + std::string(67, '='));
    auto report = [&](const char* kind, int no, const Row& r) {
        char num[8];
        std::snprintf(num, sizeof num, "%2d", no);
        std::string t = std::string(" ") + kind + num;
        if (r.HDR == 1) {
            char pres[16];
            // Padded to 13 characters, the width of the text for an absent row; the activity texts
            // and the blanks of the other branch are 10 wide. The names therefore start in the
            // same column on all rows.
            std::snprintf(pres, sizeof pres, "%13s", "   present ");
            t += pres;
            t += r.ACT == 1 ? "  active  " : " inactive ";
        } else {
            t += " not present " + std::string(10, ' ');
        }
        master(t + trim(r.NAME));
    };
    for (int k = 1; k <= kModules; ++k) report("Module  ", k, s.mdl(k));
    for (int k = 1; k <= kPackages; ++k) report("Package ", k, s.pck(k));
    master(" " + std::string(67, '='));
}

}  // namespace

// Makes both tables anew from the fixed ones, with all activities, header counts and layer lists
// reset. It must run before the header is read, since that fills rows by number.
void RF2GV_INIT_ALLOCATE() {
    Settings& s = S();
    // One row more than there are modules, because the numbers start at 1 and row 0 is not used.
    s.MDL.assign(kModules + 1, Row{});
    s.PCK.assign(kPackages + 1, Row{});
    // A module row has room for at least three listed numbers, even if MXNLAY is smaller. Package
    // rows below follow MXNLAY alone.
    const int mdim = std::max(s.MXNLAY, 3);
    for (int k = 1; k <= kModules; ++k) {
        Row& r = s.mdl(k);
        r.KEY = kModuleTable[k - 1].key;
        r.NAME = kModuleTable[k - 1].name;
        r.NTOPICS = kModuleTable[k - 1].ntopics;
        r.LAY.assign(static_cast<std::size_t>(mdim + 1), 0);
    }
    for (int k = 1; k <= kPackages; ++k) {
        Row& r = s.pck(k);
        r.KEY = kPackageTable[k - 1].key;
        r.NAME = kPackageTable[k - 1].name;
        r.NTOPICS = kPackageTable[k - 1].ntopics;
        r.LAY.assign(static_cast<std::size_t>(s.MXNLAY + 1), 0);
    }
}

// Keys in table order, so element 0 belongs to module number 1.
std::vector<std::string> module_keys() {
    std::vector<std::string> keys;
    for (const Fixed& f : kModuleTable) keys.emplace_back(f.key);
    return keys;
}

std::vector<std::string> package_keys() {
    std::vector<std::string> keys;
    for (const Fixed& f : kPackageTable) keys.emplace_back(f.key);
    return keys;
}

// Gives the number behind the first pair of brackets: positive for a module, negative for a
// package. In 1,1,0 (bnd) the brackets stand at 6 and 10, which fits the distance of 4, and the
// result is 2. Any other distance gives 0, but a three-letter key in neither table stops the run.
int RF2GV_UTL_FIND_KEYWORD(const std::string& line) {
    const std::size_t i1 = line.find('(');
    const std::size_t i2 = line.find(')');
    if (i1 == std::string::npos || i2 == std::string::npos || i2 != i1 + 4) return 0;
    std::string key = line.substr(i1 + 1, 3);
    VESK_UTL::VESK_UTL_S_CAP(key, "U");
    const int k = lookup(key);
    if (k == 0) unknown_key(line, key);
    return k;
}

// The order is fixed. The header sets activities and layer lists, the allocation needs the
// activities, and the layer lists are then copied into the data just made. The console table comes
// last, so it is printed only for a header that passed the checks.
void RF2GV_DATASET7(const std::string& DXCFILE) {
    dataset7_header();
    dataset7_allocate(DXCFILE);
    dataset7_layers();
    dataset7_check();
    dataset7_report();
}

// Searches forward for the next block of the wanted kind. True means that JMODPCK and NLINES
// describe it and the next line read is its first entry line. False comes only for packages, when
// the input is used up and none is missing.
bool RF2GV_UTL_READNLINES(int IKIND, int& JMODPCK) {
    Settings& s = S();
    std::string line;
    for (;;) {
        if (!READLINE(line)) break;
        int count = 0;
        std::string item;
        // Lines that do not fit a count and a text are passed over, as are those without a key in
        // brackets below. This is how the entry lines of an inactive block are skipped.
        if (fio::read_list(line, {&count, &item}) != 0) continue;
        VESK_UTL::VESK_UTL_S_CAP(item, "U");
        const std::size_t i1 = item.find('(');
        const std::size_t i2 = item.find(')');
        if (i1 == std::string::npos || i2 == std::string::npos || i2 != i1 + 4) continue;
        const std::string key = item.substr(i1 + 1, 3);
        const int k = lookup(key);
        if (k == 0) unknown_key(item, key);
        const int kind = k > 0 ? 0 : 1;
        // Tested after the key lookup, so a misspelled key stops the run even while the other kind
        // is being searched for.
        if (kind != IKIND) continue;
        Row& r = k > 0 ? s.mdl(k) : s.pck(-k);
        // A block whose key the header does not list is passed over, and its entry lines after it.
        if (r.HDR != 1) continue;
        JMODPCK = std::abs(k);
        // RF2GV_READ1MAIN takes its number of lines from here, including the -1 that repeats a
        // period.
        s.NLINES = count;
        r.LINE = s.LINENO;
        const std::string name = trim(r.NAME);
        // A count is the number of entry lines, 0 for none; a package's -1
        // repeats its previous period. An active module's negative count
        // would leave its flow-model file short, found only when the flow
        // model reads it; a package's count below -1 means nothing, and
        // -2147483648 silently repeated the period before.
        // The estimation block's reader refuses its own negative count.
        if (kind == 0 ? count < 0 && r.ACT == 1 && trim(r.KEY) != "PST" : count < -1) {
            RFERROR("The block count " + std::to_string(count) + " of " + (kind == 0 ? "module " : "package ") +
                    name + " (" + trim(r.KEY) + ") is no number of entry lines (" +
                    (kind == 0 ? "0 or more" : "0 or more, or -1 to repeat the previous period") + ")");
        }
        // An active module without lines has no data at all, so it stops the run. A package may
        // have nothing in a period, which gets a warning only.
        if (r.ACT == 1 && count == 0) {
            if (kind == 0) RFERROR("Module " + name + " activated in header, but NO data files found!");
            master("");
            master("*** WARNING ***");
            master("Package " + name + " activated in header, but NO data files found!");
            master("");
        }
        // Counts of 0 and -1 are returned as found too, only without the title, as no lines
        // follow.
        if (count < 1) return true;
        if (r.ACT == 1) {
            master("");
            master("Processing " + name + (kind == 0 ? " module" : " package"));
        }
        return true;
    }
    master("");
    bool missing = false;
    const int n = IKIND == 0 ? kModules : kPackages;
    for (int k = 1; k <= n; ++k) {
        Row& r = IKIND == 0 ? s.mdl(k) : s.pck(k);
        const std::string name = trim(r.NAME);
        // A header count below 0 stands for a block that was found and 0 for a key the header did
        // not list. Anything above 0 is a listed block without data, which is what makes a package
        // search fail.
        if (r.HDR < 0) {
            master(" (" + r.KEY + ") : present and found [" + name + "]");
        } else if (r.HDR == 0) {
            master(" (" + r.KEY + ") : absent [" + name + "]");
        } else {
            master(" (" + r.KEY + ") : present but NOT found! [" + name + "]");
            missing = true;
        }
    }
    // Running out of input while looking for a module is an error in itself, whatever the list
    // above shows. For packages it is the normal end unless one is missing.
    if (IKIND == 0) RFERROR(" Missing data in Module-block");
    if (missing) RFERROR(" Missing data in Package-block");
    return false;
}

void RF2GV_PERIODDEFINITION() {
    Settings& s = S();
    RF::Module& m = RF::M();
    // The last date is carried from period to period for the date check, so the first period must
    // start without one.
    if (s.KPER == 1) {
        s.LASTDATE.clear();
        s.LASTDATEPER = 0;
    }
    std::string line;
    for (;;) {
        if (!READLINE(line)) RFERROR("Error reading/finding time heading stressperiod " + std::to_string(s.KPER));
        std::string cdate;
        int iper = 0, isave = 0, ipersub = 0;
        float delt = 0.0f;
        if (fio::read_list(line, {&iper, &delt, &cdate, &isave, &ipersub}) != 0) {
            // A heading with four items has no subsystem setting and takes the default. It is set
            // before the second read, which does not touch it.
            ipersub = s.ISUBSYSDEF;
            if (fio::read_list(line, {&iper, &delt, &cdate, &isave}) != 0) {
                // If this call does not refuse the line, it was no heading and the search goes on
                // with the next one.
                refuse_broken_heading(line, s.KPER);
                continue;
            }
        }
        // An entry line can read like a heading: 2,1.0,0.0,5 gives 0.0 as its date. A point in the
        // date marks such a line, and it is skipped.
        if (cdate.find('.') != std::string::npos) continue;
        s.IPER = iper;
        s.DELT = delt;
        s.CDATE = trim(cdate).substr(0, 20);
        s.ISAVE = isave;
        s.IPERSUB = ipersub;
        break;
    }
    RF::DISPER& p = m.DIS.PER[static_cast<std::size_t>(s.KPER - 1)];
    p.PERLEN = s.DELT;
    p.NSTP = 1;
    p.TSMULT = 1.0f;
    // A negative length is marked SS for the moment, but it is refused further down before the
    // heading is accepted.
    p.SSTR = s.DELT <= 0.0f ? "SS" : "TR";
    p.ISAVE = s.ISAVE == 0 ? 0 : -1;
    if (s.DELT > 0.0f) {
        // The start date comes from the first transient period: period 1, or period 2 after a
        // steady-state one. This looks at what the call for period 1 stored, so headings must be
        // handled in order.
        const bool first_transient = s.KPER == 1 || (s.KPER == 2 && m.DIS.PER[0].SSTR == "SS");
        check_period_date(s.CDATE, s.KPER, s.LASTDATE, s.LASTDATEPER, first_transient);
        p.CDATE = s.CDATE;
        if (first_transient) {
            const std::string d8 = s.CDATE.substr(0, std::min<std::size_t>(8, s.CDATE.size()));
            int y = 0, mo = 0, d = 0;
            // The length is tested as well because all_of is true for an empty range. Both tests
            // must come before std::stoi, which throws on text that is no number.
            const bool digits = d8.size() == 8 && std::all_of(d8.begin(), d8.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits) RFERROR("Error, the date " + s.CDATE + " of stress period " + std::to_string(s.KPER) +
                                 " does not begin with yyyymmdd");
            y = std::stoi(d8.substr(0, 4));
            mo = std::stoi(d8.substr(4, 2));
            d = std::stoi(d8.substr(6, 2));
            s.STARTDATE = d8;
            RF::METKEY& k = m.met("starttime");
            k.ITYPE = 5;
            k.IYR = y;
            k.IMH = mo;
            k.IDY = d;
        }
    }
    // Both switches are only ever turned on here, so one period that asks for it sets them for the
    // periods after it too.
    if (s.ISAVE == -1) s.LSAVENB = true;
    if (s.ISAVE == 1) s.LSAVEALL = true;
    if (s.DELT < 0.0f) RFERROR("Error, delt.lt.0.0 for timestep " + std::to_string(s.KPER));
    if (s.DELT == 0.0f) {
        s.ISS = 1;
        if (s.mact(GRS)) RFERROR("TERVIK: GORSEL/Vadorex not suitable for steady-state simulations!");
        if (s.mact(PWT)) RFERROR("PWT PACKAGE not suitable for steady-state simulations!");
    } else {
        // Past this point the length is above 0. Heads that change in time need a storage term, so
        // such a period is refused unless the sto module is active.
        s.ISS = 2;
        if (s.mdl(STO).ACT == 0) {
            master("");
            master("No storage loaded, therefore no transient simulation allowed.");
            master("You should not specify delt=" + trim(VESK_UTL::VESK_UTL_DTOS(s.DELT, "F", 2)) + " for timestep " +
                   std::to_string(s.KPER));
            master("For steady-state simulation specify delt=0.0");
            RFERROR("Transient stress period without storage (sto)");
        }
    }
    // Capitals make the comparison with STEADY-STATE below independent of how the name was typed.
    // The period's own CDATE was copied earlier and keeps its letters.
    VESK_UTL::VESK_UTL_S_CAP(s.CDATE, "U");
    // A heading out of order would put the packages that follow it into
    // another period than the one it names: refused.
    if (s.IPER != s.KPER)
        RFERROR("Something probably wrong iper.ne.kper: heading of stress period " + std::to_string(s.IPER) +
                " where stress period " + std::to_string(s.KPER) + " is expected");
    // Only advice: the run goes on with the name that was given.
    if (s.ISS == 1 && trim(s.CDATE) != "STEADY-STATE") {
        master("");
        master("For reasons of compatibility with Vesk it is adviseable to use the");
        master("name STEADY-STATE as result name for steady-state simulations");
        master("");
    }
    master("");
    master(std::string(52, '='));
    master(s.ISS == 1 ? std::string("Start steady-state period") : "Starting Transient simulation for: " + s.CDATE);
    master(std::string(52, '='));
}

}  // namespace ZOR_RF2GV
