#pragma once
// Output helpers of the unsaturated-zone model: lines to the info log, to the
// console (all processes or the master only), numbered messages with their
// counters, edit-list formatting of single values, and the process stop.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"

namespace vdx {

// One value written with an edit descriptor, e.g. fmt1("F8.2", tiac).
std::string fmt1(std::string_view desc, const fio::FValue& v);
// A list-directed line: one blank before the text.
inline std::string ld(std::string_view text) { return " " + std::string(text); }

// A line to the info log (LUNINFO); nothing when the log is not open, since
// many error paths close it before they return.
void log_line(std::string_view text);
// A record of one integer field Iw (the edit fmt1 makes) to the unit when it
// is open: for lists of a number per line, without an edit list per line.
void int_line(int unit, std::int64_t value, int w);
// The same records for a run of lines to one unit, found once for the run:
// nothing when the unit is not open. Nothing else may go to the unit while
// the run writes.
class IntLines {
public:
    explicit IntLines(int unit);
    void operator()(std::int64_t value, int w);

private:
    fio::Unit* unit_ = nullptr;
    fio::FieldRecord rec_;
};
void log_flush();
void log_close();
// A line to another unit of the model when it is open.
void unit_line(int unit, std::string_view text);
// A console line on every process.
void con_line(std::string_view text);
// A console line on the master process only.
void master_line(std::string_view text);
// The error return of the table readers: TEXT to LOGUNIT and the reason of
// the stop (stop_reason), which the console shows once when the model
// stops; LOGUNIT closed, IERR set to -1.
void error_return(int LOGUNIT, const std::string& text, int& IERR);

// Counts a numbered message: kind 'I', 'W' or 'E', number 1..100.
void count_msg(char kind, int number);
// Writes a numbered message to the info log: an empty line, the header label
// with one blank and the first text, and each further text after 20 blanks.
void msg_lines(std::string_view label, std::string_view first, std::initializer_list<std::string> further = {});

// The "RealTime:" block of the info log (empty line, date line, empty line).
void log_realtime();

// The weather input of the latest step, for a stop over that step: "file
// mete_svat.inp, record 366" (or "records 365 to 366"), or the file alone
// where the records are not known.
std::string mete_step_place();

// Stops the run over a value that is no finite number in the balance of
// WHAT (a column or unit and the step): the console and the info log say so
// and name the step's weather input, which carries what comes into the
// columns from outside; then the process ends as KILL_PROCESS(0) ends it.
[[noreturn]] void stop_non_finite(const std::string& what);

// The reason of a stop of the model as its user reads it: the input file,
// the line and the value as written, and what is wrong with it. Written to
// the info log at once (many error paths close the log before the model
// stops); the stop of the process (KILL_PROCESS) shows it on the console,
// once however many processes meet it. A reader that lists every record it
// rejects gives each: the console shows the first, the log keeps them all.
void stop_reason(const std::string& text);
// The text of a refused record of an input file: "Error reading file
// FILE, line LINE: WHAT".
std::string input_fault(std::string_view file, long long line, std::string_view what);
// The same for a value of that record that is no number: WHAT names the
// field, VALUE is the field as written ("the area \"1x000.0\" (columns
// 11-20) is no number").
std::string bad_value(std::string_view file, long long line, std::string_view what, std::string_view value);
// The refusal of the record LINE of FILE that the format FMT does not read:
// names the first field that does not (NAMES holds a name per item of the
// format), its columns and its text as written ("Error reading file
// area_svat.inp, line 3: the area \"1x000.0\" in columns 11-20 is no
// number"); empty when every field reads.
std::string record_fault(std::string_view file, long long line, std::string_view record, std::string_view fmt,
                         std::initializer_list<const char*> names);
std::string record_fault(std::string_view file, long long line, std::string_view record, std::string_view fmt,
                         const std::vector<std::string>& names);
// The reason the stop will show; empty when none was given.
const std::string& pending_stop_reason();
// Forgets the reasons given so far (a new start of the model).
void clear_stop_reason();

// Stops the process for an error code of the model: writes the kind of stop
// and the reason given (stop_reason), and ends with status 9. Never returns.
[[noreturn]] void KILL_PROCESS(int ICODE);

}  // namespace vdx
