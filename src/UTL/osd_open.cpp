#include "osd_open.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "cfn_string.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"

namespace {

constexpr int kNameLen = 1024;
constexpr int kOptionLen = 256;
// Words are held in 16-character fields: a longer word is cut and then
// matches nothing.
constexpr int kOptionWordLen = 16;
constexpr std::string_view kSeps = " ,";

// Calls fn(word) for each option word of OPTIONS (upper-cased) until fn
// returns false.
template <class Fn>
void for_each_word(std::string_view OPTIONS, Fn&& fn) {
    std::string opts = cfn::field(OPTIONS, kOptionLen);
    CFN_S_UPCASE(opts);
    std::string word(kOptionWordLen, ' ');
    char sep = ' ';
    while (CFN_LENGTH2(opts, kOptionLen) > 0) {
        const std::string before = opts;
        CFN_PAR_EXT2(word, kOptionWordLen, opts, kOptionLen, kSeps, 2, sep);
        if (!fn(cfn::text(word))) return;
        // An unbalanced quote could leave the field as it was; stop rather
        // than loop.
        if (opts == before) return;
    }
}

}  // namespace

namespace osd_detail {

OpenRequest parse_open_options(std::string_view OPTIONS, int RECL) {
    OpenRequest r;
    fio::OpenSpec& s = r.spec;
    bool carriage_given = false;
    bool readonly = false;

    for_each_word(OPTIONS, [&](std::string_view w) {
        if (w == "NEW") s.status = fio::Status::New;
        else if (w == "OLD") s.status = fio::Status::Old;
        else if (w == "UNKNOWN") s.status = fio::Status::Unknown;
        else if (w == "FORMATTED") s.form = fio::Form::Formatted;
        else if (w == "UNFORMATTED") s.form = fio::Form::Unformatted;
        else if (w == "SEQUENTIAL") s.access = fio::Access::Sequential;
        else if (w == "APPEND") s.access = fio::Access::Append;
        else if (w == "DIRECT") s.access = fio::Access::Direct;
        else if (w == "LIST") { s.carriage = fio::CarriageControl::List; carriage_given = true; }
        else if (w == "NONE") { s.carriage = fio::CarriageControl::None; carriage_given = true; }
        else if (w == "FORTRAN") { s.carriage = fio::CarriageControl::Fortran; carriage_given = true; }
        else if (w == "REPLACE") r.replace = true;
        else if (w == "READONLY") readonly = true;
        else if (w == "SHARED") s.shared = true;
        // MPI/NOMPI are decided below; anything else is ignored.
        return true;
    });

    r.per_process = s.status == fio::Status::New || r.replace;
    for_each_word(OPTIONS, [&](std::string_view w) {
        if (w == "NOMPI") { r.per_process = false; return false; }
        if (w == "MPI") { r.per_process = true; return false; }
        return true;
    });

    if (!carriage_given)
        s.carriage = s.form == fio::Form::Unformatted ? fio::CarriageControl::None
                                                     : fio::CarriageControl::List;
    s.action = readonly ? fio::Action::Read : fio::Action::ReadWrite;
    if (s.access == fio::Access::Direct) {
        // The file layer takes bytes; an unformatted record is a whole number
        // of 4-byte words.
        s.recl = s.form == fio::Form::Unformatted ? (RECL / 4) * 4 : RECL;
    } else {
        s.recl = 0;
    }
    return r;
}

}  // namespace osd_detail

int OSD_OPEN2(int IU, int RECL, std::string_view FNAME, std::string_view OPTIONS) {
    const osd_detail::OpenRequest req = osd_detail::parse_open_options(OPTIONS, RECL);

    std::string name = cfn::field(FNAME, kNameLen);
    int nlen = CFN_LENGTH(name);
    name.resize(static_cast<std::size_t>(nlen));
    if (req.per_process) {
        VUV7MPIFNAME(name, nlen);
        name.resize(static_cast<std::size_t>(std::max(nlen, 0)));
    }

    if (req.replace) {
        // Exact name: an output name is never looked up case-insensitively.
        std::error_code ec;
        const std::string path = fio::normalize_path(name);
        if (std::filesystem::exists(path, ec)) {
            fio::OpenSpec del;
            del.status = fio::Status::Unknown;
            int rc = fio::open(IU, name, del);
            if (rc == 0) rc = fio::close(IU, true);
            if (rc != 0) vesk::stop(2, "Error deleting file " + path + ": " + fio::ios_text(rc));
        }
    }

    return fio::open(IU, name, req.spec);
}
