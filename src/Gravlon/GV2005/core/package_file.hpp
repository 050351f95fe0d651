#pragma once
// The name of the file a package reads, for the stops of checks made after
// the reading (the package's input unit is no longer at hand there).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "rdrs_fsplit.hpp"
#include "vuv7mpiutl.hpp"

namespace package_file {

// The file open on the unit of IPKUNIT slot `slot` of grid G; "unit n" when
// the unit has no file, "no file" when the package has no unit.
inline std::string of_slot(const GLOBAL::GLOBAL_DATA* G, int slot) {
    const int in = G != nullptr && G->IPKUNIT.allocated() && G->IPKUNIT.ubound(1) >= slot ? G->IPKUNIT(slot) : 0;
    if (in <= 0) return "no file";
    const std::string name = fio::unit_name(in);
    return name.empty() ? "unit " + std::to_string(in) : name;
}

// Where reading the file on unit IN has come to, as a stop names it.
inline std::string where_reading(int in) {
    fio::Unit* u = fio::find_unit(in);
    return " STOPPED AFTER READING RECORD " + std::to_string(u != nullptr ? u->record_number() : 0) + " OF FILE " +
           fio::unit_name(in);
}

// Stops over a fault of the package file on unit IN that the message MSG
// describes, naming that file and the record read last from it: the file
// read last by the program may be another one.
[[noreturn]] inline void stop_in_file(int in, int iout, const std::string& msg) {
    const std::string where = where_reading(in);
    listing_out::line(iout, " " + msg);
    listing_out::line(iout, where);
    USTOP(msg + "\n" + where);
}

// A count read from the package file on unit IN whose items each take at
// least a line of that file further on: one beyond the bytes of the file
// cannot be meant, and would only reserve memory for lines that are not
// there. Refused naming the file and record.
inline void check_count_fits(long long count, int in, int iout, const std::string& what) {
    if (!fio::count_beyond_file(in, count)) return;
    stop_in_file(in, iout, what + " OF " + std::to_string(count) + " EXCEEDS WHAT THE FILE CAN HOLD");
}

// COUNT held to the bytes of the package file on unit IN, for sizing the
// storage of items that the file itself lists further on: a bound read
// from the file (a largest number of them) cannot be reached by more items
// than the file has bytes.
inline long long held_to_file(long long count, int in) {
    fio::Unit* u = fio::find_unit(in);
    std::int64_t bytes = 0;
    if (u == nullptr || u->size(bytes) != 0) return count;
    return std::min<long long>(count, std::max<std::int64_t>(bytes, 1));
}

// Why UNIT cannot take a package's output, empty when it can. Only a file
// the name file opened for output can: on a unit no entry opens, the first
// write would stop the run far from the input that named it, and the unit
// of an input file (a package file, an OLD data file) would have that input
// overwritten.
// A unit number past every integer unit (the magnitude of a negative
// number read for a unit) names no file either.
inline std::string output_unit_fault(long long unit) {
    if (unit <= 0) return {};
    const std::string not_open = "IS NOT OPEN: NO ENTRY OF THE NAME FILE OPENS IT";
    if (unit > std::numeric_limits<int>::max()) return not_open;
    const fio::Unit* u = fio::find_unit(static_cast<int>(unit));
    // Raster and NC output units are registered, not opened: their savers
    // make the files.
    if (u == nullptr && fsplit::unit_mode(static_cast<int>(unit)) != 0) return {};
    if (u == nullptr) return not_open;
    if (u->is_console()) return {};
    if (u->action() == fio::Action::Read || u->status() == fio::Status::Old) {
        return "IS THE UNIT OF INPUT FILE " + u->name();
    }
    return {};
}

// Stops when output unit UNIT, read as WHAT from the package file on unit
// IN, cannot take the output; the stop names the package file, the record
// and the unit. Nothing has been written to the unit then.
inline void check_output_unit(long long unit, int in, int iout, const std::string& what) {
    const std::string fault = output_unit_fault(unit);
    if (fault.empty()) return;
    const std::string file = fio::unit_name(in);
    fio::Unit* u = fio::find_unit(in);
    const long long record = u != nullptr ? u->record_number() : 0;
    const std::string msg = " " + what + " IS UNIT " + std::to_string(unit) + ", WHICH " + fault + " (FILE " + file +
                            ", RECORD " + std::to_string(record) + ")";
    listing_out::line(iout, "");
    listing_out::line(iout, msg);
    USTOP(msg);
}

// The refusals of save units found while the packages read their input,
// made when they have all read it: a fault of a package's own input, found
// later in the reading, is the one to show first.
struct PendingUnit {
    int iout = 0;
    std::string message;
};
inline std::vector<PendingUnit>& pending_units() {
    static std::vector<PendingUnit> p;
    return p;
}

// A save unit that the output control writes to only at the steps that ask
// for it (a package's cell-by-cell flow file, the head and drawdown files):
// a unit of a run that never asks is no fault. When it asks, a unit that
// cannot take the output is refused once every package has read its input
// (refuse_pending_units), naming the file and record that gave it.
inline void check_save_unit(bool saved, long long unit, int in, int iout, const std::string& what) {
    if (!saved) return;
    const std::string fault = output_unit_fault(unit);
    if (fault.empty()) return;
    const std::string file = fio::unit_name(in);
    fio::Unit* u = fio::find_unit(in);
    const long long record = u != nullptr ? u->record_number() : 0;
    pending_units().push_back({iout, " " + what + " IS UNIT " + std::to_string(unit) + ", WHICH " + fault + " (FILE " +
                                         file + ", RECORD " + std::to_string(record) + ")"});
}

// The same for the cell-by-cell flow file of a package, which the steps
// whose output control saves the budget write to.
inline void check_budget_unit(long long unit, int in, int iout, const std::string& what) {
    check_save_unit(GWFBASMODULE::g != nullptr && GWFBASMODULE::g->OCSAVEBUD, unit, in, iout, what);
}

// The end of the reading of a grid's input: the first save unit refused
// stops the run; none waits for the next grid.
inline void refuse_pending_units() {
    std::vector<PendingUnit> p = std::move(pending_units());
    pending_units().clear();
    if (p.empty()) return;
    listing_out::line(p.front().iout, "");
    listing_out::line(p.front().iout, p.front().message);
    USTOP(p.front().message.substr(1));  // the console's line gets its own leading blank
}

}  // namespace package_file
