// The column steps the formulate and budget steps of the unsaturated zone
// share.
#include "gwf2uzf1.hpp"
#include "gwf2uzf1_internal.hpp"

namespace gwf2uzf1 {

// A true result says only that lakes supply cells and l is at least 2. A cell without a lake
// number still gives true and leaves kf and wf as the caller set them, so both must be
// initialised.
bool lake_above(const GLOBAL::GLOBAL_DATA& G, const water_link::Lakes& lakes, int c, int r, int l, bool& kf, bool& wf) {
    if (l < 2 || lakes.LKARR == nullptr) return false;
    const int n = (*lakes.LKARR)(c, r, l - 1);
    if (n > 0) {
        kf = true;
        wf = lakes.LAKSTG != nullptr && static_cast<double>(G.ZBOT(c, r, G.LAYBOT(l - 1))) < (*lakes.LAKSTG)(n);
    }
    return true;
}

void column_top(const GWFUZFMODULE::GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G, int c, int r, int l, int m,
                float& top, float& thick) {
    // Here the thickness is that of layer 1 alone, whatever l and m are; otherwise it spans from
    // the top of layer m down to the bottom of layer l.
    if (U.NUZTOP == 1) {
        top = G.ZBOT(c, r, 0);
        thick = G.ZBOT(c, r, 0) - G.ZBOT(c, r, G.LAYBOT(1));
    } else {
        top = G.ZBOT(c, r, G.LAYBOT(m) - 1);
        thick = top - G.ZBOT(c, r, G.LAYBOT(l));
    }
}

}  // namespace gwf2uzf1
