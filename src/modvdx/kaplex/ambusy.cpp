/*
 * Keeps up to ten integer codes by name for the whole run, in one registry shared by all calls.
 * Task 1 stores or overwrites a code, task 2 looks it up, and any other task stops the run.
 */
#include <array>
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace {

// key[i] and state[i] belong together, and the entries below n are the ones in use.
struct BusyRegistry {
    std::array<std::string, 10> key;
    std::array<int, 10> state{};
    int n = 0;
};

BusyRegistry& busy() {
    static BusyRegistry r;
    return r;
}

}  // namespace

void AMBUSY(int ITASK, std::string_view KEYNAM, int& ICODE) {
    BusyRegistry& r = busy();
    const std::string key = kaplex::upper(kaplex::trimmed(KEYNAM.substr(0, 6)));
    // k is 1-based with 0 for absent, hence the k - 1 below.
    const int k = r.n == 0 ? 0 : IFINDC(r.key, 10, 1, r.n, key);
    if (ITASK == 1) {
        if (k == 0) {
            // A full registry still accepts new codes for names it already holds.
            if (r.n >= 10) FATALERR("AMBUSY", "too many names");
            r.key[static_cast<std::size_t>(r.n)] = key;
            r.state[static_cast<std::size_t>(r.n)] = ICODE;
            ++r.n;
        } else {
            r.state[static_cast<std::size_t>(k - 1)] = ICODE;
        }
    } else if (ITASK == 2) {
        ICODE = k == 0 ? 0 : r.state[static_cast<std::size_t>(k - 1)];
    } else {
        FATALERR("AMBUSY", "illegal ITASK value");
    }
}
