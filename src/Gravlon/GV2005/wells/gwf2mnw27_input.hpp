#pragma once
// What the input sources of the multi-node wells share: the readers of the
// package file, the listing helpers and the head-limit records.
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2mnw27.hpp"

namespace mnw2_input {

// One free-format read of the unit; a short or bad record stops the run
// naming the file and record.
void mnw2_read(int in, const std::vector<fio::FTarget>& targets);

// The next record of the unit as text (for records read twice).
std::string mnw2_record(int in);

// One free-format read of a record already taken as text.
void mnw2_read_text(int in, const std::string& text, const std::vector<fio::FTarget>& targets);

// The loss type of its name (NONE, THIEM, SKIN, GENERAL, SPECIFYCWC), or -1.
int loss_code(const std::string& word);

// The well-level loss values; a value that does not apply to every node is
// read per node or interval.
struct WellLoss {
    double rw = 0, rskin = 0, kskin = 0, b = 0, c = 0, p = 0, cwc = 0;
};

// A constrained well's cut-off switch and rate limits, as read.
struct Limits {
    int qcut = 0;
    double fmn = 0, fmx = 0;
};

// Hlim, QCUT and, with a cut-off, its two limits of well w: echoed under
// the heading and kept in the well's table.
Limits read_limits(int in, int iout, GWFMNW2MODULE::GWFMNW2MODULE_DATA& D, int w, const char* heading);

// Writes the message and stops the run with the stop text.
[[noreturn]] void fail(int iout, const std::string& message, const std::string& stoptext);

// The definitions of all wells, read in stress period 1.
void read_definitions(int in, GLOBAL::GLOBAL_DATA& G, GWFMNW2MODULE::GWFMNW2MODULE_DATA& D);

}  // namespace mnw2_input
