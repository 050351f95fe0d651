#pragma once
// Line-coded barriers: barrier lists given as polyline files laid onto the
// cell faces of the grid, merged per layer, and written back as per-layer
// export files ("hfb_l" and the layer number, ".gen" and ".dat").
#include <string>

#include "vesk_array.hpp"

// The grid the lines are laid on, prepared once per run by INITLCD.
namespace LCDMODULE {
inline bool LCDFIRST = true;  // true until INITLCD ran: line files are refused
inline bool LCDIEQ = false;   // equidistant grid
inline double LCDCS = 0.0;    // cell size
inline int LCDNCOL = 0;
inline int LCDNROW = 0;
inline double LCDXMIN = 0.0, LCDXMAX = 0.0, LCDYMIN = 0.0, LCDYMAX = 0.0;
inline vesk::Array<double, 1> LCDXEDGE;  // (0:LCDNCOL) west to east
inline vesk::Array<double, 1> LCDYEDGE;  // (0:LCDNROW) north to south
}  // namespace LCDMODULE

// Prepares LCDMODULE on its first call; stops without the MET package or its
// lower-left corner.
void INITLCD();

// Reads a line-coded barrier list from unit IU (positioned after its "LCD"
// record) and replaces BARLIST (NVAL rows) by one entry per merged face;
// NBARIN and NBARCAP return their number.
void RDLCD(int& NBARIN, vesk::Array<float, 2>& BARLIST, int IBARFST, int NVAL, int& NBARCAP, int IU, int IOUT,
           const std::string& LABEL, int NCOL, int NROW, int NLAY);

// The step from one cell crossed by a line (column IC1, row IR1, corner code
// ICODE1) to the next as cell faces: marks them in FACEMASK (columns x rows
// x 2: 1 east face, 2 south face) and returns the cells on both sides of each
// face, entries 1 and 2 for the south face, 3 and 4 for the east face (0
// where there is none).
void HFBGETFACES(int IC1, int IC2, int IR1, int IR2, int ICODE1, int ICODE2, vesk::Array<signed char, 3>& FACEMASK,
                 int NROW, int NCOL, int (&JC)[4], int (&IR)[4]);
