// A crop slot's whole state at once: the images that hold and put back a
// slot, and the record of the crop state file.
#include "cropreg.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace vdx {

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
    for (const RecField& f : record_fields()) n += crop_rows_of(f.row->shape, std::max(nxlvage_dim, 0));
    return n;
}

std::vector<std::uint32_t> crop_record_of(int s, int ek, int nxlvage_dim) {
    std::vector<std::uint32_t> rec;
    rec.reserve(static_cast<std::size_t>(crop_record_values(nxlvage_dim)));
    rec.push_back(static_cast<std::uint32_t>(ek));
    for (const RecField& f : record_fields()) {
        const CropArray& a = field_array(f);
        for (int e = 1; e <= crop_rows_of(f.row->shape, std::max(nxlvage_dim, 0)); ++e) rec.push_back(a.w[a.at(s, e)]);
    }
    return rec;
}

void crop_record_into(int s, std::span<const std::uint32_t> rec, int nxlvage_dim) {
    std::size_t p = 1;
    for (const RecField& f : record_fields()) {
        CropArray& a = field_array(f);
        const int rows = crop_rows_of(f.row->shape, std::max(nxlvage_dim, 0));
        for (int e = 1; e <= rows; ++e) a.w[a.at(s, e)] = rec[p++];
        a.wrote(s, rows);
    }
}

}  // namespace vdx
