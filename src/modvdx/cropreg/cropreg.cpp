// The registries' blocks: how their arrays are laid out, the allocation
// routines that make them and the saved copies of the unit registries.
#include "cropreg.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"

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
    for (const KvarRow& r : kvar_rows()) items.push_back({r.k, r.type, crop_rows_of(r.shape, nx), n, r.init});
    allocate_with_retries("corvalkvardim", corvalkvar(), kKvarCount, items, ierr);
}

void CORVALINDKVARDIM(int ioind, int ncropunit, int nxlvage_dim, int& ierr) {
    const int n = std::max(ncropunit, 0), nx = std::max(nxlvage_dim, 0);
    std::vector<Item> items;
    for (int i = 1; i <= kIndKvarCount; ++i) {
        if (ioind != 1 && i != indkvar_no::wsoindyld && i != indkvar_no::wagptind) continue;
        const KvarRow& r = ind_row(i);
        items.push_back({i, r.type, crop_rows_of(r.shape, nx), n, r.ind_init});
    }
    allocate_with_retries("corvalindkvardim", corvalindkvar(), kIndKvarCount, items, ierr);
}

void CORVALKVARSAVDIM(int ncropunit, int nxlvage_dim, int& ierr) {
    const int n = std::max(ncropunit, 0), nx = std::max(nxlvage_dim, 0);
    std::vector<Item> items;
    for (const KvarRow& r : kvar_rows())
        if (r.k != kvar_no::Trel) items.push_back({r.k, r.type, crop_rows_of(r.shape, nx), n, r.init_sav});
    allocate_with_retries("corvalkvarsavdim", kvar_sav_held(), kKvarCount, items, ierr, true);
}

void CORVALINDKVARSAVDIM(int ioind, int ncropunit, int nxlvage_dim, int& ierr) {
    const int n = std::max(ncropunit, 0), nx = std::max(nxlvage_dim, 0);
    std::vector<Item> items;
    for (int i = 2; i <= kIndKvarCount; ++i) {
        if (ioind != 1 && i != indkvar_no::wsoindyld && i != indkvar_no::wagptind) continue;
        const KvarRow& r = ind_row(i);
        items.push_back({i, r.type, crop_rows_of(r.shape, nx), n, r.ind_init_sav});
    }
    // The IND copies print the texts of the main ones.
    allocate_with_retries("corvalkvarsavdim", indkvar_sav_held(), kIndKvarCount, items, ierr, true);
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

}  // namespace vdx
