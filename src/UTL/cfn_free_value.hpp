#pragma once
// One free-format (list-directed) value read from a text, shared by the
// argument lookups of the command lines.
#include <string_view>

#include "fio_format.hpp"

namespace cfn {

// Reads one value of the type from text; false (value unchanged) when the
// text does not read as it.
template <class T>
bool read_free_value(std::string_view text, T& value) {
    T v = value;
    if (fio::read_list(text, {fio::FTarget(&v)}) != 0) return false;
    value = v;
    return true;
}

}  // namespace cfn
