// The boundary packages' groups of the transport link file.
#include "lmt7_bnd.hpp"

// Each group goes out as its header followed by its data: the layer and rate records of an areal
// group, or one record per cell entry.
void lmt7::write_group(const Link& link, const BoundaryGroup& group) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (group.areal) {
        group_header(link, G, group.label);
        int_record(link, group.layers);
        real_record(link, std::span<const double>(group.plane));
        return;
    }
    group_header(link, G, group.label, static_cast<int>(group.entries.size()));
    for (const ListEntry& x : group.entries) {
        Record r(link);
        r.i(x.k).i(x.i).i(x.j).f(x.q);
        if (x.six) r.i(x.n).f(0.0f);
        r.write();
    }
}

double lmt7::linear_et(float s, float r, float x, double h) {
    if (h >= s) return -r;
    // With s = 100, r = 4, x = 8 and h = 96 this gives -48 + 46 = -2.
    if (s - h < x) return h * static_cast<double>(-(r / x)) + static_cast<double>((s * r) / x - r);
    return 0.0;
}
