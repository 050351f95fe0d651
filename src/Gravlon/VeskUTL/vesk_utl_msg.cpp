#include "vesk_utl_msg.hpp"

#include <iostream>

#include "fio_units.hpp"
#include "vesk_console.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"
#include "stop_exchange.hpp"
#include "vuv7mpiutl.hpp"

namespace VESK_UTL {

namespace {

std::string_view msg_trim_blanks(std::string_view s) {
    const std::size_t n = s.find_last_not_of(' ');
    return s.substr(0, n == std::string_view::npos ? 0 : n + 1);
}

// One write per message, flushed at once: the lines of a process that is
// then aborted would otherwise be lost.
// The other processes of a partitioned run hold what they write until they
// next wait and then hand it to the first, which writes the console: lines
// that are the report of a stop all of them meet reach the console once,
// with the stop (stop_exchange.hpp).
void console_write(std::string_view lines) {
    vuv7mpiutl::forget_listing_block();
    mpi_stop::hold(lines);
}

void msg_console_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    console_write(line);
}

// The error form is the report of a stop: once on the console of a
// partitioned run, however many processes meet the error.
void error_form(std::string_view text) {
    vuv7mpiutl::forget_listing_block();
    std::string lines = "\nError occured!\n";
    lines.append(text);
    mpi_stop::report(lines);
    if (PAUSEFLAG == 1) vesk::wait_for_enter("Press Enter to stop...");
}

}  // namespace

void VESK_UTL_PRINTTEXT(const std::string& txt, int itype, std::optional<int> iu) {
    const bool master = VUV7MPIMASTERWRITE();
    const std::string_view text = msg_trim_blanks(txt);

    switch (itype) {
        case 2:
            error_form(text);
            break;
        case -3:
            if (master) error_form(text);
            break;
        case 3:
            if (master) msg_console_line(text);
            break;
        case -2:
            break;
        default:  // 0, -1, 1 and every value outside -3..3
            msg_console_line(text);
            break;
    }

    // The echo to a log: a unit that is not open is passed over. The line is
    // flushed so that it is on disk before a stop.
    // A console unit is passed over too where the console has the text
    // already (or gets it from the master): the line would show twice.
    if (itype <= 0 && iu.has_value()) {
        if (fio::Unit* u = fio::find_unit(*iu); u != nullptr && !(u->is_console() && itype != -2)) {
            u->write_record(text);
            u->flush();
        }
    }

    // An error that ends the run is written to the run's listing as well, so
    // the listing does not just break off (the console shows it above).
    if (itype == 2 || (itype == -3 && master)) {
        const int lu = fio::listing_unit();
        fio::Unit* u = lu > 0 && (!iu.has_value() || *iu != lu) ? fio::find_unit(lu) : nullptr;
        if (u != nullptr && !u->is_console() && u->write_record(text) == 0) u->flush();
    }

    if (itype == 2) vesk::stop(1);
    // Every process meets this error at the same point, so the stop is
    // collective and MPI ends in order instead of being aborted.
    if (itype == -3) vesk::stop_together(1);
}

void VESK_UTL_OSSYSTEM() {
    // The system runs on a slash platform: code 2 and its name. Entry 1 keeps
    // the name of the backslash mode for the banner of runs that switch to it.
    IOSCODE = 2;
    OSNAME[1] = "DOS-mode            ";
    OSNAME[2] = "Linux-mode          ";
}

}  // namespace VESK_UTL
