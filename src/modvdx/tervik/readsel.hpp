#pragma once
// Station and factors of every SVAT (area_svat.inp columns 73-98), and the
// output selections: the key table with its selections and switches, and
// the SVAT lists of the period database and of the csv output.

namespace vdx {

// EXISTS: area_svat.inp exists. ERROR is set on an error, else left as given.
void READMETESTAT(bool& EXISTS, bool& ERROR);
// EXISTS: sel_svat_csv.inp exists. IERR 0, or -1 after a reported error.
void READSELSVAT(bool& EXISTS, int& IERR);

}  // namespace vdx
