#pragma once
// Helpers shared by the files of the raster library; not for its users.
#include <string>
#include <string_view>

#include "vesk_vgf_lib.hpp"

namespace VESK_VGF::vgf_detail {

// Text without trailing blanks and NULs (names come from blank-padded fields).
std::string trim(std::string_view s);
// One message line on standard output in free-format form (a leading blank).
void print_line(std::string_view text);
// Appends FNAME to VGFNAMELIST, growing the list by 100 names when full.
void record_name(std::string_view FNAME);
// Allocates X(NCOL,NROW) with its values unset, for a caller that writes
// every value before it reads one: X storage a released raster object left
// behind is taken again when it has that shape. False, with the message of
// VGFALLOCATEX, when memory runs out.
bool allocate_x_for_overwrite(VGFOBJECT& VGF);

}  // namespace VESK_VGF::vgf_detail
