// The shared forms of the boundary packages' link-file groups.
#include "lmt7_bnd.hpp"

void lmt7::write_list(const Link& link, const char* label, const std::vector<ListEntry>& e) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    group_header(link, G, label, static_cast<int>(e.size()));
    for (const ListEntry& x : e) {
        Record r(link);
        r.i(x.k).i(x.i).i(x.j).f(x.q);
        if (x.six) r.i(x.n).f(0.0f);
        r.write();
    }
}

double lmt7::linear_et(float s, float r, float x, double h) {
    if (h >= s) return -r;
    if (s - h < x) return h * static_cast<double>(-(r / x)) + static_cast<double>((s * r) / x - r);
    return 0.0;
}
