#pragma once
// What the series files' writer (vesk_tseries.cpp) and their merge at the end
// of a transient simulation (vesk_tseries_merge.cpp) share.
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "tsvar.hpp"

namespace ts_detail {

// An integer logical of a file: true when its lowest bit is set.
bool ts_is_true(int v);
// Without leading and trailing blanks and tabs.
std::string ts_trim(const std::string& s);
// The console of every process.
void ts_say(const std::string& text);
// The error form of the message routine; stops the run.
[[noreturn]] void ts_error(const std::string& text);
// The measurement files in use.
int ts_nfiles();
// One record of unit iu; a missing record is a fatal read error of the file.
std::string ts_read_line(int iu);
// One record to unit iu; a failed write is fatal.
void ts_write(int iu, const std::string& text);
std::string ts_fmt(const char* format, const std::vector<fio::FValue>& values);
// The process's part of a file name ("" in a serial run).
std::string ts_suffix();
// The folder part of FNAME, its separator included ("" without one).
std::string ts_dir(const std::string& fname);
// The file of this process's computed heads of the transient points.
std::string ts_collect_name(const std::string& folder);

// Reads the measured series SNAME through, as the merge at the end of a
// transient simulation reads it, and stops naming the file and record at a
// record that does not read, holds another number of values than the header
// has columns, gives a date that is none, or a date no later than the
// record before (status 2).
void ts_check_series(const std::string& sname);
// Stops naming both lines when two points of T have one ID (compared
// whatever the case): their series would go to one file. RECORDS holds the
// record of each point in the point file.
void ts_check_ids(const TSVAR::TSFILE& t, const std::vector<long long>& records);

// Transient, end of the simulation: the collect file merged with each
// point's measured series into one location file per point.
void ts_merge(const std::string& folder, double HNOFLO);

}  // namespace ts_detail
