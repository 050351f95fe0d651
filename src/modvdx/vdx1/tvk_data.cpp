#include "tvk_data.hpp"

namespace vdx {

// Function-local instances: created on first use, so no constructor runs
// before main.
TVKCTRL_T& tvkctrl() {
    static TVKCTRL_T d;
    return d;
}
MSGCNT_T& msgcnt() {
    static MSGCNT_T d;
    return d;
}
PARTAB_T& partab() {
    static PARTAB_T d;
    return d;
}
METEVAR_T& metevar() {
    static METEVAR_T d;
    return d;
}
TVKVAR_T& tvkvar() {
    static TVKVAR_T d;
    return d;
}

}  // namespace vdx
