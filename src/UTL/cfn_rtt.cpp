/*
 * Keeps a fixed table of wall-clock timers and prints it with each timer's share of the total.
 * CFN_RTT_INIT has to enable the table first; after that, start and end calls find each other
 * through the normalised id, looked up by a linear scan. Entry 0 holds the total and lies outside
 * that scan, so no id can reach it. Listing closes and reopens the total but leaves the timers
 * alone, so the table can be printed more than once in a run.
 */
#include "cfn_rtt.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "cfn_getrec.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "stop_exchange.hpp"

namespace {

// First 8 characters, shifted left past leading blanks, blank-filled, A-Z lowered.
std::string rtt_id(std::string_view id) {
    // The cut to 8 comes before the shift, so leading blanks use up part of the id: three blanks
    // followed by "solver12" give "solve" and three trailing blanks.
    std::string_view s = id.substr(0, 8);
    const auto b = s.find_first_not_of(' ');
    s = b == std::string_view::npos ? std::string_view() : s.substr(b);
    std::string out(s);
    out.resize(8, ' ');
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

int find_id(const std::string& id) {
    for (int i = 1; i <= cfn::NRTT; ++i)
        if (cfn::RTT[static_cast<std::size_t>(i)].id == id) return i;
    return 0;
}

std::string ifield(long long v, int w) {
    std::string s = std::to_string(v);
    // A number wider than its field becomes all stars, which keeps the columns aligned.
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// F10.2
std::string percent_field(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%10.2f", static_cast<double>(v));
    std::string s(buf);
    if (s.size() > 10) return std::string(10, '*');
    return s;
}

std::string entry_line(const std::string& id, long long seconds, float pct, long long count) {
    std::string i8 = id.substr(0, 8);
    i8.resize(8, ' ');
    return " " + i8 + " " + ifield(seconds, 10) + " " + percent_field(pct) + " " + ifield(count, 10);
}

}  // namespace

void CFN_RTT_INIT(int ILEVEL) {
    bool enable = false;
    if (ILEVEL == -1)
        enable = true;
    else if (ILEVEL >= 0)
        enable = CFN_DEBUG(ILEVEL);
    cfn::RTT_ENABLED = enable;
    if (!enable) return;
    // A zero count is enough to empty the table: old entries are out of reach and are overwritten
    // as new ids arrive.
    cfn::NRTT = 0;
    cfn::RTT[0] = cfn::RttEntry{"Total", 0, 0, OSD_TIME()};
}

void CFN_RTT_STRT(std::string_view ID) {
    if (!cfn::RTT_ENABLED) return;
    const std::string id = rtt_id(ID);
    int i = find_id(id);
    if (i == 0) {
        if (cfn::NRTT >= cfn::MXRTT) return;
        i = ++cfn::NRTT;
        cfn::RTT[static_cast<std::size_t>(i)] = cfn::RttEntry{id, 0, 0, 0};
    }
    // Starting a timer that already runs moves its start forward; the open interval is dropped,
    // neither added nor counted.
    cfn::RTT[static_cast<std::size_t>(i)].start = OSD_TIME();
}

void CFN_RTT_END(std::string_view ID) {
    if (!cfn::RTT_ENABLED) return;
    const int i = find_id(rtt_id(ID));
    if (i == 0) return;
    cfn::RttEntry& e = cfn::RTT[static_cast<std::size_t>(i)];
    // Without a running interval the start is 0: adding "now - 0" would book
    // decades, so such an end is ignored.
    if (e.start == 0) return;
    e.seconds += OSD_TIME() - e.start;
    e.count += 1;
    e.start = 0;
}

void CFN_RTT_LIST(int IUNIT) {
    if (!cfn::RTT_ENABLED) return;
    cfn::RttEntry& tot = cfn::RTT[0];
    const long long now = OSD_TIME();
    tot.seconds += now - tot.start;
    // Restarting at now keeps a later listing from adding the same time twice. The total's count
    // is therefore the number of listings since enabling.
    tot.start = now;
    tot.count += 1;

    // Totals of 0 and 1 s both divide as 1, which avoids a division by zero. A timer with 30 s of
    // a 120 s total shows 25.00.
    const float t = tot.seconds < 2 ? 1.0f : static_cast<float>(tot.seconds);
    const std::string dashes = " -------- ---------- ---------- ----------";
    std::vector<std::string> lines;
    lines.emplace_back("");
    lines.emplace_back(" RTT overview");
    lines.emplace_back(" id         time (s)          %     number");
    lines.push_back(dashes);
    for (int i = 1; i <= cfn::NRTT; ++i) {
        const cfn::RttEntry& e = cfn::RTT[static_cast<std::size_t>(i)];
        const float pct = 100.0f * static_cast<float>(e.seconds) / t;
        lines.push_back(entry_line(e.id, e.seconds, pct, e.count));
    }
    lines.push_back(dashes);
    lines.emplace_back("");
    lines.push_back(entry_line(tot.id, tot.seconds, 100.0f, tot.count));
    lines.push_back(dashes);
    lines.emplace_back("");

    if (IUNIT < 1) {
        std::string text;
        for (const std::string& l : lines) text += l + '\n';
        mpi_stop::hold(text);
    } else {
        for (const std::string& l : lines) fio::write_line(IUNIT, l);
    }
}
