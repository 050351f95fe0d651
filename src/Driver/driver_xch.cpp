// Coupling tables between two id lists, built once per simulation so that
// every exchange of the time loop is a direct walk over offsets and map.
#include "driver_xch.hpp"

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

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

namespace {

// MAP and OFFSETS from each target's run of sources, RUN(p) giving the
// first and last index into POSITIONS (1-based; none when first > last).
template <class Run>
void fill_map(std::vector<int>& MAP, int CAPACITY, std::vector<int>& OFFSETS, int NT, const std::vector<int>& POSITIONS,
              Run&& RUN) {
    int* map = MAP.data();
    int* off = OFFSETS.data();
    const int* pos = POSITIONS.data();
    // The pairs stored so far: the count of every run before.
    int w = 0;
    for (int p = 1; p <= NT; ++p) {
        const auto [j1, j2] = RUN(p);
        for (int k = j1; k <= j2; ++k) {
            ++w;
            if (w > CAPACITY) CHECKBOUND(w, CAPACITY, j2 == j1 ? "6" : "8");
            map[w - 1] = pos[k - 1];
        }
        off[p - 1] = w;
    }
}

// Source ids that span a range not much wider than the lists themselves
// (ids mostly number the SVATs or cells from 1): each source's position is
// filed under its id, in input order and so ascending, and a target finds
// its run by its id without a sort or a search. False, with nothing done,
// for ids spread wider.
bool map_by_id(std::vector<int>& MAP, int CAPACITY, std::vector<int>& OFFSETS, const int* TIDS, int NT,
               const int* SIDS, int NS) {
    if (NS < 1) return false;
    const auto [lo_at, hi_at] = std::minmax_element(SIDS, SIDS + NS);
    const long long lo = *lo_at;
    const long long span = static_cast<long long>(*hi_at) - lo + 1;
    if (span > 4LL * (static_cast<long long>(NS) + NT) + 1024) return false;
    // Once every position is filed, ends[b] counts the sources of ids
    // lo ... lo + b: id lo + b holds positions ends[b - 1] ... ends[b] - 1
    // (0-based).
    std::vector<int> ends(static_cast<std::size_t>(span) + 1, 0);
    for (int s = 0; s < NS; ++s) ++ends[static_cast<std::size_t>(SIDS[s] - lo + 1)];
    for (std::size_t b = 1; b < ends.size(); ++b) ends[b] += ends[b - 1];
    std::vector<int> positions(static_cast<std::size_t>(NS));
    for (int s = 0; s < NS; ++s) {
        int& at = ends[static_cast<std::size_t>(SIDS[s] - lo)];
        positions[static_cast<std::size_t>(at++)] = s + 1;
    }
    fill_map(MAP, CAPACITY, OFFSETS, NT, positions, [&](int p) {
        const long long b = TIDS[p - 1] - lo;
        if (b < 0 || b >= span) return std::pair<int, int>(1, 0);
        const int first = b == 0 ? 0 : ends[static_cast<std::size_t>(b - 1)];
        return std::pair<int, int>(first + 1, ends[static_cast<std::size_t>(b)]);
    });
    return true;
}

}  // namespace

void MAPIDS(std::vector<int>& MAP, int CAPACITY, std::vector<int>& OFFSETS, const int* TIDS, int NT, const int* SIDS,
            int NS) {
    if (static_cast<int>(MAP.size()) < CAPACITY) MAP.resize(static_cast<std::size_t>(std::max(CAPACITY, 0)));
    if (static_cast<int>(OFFSETS.size()) < NT) OFFSETS.resize(static_cast<std::size_t>(NT));
    if (NT < 1) return;
    NS = std::max(NS, 0);
    if (map_by_id(MAP, CAPACITY, OFFSETS, TIDS, NT, SIDS, NS)) return;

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
    fill_map(MAP, CAPACITY, OFFSETS, NT, PS, [&](int p) {
        return std::pair<int, int>(first[static_cast<std::size_t>(p - 1)], last[static_cast<std::size_t>(p - 1)]);
    });
}

}  // namespace DRIVER_MODULE
