#include <string>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"
#include "vesk_console.hpp"
#include "vesk_stop.hpp"

// The one fatal stop of the unsaturated-zone side: the library, the crop
// model and the soil physics end here. A stop that reports an error never
// ends with status 0, so the run ends with 1; every unit is flushed before
// the wait, and main closes them. A stop on one process ends all of them.
void FATALERR(std::string_view SUBNAM, std::string_view MESSAG) { FATALERR(SUBNAM, MESSAG, std::string()); }

void FATALERR(std::string_view SUBNAM, std::string_view MESSAG, const std::string& REASON) {
    using kaplex::screen_line;
    const std::string_view sub = kaplex::trimmed(SUBNAM);
    const std::string_view msg = kaplex::trimmed(MESSAG);
    if (!msg.empty()) {
        screen_line(" ERROR in " + std::string(sub) + ": " + std::string(msg));
        screen_line(" Press <Enter>");
    } else if (!sub.empty()) {
        screen_line(" Fatal execution error in " + std::string(sub) + ", press <Enter>");
    } else {
        screen_line(" Fatal execution error, press <Enter>");
    }
    fio::flush_all();
    vesk::wait_for_enter();
    vesk::stop(1, REASON);
}
