#pragma once
// Couplings of a land unit (SVAT) to a flow-model cell that another process
// holds: the per-process tables the translator writes, their reading at the
// start of the flow model, and the exchange of heads and fluxes of the shared
// coupling ids between neighbour processes. Everything is inert in a serial
// run.
#include <array>
#include <string>
#include <vector>

#include "vesk_array.hpp"

namespace VUV_IARMWP {

// One neighbour of this process.
struct XCHNBREC {
    int NBRANK = -1;
    int NBOFF = 0;
    int NBN = 0;
    std::vector<int> NBLOC;               // signed local exchange element per shared id
    std::vector<int> NBID;                // shared coupling ids, ascending
    std::vector<std::array<int, 3>> NBIJK;  // layer, row, column in the global grid
};

// One process of the translator-side table.
struct XCHPROCREC {
    int NNB = 0;
    std::vector<int> NBFLAG;
    std::vector<XCHNBREC> NB;
};

inline bool LIARMWPXCH = false;
inline int NXCHNB = 0;
inline std::vector<XCHNBREC> XCHNB;
inline int NXCHBUF = 0;
inline std::vector<float> XCHSBUF, XCHRBUF;
inline std::vector<XCHPROCREC> XCHPROC;
inline bool LXCHFIRST = true;
// Request slots of the exchange, one per neighbour and direction.
inline std::vector<int> XCHRREQ, XCHSREQ;

}  // namespace VUV_IARMWP

namespace VUV_VESK_UTL {

void VUV_VESK_UTL_IARMWP_XCH_INIT(int IARMWP);
void VUV_VESK_UTL_IARMWP_XCH_DISABLE();
// One coupling of the SVAT in cell (IROWU, ICOLU) to the flow-model cell
// (ILAYC, IROWC, ICOLC); IDXC holds the coupling id of every coupled cell.
void VUV_VESK_UTL_IARMWP_XCH_STORE(int IROWU, int ICOLU, int ILAYC, int IROWC, int ICOLC,
                                   const vesk::Array<int, 3>& IDXC, int NCOL, int NROW, int NLAY, int IPASS);
// Writes "vuv_xch_iarmwp.pNNN" of every process into FOLDER (ending in a
// separator) and releases the translator-side table.
void VUV_VESK_UTL_IARMWP_XCH_WRITE(const vesk::Array<int, 3>& IDXC, int NCOL, int NROW, int NLAY, int NID,
                                   const std::string& FOLDER);
// Reads this process's table from FOLDER (no trailing separator).
void VUV_VESK_UTL_IARMWP_XCH_READ(const std::string& FOLDER);
// Exchanges X (per exchange element) with the neighbours: KIND "h" heads,
// "q" fluxes summed, anything else only exchanged.
void VUV_VESK_UTL_IARMWP_XCH(float* X, const std::string& KIND);

// The name of the table file of RANK in FOLDER (FOLDER taken as it is).
std::string iarmwp_table_name(const std::string& FOLDER, int RANK);

}  // namespace VUV_VESK_UTL
