#pragma once
// Where the program's input reading had come to, kept by the unit layer.
#include <string>

namespace fio {

// Where reading had come to: the file of the last record read from a
// formatted sequential file (console reads aside) and that record's number,
// also after the file was closed. A stop whose own message names no file
// tells the user where to look. An empty file when nothing was read.
struct InputPlace {
    std::string file;
    long long record = 0;
};
InputPlace last_input_place();

// Work that reads no input begins (formulating, solving, budgets): a stop
// raised from here on is not about the record read last, so until the next
// record is read there is no place to name.
void forget_input_place();

namespace detail {
// Kept by the unit layer: a record of unit was read.
void note_input_read(int unit);
}  // namespace detail

}  // namespace fio
