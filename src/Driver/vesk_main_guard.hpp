#pragma once
// The end of every run. Runs the body of the program and turns its result or
// its stop into the exit status:
//  - normal end: every unit is closed, MPI is finalised, the body's status
//    is returned;
//  - vesk::VeskStop: its message (when not empty) goes to standard output on
//    the process that stopped, every unit is flushed and closed; a stop on one
//    process of a parallel run aborts all processes with the stop's status, a
//    collective stop (or one whose processes finalised MPI themselves) and a
//    serial stop finalise MPI and return the status;
//  - any other exception: "Error: " and its text, then as a stop with status 1.
// The abort does not return; everything else returns the status for main.
#include <functional>

int vesk_run_guarded(const std::function<int()>& body);
