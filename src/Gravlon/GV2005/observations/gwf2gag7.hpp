#pragma once
// Gage package (GAGE): time series of chosen stream reaches and lakes, one
// text file per gage on a unit opened through the name file. Stream gages
// get one record per routing sub-step from the stream budget, lake gages one
// per time step from the lake budget.
#include "vesk_array.hpp"

namespace GWFGAGMODULE {

struct GWFGAGMODULE_DATA {
    int NUMGAGE = 0;
    // (4,NUMGAGE): segment (-lake), reach (its position once located), unit,
    // output type.
    vesk::Array<int, 2> IGAGEREC;
};

inline GWFGAGMODULE_DATA* g = nullptr;

}  // namespace GWFGAGMODULE

void SGWF2GAG7PSV(int IGRID);
void SGWF2GAG7PNT(int IGRID);
// Reads and lists the gages; writes 0 into IN when the package turns off.
void GWF2GAG7AR(int& IN, int IUNITSFR, int IUNITLAK, int IGRID);
// Writes the head of every gage file (first step of the first period).
void GWF2GAG7RP(int IUNITLAK, int IUNITUZF, int IGRID);
// One record per stream gage for the record time; the profile of type-7
// gages when IPROF is not 0.
void SGWF2GAG7SO(int IUNITUZF, float TIME, int IPROF);
void GWF2GAG7DA(int IGRID);
