// Module data of the conjugate-gradient solver: one record per grid, the
// current pointer, and the allocation of a record's arrays.
#include "pcg7.hpp"
#include "pcg7_internal.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "vesk_stop.hpp"

namespace {

grid_store::GridStore<PCGMODULE::PCGMODULE_DATA> pcg_records{PCGMODULE::g};

}  // namespace

namespace pcg7 {

int record_size(int MXITER, int ITER1) {
    if (MXITER < 1 || ITER1 < 1) return 1;
    const long long n = static_cast<long long>(MXITER) * static_cast<long long>(ITER1);
    return static_cast<int>(std::min(n, PCGMODULE::MAXREC));
}

void allocate(PCGMODULE::PCGMODULE_DATA& D, int NC, int NR, int NL, int MXITER, int ITER1, int NPCOND) {
    D.PCVEC.allocate(NC, NR, NL);
    D.PCZRES.allocate(NC, NR, NL);
    D.PCDIR.allocate(NC, NR, NL);
    // The heads a call starts from are kept only where damping blends them
    // in: PCG7AP sizes the array on first need, so an undamped run never
    // touches the memory.
    D.PCHSTART.allocate(1, 1, 1);
    D.PCDIAG.allocate(NC, NR, NL);
    if (NPCOND == 2) {
        D.PCHCSAV.allocate(NC, NR, NL);
    } else {
        D.PCHCSAV.allocate(1, 1, 1);
    }
    const int nrec = record_size(MXITER, ITER1);
    D.PCDHMAX.allocate(nrec);
    D.PCDHCEL.allocate(3, nrec);
    D.PCRSMAX.allocate(nrec);
    D.PCRSCEL.allocate(3, nrec);
    D.PCFIRST.allocate(nrec);
    D.pcdinv.dinv.allocate(NC, NR, NL);
    D.pcdinv.ur.allocate(NC, NR, NL);
    D.pcdinv.uc.allocate(NC, NR, NL);
    // The bottom layer has no layer below to couple to.
    D.pcdinv.uv.allocate(NC, NR, std::max(NL - 1, 0));
}

}  // namespace pcg7

void PCG7PSV(int IGRID) { pcg_records.save(IGRID); }

void PCG7PNT(int IGRID) { pcg_records.point(IGRID); }

void PCG7DA(int IGRID) {
    pcg_records.release(IGRID);
    PCGMODULE::g = nullptr;
}

namespace pcg7::detail {

// Gives grid IGRID a fresh record (releasing any earlier one) and makes it
// current; PCG7AR fills it.
PCGMODULE::PCGMODULE_DATA& create_record(int IGRID) { return pcg_records.fresh(IGRID); }

}  // namespace pcg7::detail
