/*
 * Builds an upper-case file name with a new extension. It finds where the old extension starts,
 * keeps what stands before it, and appends the new one after a point; a name that does not fit
 * stops the run after the input name has been shown.
 */
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace {

constexpr std::size_t kExtensBuffer = 132;

[[noreturn]] void extens_stop(std::string_view FILEIN, const char* why) {
    MESSWRT("Input file name", FILEIN);
    FATALERR("EXTENS", why);
}

}  // namespace

void EXTENS(std::string_view FILEIN, std::string_view NEWEXT, int ICHECK, std::string& FILEOU) {
    const int len = kaplex::len_trim(FILEIN);
    // From here p is the 1-based position of the point, or len + 1 without one. "crop.dat" and
    // "crop" both give p = 5, so both become "CROP.TMP" with the extension "tmp".
    if (len == 0) FATALERR("EXTENS", "no filename supplied");
    // The old extension follows the last point of the last part of the path.
    int p = len + 1;
    for (int i = len; i >= 1; --i) {
        const char c = FILEIN[static_cast<std::size_t>(i - 1)];
        if (c == '.') {
            p = i;
            break;
        }
        // A path separator ends the search, so the point in "run.1/crop" is not taken for an
        // extension.
        if (c == '/' || c == ':' || c == '\\' || c == ']') break;
    }
    if (static_cast<std::size_t>(p) > kExtensBuffer) extens_stop(FILEIN, "input filename too long");
    const std::string oldext = p <= len ? std::string(FILEIN.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(len - p))) : "";
    std::string buf = kaplex::upper(FILEIN.substr(0, static_cast<std::size_t>(p - 1)));

    std::string_view ext = kaplex::trimmed(NEWEXT);
    const std::size_t lead = ext.find_first_not_of(' ');
    ext = lead == std::string_view::npos ? std::string_view() : ext.substr(lead);
    // The new extension may come with or without its point: ".tmp" and "tmp" give the same name.
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    const int d = static_cast<int>(ext.size());
    if (d >= 1) {
        if (static_cast<std::size_t>(p + d) > kExtensBuffer) extens_stop(FILEIN, "new filename too long");
        buf += '.';
        buf += kaplex::upper(ext);
    }
    // The comparison ignores case, and two empty extensions count as equal.
    if (ICHECK != 0 && kaplex::upper(oldext) == kaplex::upper(ext)) extens_stop(FILEIN, "old and new extension equal");
    // The size of FILEOU on entry is its declared length, so the caller must size it first; an
    // empty string is refused.
    if (FILEOU.size() < static_cast<std::size_t>(p + d)) extens_stop(FILEIN, "output string too short for new name");
    FILEOU = kaplex::fixed(buf, FILEOU.size());
}
