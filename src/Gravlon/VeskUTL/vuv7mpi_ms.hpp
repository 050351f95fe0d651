#pragma once
// Which coupling ids and which land units (SVATs) belong to this process of a
// partitioned coupled run: the state of every coupling id, the ids of every
// SVAT's cells, and the flux factor that keeps a SVAT whose top cell lies in
// the halo from being counted twice. Empty in a serial run.
#include <span>
#include <string>
#include <vector>

#include "vesk_array.hpp"

namespace PKSMPIMS_ZOR {

// IDSTAT codes.
inline constexpr int kIdAbsent = 0, kIdOwn = 1, kIdHalo = 2, kIdOwnShared = 3, kIdHaloShared = 4;
// Marker of an unset GSVATID entry.
inline constexpr int kUnset = -12345;

inline int NIDSTAT = 0;
inline std::vector<int> IDSTAT;  // 1..NIDSTAT at index 0..NIDSTAT-1
inline int NGSVAT = 0;
inline vesk::Array<int, 2> GSVATID;  // (3, max(NGSVAT, 1))

// One record of grv2svat.inp: coupling id, SVAT number, layer.
struct GrvRecord {
    int id = 0, svat = 0, lay = 0;
};

// The records of grv2svat.inp open on IU, from where the unit stands to the
// end of the file or the first record that cannot be read. The start-up of
// the unsaturated zone reads the file once and hands these records on; it
// refuses a file with a record that does not read (BAD gets its line number
// and text; line 0 when every record reads), whose columns after it would
// otherwise go uncoupled.
struct GrvBadRecord {
    long long line = 0;
    std::string text;
};
std::vector<GrvRecord> read_grv_records(int IU, GrvBadRecord* bad = nullptr);

}  // namespace PKSMPIMS_ZOR

// IDSTAT from the signed coupling ids IDS(1..N) (negative for halo elements);
// NMAX is the largest id. IDS holds the absolute values afterwards.
void VUV7MPIMSSETIDS(int* IDS, int N, int IDUM, int NMAX);
// PRESENT: the id has an element here; UNMASKED: the element is not in the halo.
void VUV7MPIMSID(int ID, bool& PRESENT, bool& UNMASKED);
// GSVATID from grv2svat.inp open on IU; NREC becomes the number of records
// of SVATs simulated here (unchanged in a serial run).
void VUV7MPIMSGSVAT2ID(int IU, int& NREC);
// The same from the file's records read already.
void VUV7MPIMSGSVAT2ID(std::span<const PKSMPIMS_ZOR::GrvRecord> RECS, int& NREC);
// MAP(1..NSVAT) by SVAT number from area_svat.inp open on IU: 0 not here,
// 1 here, 2 here with its first reachable coupling in the halo.
void VUV7MPIMSG2LSVAT(int IU, int* MAP, int NSVAT);
// The same from the SVAT numbers of the file's records read already.
void VUV7MPIMSG2LSVAT(std::span<const int> SVATS, int* MAP, int NSVAT);
// FACTOR 0 when the cross-process exchange is on and the top cell of SVAT
// lies in this process's halo, else 1.
void VUV7MPIMSIARMWPMASK(int NODE, int SVAT, float& FACTOR);
// Whether VUV7MPIMSIARMWPMASK can give any FACTOR but 1: the cross-process
// exchange is on in a partitioned run.
bool VUV7MPIMSIARMWPMASKING();
