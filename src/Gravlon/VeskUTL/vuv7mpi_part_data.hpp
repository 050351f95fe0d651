#pragma once
// Module data of the partition and exchange layer: the partition options of
// the VUV file, the boxes of every process (own box and box with overlap),
// the neighbour matrix, the outermost overlap ring, the local/global cell
// maps, the exchange tables and buffers, the observation points and the
// per-process file table. All members join the process-role module data.
// The flow model's packages do not read them: they ask the partition object
// (vuv7mpi_partition.hpp).
#include <string>
#include <vector>

#include "vesk_array.hpp"
#include "vuv7mpi.hpp"

namespace PKSMPI_ZOR {

// One ring list of an exchange table: local cell numbers, layer 1 first.
struct RingList {
    int NNODE = 0;
    std::vector<int> NODES;  // NODES[i - 1] is entry i
};

// What this process exchanges with one neighbour, per overlap ring.
struct NeighbourXch {
    int IRANK = 0;
    int IRCVPOS = 0;
    std::vector<RingList> SNDLEV;  // SNDLEV[k - 1] is ring k
    std::vector<RingList> RCVLEV;
};

// Partition options of the VUV file.
inline int PARTOPT = 0;
inline int NOVLAPIMPSOL = 1;
inline int NOVL = 0;
inline int STENIMPSOL = 2;
inline int VERBOSE = 0;
inline int NRPROC_NCOL = 0;
inline int NRPROC_NROW = 0;
inline std::vector<int> NRPROC_COL;  // NRPROC_COL[k - 1] is entry k
inline std::vector<int> NRPROC_ROW;
inline vesk::Array<int, 2> PARTBOX;  // (4, NRPROC)
inline std::vector<float> GDELR;
inline std::vector<float> GDELC;
// The VUV file the partition options (and GDELR, GDELC) were read from: a
// partitioned grid's widths are that file's, not the discretization's.
inline std::string VUVFILE;
// The line of the VUV file that gave each option (the last, where one is
// given twice; 0 while the default holds), and the sizes of the whole grid
// as that file gave them (0 when not given): a stop over an option names
// the file, the line and the value.
struct VuvLines {
    long long PARTOPT = 0;
    long long NOVLAPIMPSOL = 0;
    long long STENIMPSOL = 0;
    long long VERBOSE = 0;
    long long GNCOL = 0;
    long long GNROW = 0;
    long long GDELR = 0;
    long long GDELC = 0;
};
inline VuvLines VUVLINE;
inline int VUVGNCOL = 0;
inline int VUVGNROW = 0;

// Global grid.
inline int GNCOL = 0;
inline int GNROW = 0;
inline int GNLAY = 0;
inline int GNODES = 0;

// Boxes per process (rank + 1) and kind (1 own box, 2 box with overlap).
inline vesk::Array<int, 2> PARTIC1;
inline vesk::Array<int, 2> PARTIC2;
inline vesk::Array<int, 2> PARTIR1;
inline vesk::Array<int, 2> PARTIR2;
inline vesk::Array<int, 2> PARTNCOL;
inline vesk::Array<int, 2> PARTNROW;
inline vesk::Array<int, 2> PARTNODES;

inline vesk::Array<int, 2> NBMAT;       // (NRPROC, NRPROC)
inline vesk::Array<int, 1> IRINGNOD;    // (NRINGNOD)
inline int NRINGNOD = 0;
// Per local cell: 1 when it lies on the outermost overlap ring (from
// IRINGNOD), so that the cell mark needs no search of the ring list.
inline std::vector<unsigned char> IRINGMARK;

// Exchange tables and buffers.
inline int NNB = 0;
inline std::vector<NeighbourXch> NBXCH;
inline int LENBUF = 0;
inline std::vector<int> ISNDBUF;
inline std::vector<int> IRCVBUF;
inline std::vector<float> RSNDBUF;
inline std::vector<float> RRCVBUF;
inline std::vector<double> DSNDBUF;
inline std::vector<double> DRCVBUF;
inline std::vector<int> IRCVREQ;
inline std::vector<int> ISNDREQ;
// True once the exchange tables have been built.
inline bool LXCHINIT = false;

}  // namespace PKSMPI_ZOR

namespace PKSMPI_ZOR {
inline std::vector<float> PLOAD;  // PLOAD[p - 1] for process p
inline vesk::Array<int, 1> IWRK;
inline vesk::Array<float, 1> RWRK;
inline vesk::Array<double, 1> DWRK;
}  // namespace PKSMPI_ZOR

namespace PKSMPI_ZOR {
inline int IOBSMPI = 0;
inline int NOBSMPI = 0;
inline vesk::Array<int, 2> IOBSTAB;  // (4, capacity): layer, row, column, owner rank
inline std::vector<float> OBSVAL;    // rank 0: the values of one step, table order
}  // namespace PKSMPI_ZOR

namespace PKSMPI_ZOR {
struct LunEntry {
    int IU = 0;
    int NC = 0;
    std::string FNAME;
    std::string FORM;
    std::string ACCESS;
    std::string STATUS;
    std::string ACTION;
    std::string OPTION;
};
inline constexpr int MXLUN = 500;
inline std::vector<LunEntry> LUNTAB;  // NLUN = LUNTAB.size()
}  // namespace PKSMPI_ZOR
