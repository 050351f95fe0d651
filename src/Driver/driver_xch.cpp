// Coupling tables between two id lists, built once per simulation so that
// every exchange of the time loop is a direct walk over offsets and map.
#include "driver_xch.hpp"

#include <algorithm>
#include <functional>
#include <numeric>

#include "fio_format.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_sort.hpp"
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
    NS = std::max(NS, 0);

    // Both id lists sorted, each id carrying its input position.
    std::vector<int> T(TIDS, TIDS + NT);
    std::vector<int> PT(T.size());
    std::iota(PT.begin(), PT.end(), 1);
    std::vector<int> S(SIDS, SIDS + NS);
    std::vector<int> PS(S.size());
    std::iota(PS.begin(), PS.end(), 1);
    // Ids that already stand in strictly ascending order have one sorted
    // order, the one they are in: the sort is left out (ids are mostly
    // numbered in order).
    auto sort_ids = [](std::vector<int>& ids, std::vector<int>& pos) {
        if (std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<int>()) == ids.end()) return;
        VESK_UTL::VESK_UTL_QKSORT3(ids, pos);
    };
    sort_ids(T, PT);
    sort_ids(S, PS);

    // Per target the run S(first ... last) of its sources; none when first > last.
    std::vector<int> first(static_cast<std::size_t>(NT), 1);
    std::vector<int> last(static_cast<std::size_t>(NT), 0);
    int i = 1;
    int j = 1;
    while (i <= NT && j <= NS) {
        const int v = T[static_cast<std::size_t>(i - 1)];
        int i1 = 0;
        int i2 = 0;
        FINDID(T.data(), NT, v, i, i1, i2);
        // Sources below v lie below every later target too; stepping over
        // them keeps the walk linear where a search for an absent id would
        // run to the end of the list.
        while (j <= NS && S[static_cast<std::size_t>(j - 1)] < v) ++j;
        if (j > NS || S[static_cast<std::size_t>(j - 1)] != v) continue;
        int j1 = 0;
        int j2 = 0;
        FINDID(S.data(), NS, v, j, j1, j2);
        // A target receives its sources in ascending input position, which
        // the sort did not keep.
        if (j2 > j1) {
            std::vector<int> unused(static_cast<std::size_t>(j2 - j1 + 1), 0);
            VESK_UTL::VESK_UTL_QKSORT3(VESK_UTL::StridedView<int>(PS.data() + (j1 - 1), unused.size()), unused);
        }
        for (int k = i1; k <= i2; ++k) {
            const int t = PT[static_cast<std::size_t>(k - 1)];
            // The message's text is made only when the check fails.
            if (t < 1 || t > NT) CHECKBOUND(t, NT, "2");
            first[static_cast<std::size_t>(t - 1)] = j1;
            last[static_cast<std::size_t>(t - 1)] = j2;
        }
    }

    int w = 0;
    int total = 0;
    for (int p = 1; p <= NT; ++p) {
        const int j1 = first[static_cast<std::size_t>(p - 1)];
        const int j2 = last[static_cast<std::size_t>(p - 1)];
        for (int k = j1; k <= j2; ++k) {
            ++w;
            if (w < 1 || w > CAPACITY) CHECKBOUND(w, CAPACITY, j2 == j1 ? "6" : "8");
            MAP[static_cast<std::size_t>(w - 1)] = PS[static_cast<std::size_t>(k - 1)];
        }
        total += std::max(j2 - j1 + 1, 0);
        OFFSETS[static_cast<std::size_t>(p - 1)] = total;
    }
}

}  // namespace DRIVER_MODULE
