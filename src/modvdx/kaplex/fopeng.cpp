/*
 * Opens a file on a unit after checking every argument, and ends in FOPERR when a check or the
 * open fails. The arguments are checked first, then the state of the file on disk, and an existing
 * file is removed only after that, just before the open. For a new file that exists, the privilege
 * decides between replacing it, stopping and asking the user, who may choose another name.
 * OpenCall carries the caller's arguments along so that any step can report them.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"
#include "vesk_clock.hpp"

namespace {

constexpr int kFopengMaxName = 132;
constexpr int kFopengRetries = 10;

// Holds the arguments as the caller gave them, as views, so it must not outlive the call. The
// report therefore shows the original name, not the converted or resolved one.
struct OpenCall {
    int IUNIT;
    std::string_view FILNAM, STATUS, TYPE;
    int IRECL;
    std::string_view PRIV;
    // Stays 0 until the first open, so a failed argument check is reported without a system
    // status.
    int ios = 0;

    [[noreturn]] void fail(std::string_view first, std::string_view second) const {
        MESSWRT(first, second);
        FOPERR(IUNIT, FILNAM, STATUS, TYPE, IRECL, PRIV, ios);
    }
};

// A new file's name is used exactly as built; an old one may differ in case
// from the name given.
bool exists_exactly(const std::string& name) {
    // With an error code the query does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code ec;
    return std::filesystem::is_regular_file(fio::normalize_path(name), ec);
}

// The file stays on disk as long as the caller needs it: a refused overwrite
// proposes numbered names until one is free, as the user decides.
std::string ask_overwrite(const OpenCall& call, std::string name, bool& remove_it) {
    bool toscr = true, tolog = false;
    int iunlog = 0;
    MESSINQ(toscr, tolog, iunlog);
    // Without the screen nobody can answer, so the run stops instead of choosing for the user.
    if (!toscr) call.fail("FOPENG", "Screen i/o disabled ; cannot ask overwrite permission");
    int refusals = 0;
    for (;;) {
        kaplex::screen_line(" File " + name + " already exists");
        std::string answer;
        for (;;) {
            ENTDCH("Overwrite (Y/N)", "N", answer);
            // The first character decides, in either case. Enter alone gives the default N;
            // anything other than Y or N asks again.
            const char c = answer.empty() ? ' ' : kaplex::upper(answer.substr(0, 1))[0];
            if (c == 'Y') {
                remove_it = true;
                return name;
            }
            if (c == 'N') break;
        }
        ++refusals;
        // EXTENS takes the size of this string as the room it may fill.
        std::string proposal(kFopengMaxName, ' ');
        char ext[8];
        // The remainder keeps the number to three digits. It is put on the caller's name, not on
        // the last one entered: "crop.dat" is offered as CROP.001, then CROP.002.
        std::snprintf(ext, sizeof ext, "%03d", refusals % 1000);
        EXTENS(call.FILNAM, ext, 0, proposal);
        std::string entered;
        ENTDCH("Enter new file name", kaplex::trimmed(proposal), entered);
        name = std::string(kaplex::trimmed(entered));
        if (name.empty()) name = std::string(kaplex::trimmed(proposal));
        FLNAME(name);
        // A name that is taken too goes round again, with the overwrite question now about that
        // file.
        if (!exists_exactly(name)) {
            remove_it = false;
            return name;
        }
    }
}

}  // namespace

void FOPENG(int IUNIT, std::string_view FILNAM, std::string_view STATUS, std::string_view TYPE, int IRECL,
            std::string_view PRIV) {
    OpenCall call{IUNIT, FILNAM, STATUS, TYPE, IRECL, PRIV};
    if (kaplex::len_trim(FILNAM) > kFopengMaxName) call.fail("ERROR in FOPENG", "File name too long for internal buffer");
    std::string name(kaplex::trimmed(FILNAM));
    FLNAME(name);
    if (IUNIT < 10 || IUNIT > 999) call.fail("ERROR in FOPENG", "Unit number is < 10 or > 999 !");
    if (fio::is_open(IUNIT))
        call.fail("ERROR in FOPENG: Unit number is already in use for file", fio::unit_name(IUNIT));

    const std::string status = kaplex::upper(STATUS.substr(0, 3));
    const bool readonly = status == "RDO";
    const bool old = status == "OLD" || readonly;
    // The length is tested as well because status holds just three letters: "OLDER" would
    // otherwise pass as OLD.
    if (kaplex::len_trim(STATUS) != 3 || !(old || status == "NEW")) call.fail("ERROR in FOPENG", "illegal file status");

    if (kaplex::len_trim(TYPE) != 2) call.fail("ERROR in FOPENG", "Illegal TYPE description");
    const std::string type = kaplex::upper(TYPE.substr(0, 2));
    char form = ' ';
    // The letter is searched in the whole of TYPE, so "FS" and "SF" mean the same.
    for (char f : {'F', 'U', 'B'})
        if (type.find(f) != std::string::npos) {
            form = f;
            break;
        }
    if (form == ' ') call.fail("ERROR in FOPENG", "No FORM specified");
    const bool direct = type.find('D') != std::string::npos;
    if (!direct && type.find('S') == std::string::npos) call.fail("ERROR in FOPENG", "No ACCESS specified");
    // No caller asks for it, and the unit of its record length is unsettled:
    // better refused than guessed.
    if (form == 'B') call.fail("ERROR in FOPENG", "Form B (binary) is not supported");
    // A sequential file must come with length 0, a direct one with at least 1.
    if ((!direct && IRECL != 0) || (direct && IRECL < 1))
        call.fail("ERROR in FOPENG", "Illegal record length for direct access file");

    const std::string priv = kaplex::upper(PRIV.substr(0, 3));
    if (old) {
        // A privilege on an old file is ignored with a warning; for a new file it is required even
        // if no file exists yet.
        if (kaplex::len_trim(PRIV) != 0) WARNING("FOPENG", "status OLD does not require a privilege");
    } else if (kaplex::len_trim(PRIV) != 3 || !(priv == "DEL" || priv == "NOD" || priv == "UNK")) {
        call.fail("ERROR in FOPENG", "illegal privilege");
    }

    if (name.empty()) call.fail("ERROR in FOPENG", "zero length file name");
    // The resolved name has to be in place before the checks for existence and for an open unit,
    // which both use it.
    if (old) name = fio::resolve_input_path(name);
    const bool exists = old ? fio::exists(name) : exists_exactly(name);
    // Tested before the removal below, so a file open on another unit is not deleted.
    if (exists && fio::unit_of(name) >= 0) call.fail("ERROR in FOPENG", "File is already open");
    if (old && !exists) call.fail("ERROR in FOPENG", "File does not exist");
    if (!old && exists) {
        bool remove_it = priv == "DEL";
        if (priv == "NOD") call.fail("ERROR in FOPENG", "Existing file cannot be deleted");
        // Returns either the same name with remove_it set, or a free name with nothing to remove.
        if (priv == "UNK") name = ask_overwrite(call, name, remove_it);
        if (remove_it) {
            std::error_code ec;
            // A removal that found nothing to delete also counts as a failure.
            if (!std::filesystem::remove(fio::normalize_path(name), ec) || ec)
                call.fail("ERROR in FOPENG", "Existing file cannot be deleted");
        }
    }

    fio::OpenSpec spec;
    spec.status = old ? fio::Status::Old : fio::Status::New;
    spec.form = form == 'F' ? fio::Form::Formatted : fio::Form::Unformatted;
    spec.access = direct ? fio::Access::Direct : fio::Access::Sequential;
    spec.action = readonly ? fio::Action::Read : fio::Action::ReadWrite;
    spec.shared = true;
    // Unformatted lengths are rounded up to a multiple of 4: 10 becomes 12, 8 stays 8. The 64-bit
    // arithmetic keeps a length near the int limit from overflowing.
    if (direct) spec.recl = form == 'F' ? IRECL : (static_cast<std::int64_t>(IRECL - 1) / 4 + 1) * 4;
    call.ios = fio::open(IUNIT, name, spec);
    // A file another program holds may come free in a moment.
    for (int retry = 0; call.ios != 0 && retry < kFopengRetries; ++retry) {
        // The waits grow from 0 to 9 seconds, 45 in all, before the open is given up.
        vesk::clock().sleep_seconds(retry);
        call.ios = fio::open(IUNIT, name, spec);
    }
    if (call.ios != 0) call.fail("ERROR in FOPENG", "system error while trying to open file");
}
