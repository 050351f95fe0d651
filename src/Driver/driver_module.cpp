/*
 * Turns the component switches into a run mode number and its name, and ends the process through
 * one shared check when a call or a combination fails.
 */
#include "driver_module.hpp"

#include "fio_format.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "text_fields.hpp"

namespace DRIVER_MODULE {

void DRIVERCHK(bool LFLAG, const std::string& MESSAGE) {
    if (LFLAG) return;
    // Every process that fails the check reports it: a failure on one
    // process alone must still be explained.
    VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({"Error: ", text_fields::rtrim(MESSAGE)}), 1);
    vesk::stop(1);
}

int DRIVERGETRUNTYPE(bool LGV, bool LVDX, bool LDKT, bool LKRV, bool LSTS, const std::string& FROM) {
    // LSTS is not looked at for modes 1 and 2; only mode 3 requires it. Flow, unsaturated zone and
    // solute without surface water match no mode and are refused.
    if (LGV && !LVDX && !LDKT && !LKRV) return 1;
    if (LGV && LVDX && !LDKT && !LKRV) return 2;
    if (LGV && LVDX && LDKT && LKRV && LSTS) return 3;
    DRIVERCHK(false, "Invalid run combination of components" + (FROM.empty() ? std::string() : " in " + FROM));
    return 0;
}

std::string runtype_name(int IRUNTYPE) {
    switch (IRUNTYPE) {
        case 1:
            return "GRAVLON";
        case 2:
            return "GRAVLON-Vadorex";
        case 3:
            return "GRAVLON-Vadorex-Dekanto-Korvel";
        default:
            return {};
    }
}

}  // namespace DRIVER_MODULE

void MAIN_INFO_TIMESTEP(int& ITIMESTEP) { ITIMESTEP = M_MAIN_INFO::ITIMESTEP; }
