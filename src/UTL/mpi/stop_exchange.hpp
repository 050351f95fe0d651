#pragma once
// The stop exchange of a partitioned run: how a stop, whichever process
// finds it, reaches the console once and ends every process with its status.
//
// Rank 0 writes the console. Its own stop it writes at once; the report of
// another process's stop travels to it on a communicator of its own, and
// rank 0 picks it up in its next wait of the call layer (a collective, an
// exchange, the barrier of the end) or sleep of the clock, writes it and
// ends the run. When every process meets the same stop (a file all of them
// read), rank 0 writes its own report and the copies of the others stay in
// their listings. A process that rank 0 does not answer within a second
// (rank 0 computes without waiting) writes its report itself.
//
// In a serial run, under a one-process launch and before MPI is started,
// nothing here sends anything: reports are written at once.
#include <string>
#include <string_view>

namespace mpi_stop {

// True when the exchange works: MPI is running with more than one process.
bool active();

// Console lines that may be the report of a stop of this process (text
// without its last line end). Written at once in a serial run and on rank
// 0. The other processes of a partitioned run hold them: a stop that comes
// before the process waits again takes them to rank 0; otherwise they are
// written when it next waits (a collective, an exchange, a sleep), or at
// the end of the run.
void report(std::string_view lines);

// True on a process that holds its console text: one other than the first
// of a partitioned run while no stop is being ended.
bool holding();
// Adds raw console text (line ends included) to what this process holds;
// written at once where it holds nothing.
void hold(std::string_view text);

// The lines held so far, with their line ends; emptied.
std::string take_held();
// Writes the lines held so far to the console; drops them instead once rank
// 0 has told this process to end, since rank 0 has written the reason of the
// end and they would come after it.
void release_held();

// Asks whether another process's stop has reached this one and, when it has,
// raises it here: on rank 0 the stop of that process (vesk::VeskStop, origin
// Relayed, its report as message), elsewhere the end of the run rank 0 asked
// for (origin Follower, no message). Nothing in a serial run or while a stop
// is being ended.
void poll();

// Rank 0, before it writes the reason of a stop that is not collective:
// tells the other processes to end. One that comes to a wait after that
// drops the lines it held (release_held), which would otherwise reach the
// console after the reason. end_on_master tells no process twice. Nothing
// elsewhere or in a serial run.
void tell_end(int status);

// The last steps of a stop that is not collective; none returns.
// Rank 0, after writing the report: tells the other processes, gives them
// a moment to flush their files and the launcher to forward the console,
// and aborts the run with STATUS.
[[noreturn]] void end_on_master(int status);
// Another rank, after flushing its files: sends STATUS and REPORT to rank 0
// and waits to be ended; writes REPORT itself when rank 0 does not answer.
[[noreturn]] void end_on_worker(int status, const std::string& report);
// A rank that rank 0 told to end: tells rank 0 its files are flushed.
[[noreturn]] void end_as_follower(int status);

}  // namespace mpi_stop
