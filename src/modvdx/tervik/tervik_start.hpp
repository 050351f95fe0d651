#pragma once
// What the simulation start and the time step of the unsaturated-zone model
// share with its task-code entry.
#include <string>

namespace vdx::tervik_detail {

// Task 0: a simulation from scratch, up to the first state.
void tervik_start(int& IERR);

// The tasks of a time step: its start (101: length DT, 102), the two
// halves of outer iteration ITER (2, 3), its end (4), the period and
// post-processing blocks after it and the end of the simulation (5).
void task101(double DT, int& IERR);
void task102(int& IERR);
void task2(int ITER, int& IERR);
void task3(int ITER, int& IERR);
void task4(int& IERR);
void period_block(int& IERR);
void post_block(int& IERR);
void task5(int& IERR);

// Largest sprinkling rate (m3/d) of one application of GIFT (m) over
// DURATION (d) on AREA (m2); infinite without a duration.
double tervik_gift_rate(float GIFT, float DURATION, double AREA);

// Run timing (written when CLOCKTIME is 1): the clocks' start, the csv
// files and one time mark of the flow-model group (FLOW) or the model's own.
void timing_start();
void timing_open();
void mark(bool flow, const char* code);
// The end of a flow-model step: the step's totals and the last phase.
void mark47();

// After a set-up done once per run: the files it opened since the last save
// join those the restore puts back, at their length now.
void keep_setup_files();

// The model time for the console, F8.2.
std::string tiac_text();
// A line for the log and the master process's console.
void both(const std::string& l);
// A new formatted file on a free unit; a file that cannot be made stops.
void open_replace(int& unit, const std::string& name);
// The clock, calendar and step lengths at the start time.
void set_clock_at_start();

// The steps of task 0 between the readers of its input: the meteorological
// period and the count of grv2svat.inp's records (false when the file is
// missing), the count of the SVATs of plot2lsw.csv, the local numbering of
// the active SVATs, and the coupling records of grv2svat.inp and
// plot2lsw.csv (false on an illegal SVAT number).
bool task0_count_coupling_records(int& IERR);
void task0_count_lsw_plots();
void task0_local_numbering();
bool task0_read_coupling(int& IERR);

}  // namespace vdx::tervik_detail
