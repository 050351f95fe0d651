#pragma once
// Merge of the rasters that the processes of a parallel run write for their
// own parts of the grid: the master records the names it writes, lists them
// in "pksvgfout.txt" at the end of a submodel, and the merge joins the parts
// of every listed name into one raster.
#include <string>

namespace VUV_VESK_UTL {

// On the master of a parallel run: recording writers record the rasters
// they write from now on.
void VUV_VESK_UTL_VGFMERGE_INIT();
// On the master of a parallel run: writes the recorded names to
// FOLDER/pksvgfout.txt (MERGEFILE gets that name) and empties the list.
void VUV_VESK_UTL_WRITE_VGFMERGEFILE(const std::string& FOLDER, std::string& MERGEFILE);
// Merges every name of the list MERGEFILE; the parts are deleted when
// IDELETE is 1, once the merged raster has been written. Called by every
// process of the run; the master does the work.
void VUV_VESK_UTL_VGFMERGE(const std::string& MERGEFILE, int IDELETE);

}  // namespace VUV_VESK_UTL
