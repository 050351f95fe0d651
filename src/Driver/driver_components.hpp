#pragma once
// The components steering file of a coupled run: one logical record per
// component that is switched on, with that component's options.
#include <string>
#include <vector>

namespace driver {

// What the steering file switches on and the options of each component.
// Folders start as the run's start folder; "-wd" appends to them.
struct Components {
    bool LGV = false, LVDX = false, LDKT = false, LKRV = false, LSTS = false;
    bool LGVSTS = false;
    std::string GVCOMMAND;
    std::string KRVRECORD;
    std::string WDGV, WDVDX, WDKRV;
    int IPRIVSYS = 0, ISRIVSYS = 0, ITRIVSYS = 0, IBDRNSYS = 0, IODRNSYS = 0;
    int NHRIVSYS = 0;
    std::vector<int> HRIVSYS;
    int NWRIVSYS = 0;
    std::vector<int> WRIVSYS;
    // The flow command named a run file (then WDGV ends in "gv2005_tmp").
    bool LGVRUNFILE = false;
};

// Reads the steering file FILE into C (the flags LSTS, LGVSTS, LDKT and LKRV
// are cleared first; LGV and LVDX keep what the command line set). A
// "GRAVLON" record makes its folder current. Stops with status 1 on an
// unreadable file, a surface-water record without its river counts and a
// second surface-water record.
void read_components(const std::string& FILE, Components& C, char COMMENTCHAR, char CONTINUECHAR, bool LPEST,
                     bool LMERGE);

}  // namespace driver
