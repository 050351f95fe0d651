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
// Kept by the unit layer: the unit of the last record read (0: none), set
// on every record read, so a plain store.
inline int last_input_unit = 0;
inline void note_input_read(int unit) { last_input_unit = unit; }
}  // namespace detail

}  // namespace fio
