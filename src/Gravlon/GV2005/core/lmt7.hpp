#pragma once
// The flow-transport link file: the file the outside transport model reads
// after every time step (saturated thickness, face flows, storage, the flows
// of the constant-head cells and of the boundary packages). LMT7BAS7 reads
// the link input once per grid, opens the file and writes its header; the
// writers of the flow and boundary packages append their record groups
// through the record forms below, unformatted or formatted.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "vuv7mpi_partition.hpp"

// Reads the link input of the grid (unit of "LMT6" in the package-type table
// KEYS), checks the unit and name, opens the link file and writes its
// header; sets the all-steady flag, link unit (0: no link file) and format
// flag. The input is read on the first call only: a run repeated in the same
// process keeps the settings and writes the file again from its start.
void LMT7BAS7(int INAMUN, std::span<const std::string> KEYS, int& ILNKSS, int& ILNKUN, int& ILNKFM, int IGRID,
              const vuv7mpi::Partition& PART = vuv7mpi::Partition::of_run());

// The step notice of the listing, before the groups of a step.
void LMT7STEPNOTICE(int IOUT, int ILNKUN, int KSTP, int KPER);

namespace lmt7 {

// Forgets the link input read for the grid and the link file opened for
// it, so that the next LMT7BAS7 of the grid reads its input again, as the
// first call of a fresh process does (a program that tries many link inputs
// in one process).
void forget_input(int igrid);

// Where and how the groups of a step go.
struct Link {
    int fmt = 0;   // 0 unformatted, 1 formatted, other: compute only
    int unit = 0;  // link unit
    int kstp = 1;  // time step within the period
    int kper = 1;  // stress period
};

// One record of the link file, built item by item and written whole.
class Record {
public:
    explicit Record(const Link& link) : link_(link) {}
    Record& i(int v);
    Record& f(float v);
    Record& d(double v);
    // A character item of exactly WIDTH characters, blank-filled.
    Record& a(std::string_view text, std::size_t width);
    void write();

private:
    const Link& link_;
    std::vector<std::byte> bytes_;
    std::string text_;
};

// The group header: period, step, extents, the 16-character label and, in
// list groups (COUNT >= 0), the entry count.
void group_header(const Link& link, const GLOBAL::GLOBAL_DATA& G, std::string_view label, int count = -1);
// A whole-array record of 8-byte reals, column fastest.
void real_record(const Link& link, std::span<const double> values);
// A record of 4-byte integers.
void int_record(const Link& link, std::span<const int> values);

// The settings read from the link input (exposed for the tests of the
// reader).
struct Settings {
    std::string name;            // link-file name (before the per-process rule)
    int unit = 333;
    int fmt = 0;
    long long unit_line = 0;     // line of OUTPUT_FILE_UNIT, 0 for the default
    long long name_line = 0;     // line of OUTPUT_FILE_NAME, 0 for the default
};

// The default name of the link file for an input file name: its extension
// (of the file name only, not of a folder) replaced by ".FTL".
std::string default_name(const std::string& input_name);

}  // namespace lmt7
