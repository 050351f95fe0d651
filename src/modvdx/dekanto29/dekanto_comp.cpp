// The solute model joins the post-processor's solute driver here; the salt
// exchange with the surface-water model of a coupled run goes through the
// two routines below.
#include "dekanto_comp.hpp"

#include "dekanto.hpp"
#include "dekanto_data.hpp"
#include "fio_format.hpp"
#include "pvdx_util.hpp"

namespace dekanto {

void DEKANTO_CONNECT() {
    postvdx::DEKANTOSIDE& s = postvdx::dekantoside();
    s.allocate = [](int NSVAT, int NUCP, int& IERR) { DEKANTO_ALLOCATE(NSVAT, NUCP, IERR); };
    s.vdx2dekanto = &VDX2DEKANTO;
    s.getsolute = &GETSOLUTE;
    s.putsolute = &PUTSOLUTE;
    s.step = &DEKANTO29;
    s.concentration = [](int K, int IC) -> float {
        const DEKANTOVAR_T& v = dekantovar();
        if (!v.COLIII_M.allocated()) return kNoData;
        // Below the solute model's compartments lies the groundwater.
        return IC <= v.NUCP ? v.COLIII_M(K, IC) : v.CONGW_M(K);
    };
}

bool DEKANTO_GETSALT(std::span<const float> SALT, int N, std::span<const int> MAP, std::span<const int> OFF,
                     float NODATA) {
    DKTKRVSALT_T& x = dktkrvsalt();
    int first = 0;
    for (int r = 1; r <= N; ++r) {
        const int last = OFF[static_cast<std::size_t>(r - 1)];
        for (int pos = first; pos < last; ++pos) {
            const int p = MAP[static_cast<std::size_t>(pos)];
            if (p < 1) {
                postvdx::detail::pcon_all(fio::list_record({std::string("Error: coupling node index out of range")}));
                return false;
            }
            const float s = SALT[static_cast<std::size_t>(p - 1)];
            if (r <= x.SALTSW_K.size()) x.SALTSW_K(r) = s == NODATA ? kNoData : s;
        }
        first = last;
    }
    return true;
}

bool DEKANTO_PUTSALT(std::span<float> VALUES, float NODATA) {
    // A process without coupled units has nothing to hand over; that is no
    // failure of the run.
    const DKTKRVSALT_T& x = dktkrvsalt();
    for (int r = 1; r <= x.NSALTREC && r <= static_cast<int>(VALUES.size()); ++r) {
        const float v = x.SALTLOAD_K(r);
        VALUES[static_cast<std::size_t>(r - 1)] = v == kNoData ? NODATA : v;
    }
    return true;
}

}  // namespace dekanto
