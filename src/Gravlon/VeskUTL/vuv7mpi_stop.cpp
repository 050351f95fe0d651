#include "vuv7mpi_stop.hpp"

#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace vuv7mpi_stop {

void error(const std::string& text) { PKSSTOP(text.empty() ? std::string(" ") : text, 1); }

void planned_end() { vesk::stop_together(0); }

void console(const std::string& text) { vuv7mpiutl::listing_line(0, text); }

}  // namespace vuv7mpi_stop
