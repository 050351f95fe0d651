#pragma once
// Formatted lines of the per-SVAT physics to the model's logs and the
// console, and the diagnostics logs that the storage functions open on first
// use.
#include <initializer_list>
#include <string>
#include <string_view>

#include "fio_format.hpp"

namespace vdx {

// The records of one formatted write with the edit list FMT.
std::string fmt_text(std::string_view FMT, std::initializer_list<fio::FValue> values);
// Writes them to UNIT when it is open; FLUSH flushes the unit after them.
void fmt_unit(int UNIT, std::string_view FMT, std::initializer_list<fio::FValue> values, bool FLUSH = false);
// Writes them to the console (every process).
void fmt_con(std::string_view FMT, std::initializer_list<fio::FValue> values);

// Unit of a diagnostics log below vdx/info, opened with its first line on
// first use (and again when a test closed every unit); 0 when it cannot be
// opened, and nothing is written then.
int diag_log_unit(int& unit, const std::string& name, const std::string& first_line);

}  // namespace vdx
