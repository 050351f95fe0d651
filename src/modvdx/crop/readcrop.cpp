// The readers of the three kinds of crop file. Each reads the keys of its
// kind into the working variables of the same name, in a fixed order whose
// conditions refer to keys read before; the keyword data-file library
// checks presence, type, count and range, and stops the run on any error.
#include <algorithm>
#include <cmath>
#include <string>

#include "crop_growth.hpp"
#include "cropreg.hpp"
#include "crop.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "kaplex.hpp"
#include "text_fields.hpp"
#include "vdx1o2dat.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

namespace {

// The readers store straight into this one set of working variables. A key whose condition does
// not hold is not read, and unless it is given a default or cleared its variable keeps what it
// held before, so code that uses such a value must test the switch it hangs on first.
CORVALCURVAR_T& cv() { return corvalcurvar(); }

// Trailing blanks of the name field are cut here, so the opened file name and the messages carry
// the bare name.
std::string crop_name() { return text_fields::rtrim(cv().crop_file); }

// A name in its field of 256 characters.
std::string field256(std::string s) {
    // The max keeps a name longer than 256 characters whole; a shorter one is padded with blanks,
    // so a name of 9 characters gets 247 of them.
    s.resize(std::max<std::size_t>(s.size(), 256), ' ');
    return s;
}

// Every reader starts here. The unit number is kept in crop_file_unit, because close_crop runs
// later without arguments and finds the unit there; info_unit is handed on as the log of the
// data-file library.
void open_crop(int info_unit) {
    CORVALCURVAR_T& c = cv();
    c.crop_file_unit = GETUN2(10, 90, 2);
    RDINIT(c.crop_file_unit, info_unit, crop_name());
}

// The parsed contents stay on the library's temporary file, for the next
// vegetation type with this file; the reader of the crop list removes it.
void close_crop() {
    // A unit that was never set, or that is no longer open, is passed over, so calling this on any
    // way out of a reader does no harm.
    const int u = cv().crop_file_unit;
    if (u > 0 && fio::is_open(u)) fio::close(u);
}

// A value the crop model would divide by, or tables that give nothing to
// interpolate: refused with the file and the key.
[[noreturn]] void refuse(const char* who, const std::string& key, const std::string& why) {
    // The callers go on as if the value were good, so they count on FATALERR ending the run; the
    // noreturn mark states the same to the compiler.
    FATALERR(who, "crop file " + crop_name() + ", key " + key + ": " + why);
}

// The default is stored first and only a key present in the file replaces it, so nothing from an
// earlier crop file survives. The same key may have another default per kind of crop: swrd falls
// back to 3 for grass, 2 for an arable crop and 1 for a fixed one.
void opt_int(const char* key, int lo, int hi, int def, int& x) {
    x = def;
    if (RDINQR(key)) RDSINR(key, lo, hi, x);
}
void opt_dbl(const char* key, double lo, double hi, double def, double& x) {
    x = def;
    if (RDINQR(key)) RDSDOR(key, lo, hi, x);
}

// A table of x, y pairs read from the start of a cleared table.
template <std::size_t N>
int table(const char* key, double lo, double hi, std::array<double, N>& t) {
    // Clearing first leaves zeros behind the last pair, which end the table for the interpolation.
    // The result counts values and not pairs: three x, y pairs give 6. The one range lo to hi is
    // tested on x and y values alike, so it has to be wide enough for both.
    t.fill(0.0);
    int n = 0;
    RDADOR(key, lo, hi, t.data(), static_cast<int>(N), n);
    return n;
}
template <std::size_t N>
int table_unchecked(const char* key, std::array<double, N>& t) {
    // Same layout as table, but the values are taken without a range test.
    t.fill(0.0);
    int n = 0;
    RDADOU(key, t.data(), static_cast<int>(N), n);
    return n;
}

// A list of at most 36 x values and its matching list; the pairs fill
// chtb from its start, the rest of the table is 0.
void heights(const char* xkey, double xlo, double xhi, double hhi) {
    // The second list must have exactly as many values as the first, which RDFDOR enforces with n.
    // The lists are then interleaved: x of 0, 1, 2 with heights 1, 50, 90 become 0, 1, 1, 50, 2,
    // 90. A full list of 36 pairs takes 72 places of chtb.
    std::array<double, 36> x{}, h{};
    int n = 0;
    RDADOR(xkey, xlo, xhi, x.data(), 36, n);
    RDFDOR("ch", 0.0, hhi, h.data(), 36, n);
    CORVALCURVAR_T& c = cv();
    c.chtb.fill(0.0);
    for (int i = 0; i < n; ++i) {
        c.chtb[static_cast<std::size_t>(2 * i)] = x[static_cast<std::size_t>(i)];
        c.chtb[static_cast<std::size_t>(2 * i + 1)] = h[static_cast<std::size_t>(i)];
    }
}

// A list read and checked whose values nothing keeps, with its matching list.
void checked_lists(const char* xkey, double xlo, double xhi, const char* ykey, double ylo, double yhi) {
    // The arrays are local and dropped on return. What remains is the check: a file that lacks one
    // of the keys, gives a value out of range or lists of unequal length still stops the run.
    std::array<double, 36> x{}, y{};
    int n = 0;
    RDADOR(xkey, xlo, xhi, x.data(), 36, n);
    RDFDOR(ykey, ylo, yhi, y.data(), 36, n);
}

// Without crop heights the crop takes the reference crop's surface.
void reference_surface() {
    // The callers use this instead of reading albedo, rsc and rsw, so those three keys are not
    // asked for in a file that takes this way, and values in it have no effect.
    CORVALCURVAR_T& c = cv();
    c.albedo = 0.23;
    c.rsc = 70.0;
    c.rsw = 0.0;
}

// Oxygen stress keys, shared by the three kinds; the pressure-head limits
// belong to the fixed and arable files only.
void oxygen_keys(bool limits, bool fixed) {
    // LIMITS adds the three hlim heads when swoxygen is 1; for grass it is off, so there swoxygen
    // 1 reads nothing further. FIXED adds the keys that only a crop of fixed tables is asked for
    // here, such as q10_root, c_mroot, wrtb and mrftb. With swoxygen 0 the routine ends after the
    // switch itself.
    CORVALCURVAR_T& c = cv();
    opt_int("swoxygen", 0, 2, 1, c.swoxygen);
    if (c.swoxygen == 1 && limits) {
        RDSDOR("hlim1", -100.0, 100.0, c.hlim1);
        RDSDOR("hlim2u", -1000.0, 100.0, c.hlim2u);
        RDSDOR("hlim2l", -1000.0, 100.0, c.hlim2l);
    }
    if (c.swoxygen != 2) return;
    opt_int("swoxygentype", 1, 2, 1, c.swoxygentype);
    if (c.swoxygentype == 1) {
        if (fixed) RDSDOR("q10_root", 1.0, 4.0, c.q10_root);
        RDSDOR("q10_microbial", 1.0, 4.0, c.q10_microbial);
        RDSDOR("specific_resp_humus", 0.0, 1.0, c.specific_resp_humus);
        if (fixed) RDSDOR("c_mroot", 0.0, 1.0, c.c_mroot);
        RDSDOR("srl", 0.0, 1.0e10, c.srl);
        if (fixed) {
            RDSDOR("f_senes", 0.0, 1.0, c.f_senes);
            table("wrtb", 0.0, 10.0, c.wrtb);
            table("mrftb", 0.0, 100.0, c.mrftb);
        }
        // The root radius is either built up from four root properties (1) or given outright (2),
        // so only one of the two sets of keys has to be in the file.
        RDSINR("swrootradius", 1, 2, c.swrootradius);
        if (c.swrootradius == 1) {
            RDSDOR("dry_mat_cont_roots", 0.0, 1.0, c.dry_mat_cont_roots);
            RDSDOR("air_filled_root_por", 0.0, 1.0, c.air_filled_root_por);
            RDSDOR("spec_weight_root_tissue", 0.0, 100000.0, c.spec_weight_root_tissue);
            RDSDOR("var_a", 0.0, 1.0, c.var_a);
        } else {
            // The bounds depend on the kind of crop: a fixed crop must give 0.000001 to 0.1, which
            // shuts out 0, while the other kinds may give 0 to 1.
            RDSDOR("root_radiusO2", fixed ? 0.000001 : 0.0, fixed ? 0.1 : 1.0, c.root_radiusO2);
        }
    } else {
        RDSINR("SwTopSub", 1, 2, c.SwTopSub);
        RDSINR("NrStaring", 1, 18, c.NrStaring);
        OXYGEN_DAT(c.SwTopSub, c.NrStaring, c.o2soiltb1.data(), c.o2soiltb2.data());
    }
}

void rooting_table() { table("rdctb", 0.0, 100.0, cv().rdctb); }

// This is the swrd 2 way of rooting, which all three kinds of crop file share; only swdmi2rd may
// be left out.
void rooting_by_increase() {
    CORVALCURVAR_T& c = cv();
    RDSDOR("rdi", 0.0, 1000.0, c.rdi);
    RDSDOR("rri", 0.0, 100.0, c.rri);
    RDSDOR("rdc", 0.0, 1000.0, c.rdc);
    opt_int("swdmi2rd", 0, 1, 0, c.swdmi2rd);
}

void co2_tables() {
    CORVALCURVAR_T& c = cv();
    opt_int("swco2", 0, 1, 0, c.swco2);
    // The flag is set before the early return, so it follows the switch in both cases. With swco2
    // 0 the three tables are not touched, and whoever uses them has to look at flco2 or swco2
    // first.
    c.flco2 = c.swco2 == 1;
    if (c.swco2 != 1) return;
    table_unchecked("CO2AMAXTB", c.CO2AMAXTB);
    table_unchecked("CO2EFFTB", c.CO2EFFTB);
    table_unchecked("CO2TRATB", c.CO2TRATB);
}

void positive(const char* who, const char* key, double v) {
    // The range tests of the library let the lower bound 0 through, and this closes that gap.
    // Written as a negated comparison, it refuses a NaN as well.
    if (!(v > 0.0)) refuse(who, key, "0 is not allowed");
}

// Crop height, light use, assimilation, respiration, partitioning and
// death rates of grass.
void grass_growth(CORVALCURVAR_T& c, const char* who) {
    {
        // Grass heights run over day numbers 0 to 366, where the other crop files use development
        // stage or leaf area as x. The layout in chtb is the same, so a user of chtb must know
        // which kind of crop it holds.
        std::array<double, 36> x{}, h{};
        int n = 0;
        RDADOR("dnr", 0.0, 366.0, x.data(), 36, n);
        RDFDOR("ch", 0.0, 10000.0, h.data(), 36, n);
        c.chtb.fill(0.0);
        for (int i = 0; i < n; ++i) {
            c.chtb[static_cast<std::size_t>(2 * i)] = x[static_cast<std::size_t>(i)];
            c.chtb[static_cast<std::size_t>(2 * i + 1)] = h[static_cast<std::size_t>(i)];
        }
    }
    RDSDOR("albedo", 0.0, 1.0, c.albedo);
    RDSDOR("rsc", 0.0, 1000000.0, c.rsc);
    RDSDOR("rsw", 0.0, 1000000.0, c.rsw);
    RDSDOR("tdwi", 0.0, 10000.0, c.tdwi);
    RDSDOR("laiem", 0.0, 10.0, c.laiem);
    RDSDOR("rgrlai", 0.0, 1.0, c.rgrlai);
    // Only swtsum 2 asks for a temperature, a number of days and a depth; with 1 these three
    // variables are left alone.
    RDSINR("swtsum", 1, 2, c.swtsum);
    if (c.swtsum == 2) {
        RDSDOR("tsumtemp", 0.0, 20.0, c.tsumtemp);
        RDSINR("tsumtime", 1, 20, c.tsumtime);
        RDSDOR("tsumdepth", 0.0, 100.0, c.tsumdepth);
    }
    // The upper bound of 366 leaves room for day numbers as x. As the bound covers the y values
    // too, it says little about whether these are sensible.
    table("slatb", 0.0, 366.0, c.slatb);
    RDSDOR("ssa", 0.0, 1.0, c.ssa);
    RDSDOR("span", 0.0, 366.0, c.span);
    RDSDOR("tbase", -10.0, 30.0, c.tbase);
    RDSDOR("kdif", 0.0, 2.0, c.kdif);
    RDSDOR("kdir", 0.0, 2.0, c.kdir);
    positive(who, "kdif", c.kdif);
    RDSDOR("eff", 0.0, 10.0, c.eff);
    table("amaxtb", 0.0, 366.0, c.amaxtb);
    table("tmpftb", -10.0, 50.0, c.tmpftb);
    table("tmnftb", -10.0, 50.0, c.tmnftb);
    RDSDOR("cvl", 0.0, 1.0, c.cvl);
    RDSDOR("cvr", 0.0, 1.0, c.cvr);
    RDSDOR("cvs", 0.0, 1.0, c.cvs);
    positive(who, "cvl", c.cvl);
    positive(who, "cvr", c.cvr);
    positive(who, "cvs", c.cvs);
    RDSDOR("q10", 0.0, 5.0, c.q10);
    RDSDOR("rml", 0.0, 1.0, c.rml);
    RDSDOR("rmr", 0.0, 1.0, c.rmr);
    RDSDOR("rms", 0.0, 1.0, c.rms);
    table("rfsetb", 0.0, 366.0, c.rfsetb);
    table("frtb", 0.0, 366.0, c.frtb);
    table("fltb", 0.0, 366.0, c.fltb);
    table("fstb", 0.0, 366.0, c.fstb);
    RDSDOR("perdl", 0.0, 3.0, c.perdl);
    table("rdrrtb", 0.0, 366.0, c.rdrrtb);
    table("rdrstb", 0.0, 366.0, c.rdrstb);
}

// Oxygen and salt stress, rooting and the harvest switches.
void grass_roots_and_harvest(CORVALCURVAR_T& c) {
    oxygen_keys(false, false);
    opt_int("swWrtNonox", 0, 1, 0, c.swWrtNonox);
    RDSDOR("saltmax", 0.0, 100.0, c.saltmaxin);
    RDSDOR("saltslope", 0.0, 1.0, c.saltslopein);
    rooting_table();
    // Rooting by root weight (3) is the default for grass. It needs rlwtb and wrtmax, while 1
    // reads a depth table and 2 the growth-rate keys.
    opt_int("swrd", 1, 3, 3, c.swrd);
    if (c.swrd == 1) {
        table("rdtb", 0.0, 1000.0, c.rdtb);
    } else if (c.swrd == 2) {
        rooting_by_increase();
    } else {
        table("rlwtb", 0.0, 5000.0, c.rlwtb);
        RDSDOR("wrtmax", 0.0, 100000.0, c.wrtmax);
    }
    opt_dbl("relmf", 0.0, 1.0, 1.0, c.relmf);
    opt_int("swpotrelmf", 1, 2, 1, c.swpotrelmf);
    // swharv has to be known before the grazing and mowing keys are read, since both routines ask
    // for their depth and loss keys only when it is 1.
    opt_int("swharv", 0, 1, 0, c.swharv);
    if (c.swharv == 1) RDSINR("maxharvdelay", 0, 366, c.maxharvdelay);
}

// A loss table: pressure heads and the losses at them, as pairs.
void grass_loss_table(const char* hkey, const char* lkey, std::array<double, 200>& t) {
    // Only the pairs given are written, so the rest of the table must already be 0, which
    // READGRASS sees to before any call. At most 100 pairs fit in the 200 places; a head of -50
    // with loss 0.2 lands as -50, 0.2.
    std::array<double, 100> hloss{}, loss{};
    int nh = 0, nl = 0;
    RDADOR(hkey, -1000.0, 0.0, hloss.data(), 100, nh);
    RDADOR(lkey, 0.0, 1.0, loss.data(), 100, nl);
    for (int i = 0; i < nl; ++i) {
        t[static_cast<std::size_t>(2 * i)] = hloss[static_cast<std::size_t>(i)];
        t[static_cast<std::size_t>(2 * i + 1)] = loss[static_cast<std::size_t>(i)];
    }
}

// Grazing: the amounts or dates of harvest, rests and the livestock
// tables, whose actual densities must match the sequence.
void grass_grazing(CORVALCURVAR_T& c, bool code3, int nseq) {
    // With swharvest 1 grazing starts on an amount of dry matter, either one value or a table with
    // a maximum number of days; with 2 it follows given dates. The keys zgrz, hgrz and those for
    // losses and switching to mowing belong to the first way only, and then only with swharv 1.
    RDSINR("swharvest", 1, 2, c.swharvest);
    if (c.swharvest == 1) {
        RDSINR("swdmgrz", 1, 2, c.swdmgrz);
        if (c.swdmgrz == 1) {
            RDSDOR("dmgrazing", 0.0, 100000.0, c.dmgrazing);
        } else {
            table("dmgrztb", 0.0, 100000.0, c.dmgrztb);
            RDSINR("maxdaygrz", 1, 366, c.maxdaygrz);
        }
        if (c.swharv == 1) {
            RDSDOR("zgrz", -100.0, 0.0, c.zgrz);
            RDSDOR("hgrz", -200.0, 0.0, c.hgrz);
            RDSINR("swlossgrz", 0, 1, c.swlossgrz);
            if (c.swlossgrz == 1) grass_loss_table("hlossgrz", "lossgrz", c.lossgrztb);
            RDSINR("swgrztomow", 0, 1, c.swgrztomow);
            if (c.swgrztomow == 1) RDSDOR("dmgrztomow", 0.0, 1000000.0, c.dmgrztomow);
        }
    } else {
        int nd = 0;
        RDATIM("dateharvest", c.dateharvest.data(), 999, nd);
        // One date past the end of the crop closes the list, so a search for the next harvest date
        // finds none within the crop period. Three dates fill places 0 to 2 and the closing one
        // goes in place 3. This needs cropend to be set before the crop file is read, and an array
        // with one place more than the 999 dates allowed.
        c.dateharvest[static_cast<std::size_t>(nd)] = c.cropend + 1.0;
    }
    // The key is required only when code 3 occurs in the sequence; a file with only codes 1 and 2
    // can do without it.
    if (code3) RDSDOR("dewrest", 0.0, 100000.0, c.dewrest);
    RDSDOR("tagprest", 0.0, 100000.0, c.tagprest);
    std::array<double, 100> lsdb{}, y{};
    int n = 0;
    c.LSDb.fill(0.0);
    RDADOR("LSDb", 0.0, 1000.0, lsdb.data(), 100, n);
    // The whole local array is copied, not just n values, so the places behind the last density
    // are 0. The local copy stays in use as the x values of the three livestock tables below.
    std::copy(lsdb.begin(), lsdb.end(), c.LSDb.begin());
    // The three tables share LSDb as their x, so each list must have exactly n values. Densities
    // 20 and 40 with daysgrazing 5 and 3 give 20, 5, 40, 3. Clearing y each time keeps values of
    // one list out of the next.
    auto pairs = [&](const char* key, double hi, std::array<double, 200>& t) {
        y.fill(0.0);
        RDFDOR(key, 0.0, hi, y.data(), 100, n);
        for (int i = 0; i < n; ++i) {
            t[static_cast<std::size_t>(2 * i)] = lsdb[static_cast<std::size_t>(i)];
            t[static_cast<std::size_t>(2 * i + 1)] = y[static_cast<std::size_t>(i)];
        }
    };
    pairs("daysgrazing", 366.0, c.daysgrazingtb);
    pairs("uptgrazing", 1000.0, c.uptgrazingtb);
    pairs("lossgrazing", 1000.0, c.lossgrazingtb);
    int na = 0;
    RDADOR("LSDa", 0.0, 1000.0, c.LSDa.data(), 100, na);
    // The count is compared with the whole sequence, mowing included: SeqGrazMow 1, 2, 1 needs
    // three LSDa values even though the second turn is a mowing.
    if (na != nseq)
        FATALERR("READGRASS", "Dynamic grassland, input for LSDa (LiveStock Density actual); nr of values must be "
                              "equal to the nr of values in SEQGRAZMOW! Adapt .crp input file.");
}

// Mowing: rest, the amounts or dates of harvest and the mowing delays.
void grass_mowing(CORVALCURVAR_T& c) {
    RDSDOR("mowrest", 0.0, 5000.0, c.mowrest);
    RDSINR("swharvest", 1, 2, c.swharvest);
    if (c.swharvest == 1) {
        RDSINR("swdmmow", 1, 2, c.swdmmow);
        if (c.swdmmow == 1) {
            RDSDOR("dmharvest", 0.0, 100000.0, c.dmharvest);
            RDSINR("daylastharvest", 1, 366, c.daylastharvest);
            RDSDOR("dmlastharvest", 0.0, 100000.0, c.dmlastharvest);
        } else {
            table("dmmowtb", 0.0, 100000.0, c.dmmowtb);
            RDSINR("maxdaymow", 1, 366, c.maxdaymow);
        }
        if (c.swharv == 1) {
            RDSDOR("zmow", -100.0, 0.0, c.zmow);
            RDSINR("swlossmow", 0, 1, c.swlossmow);
            if (c.swlossmow == 1) grass_loss_table("hlossmow", "lossmow", c.lossmowtb);
        }
    } else {
        int nd = 0;
        RDATIM("dateharvest", c.dateharvest.data(), 1, nd);
        c.dateharvest[static_cast<std::size_t>(nd)] = c.cropend + 1.0;
    }
    // The delays are read first but end up as the y values, with the dry matter as x. For
    // dmmowdelay 2000, 4000 and daydelay 1, 3 the table holds 2000, 1, 4000, 3; the whole days are
    // turned into real numbers on the way.
    std::array<int, 100> delay{};
    std::array<double, 100> dm{};
    int nd = 0, nm = 0;
    RDAINR("daydelay", 0, 366, delay.data(), 100, nd);
    RDADOR("dmmowdelay", 0.0, 100000.0, dm.data(), 100, nm);
    for (int i = 0; i < nm; ++i) {
        c.dmmowdelaytb[static_cast<std::size_t>(2 * i)] = dm[static_cast<std::size_t>(i)];
        c.dmmowdelaytb[static_cast<std::size_t>(2 * i + 1)] = delay[static_cast<std::size_t>(i)];
    }
}

// The crop factor or crop height with the surface it refers to.
void corval_crop_factor(CORVALCURVAR_T& c) {
    RDSINR("swcf", 1, 3, c.swcf);
    if (c.swcf == 1) {
        checked_lists("dvs", 0.0, 2.0, "cf", 0.0, 2.0);
        // The negative fill marks that there are no crop heights. It overwrites the entire table,
        // so no heights of an earlier crop file stay behind.
        c.chtb.fill(-99.99);
        reference_surface();
    } else if (c.swcf == 2) {
        heights("dvs", 0.0, 2.0, 10000.0);
        RDSDOR("albedo", 0.0, 1.0, c.albedo);
        RDSDOR("rsc", 0.0, 1000000.0, c.rsc);
        RDSDOR("rsw", 0.0, 1000000.0, c.rsw);
    } else {
        // With swcf 3 the x values of chtb are leaf area index and not development stage, so
        // heights must be looked up by leaf area. cf and cfeic go into the same array one after
        // the other because neither is kept; only their presence, number and range matter.
        std::array<double, 36> lai{}, f{};
        int n = 0;
        RDADOR("lai", 0.0, 10.0, lai.data(), 36, n);
        RDFDOR("cf", 0.0, 2.0, f.data(), 36, n);
        RDFDOR("cfeic", 0.0, 2.0, f.data(), 36, n);
        std::array<double, 36> h{};
        RDFDOR("ch", 0.0, 100.0, h.data(), 36, n);
        c.chtb.fill(0.0);
        for (int i = 0; i < n; ++i) {
            c.chtb[static_cast<std::size_t>(2 * i)] = lai[static_cast<std::size_t>(i)];
            c.chtb[static_cast<std::size_t>(2 * i + 1)] = h[static_cast<std::size_t>(i)];
        }
        // Checked and dropped: the local variable ends with this block.
        double vxiclai = 0.0;
        RDSDOR("vxiclai", 0.0, 0.01, vxiclai);
        reference_surface();
    }
}

// Phenology: the soybean development rates or the day-length rules and
// temperature sums, vernalisation and bulbs.
void corval_phenology(CORVALCURVAR_T& c, const char* who) {
    opt_int("swsoybean", 0, 1, 0, c.swsoybean);
    if (c.swsoybean == 1) {
        RDSDOR("mg", 0.1, 9.0, c.mg);
        RDSDOR("dvsi", 0.0, 2.0, c.dvsi);
        RDSDOR("dvrmax1", 0.0, 1.0, c.dvrmax1);
        RDSDOR("dvrmax2", 0.0, 1.0, c.dvrmax2);
        // The three temperatures must be read in this order, since each bounds the next. With
        // tmaxdvr 30, tmindvr may be 0 to 30, and once it is 7, toptdvr has to lie in 7 to 30.
        RDSDOR("tmaxdvr", 0.0, 45.0, c.tmaxdvr);
        RDSDOR("tmindvr", 0.0, c.tmaxdvr, c.tmindvr);
        RDSDOR("toptdvr", c.tmindvr, c.tmaxdvr, c.toptdvr);
        // These two logical keys are optional, and the value set beforehand stands when the key is
        // absent: flrfphotoveg on, flphenodayl off. POPT and PCRT are wanted only with the latter
        // on.
        c.flrfphotoveg = true;
        if (RDINQR("flrfphotoveg")) RDSLOG("flrfphotoveg", c.flrfphotoveg);
        c.flphenodayl = false;
        if (RDINQR("flphenodayl")) RDSLOG("flphenodayl", c.flphenodayl);
        if (c.flphenodayl) {
            RDSDOR("POPT", 0.0, 24.0, c.POPT);
            RDSDOR("PCRT", 0.0, 24.0, c.PCRT);
        }
        // A soybean-type crop develops without day-length and vernalisation
        // rules of its own.
        c.idsl = 0;
    } else {
        RDSINR("idsl", 0, 2, c.idsl);
        if (c.idsl == 1 || c.idsl == 2) {
            RDSDOR("dlo", 0.0, 24.0, c.dlo);
            RDSDOR("dlc", 0.0, 24.0, c.dlc);
            // Only equality is refused, as the difference of the two serves as a divisor; which
            // one is larger is not tested. The same goes for vernsat and vernbase further down.
            if (c.dlo == c.dlc) refuse(who, "dlc", "equal to dlo");
        }
        // The temperature sums count in every development rule.
        RDSDOR("tsumea", 0.0, 10000.0, c.tsumea);
        RDSDOR("tsumam", 0.0, 10000.0, c.tsumam);
        positive(who, "tsumea", c.tsumea);
        positive(who, "tsumam", c.tsumam);
        table("dtsmtb", 0.0, 100.0, c.dtsmtb);
    }
    // The soybean branch has set idsl to 0, so this block is reached only through an idsl of 2 in
    // the file.
    if (c.idsl == 2) {
        RDSDOR("verndvs", 0.0, 0.4, c.verndvs);
        RDSDOR("vernsat", 0.0, 200.0, c.vernsat);
        RDSDOR("vernbase", 0.0, 200.0, c.vernbase);
        if (c.vernsat == c.vernbase) refuse(who, "vernbase", "equal to vernsat");
        table("verntb", -100.0, 100.0, c.verntb);
    }
    opt_int("swbulb", 0, 1, 0, c.swbulb);
    if (c.swbulb == 1) {
        table("fbltb", 0.0, 3.0, c.fbltb);
        RDSDOR("plwti", 0.0, 10000.0, c.plwti);
        RDSDOR("pld", 0.0, 10000000.0, c.pld);
        RDSDOR("remoc", -1.0, 0.0, c.remoc);
    }
}

// Initial state, leaf area, light use, assimilation, conversion,
// respiration, partitioning and death rates.
void corval_growth(CORVALCURVAR_T& c, const char* who) {
    opt_int("swWrtNonox", 0, 1, 0, c.swWrtNonox);
    RDSDOR("tdwi", 0.0, 10000.0, c.tdwi);
    RDSDOR("laiem", 0.0, 10.0, c.laiem);
    RDSDOR("rgrlai", 0.0, 1.0, c.rgrlai);
    table("slatb", 0.0, 2.0, c.slatb);
    RDSDOR("spa", 0.0, 1.0, c.spa);
    RDSDOR("ssa", 0.0, 1.0, c.ssa);
    RDSDOR("span", 0.0, 366.0, c.span);
    RDSDOR("tbase", -10.0, 30.0, c.tbase);
    RDSDOR("kdif", 0.0, 2.0, c.kdif);
    RDSDOR("kdir", 0.0, 2.0, c.kdir);
    positive(who, "kdif", c.kdif);
    RDSDOR("eff", 0.0, 10.0, c.eff);
    table("amaxtb", 0.0, 100.0, c.amaxtb);
    table("tmpftb", -10.0, 50.0, c.tmpftb);
    table("tmnftb", -10.0, 50.0, c.tmnftb);
    RDSDOR("cvl", 0.0, 1.0, c.cvl);
    RDSDOR("cvo", 0.0, 1.0, c.cvo);
    RDSDOR("cvr", 0.0, 1.0, c.cvr);
    RDSDOR("cvs", 0.0, 1.0, c.cvs);
    positive(who, "cvl", c.cvl);
    positive(who, "cvo", c.cvo);
    positive(who, "cvr", c.cvr);
    positive(who, "cvs", c.cvs);
    RDSDOR("q10", 0.0, 5.0, c.q10);
    RDSDOR("rml", 0.0, 1.0, c.rml);
    RDSDOR("rmo", 0.0, 1.0, c.rmo);
    RDSDOR("rmr", 0.0, 1.0, c.rmr);
    RDSDOR("rms", 0.0, 1.0, c.rms);
    // The partitioning and death tables allow values up to 3, in step with the range of dvsend,
    // while slatb stops at 2.
    table("rfsetb", 0.0, 3.0, c.rfsetb);
    table("frtb", 0.0, 3.0, c.frtb);
    table("fltb", 0.0, 3.0, c.fltb);
    table("fstb", 0.0, 3.0, c.fstb);
    table("fotb", 0.0, 3.0, c.fotb);
    RDSDOR("perdl", 0.0, 3.0, c.perdl);
    table("rdrrtb", 0.0, 3.0, c.rdrrtb);
    table("rdrstb", 0.0, 3.0, c.rdrstb);
}

}  // namespace

// Samples the root density at 101 relative depths from 0 to 1, sums it with the trapezium rule and
// divides by the total, so the table climbs from 0 to 1. A density falling in a straight line from
// 1 to 0 has total 0.5; at depth 0.5 the sum is 0.375, which is stored as 0.75. It works on rdctb
// in memory, so rooting_table must have run, but the crop file may be closed.
void CORVALRDCUMTB(const char* who) {
    CORVALCURVAR_T& c = cv();
    std::array<double, 101> x{}, y{}, cum{};
    for (int i = 0; i <= 100; ++i) {
        x[static_cast<std::size_t>(i)] = i * 0.01;
        y[static_cast<std::size_t>(i)] = crop_table(c.rdctb, 22, x[static_cast<std::size_t>(i)]);
    }
    // cum[0] stays 0 from its initialisation, and each step builds on the one before, so the loop
    // starts at 1 and must run upwards.
    for (int i = 1; i <= 100; ++i) {
        const std::size_t j = static_cast<std::size_t>(i);
        cum[j] = cum[j - 1] + 0.5 * (y[j - 1] + y[j]) * (x[j] - x[j - 1]);
    }
    // The roots must be somewhere in the root zone.
    if (!(cum[100] > 0.0)) refuse(who, "rdctb", "the root density is 0 over the whole root zone");
    // Dividing is possible because a total of 0 was refused above. The 101 pairs take 202 places
    // of rdcumtb.
    for (int i = 0; i <= 100; ++i) {
        const std::size_t j = static_cast<std::size_t>(i);
        c.rdcumtb[2 * j] = x[j];
        c.rdcumtb[2 * j + 1] = cum[j] / cum[100];
    }
}

// ierr is 0 whenever this returns: every error found here ends the run instead of being reported
// back.
void READCROPFIXED(int info_unit, int& ierr) {
    ierr = 0;
    CORVALCURVAR_T& c = cv();
    const char* who = "ReadCropFixed";
    open_crop(info_unit);
    RDSINR("idev", 1, 2, c.idev);
    // Development follows either lcc (1) or temperature sums (2), and only the keys of the chosen
    // way are required.
    if (c.idev == 1) {
        RDSINR("lcc", 1, 366, c.lcc);
    } else {
        RDSDOR("tsumea", 0.0, 10000.0, c.tsumea);
        RDSDOR("tsumam", 0.0, 10000.0, c.tsumam);
        RDSDOR("tbase", -10.0, 30.0, c.tbase);
        positive(who, "tsumea", c.tsumea);
        positive(who, "tsumam", c.tsumam);
    }
    RDSDOR("kdif", 0.0, 2.0, c.kdif);
    RDSDOR("kdir", 0.0, 2.0, c.kdir);
    positive(who, "kdif", c.kdif);
    RDSINR("swgc", 1, 2, c.swgc);
    // One bound serves both x and y, so with swgc 2 it has to be 2 for the development stage, and
    // a cover above 1 would slip through. The loop after it therefore tests the y values alone, at
    // places 1, 3, 5 and so on: 0, 0.2, 2, 1 passes, since the 2 is an x value.
    const int ng = table("gctb", 0.0, c.swgc == 1 ? 12.0 : 2.0, c.gctb);
    if (c.swgc == 2)
        for (int i = 1; i < ng; i += 2)
            if (c.gctb[static_cast<std::size_t>(i)] > 1.0)
                FATALERR("ReadCropFixed", "Fatal Error in crop-(.crp)-file: SoilCover > 1 ");
    RDSINR("swcf", 1, 3, c.swcf);
    if (c.swcf == 2) {
        heights("dvs", 0.0, 2.0, 10000.0);
        RDSDOR("albedo", 0.0, 1.0, c.albedo);
        RDSDOR("rsc", 0.0, 1000000.0, c.rsc);
        RDSDOR("rsw", 0.0, 1000000.0, c.rsw);
    } else {
        // Crop factors are only checked here, and with swcf 3 a second list cfw as well. Unlike in
        // the arable file, swcf 3 brings no heights, so chtb gets the mark for none in both cases.
        checked_lists("dvs", 0.0, 2.0, "cf", 0.0, 2.0);
        if (c.swcf == 3) checked_lists("dvs", 0.0, 2.0, "cfw", 0.0, 2.0);
        c.chtb.fill(-99.99);
        reference_surface();
    }
    rooting_table();
    opt_int("swrd", 1, 3, 1, c.swrd);
    if (c.swrd == 1) {
        table("rdtb", 0.0, 1000.0, c.rdtb);
    } else if (c.swrd == 2) {
        rooting_by_increase();
    } else {
        FATALERR("readcropfixed",
                 "Root extension based on available root biomass is not possible with simple cropgrowth module.");
    }
    // The end stage may be left out here and is then 2, whereas the arable file must give it.
    opt_dbl("dvsend", 0.0, 3.0, 2.0, c.dvsend);
    opt_int("swharv", 0, 1, 0, c.swharv);
    oxygen_keys(true, true);
    opt_int("swWrtNonox", 0, 1, 0, c.swWrtNonox);
    if (c.swWrtNonox == 1) opt_dbl("aeratecrit", 0.0001, 1.0, 0.0001, c.aeratecrit);
    RDSINR("schedule", 0, 1, c.schedule);
    close_crop();
    CORVALRDCUMTB(who);
}

void READCORVAL(int info_unit, int& ierr) {
    ierr = 0;
    CORVALCURVAR_T& c = cv();
    const char* who = "corval";
    open_crop(info_unit);
    // Every table but the CO2 ones starts cleared: zeros end a table for
    // the interpolation.
    corval_crop_factor(c);
    corval_phenology(c, who);
    RDSDOR("dvsend", 0.0, 3.0, c.dvsend);
    // Harvest stage and end stage coincide unless swharv is 1 and the file gives its own dvsharv.
    // With dvsend 2 and dvsharv 1.8 the harvest stage becomes 1.8; without the key it stays 2.
    c.dvsharv = c.dvsend;
    opt_int("swharv", 0, 1, 0, c.swharv);
    if (c.swharv == 1) {
        opt_dbl("dvsharv", 0.0, 3.0, c.dvsend, c.dvsharv);
        RDSDOR("zharv", -100.0, 0.0, c.zharv);
        RDSDOR("hharv", -200.0, 0.0, c.hharv);
    }
    opt_int("swWsoNonOx", 0, 1, 0, c.swWsoNonOx);
    if (c.swWsoNonOx == 1) {
        table("tnonoxtb", 0.0, 40.0, c.tnonoxtb);
        RDSDOR("znonox", -100.0, 0.0, c.znonox);
        RDSDOR("dvsnonox", 0.0, 3.0, c.dvsnonox);
    }
    corval_growth(c, who);
    oxygen_keys(true, false);
    RDSDOR("saltmax", 0.0, 100.0, c.saltmaxin);
    RDSDOR("saltslope", 0.0, 1.0, c.saltslopein);
    opt_dbl("relmf", 0.0, 1.0, 1.0, c.relmf);
    opt_int("swpotrelmf", 1, 2, 1, c.swpotrelmf);
    rooting_table();
    opt_int("swrd", 1, 3, 2, c.swrd);
    // The range 1 to 3 lets swrd 1 in, but this kind of crop does not support it. It is the one
    // error here that returns with ierr -1, so the file is closed first and the caller must test
    // ierr: the keys after this point and rdcumtb have not been set.
    if (c.swrd == 1) {
        close_crop();
        const std::string l = fio::list_record({" not enabled option: swrd = 1 in crop file " + crop_name()});
        fio::write_line(6, l);
        ierr = -1;
        return;
    }
    if (c.swrd == 2) {
        rooting_by_increase();
    } else {
        table("rlwtb", 0.0, 5000.0, c.rlwtb);
        RDSDOR("wrtmax", 0.0, 100000.0, c.wrtmax);
    }
    opt_dbl("FraDeceasedLvToSoil", 0.0, 1.0, 0.0, c.FraDeceasedLvToSoil);
    co2_tables();
    close_crop();
    CORVALRDCUMTB(who);
}

void CORVALFIELDWORK(int info_unit, int& ierr) {
    ierr = 0;
    CORVALCURVAR_T& c = cv();
    open_crop(info_unit);
    opt_int("SwPrep", 0, 1, 0, c.SwPrep);
    if (c.SwPrep == 1) {
        RDSDOR("zPrep", -100.0, 0.0, c.zPrep);
        RDSDOR("hPrep", -200.0, 0.0, c.hPrep);
        RDSINR("MaxPrepDelay", 1, 366, c.MaxPrepDelay);
    }
    opt_int("SwSow", 0, 1, 0, c.SwSow);
    if (c.SwSow == 1) {
        RDSDOR("zSow", -100.0, 0.0, c.zSow);
        RDSDOR("hSow", -200.0, 0.0, c.hSow);
        RDSDOR("zTempSow", -100.0, 0.0, c.zTempSow);
        RDSDOR("TempSow", 0.0, 30.0, c.TempSow);
        RDSINR("MaxSowDelay", 1, 366, c.MaxSowDelay);
    }
    // Germination is on by default while preparation and sowing are off, so a file with none of
    // the three switches is read as germination only and must hold its keys.
    opt_int("SwGerm", 0, 1, 1, c.SwGerm);
    if (c.SwGerm == 1) {
        RDSDOR("tsumemeopt", 0.0, 1000.0, c.tsumemeopt);
        RDSDOR("tbasem", -20.0, 40.0, c.tbasem);
        RDSDOR("teffmx", 0.0, 40.0, c.teffmx);
        RDSDOR("hdrygerm", -1000.0, -0.01, c.hdrygerm);
        RDSDOR("hwetgerm", -100.0, -0.01, c.hwetgerm);
        opt_dbl("zgerm", -100.0, 0.0, -10.0, c.zgerm);
        RDSDOR("agerm", 1.0, 1000.0, c.agerm);
        if (RDINQR("bgerm") || RDINQR("cgerm"))
            fio::write_line(info_unit, " Variables bgerm and cgerm are determined by Humex " +
                                           std::string(" they are no longer input (see additional doc)"));
        // Both intercepts follow from the slope agerm and the optimum sum. The upper bound of
        // -0.01 on the heads keeps the logarithm's argument positive. With agerm 100, tsumemeopt
        // 110, hdrygerm -1000 and hwetgerm -100, bgerm is 300 - 110 = 190 and cgerm is 200 + 110 =
        // 310.
        c.bgerm = c.agerm * std::log10(-c.hdrygerm) - c.tsumemeopt;
        c.cgerm = c.agerm * std::log10(-c.hwetgerm) + c.tsumemeopt;
    }
    // The switches must make a consistent sequence of field work.
    const char* rule[2] = {nullptr, nullptr};
    // Three combinations of SwPrep, SwSow and SwGerm get through: 0 0 1, 0 1 1 and 1 1 1. Each
    // step of field work thus requires the ones after it.
    if (c.SwPrep == 1 && c.SwSow == 0) {
        rule[0] = "has swPrep=1 but swSow=0;";
        rule[1] = " if swPrep=1 then swSow must also be 1";
    } else if (c.SwPrep == 0 && c.SwSow == 0 && c.SwGerm == 0) {
        rule[0] = "has initcrp=2 but swprep,swsow,";
        rule[1] = "and swgerm in the crop file are all zero";
    } else if (c.SwSow == 1 && c.SwGerm == 0) {
        rule[0] = "has swSow=1 but swGerm=0;";
        rule[1] = " if swSow=1 then swGerm must also be 1";
    }
    // Closed before the verdict, so the unit is free again on both ways out.
    close_crop();
    if (rule[0] == nullptr) return;
    // In a parallel run one process writes this text to the screen; the info file gets it without
    // that test.
    if (VUV7MPIMASTERWRITE()) {
        fio::write_line(6, "");
        fio::write_line(6, "Croptype " + field256(c.crop_file) + rule[0]);
        fio::write_line(6, rule[1]);
    }
    fio::write_line(info_unit, "");
    fio::write_line(info_unit, "Croptype " + crop_name() + rule[0]);
    fio::write_line(info_unit, rule[1]);
    fio::write_line(6, " Terminal error");
    ierr = -1;
}

void READGRASS(int info_unit) {
    CORVALCURVAR_T& c = cv();
    const char* who = "READGRASS";
    open_crop(info_unit);
    // These tables are read only under certain switches or codes, so they are emptied up front;
    // otherwise the values of the grass file read before would pass for this one's.
    c.rlwtb.fill(0.0);
    c.dmmowtb.fill(0.0);
    c.dateharvest.fill(0.0);
    c.LSDa.fill(0.0);
    for (auto* t : {&c.dmmowdelaytb, &c.daysgrazingtb, &c.uptgrazingtb, &c.lossgrazingtb, &c.lossmowtb, &c.lossgrztb})
        t->fill(0.0);
    grass_growth(c, who);
    grass_roots_and_harvest(c);
    int nseq = 0;
    c.SeqGrazMow.fill(0);
    RDAINR("SeqGrazMow", 1, 3, c.SeqGrazMow.data(), 36, nseq);
    // A second copy of the sequence as read, so that the current one can change without losing the
    // input.
    c.SeqGrazMowCur = c.SeqGrazMow;
    bool grazing = false, mowing = false, code3 = false;
    for (int i = 0; i < nseq; ++i) {
        // Codes 1 and 3 call for the grazing keys, 2 for the mowing keys, and 3 for dewrest on
        // top. A sequence 2, 2, 3 thus needs all of them.
        const int s = c.SeqGrazMow[static_cast<std::size_t>(i)];
        grazing = grazing || s == 1 || s == 3;
        mowing = mowing || s == 2;
        code3 = code3 || s == 3;
    }
    if (grazing) grass_grazing(c, code3, nseq);
    if (mowing || c.swgrztomow == 1) grass_mowing(c);
    // Required for every swrd, not just for 3, where it has been read once already.
    RDSDOR("wrtmax", 0.0, 100000.0, c.wrtmax);
    co2_tables();
    close_crop();
    CORVALRDCUMTB(who);
}

}  // namespace vdx
