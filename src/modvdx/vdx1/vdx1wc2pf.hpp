#pragma once
// Inversions of the storage and flux tables: box storages to box pressure
// heads, and the root-zone bottom flux to the root-zone head it would take
// with the groundwater at table row 10.
#include <vector>

namespace vdx {

// TASK 1: for every active SVAT with LRZPF set, the pressure head PHRZ and
// table position (IPRZ, FIPRZ) of each box above the groundwater whose
// tabulated storage equals its storage SSD; the other boxes get the
// equilibrium head of the middle of the root zone. TASK 2: the root zone
// only, at the deepest groundwater row, into PRZUNI, IPRZUNI, FIPRZUNI.
// IERR 0.
void VDX1WC2PF(int TASK, int& IERR);

// The inversion of VDX1WC2PF over a block of columns at a time, for a sweep
// that inverts each block while its storages are still in the cache.
// Held (HOLD), it lets the sweep's own messages and stops of later columns
// come first, as when the inversion follows the whole sweep: its messages,
// and its stop at a column outside the tables, wait for finish(); from such
// a column on, no column is inverted (the run stops there).
class Wc2pfColumns {
public:
    Wc2pfColumns(int TASK, bool HOLD) : task_(TASK), hold_(HOLD) {}
    // The active columns K0..K1 with LRZPF set.
    void columns(int K0, int K1);
    // The held messages, then the held stop.
    void finish();

private:
    struct Message {
        int k, b;
        float prz;
        int iprz;
        float fiprz;
    };
    template <int TASK>
    void invert(int K0, int K1);
    __attribute__((noinline, cold)) void position_message(int K, int B, float PRZ, int IPRZ, float FIPRZ);

    int task_;
    bool hold_;
    int stop_ = 0;  // the column of the held stop
    std::vector<Message> held_;
};

// Columns a sweep takes before it inverts them: small enough for a block's
// values to stay in the cache in between.
constexpr int kHeadBlock = 512;

// For every active SVAT with LCRPIND set: PRZGW1M, IPRZGW1M, FIPRZGW1M.
void VDX1QMV2PF(int TASK, int& IERR);

}  // namespace vdx
