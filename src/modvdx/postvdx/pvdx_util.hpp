#pragma once
// Shared helpers of the post-processor's routines: its log, console lines,
// edit-list formatting of whole lines, and the steps of a unit's work that
// the driver runs in a fixed order.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"

namespace postvdx::detail {

// A line to the post-processor's log (nothing while it is not open).
void plog(std::string_view line);
void plog_flush();
void plog_close();
// A console line on the master process only, and on every process.
void pcon(std::string_view line);
void pcon_all(std::string_view line);
// A line to the log and on the master to the console.
void pboth(std::string_view line);
// Values written with a format into one or more lines.
std::vector<std::string> flines(std::string_view format, const std::vector<fio::FValue>& values);
std::string fline(std::string_view format, const std::vector<fio::FValue>& values);
// Writes lines to an open unit.
void put_lines(int unit, const std::vector<std::string>& lines);
// "yyyy-mm-dd hh:mm:ss" of the csv records.
std::string stamp(int year, int month, int day, int hour, int minute, int second);
// The file name used for per-process output of NAME (the name itself in a
// serial run).
std::string process_name(const std::string& name);

// The tables of numbers per unit (a unit number, then reals) are read
// list-directed. A record as such tables are written, [blanks]the unit
// number and each value after one comma, or after blanks, in plain
// decimals ([sign]digits[.digits]), is read here in one pass: true with the
// values the list-directed read gives it. False for every other record,
// with N and VALUES left as they were.
bool read_table_record(std::string_view line, int& n, std::span<float> values);
// The next record of unit U (read into LINE) into N and VALUES, by
// read_table_record where it takes the record, else by READER into TARGETS
// (N and VALUES) from the record's start: READER's status and message.
int read_table_record(fio::ListReader& reader, int u, std::string& line, int& n, std::span<float> values,
                      const std::vector<fio::FTarget>& targets, std::string* error);

// Profile of the soil tables for soil unit S and root-zone class Z; 0 when
// the tables have none.
int table_profile(int S, int Z);

// A node table's value between two groundwater classes (by f) and two
// pressure classes (by w): q1 and q2 point at the lower groundwater class
// of either pressure class, whose next groundwater class lies dr further.
inline float table_between(const float* q1, const float* q2, std::ptrdiff_t dr, float f, float w) {
    const float a1 = q1[0] + f * (q1[dr] - q1[0]);
    const float a2 = q2[0] + f * (q2[dr] - q2[0]);
    return a1 + (a2 - a1) * w;
}

// ---- the steps of a unit's work (local unit I), in the driver's order
// Groundwater check, saturated box storages, unused boxes.
void unit_groundwater(int I);
// Rates of the step and the total water balance.
void unit_rates(int I);
// Rebuilt profile, excess water, box scaling, output compartments; false
// (with IERR -1) after a fatal misfit of the excess water.
bool unit_profile(int I, int& IERR);
// Root uptake per node.
void unit_root_uptake(int I);
// Drainage of the step per node and the profile water balance.
void unit_drainage_and_balance(int I);
// Fluxes through the compartment boundaries.
void unit_fluxes(int I);
// Balance of the profile above the lower boundary and its correction.
void unit_shortened_balance(int I);

// A table of layer thicknesses on the open unit U of FILE: a header line,
// then one line per layer with its number, its thickness and, with THIRD,
// one more value that is read and not kept. The thicknesses go into DZ; a
// thickness that is not positive (with POSITIVE) and more than MAX_ROWS
// layers (when above 0) are faults. U is closed. Returns the fault, " Error
// in file FILE, record N: what", or an empty text.
std::string read_thickness_table(int u, const std::string& file, bool third, bool positive, int max_rows,
                                 std::vector<float>& dz);

// DLdra_svat.inp into the depths and spacings of the local units'
// drainage systems; false (IERR -1) after a reported error.
bool read_drainage_systems(int& IERR);

}  // namespace postvdx::detail
