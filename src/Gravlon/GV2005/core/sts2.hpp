#pragma once
// The state-save facility: when the driver repeats time steps, every file the
// flow model has open goes back to where it stood at the saved time, so the
// repeated steps read the same input records again and overwrite their own
// output. It keeps, per registered unit and saved time value, the position
// at the start and at the end of the saving step and a mark of whether the
// packages read new stress-period data from the unit in that step. It also
// owns the state-save file on which the flow-state snapshots are written.
//
// Per time step the driver calls
//     STS2SAVERESTORE(t, save, restore, 1, iuoc);   // before the step
//     ... packages mark STS2DATA / STS2NODATA ...
//     STS2SAVERESTORE(t, save, restore, 2, iuoc);   // after the step
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace M_STS2 {

// Name of the state-save file, made in the flow model's working folder.
inline constexpr const char* kFileName = "StateSaveBin.dat";

// One registered unit.
struct UnitRecord {
    int LUN = 0;
    int RES2 = 0;                   // 1 while waiting for the end-of-step repositioning of a restore
    std::vector<std::int64_t> PSB;  // start of step per time slot, -1 none
    std::vector<std::int64_t> PSE;  // end of step per time slot, -1 none
    std::vector<int> DAT;           // 0 none, 1 data reused, 2 new data read
};

struct M_STS2_DATA {
    bool LSTSON = false;
    int LUNSTS = 0;
    double STSCURTIME = 0.0;
    bool LSTSRESTORE = false;
    bool LSTSDONE = false;
    int KSTSSAVE = -1;
    int NSTSTIME = 0;
    int MXSTSTIME = 0;
    int NSTSUNIT = 0;
    int MXSTSUNIT = 0;
    int KSTSUNIT = 0;
    std::vector<double> STSTIME;     // MXSTSTIME slots, 1-based through slot()
    std::vector<UnitRecord> STSUNIT;  // MXSTSUNIT records, in order of registration
};

// The facility's state, one per process.
M_STS2_DATA& state();

}  // namespace M_STS2

// Switches the facility on (opening the state-save file on IUNIT, or on a
// free unit when IUNIT <= 0) or off.
void STS2INIT(bool LSWITCH, int IUNIT);
void STS2START(double TIMEVALUE);

namespace sts2 {
// The state-save file is opened before the name file is read, so a name-file
// entry may ask for its unit. Moves the file (its position kept, its records
// and registration unchanged) to a free unit and frees IUNIT; false, with
// nothing changed, when IUNIT is not the state-save unit.
bool move_state_file(int IUNIT);
}  // namespace sts2
void STS2SUBSCRIBE(int IUNIT);
void STS2DATA(int IUNIT);
void STS2NODATA(int IUNIT);
void STS2SAVERESTORE(double TIMEVALUE, bool STSAVE, bool& RESTORE, int PHASE, int IUNITOC);
// The state-save unit while the facility is on, else -1.
void STS2GETLUN(int& IUNIT);
void SSTS2INCREASESTRUCTURES(int NTIMES, int NUNITS);

// One unformatted sequential record of the first N values (empty for N <= 0);
// the reads take the first N values of the next record. A failed read or
// write is a fatal I/O error naming the file.
void UTL_WRITE_UNF_INT(int IU, std::span<const int> VALUES, int N);
void UTL_WRITE_UNF_REAL(int IU, std::span<const float> VALUES, int N);
void UTL_WRITE_UNF_DBLE(int IU, std::span<const double> VALUES, int N);
void UTL_READ_UNF_INT(int IU, std::span<int> VALUES, int N);
void UTL_READ_UNF_REAL(int IU, std::span<float> VALUES, int N);
void UTL_READ_UNF_DBLE(int IU, std::span<double> VALUES, int N);
