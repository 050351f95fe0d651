#pragma once
// Per-grid records of module data. Every module of the flow model keeps one
// record per model grid and one current pointer (GLOBAL::g, GWFRCHMODULE::g,
// ...); its save routine records the current record under a grid number,
// its point routine makes a grid's record current again and its release
// routine frees it. This store does that for any module:
//
//     grid_store::GridStore<GWFRCHMODULE_DATA> records{GWFRCHMODULE::g};
//     auto& D = records.fresh();   // new record, current, not yet saved
//     records.save(igrid);         // SGWF2RCH7PSV
//     records.point(igrid);        // SGWF2RCH7PNT
//     records.release(igrid);      // GWF2RCH7DA
//
// A record lives as long as a grid or the current pointer refers to it. A
// record made elsewhere (a test's own data put in the current pointer) is
// recorded without being owned.
#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "vesk_stop.hpp"

namespace grid_store {

// The highest grid number of every module.
inline constexpr int kMaxGrid = 10;

inline bool valid(int igrid) { return igrid >= 1 && igrid <= kMaxGrid; }

// Stops the run for a grid number outside 1 to kMaxGrid.
inline std::size_t slot(int igrid) {
    if (!valid(igrid)) {
        vesk::stop(1, "Grid number " + std::to_string(igrid) + " is outside 1 to " + std::to_string(kMaxGrid));
    }
    return static_cast<std::size_t>(igrid - 1);
}

template <class D>
class GridStore {
public:
    explicit GridStore(D*& current) : current_(current) {}
    GridStore(const GridStore&) = delete;
    GridStore& operator=(const GridStore&) = delete;

    // A new, empty record made current; no grid refers to it until save().
    D& fresh() {
        owned_ = std::make_shared<D>();
        current_ = owned_.get();
        return *owned_;
    }

    // A new record made current and recorded under the grid, whose earlier
    // record (if any) is released.
    D& fresh(int igrid) {
        release(igrid);
        D& d = fresh();
        save(igrid);
        return d;
    }

    // Records the current record under the grid (null when there is none).
    void save(int igrid) { rec_[slot(igrid)] = share_current(); }

    // Makes the grid's record current (null when the grid has none).
    void point(int igrid) {
        owned_ = rec_[slot(igrid)];
        current_ = owned_.get();
    }

    // Forgets the grid's record; every other grid that recorded the same
    // record and the current pointer, when it refers to it, forget it too.
    void release(int igrid) {
        const std::size_t s = slot(igrid);
        D* d = rec_[s].get();
        rec_[s].reset();
        if (d == nullptr) return;
        for (auto& r : rec_) {
            if (r.get() == d) r.reset();
        }
        if (owned_.get() == d) owned_.reset();
        if (current_ == d) current_ = nullptr;
    }

    // Whether the grid has a record.
    bool held(int igrid) const { return rec_[slot(igrid)] != nullptr; }

    // The grid's record without making it current; null for a grid without
    // one and for a grid number outside the table.
    D* find(int igrid) const { return valid(igrid) ? rec_[static_cast<std::size_t>(igrid - 1)].get() : nullptr; }

private:
    std::shared_ptr<D> share_current() {
        if (current_ == nullptr) return nullptr;
        if (owned_.get() == current_) return owned_;
        for (const auto& r : rec_) {
            if (r.get() == current_) return r;
        }
        // Storage that someone else owns.
        return std::shared_ptr<D>(current_, [](D*) {});
    }

    D*& current_;
    std::shared_ptr<D> owned_;  // keeps the current record alive
    std::array<std::shared_ptr<D>, kMaxGrid> rec_{};
};

}  // namespace grid_store
