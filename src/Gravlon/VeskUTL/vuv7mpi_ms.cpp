// Coupling ids and land units of this process in a partitioned coupled run.
#include "vuv7mpi_ms.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vesk_utl_msg.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpiutl.hpp"
#include "vuv_vesk_utl_iarmwp.hpp"
#include "vesk_int.hpp"

using namespace PKSMPIMS_ZOR;

namespace {

// Only the value 2 of MPIPAR switches these routines on. With any other value they act as in a
// serial run: every id counts as present, every flux factor is 1, and the tables stay as they are.
bool ms_parallel_mode() { return PKSMPI_ZOR::MPIPAR == 2; }

// Rows 1 and 2 of column s hold the coupling ids of SVAT s for layer 1 and for the other layers,
// sign included. Row 3 is a flag, set to 1 once a top cell of the SVAT is found on this process.
// Both indices start at 1.
int& ms_gsvat(int k, int s) { return GSVATID(k, s); }

bool ms_set(int v) { return v != kUnset; }

[[noreturn]] void ms_stop(const std::string& text, int s, int id) {
    VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({text, PKSMPI_ZOR::MYRANK, s, id}), 1);
    PKSSTOP("", 1);
}

}  // namespace

// The sign in IDS is the only mark of a halo element. With NMAX = 5, IDS = {3, -5} gives the
// states 0 0 1 0 2, and IDS comes back as {3, 5}. An id of 0 is ignored, and of two entries for
// one id the later decides. With NMAX = 0 the table stays empty and IDS keeps its signs.
void VUV7MPIMSSETIDS(int* IDS, int N, int IDUM, int NMAX) {
    (void)IDUM;
    if (!ms_parallel_mode()) return;
    IDSTAT.clear();
    NIDSTAT = NMAX;
    if (NMAX == 0) return;
    IDSTAT.assign(static_cast<std::size_t>(NMAX), kIdAbsent);
    for (int i = 0; i < N; ++i) {
        const int d = IDS[i];
        // The largest id bounds the list; an id beyond it has no place in
        // the table and would write past it.
        if (vesk::wide_abs(d) > NMAX) {
            VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({"vuv7mpimsid: error, ID out of range", d}), 1);
            PKSSTOP("", 1);
        }
        if (d > 0) IDSTAT[static_cast<std::size_t>(d - 1)] = kIdOwn;
        if (d < 0) IDSTAT[static_cast<std::size_t>(-d - 1)] = kIdHalo;
    }
    // The signs may go only now, since the loop above reads them to tell halo from own.
    for (int i = 0; i < N; ++i) IDS[i] = std::abs(IDS[i]);
    if (VUV_IARMWP::LIARMWPXCH) {
        for (int i = 0; i < VUV_IARMWP::NXCHNB; ++i) {
            for (int g : VUV_IARMWP::XCHNB[static_cast<std::size_t>(i)].NBID) {
                // A neighbour may list ids that this table does not cover; they are passed over
                // instead of ending the run.
                if (g < 1 || g > NMAX) continue;
                int& v = IDSTAT[static_cast<std::size_t>(g - 1)];
                // State 2 becomes 4, and 0 or 1 becomes 3, so an absent id that a neighbour lists
                // counts as present from here on. States 3 and 4 stay, so an id listed by several
                // neighbours ends the same.
                v = (v == kIdHalo) ? kIdHaloShared : (v == kIdAbsent || v == kIdOwn) ? kIdOwnShared : v;
            }
        }
    }
}

void VUV7MPIMSID(int ID, bool& PRESENT, bool& UNMASKED) {
    PRESENT = true;
    UNMASKED = true;
    if (!ms_parallel_mode() || NIDSTAT == 0) return;
    if (ID <= 0 || ID > NIDSTAT) {
        VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({"vuv7mpimsid: error, ID out of range", ID}), 1);
        PKSSTOP("", 1);
    }
    const int v = IDSTAT[static_cast<std::size_t>(ID - 1)];
    PRESENT = v != kIdAbsent;
    // An absent id also gives UNMASKED = true, so the flag says something about an element only
    // together with PRESENT.
    UNMASKED = v != kIdHalo && v != kIdHaloShared;
}

std::vector<GrvRecord> PKSMPIMS_ZOR::read_grv_records(int IU, GrvBadRecord* bad) {
    static const fio::Format& layout = fio::cached_format("(I10,2X,I10,I5)");
    // Each record is read where it stands in the unit's buffer; the list
    // ends at the end of the file or at the first record that does not read.
    fio::Unit& in = fio::unit(IU);
    std::vector<GrvRecord> recs;
    GrvRecord r;
    std::string spill;
    std::string_view line;
    while (in.read_record_view(line, spill) == 0) {
        if (fio::read_formatted(line, layout, {&r.id, &r.svat, &r.lay}) != 0) {
            // The text is copied because line is only a view, which does not outlive the reading.
            // The records read before the bad one are still returned.
            if (bad != nullptr) *bad = GrvBadRecord{in.record_number(), std::string(line)};
            break;
        }
        recs.push_back(r);
    }
    return recs;
}

void VUV7MPIMSGSVAT2ID(int IU, int& NREC) {
    if (!ms_parallel_mode()) return;
    fio::unit(IU).rewind();
    VUV7MPIMSGSVAT2ID(read_grv_records(IU), NREC);
    fio::unit(IU).rewind();
}

// VUV7MPIMSSETIDS has to run first: while NIDSTAT is 0, VUV7MPIMSID reports each id as present,
// and every SVAT with a top-cell record would be taken as simulated here.
void VUV7MPIMSGSVAT2ID(std::span<const GrvRecord> recs, int& NREC) {
    if (!ms_parallel_mode()) return;
    NGSVAT = 0;
    for (const GrvRecord& r : recs) NGSVAT = std::max(NGSVAT, r.svat);
    GSVATID.allocate(3, std::max(NGSVAT, 1));
    for (int s = 1; s <= std::max(NGSVAT, 1); ++s) {
        for (int k = 1; k <= 3; ++k) ms_gsvat(k, s) = kUnset;
    }
    for (const GrvRecord& r : recs) {
        if (r.lay >= 2 || r.svat < 1) continue;
        bool present = false, unmasked = false;
        VUV7MPIMSID(std::abs(r.id), present, unmasked);
        if (present) ms_gsvat(3, r.svat) = 1;
    }
    NREC = 0;
    // This needs a pass of its own, since a deeper cell's record may come before the top cell's
    // that sets the flag. Records (id 7, SVAT 1, layer 2) and (id 4, SVAT 1, layer 1), with id 4
    // present, give row 1 = 4, row 2 = 7 and NREC = 2.
    for (const GrvRecord& r : recs) {
        if (r.svat < 1 || !ms_set(ms_gsvat(3, r.svat))) continue;
        ms_gsvat(r.lay == 1 ? 1 : 2, r.svat) = r.id;
        ++NREC;
    }
    for (int s = 1; s <= NGSVAT; ++s) {
        if (!ms_set(ms_gsvat(1, s)) || !ms_set(ms_gsvat(2, s)) || !ms_set(ms_gsvat(3, s))) continue;
        bool present = false, unmasked = false;
        VUV7MPIMSID(std::abs(ms_gsvat(1, s)), present, unmasked);
        if (!present) ms_stop("Error, gravlon cell for layer = 1 does not belong to this partition! Svat=", s,
                              ms_gsvat(1, s));
        VUV7MPIMSID(std::abs(ms_gsvat(2, s)), present, unmasked);
        if (!present) ms_stop("Error, gravlon cell for layer > 1 does not belong to this partition! Svat=", s,
                              ms_gsvat(2, s));
    }
}

void VUV7MPIMSG2LSVAT(int IU, int* MAP, int NSVAT) {
    if (!ms_parallel_mode()) {
        std::fill(MAP, MAP + std::max(NSVAT, 0), 1);
        return;
    }
    static const fio::Format& layout = fio::cached_format("(I10)");
    fio::unit(IU).rewind();
    fio::UnitRecordSource src(IU);
    std::vector<int> svats;
    int s = 0;
    while (fio::read_formatted(src, layout, {&s}) == 0) svats.push_back(s);
    VUV7MPIMSG2LSVAT(svats, MAP, NSVAT);
}

void VUV7MPIMSG2LSVAT(std::span<const int> SVATS, int* MAP, int NSVAT) {
    if (!ms_parallel_mode()) {
        std::fill(MAP, MAP + std::max(NSVAT, 0), 1);
        return;
    }
    std::fill(MAP, MAP + std::max(NSVAT, 0), 0);
    for (const int s : SVATS) {
        // The tests run from left to right, so the table is read only once it exists and s lies
        // within its columns.
        if (s < 1 || s > NGSVAT || !GSVATID.allocated() || !ms_set(ms_gsvat(3, s))) continue;
        if (s > NSVAT) {
            VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({"Warning, non-coupled svat:", s}), 1);
            continue;
        }
        for (int k = 1; k <= 2; ++k) {
            const int id = ms_gsvat(k, s);
            if (!ms_set(id)) continue;
            bool present = false, unmasked = false;
            VUV7MPIMSID(std::abs(id), present, unmasked);
            // The first id present here decides, and the top cell comes first: a top cell in the
            // halo gives 2 even when the deeper cell is an own one.
            if (present && MAP[s - 1] == 0) MAP[s - 1] = unmasked ? 1 : 2;
        }
    }
}

bool VUV7MPIMSIARMWPMASKING() { return VUV_IARMWP::LIARMWPXCH && ms_parallel_mode(); }

void VUV7MPIMSIARMWPMASK(int NODE, int SVAT, float& FACTOR) {
    (void)NODE;
    FACTOR = 1.0f;
    if (!VUV7MPIMSIARMWPMASKING()) return;
    if (SVAT < 1 || SVAT > NGSVAT || !GSVATID.allocated()) return;
    const int id = ms_gsvat(1, SVAT);
    if (!ms_set(id)) return;
    bool present = false, unmasked = false;
    VUV7MPIMSID(std::abs(id), present, unmasked);
    // An absent id comes back unmasked, so its factor stays 1.
    if (!unmasked) FACTOR = 0.0f;
}
