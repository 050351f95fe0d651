#pragma once
// Helpers shared by the recharge, well and evapotranspiration packages (not a
// public interface of the library): listing output, the reading of period
// lines, and the per-grid records of a package's module data.
//
// Hooks of facilities this build does not have yet are marked in the package
// sources with "HOOK(state save)" (STS2DATA / STS2NODATA), "HOOK(estimation)"
// (PEST1ALPHA_GRID / PEST1ALPHA_LIST) and "HOOK(raster no-data)" (the raster
// input layer's RDRSNODATA); each mark says which call goes there.
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace gwf2areal7 {

// Length of the package input lines.
inline constexpr std::size_t kLine = 200;
// Only this many characters of a free-format period line are read.
inline constexpr std::size_t kFreePeriodChars = 52;

// A line to the listing unit (the console for IOUT <= 0).
inline void lst(int iout, std::string_view text) { vuv7mpiutl::listing_line(iout, text); }

// Values edited by an edit list, one listing line per record.
inline void lstf(int iout, std::string_view fmt, const std::vector<fio::FValue>& values) {
    for (const std::string& r : fio::format_records(fio::cached_format(fmt), values)) lst(iout, r);
}

// The value right-aligned in w columns (asterisks when it does not fit).
inline std::string iw(long long value, int w) {
    return fio::format_string(fio::cached_format("(I" + std::to_string(w) + ")"), {value});
}

// Without trailing blanks.
inline std::string rtrim(std::string_view s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// The next record of unit IN; the end of the file or a read error is a
// run-time read error naming the file.
inline void read_line(int in, std::string& line) {
    line.clear();
    if (const int ios = fio::unit(in).read_record(line)) fio::fatal(in, ios);
}

// The integers of a period line: fields of 10 columns in fixed format (blank
// fields read as 0), list-directed from the first 52 characters in free
// format. Too few values is a read error naming the file.
inline void period_values(int in, int ifree, std::vector<int>& vals) {
    std::string line;
    read_line(in, line);
    std::vector<fio::FTarget> targets;
    targets.reserve(vals.size());
    for (int& v : vals) targets.emplace_back(&v);
    std::string err;
    int ios = 0;
    if (ifree == 0) {
        ios = fio::read_formatted(line, fio::cached_format("(" + std::to_string(vals.size()) + "I10)"), targets, &err);
    } else {
        ios = fio::read_list(std::string_view(line).substr(0, std::min(line.size(), kFreePeriodChars)), targets, &err);
    }
    if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// The stop of a package that has written its own message lines.
[[noreturn]] inline void stop_run() { USTOP(" "); }

// Name of the file on unit IN, for messages.
inline std::string file_of(int in) {
    const std::string n = fio::unit_name(in);
    return n.empty() ? "unit " + std::to_string(in) : n;
}

// Per-grid records of one package's module data. The storage of a grid is
// made by its allocate-and-read step; the saved records and the current
// pointer only refer to it.
template <class T>
class GridRecords {
public:
    static constexpr int kMaxGrid = 10;

    // Fresh, empty data for grid igrid, made current (an earlier record of
    // the grid that was never released goes).
    T& fresh(int igrid, T*& current) {
        const std::size_t s = slot(igrid);
        forget(store_[s].get(), current);
        store_[s] = std::make_unique<T>();
        current = store_[s].get();
        return *current;
    }
    void save(int igrid, T* current) { rec_[slot(igrid)] = current; }
    void point(int igrid, T*& current) { current = rec_[slot(igrid)]; }
    // Releases the storage the grid's record refers to; the current pointer
    // becomes null when it referred to it.
    void release(int igrid, T*& current) {
        const std::size_t s = slot(igrid);
        T* d = rec_[s];
        rec_[s] = nullptr;
        if (d == nullptr) return;
        for (auto& st : store_) {
            if (st.get() == d) {
                forget(d, current);
                st.reset();
            }
        }
    }
    bool held(int igrid) const { return rec_[slot(igrid)] != nullptr; }

private:
    static std::size_t slot(int igrid) {
        if (igrid < 1 || igrid > kMaxGrid) {
            vesk::stop(1, "Grid number " + std::to_string(igrid) + " is outside 1 to " + std::to_string(kMaxGrid));
        }
        return static_cast<std::size_t>(igrid - 1);
    }
    void forget(const T* d, T*& current) {
        if (d == nullptr) return;
        for (auto& r : rec_) {
            if (r == d) r = nullptr;
        }
        if (current == d) current = nullptr;
    }

    std::array<std::unique_ptr<T>, kMaxGrid> store_;
    std::array<T*, kMaxGrid> rec_{};
};

}  // namespace gwf2areal7
