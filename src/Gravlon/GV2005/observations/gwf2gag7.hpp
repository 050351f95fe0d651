#pragma once
// Gage package (GAGE): time series of chosen stream reaches and lakes, one
// text file per gage on a unit opened through the name file. Stream gages
// get one record per routing sub-step from the stream budget, lake gages one
// per time step from the lake budget.
#include "gage_points.hpp"
#include "vesk_array.hpp"

namespace GWFGAGMODULE {

struct GWFGAGMODULE_DATA {
    int NUMGAGE = 0;
    // (4,NUMGAGE): segment (-lake), reach (its position once located), unit,
    // output type.
    vesk::Array<int, 2> IGAGEREC;
    // How the stream gages' writer was set in the stream budget (cleared
    // with the package).
    void (*set_stream_writer)(std::function<void(float time, bool last, int gage_unit)>) = nullptr;
};

inline GWFGAGMODULE_DATA* g = nullptr;

}  // namespace GWFGAGMODULE

void SGWF2GAG7PSV(int IGRID);
void SGWF2GAG7PNT(int IGRID);
// Reads and lists the gages; writes 0 into IN when the package turns off.
void GWF2GAG7AR(int& IN, int IUNITSFR, int IUNITLAK, int IGRID);
// Writes the head of every gage file (first step of the first period),
// locating the gages through what the streams and lakes show of themselves.
void GWF2GAG7RP(int IUNITLAK, int IUNITUZF, int IGRID, const gage::StreamReaches& STREAMS, const gage::Lakes& LAKES);
// One record per stream gage for the record time; the profile of type-7
// gages when IPROF is not 0.
void SGWF2GAG7SO(const gage::StreamReaches& STREAMS, int IUNITUZF, float TIME, int IPROF);
void GWF2GAG7DA(int IGRID);
