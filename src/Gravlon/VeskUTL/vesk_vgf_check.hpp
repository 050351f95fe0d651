#pragma once
// The checks a raster of model input passes before its values are laid onto
// the model: a header that its own fields or the file's size contradict is
// no grid the values can be placed on.
#include "vesk_vgf_lib.hpp"

namespace VESK_VGF {

// Stops the run, naming the raster's file, when the raster VGF that VGFREAD
// has just read as model input cannot be what its header says:
//  - a header field that is no number where a number belongs, or no
//    possible one: NODATA, the extent (XMIN below XMAX, YMIN below YMAX),
//    NCOL and NROW of at least 1, DX and DY (IEQ 0) or every column width
//    and row height (IEQ 1) larger than 0, and cells that end where the
//    extent ends (within a tenth of a cell): the message names the key and
//    its value (status 1);
//  - a file open for direct access (IACCESS 0 or -1) that holds fewer
//    values than NCOL x NROW, or more that are no comment block: the message
//    gives the count its header needs and the count the file holds (status
//    2);
//  - values in memory (a stream read) of which one is no number: the message
//    names the cell (status 1). The values of a raster left in its file are
//    checked where the scaled read takes them (SourceValues::Numbers).
void VGFCHECKINPUT(const VGFOBJECT& VGF);

}  // namespace VESK_VGF
