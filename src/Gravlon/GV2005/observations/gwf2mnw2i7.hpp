#pragma once
// Output of the multi-node wells (MNWI, IPKUNIT slot 51): a node-flow file
// in the layout of a well list, a per-well summary, a per-node file and one
// time series file per well designated for observation (a site). Works only
// with the multi-node wells (slot 50). All its files are units the name file
// opened as DATA.
//
// Phases, called by the component for every grid whose slot 51 is above 0:
//   GWF2MNW2I7AR(IN, IUMNW2, IGRID)       simulation start: options
//   GWF2MNW2I7RP(IN, IGRID)               first step of period 1: sites
//   GWF2MNW2I7OT(NSTP, KSTP, KPER, IGRID) after every time step
//   GWF2MNW2I7DA(IGRID)                   end of the simulation
#include <string>
#include <vector>

#include "vesk_array.hpp"

namespace GWFMNW2IMODULE {

struct GWFMNW2IMODULE_DATA {
    int Wel1flag = 0;  // unit of the node-flow file (none when <= 0)
    int QSUMflag = 0;  // unit of the well summary file
    int BYNDflag = 0;  // unit of the node file
    int MNWOBS = 0;    // number of sites
    // Per site: 1 well slot, 2 cumulative net volume, 3 unit, 4 QNDflag,
    // 5 QBHflag, 6 always 0.
    vesk::Array<double, 2> MNWOBSTAB;
    std::vector<std::string> MNWSITEID;  // as read
};

inline GWFMNW2IMODULE_DATA* g = nullptr;

}  // namespace GWFMNW2IMODULE

void GWF2MNW2I7AR(int IN, int IUMNW2, int IGRID);
void GWF2MNW2I7RP(int IN, int IGRID);
void GWF2MNW2I7OT(int NSTP, int KSTP, int KPER, int IGRID);
void GWF2MNW2I7DA(int IGRID);
void SGWF2MNW2IPSV(int IGRID);
void SGWF2MNW2IPNT(int IGRID);
