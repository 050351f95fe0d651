#pragma once
// The surface-water component: this program and the separately running
// surface-water model take turns through signal files in the surface-water
// folder and exchange levels, fractions, salt and results through text files.
// Every entry runs on every process; only rank 0 writes results and answers.
#include <string>
#include <vector>

namespace KORVELMOD {

// The missing value of the unit tables.
inline constexpr float kMissing = -1234.0f;
// Ids index their tables directly.
inline constexpr int kMaxId = 1000000;
// A file name of the component record holds at most this many characters.
inline constexpr std::size_t kNameLen = 50;

struct KVLSWREC {
    int ID = 0;
    float LEVEL = kMissing, FRACTION = kMissing, SALT = kMissing, RUNOFF = kMissing;
    float DRAIN1 = kMissing, INFIL1 = kMissing, DRAIN2 = kMissing, INFIL2 = kMissing;
    float SPRINKLING = kMissing, SALTLOAD = kMissing, SALTFLUX = kMissing;
};

struct KVPVREC {
    int ID = 0;
    float LEVEL = kMissing;
};

inline std::string KVSIGNALIN, KVSIGNALOUT, KVFINISHED, KVLSWFILE, KVPVFILE, KVLEVELSFILE, KVFRACTIONSFILE,
    KVSALTFILE, KVRESULTFILED, KVRESULTFILEA;
inline double KVTIME = 0.0;
inline double KVENDTIME = 0.0;
inline bool KVFIRSTSIGNAL = true;

inline int KVNLSW = 0;
inline std::vector<int> KVLSWIDS;
inline std::vector<KVLSWREC> KVLSWTAB;  // indexed 0 ... kMaxId by id (0 unused)
inline int KVNPV = 0;
inline std::vector<int> KVPVIDS;
inline std::vector<KVPVREC> KVPVTAB;
inline std::vector<float> KVREDSEND, KVREDRECV;

}  // namespace KORVELMOD

// Protocol (one simulation): INITCOMPONENT, INITSIMULATION, PREPARETIMESTEP;
// then per surface-water step the times, INITTIMESTEP, the Puts, the flow
// steps with their Gets, FINISHTIMESTEP and PREPARETIMESTEP again, until it
// reports the finished file.
void KORVEL_INITCOMPONENT(const std::string& RECORD);
void KORVEL_INITSIMULATION();
void KORVEL_PREPARETIMESTEP(bool& FINISHED, bool& NEWPERIOD, double TIME);
void KORVEL_GETCURRENTTIME(double& TIME);
void KORVEL_GETENDOFCURRENTTIMESTEP(double& TIME);
void KORVEL_INITTIMESTEP(int STEP);
void KORVEL_FINISHTIMESTEP(int STEP, double DELT, bool LSOLUTE);
void KORVEL_WRITE_SIG();

// Id lists, step input, result files and the sum over processes.
void READ_LSW();
void READ_PV();
void KORVEL_INIT_LSW();
void KORVEL_READ_LEVELS();
void KORVEL_READ_FRACTIONS();
void KORVEL_READ_SALT();
void KORVEL_WRITE_KVX(double DELT, const std::string& PHASE, bool LSOLUTE);
void KORVEL_REDUCE_LSW();

// Values handed to the driver's exchange arrays.
bool KORVEL_PUTGRVKRVNUMBEROFIDS(int& N);
bool KORVEL_PUTGRVKRVPVNUMBEROFIDS(int& N);
bool KORVEL_PUTGRVKRVIDS(int* IDS, int N);
bool KORVEL_PUTGRVKRVPVIDS(int* IDS, int N);
bool KORVEL_PUTLSWLEVELS(float* VALUES, float NODATA);
bool KORVEL_PUTPVLEVELS(float* VALUES, float NODATA);
bool KORVEL_PUTLSWFRACTIONS(float* VALUES, float NODATA);
bool KORVEL_PUTLSWSALT(float* VALUES, float NODATA);

// Values collected per unit through a coupling table: source values VALUES,
// target i is the unit KVLSWIDS(i). XCHOFF[i-1] is the number of sources of
// targets 1 ... i together; the sources of target i are the 1-based positions
// XCHIDX[XCHOFF[i-2]] ... XCHIDX[XCHOFF[i-1]-1] of VALUES. A source value
// equal to NODATA is skipped.
bool KORVEL_GETRIVERDRAINFLUX(const float* VALUES, int NTARGET, const int* XCHIDX, const int* XCHOFF, float NODATA,
                              int ISET);
bool KORVEL_GETCUMSWSPRINKLINGDEMANDFLUXES(const float* VALUES, int NTARGET, const int* XCHIDX, const int* XCHOFF,
                                           float NODATA);
bool KORVEL_GETCUMRUNONFLUXES(const float* VALUES, int NTARGET, const int* XCHIDX, const int* XCHOFF, float NODATA);
bool KORVEL_GETSALT(const float* VALUES, int NTARGET, const int* XCHIDX, const int* XCHOFF, float NODATA, int KIND);
