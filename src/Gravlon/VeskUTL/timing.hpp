#pragma once
// Named wall-clock timers addressed by a primary name (a component: "IO",
// "MPI", "GRAVLON", ...) and a secondary name (a phase: "AR", "FM", an MPI
// exchange, ...). Callers bracket phases with TIMING_TIC / TIMING_TOC; at the
// end of the run TIMING_STAT gathers the timers of all processes on the master
// and writes them to a CSV file "timing_....csv".
//
// Everything hangs on the switch LTIMING, off at start: while it is off the
// timers cost one test per call and no file is written. Names are
// case-insensitive (stored in lower case).
#include <array>
#include <string>
#include <vector>

namespace TIMING_MODULE {

inline constexpr int MXNPRIM = 10;
inline constexpr int MXNSEC = 20;
// Names are held in fields of this many characters; longer names are cut.
inline constexpr int NAMELEN = 1000;

// Date and time as 8 integers: year, month, day, offset from UTC in minutes,
// hour, minute, second, millisecond.
using Stamp = std::array<int, 8>;

struct Secondary {
    std::string name;       // lower case, without trailing blanks
    Stamp start{};          // start of the running interval
    bool running = false;
    // False once the timer was started while another one ran: its time is
    // then part of another timer's and must not enter the subtotals.
    bool subtotal = true;
    // Seconds per process; element 0 is the own process, the others are
    // filled on the master by TIMING_STAT.
    std::vector<float> time = std::vector<float>(1, 0.0f);
};

struct Primary {
    std::string name;
    bool active = false;
    std::vector<float> subtotal = std::vector<float>(1, 0.0f);
    std::vector<Secondary> sec;  // NSEC = sec.size(), slot order = order of first use
};

inline bool LTIMING = false;
// NPRIM = PRIM.size(); slot order = order of first use.
inline std::vector<Primary> PRIM;

// Empties the tables (the switch stays as it is). For a fresh start in tests.
void reset();

}  // namespace TIMING_MODULE

// Starts timer (PRIM, SEC). For a primary beginning with "mpi" the wait at a
// barrier is timed first, as secondary SEC + "_barrier" (SEC itself when it
// already contains "_barrier").
void TIMING_TIC(const std::string& PRIM, const std::string& SEC);
// Starts timer (PRIM, SEC) without the barrier. Starting a running timer
// stops the run (status 1).
void TIMING_TIC2(const std::string& PRIM, const std::string& SEC);
// Stops timer (PRIM, SEC) and adds the elapsed seconds to its own-process
// time. Stopping a timer that does not run stops the run (status 1).
void TIMING_TOC(const std::string& PRIM, const std::string& SEC);
// Times the wait at a barrier over all processes. The barrier is kept even
// with the switch off, so every process meets it.
void TIMING_MPI(const std::string& PRIM, const std::string& SEC);
// Slots (1-based) of primary PRIM and its secondary SEC, created when new.
// More than MXNPRIM primaries or MXNSEC secondaries stop the run (status 1).
void TIMING_FINDPS(const std::string& PRIM, const std::string& SEC, int& IP, int& IS);
// ACC += seconds elapsed from stamp T0 to stamp T1 (single precision; the UTC
// offset is not used).
void TIMING_ADD(const TIMING_MODULE::Stamp& T0, const TIMING_MODULE::Stamp& T1, float& ACC);
// The current local date and time, read from vesk::clock().
void TIMING_DATE(TIMING_MODULE::Stamp& VALUES);
// A duration as text, e.g. " 1 Hours,  2 Minutes,  5 Seconds" or
// " 5.250 Seconds".
void TIMING_FMT(std::string& STR, float SECS);
// Gathers the timers of all processes on the master and writes the CSV file
// (master only). Collective in a parallel run.
void TIMING_STAT();
// Does nothing.
void TIMING_PAUSE();
