#pragma once
// The one way the flow model writes its listing and console lines: a plain
// line, the records of an edit list, and a console line written by the
// master rank only.
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"

namespace listing_out {

// A line to the listing unit IOUT (the console for IOUT <= 0).
void line(int iout, std::string_view text);

// The records of the edit list FMT applied to VALUES, one line each.
void lines(int iout, std::string_view fmt, const std::vector<fio::FValue>& values);

// One list-directed record of VALUES as a line.
void list(int iout, const std::vector<fio::FValue>& values);

// A console line, written by the master rank only.
void master(std::string_view text);

// The text of the edit list FMT applied to VALUES (several records joined by
// newlines, as an internal write gives them).
std::string edit(std::string_view fmt, const std::vector<fio::FValue>& values);

}  // namespace listing_out
