// Coupling tables between two id lists, built once per simulation so that
// every exchange of the time loop is a direct walk over offsets and map.
#include "driver_xch.hpp"

#include <algorithm>
#include <numeric>

#include "fio_format.hpp"
#include "vesk_utl_msg.hpp"
#include "vuv7mpiutl.hpp"

namespace DRIVER_MODULE {

void FINDID(const int* LIST, int N, int ID, int& POSITION, int& FIRST, int& LAST) {
    FIRST = -1;
    LAST = -1;
    int k = POSITION;
    while (k <= N && LIST[k - 1] != ID) ++k;
    if (k > N) return;
    FIRST = k;
    while (k < N && LIST[k] == ID) ++k;
    LAST = k;
    POSITION = LAST + 1;
}

void CHECKBOUND(int INDEX, int BOUND, const std::string& LABEL) {
    if (INDEX >= 1 && INDEX <= BOUND) return;
    VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({"Program error: " + LABEL, INDEX, BOUND}), 1);
    USTOP(" ");
}

void MAPIDS(std::vector<int>& MAP, int CAPACITY, std::vector<int>& OFFSETS, const int* TIDS, int NT, const int* SIDS,
            int NS) {
    if (static_cast<int>(MAP.size()) < CAPACITY) MAP.resize(static_cast<std::size_t>(std::max(CAPACITY, 0)));
    if (static_cast<int>(OFFSETS.size()) < NT) OFFSETS.resize(static_cast<std::size_t>(NT));
    if (NT < 1) return;

    // Source positions ordered by id; a stable sort keeps the positions of
    // equal ids ascending, which is the order each target receives them in.
    std::vector<int> sorted(static_cast<std::size_t>(std::max(NS, 0)));
    std::iota(sorted.begin(), sorted.end(), 1);
    std::stable_sort(sorted.begin(), sorted.end(), [SIDS](int a, int b) { return SIDS[a - 1] < SIDS[b - 1]; });
    std::vector<int> ids(sorted.size());
    for (std::size_t k = 0; k < sorted.size(); ++k) ids[k] = SIDS[sorted[k] - 1];

    int w = 0;
    int total = 0;
    for (int p = 1; p <= NT; ++p) {
        const int id = TIDS[p - 1];
        const auto range = std::equal_range(ids.begin(), ids.end(), id);
        const auto count = static_cast<int>(range.second - range.first);
        const std::string label = count == 1 ? "6" : "8";
        for (auto it = range.first; it != range.second; ++it) {
            ++w;
            CHECKBOUND(w, CAPACITY, label);
            MAP[static_cast<std::size_t>(w - 1)] = sorted[static_cast<std::size_t>(it - ids.begin())];
        }
        total += count;
        OFFSETS[static_cast<std::size_t>(p - 1)] = total;
    }
}

}  // namespace DRIVER_MODULE
