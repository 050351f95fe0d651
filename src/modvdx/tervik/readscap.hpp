#pragma once
// Per-SVAT sprinkling capacities (scap_svat.inp), drainage subsystems
// (grvsub_svat.inp) and the flexible-drainage settings per land use
// (flexdsub_svat.inp). Each reader gives whether its file exists and whether
// it met an error; the caller ends the run on an error.

namespace vdx {

void READSCAP(bool& EXISTS, bool& ERROR);
void READGRVSUB(bool& EXISTS, bool& ERROR);
void READPGDSUB(bool& EXISTS, bool& ERROR);

}  // namespace vdx
