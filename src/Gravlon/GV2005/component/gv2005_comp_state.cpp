// Flow-state snapshots on the state-save file: the counters, time-step data,
// heads, cell status and budget table of the current grid at a time value,
// so that the driver can repeat time steps. Which snapshot a restore reads is
// decided by where the state-save facility left the file.
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "cfn_date.hpp"
#include "cfn_numeric.hpp"
#include "fio_units.hpp"
#include "gv2005_comp.hpp"
#include "gwf2bas7zor.hpp"
#include "sts2.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"

namespace {

// Any array's values in memory order (deduced from the array as a whole:
// one compiler cannot deduce the element type through the rank parameter).
template <class A>
auto flat(A& a) {
    return std::span(a.data(), static_cast<std::size_t>(a.size()));
}

int state_unit() {
    int lun = -1;
    STS2GETLUN(lun);
    if (lun <= 0) {
        vesk::stop(1, "Flow-state snapshots need the state-save facility, which is not switched on");
    }
    return lun;
}

}  // namespace

void GV2005_STATESAVE(double TIME) {
    const int lun = state_unit();
    const M_GV2005_MAIN::RunState& S = *M_GV2005_MAIN::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;

    fio::URecordWriter w;
    w.put(static_cast<std::int32_t>(S.IPERIOD)).put(static_cast<std::int32_t>(S.KSTEPN));
    w.put(static_cast<std::int32_t>(G.NPER));
    w.put_array(G.NTSTEP.data(), static_cast<std::size_t>(G.NTSTEP.size()));
    w.put_array(G.TSMULT.data(), static_cast<std::size_t>(G.TSMULT.size()));
    w.put(B.DELT).put(B.TOTIM).put(B.TPERIOD).put(TIME);
    if (const int e = w.write(lun); e != 0) fio::fatal(lun, e);

    const int ncells = G.NUMCOL * G.NUMROW * G.NLAY;
    UTL_WRITE_UNF_DBLE(lun, flat(G.HNEW), ncells);
    UTL_WRITE_UNF_INT(lun, flat(G.IBOUND), ncells);
    UTL_WRITE_UNF_REAL(lun, flat(B.BUDVAL), 400);
    fio::unit(lun).flush();
}

void GV2005_STATERESTORE(double TIME) {
    const int lun = state_unit();
    M_GV2005_MAIN::RunState& S = *M_GV2005_MAIN::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;

    fio::URecordReader r;
    int e = r.read(lun);
    std::int32_t iperiod = 0;
    std::int32_t kstepn = 0;
    std::int32_t nper = 0;
    double stored = 0.0;
    if (e == 0) e = r.get(iperiod);
    if (e == 0) e = r.get(kstepn);
    if (e == 0) e = r.get(nper);
    if (e == 0) e = r.get_array(G.NTSTEP.data(), static_cast<std::size_t>(G.NTSTEP.size()));
    if (e == 0) e = r.get_array(G.TSMULT.data(), static_cast<std::size_t>(G.TSMULT.size()));
    if (e == 0) e = r.get(B.DELT);
    if (e == 0) e = r.get(B.TOTIM);
    if (e == 0) e = r.get(B.TPERIOD);
    if (e == 0) e = r.get(stored);
    if (e != 0) fio::fatal(lun, e);
    S.IPERIOD = iperiod;
    S.KSTEPN = kstepn;
    G.NPER = nper;

    const int ncells = G.NUMCOL * G.NUMROW * G.NLAY;
    UTL_READ_UNF_DBLE(lun, flat(G.HNEW), ncells);
    UTL_READ_UNF_INT(lun, flat(G.IBOUND), ncells);
    UTL_READ_UNF_REAL(lun, flat(B.BUDVAL), 400);

    S.IPERDAT = S.IPERIOD;
    S.KSTEPC = S.KSTEPN;
    gv2005_comp::hand_down_time(S);

    if (CFN_MJD_DELTA(stored, TIME) != 0.0) {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      " ERROR: restore state of gravlon from wrong timestep: data from timevalue %.6f, should be "
                      "from timevalue %.6f",
                      stored, TIME);
        VESK_UTL::VESK_UTL_PRINTTEXT(buf, 1);
        vesk::stop(11);
    }

    // The repeated step starts from the restored heads.
    CFN_CP_D2R(flat(G.HNEW), flat(G.HPREV), ncells);
}
