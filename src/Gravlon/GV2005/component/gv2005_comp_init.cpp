// Initialisation of the flow-model component (banner, name file, basic
// package, start time) and the set-up of a simulation (start-time check,
// solver check, the input of every package and solver).
#include <cmath>
#include <string>
#include <vector>

#include "listing_out.hpp"
#include "cfn_date.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gv2005_comp.hpp"
#include "gv2005_packages.hpp"
#include "gwf2bas7.hpp"
#include "package_file.hpp"
#include "sts2.hpp"
#include "timing.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpiutl.hpp"

using namespace M_GV2005_MAIN;

namespace {

constexpr int kNamUnit = 99;
constexpr std::size_t kNamLen = 200;



std::string key_of(int slot) {
    std::string k = CUNIT()[static_cast<std::size_t>(slot - 1)];
    while (!k.empty() && k.back() == ' ') k.pop_back();
    return k;
}

// Forty lines of 79 characters announcing the program.
std::vector<std::string> banner() {
    const std::string border(79, '*');
    const char* const text[] = {"",
                                "V E S K F L U X",
                                "",
                                "regional groundwater-flow simulator",
                                "",
                                "flow model component",
                                "",
                                "block-centred finite-difference flow on a layered grid",
                                "with coupled unsaturated-zone, solute and surface-water models",
                                ""};
    std::vector<std::string> lines;
    lines.push_back(border);
    const std::size_t inner = 77;
    for (int i = 0; i < 38; ++i) {
        std::string t;
        const int k = i - 13;
        if (k >= 0 && k < static_cast<int>(std::size(text))) t = text[k];
        const std::size_t left = (inner - t.size()) / 2;
        std::string l = "*" + std::string(left, ' ') + t;
        l.resize(78, ' ');
        lines.push_back(l + "*");
    }
    lines.push_back(border);
    return lines;
}

// The name file is the first item of the argument text. A quoted item keeps
// its blanks; an unquoted one ends at a blank or a comma. A slash is part of
// the name: it separates folders here.
int read_name(const std::string& args, std::string& name) {
    const std::size_t b = args.find_first_not_of(' ');
    if (b == std::string::npos) return fio::IOS_EOF;
    if (args[b] == '"' || args[b] == '\'') {
        std::string item;
        const int ios = fio::read_list(std::string_view(args).substr(b), {&item});
        if (ios != 0) return ios;
        name = item;
    } else {
        const std::size_t e = args.find_first_of(" ,", b);
        name = args.substr(b, e == std::string::npos ? std::string::npos : e - b);
    }
    if (name.find_first_not_of(' ') == std::string::npos) return fio::IOS_EOF;
    if (name.size() > kNamLen) name.resize(kNamLen);
    return 0;
}

bool solvers_ok(const GLOBAL::GLOBAL_DATA& G) { return gv2005_comp::one_solver(G.IPKUNIT, G.IOUT); }

// Every active package must have a row in the package table; anything else
// would be silently left out of the model.
void check_available(const GLOBAL::GLOBAL_DATA& G) {
    std::string missing;
    for (int slot = 1; slot <= M_GV2005_IU::NIUNIT; ++slot) {
        if (G.IPKUNIT(slot) > 0 && !gv2005_comp::slot_available(slot)) {
            missing += (missing.empty() ? "" : ", ") + key_of(slot);
        }
    }
    if (missing.empty()) return;
    const std::string msg = " Error: package(s) " + missing + " of the name file not available in this build";
    listing_out::line(G.IOUT, "");
    listing_out::line(G.IOUT, msg);
    listing_out::master(msg);
    vesk::stop_together(1);
}

}  // namespace

void GV2005_INITCOMPONENT(const std::string& ARGS, int& ISTAT) {
    TIMING_TIC("Gravlon", "INIT");
    ISTAT = kOk;

    if (VUV7MPIMASTERWRITE()) {
        for (const std::string& l : banner()) listing_out::master(l);
        listing_out::master("");
        listing_out::master(std::string(34, ' ') + "Gravlon" + gv2005_comp::kVersionName);
        listing_out::master(std::string(4, ' ') + "Three-dimensional finite-difference groundwater flow model");
        listing_out::master(std::string(29, ' ') + "Version " + gv2005_comp::kVersion);
        listing_out::master("");
    }

    INAMUN = kNamUnit;
    int igrid = 0;
    GV2005_ARGS(ARGS, igrid, ISTAT);
    if (ISTAT != 0) {
        TIMING_TOC("Gravlon", "INIT");
        return;
    }

    std::string name;
    const int rios = read_name(ARGS, name);
    if (rios != 0) {
        ISTAT = rios;
        TIMING_TOC("Gravlon", "INIT");
        return;
    }
    NAMFILE = name;

    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    spec.shared = true;
    const int oios = fio::open(INAMUN, NAMFILE, spec);
    if (oios != 0) {
        const std::string msg = " ERROR, cannot open NAME file " + NAMFILE + ": " + fio::ios_text(oios);
        listing_out::master(msg);
        vesk::stop_together(2);
    }
    const std::string opened = fio::unit(INAMUN).name();
    listing_out::master(" Using NAME file: " + NAMFILE);

    TIMING_MODULE::Stamp now{};
    TIMING_DATE(now);
    IBEGDT = now;
    listing_out::master(fio::format_string(
        fio::cached_format("(1X,'Run start date and time (yyyy/mm/dd hh:mm:ss): ',I4,'/',I2.2,'/',I2.2,1X,I2,':',"
                           "I2.2,':',I2.2)"),
        {IBEGDT[0], IBEGDT[1], IBEGDT[2], IBEGDT[4], IBEGDT[5], IBEGDT[6]}));
    listing_out::master("");

    g->NSOL = 1;

    int maxunit = 0;
    gwf2bas7::services.check_packages = gv2005_comp::refuse_unpartitioned;
    GWF2BAS7AR(INAMUN, CUNIT(), gv2005_comp::kVersion, M_GV2005_IU::IUDIS, M_GV2005_IU::IUZONE,
               M_GV2005_IU::IUMULT, maxunit, igrid, M_GV2005_IU::IUOC, HEADTXT, M_GV2005_IU::IUPVAL,
               vuv7mpiutl::field(gv2005_comp::kVersionName, 10));
    // Unit 99 is also the unit of every OPEN/CLOSE file: the name file must
    // not hold it once it has been read.
    if (fio::is_open(INAMUN) && fio::unit(INAMUN).name() == opened) {
        fio::close(INAMUN);
    }

    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    using namespace M_GV2005_IU;
    if (G.IPKUNIT(IUMNW2) > 0 && G.IPKUNIT(IUMNW1) > 0) {
        listing_out::line(G.IOUT, " ");
        listing_out::line(G.IOUT, " MNW1 and MNW2 cannot both be active in the same simulation");
        USTOP(" ");
    }
    // With variable-direction anisotropy the unit flow leaves the cells'
    // transmissivities along and across the anisotropy direction where the
    // wells expect conductivities along rows and columns; multiplied by the
    // thickness once more they would give the wells a wrong conductance.
    if (G.IPKUNIT(IUHUF2) > 0 && G.IPKUNIT(IULVDA) > 0 && (G.IPKUNIT(IUMNW2) > 0 || G.IPKUNIT(IUMNW1) > 0)) {
        const std::string wells = G.IPKUNIT(IUMNW2) > 0 ? "MNW2" : "MNW1";
        const std::string msg = " ERROR, multi-node wells (" + wells +
                                ") cannot take their cells' transmissivities from HUF2 with variable-direction "
                                "anisotropy (LVDA)";
        // The refusal is about the name file's choice of packages, not about
        // the input read last: its reason is the last line, on the console
        // and in the listing.
        listing_out::line(G.IOUT, " ");
        vesk::stop(99, msg);
    }
    if (G.IPKUNIT(IUVDF) > 0 && gv2005_comp::density_refused(G.IPKUNIT)) {
        listing_out::line(G.IOUT, fio::list_record({"VDF package is not supported for packages: "}));
        for (const char* l : gv2005_comp::kDensityRefusedLines) listing_out::line(G.IOUT, fio::list_record({l}));
        USTOP(" ");
    }

    GV2005_ARGS_TIME(ARGS, igrid);
    TIMING_TOC("Gravlon", "INIT");
}

namespace {

// Packages that carry state from one time step to the next beyond what
// their input files give (accumulated observations, hydrograph series,
// compaction, lake and stream storage, well states). A snapshot holds heads,
// cell status and the budget table only, so repeating a step would carry
// their state of the later step back into the repeated one: with state save
// on they are refused before anything is read.
void refuse_state_keepers(const GLOBAL::GLOBAL_DATA& G) {
    int lun = -1;
    STS2GETLUN(lun);
    if (lun <= 0) return;
    const std::string names = gv2005_comp::state_keepers(G.IPKUNIT);
    if (names.empty()) return;
    const std::string msg = " ERROR, state save cannot repeat time steps of packages that keep their own state:" + names;
    listing_out::line(G.IOUT, msg);
    VESK_UTL::VESK_UTL_PRINTTEXT(msg, 1);
    vesk::stop_together(1);
}

}  // namespace

void GV2005_INITSIMULATION(double TIME, int& ISTAT) {
    TIMING_TIC("Gravlon", "AR");
    ISTAT = kOk;
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        SGWF2BAS7PNT(igrid);
        RunState& S = *g;
        GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;

        if (CFN_MJD_DELTA(TIME, S.TIMEVAL) != 0.0) {
            VESK_UTL::VESK_UTL_PRINTTEXT(
                fio::list_record({" ERROR, current time not equal to Gravlon time: ", TIME, S.TIMEVAL}), 1);
            ISTAT = kFailed;
            TIMING_TOC("Gravlon", "AR");
            return;
        }
        if (!solvers_ok(G)) {
            ISTAT = kFailed;
            TIMING_TOC("Gravlon", "AR");
            return;
        }
        check_available(G);
        refuse_state_keepers(G);

        S.IRESTRP = LFALSE;
        gv2005_comp::run_phase(gv2005_comp::Phase::AllocateRead, {igrid, S, G});
        package_file::refuse_pending_units();

        S.IPERIOD = 0;
    }
    TIMING_TOC("Gravlon", "AR");
}
