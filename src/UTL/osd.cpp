/*
 * Wraps std::filesystem calls and path-name handling behind functions that report failure by
 * number, since the error_code overloads are used throughout. A name passed in goes through
 * OSD_FILENAME, then the drive-letter test, and only then to the file system. The argument queries
 * read one shared list, which is empty until OSD_SET_ARGS has run.
 */
#include "osd.hpp"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "cfn_string.hpp"
#include "vesk_clock.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kPlatform = 2;
constexpr char kSeparator = '/';

std::vector<std::string>& process_args() {
    static std::vector<std::string> args;
    return args;
}

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// "d:\..." or "d:/...": a name written for another platform; refused rather
// than guessed.
bool has_drive_letter(std::string_view name) {
    // The size test must come first, as a one-character name has no second character. Any name
    // with a letter before a colon matches, so a relative name such as "a:b" is refused too.
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
}

// Position (0-based) of the last path separator within the text, npos if none.
std::size_t last_separator(std::string_view text) {
    // i runs one above the position tested, so the unsigned counter stops at 0 instead of
    // wrapping, and an empty text skips the loop.
    for (std::size_t i = text.size(); i > 0; --i)
        if (is_path_separator(text[i - 1])) return i - 1;
    return std::string_view::npos;
}

}  // namespace

void OSD_SET_ARGS(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // A null entry is stored as an empty string, because std::string cannot be built from a null
    // pointer; later arguments keep their numbers.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    OSD_SET_ARGS(std::move(args));
}

void OSD_SET_ARGS(std::vector<std::string> args) { process_args() = std::move(args); }

int OSD_IARGC() {
    const auto n = static_cast<int>(process_args().size());
    return n > 0 ? n - 1 : 0;
}

void OSD_GETARG(int N, std::string& ARG) {
    const auto& args = process_args();
    if (N < 0 || N >= static_cast<int>(args.size())) {
        cfn::assign_field(ARG, "");
        return;
    }
    cfn::assign_field(ARG, args[static_cast<std::size_t>(N)]);
}

long long OSD_TIME() {
    // floor rounds down before the cast, which alone would round toward zero: -0.5 gives -1, not
    // 0.
    return static_cast<long long>(std::floor(vesk::clock().now_seconds()));
}

int OSD_GET_OS() { return kPlatform; }

int OSD_IOS(std::string_view NAME) {
    // The blank padding makes short names comparable: "ok" becomes "OK  ", while "OKAY" matches
    // nothing and gives -9999.
    std::string key = CFN_UPCASE(cfn::field(NAME, 4));
    if (key == "OK  ") return 0;
    if (key == "EOF ") return -1;
    return -9999;
}

int OSD_GETCWD(std::string& DIR) {
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    if (ec) {
        if (DIR.empty())
            DIR.clear();
        else
            DIR.assign(DIR.size(), ' ');
        return ec.value() != 0 ? ec.value() : EIO;
    }
    cfn::assign_field(DIR, p.string());
    return 0;
}

int OSD_CHDIR(std::string_view DIR) {
    const std::string name = OSD_FILENAME(DIR);
    // Without this test Linux would take "d:/run" as a relative path below the current folder.
    if (has_drive_letter(name)) return ENOENT;
    std::error_code ec;
    fs::current_path(name, ec);
    return ec.value();
}

bool OSD_DIREXISTS(std::string_view DIR) {
    const std::string name = OSD_FILENAME(DIR);
    if (name.empty() || has_drive_letter(name)) return false;
    std::error_code ec;
    return fs::is_directory(name, ec) && !ec;
}

void OSD_MKDIR(std::string_view DIR, int& IOS) {
    IOS = 0;
    const std::string name = OSD_FILENAME(cfn::field(DIR, 1024));
    if (OSD_DIREXISTS(name)) return;
    if (!name.empty() && !has_drive_letter(name)) {
        // No shell: a folder name is never handed to a command processor.
        std::error_code ec;
        fs::create_directories(name, ec);
    }
    // Success is judged by looking again, not by ec, so a folder that another process made in the
    // meantime counts. Empty and drive-letter names end here with -2.
    if (!OSD_DIREXISTS(name)) IOS = -2;
}

int OSD_RENAME(std::string_view FROM, std::string_view TO, int& IOS) {
    const std::string from = OSD_FILENAME(FROM);
    const std::string to = OSD_FILENAME(TO);
    if (has_drive_letter(from) || has_drive_letter(to)) {
        IOS = ENOENT;
        return IOS;
    }
    std::error_code ec;
    fs::rename(from, to, ec);
    IOS = ec.value();
    return IOS;
}

void OSD_S_FILENAME(std::string& FNAME) {
    int n = CFN_LENGTH(FNAME);
    // The blank keeps the field's size unchanged. Only one carriage return is replaced.
    if (n > 0 && FNAME[static_cast<std::size_t>(n - 1)] == '\r') {
        FNAME[static_cast<std::size_t>(n - 1)] = ' ';
        --n;
    }
    for (int i = 0; i < n; ++i) {
        char& c = FNAME[static_cast<std::size_t>(i)];
        if (is_path_separator(c)) c = kSeparator;
    }
}

std::string OSD_FILENAME(std::string_view FNAME) {
    std::string name(cfn::text(FNAME));
    OSD_S_FILENAME(name);
    // The second trim removes the blank left by a carriage return: "a.nc\r" becomes "a.nc " and
    // then "a.nc".
    return std::string(cfn::text(name));
}

void OSD_FSPLIT(std::string_view PATH, std::string& DIR, std::string& FILE) {
    const std::string_view text = cfn::text(PATH);
    const std::size_t sep = last_separator(text);
    if (sep == std::string_view::npos) {
        cfn::assign_field(DIR, "./");
        cfn::assign_field(FILE, text);
        return;
    }
    // The separators stay as written: "out\a.nc" has sep 3 and gives "out\" and "a.nc".
    cfn::assign_field(DIR, text.substr(0, sep + 1));
    cfn::assign_field(FILE, text.substr(sep + 1));
}

std::string OSD_BASENAME(std::string_view PATH, std::string_view SUFFIX) {
    std::string_view text = cfn::text(PATH);
    const std::string_view suffix = cfn::text(SUFFIX);
    // The suffix goes before the separator search, so it may itself contain one: "run/x" with "/x"
    // gives "run".
    if (!suffix.empty() && text.ends_with(suffix)) text.remove_suffix(suffix.size());
    const std::size_t sep = last_separator(text);
    return std::string(sep == std::string_view::npos ? text : text.substr(sep + 1));
}

int OSD_RINDEX(std::string_view STRING, std::string_view SUB) { return CFN_LINDEX(STRING, SUB); }
