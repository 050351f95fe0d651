#pragma once
// The boundary packages' flows in the transport link file: one group per
// package and time step, its entries in the aquifer's sign (positive into
// the cell). List entries whose cell lies outside this process's part of
// the grid are not written; a list entry of an inactive cell is written
// with flow 0.
#include "vuv7mpi_partition.hpp"

void LMT7WEL7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7DRN7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7RIV7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7GHB7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7FHB7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7STR7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7RES7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
// The older multi-node wells: one six-item entry per node, its well number
// in the integer item.
void LMT7MNW17(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
// The drain-return entries; PART gives each recipient the returned flow and
// the whole grid's cell number of its drain, which may lie in another box.
void LMT7DRT7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID,
              const vuv7mpi::Partition& PART = vuv7mpi::Partition::serial());
void LMT7RCH7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7EVT7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7ETS7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
