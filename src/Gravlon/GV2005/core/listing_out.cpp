// Listing and console lines of the flow model.
#include "listing_out.hpp"

#include "vesk_utl_msg.hpp"
#include "vuv7mpiutl.hpp"

namespace listing_out {

void line(int iout, std::string_view text) { vuv7mpiutl::listing_line(iout, text); }

void lines(int iout, std::string_view fmt, const std::vector<fio::FValue>& values) {
    // Uses the same format cache as edit(), and each record passes through line(), so the choice
    // of destination stays in that one function.
    for (const std::string& r : fio::format_records(fio::cached_format(fmt), values)) line(iout, r);
}

void list(int iout, const std::vector<fio::FValue>& values) { line(iout, fio::list_record(values)); }

void master(std::string_view text) { VESK_UTL::VESK_UTL_PRINTTEXT(std::string(text), 3); }

std::string edit(std::string_view fmt, const std::vector<fio::FValue>& values) {
    // Only forms the text; nothing is written until the caller passes it on.
    return fio::format_string(fio::cached_format(fmt), values);
}

}  // namespace listing_out
