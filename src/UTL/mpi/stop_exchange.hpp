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
// their listings. A process that rank 0 does not answer within five seconds
// (rank 0 computes without waiting) writes its report itself.
//
// The other processes write no console line themselves either: they hand
// their lines to rank 0 on the same communicator, and rank 0 writes them
// before its own next line, in its waits and at the end of the run. The
// launcher forwards each process's output on its own, so a line another
// process wrote a moment before rank 0 wrote a stop's reason could still
// come after the reason; through rank 0 the console shows the order in
// which rank 0 wrote, and nothing after the reason. (Only a process whose
// stop rank 0 does not take up writes its report itself, see above.)
//
// In a serial run, under a one-process launch and before MPI is started,
// nothing here sends anything: reports are written at once.
#include <string>
#include <string_view>

namespace vesk {
class VeskStop;
}

namespace mpi_stop {

// True when the exchange works: MPI is running with more than one process.
bool active();

// Console lines that may be the report of a stop of this process (text
// without its last line end). Written at once in a serial run and on rank
// 0. The other processes of a partitioned run hold them: a stop that comes
// before the process waits again takes them to rank 0 with its report;
// otherwise they go to rank 0, which writes them, when the process next
// sends, waits (a collective, an exchange, a sleep) or ends its run.
void report(std::string_view lines);

// True on a process that holds its console text: one other than the first
// of a partitioned run while no stop is being ended.
bool holding();
// True where this process writes the console itself: a serial run, rank 0
// of a partitioned one, and every process while MPI does not run.
bool writes_console();
// Adds raw console text (line ends included) to what this process holds;
// written at once (see write) where it holds nothing.
void hold(std::string_view text);
// Raw console text (line ends included) that this process writes now: at
// once in a serial run and on rank 0, after the lines the other processes
// handed it so far; the other processes of a partitioned run hand it to
// rank 0, or drop it once they are ending (rank 0 has written the reason).
void write(std::string_view text);

// The lines held so far, with their line ends; emptied.
std::string take_held();
// Writes the lines held so far (see write); drops them instead once rank 0
// has told this process to end, since rank 0 has written the reason of the
// end and they would come after it.
void release_held();

// Rank 0 of a partitioned run: writes the console lines the other processes
// handed it so far, before a console line of its own. Nothing elsewhere.
void write_handed_over();
// The reason of a stop (one line without its line end; none when blank),
// the last line of the program on the console: rank 0 of a partitioned run
// first writes what the others handed it so far and writes none of their
// lines after it.
void write_reason(std::string_view line);

// Asks whether another process's stop has reached this one and, when it has,
// raises it here: on rank 0 the stop of that process (vesk::VeskStop, origin
// Relayed, its report as message), elsewhere the end of the run rank 0 asked
// for (origin Follower, no message). Nothing in a serial run or while a stop
// is being ended.
void poll();

// What ends such a stop without returning (main's guard sets it).
using StopEnder = void (*)(const vesk::VeskStop&);
void set_ender(StopEnder ender);
// poll for a wait of the call layer whose operation is still under way: a
// stop it finds is ended inside the wait, by the ender, and not raised. The
// ending process still calls into the library, which moves the operation
// on: a collective that the others joined before they stopped completes
// after all and writes its result into the buffers of the frames that
// raising the stop would have left and freed. Raised as poll raises it
// where no ender is set.
void poll_in_wait();

// Rank 0, before it writes the reason of a stop that is not collective:
// tells the other processes to end. One that comes to a wait after that
// drops the lines it held (release_held), which would otherwise reach the
// console after the reason. end_on_master tells no process twice. Nothing
// elsewhere or in a serial run.
void tell_end(int status);

// The last steps of a stop that is not collective; none returns.
// Rank 0, after writing the report: tells the other processes, gives them
// a moment to flush their files and the launcher to forward the console,
// and aborts the run with STATUS. No console line of another process
// follows the report.
[[noreturn]] void end_on_master(int status);
// Another rank, after flushing its files: sends STATUS and REPORT to rank 0
// and waits to be ended; writes REPORT itself when rank 0 does not answer.
[[noreturn]] void end_on_worker(int status, const std::string& report);
// A rank that rank 0 told to end: tells rank 0 its files are flushed.
[[noreturn]] void end_as_follower(int status);

}  // namespace mpi_stop
