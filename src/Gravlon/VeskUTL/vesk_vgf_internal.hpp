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

}  // namespace VESK_VGF::vgf_detail
