#include "cropreg.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "kaplex.hpp"

namespace vdx {

std::vector<std::uint32_t> CropArray::words() const {
    std::vector<std::uint32_t> v;
    if (!has_words()) return v;
    v.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    for (int c = 1; c <= cols; ++c) v.insert(v.end(), w + at(c, 1), w + at(c, 1) + rows);
    return v;
}

void CropArray::fill_words(std::uint32_t v) {
    if (!has_words()) return;
    for (int c = 1; c <= cols; ++c) std::fill(w + at(c, 1), w + at(c, 1) + rows, v);
    if (!live.empty()) live.assign(static_cast<std::size_t>(cols), v == 0u ? 0 : rows);
}

void CropRegistry::rebase(const CropRegistry& o) {
    for (std::size_t n = 0; n < a.size(); ++n)
        if (o.a[n].w != nullptr) a[n].w = block.data() + (o.a[n].w - o.block.data());
}

namespace {
CropRegistry& kvar_sav_held() {
    static CropRegistry r;
    return r;
}
CropRegistry& indkvar_sav_held() {
    static CropRegistry r;
    return r;
}
void make_deferred(CropRegistry& reg);
}  // namespace

CropRegistry& corvalkvar_sav() {
    CropRegistry& r = kvar_sav_held();
    if (!r.deferred.empty()) make_deferred(r);
    return r;
}
CropRegistry& corvalindkvar_sav() {
    CropRegistry& r = indkvar_sav_held();
    if (!r.deferred.empty()) make_deferred(r);
    return r;
}
int crop_type_of(int vg) {
    const CropRegistry& p = corvalvgvar();
    if (p.a.empty() || !p(vgvar_no::croptype).allocated || vg < 1 || vg > p(vgvar_no::croptype).cols) return 0;
    return p(vgvar_no::croptype).i(vg);
}

int crop_slot_of(int k) {
    const CROPMAP_T& m = cropmap();
    if (!m.crop_slot_of_unit.allocated() || k < 1 || k > m.crop_slot_of_unit.size()) return 0;
    return m.crop_slot_of_unit(k);
}

namespace {

int rows_of(CropShape s, int nx) {
    switch (s) {
    case CropShape::ONE: return 1;
    case CropShape::SEVEN: return 7;
    case CropShape::THIRTYSIX: return 36;
    case CropShape::LEAF: return nx;
    }
    return 1;
}

void con(const std::string& text) { fio::write_line(6, text); }

// The arrays of a unit registry that the day reads one by one, away from
// the recall of the whole slot: those of the top system's maintenance
// respiration (with the crop day, also the rotation's), then those of the
// crop's start of the day. They lead each slot, so that each of those
// passes over the units reads one or two cache lines of a slot instead of
// one for nearly every value.
std::span<const int> leading_arrays(const CropRegistry& reg) {
    static constexpr int kvar[] = {kvar_no::daycrop,         kvar_no::dvs,
                                   kvar_no::wrt,             kvar_no::wst,
                                   kvar_no::Wstorg_organs_act, kvar_no::wlv,
                                   kvar_no::gross_assim_act, kvar_no::daycrop_real,
                                   kvar_no::regrowth_day_act, kvar_no::max_resp_factor,
                                   kvar_no::dprz_act,        kvar_no::in_crop_period,
                                   kvar_no::in_crop_period_prev, kvar_no::htvg_act,
                                   kvar_no::lai_act,         kvar_no::slcv_act,
                                   kvar_no::co2_tra_factor};
    static constexpr int ind[] = {indkvar_no::in_crop_period_ind, indkvar_no::in_crop_period_prev_ind};
    if (&reg == &corvalkvar() || &reg == &kvar_sav_held()) return kvar;
    if (&reg == &corvalindkvar() || &reg == &indkvar_sav_held()) return ind;
    return {};
}

// True for a leaf age-class table of a unit registry (array i from 0).
bool leaf_table(const CropRegistry& reg, std::size_t i) {
    if (&reg == &corvalkvar() || &reg == &kvar_sav_held())
        return i < kvar_rows().size() && kvar_rows()[i].shape == CropShape::LEAF;
    if (&reg == &corvalindkvar() || &reg == &indkvar_sav_held())
        return i < static_cast<std::size_t>(kIndKvarCount) && ind_row(static_cast<int>(i) + 1).shape == CropShape::LEAF;
    return false;
}

// Lays the 4-byte arrays of a registry out in a new block: those of
// `fresh` (numbers from 0) with the extents given and zero words, every
// other allocated one with its extents and contents. A unit registry whose
// arrays all have the same columns is laid out slot-first: one slot's words
// of every array in a run, its leading arrays first, the others in array
// order with the leaf tables set in between (below); each slot starts a
// cache line. The parameter registry, whose tables are also read
// vegetation type first across a whole array, and any other registry go
// array after array.
void lay_out(CropRegistry& reg, const std::vector<std::pair<std::size_t, CropArray>>& fresh) {
    const bool units = &reg != &corvalvgvar();
    const std::size_t n = reg.a.size();
    std::vector<CropArray> next(n);
    std::vector<char> is_fresh(n, 0);
    for (const auto& [no, shape] : fresh) {
        next[no] = shape;
        is_fresh[no] = 1;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!is_fresh[i] && reg.a[i].allocated) next[i] = reg.a[i];
    // Only arrays of 4-byte elements take room in the block.
    auto in_block = [&](std::size_t i) { return next[i].allocated && next[i].d.empty() && next[i].t.empty(); };
    int cols = -1;
    bool same = units;
    for (std::size_t i = 0; i < n; ++i) {
        if (!in_block(i)) continue;
        if (cols < 0) cols = next[i].cols;
        same = same && next[i].cols == cols;
    }
    constexpr std::size_t kLineWords = 64 / sizeof(std::uint32_t);
    std::size_t total = 0, slot = 0;
    std::vector<std::size_t> off(n, 0);
    std::vector<char> placed(n, 0);
    auto place = [&](std::size_t i) {
        const auto rows = static_cast<std::size_t>(next[i].rows);
        off[i] = same ? slot : total;
        slot += rows;
        total += rows * static_cast<std::size_t>(next[i].cols);
        placed[i] = 1;
    };
    if (same)
        for (const int no : leading_arrays(reg))
            if (in_block(static_cast<std::size_t>(no - 1)) && !placed[static_cast<std::size_t>(no - 1)])
                place(static_cast<std::size_t>(no - 1));
    // A day's recall reads every value of a slot but only the bins in use
    // of its leaf tables, the first ones, often a few. So a leaf table goes
    // where a line of values has one word left, which its first bin takes,
    // and the values after it start a new line: the table's unread tail
    // shares no line with values, and its first bins cost no line of their
    // own.
    std::vector<std::size_t> tables;
    std::size_t next_table = 0;
    auto place_table = [&] {
        place(tables[next_table++]);
        slot = (slot + kLineWords - 1) / kLineWords * kLineWords;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!in_block(i) || placed[i]) continue;
        if (same && leaf_table(reg, i)) {
            tables.push_back(i);
            continue;
        }
        if (next_table < tables.size() && slot % kLineWords == kLineWords - 1) place_table();
        place(i);
    }
    while (next_table < tables.size()) place_table();
    std::size_t lead = 0;
    if (same && total > 0) {
        slot = (slot + kLineWords - 1) / kLineWords * kLineWords;
        total = slot * static_cast<std::size_t>(cols) + kLineWords - 1;
    }
    CropBlock block(total);  // zero words
    if (same && total > 0)
        lead = (kLineWords - reinterpret_cast<std::uintptr_t>(block.data()) / sizeof(std::uint32_t) % kLineWords) %
               kLineWords;
    for (std::size_t i = 0; i < n; ++i) {
        CropArray& x = next[i];
        if (!in_block(i)) {
            x.w = nullptr;
            x.stride = static_cast<std::size_t>(x.rows);
            continue;
        }
        // Registries of no columns (no crop units) have no block, and their
        // arrays no words to point at.
        x.w = block.empty() ? nullptr : block.data() + lead + off[i];
        x.stride = same ? slot : static_cast<std::size_t>(x.rows);
        // A fresh table of a unit registry holds 0 in every row: its first
        // store need not look at the rows past what it writes.
        if (is_fresh[i] && units && x.rows > 1) x.live.assign(static_cast<std::size_t>(x.cols), 0);
        if (is_fresh[i] || !reg.a[i].has_words()) continue;
        const CropArray& old = reg.a[i];
        for (int c = 1; c <= x.cols; ++c) std::copy(old.w + old.at(c, 1), old.w + old.at(c, 1) + x.rows, x.w + x.at(c, 1));
    }
    reg.a = std::move(next);
    reg.block = std::move(block);
    reg.slot_words = same ? slot : 0;
    static std::uint64_t layouts = 0;
    reg.layout_id = ++layouts;
}

// The extents of an allocation: its texts and 8-byte reals are its own, its
// 4-byte elements go to the registry's block (lay_out).
CropArray shape_of(CropElem type, int rows, int cols) {
    CropArray a;
    const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    if (type == CropElem::D) a.d.assign(n, 0.0);
    else if (type == CropElem::T) a.t.assign(static_cast<std::size_t>(cols), std::string(11, ' '));
    a.rows = rows;
    a.cols = cols;
    a.stride = static_cast<std::size_t>(rows);
    a.allocated = true;
    return a;
}

// True when the initial value has the bits an allocation leaves (zero
// words, blank texts): the fill would only write them again.
bool fill_is_zero(CropElem type, double v) {
    switch (type) {
    case CropElem::R: return std::bit_cast<std::uint32_t>(static_cast<float>(v)) == 0u;
    case CropElem::I: return static_cast<int>(v) == 0;
    case CropElem::L: return v == 0.0;
    case CropElem::D: return std::bit_cast<std::uint64_t>(v) == 0u;
    case CropElem::T: return true;
    }
    return false;
}

void fill(CropArray& a, CropElem type, double v) {
    if (fill_is_zero(type, v)) return;
    switch (type) {
    case CropElem::R: a.fill_words(std::bit_cast<std::uint32_t>(static_cast<float>(v))); break;
    case CropElem::I: a.fill_words(static_cast<std::uint32_t>(static_cast<int>(v))); break;
    case CropElem::L: a.fill_words(v != 0.0 ? 0xFFFFFFFFu : 0u); break;
    case CropElem::D: std::fill(a.d.begin(), a.d.end(), v); break;
    case CropElem::T: std::fill(a.t.begin(), a.t.end(), std::string(11, ' ')); break;
    }
}

// An allocation item: its number in the registry, type, extents, initial value.
struct Item {
    int no;
    CropElem type;
    int rows, cols;
    double init;
};

// The retry scheme shared by the five allocation routines. Each try
// releases and allocates the arrays in table order; the ones a failed try
// got stay allocated.
// With `defer` the arrays get their extents only; their words and initial
// values wait in reg.deferred (make_deferred).
void allocate_with_retries(const std::string& name, CropRegistry& reg, int count, const std::vector<Item>& items,
                           int& ierr, bool defer = false) {
    if (static_cast<int>(reg.a.size()) < count) reg.a.resize(static_cast<std::size_t>(count));
    ierr = 0;
    for (int cycle = 1; cycle <= 10; ++cycle) {
        con(fio::list_record({"cycle of " + name + "=", cycle}));
        std::vector<std::pair<std::size_t, CropArray>> got;
        for (const Item& it : items) {
            reg(it.no).release();
            if (crop_alloc_fault != nullptr) {
                ierr = crop_alloc_fault(name.c_str(), it.no);
                if (ierr != 0) break;
            }
            try {
                got.emplace_back(static_cast<std::size_t>(it.no - 1), shape_of(it.type, it.rows, it.cols));
            } catch (const std::bad_alloc&) {
                ierr = 1;
                break;
            } catch (const std::length_error&) {
                ierr = 1;
                break;
            }
        }
        if (defer) {
            for (auto& g : got) {
                const Item& it = items[static_cast<std::size_t>(&g - got.data())];
                std::erase_if(reg.deferred, [&](const CropRegistry::Deferred& d) { return d.no == it.no; });
                reg.deferred.push_back({it.no, it.type, it.init});
                reg.a[g.first] = std::move(g.second);
            }
            if (ierr != 0) continue;
            con(fio::list_record({"allocation and init of " + name + " successful"}));
            return;
        }
        try {
            lay_out(reg, got);
        } catch (const std::bad_alloc&) {
            for (const auto& g : got) reg.a[g.first].release();
            lay_out(reg, {});
            ierr = 1;
        } catch (const std::length_error&) {
            for (const auto& g : got) reg.a[g.first].release();
            lay_out(reg, {});
            ierr = 1;
        }
        if (ierr != 0) continue;
        for (const Item& it : items) fill(reg(it.no), it.type, it.init);
        con(fio::list_record({"allocation and init of " + name + " successful"}));
        return;
    }
    con(fio::list_record({"cycle of " + name + " failed 10 ten times"}));
}

void make_deferred(CropRegistry& reg) {
    std::vector<std::pair<std::size_t, CropArray>> fresh;
    for (const CropRegistry::Deferred& d : reg.deferred) {
        const CropArray& a = reg(d.no);
        if (a.allocated) fresh.emplace_back(static_cast<std::size_t>(d.no - 1), shape_of(d.type, a.rows, a.cols));
    }
    lay_out(reg, fresh);
    for (const CropRegistry::Deferred& d : reg.deferred)
        if (reg(d.no).allocated) fill(reg(d.no), d.type, d.init);
    reg.deferred.clear();
}

}  // namespace

void CORVALVGVARDIM(int nvg, int& ierr) {
    const int v = std::max(nvg, 0);
    std::vector<Item> items;
    for (const ParRow& r : vgvar_rows()) items.push_back({r.n, r.type, r.len, v, r.init});
    allocate_with_retries("corvalvgvardim", corvalvgvar(), kVgvarCount + kVgvarExtra, items, ierr);
}

void CORVALKVARDIM(int ncropunit, int nxlvage_dim, int& ierr) {
    const int n = std::max(ncropunit, 0), nx = std::max(nxlvage_dim, 0);
    std::vector<Item> items;
    for (const KvarRow& r : kvar_rows()) items.push_back({r.k, r.type, rows_of(r.shape, nx), n, r.init});
    allocate_with_retries("corvalkvardim", corvalkvar(), kKvarCount, items, ierr);
}

void CORVALINDKVARDIM(int ioind, int ncropunit, int nxlvage_dim, int& ierr) {
    const int n = std::max(ncropunit, 0), nx = std::max(nxlvage_dim, 0);
    std::vector<Item> items;
    for (int i = 1; i <= kIndKvarCount; ++i) {
        if (ioind != 1 && i != indkvar_no::wsoindyld && i != indkvar_no::wagptind) continue;
        const KvarRow& r = ind_row(i);
        items.push_back({i, r.type, rows_of(r.shape, nx), n, r.ind_init});
    }
    allocate_with_retries("corvalindkvardim", corvalindkvar(), kIndKvarCount, items, ierr);
}

void CORVALKVARSAVDIM(int ncropunit, int nxlvage_dim, int& ierr) {
    const int n = std::max(ncropunit, 0), nx = std::max(nxlvage_dim, 0);
    std::vector<Item> items;
    for (const KvarRow& r : kvar_rows())
        if (r.k != kvar_no::Trel) items.push_back({r.k, r.type, rows_of(r.shape, nx), n, r.init_sav});
    allocate_with_retries("corvalkvarsavdim", kvar_sav_held(), kKvarCount, items, ierr, true);
}

void CORVALINDKVARSAVDIM(int ioind, int ncropunit, int nxlvage_dim, int& ierr) {
    const int n = std::max(ncropunit, 0), nx = std::max(nxlvage_dim, 0);
    std::vector<Item> items;
    for (int i = 2; i <= kIndKvarCount; ++i) {
        if (ioind != 1 && i != indkvar_no::wsoindyld && i != indkvar_no::wagptind) continue;
        const KvarRow& r = ind_row(i);
        items.push_back({i, r.type, rows_of(r.shape, nx), n, r.ind_init_sav});
    }
    // The IND copies print the texts of the main ones.
    allocate_with_retries("corvalkvarsavdim", indkvar_sav_held(), kIndKvarCount, items, ierr, true);
}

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
    const auto rows = static_cast<std::size_t>(rows_of(shape, nx));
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

// ---------------------------------------------------------------- slot images

bool slot_layout(const CropRegistry& reg, SlotLayout& layout) {
    layout = SlotLayout{};
    if (reg.slot_words == 0 || !reg.deferred.empty()) return false;
    int cols = -1;
    std::size_t first = reg.block.size(), end = 0;
    for (std::size_t n = 0; n < reg.a.size(); ++n) {
        const CropArray& a = reg.a[n];
        if (!a.allocated) continue;
        if (!a.d.empty()) return false;
        const bool words = a.has_words();
        if (!words && a.t.empty()) continue;
        const int c = words ? a.cols : static_cast<int>(a.t.size());
        if (cols >= 0 && c != cols) return false;
        cols = c;
        if (!words) {
            layout.texts.push_back(n);
            continue;
        }
        if (a.stride != reg.slot_words || !a.t.empty() || a.w < reg.block.data()) return false;
        const auto at = static_cast<std::size_t>(a.w - reg.block.data());
        first = std::min(first, at);
        end = std::max(end, at + static_cast<std::size_t>(a.rows));
        if (a.live.empty()) continue;
        if (a.live.size() != static_cast<std::size_t>(a.cols)) return false;
        layout.live.push_back(n);
    }
    // The words of a slot's arrays may start past the block's first and
    // run into the next slot's room, as long as they span no more than
    // one slot's words.
    if (cols <= 0 || end <= first || end - first > reg.slot_words ||
        static_cast<std::size_t>(cols - 1) * reg.slot_words + end > reg.block.size())
        return false;
    layout.slots = cols;
    layout.first = first;
    layout.words = end - first;
    return true;
}

namespace {

std::size_t slot_start(const CropRegistry& reg, const SlotLayout& layout, int s) {
    return static_cast<std::size_t>(s - 1) * reg.slot_words + layout.first;
}

}  // namespace

void take_slot(const CropRegistry& reg, const SlotLayout& layout, int s, SlotImage& image) {
    const std::uint32_t* v = reg.block.data() + slot_start(reg, layout, s);
    image.words.assign(v, v + layout.words);
    const auto c = static_cast<std::size_t>(s - 1);
    image.live.clear();
    for (const std::size_t n : layout.live) image.live.push_back(reg.a[n].live[c]);
    image.texts.clear();
    for (const std::size_t n : layout.texts) image.texts.push_back(reg.a[n].t[c]);
}

bool slot_holds(const CropRegistry& reg, const SlotLayout& layout, int s, const SlotImage& image) {
    const std::uint32_t* v = reg.block.data() + slot_start(reg, layout, s);
    if (image.words.size() != layout.words || image.live.size() != layout.live.size() ||
        image.texts.size() != layout.texts.size() ||
        std::memcmp(v, image.words.data(), layout.words * sizeof(std::uint32_t)) != 0)
        return false;
    const auto c = static_cast<std::size_t>(s - 1);
    for (std::size_t k = 0; k < layout.live.size(); ++k)
        if (reg.a[layout.live[k]].live[c] != image.live[k]) return false;
    for (std::size_t k = 0; k < layout.texts.size(); ++k)
        if (reg.a[layout.texts[k]].t[c] != image.texts[k]) return false;
    return true;
}

void put_slot(CropRegistry& reg, const SlotLayout& layout, int s, const SlotImage& image) {
    std::memcpy(reg.block.data() + slot_start(reg, layout, s), image.words.data(),
                layout.words * sizeof(std::uint32_t));
    const auto c = static_cast<std::size_t>(s - 1);
    for (std::size_t k = 0; k < layout.live.size(); ++k) reg.a[layout.live[k]].live[c] = image.live[k];
    for (std::size_t k = 0; k < layout.texts.size(); ++k) reg.a[layout.texts[k]].t[c] = image.texts[k];
}

// ---------------------------------------------------------------- save and restore

namespace {

// Copies arrays `nos` (numbers from 1) of registry `from` over those of `to`;
// an array that `from` lacks is released in `to`. The words go slot after
// slot in runs as long as both layouts allow: in slot-first blocks a saved
// copy and its registry line up, so a slot is one or two runs.
void copy_arrays(CropRegistry& from, CropRegistry& to, const std::vector<int>& nos, int count) {
    if (static_cast<int>(to.a.size()) < count) to.a.resize(static_cast<std::size_t>(count));
    if (static_cast<int>(from.a.size()) < count) from.a.resize(static_cast<std::size_t>(count));
    // An array whose extents differ in `to` takes those of `from` first.
    std::vector<std::pair<std::size_t, CropArray>> reshape;
    for (int n : nos) {
        const CropArray& f = from(n);
        const CropArray& t = to(n);
        if (!f.allocated || !f.d.empty() || !f.t.empty()) continue;
        if (!t.allocated || t.rows != f.rows || t.cols != f.cols || !t.d.empty() || !t.t.empty()) {
            CropArray a;
            a.rows = f.rows;
            a.cols = f.cols;
            a.allocated = true;
            reshape.emplace_back(static_cast<std::size_t>(n - 1), a);
        }
    }
    if (!reshape.empty()) lay_out(to, reshape);
    struct Run {
        const std::uint32_t* f;
        std::uint32_t* t;
        std::size_t fs, ts, len;
        int cols;
    };
    std::vector<Run> runs;
    int cols = 0;
    for (int n : nos) {
        CropArray& f = from(n);
        CropArray& t = to(n);
        if (!f.allocated) {
            t.release();
            continue;
        }
        if (!f.d.empty() || !f.t.empty()) {
            t = f;
            continue;
        }
        if (!f.has_words()) continue;
        t.live = f.live;
        const auto len = static_cast<std::size_t>(f.rows);
        if (!runs.empty()) {
            Run& r = runs.back();
            if (r.f + r.len == f.w && r.t + r.len == t.w && r.fs == f.stride && r.ts == t.stride && r.cols == f.cols) {
                r.len += len;
                continue;
            }
        }
        runs.push_back({f.w, t.w, f.stride, t.stride, len, f.cols});
        cols = std::max(cols, f.cols);
    }
    for (int s = 0; s < cols; ++s)
        for (const Run& r : runs)
            if (s < r.cols) {
                const auto sz = static_cast<std::size_t>(s);
                std::copy(r.f + sz * r.fs, r.f + sz * r.fs + r.len, r.t + sz * r.ts);
            }
}

std::vector<int> saved_kvar() {
    std::vector<int> v;
    for (const KvarRow& r : kvar_rows())
        if (r.k != kvar_no::Trel) v.push_back(r.k);
    return v;
}

std::vector<int> saved_indkvar(int ioind) {
    std::vector<int> v;
    for (int i = 2; i <= kIndKvarCount; ++i)
        if (ioind == 1 || i == indkvar_no::wsoindyld || i == indkvar_no::wagptind) v.push_back(i);
    return v;
}

}  // namespace

void CORVALKVARSAVSTO(int task) {
    if (task != -2 && task != -1) return;
    static const std::vector<int> nos = saved_kvar();
    if (task == -2) copy_arrays(corvalkvar(), corvalkvar_sav(), nos, kKvarCount);
    else copy_arrays(corvalkvar_sav(), corvalkvar(), nos, kKvarCount);
}

void CORVALINDKVARSAVSTO(int task, int ioind) {
    if (task != -2 && task != -1) return;
    static const std::vector<int> all = saved_indkvar(1), two = saved_indkvar(0);
    const std::vector<int>& nos = ioind == 1 ? all : two;
    if (task == -2) copy_arrays(corvalindkvar(), corvalindkvar_sav(), nos, kIndKvarCount);
    else copy_arrays(corvalindkvar_sav(), corvalindkvar(), nos, kIndKvarCount);
}

// ---------------------------------------------------------------- state record

namespace {

struct RecField {
    int place;
    bool ind;
    const KvarRow* row;
};

const std::vector<RecField>& record_fields() {
    static const std::vector<RecField> f = [] {
        std::vector<RecField> v;
        for (const KvarRow& r : kvar_rows()) {
            if (r.rec > 0) v.push_back({r.rec, false, &r});
            if (r.ind_rec > 0) v.push_back({r.ind_rec, true, &r});
        }
        std::sort(v.begin(), v.end(), [](const RecField& a, const RecField& b) { return a.place < b.place; });
        return v;
    }();
    return f;
}

CropArray& field_array(const RecField& f) {
    return f.ind ? corvalindkvar()(f.row->ind) : corvalkvar()(f.row->k);
}

}  // namespace

int crop_record_values(int nxlvage_dim) {
    int n = 1;
    for (const RecField& f : record_fields()) n += rows_of(f.row->shape, std::max(nxlvage_dim, 0));
    return n;
}

std::vector<std::uint32_t> crop_record_of(int s, int ek, int nxlvage_dim) {
    std::vector<std::uint32_t> rec;
    rec.reserve(static_cast<std::size_t>(crop_record_values(nxlvage_dim)));
    rec.push_back(static_cast<std::uint32_t>(ek));
    for (const RecField& f : record_fields()) {
        const CropArray& a = field_array(f);
        for (int e = 1; e <= rows_of(f.row->shape, std::max(nxlvage_dim, 0)); ++e) rec.push_back(a.w[a.at(s, e)]);
    }
    return rec;
}

void crop_record_into(int s, std::span<const std::uint32_t> rec, int nxlvage_dim) {
    std::size_t p = 1;
    for (const RecField& f : record_fields()) {
        CropArray& a = field_array(f);
        const int rows = rows_of(f.row->shape, std::max(nxlvage_dim, 0));
        for (int e = 1; e <= rows; ++e) a.w[a.at(s, e)] = rec[p++];
        a.wrote(s, rows);
    }
}

}  // namespace vdx
