#pragma once
// The program entry on every process: command line, run mode, the loop of
// simulations and the time loop that steps the flow model.
//
// Command-line forms:
//   veskflux                          usage text, status 0
//   veskflux model.nam                the flow model on the name file
//   veskflux model.run [a b]          run-file translation
//   veskflux -components file         coupled run
//   veskflux -pksmergevgf[delete] f   raster merge
//   veskflux model.nam -vpest file    parameter estimation
// Every form but the first two stops with "Error: ... not available" and
// status 1.
//
// The flow model runs in the name file's folder: the driver changes into it
// and hands the flow model the name file's own name.
//
// Exit: 0 after a normal run (the caller finalises MPI); a failed check
// stops with status 1; a flow-model entry that fails ends the simulation in
// order, prints "ERROR, exit code: " and stops with status 10.
#include <functional>
#include <string>

// The whole run of a process; returns the exit status of a normal end.
int DRIVER();

namespace driver {

// Splits the name-file word of the command line into the folder the flow
// model runs in ("." when the name holds none) and the argument text of the
// flow-model component (the file's own name in double quotes).
void namfile_command(const std::string& namfile, std::string& workdir, std::string& command);

// For a program that embeds the driver and follows a run step by step (one
// that checks what the coupled models handed each other, say): the observer
// is called after every flow step the flow model has finished, before the
// unsaturated zone closes its own step, while the values both models
// exchanged in the step's last iteration are still in place. None by
// default; an empty function removes it.
void set_step_observer(std::function<void()> observer);

// For a program that embeds the driver to try damaged input (the fuzz
// targets of the readers): the observer is called with 0 once a simulation
// is set up (every package file read and checked, the unsaturated zone
// started) and with the step's number after each flow step has read its
// period's input, before the step's iterations. It ends the run early by
// throwing a stop; a run whose input is refused before never calls it. None
// by default; an empty function removes it.
void set_read_observer(std::function<void(int step)> observer);

}  // namespace driver
