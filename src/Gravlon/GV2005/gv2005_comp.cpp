// Run state of the flow-model component: the per-grid record of counters,
// model time and flags, its creation from the component's argument text and
// the start time.
#include "gv2005_comp.hpp"

#include <cmath>
#include <span>
#include <string>

#include "cfn_date.hpp"
#include "cfn_vcl.hpp"
#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"
#include "vesk_utl_msg.hpp"

namespace M_GV2005_MAIN {

namespace {

// Values created by a grid belong to that grid's slot of `owned`; `record`
// holds the run state each grid number refers to (normally its own).
std::array<std::unique_ptr<RunState>, MAXGRID + 1> owned;
std::array<RunState*, MAXGRID + 1> record{};

bool valid_grid(int igrid) { return igrid >= 1 && igrid <= MAXGRID; }

}  // namespace

const std::array<std::string, 100>& CUNIT() {
    static const std::array<std::string, 100> table = [] {
        std::array<std::string, 100> t;
        t.fill("    ");
        const std::pair<int, const char*> keys[] = {
            {1, "BCF6"},  {2, "WEL"},   {3, "DRN"},   {4, "RIV"},   {5, "EVT"},   {7, "GHB"},   {8, "RCH"},
            {9, "SIP"},   {10, "DE4"},  {12, "OC"},   {13, "PCG"},  {14, "lmg"},  {15, "gwt"},  {16, "FHB"},
            {17, "RES"},  {18, "STR"},  {19, "IBS"},  {20, "CHD"},  {21, "HFB6"}, {22, "LAK"},  {23, "LPF"},
            {24, "DIS"},  {26, "PVAL"}, {28, "HOB"},  {31, "ZONE"}, {32, "MULT"}, {33, "DROB"}, {34, "RVOB"},
            {35, "GBOB"}, {36, "STOB"}, {37, "HUF2"}, {38, "CHOB"}, {39, "ETS"},  {40, "DRT"},  {42, "GMG"},
            {43, "HYD"},  {44, "SFR"},  {46, "GAGE"}, {47, "LVDA"}, {49, "LMT6"}, {50, "MNW2"}, {51, "MNWI"},
            {52, "MNW1"}, {53, "KDEP"}, {54, "SUB"},  {55, "UZF"},  {56, "gwm"},  {57, "SWT"},  {58, "cfp"},
            {59, "PWT"},  {60, "VDF"},  {62, "SCR"},  {63, "nrs"},  {64, "DXC"},  {65, "ANI"},  {66, "VUV"},
            {68, "MET"}};
        for (const auto& [slot, key] : keys) {
            std::string k(key);
            k.resize(4, ' ');
            t[static_cast<std::size_t>(slot - 1)] = k;
        }
        return t;
    }();
    return table;
}

}  // namespace M_GV2005_MAIN

using namespace M_GV2005_MAIN;

void SGWF2INS1PSV(int IGRID) {
    if (valid_grid(IGRID)) record[static_cast<std::size_t>(IGRID)] = g;
}

void SGWF2INS1PNT(int IGRID) {
    if (valid_grid(IGRID)) g = record[static_cast<std::size_t>(IGRID)];
}

void SGWF2INS1DA(int IGRID) {
    if (!valid_grid(IGRID)) return;
    RunState* gone = owned[static_cast<std::size_t>(IGRID)].get();
    if (gone == nullptr) {
        record[static_cast<std::size_t>(IGRID)] = nullptr;
        return;
    }
    // Nothing may keep referring to released values.
    for (RunState*& r : record) {
        if (r == gone) r = nullptr;
    }
    record[static_cast<std::size_t>(IGRID)] = nullptr;
    if (g == gone) g = nullptr;
    owned[static_cast<std::size_t>(IGRID)].reset();
}

void GV2005_ARGS(const std::string& /*ARGS*/, int& IGRID, int& ISTAT) {
    ISTAT = 0;
    if (NGRIDC >= MAXGRID) {
        VESK_UTL::VESK_UTL_PRINTTEXT(" ERROR, trying to create too many instances of gv2005", 1);
        ISTAT = 3;
        return;
    }
    IGRID = NGRIDC;
    // A second simulation in the same process starts from fresh values.
    SGWF2INS1DA(IGRID);
    owned[static_cast<std::size_t>(IGRID)] = std::make_unique<RunState>();
    g = owned[static_cast<std::size_t>(IGRID)].get();
    SGWF2INS1PSV(IGRID);
}

void GV2005_ARGS_TIME(const std::string& ARGS, int IGRID) {
    int ivcl = 0;
    // A blank text would make the line of the process arguments.
    CFN_VCL_SET(ARGS.find_first_not_of(' ') == std::string::npos ? std::string("-") : ARGS, ivcl);
    std::array<double, 1> value{0.0};
    int iarg = 0;
    CFN_VCL_FNDD(ivcl, iarg, "-start*time", true, value, 1);

    if (iarg <= 0) {
        value[0] = 20000101.0;
        SGWF2BAS7PNT(IGRID);
        if (GLOBAL::g != nullptr && GLOBAL::g->IPKUNIT.allocated() &&
            GLOBAL::g->IPKUNIT(M_GV2005_IU::IUMET) > 0) {
            SGWF2MET1PNT(IGRID);
            if (GWFMETMODULE::g != nullptr && GWFMETMODULE::g->CDATEPEREND) {
                double v = 0.0;
                if (fio::read_list(*GWFMETMODULE::g->CDATEPEREND, {&v}) == 0) value[0] = v;
            }
        }
    }
    if (!(value[0] > 0.0)) return;

    // yyyymmdd with the fraction of a day behind it; the part of a second
    // that is left is dropped, never rounded up.
    const double v = value[0];
    const int idate = static_cast<int>(v);
    double rest = (v - idate) * 24.0;
    const int ih = static_cast<int>(rest);
    rest = (rest - ih) * 60.0;
    const int im = static_cast<int>(rest);
    rest = (rest - im) * 60.0;
    const int is = static_cast<int>(rest);

    double mjd = 0.0;
    CFN_DATEHMS2MJD(idate, ih, im, is, mjd);
    SGWF2INS1PNT(IGRID);
    if (g == nullptr) return;
    g->TIMEVAL = mjd;
    SGWF2INS1PSV(IGRID);
}

void GV2005_RETURNIOUT(int& IU) { IU = GLOBAL::g != nullptr ? GLOBAL::g->IOUT : 0; }

namespace gv2005_comp {

RunState* run_state(int IGRID) { return valid_grid(IGRID) ? record[static_cast<std::size_t>(IGRID)] : nullptr; }

bool slot_available(int slot) {
    using namespace M_GV2005_IU;
    switch (slot) {
        // Read by the basic package itself.
        case IUDIS:
        case IUOC:
        case IUPVAL:
        case IUZONE:
        case IUMULT:
        case IUMET:
        // Packages and solvers of this build; the multigrid slot is inert.
        case IUBCF6:
        case IUWEL:
        case IUDRN:
        case IURIV:
        case IUEVT:
        case IUGHB:
        case IURCH:
        case IUCHD:
        case IUDRT:
        case IUPCG:
        case IUGMG:
            return true;
        default:
            return false;
    }
}

double time_unit_days(int ITMUNI) {
    switch (ITMUNI) {
        case 1:
            return 1.0 / 86400.0;
        case 2:
            return 1.0 / 1440.0;
        case 3:
            return 1.0 / 24.0;
        case 5:
            return 365.0;
        default:
            return 1.0;
    }
}

}  // namespace gv2005_comp
