#pragma once
// Which field of a fixed-field record does not read: for a message that
// names the field's columns and its text as the file holds it, where the
// read itself says only that the record failed.
#include <cstddef>
#include <string>
#include <string_view>

#include "fio_format.hpp"

namespace fio {

struct FieldFault {
    int item = 0;            // 1-based item of the format; 0: every field reads
    std::size_t first = 0;   // its columns, 1-based
    std::size_t last = 0;
    std::string text;        // the field as written, blanks around it removed
    bool integer = false;    // an integer field (Iw)
};

// The first field of RECORD that the format FMT (a list of plain fields:
// Iw, Fw.d, Ew.d, Aw, nX, Tn) cannot read: a field that is no number, or an
// integer field that no 32-bit integer holds. Columns past the end of the
// record read as blanks, as they do in the read. Item 0 when every field
// reads or the format is no such list.
FieldFault fixed_field_fault(std::string_view record, const Format& fmt);

}  // namespace fio
