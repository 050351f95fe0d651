// The process-wide unit table, path handling, the fatal I/O report and the
// typed unformatted records.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fio_format.hpp"
#include "fio_input_place.hpp"
#include "fio_units.hpp"
#include "vesk_stop.hpp"

namespace fio {

namespace fs = std::filesystem;

// Keeps the process's table of open units and puts the free functions over it. An open turns the
// given name into a path, works out its canonical form, refuses a file in conflicting use and
// stores a Unit under its number; later calls look that Unit up. Errors come back as numbers that
// ios_text puts into words, and the fatal calls turn them into a stop that names the file and
// record. The typed record classes gather or hand out bytes and leave file access to the Unit.
std::string ios_text(int ios) {
    switch (ios) {
        case IOS_OK: return "no error";
        case IOS_EOF: return "end of file";
        case IOS_BAD_UNIT: return "invalid unit number";
        case IOS_IN_USE: return "file is open on another unit";
        case IOS_WRONG_ACCESS: return "operation not allowed for the way the file is open";
        case IOS_RECORD_OVERRUN: return "read past the end of the record";
        case IOS_BAD_RECORD: return "damaged unformatted record";
        case IOS_NO_RECORD: return "record does not exist";
        case IOS_BAD_RECL: return "direct access needs a positive record length";
        case IOS_RECORD_TOO_LONG: return "record too long";
        case IOS_ERR_FORMAT: return "error in format";
        case IOS_ERR_DATA: return "bad data";
        default: break;
    }
    if (ios > 0 && ios < 5000) return std::strerror(ios);
    return "I/O status " + std::to_string(ios);
}

// Owns the Unit objects and is the one place that adds or removes them. The map holds them and the
// index holds plain pointers to the same objects, so both must change together.
class UnitTable {
public:
    static UnitTable& get() {
        static UnitTable table;
        if (!table.started_) {
            table.started_ = true;
            table.connect_console();
        }
        return table;
    }

    // Gives null for a number with no unit. Numbers below 0 or from 65536 up are not indexed and
    // are searched in the map.
    Unit* find(int n) {
        if (n >= 0 && n < kIndexed) return static_cast<std::size_t>(n) < index_.size() ? index_[static_cast<std::size_t>(n)] : nullptr;
        auto it = units_.find(n);
        return it == units_.end() ? nullptr : it->second.get();
    }

    // A copy, ascending because the map sorts its keys, so a caller may open or close units while
    // it walks the list.
    std::vector<int> numbers() const {
        std::vector<int> n;
        n.reserve(units_.size());
        for (const auto& e : units_) n.push_back(e.first);
        return n;
    }

    void connect_console() {
        add_console(0, stderr, "stderr", Action::Write);
        add_console(5, stdin, "stdin", Action::Read);
        add_console(6, stdout, "stdout", Action::Write);
    }

    // An Old file opened read-write does not count as being written until a write has set
    // written_, so several units may hold it for reading in the meantime.
    static bool write_intent(const OpenSpec& s) {
        if (s.action == Action::Read) return false;
        if (s.action == Action::Write || s.access == Access::Append) return true;
        return s.status != Status::Old;
    }
    static bool write_intent(const Unit& u) { return u.written_ || write_intent(u.spec_); }

    int open(int n, const std::string& path, OpenSpec spec);
    // Closing a number that has no unit is no error and gives 0. The unit leaves the table even
    // when closing its file failed; the error is still returned.
    int close(int n, bool delete_file) {
        auto it = units_.find(n);
        if (it == units_.end()) return 0;
        // Must come before close_file: the record number may have to be counted from the file,
        // which needs the descriptor still open.
        keep_input_place(n, *it->second);
        int e = it->second->close_file(delete_file);
        units_.erase(it);
        index(n, nullptr);
        return e;
    }
    int unit_of(const std::string& canonical) const {
        for (const auto& [n, u] : units_)
            if (!u->is_console() && u->canonical_ == canonical) return n;
        return -1;
    }
    void flush_all() {
        for (auto& [n, u] : units_) u->flush();
        std::fflush(stdout);
        std::fflush(stderr);
    }
    // The first unit whose buffered output cannot be written, with the
    // error; 0 when every unit was flushed.
    int flush_all_checked(int& bad_unit) {
        for (auto& [n, u] : units_) {
            if (u->is_console()) continue;
            // Ends at the first failure, so units with higher numbers are not flushed by this
            // call.
            if (int e = u->flush()) {
                bad_unit = n;
                return e;
            }
        }
        return 0;
    }
    void close_all() {
        for (auto& [n, u] : units_) {
            keep_input_place(n, *u);
            u->close_file(false);
        }
        units_.clear();
        // The units are gone, so their pointers must go too. The index keeps its length, and
        // connect_console then fills 0, 5 and 6 again.
        index_.assign(index_.size(), nullptr);
        connect_console();
        std::fflush(stdout);
        std::fflush(stderr);
    }

    // Where the last input unit read (detail::last_input_unit) stood when it
    // was closed.
    InputPlace closed_input;
    // Does nothing unless n is the unit read last. Setting last_input_unit to 0 makes input_place
    // use the kept copy, so a file opened later under the same number is not mistaken for the one
    // that was read.
    void keep_input_place(int n, Unit& u) {
        if (n != detail::last_input_unit) return;
        closed_input = InputPlace{u.name(), u.record_number()};
        detail::last_input_unit = 0;
    }
    // While the unit read last is still open its place is worked out afresh; otherwise the place
    // kept at its close is given, which is empty when there was none.
    InputPlace input_place() {
        if (detail::last_input_unit == 0) return closed_input;
        auto it = units_.find(detail::last_input_unit);
        if (it == units_.end()) return closed_input;
        return InputPlace{it->second->name(), it->second->record_number()};
    }

    // The record a failed transfer on u concerns (0: none, or a stream).
    static long long failed_record(Unit& u) {
        if (u.spec_.access == Access::Stream) return 0;
        // With 7 good records behind it, a failed sequential read gives 8. A direct transfer keeps
        // the unit's own number.
        long long rec = u.record_number();
        // A failed sequential transfer concerns the record after the last good one.
        if (u.last_failed_ && u.last_op_ != Unit::LastOp::None && u.spec_.access != Access::Direct) ++rec;
        return rec > 0 ? rec : 0;
    }

    // Builds, for example, "Error reading file a.txt, record 8: bad data". The record is left out
    // when failed_record gives 0, and a unit without a transfer yet gets "Error on file".
    static std::string describe(Unit& u, const std::string& what) {
        std::string verb = u.last_op_ == Unit::LastOp::Read    ? "reading"
                           : u.last_op_ == Unit::LastOp::Write ? "writing"
                                                               : "on";
        std::string msg = "Error " + verb + " file " + u.name();
        if (const long long rec = failed_record(u); rec > 0) msg += ", record " + std::to_string(rec);
        return msg + ": " + what;
    }

private:
    void add_console(int n, std::FILE* f, const char* name, Action action) {
        if (units_.count(n) != 0) return;
        OpenSpec spec;
        spec.status = Status::Old;
        spec.action = action;
        // A console unit has a C stream in place of a descriptor (-1) and an empty canonical name,
        // which is why the searches by file pass over console units.
        add(n, std::make_unique<Unit>(Unit::Key{}, n, name, std::string{}, spec, -1, f));
    }

    void add(int n, std::unique_ptr<Unit> u) {
        // The pointer must be taken before the move below empties u. It stays good while the map
        // owns the object, since moving a unique_ptr does not move the Unit.
        index(n, u.get());
        units_[n] = std::move(u);
    }
    // Units of the usual numbers are found by index: lines are written
    // and read by unit number, one lookup each, and a search of the table
    // was much of the cost of a short line.
    static constexpr int kIndexed = 1 << 16;
    void index(int n, Unit* u) {
        if (n < 0 || n >= kIndexed) return;
        const auto i = static_cast<std::size_t>(n);
        if (i >= index_.size()) {
            // Clearing a slot beyond the end needs no work: find already gives null there.
            if (u == nullptr) return;
            index_.resize(i + 1, nullptr);
        }
        index_[i] = u;
    }

    std::map<int, std::unique_ptr<Unit>> units_;
    // Slot n points to unit n or is null; it grows to the highest number opened below kIndexed and
    // owns nothing.
    std::vector<Unit*> index_;
    bool started_ = false;
    // Counts opens and is not reset by close_all, so a connection number is not used twice. That
    // lets cut_back tell a reopened file from the one whose length it kept.
    std::uint64_t connections_ = 0;
};

namespace {

// The canonical form of a folder that exists, by its absolute name. A name's
// canonical form is worked out once per folder: it is the folder's followed by
// the file name, unless the file is a symbolic link. Folders that do not exist
// are not kept (one made later is looked at again), and a relative name made
// absolute changes with the working folder. Plain strings: the path objects'
// splitting into components cost more than the rest of an open.
const std::string* canonical_folder(const std::string& absolute) {
    static std::unordered_map<std::string, std::string> known;
    if (auto it = known.find(absolute); it != known.end()) return &it->second;
    std::error_code ec;
    fs::path c = fs::canonical(fs::path(absolute), ec);
    if (ec) return nullptr;
    // The returned pointer stays valid as more folders are added, because an unordered_map does
    // not move its elements when it grows.
    return &known.emplace(absolute, c.string()).first->second;
}

// The canonical form by the folder's, or an empty string where it cannot be
// had that way.
std::string canonical_by_folder(const std::string& name) {
    if (name.empty()) return {};
    std::string abs;
    if (name.front() == '/') {
        abs = name;
    } else {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
        abs = cwd;
        if (abs.back() != '/') abs += '/';
        abs += name;
    }
    const std::size_t slash = abs.rfind('/');
    const std::string_view file = std::string_view(abs).substr(slash + 1);
    // A name that ends in a slash, "." or ".." has no file part to put after the folder, so it is
    // left to the slower way in canonical_of.
    if (file.empty() || file == "." || file == "..") return {};
    struct stat st {};
    // A file that does not exist yet counts as plain, so a name about to be created gets its
    // canonical form here as well. Symbolic links are refused, because their target may lie in
    // another folder.
    const bool plain = ::lstat(abs.c_str(), &st) == 0 ? !S_ISLNK(st.st_mode) : errno == ENOENT || errno == ENOTDIR;
    if (!plain) return {};
    // For "/a.txt" the slash is at 0 and the cut would give an empty name, so the root is named
    // outright.
    const std::string* dir = canonical_folder(slash == 0 ? std::string("/") : abs.substr(0, slash));
    if (dir == nullptr) return {};
    std::string c = *dir;
    if (c.back() != '/') c += '/';
    c += file;
    return c;
}

// Tries the kept folders first, then the library, which also follows links and accepts missing
// parts. If that fails, the name is only tidied as text, or returned as given when it cannot be
// made absolute.
std::string canonical_of(const std::string& name) {
    if (std::string c = canonical_by_folder(name); !c.empty()) return c;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(name), ec);
    if (ec) return name;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal().string() : c.string();
}

int open_scratch(std::string& name) {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string tmpl = (dir / "veskflux_scratch_XXXXXX").string();
    // mkostemp writes the name it chose over the X's, so it needs a writable copy ending in a zero
    // byte. It also creates the file, and name is set only when that worked.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd >= 0) name = buf.data();
    return fd;
}

}  // namespace

int UnitTable::open(int n, const std::string& path, OpenSpec spec) {
    if (n < 0) return IOS_BAD_UNIT;

    // Fortran rule: opening a connected unit first closes its file.
    close(n, false);
    // Checked after the close above, so a refused open still leaves the number without its former
    // file.
    if (spec.access == Access::Direct && spec.recl <= 0) return IOS_BAD_RECL;

    std::string name;
    std::string canonical;
    if (spec.status != Status::Scratch) {
        name = normalize_path(path);
        if (name.empty()) return ENOENT;
        // Files that must exist, or are only read, may be found under another case. A file that
        // may be created keeps the spelling given.
        if (spec.status == Status::Old || spec.action == Action::Read) name = resolve_input_path(name);
        canonical = canonical_of(name);
        const bool writing = write_intent(spec);
        // Several units may read one file, but a conflict arises as soon as either side means to
        // write. Unit n itself was closed above and cannot clash with its own former file.
        for (const auto& [m, u] : units_) {
            if (!u->is_console() && u->canonical_ == canonical && (writing || write_intent(*u))) return IOS_IN_USE;
        }
    }

    int fd = -1;
    if (spec.status == Status::Scratch) {
        // A scratch file is written and read back, so the action asked for is overridden.
        spec.action = Action::ReadWrite;
        fd = open_scratch(name);
        if (fd < 0) return errno != 0 ? errno : EIO;
        canonical = canonical_of(name);
    } else {
        int create = 0;
        switch (spec.status) {
            case Status::Old: create = 0; break;
            // O_EXCL makes the open fail with EEXIST when the file is already there.
            case Status::New: create = O_CREAT | O_EXCL; break;
            case Status::Unknown: create = O_CREAT; break;
            case Status::Replace: create = O_CREAT | O_TRUNC; break;
            case Status::Scratch: break;
        }
        // Read-write is wanted even for write-only units: backspacing a text
        // file reads it.
        const int mode = spec.action == Action::Read ? O_RDONLY : O_RDWR;
        fd = ::open(name.c_str(), mode | create | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            // A second attempt overwrites errno; the first error is kept so that the refusal
            // reported is that of the open really wanted.
            const int first = errno;
            if (spec.action == Action::ReadWrite && (spec.status == Status::Old || spec.status == Status::Unknown)) {
                // An existing file the user may only read: take what is granted.
                fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) spec.action = Action::Read;
            } else if (spec.action == Action::Write) {
                // Write-only access is taken as a last resort; create is passed again because the
                // file may still have to be made.
                fd = ::open(name.c_str(), O_WRONLY | create | O_CLOEXEC, 0666);
            }
            if (fd < 0) errno = first;
        }
        if (fd < 0) return errno != 0 ? errno : EIO;
        struct stat st {};
        // A folder can be opened for reading without an error, so it has to be turned away here.
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            int e = S_ISDIR(st.st_mode) ? EISDIR : (errno != 0 ? errno : EIO);
            ::close(fd);
            return e;
        }
        // A file opened as it stood keeps the name found above; one the open
        // may have made is looked at again.
        if (spec.status != Status::Old) canonical = canonical_of(name);
    }

    auto u = std::make_unique<Unit>(Unit::Key{}, n, name, canonical, spec, fd, nullptr);
    // The group is fixed at the open: whichever UnitGroup is in force now decides which
    // keep_lengths call later covers this file.
    u->group_ = current_unit_group();
    u->connection_ = ++connections_;
    if (spec.access == Access::Append) {
        struct stat st {};
        // Writing starts at the file's present end. The records already there have not been
        // counted, so the record number is known only for an empty file; otherwise record_number
        // counts them when first asked.
        if (::fstat(fd, &st) == 0) u->base_ = static_cast<std::int64_t>(st.st_size);
        u->records_known_ = u->base_ == 0;
    }
    // A sequential write into an existing file cuts off what follows it.
    u->check_truncate_ = spec.access == Access::Sequential;
    add(n, std::move(u));
    return 0;
}

// ---------------------------------------------------------------------------

int open(int unit, const std::string& path, const OpenSpec& spec) {
    return UnitTable::get().open(unit, path, spec);
}

int close(int unit, bool delete_file) { return UnitTable::get().close(unit, delete_file); }

InputPlace last_input_place() { return UnitTable::get().input_place(); }

// Both halves must be cleared: with last_input_unit alone at 0, input_place would fall back on the
// place kept at an earlier close.
void forget_input_place() {
    UnitTable& t = UnitTable::get();
    detail::last_input_unit = 0;
    t.closed_input = InputPlace{};
}

bool is_open(int unit) { return UnitTable::get().find(unit) != nullptr; }

std::vector<int> open_units() { return UnitTable::get().numbers(); }

Unit* find_unit(int unit) { return UnitTable::get().find(unit); }

// Compares a count with the file's length in bytes: 101 items of at least one byte cannot lie in a
// file of 100 bytes. A closed unit or a length that cannot be had gives false. Asking for the size
// also flushes output still waiting in the buffer.
bool count_beyond_file(int unit, long long count) {
    Unit* u = UnitTable::get().find(unit);
    std::int64_t bytes = 0;
    return u != nullptr && u->size(bytes) == 0 && count > bytes;
}

namespace {
std::map<int, std::string>& unit_sources() {
    static std::map<int, std::string> sources;
    return sources;
}
}  // namespace

// The text is kept by number, whether or not the unit is open, and a later note replaces it. It is
// added to the message when unit() finds the number closed.
void note_unit_source(int unit, const std::string& source) { unit_sources()[unit] = source; }

// For callers that need an open unit: a closed one ends in a stop, so the reference returned is
// never to a null pointer. The reference is good until the unit is closed or its number is opened
// again.
Unit& unit(int n) {
    Unit* u = UnitTable::get().find(n);
    if (u == nullptr) {
        const auto& sources = unit_sources();
        const auto at = sources.find(n);
        vesk::stop(2, "Error on unit " + std::to_string(n) + ": unit is not open" +
                          (at == sources.end() ? std::string() : " (" + at->second + ")"));
    }
    return *u;
}

std::string unit_name(int unit) {
    Unit* u = UnitTable::get().find(unit);
    return u ? u->name() : std::string{};
}

namespace {
std::string looked_up(const std::string& path, Lookup lookup) {
    std::string name = normalize_path(path);
    // An exact lookup skips the search by case, so "A.txt" does not find "a.txt" on a file system
    // that tells them apart.
    if (name.empty() || lookup == Lookup::Exact) return name;
    return resolve_input_path(name);
}
}  // namespace

// Gives -1 both for a blank name and for a file no unit holds. Canonical forms are compared, so
// "x/../a.txt" finds the unit opened as "a.txt" when folder x exists and is no link.
int unit_of(const std::string& path, Lookup lookup) {
    const std::string name = looked_up(path, lookup);
    if (name.empty()) return -1;
    return UnitTable::get().unit_of(canonical_of(name));
}

bool exists(const std::string& path, Lookup lookup) {
    const std::string name = looked_up(path, lookup);
    if (name.empty()) return false;
    std::error_code ec;
    auto st = fs::status(name, ec);
    // Links are followed, and a folder does not count as an existing file.
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

void flush_all() { UnitTable::get().flush_all(); }

void close_all() { UnitTable::get().close_all(); }

namespace {
int g_listing_unit = 0;
}  // namespace

void set_listing_unit(int unit) { g_listing_unit = unit; }
int listing_unit() { return g_listing_unit; }

void flush_all_or_stop() {
    int bad = 0;
    if (int e = UnitTable::get().flush_all_checked(bad)) fatal(bad, e);
}

void close_or_stop(int unit) {
    Unit* u = UnitTable::get().find(unit);
    if (u == nullptr) return;
    // Copied first, because close destroys the unit and the message below still needs its name.
    const std::string name = u->name();
    if (int e = close(unit)) vesk::stop(2, "Error closing file " + name + ": " + ios_text(e));
}

void write_line(int unit, std::string_view text) { write_line(fio::unit(unit), text); }

void write_line(Unit& unit, std::string_view text) {
    if (int e = unit.write_record(text)) fatal(unit.number(), e);
}

void write_line(Unit& unit, const FieldRecord& record) {
    if (int e = unit.write_record(record.view(), record.line_ends())) fatal(unit.number(), e);
}

void fatal(int unit, const std::string& what) {
    Unit* u = UnitTable::get().find(unit);
    if (u == nullptr) vesk::stop(2, "Error on unit " + std::to_string(unit) + ": " + what);
    // The file and record are passed beside the text as well, from the same failed_record that
    // describe uses.
    vesk::stop(2, UnitTable::describe(*u, what), {u->name(), UnitTable::failed_record(*u)});
}

void fatal(int unit, int ios) { fatal(unit, ios_text(ios)); }

// ---------------------------------------------------------------------------
// Paths

std::string normalize_path(std::string path) {
    // Kept for the message, which shows the name as the user gave it, before blanks and
    // backslashes are changed.
    const std::string given = path;
    while (!path.empty() && (path.back() == ' ' || path.back() == '\0' || path.back() == '\r')) path.pop_back();
    std::replace(path.begin(), path.end(), '\\', '/');
    // Tested after the backslashes were turned, so "C:", "C:/a" and "C:\a" all stop here, while
    // "C:a" passes as an ordinary name.
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        (path.size() == 2 || path[2] == '/'))
        vesk::stop(2, "File name with a drive letter is not supported: " + given);
    return path;
}

namespace {

std::string fold(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace

// Walks the name part by part and takes the spelling found on disk. For "Data/Grid.txt" with
// "data/grid.TXT" on disk, "Data" is not found, the scan gives "data", and the next round gives
// "data/grid.TXT".
std::string resolve_input_path(const std::string& given) {
    const std::string path = normalize_path(given);
    if (path.empty()) return path;
    // Plain system calls on strings: a folder of a partitioned run holds the
    // rasters of every process, and a path object per entry cost most of a scan.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return path;

    // An empty start means the working folder, so a relative name stays relative in the result.
    std::string cur = path.front() == '/' ? "/" : "";
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string comp = path.substr(i, j - i);
        i = j + 1;
        // Doubled or closing slashes give empty parts, which are passed over.
        if (comp.empty()) continue;
        std::string cand = join(cur, comp);
        if (::stat(cand.c_str(), &st) == 0) {
            cur = std::move(cand);
            continue;
        }
        // Several names may differ only in case; take the first in order so the
        // choice does not depend on the folder's listing order.
        const std::string want = fold(comp);
        std::string best;
        bool found = false;
        if (DIR* d = ::opendir(cur.empty() ? "." : cur.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string_view nm = e->d_name;
                // Folding works byte by byte and keeps the length, so names of another length are
                // dropped before the costlier comparison.
                if (nm == "." || nm == ".." || nm.size() != want.size()) continue;
                if (fold(std::string(nm)) == want && (!found || nm < best)) {
                    best = nm;
                    found = true;
                }
            }
            ::closedir(d);
        }
        // One part without a match ends the search, and the whole name comes back as given, not
        // half replaced, so that a later error shows the user's own spelling.
        if (!found) return path;
        cur = join(cur, best);
    }
    return cur;
}

// ---------------------------------------------------------------------------
// Typed unformatted records

void URecordWriter::append(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::byte*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
}

// Fills exactly len bytes, as a Fortran character item: "AB" with len 4 gives "AB" and two blanks,
// and "ABCDE" gives "ABCD".
URecordWriter& URecordWriter::put_text(std::string_view text, std::size_t len) {
    const std::size_t k = std::min(len, text.size());
    append(text.data(), k);
    bytes_.insert(bytes_.end(), len - k, std::byte{' '});
    return *this;
}

URecordWriter& URecordWriter::put_bytes(std::span<const std::byte> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

int URecordWriter::write(int unit) const { return fio::unit(unit).write_unformatted(bytes_); }

int URecordWriter::write_direct(int unit, std::int64_t rec) const {
    return fio::unit(unit).write_direct(rec, bytes_);
}

int URecordWriter::write_stream(int unit) const { return fio::unit(unit).stream_write(bytes_); }

int URecordReader::read(int unit) {
    next_ = 0;
    int e = fio::unit(unit).read_unformatted(bytes_);
    // Nothing of a failed read is kept, so later gets cannot hand out bytes of a partial or
    // earlier record.
    if (e != 0) bytes_.clear();
    return e;
}

int URecordReader::read_direct(int unit, std::int64_t rec) {
    next_ = 0;
    Unit& u = fio::unit(unit);
    // The read fills the span it is given, so the buffer must have the record length beforehand. A
    // negative length becomes 0; cast as it is, it would ask for a huge buffer.
    bytes_.resize(static_cast<std::size_t>(std::max<std::int64_t>(u.recl(), 0)));
    int e = u.read_direct(rec, bytes_);
    if (e != 0) bytes_.clear();
    return e;
}

// A stream has no record marks, so the caller must say how many bytes to fetch; the gets then take
// them apart as for a record.
int URecordReader::read_stream(int unit, std::size_t n) {
    next_ = 0;
    bytes_.resize(n);
    int e = fio::unit(unit).stream_read(bytes_);
    if (e != 0) bytes_.clear();
    return e;
}

int URecordReader::take(void* p, std::size_t n) {
    // Checked before anything moves: a refused take leaves both the target and the position as
    // they were.
    if (n > remaining()) return IOS_RECORD_OVERRUN;
    if (n > 0) std::memcpy(p, bytes_.data() + next_, n);
    next_ += n;
    return 0;
}

int URecordReader::get_text(std::string& text, std::size_t len) {
    if (len > remaining()) return IOS_RECORD_OVERRUN;
    text.assign(reinterpret_cast<const char*>(bytes_.data() + next_), len);
    next_ += len;
    return 0;
}

int URecordReader::skip(std::size_t nbytes) {
    if (nbytes > remaining()) return IOS_RECORD_OVERRUN;
    next_ += nbytes;
    return 0;
}

// ---------------------------------------------------------------------------

int UnitRecordSource::next_record(std::string& line) { return fio::unit(unit_).read_record(line); }

// Works for a unit that is not open too, where next_record would stop, so a message can still name
// its source.
std::string UnitRecordSource::source_name() const {
    Unit* u = find_unit(unit_);
    return u ? u->name() : "unit " + std::to_string(unit_);
}

long long UnitRecordSource::record_number() const {
    Unit* u = find_unit(unit_);
    return u ? u->record_number() : 0;
}

}  // namespace fio
