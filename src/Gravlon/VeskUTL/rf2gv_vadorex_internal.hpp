#pragma once
// Text helpers of the unsaturated-zone block shared by its generator
// (rf2gv_vadorex.cpp) and its file converters (rf2gv_vadorex_files.cpp).
#include <string>
#include <vector>

#include "fio_format.hpp"

namespace ZOR_VADOREX::vdx_text {

// A record of the edit format.
std::string vdx_fmt(const char* format, const std::vector<fio::FValue>& values);
// Stops through the error form of the message routine: "Error occured!",
// the text, status 1.
[[noreturn]] void vdx_error(const std::string& text);
// The items of a line separated by blanks or commas, quotes removed (a "/"
// is part of an item, as in a folder path).
std::vector<std::string> vdx_items(const std::string& text);
std::string vdx_first_item(const std::string& text);
// A name relative to the run file's folder made absolute.
std::string vdx_absolute(std::string path);
// A unit file opened anew for writing (an old file is replaced).
void vdx_open_write(int& iu, const std::string& name);

}  // namespace ZOR_VADOREX::vdx_text
