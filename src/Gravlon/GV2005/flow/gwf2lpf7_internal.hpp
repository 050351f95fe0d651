#pragma once
// Helpers shared by the LPF sources (not a public interface).
#include "gwf2bas7zor.hpp"
#include "gwf2lpf7.hpp"

namespace gwf2lpf7::detail {

// Gives grid IGRID a new, empty record and makes it current.
GWFLPFMODULE::GWFLPFMODULE_DATA& fresh_grid(int IGRID);

// Kernels on the grid's data; the entry routines resolve the current grid.
void hcond(GLOBAL::GLOBAL_DATA& G, GWFLPFMODULE::GWFLPFMODULE_DATA& D, float hdry, int K, int KITER, int KSTP,
           int KPER, bool may_wet = true);
// The conductances of an outer iteration: wetting, drying and horizontal
// conductances of the convertible layers, then the vertical ones they touch.
void conductances(GLOBAL::GLOBAL_DATA& G, GWFLPFMODULE::GWFLPFMODULE_DATA& D,
                  const GWFBASMODULE::GWFBASMODULE_DATA& B, int KITER, int KSTP, int KPER);
void vcond(GLOBAL::GLOBAL_DATA& G, const GWFLPFMODULE::GWFLPFMODULE_DATA& D, int K);

// Without NOVFC a convertible cell exchanges water with the layer above it at
// its top while its head is below it.
inline bool flow_at_top(const GWFLPFMODULE::GWFLPFMODULE_DATA& D, int K) { return D.INOVFC == 0 && D.LAYTYP(K) != 0; }

}  // namespace gwf2lpf7::detail
