#pragma once
#include "vdfmodule.hpp"
// Helpers shared by the BCF sources (not a public interface).
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2bcf7::detail {

// Gives grid IGRID a new, empty record and makes it current (a record left
// from an earlier read of the same grid is dropped).
GWFBCFMODULE::GWFBCFMODULE_DATA& fresh_grid(int IGRID);

// Kernels of the package on the grid's data; the entry routines resolve the
// current grid and hand its records in.
void harmonic(GLOBAL::GLOBAL_DATA& G, int K, int IFLAG, float FLOOR, double ANIS);
void arithmetic(GLOBAL::GLOBAL_DATA& G, const GWFBCFMODULE::GWFBCFMODULE_DATA& D, int K);
void logarithmic(GLOBAL::GLOBAL_DATA& G, const GWFBCFMODULE::GWFBCFMODULE_DATA& D, int K);
// thickness holds the saturated thicknesses of layer K.
void unconfined(GLOBAL::GLOBAL_DATA& G, const GWFBCFMODULE::GWFBCFMODULE_DATA& D, int K,
                const vesk::Array<double, 3>& thickness);
// Fills layer K of thickness for the unconfined method.
// may_wet false: cells are only dried, none wetted (the second pass of a
// partitioned run, over states already settled by their owners).
void wet_dry(GLOBAL::GLOBAL_DATA& G, GWFBCFMODULE::GWFBCFMODULE_DATA& D, float hdry, int K, int L, int KITER,
             int KSTP, int KPER, vesk::Array<double, 3>& thickness, bool may_wet = true,
             const VDFMODULE::VDFMODULE_DATA* vdf = nullptr);
// Wetting, drying and conductances of the convertible layers in an outer
// iteration; with variable density (vdf set) judged by the cells' own-fluid
// heads.
void convertible_layers(GLOBAL::GLOBAL_DATA& G, GWFBCFMODULE::GWFBCFMODULE_DATA& D,
                        const GWFBASMODULE::GWFBASMODULE_DATA& B, int KITER, int KSTP, int KPER,
                        const VDFMODULE::VDFMODULE_DATA* vdf);
void initialise(GLOBAL::GLOBAL_DATA& G, GWFBCFMODULE::GWFBCFMODULE_DATA& D, float hnoflo, int ISS);
void advance(GLOBAL::GLOBAL_DATA& G, const GWFBCFMODULE::GWFBCFMODULE_DATA& D, int KPER);
void formulate(GLOBAL::GLOBAL_DATA& G, GWFBCFMODULE::GWFBCFMODULE_DATA& D, const GWFBASMODULE::GWFBASMODULE_DATA& B,
               int KITER, int KSTP, int KPER);

// Convertible layers store and conduct by their saturated thickness.
inline bool convertible(int laycode) { return laycode == 2 || laycode == 3; }
// Layers whose transmissivity follows the head: HKROW and WETDRY slices.
inline bool head_dependent(int laycode) { return laycode == 1 || laycode == 3; }

}  // namespace gwf2bcf7::detail
