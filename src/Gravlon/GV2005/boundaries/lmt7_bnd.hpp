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
void LMT7DRT7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7RCH7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7EVT7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7ETS7(int ILNKFM, int ILNKUN, int KSTP, int KPER, int IGRID);
