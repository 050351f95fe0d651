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
#include "gv2005_packages.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"
#include "vesk_utl_msg.hpp"

namespace M_GV2005_MAIN {

namespace {

grid_store::GridStore<RunState> comp_records{g};

}  // namespace

const std::array<std::string, 100>& CUNIT() {
    static const std::array<std::string, 100> table = gv2005_comp::package_keys();
    return table;
}

}  // namespace M_GV2005_MAIN

using namespace M_GV2005_MAIN;

// Grid numbers outside the table are ignored here: the driver's queries
// may ask about any grid.
void SGWF2INS1PSV(int IGRID) {
    if (grid_store::valid(IGRID)) comp_records.save(IGRID);
}

void SGWF2INS1PNT(int IGRID) {
    if (grid_store::valid(IGRID)) comp_records.point(IGRID);
}

void SGWF2INS1DA(int IGRID) {
    if (grid_store::valid(IGRID)) comp_records.release(IGRID);
}

void GV2005_ARGS(const std::string& /*ARGS*/, int& IGRID, int& ISTAT) {
    ISTAT = kOk;
    if (NGRIDC >= MAXGRID) {
        VESK_UTL::VESK_UTL_PRINTTEXT(" ERROR, trying to create too many instances of gv2005", 1);
        ISTAT = kTooManyGrids;
        return;
    }
    IGRID = NGRIDC;
    // A second simulation in the same process starts from fresh values.
    comp_records.fresh(IGRID);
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
    SGWF2BAS7PNT(IGRID);
    gv2005_comp::hand_down_time(*g);
}

void GV2005_RETURNIOUT(int& IU) { IU = GLOBAL::g != nullptr ? GLOBAL::g->IOUT : 0; }

namespace gv2005_comp {

RunState* run_state(int IGRID) { return comp_records.find(IGRID); }

void hand_down_time(const RunState& S) {
    if (GWFBASMODULE::g == nullptr) return;
    GWFBASMODULE::g->KPER = S.IPERDAT;
    GWFBASMODULE::g->TIMEVAL = S.TIMEVAL;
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
