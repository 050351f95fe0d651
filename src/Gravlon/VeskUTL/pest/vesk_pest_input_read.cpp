// The reads of the estimation input that name the file and the record:
// its lines, its stops, and the list reads that refuse a value which does
// not read instead of taking fewer items.
#include <cstdlib>

#include "fio_records.hpp"
#include "vesk_pest_input_internal.hpp"
#include "vesk_utl_str.hpp"

using namespace pest_detail;

namespace pest_input {

InputSource pin_src;

bool pin_read(std::string& line) {
    const int ios = fio::unit(pin_src.iu).read_record(line);
    if (ios != 0) return false;
    ++pin_src.record;
    if (line.size() > 256) line.resize(256);
    VESK_UTL::VESK_UTL_STRING(line);
    return true;
}

// A stop about the estimation input names the file and the record.
[[noreturn]] void pin_fail(const std::string& text) {
    say("Busy processing module: PST");
    fail(text + " (file " + pin_src.name + ", record " + itos(pin_src.record) + ")");
}

std::string pin_line_or_fail(const std::string& what) {
    std::string line;
    if (!pin_read(line)) pin_fail(what + " missing");
    return line;
}

bool pin_attempt(const std::string& line, const std::vector<fio::FTarget>& t, std::initializer_list<const char*> names) {
    std::string err;
    const int e = fio::read_list(line, t, &err);
    if (e == 0) return true;
    if (e != fio::IOS_ERR_DATA) return false;
    // The reader's words: Bad <kind> value "<text>" for item <n> in ...
    std::size_t item = 0;
    std::string value;
    const std::size_t q1 = err.find('"');
    const std::size_t q2 = q1 == std::string::npos ? q1 : err.find("\" for item ", q1 + 1);
    if (q2 != std::string::npos) {
        value = err.substr(q1 + 1, q2 - q1 - 1);
        item = static_cast<std::size_t>(std::atoi(err.c_str() + q2 + 11));
    }
    if (item < 1 || item > names.size()) pin_fail(err);
    const bool integer = t[item - 1].kind() == fio::FTarget::Kind::I32 || t[item - 1].kind() == fio::FTarget::Kind::I64;
    pin_fail("The " + std::string(names.begin()[item - 1]) + " \"" + value + "\" (item " + itos(static_cast<long long>(item)) +
             " of the line) is no " + (integer ? "integer" : "number"));
}

void pin_check_finite(std::initializer_list<double> v, const std::string& what) {
    for (double x : v) {
        if (!pin_finite(x)) pin_fail("Not a finite number in " + what);
    }
}

}  // namespace pest_input
