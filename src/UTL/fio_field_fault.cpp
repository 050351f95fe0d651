/*
 * Decodes a record's numeric fields in format order and stops at the first that fails, turning its
 * 0-based position into 1-based columns.
 */
#include "fio_field_fault.hpp"

#include <cstdint>
#include <limits>

#include "fio_fmt_internal.hpp"

namespace fio {

FieldFault fixed_field_fault(std::string_view record, const Format& fmt) {
    FieldFault f;
    const auto* fields = fmt.fixed_fields();
    if (fields == nullptr) return f;
    int item = 0;
    for (const Format::FixedField& x : *fields) {
        ++item;
        // The test keeps substr from throwing on a start past the end; a field cut off there comes
        // out short: pos 8, w 5 in 10 characters gives 2.
        const std::string_view text =
            x.pos < record.size() ? record.substr(x.pos, static_cast<std::size_t>(x.w)) : std::string_view();
        bool ok = true;
        switch (x.op) {
            case detail::FmtOp::I: {
                std::int64_t v = 0;
                // Held in 64 bits so that 3000000000 can still be compared with the 32-bit limits.
                ok = detail::decode_int(text, false, v) && v >= std::numeric_limits<std::int32_t>::min() &&
                     v <= std::numeric_limits<std::int32_t>::max();
                break;
            }
            case detail::FmtOp::F:
            case detail::FmtOp::E:
            case detail::FmtOp::D:
            case detail::FmtOp::ES: {
                double v = 0.0;
                ok = detail::decode_real(text, x.d, 0, false, v);
                break;
            }
            // Other edits count as items but never fail.
            default: break;
        }
        if (ok) continue;
        f.item = item;
        f.first = x.pos + 1;
        // Inclusive, from the width and not the text: pos 8, w 5 ends at column 13 even in a
        // 10-character record.
        f.last = x.pos + static_cast<std::size_t>(x.w);
        const std::size_t b = text.find_first_not_of(' ');
        const std::size_t e = text.find_last_not_of(' ');
        f.text = b == std::string_view::npos ? std::string() : std::string(text.substr(b, e - b + 1));
        f.integer = x.op == detail::FmtOp::I;
        return f;
    }
    return f;
}

}  // namespace fio
