/*
 * Turns messages into lines for the info log, other units and the console, and carries the reason
 * of a stop from where it is found to where the process ends. Log output runs through log_line and
 * unit_line, which drop text for a unit that is not open, so callers need not test first. Fault
 * texts are built by input_fault, bad_value and record_fault, which only return strings.
 * stop_reason logs such a text and keeps the first one in a process-wide record. KILL_PROCESS
 * takes that record last, after the units are flushed, and hands it to the stop.
 */
#include "tvk_msg.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "fio_field_fault.hpp"
#include "fio_units.hpp"
#include "tvk_data.hpp"
#include "vesk_clock.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

// The descriptor comes without parentheses: "F8.2" is looked up as the format "(F8.2)".
std::string fmt1(std::string_view desc, const fio::FValue& v) {
    std::string f = "(" + std::string(desc) + ")";
    return fio::format_string(fio::cached_format(f), {v});
}

void log_line(std::string_view text) { unit_line(tvkctrl().LUNINFO, text); }

namespace {

void put_int(fio::Unit& unit, fio::FieldRecord& rec, std::int64_t value, int w) {
    rec.start(unit).i(value, w);
    rec.put();
}

}  // namespace

void int_line(int unit, std::int64_t value, int w) {
    if (unit <= 0 || !fio::is_open(unit)) return;
    static fio::FieldRecord rec;
    put_int(fio::unit(unit), rec, value, w);
}

// The unit is looked up here only, so one opened later is not picked up by this object, and the
// unit has to stay open as long as lines are written through it.
IntLines::IntLines(int unit) {
    if (unit > 0 && fio::is_open(unit)) unit_ = &fio::unit(unit);
}

void IntLines::operator()(std::int64_t value, int w) {
    if (unit_ != nullptr) put_int(*unit_, rec_, value, w);
}

void unit_line(int unit, std::string_view text) {
    if (unit > 0 && fio::is_open(unit)) fio::write_line(unit, text);
}

void log_flush() {
    int u = tvkctrl().LUNINFO;
    if (u > 0 && fio::is_open(u)) fio::unit(u).flush();
}

// LUNINFO keeps its number after the close; later log lines are held back by the open test in
// unit_line.
void log_close() {
    int u = tvkctrl().LUNINFO;
    if (u > 0) fio::close(u);
}

void con_line(std::string_view text) { fio::write_line(6, text); }

void master_line(std::string_view text) {
    if (VUV7MPIMASTERWRITE()) con_line(text);
}

void error_return(int LOGUNIT, const std::string& text, int& IERR) {
    stop_reason(text);
    // stop_reason has already written the text to LUNINFO, so a LOGUNIT that is the info log
    // itself would get it twice. The close has to follow both writes.
    if (LOGUNIT != tvkctrl().LUNINFO) unit_line(LOGUNIT, text);
    if (LOGUNIT > 0 && fio::is_open(LOGUNIT)) fio::close(LOGUNIT);
    IERR = -1;
}

void count_msg(char kind, int number) {
    // The counter arrays have 101 elements with index 0 unused; a number outside 1..100 is dropped
    // uncounted. Any kind other than 'I' and 'W' counts as an error.
    if (number < 1 || number > 100) return;
    auto& m = msgcnt();
    if (kind == 'I') ++m.MSGCNTI[number];
    else if (kind == 'W') ++m.MSGCNTW[number];
    else ++m.MSGCNTE[number];
}

void msg_lines(std::string_view label, std::string_view first, std::initializer_list<std::string> further) {
    log_line("");
    log_line(std::string(label) + " " + std::string(first));
    for (const auto& t : further) log_line(std::string(20, ' ') + t);
}

void log_realtime() {
    double now = vesk::clock().now_seconds();
    std::time_t secs = static_cast<std::time_t>(std::floor(now));
    // The fraction is cut, not rounded, so it cannot reach 1000: 12.5 s gives second 12 and 500
    // ms.
    int ms = static_cast<int>((now - std::floor(now)) * 1000.0);
    std::tm tmv{};
    localtime_r(&secs, &tmv);
    char buf[64];
    std::snprintf(buf, sizeof buf, "RealTime:%04d-%02d-%02d;%02d:%02d:%02d.%03d", tmv.tm_year + 1900,
                  tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec, ms);
    log_line("");
    log_line(buf);
    log_line("");
}

std::string mete_step_place() {
    const METEVAR_T& m = metevar();
    std::string name = fio::unit_name(m.IUMETE);
    if (name.empty()) name = m.METEGRID != 0 ? "mete_grid.inp" : "mete_svat.inp";
    const std::string file = "file " + name;
    if (m.STEPREC1 <= 0) return file;
    // A second record not beyond the first counts as one: 366 and 366 give "record 366", 365 and
    // 366 give "records 365 to 366".
    if (m.STEPREC2 <= m.STEPREC1) return file + ", record " + std::to_string(m.STEPREC1);
    return file + ", records " + std::to_string(m.STEPREC1) + " to " + std::to_string(m.STEPREC2);
}

// The two lines are not registered through stop_reason, so KILL_PROCESS adds a reason only if one
// was pending before.
void stop_non_finite(const std::string& what) {
    const std::string l1 = ld("The balance of " + what + " is no finite number:");
    const std::string l2 = ld("what comes into the columns is beyond the range of the model's numbers; the step's "
                              "weather is " + mete_step_place());
    for (const std::string& l : {l1, l2}) {
        log_line(l);
        con_line(l);
    }
    log_flush();
    KILL_PROCESS(0);
}

namespace {

// The reasons given since the model started; the first is the console's.
struct StopReason {
    std::string first;
    int more = 0;
};

StopReason& pending_reason() {
    static StopReason r;
    return r;
}

// Strips blanks only, not tabs; an all-blank field comes back empty and is shown as "".
std::string trimmed_value(std::string_view v) {
    const std::size_t b = v.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const std::size_t e = v.find_last_not_of(' ');
    return std::string(v.substr(b, e - b + 1));
}

}  // namespace

void stop_reason(const std::string& text) {
    log_line(text);
    log_flush();
    StopReason& r = pending_reason();
    // Later reasons are only counted: after three calls first holds the first text and more is 2.
    if (r.first.empty()) {
        r.first = text;
    } else {
        ++r.more;
    }
}

std::string input_fault(std::string_view file, long long line, std::string_view what) {
    std::string s = " Error reading file " + std::string(file);
    if (line > 0) s += ", line " + std::to_string(line);
    // A read of a record's text in memory names it "internal": the file and
    // the line are named here already.
    std::string w(what);
    // " internal)" is 10 characters long; the size test keeps the start of the comparison from
    // wrapping below zero. "bad field (record 3 internal)" becomes "bad field".
    if (const std::size_t p = w.rfind(" (record "); p != std::string::npos && w.size() > 10 &&
                                                     w.compare(w.size() - 10, 10, " internal)") == 0)
        w.erase(p);
    return s + ": " + w;
}

std::string bad_value(std::string_view file, long long line, std::string_view what, std::string_view value) {
    return input_fault(file, line, std::string(what) + " \"" + trimmed_value(value) + "\" is no number");
}

std::string record_fault(std::string_view file, long long line, std::string_view record, std::string_view fmt,
                         std::initializer_list<const char*> names) {
    return record_fault(file, line, record, fmt, std::vector<std::string>(names.begin(), names.end()));
}

std::string record_fault(std::string_view file, long long line, std::string_view record, std::string_view fmt,
                         const std::vector<std::string>& names) {
    const fio::FieldFault f = fio::fixed_field_fault(record, fio::cached_format(fmt));
    // Item numbers count from 1 and 0 means every field reads, so callers can test for an empty
    // result.
    if (f.item == 0) return {};
    const auto n = static_cast<std::size_t>(f.item);
    // An item past the end of the names still gets a label: the fourth item with three names is
    // "field 4".
    const std::string name = n <= names.size() ? names[n - 1] : "field " + std::to_string(f.item);
    return input_fault(file, line,
                       "the " + name + " \"" + f.text + "\" in columns " + std::to_string(f.first) + "-" +
                           std::to_string(f.last) + (f.integer ? " is no integer" : " is no number"));
}

const std::string& pending_stop_reason() { return pending_reason().first; }

void clear_stop_reason() { pending_reason() = StopReason{}; }

void KILL_PROCESS(int ICODE) {
    // Code 0 is no allocation status (those are positive): a stop that
    // reaches here with 0 is still a stop for an error, and it must not be
    // reported as an allocation failure. The process always ends with 9.
    if (ICODE == 99) {
        con_line("");
        con_line(">>> Vadorex inactivated due to no coupling to GRAVLON <<<");
        con_line("");
    } else if (ICODE <= 0) {
        con_line(ld("killing process for labelled error condition"));
    } else {
        con_line(ld("killing process for failed memory allocation"));
    }
    fio::flush_all();
    // The reason comes last, where the console's reader looks first; the
    // stop writes it once for all processes and ends the listing with it.
    StopReason r = pending_reason();
    // Clearing empties the shared record, which is why the reason was copied first rather than
    // held by reference.
    clear_stop_reason();
    if (r.first.empty()) vesk::stop(9);
    std::string msg = r.first;
    if (r.more > 0) msg += " (the info log gives " + std::to_string(r.more) + " more)";
    vesk::stop(9, msg);
}

}  // namespace vdx
