#pragma once
// Helpers the sources of the unsaturated-zone flow package share (not a
// public interface of the library).
#include "gwf2bas7zor.hpp"
#include "gwf2uzf1.hpp"

namespace gwf2uzf1 {

// The layer that takes the water of column (c, r) in the formulate and
// budget steps, 0 for none.
int receiving_layer(const GWFUZFMODULE::GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G, int c, int r);
// Whether column (c, r), receiving in layer l, lies beneath a lake: a lake
// cell in layer l - 1 (kf), whose lake's stage stands above that cell's
// bottom (wf). False, leaving kf and wf alone, when the lakes give no cells
// or l < 2.
bool lake_above(const GLOBAL::GLOBAL_DATA& G, const water_link::Lakes& lakes, int c, int r, int l, bool& kf, bool& wf);
// The top of the column's unsaturated zone and its thickness down to the
// bottom of the receiving layer l (m: the top layer of the column).
void column_top(const GWFUZFMODULE::GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G, int c, int r, int l, int m,
                float& top, float& thick);

// The wave list stored for list index k.
inline WaveList stored_list(GWFUZFMODULE::GWFUZFMODULE_DATA& U, int k) {
    return {&U.UZWDEPTH(1, k), &U.UZWTHETA(1, k), &U.UZWFLUX(1, k), &U.UZWSPEED(1, k), &U.UZWTRAILN(1, k),
            &U.UZWTRAILF(1, k)};
}

// Number of evapotranspiration sub-steps of a step and their length.
inline void sub_steps(int ietopt, int itmuni, float delt, int& n, float& len) {
    n = 1;
    len = delt;
    if (ietopt < 1) return;
    double f = 1.0;
    switch (itmuni) {
        case 1:
            f = 86400.0;
            break;
        case 2:
            f = 1440.0;
            break;
        case 3:
            f = 24.0;
            break;
        case 5:
            f = 1.0 / 365.0;
            break;
        default:
            break;
    }
    n = static_cast<int>(static_cast<double>(delt) / f);
    if (n < 1) {
        n = 1;
        len = delt;
    } else {
        len = delt / static_cast<float>(n);
    }
    if (len > delt) {
        n = 1;
        len = delt;
    }
}

}  // namespace gwf2uzf1
