/*
 * Cleans, tests and resolves file and folder names, and makes, empties and lists folders. The name
 * routines edit their string argument in place; the folder routines pass the trimmed name on to
 * the OSD routines or to std::filesystem. Directory loops use error codes, so a folder that cannot
 * be read ends the loop instead of throwing. Errors meant to end the run go through
 * VESK_UTL_PRINTTEXT with type 2.
 */
#include "vesk_utl_path.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "chf_compare.hpp"
#include "osd.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_str.hpp"
#include "text_fields.hpp"

namespace fs = std::filesystem;

namespace VESK_UTL {

namespace {

char separator() { return IOSCODE == 1 ? '\\' : '/'; }

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// Changes A to Z only; the bytes of accented or multi-byte characters stay as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string lower_case(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

// Wildcard match as the listing command does it: letter case ignored, and a
// pattern ending in ".*" also takes names without an extension ("*.*" is
// every name).
bool wildcard_match(const std::string& pattern, const std::string& name) {
    if (pattern.empty()) return true;
    const auto match = [&](std::string_view p) {
        return CHF_LK0(p, static_cast<int>(p.size()), name, static_cast<int>(name.size()));
    };
    if (match(pattern)) return true;
    // The pattern "data.*" is tried again as "data", so it also takes a file called "data".
    if (pattern.size() >= 2 && pattern.ends_with(".*") && name.find('.') == std::string::npos)
        return match(std::string_view(pattern).substr(0, pattern.size() - 2));
    return false;
}

// Names that differ only in letter case are ordered by their bytes, so their place in a listing
// does not depend on the order in which they were read.
bool name_order(const std::string& a, const std::string& b) {
    const std::string la = lower_case(a);
    const std::string lb = lower_case(b);
    return la != lb ? la < lb : a < b;
}

}  // namespace

void VESK_UTL_FILENAME(std::string& FNAME) {
    VESK_UTL_SWAPSLASH(FNAME);
    std::string name = text_fields::rtrim(FNAME);
    name.erase(0, std::min(name.find_first_not_of(' '), name.size()));
    FNAME = std::move(name);
}

void VESK_UTL_GETDIR(std::string& DIR) {
    // Both separators count: names from run files may hold either.
    std::string name = text_fields::rtrim(DIR);
    const auto it = std::find_if(name.rbegin(), name.rend(), is_path_separator);
    // The count is the length up to and including the last separator: 4 for "a/b/c.vgf", which
    // leaves "a/b/", and 0 when there is none.
    name.erase(static_cast<std::size_t>(name.rend() - it));
    DIR = std::move(name);
}

void VESK_UTL_CHECKPATH(std::string_view PATH) {
    // With an IOSCODE other than 1 or 2 no path is accepted.
    bool full = false;
    if (IOSCODE == 1) full = PATH.find(':') != std::string_view::npos;
    if (IOSCODE == 2) full = !PATH.empty() && is_path_separator(PATH.front());
    if (!full) VESK_UTL_PRINTTEXT("You should specify entire path in the first line of the runfile!", 2);
}

bool VESK_UTL_DIREXIST(std::string_view DIR) { return OSD_DIREXISTS(text_fields::rtrim(DIR)); }

void VESK_UTL_CREATEDIR(std::string_view DIR) {
    std::string work = text_fields::rtrim(DIR);
    VESK_UTL_SWAPSLASH(work);
    if (VESK_UTL_DIREXIST(work)) return;
    int ios = 0;
    OSD_MKDIR(work, ios);
    // This second test decides, not ios: a folder that another process made in the meantime counts
    // as success.
    if (!VESK_UTL_DIREXIST(work)) VESK_UTL_PRINTTEXT("Could not create directory: " + work, 2);
}

void VESK_UTL_IOSDIRMAKE(std::string_view DIR) {
    std::string work = text_fields::rtrim(DIR);
    VESK_UTL_SWAPSLASH(work);
    int ios = 0;
    OSD_MKDIR(work, ios);
}

void VESK_UTL_IOSDELDIR(std::string_view DIR) {
    const std::string name = OSD_FILENAME(text_fields::rtrim(DIR));
    if (name.empty()) return;
    std::error_code ec;
    // Names are gathered before the first removal, since it is unspecified whether a running
    // directory iteration still shows entries deleted meanwhile.
    std::vector<fs::path> files;
    for (fs::directory_iterator it(name, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ek;
        if (it->is_regular_file(ek)) files.push_back(it->path());
    }
    // A file that cannot be removed does not keep the others from being tried.
    for (const fs::path& f : files) fs::remove(f, ec);
}

bool VESK_UTL_HAS_EXT(std::string_view FNAME, std::string_view EXT) {
    const std::string name = lower_case(text_fields::rtrim(FNAME));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = text_fields::rtrim(EXT);
    return name.compare(dot + 1, ext.size(), ext) == 0 && name.size() - dot - 1 >= ext.size();
}

void VESK_UTL_REL_TO_ABS(std::string& ROOT, std::string& FNAME) {
    if (text_fields::rtrim(FNAME).empty()) return;
    VESK_UTL_FILENAME(FNAME);
    std::string root = text_fields::rtrim(ROOT);
    VESK_UTL_SWAPSLASH(root);
    const char sep = separator();
    if (!root.empty() && root.back() == sep) root.pop_back();
    // ROOT is handed back before the "../" steps shorten the local copy, so the caller can use it
    // for further names.
    ROOT = root;

    const std::string here{'.', sep};
    const std::string up{'.', '.', sep};
    // With root "/a/b", the name "../c/x.vgf" shortens root to "/a" and leaves "c/x.vgf", giving
    // "/a/c/x.vgf". More "../" steps than folders leave root empty.
    std::string_view rest = FNAME;
    bool stepped = false;
    while (!rest.empty() && rest.front() == '.') {
        if (rest.starts_with(here)) {
            rest.remove_prefix(2);
        } else if (rest.starts_with(up)) {
            rest.remove_prefix(3);
            const std::size_t cut = root.rfind(sep);
            root.erase(cut == std::string::npos ? 0 : cut);
        } else {
            // A name that merely begins with a dot, such as ".cfg", is not a step.
            break;
        }
        stepped = true;
    }
    // Without a step FNAME is not joined to ROOT: "sub/x.vgf" stays relative.
    if (stepped) FNAME = root + sep + std::string(rest);
}

void VESK_UTL_ABS_PATH(std::string& DIR) {
    // The folder is made first because canonical, which also resolves symbolic links, fails on a
    // missing path.
    VESK_UTL_CREATEDIR(DIR);
    const std::string name = OSD_FILENAME(text_fields::rtrim(DIR));
    std::error_code ec;
    fs::path p = fs::canonical(name, ec);
    if (ec) p = fs::absolute(name, ec).lexically_normal();
    std::string full = p.generic_string();
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    DIR = std::move(full);
}

bool VESK_UTL_DIRINFO(std::string_view DIR, std::string_view WC,
                      std::vector<std::string>& LISTNAME, std::string_view FT) {
    LISTNAME.clear();
    const std::string ft = text_fields::rtrim(FT);
    const bool folders = ft == "D" || ft == "d";
    if (!folders && ft != "F" && ft != "f")
        VESK_UTL_PRINTTEXT("VESK_UTL_DIRINFO: listing type [" + ft + "] is not F or D", 2);

    std::string dir = OSD_FILENAME(text_fields::rtrim(DIR));
    if (dir.empty()) dir = ".";
    const std::string pattern = lower_case(text_fields::rtrim(WC));

    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ek;
        // When files are asked for, whatever is not a folder passes, special files included.
        if (it->is_directory(ek) != folders) continue;
        std::string name = it->path().filename().string();
        if (wildcard_match(pattern, lower_case(name))) LISTNAME.push_back(std::move(name));
    }
    // The file system hands out entries in no specified order.
    std::sort(LISTNAME.begin(), LISTNAME.end(), name_order);
    return true;
}

}  // namespace VESK_UTL
