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

// Records owned per grid (index = grid number) and the pointers saved by
// PCG7PSV. They differ only between a PCG7AR and its PSV.
std::array<std::unique_ptr<PCGMODULE::PCGMODULE_DATA>, PCGMODULE::MAXGRID + 1> owned;
std::array<PCGMODULE::PCGMODULE_DATA*, PCGMODULE::MAXGRID + 1> saved{};

void check_grid(int IGRID) {
    if (IGRID < 1 || IGRID > PCGMODULE::MAXGRID) {
        vesk::stop(1, "PCG: grid number " + std::to_string(IGRID) + " outside 1 to " +
                          std::to_string(PCGMODULE::MAXGRID));
    }
}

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
    D.PCHSTART.allocate(NC, NR, NL);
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
    D.pcdinv.uv.allocate(NC, NR, NL);
}

std::span<float> residual_storage(vesk::Array<double, 3>& BUFCEL, int NCELLS) {
    if (NCELLS < 0 || BUFCEL.size() * 2 < NCELLS) {
        vesk::stop(1, "PCG: the cell buffer cannot hold the residuals of " + std::to_string(NCELLS) + " cells");
    }
    // Four-byte floats live in the buffer from now on; filling them starts
    // their lifetime in the double storage.
    float* p = reinterpret_cast<float*>(BUFCEL.data());
    std::uninitialized_fill_n(p, NCELLS, 0.0f);
    return {p, static_cast<std::size_t>(NCELLS)};
}

}  // namespace pcg7

void PCG7PSV(int IGRID) {
    check_grid(IGRID);
    saved[static_cast<std::size_t>(IGRID)] = PCGMODULE::g;
}

void PCG7PNT(int IGRID) {
    check_grid(IGRID);
    PCGMODULE::g = saved[static_cast<std::size_t>(IGRID)];
}

void PCG7DA(int IGRID) {
    check_grid(IGRID);
    const auto ig = static_cast<std::size_t>(IGRID);
    PCG7PNT(IGRID);
    owned[ig].reset();
    saved[ig] = nullptr;
    PCGMODULE::g = nullptr;
}

namespace pcg7::detail {

// Gives grid IGRID a fresh record (releasing any earlier one) and makes it
// current; PCG7AR fills it.
PCGMODULE::PCGMODULE_DATA& create_record(int IGRID) {
    check_grid(IGRID);
    const auto ig = static_cast<std::size_t>(IGRID);
    if (saved[ig] == owned[ig].get()) saved[ig] = nullptr;
    owned[ig] = std::make_unique<PCGMODULE::PCGMODULE_DATA>();
    PCGMODULE::g = owned[ig].get();
    return *PCGMODULE::g;
}

}  // namespace pcg7::detail
