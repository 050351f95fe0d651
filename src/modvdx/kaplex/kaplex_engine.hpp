#pragma once
// The parts of RDDATA, the engine of the keyword data-file library: the data
// file's initialisation and look-up (rddata.cpp), the reads (rddata_read.cpp)
// and the rerun sets (rddata_rerun.cpp).
#include <string>
#include <string_view>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace kaplex {

void reset_missing(EngineState& e);
bool ends_with_nocase(std::string_view full, std::string_view tail);
const char* type_name_of_letter(char letter);
int letter_position(char letter);
// A line to the console and a log, each when its switch is on.
void engine_line(bool screen, bool log, int logunit, const std::string& text);
// XNAME from its first to its last non-blank character, cut to 31, upper case.
std::string prepared_name(std::string_view XNAME);

// Tasks 5 to 7.
void read_variable(int ITASK, RDARGS& A);

// Tasks 1 and 2, the rerun part of task 9, and the check of a data file
// against the rerun file at its initialisation.
void rerun_open(RDARGS& A);
void rerun_select(RDARGS& A);
void rerun_delete(RDARGS& A);
void rerun_consistency();
// The log unit and switch of reports that concern the rerun file.
struct RerunLog {
    bool on = false;
    int unit = 0;
};
RerunLog rerun_or_data_log();
// Count and stream position of occurrence w (1-based) of the rerun file.
int rerun_count(int w);
int rerun_position(int w);

}  // namespace kaplex
