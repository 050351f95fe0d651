#include <string>

#include "fio_format.hpp"
#include "kaplex.hpp"

void ADDINF(std::string& STRING, int& SLEN, int INUM, std::string_view FORM) {
    // The marker after the number shows where the edited integer ends, blanks
    // of the edit included.
    const std::string text =
        fio::format_string(fio::cached_format("(" + std::string(FORM) + ",A)"), {fio::FValue(INUM), fio::FValue("|")});
    const std::string rep = text.substr(0, text.find('|'));
    if (SLEN < 0 || static_cast<std::size_t>(SLEN) + rep.size() > STRING.size()) FATALERR("ADDINF", "internal error");
    STRING.replace(static_cast<std::size_t>(SLEN), rep.size(), rep);
    SLEN += static_cast<int>(rep.size());
}
