#pragma once
// Run-time timer table: up to 50 timers addressed by a short id, counting
// whole seconds of wall-clock time (OSD_TIME) and the number of timed
// intervals, plus a "Total" entry. Disabled until CFN_RTT_INIT enables it;
// while disabled every routine does nothing.
#include <array>
#include <string>
#include <string_view>

namespace cfn {

inline constexpr int MXRTT = 50;

struct RttEntry {
    std::string id;            // 8 characters, left-adjusted, lower case
    long long seconds = 0;     // accumulated whole seconds
    long long count = 0;       // completed intervals
    long long start = 0;       // OSD_TIME at the start; 0 when no interval runs
};

inline bool RTT_ENABLED = false;
inline int NRTT = 0;
// Entry 0 is the total; entries 1..NRTT in order of first use.
inline std::array<RttEntry, MXRTT + 1> RTT{};

}  // namespace cfn

// ILEVEL -1 enables, other negative levels disable, ILEVEL >= 0 enables
// exactly when CFN_DEBUG(ILEVEL) is true. Enabling empties the table and
// starts the total; disabling keeps the contents.
void CFN_RTT_INIT(int ILEVEL);
// Starts the interval of ID (its first 8 characters, left-adjusted, lower
// case). A new id beyond the 50th is not timed.
void CFN_RTT_STRT(std::string_view ID);
// Ends the interval of ID: its seconds grow by the elapsed time, its count by
// one. An unknown id, or one whose interval is not running, is ignored.
void CFN_RTT_END(std::string_view ID);
// Closes the total's interval and prints the table: on the console when
// IUNIT < 1, else on unit IUNIT.
void CFN_RTT_LIST(int IUNIT);
