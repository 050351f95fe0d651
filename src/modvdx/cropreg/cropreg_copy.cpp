// The copies between the crop model's working variables and the registries:
// the parameters of a vegetation type, and the state of a crop unit, which
// the daily step stores and recalls for every unit twice a day.
#include "cropreg.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kaplex.hpp"

namespace vdx {

// ---------------------------------------------------------------- parameters

namespace {

// The working variable of every parameter row, found once: the working
// variables are one object for the program's life, so their places never
// move, and a copy need not ask each row's binder again.
const std::array<CropRef, kVgvarCount + kVgvarExtra>& par_work() {
    static const std::array<CropRef, kVgvarCount + kVgvarExtra> refs = [] {
        std::array<CropRef, kVgvarCount + kVgvarExtra> v{};
        CORVALCURVAR_T& c = corvalcurvar();
        for (std::size_t i = 0; i < v.size(); ++i)
            if (vgvar_rows()[i].work != nullptr) v[i] = vgvar_rows()[i].work(c);
        return v;
    }();
    return refs;
}

// Moves the entries of vegetation type vg of one parameter array: a run of
// neighbours when the table index comes first, every cols-th entry when the
// vegetation type does.
void par_copy(const ParRow& r, const CropRef& w, int vg, bool store) {
    CropArray& a = corvalvgvar()(r.n);
    const int n = std::min(r.moved, w.n);
    if (n <= 0) return;
    const std::size_t first = r.layout == ParLayout::VFIRST ? static_cast<std::size_t>(vg - 1) : a.at(vg, 1);
    const std::size_t step = r.layout == ParLayout::VFIRST ? static_cast<std::size_t>(a.cols) : 1;
    const auto count = static_cast<std::size_t>(n);
    switch (w.kind) {
    case CropRef::I: {
        int* x = static_cast<int*>(w.p);
        for (std::size_t j = 0, i = first; j < count; ++j, i += step) {
            if (store) a.w[i] = static_cast<std::uint32_t>(x[j]);
            else x[j] = static_cast<std::int32_t>(a.w[i]);
        }
        break;
    }
    case CropRef::L: {
        bool* x = static_cast<bool*>(w.p);
        for (std::size_t j = 0, i = first; j < count; ++j, i += step) {
            if (store) a.w[i] = x[j] ? 0xFFFFFFFFu : 0u;
            else x[j] = (a.w[i] & 1u) != 0;
        }
        break;
    }
    case CropRef::F: {
        float* x = static_cast<float*>(w.p);
        for (std::size_t j = 0, i = first; j < count; ++j, i += step) {
            if (store) a.w[i] = std::bit_cast<std::uint32_t>(x[j]);
            else x[j] = std::bit_cast<float>(a.w[i]);
        }
        break;
    }
    case CropRef::D: {
        double* x = static_cast<double*>(w.p);
        if (r.type == CropElem::D) {
            for (std::size_t j = 0, i = first; j < count; ++j, i += step) {
                if (store) a.d[i] = x[j];
                else x[j] = a.d[i];
            }
        } else {
            for (std::size_t j = 0, i = first; j < count; ++j, i += step) {
                if (store) a.w[i] = std::bit_cast<std::uint32_t>(static_cast<float>(x[j]));
                else x[j] = static_cast<double>(std::bit_cast<float>(a.w[i]));
            }
        }
        break;
    }
    default: break;
    }
}

}  // namespace

void CORVALVGVARSTO(int vg, int croptype) {
    const auto& work = par_work();
    for (std::size_t n = 0; n < vgvar_rows().size(); ++n) {
        const ParRow& r = vgvar_rows()[n];
        if (r.work == nullptr || r.group == ParGroup::NOT_COPIED) continue;
        const bool grass = r.group == ParGroup::GRASS_ONLY || r.group == ParGroup::GRASS_STORED;
        if (grass && croptype != 3) continue;
        par_copy(r, work[n], vg, true);
    }
}

void CORVALVGVARRCL(int vg, int croptype) {
    CORVALCURVAR_T& c = corvalcurvar();
    c.icrop = 1;
    c.croptype = croptype;
    const auto& work = par_work();
    for (std::size_t n = 0; n < vgvar_rows().size(); ++n) {
        const ParRow& r = vgvar_rows()[n];
        if (r.work == nullptr || r.group == ParGroup::NOT_COPIED || r.group == ParGroup::STORED_ONLY) continue;
        if (r.group == ParGroup::GRASS_ONLY && croptype != 3) continue;
        par_copy(r, work[n], vg, false);
    }
}

// ---------------------------------------------------------------- unit state

namespace {

// Bin width and number of bins of n leaf classes kept in nx bins, both
// formed in single precision; 0 and 0 when nothing is binned. From 256 bins
// on, n / width + 0.99999 rounds up to one bin more than the classes fill;
// that bin is empty, and it is not kept when the slot's column has no room
// for it (it would land on the word after the column, another value of the
// same unit).
void leaf_bins(int n, int nx, int& width, int& bins) {
    width = bins = 0;
    if (nx <= 0 || n <= 0) return;
    width = static_cast<int>(std::trunc(static_cast<float>(n - 1) / static_cast<float>(nx) + 1.0f));
    if (width <= 0) return;
    bins = std::min(nx, static_cast<int>(std::trunc(static_cast<float>(n) / static_cast<float>(width) + 0.99999f)));
}

// leaf_bins of a count met before: a day's store and recall of every unit
// ask for the bins of the few counts its units hold, for one nx. Counts are
// 0 to 366 (leaf_count).
void held_leaf_bins(int n, int nx, int& width, int& bins) {
    static int held_nx = -1;
    static std::array<std::pair<int, int>, 367> held;
    if (nx != held_nx) {
        held.fill({-1, 0});
        held_nx = nx;
    }
    std::pair<int, int>& h = held[static_cast<std::size_t>(n)];
    if (h.first < 0) leaf_bins(n, nx, h.first, h.second);
    width = h.first;
    bins = h.second;
}

int slot_for(const char* routine, int k) {
    const int s = crop_slot_of(k);
    if (s < 1) FATALERR(routine, "unit " + std::to_string(k) + " has no crop slot");
    return s;
}

int leaf_count(const char* routine, int n) {
    if (n < 0 || n > 366) FATALERR(routine, "leaf class count " + std::to_string(n) + " outside 0 to 366");
    return n;
}

// The working variable of every unit row, found once (see par_work).
const std::array<CropRef, kKvarCount>& unit_work() {
    static const std::array<CropRef, kKvarCount> refs = [] {
        std::array<CropRef, kKvarCount> v{};
        CORVALCURVAR_T& c = corvalcurvar();
        for (std::size_t i = 0; i < v.size(); ++i)
            if (kvar_rows()[i].work != nullptr) v[i] = kvar_rows()[i].work(c);
        return v;
    }();
    return refs;
}

// One row of a store or recall: the array (from 0 in its registry), the
// working variable, the shape and the leaf group of the row.
struct UnitStep {
    std::size_t array;
    CropRef w;
    CropShape shape;
    int leaf;
};

// The rows each store and recall walks, in table order, picked once from
// the table with all a copy needs of them: the daily step moves every crop
// unit's state twice a day.
struct UnitPlan {
    std::vector<UnitStep> store, recall, recall_leaf, recall_36;
    std::vector<UnitStep> ind_store, ind_recall, ind_recall_leaf;
};

const UnitPlan& unit_plan() {
    static const UnitPlan p = [] {
        UnitPlan u;
        const auto& work = unit_work();
        for (std::size_t n = 0; n < kvar_rows().size(); ++n) {
            const KvarRow& r = kvar_rows()[n];
            const bool leaf = r.shape == CropShape::LEAF, t36 = r.shape == CropShape::THIRTYSIX;
            const UnitStep k{static_cast<std::size_t>(r.k - 1), work[n], r.shape, r.leaf};
            if (r.stored) u.store.push_back(k);
            if (r.recalled && !leaf && !t36) u.recall.push_back(k);
            if (r.recalled && leaf) u.recall_leaf.push_back(k);
            if (r.recalled && t36) u.recall_36.push_back(k);
            if (!r.ind_copied) continue;
            const UnitStep i{static_cast<std::size_t>(r.ind - 1), work[n], r.shape, r.leaf};
            u.ind_store.push_back(i);
            if (!leaf) u.ind_recall.push_back(i);
            else u.ind_recall_leaf.push_back(i);
        }
        return u;
    }();
    return p;
}

// The entry from which on the working leaf tables of group `leaf` (1 the
// actual crop, 2 the potential crop) hold nothing but 0.
int& leaf_reach(CORVALCURVAR_T& c, int leaf) {
    return leaf == 1 ? c.leafclass_reach_act : c.leafclass_reach_pot;
}

// Moves one row's value of slot s between its working variable w and array a.
// A leaf table goes by the count of classes in use and the bins of that
// count (leaf_bins). Recalled, it is cleared past the classes spread back up
// to entry `reach`, from where on it holds 0 already; the classes spread are
// returned. Inlined where a walk calls it: the row's shape is known there,
// and only the copy of that shape is left.
[[gnu::always_inline]] inline int unit_copy(CropArray& a, CropShape shape, const CropRef& w, int s, bool store, int nx,
                                            int count, int width, int bins, int reach) {
    if (shape == CropShape::LEAF) {
        // Bin g (from 0) holds classes g*width to g*width+width-1 of the
        // count in use; the bins past them hold 0, and so do the classes
        // past those the bins spread back.
        double* x = static_cast<double*>(w.p);
        std::uint32_t* v = a.w + a.at(s, 1);
        if (store) {
            // Only the bins a longer table of this slot once used can hold
            // a value past those in use; the rest of the tail is never
            // read, and its memory stays clean. Of the bins that are
            // cleared most are 0 already: leaving them untouched spares
            // writing their memory back.
            if (a.live.empty()) a.live.assign(static_cast<std::size_t>(a.cols), a.rows);
            int& live = a.live[static_cast<std::size_t>(s - 1)];
            for (int g = bins; g < std::min(live, nx); ++g)
                if (v[g] != 0u) v[g] = 0u;
            live = bins;
            if (width == 1) {
                // A bin per class: each sum is its class added to 0 (a
                // bin past the classes, as the rounding of the bin count
                // can make one, sums nothing).
                const int own = std::min(bins, count);
                for (int g = 0; g < own; ++g)
                    v[g] = std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<double>(0.0f) + x[g]));
                for (int g = own; g < bins; ++g) v[g] = std::bit_cast<std::uint32_t>(0.0f);
            } else {
                for (int g = 0; g < bins; ++g) {
                    float sum = 0.0f;
                    for (int j = g * width; j < std::min((g + 1) * width, count); ++j)
                        sum = static_cast<float>(static_cast<double>(sum) + x[j]);
                    v[g] = std::bit_cast<std::uint32_t>(sum);
                }
            }
        } else {
            int spread = 0;
            if (width == 1) {
                // A bin per class: each class its bin divided by 1.
                spread = std::min(bins, count);
                for (int g = 0; g < spread; ++g) x[g] = static_cast<double>(std::bit_cast<float>(v[g]) / 1.0f);
            } else {
                for (int g = 0; g < bins; ++g) {
                    const int lo = g * width, hi = std::min((g + 1) * width, count);
                    const float mean = std::bit_cast<float>(v[g]) / static_cast<float>(hi - lo);
                    for (int j = lo; j < hi; ++j) x[j] = static_cast<double>(mean);
                    spread = std::max(spread, hi);
                }
            }
            std::fill(x + spread, x + std::clamp(reach, spread, w.n), 0.0);
            return spread;
        }
        return 0;
    }
    const auto rows = static_cast<std::size_t>(crop_rows_of(shape, nx));
    if (rows == 0) return 0;
    // Texts live apart from the 4-byte words, which a text array has none of.
    std::uint32_t* v = w.kind == CropRef::T ? nullptr : a.w + a.at(s, 1);
    switch (w.kind) {
    case CropRef::D: {
        double* x = static_cast<double*>(w.p);
        for (std::size_t j = 0; j < rows; ++j) {
            if (store) v[j] = std::bit_cast<std::uint32_t>(static_cast<float>(x[j]));
            else x[j] = static_cast<double>(std::bit_cast<float>(v[j]));
        }
        break;
    }
    case CropRef::I: {
        int* x = static_cast<int*>(w.p);
        for (std::size_t j = 0; j < rows; ++j) {
            if (store) v[j] = static_cast<std::uint32_t>(x[j]);
            else x[j] = static_cast<std::int32_t>(v[j]);
        }
        break;
    }
    case CropRef::L: {
        bool* x = static_cast<bool*>(w.p);
        for (std::size_t j = 0; j < rows; ++j) {
            if (store) v[j] = x[j] ? 0xFFFFFFFFu : 0u;
            else x[j] = (v[j] & 1u) != 0;
        }
        break;
    }
    case CropRef::T: {
        std::string& x = *static_cast<std::string*>(w.p);
        std::string& t = a.t[static_cast<std::size_t>(s - 1)];
        if (store) {
            t = x;
            t.resize(11, ' ');
        } else {
            x = t;
        }
        break;
    }
    default: break;
    }
    return 0;
}

int count_of(const CORVALCURVAR_T& c, int leaf, const char* routine) {
    return leaf_count(routine, leaf == 1 ? c.leafclass_count_act : c.leafclass_count_pot);
}

// Walks the rows `steps` of the plan between the working variables and
// slot s of registry reg.
void unit_walk(const std::vector<UnitStep>& steps, CropRegistry& reg, int s, bool store, int nx,
               const char* routine) {
    // The leaf tables of a group recalled hold values up to the classes
    // spread back; each of them is cleared up to the reach the group had
    // before.
    if (steps.empty()) return;
    CORVALCURVAR_T& c = corvalcurvar();
    int reach[2] = {366, 366};
    if (!store) {
        reach[0] = leaf_reach(c, 1);
        reach[1] = leaf_reach(c, 2);
    }
    int spread[2] = {-1, -1};
    // The count of each leaf group, read at the first row that checks one,
    // and its bins, found at the group's first table: no row of a walk that
    // reads a count moves a count, and all tables of a group share it.
    struct Group {
        int count = -1, width = -1, bins = 0;
    };
    Group groups[3];
    for (const UnitStep& k : steps) {
        CropArray& a = reg.a.at(k.array);
        if (k.shape != CropShape::LEAF) {
            // A store checks the count of every row of a leaf group.
            if (store && k.leaf != 0) {
                Group& held = groups[std::clamp(k.leaf, 0, 2)];
                if (held.count < 0) held.count = count_of(c, k.leaf, routine);
            }
            unit_copy(a, k.shape, k.w, s, store, nx, 0, 0, 0, 366);
            continue;
        }
        // A leaf table goes by its group's count, checked at its first row
        // (a store counts the tables of a group only).
        int count = 0, width = 0, bins = 0;
        if (!store || k.leaf != 0) {
            Group& held = groups[std::clamp(k.leaf, 0, 2)];
            if (held.count < 0) held.count = count_of(c, k.leaf, routine);
            if (held.width < 0) held_leaf_bins(held.count, nx, held.width, held.bins);
            count = held.count;
            width = held.width;
            bins = held.bins;
        }
        const bool spreads = !store && (k.leaf == 1 || k.leaf == 2);
        const int n = unit_copy(a, CropShape::LEAF, k.w, s, store, nx, count, width, bins,
                                spreads ? reach[k.leaf - 1] : 366);
        if (spreads) spread[k.leaf - 1] = n;
    }
    for (int g = 0; g < 2; ++g)
        if (spread[g] >= 0) leaf_reach(c, g + 1) = spread[g];
}

// The rows of a plan for one slot-first layout, element by element: each
// working value and the word of a slot that holds it, the same for every
// slot. An integer table (the grazing and mowing sequences) moves as one
// block of words instead: its working values lie side by side as well, and
// an integer and its word have the same bits. Texts and leaf tables take
// the general walk.
struct IntTable {
    int* x;
    std::uint32_t o, n;
};
static_assert(sizeof(int) == sizeof(std::uint32_t));

struct Compiled {
    const CropRegistry* reg = nullptr;
    std::uint64_t layout_id = 0;
    std::vector<std::pair<double*, std::uint32_t>> d;
    std::vector<std::pair<int*, std::uint32_t>> i;
    std::vector<std::pair<bool*, std::uint32_t>> l;
    std::vector<IntTable> it;
    std::vector<UnitStep> rest;
};

enum Walk { STORE, RECALL, RECALL_36, IND_STORE, IND_RECALL, WALKS };

const Compiled& compiled(Walk which, const std::vector<UnitStep>& steps, const CropRegistry& reg) {
    static std::array<Compiled, WALKS> made;
    Compiled& c = made[which];
    if (c.reg == &reg && c.layout_id == reg.layout_id) return c;
    c = Compiled{};
    c.reg = &reg;
    c.layout_id = reg.layout_id;
    for (const UnitStep& k : steps) {
        const CropArray& a = reg.a.at(k.array);
        if (k.shape == CropShape::LEAF || k.leaf != 0 || !a.has_words() || a.w == nullptr ||
            (k.w.kind != CropRef::D && k.w.kind != CropRef::I && k.w.kind != CropRef::L)) {
            c.rest.push_back(k);
            continue;
        }
        const auto at = static_cast<std::uint32_t>(a.w - reg.block.data());
        if (k.w.kind == CropRef::I && a.rows > 1 && k.w.n >= a.rows) {
            c.it.push_back({static_cast<int*>(k.w.p), at, static_cast<std::uint32_t>(a.rows)});
            continue;
        }
        for (int j = 0; j < a.rows; ++j) {
            const auto o = at + static_cast<std::uint32_t>(j);
            if (k.w.kind == CropRef::D) c.d.emplace_back(static_cast<double*>(k.w.p) + j, o);
            else if (k.w.kind == CropRef::I) c.i.emplace_back(static_cast<int*>(k.w.p) + j, o);
            else c.l.emplace_back(static_cast<bool*>(k.w.p) + j, o);
        }
    }
    return c;
}

// Walks a plan between the working variables and slot s: a slot-first
// registry by its compiled rows, any other row by row.
void walk(Walk which, const std::vector<UnitStep>& steps, CropRegistry& reg, int s, bool store, int nx,
          const char* routine) {
    if (reg.slot_words == 0) {
        unit_walk(steps, reg, s, store, nx, routine);
        return;
    }
    const Compiled& c = compiled(which, steps, reg);
    std::uint32_t* v = reg.block.data() + static_cast<std::size_t>(s - 1) * reg.slot_words;
    // Most of a day's copying is these reals, then the integers and the
    // logicals: unrolled, the loops' own counting no longer costs as much
    // as the copy.
    if (store) {
#pragma GCC unroll 8
        for (const auto& [x, o] : c.d) v[o] = std::bit_cast<std::uint32_t>(static_cast<float>(*x));
#pragma GCC unroll 8
        for (const auto& [x, o] : c.i) v[o] = static_cast<std::uint32_t>(*x);
#pragma GCC unroll 8
        for (const auto& [x, o] : c.l) v[o] = *x ? 0xFFFFFFFFu : 0u;
        for (const IntTable& t : c.it) std::memcpy(v + t.o, t.x, t.n * sizeof(std::uint32_t));
    } else {
#pragma GCC unroll 8
        for (const auto& [x, o] : c.d) *x = static_cast<double>(std::bit_cast<float>(v[o]));
#pragma GCC unroll 8
        for (const auto& [x, o] : c.i) *x = static_cast<std::int32_t>(v[o]);
#pragma GCC unroll 8
        for (const auto& [x, o] : c.l) *x = (v[o] & 1u) != 0;
        for (const IntTable& t : c.it) std::memcpy(t.x, v + t.o, t.n * sizeof(std::uint32_t));
    }
    unit_walk(c.rest, reg, s, store, nx, routine);
}

// The words of a slot that a day's recall and store touch, as the first
// word of each cache line they lie on: one list for each place a slot can
// start at within a line. The leaf tables are added by their bins in use.
struct Touched {
    const CropRegistry* reg = nullptr;
    std::uint64_t layout_id = 0;
    std::array<std::vector<std::uint32_t>, 16> lines;
    std::vector<std::size_t> leaf;
};

const Touched& touched(bool ind, CropRegistry& reg) {
    static std::array<Touched, 2> made;
    Touched& t = made[ind ? 1 : 0];
    if (t.reg == &reg && t.layout_id == reg.layout_id) return t;
    t = Touched{};
    t.reg = &reg;
    t.layout_id = reg.layout_id;
    const UnitPlan& p = unit_plan();
    std::vector<std::uint32_t> words;
    auto add = [&](const std::vector<UnitStep>& steps) {
        for (const UnitStep& k : steps) {
            const CropArray& a = reg.a.at(k.array);
            if (!a.has_words()) continue;
            if (k.shape == CropShape::LEAF) {
                t.leaf.push_back(k.array);
                continue;
            }
            const auto at = static_cast<std::uint32_t>(a.w - reg.block.data());
            for (int j = 0; j < a.rows; ++j) words.push_back(at + static_cast<std::uint32_t>(j));
        }
    };
    if (ind) {
        add(p.ind_store);
        add(p.ind_recall);
    } else {
        add(p.store);
        add(p.recall);
        add(p.recall_36);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::sort(t.leaf.begin(), t.leaf.end());
    t.leaf.erase(std::unique(t.leaf.begin(), t.leaf.end()), t.leaf.end());
    for (std::uint32_t phase = 0; phase < 16; ++phase) {
        std::uint32_t last = ~0u;
        for (const std::uint32_t o : words)
            if ((phase + o) / 16 != last) {
                last = (phase + o) / 16;
                t.lines[phase].push_back(o);
            }
    }
    return t;
}

// Asks for the memory of slot s ahead of its recall: units are recalled in
// slot order, a day after their last store, so without this each recall
// waits on its loads one cache line after the other.
void prefetch_slot(bool ind, CropRegistry& reg, int s) {
    if (reg.slot_words == 0 || s < 1 || reg.block.empty() ||
        static_cast<std::size_t>(s) * reg.slot_words > reg.block.size())
        return;
    const Touched& t = touched(ind, reg);
    const std::uint32_t* v = reg.block.data() + static_cast<std::size_t>(s - 1) * reg.slot_words;
    const auto phase = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(v) / 4) % 16);
    for (const std::uint32_t o : t.lines[phase]) __builtin_prefetch(v + o);
    for (const std::size_t n : t.leaf) {
        const CropArray& a = reg.a[n];
        if (a.live.empty() || s > a.cols) continue;
        const std::uint32_t* b = a.w + a.at(s, 1);
        const int live = std::min(a.live[static_cast<std::size_t>(s - 1)], a.rows);
        if (live <= 0) continue;
        constexpr std::uintptr_t kLine = 64;
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(b + live);
        for (std::uintptr_t x = reinterpret_cast<std::uintptr_t>(b) & ~(kLine - 1); x < end; x += kLine)
            __builtin_prefetch(reinterpret_cast<const void*>(x));
    }
}

}  // namespace

void CORVALKVARSTO(int k, int nxlvage_dim) {
    const int s = slot_for("CORVALKVARSTO", k);
    walk(STORE, unit_plan().store, corvalkvar(), s, true, std::max(nxlvage_dim, 0), "CORVALKVARSTO");
}

void CORVALKVARRCL(int k, int nxlvage_dim) {
    const int s = slot_for("CORVALKVARRCL", k);
    const int nx = std::max(nxlvage_dim, 0);
    CropRegistry& reg = corvalkvar();
    const UnitPlan& p = unit_plan();
    prefetch_slot(false, reg, s + 1);
    // Counts first: the leaf tables are spread by them.
    walk(RECALL, p.recall, reg, s, false, nx, "CORVALKVARRCL");
    unit_walk(p.recall_leaf, reg, s, false, nx, "CORVALKVARRCL");
    // The sequences of a grassland unit come back only once it has one.
    if (reg(54).i(s, 1) != 0) walk(RECALL_36, p.recall_36, reg, s, false, nx, "CORVALKVARRCL");
}

void CORVALINDKVARSTO(int k, int nxlvage_dim) {
    const int s = slot_for("CORVALINDKVARSTO", k);
    walk(IND_STORE, unit_plan().ind_store, corvalindkvar(), s, true, std::max(nxlvage_dim, 0), "CORVALINDKVARSTO");
}

void CORVALINDKVARRCL(int k, int nxlvage_dim) {
    const int s = slot_for("CORVALINDKVARRCL", k);
    const int nx = std::max(nxlvage_dim, 0);
    const UnitPlan& p = unit_plan();
    prefetch_slot(true, corvalindkvar(), s + 1);
    walk(IND_RECALL, p.ind_recall, corvalindkvar(), s, false, nx, "CORVALINDKVARRCL");
    unit_walk(p.ind_recall_leaf, corvalindkvar(), s, false, nx, "CORVALINDKVARRCL");
}

}  // namespace vdx
