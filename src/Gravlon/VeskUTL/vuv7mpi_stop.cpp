/*
 * Maps each kind of stop onto PKSSTOP or a vesk stop routine, and passes report lines to
 * vuv7mpiutl.
 */
#include "vuv7mpi_stop.hpp"

#include <string>

#include "fio_units.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi_part_data.hpp"
#include "vuv7mpiutl.hpp"

namespace vuv7mpi_stop {

// After console(), a blank text adds just the place reading had come to, unless a kept report line
// names that file.
void error(const std::string& text) { PKSSTOP(text.empty() ? std::string(" ") : text, 1); }

void refuse(const std::string& text) { vesk::stop(1, text); }

void vuv_option_error(const std::string& text, const std::string& option, long long value, long long line) {
    if (text.find_first_not_of(' ') != std::string::npos) console(text);
    const std::string& name = PKSMPI_ZOR::VUVFILE;
    // The substitute words serve the message alone; the place handed to the stop keeps the empty
    // name.
    const std::string file = name.empty() ? std::string("the VUV file") : name;
    std::string where = " " + option + " " + std::to_string(value);
    if (line > 0) where += " IN LINE " + std::to_string(line);
    where += " OF FILE " + file;
    vesk::stop(1, where, {name, line});
}

void vuv_file_ended(int in) {
    fio::Unit* u = fio::find_unit(in);
    const std::string name = u != nullptr ? u->name() : PKSMPI_ZOR::VUVFILE;
    // A unit at record 12 gives 13; without a unit this gives 1.
    const long long record = (u != nullptr ? u->record_number() : 0) + 1;
    vesk::stop(2, "Error reading file " + name + ", record " + std::to_string(record) +
                      ": end of file before the END line of the partition and solver options",
               {name, record});
}

void planned_end() { vesk::stop_together(0); }

void console(const std::string& text) { vuv7mpiutl::report_line(text); }

// Unlike console(), the line is not kept for the file-name check of a blank stop.
void every_process(const std::string& text) { vuv7mpiutl::console_line(text); }

}  // namespace vuv7mpi_stop
