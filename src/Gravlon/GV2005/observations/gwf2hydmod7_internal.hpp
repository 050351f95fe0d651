#pragma once
// What the hydrograph sources share: reading the package file's records,
// a point record's items and place, and the check of the hydrograph file
// (not a public interface of the library).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "gwf2hydmod7.hpp"
#include "listing_out.hpp"

namespace hydmod7 {

inline void hydmod_put(int iout, std::string_view text) { listing_out::line(iout, text); }
inline void hydmod_put(int iout, std::string_view fmt, const std::vector<fio::FValue>& v) {
    listing_out::lines(iout, fmt, v);
}

constexpr std::size_t kHydmodLine = 80;

// The next line of the input cut or padded to 80 columns, plus the column
// the word reader keeps for itself; false at the end of the file.
bool next_line(int in, std::string& line);

inline bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

inline std::string word_at(const std::string& line, int istart, int istop) {
    if (istart < 1 || istop < istart) return {};
    return line.substr(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1));
}

// The items of a point record after its package word: the array code (cut
// to its first two characters with two) padded to four, the interpolation
// type (first character), the layer, the coordinates and the label word
// padded to 14 characters.
struct PointRecord {
    std::string arr, intyp;
    int klay = 0;
    float xl = 0.0f, yl = 0.0f;
    std::string word;
};

PointRecord point_record(std::string& line, int& lloc, bool two, int IOUT, int IN);
// The point's label: code, type, three digits of the layer, label word.
std::string point_label(const PointRecord& p);
void reject_record(int iout, const char* first, const std::string& a80, bool ignored = true);
// The warning, in the listing and on the console, that the record read last
// gives no hydrograph, and why.
void warn_ignored(int iout, std::string_view why);

// Where a point lies: its cell (type C) or the first corner of its square
// and the corners' weights (type I).
struct PointPlace {
    int col = 0, row = 0;
    float w[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    bool interpolated = false;
};

// Locates the point of a record in the whole grid; a point outside it, or
// of another type (reported as bad_type), is reported and gives false.
bool place_point(const PointRecord& p, const std::string& a80, const char* bad_type, int IOUT, PointPlace& at);

// The file takes unformatted records: it must be a binary data file of the
// name file. In a partitioned run the master writes it.
void hydmod_file(const HYDBASMODULE::HYDBASMODULE_DATA& D, int IOUT);

}  // namespace hydmod7
