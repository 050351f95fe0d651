#include "vuv7mpi_stop.hpp"

#include "vesk_stop.hpp"
#include "vuv7mpi_part_data.hpp"
#include "vuv7mpiutl.hpp"

namespace vuv7mpi_stop {

void error(const std::string& text) { PKSSTOP(text.empty() ? std::string(" ") : text, 1); }

void refuse(const std::string& text) { vesk::stop(1, text); }

void vuv_option_error(const std::string& text, const std::string& option) {
    if (text.find_first_not_of(' ') != std::string::npos) console(text);
    const std::string& file = PKSMPI_ZOR::VUVFILE;
    vesk::stop(1, " " + option + " OF FILE " + (file.empty() ? std::string("the VUV file") : file));
}

void planned_end() { vesk::stop_together(0); }

void console(const std::string& text) { vuv7mpiutl::report_line(text); }

void every_process(const std::string& text) { vuv7mpiutl::console_line(text); }

}  // namespace vuv7mpi_stop
