#pragma once
// What the MPI call layer's wrappers (vuv7mpiwrp.cpp) and its stop exchange
// (stop_exchange.cpp) share. Nothing outside this folder includes it.

namespace vuv7mpiwrp_internal {

// True between start-up and finalisation of MPI. Outside that window the
// wrappers answer as a one-process run.
bool mpi_running();

// Flushes standard output, of both the C++ and the C streams.
void flush_output();

// Rings the bell of world rank DEST when it runs on this node, so that a
// rank napping in a wait wakes for the data just sent to it.
void ring_world_rank(int dest);

// The communicator of the stop exchange and its bookkeeping: made at
// start-up, after the world's size and rank are known; freed at
// finalisation, before MPI ends.
void open_stop_exchange();
void close_stop_exchange();

// At the end of a run that every process reaches (after its barrier): the
// other processes hand rank 0 their last console lines and a mark of their
// end, and rank 0 writes the lines until every mark came (each side waits a
// few seconds at most, napping).
void end_console();

}  // namespace vuv7mpiwrp_internal
