/*
 * Measures how long named parts of the run take and writes the sums to a csv file. Timers live in
 * one shared table, a primary name with secondary names below it, and TIMING_FINDPS finds or adds
 * the entry for a pair. TIMING_TIC and TIMING_TIC2 store a start stamp, and TIMING_TOC adds the
 * time passed since then to the timer's sum. Starts and stops must come in pairs, or the run is
 * stopped. TIMING_STAT gathers the sums of all processes on the first one, which alone writes the
 * listing.
 */
#include "timing.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vesk_clock.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_units.hpp"
#include "vuv7mpi.hpp"

namespace TIMING_MODULE {

// Drops all timers with their sums, running ones included; a TIMING_TOC for one of them then finds
// a new timer that is not running and stops.
void reset() { PRIM.clear(); }

}  // namespace TIMING_MODULE

namespace {

using TIMING_MODULE::Primary;
using TIMING_MODULE::Secondary;
using TIMING_MODULE::Stamp;

// The name as it is stored and compared: cut to the field length, lower case,
// without trailing blanks.
std::string timer_name(const std::string& s) {
    // The cut comes first, so two names that differ only beyond NAMELEN share one timer.
    std::string t = s.substr(0, TIMING_MODULE::NAMELEN);
    CFN_S_LOWCASE(t);
    t.resize(static_cast<std::size_t>(CFN_LENGTH(t)));
    return t;
}

// Integer right-justified in w characters; asterisks when it does not fit.
std::string ifield(long long v, int w) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Integer in w digits with leading zeros (Iw.w).
std::string zfield(long long v, int w) {
    if (v < 0) return std::string(static_cast<std::size_t>(w), '*');
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), '0') + s;
}

// A single-precision value in the free numeric form, without blanks around it.
std::string free_number(float v) {
    std::string s = fio::list_record({v});
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

int month_length(int month, int year) {
    static constexpr int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0) return 29;
    // Adding 12 before the remainder keeps the index from going negative: month 0 gives 11 and so
    // counts as December.
    return len[(month - 1 + 12) % 12];
}

}  // namespace

// Returns positions that count from 1, with 0 used inside as "not found". A missing pair is added,
// so after a normal return both are valid. Callers take their references after this call, since a
// new entry may move the others.
void TIMING_FINDPS(const std::string& PRIM, const std::string& SEC, int& IP, int& IS) {
    // The table is named in full because the parameter PRIM hides it.
    auto& table = TIMING_MODULE::PRIM;
    const std::string prim = timer_name(PRIM);
    const std::string sec = timer_name(SEC);
    IP = 0;
    IS = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].name != prim) continue;
        IP = static_cast<int>(i) + 1;
        const auto& secs = table[i].sec;
        for (std::size_t j = 0; j < secs.size(); ++j) {
            if (secs[j].name == sec) {
                IS = static_cast<int>(j) + 1;
                break;
            }
        }
        break;
    }
    if (IP == 0) {
        if (static_cast<int>(table.size()) >= TIMING_MODULE::MXNPRIM)
            vesk::stop(1, "Error timing, increase mxnprim");
        table.push_back(Primary{});
        table.back().name = prim;
        IP = static_cast<int>(table.size());
    }
    if (IS == 0) {
        auto& secs = table[static_cast<std::size_t>(IP - 1)].sec;
        if (static_cast<int>(secs.size()) >= TIMING_MODULE::MXNSEC)
            vesk::stop(1, "Error timing, increase mxnsec");
        secs.push_back(Secondary{});
        secs.back().name = sec;
        IS = static_cast<int>(secs.size());
    }
}

// Starts a timer without the barrier that TIMING_TIC puts before mpi timers.
void TIMING_TIC2(const std::string& PRIM, const std::string& SEC) {
    if (!TIMING_MODULE::LTIMING) return;
    int ip = 0;
    int is = 0;
    TIMING_FINDPS(PRIM, SEC, ip, is);
    auto& table = TIMING_MODULE::PRIM;
    Primary& p = table[static_cast<std::size_t>(ip - 1)];
    Secondary& s = p.sec[static_cast<std::size_t>(is - 1)];
    if (s.running)
        vesk::stop(1, "Error, subroutine timing_tic called twice for " + p.name + "," + s.name);
    bool any_active = false;
    for (const Primary& q : table) any_active = any_active || q.active;
    // A timer started inside another one measures part of the outer time.
    if (any_active)
        s.subtotal = false;
    else
        p.active = true;
    s.running = true;
    // The stamp is taken last, so the search and the checks above are not part of the measured
    // time.
    TIMING_DATE(s.start);
}

// For primaries that begin with "mpi" the wait for the other processes is timed apart: "mpi",
// "gather" first times a barrier as "gather_barrier" and then starts "gather", which so holds the
// exchange without the wait.
void TIMING_TIC(const std::string& PRIM, const std::string& SEC) {
    if (!TIMING_MODULE::LTIMING) return;
    const std::string prim = timer_name(PRIM);
    const std::string sec = timer_name(SEC);
    if (prim.starts_with("mpi")) {
        const std::string barrier =
            sec.find("_barrier") != std::string::npos ? sec : sec + "_barrier";
        TIMING_TIC2(prim, barrier);
        VUV7MPIBARRIER();
        // The barrier timer has to end before the next start, or that one would count as nested
        // and drop out of the subtotals.
        TIMING_TOC(prim, barrier);
    }
    TIMING_TIC2(prim, sec);
}

void TIMING_TOC(const std::string& PRIM, const std::string& SEC) {
    if (!TIMING_MODULE::LTIMING) return;
    int ip = 0;
    int is = 0;
    TIMING_FINDPS(PRIM, SEC, ip, is);
    Primary& p = TIMING_MODULE::PRIM[static_cast<std::size_t>(ip - 1)];
    Secondary& s = p.sec[static_cast<std::size_t>(is - 1)];
    // A name that was never started also ends here, because TIMING_FINDPS has just added it as not
    // running.
    if (!s.running) vesk::stop(1, "Error, subroutine timing_toc for " + p.name + "," + s.name);
    Stamp now{};
    TIMING_DATE(now);
    TIMING_ADD(s.start, now, s.time[0]);
    s.running = false;
    p.active = false;
}

// Times one barrier by itself. It uses TIMING_TIC2 because TIMING_TIC would add a barrier of its
// own. The barrier is called even with timing switched off.
void TIMING_MPI(const std::string& PRIM, const std::string& SEC) {
    TIMING_TIC2(PRIM, SEC);
    VUV7MPIBARRIER();
    TIMING_TOC(PRIM, SEC);
}

// Adds the seconds from T0 to T1 to ACC. Days are counted through the months, so the interval must
// be shorter than a year.
void TIMING_ADD(const Stamp& T0, const Stamp& T1, float& ACC) {
    const int m0 = T0[1];
    const int m1 = T1[1];
    int days = 0;
    if (m0 == m1) {
        if (T1[2] > T0[2]) days = T1[2] - T0[2];
    } else {
        const int year = T1[0];
        // Rest of the first month, the full months between, then the days of the last. From 30
        // January to 2 March with 28 days in February this is 1 + 28 + 2 = 31.
        days = month_length(m0, year) - T0[2];
        for (int m = m0 % 12 + 1; m != m1; m = m % 12 + 1) days += month_length(m, year);
        days += T1[2];
    }
    // Negative parts cancel against the days: from 23:59:50 to 00:00:10 the next day gives 86400 -
    // 82800 - 3540 - 40 = 20.
    const long long whole = static_cast<long long>(days) * 86400 +
                            static_cast<long long>(T1[4] - T0[4]) * 3600 +
                            static_cast<long long>(T1[5] - T0[5]) * 60 + (T1[6] - T0[6]);
    const float secs = static_cast<float>(whole) + static_cast<float>(T1[7] - T0[7]) * 0.001f;
    ACC += secs;
}

// Fills the stamp in the order year, month, day, offset from UTC in minutes, hour, minute, second,
// millisecond, in local time. TIMING_ADD relies on these positions.
void TIMING_DATE(Stamp& VALUES) {
    const double now = vesk::clock().now_seconds();
    double whole = std::floor(now);
    int ms = static_cast<int>(std::lround((now - whole) * 1000.0));
    // Rounding can give a full 1000: 12.9996 becomes second 13 with 0 milliseconds.
    if (ms >= 1000) {
        ms -= 1000;
        whole += 1.0;
    }
    const std::time_t t = static_cast<std::time_t>(whole);
    std::tm tm{};
    localtime_r(&t, &tm);
    VALUES = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, static_cast<int>(tm.tm_gmtoff / 60),
              tm.tm_hour,        tm.tm_min,     tm.tm_sec,  ms};
}

// The largest unit that is not zero picks the layout. From one hour up the seconds are rounded to
// whole ones, below that they show milliseconds: 3725.25 gives 1 hour, 2 minutes, 5 seconds, and
// 65.25 gives 1 minute, 5.250 seconds.
void TIMING_FMT(std::string& STR, float SECS) {
    const long long days = static_cast<long long>(SECS / 86400.0f);
    const long long hours = static_cast<long long>(std::fmod(SECS, 86400.0f) / 3600.0f);
    const long long minutes = static_cast<long long>(std::fmod(SECS, 3600.0f) / 60.0f);
    const float s = std::fmod(SECS, 60.0f);
    long long w = static_cast<long long>(s);
    const float f = s - static_cast<float>(w);
    long long q = std::lround(f * 1000.0f);
    const long long rounded = w + (f >= 0.5f ? 1 : 0);
    // A fraction that rounds up to a full second shows as the next second.
    if (q >= 1000) {
        q -= 1000;
        w += 1;
    }
    if (days >= 1) {
        STR = ifield(days, 3) + " Days, " + ifield(hours, 2) + " Hours, " + ifield(minutes, 2) +
              " Minutes, " + ifield(rounded, 2) + " Seconds";
    } else if (hours >= 1) {
        STR = ifield(hours, 2) + " Hours, " + ifield(minutes, 2) + " Minutes, " + ifield(rounded, 2) +
              " Seconds";
    } else if (minutes >= 1) {
        STR = ifield(minutes, 2) + " Minutes, " + ifield(w, 2) + "." + zfield(q, 3) + " Seconds";
    } else {
        STR = ifield(w, 2) + "." + zfield(q, 3) + " Seconds";
    }
}

// Lists finished intervals only; a timer still running shows what it had before its last start. In
// a parallel run all processes must call this, as the gather needs each of them.
void TIMING_STAT() {
    if (!TIMING_MODULE::LTIMING) return;
    auto& table = TIMING_MODULE::PRIM;
    int n = 1;
    VUV7MPIGETNRPROC(n);
    if (n < 1) n = 1;
    const auto np = static_cast<std::size_t>(n);

    if (n > 1) {
        std::vector<float> mine;
        // The sums travel as a flat list in table order without names, so all processes must have
        // the same timers, added in the same order.
        for (const Primary& p : table)
            for (const Secondary& s : p.sec) mine.push_back(s.time[0]);
        const int m = static_cast<int>(mine.size());
        std::vector<int> counts(np, m);
        std::vector<int> displs(np);
        for (std::size_t k = 0; k < np; ++k) displs[k] = static_cast<int>(k) * m;
        std::vector<float> all(np * mine.size());
        VUV7MPIWRPGATHERVR(mine.data(), m, all.data(), counts.data(), displs.data(), 0);
        int rank = 0;
        VUV7MPIGETMYRANK(rank);
        if (rank != 0) return;
        std::size_t slot = 0;
        for (Primary& p : table) {
            for (Secondary& s : p.sec) {
                s.time.resize(np, 0.0f);
                // Each process takes up one block of the list. With two timers and three processes
                // the blocks start at 0, 2 and 4, so the second timer of the last process is at 2
                // * 2 + 1 = 5. The first process keeps its own time in element 0.
                for (std::size_t k = 1; k < np; ++k) s.time[k] = all[k * mine.size() + slot];
                ++slot;
            }
        }
    }

    std::vector<float> total(np, 0.0f);
    for (Primary& p : table) {
        p.subtotal.assign(np, 0.0f);
        for (Secondary& s : p.sec) {
            s.time.resize(np, 0.0f);
            // A nested timer is listed, but its time is already part of the outer one and would
            // count twice in the sums.
            if (!s.subtotal) continue;
            for (std::size_t k = 0; k < np; ++k) {
                p.subtotal[k] += s.time[k];
                total[k] += s.time[k];
            }
        }
    }

    Stamp d{};
    TIMING_DATE(d);
    std::string fname = "timing_";
    // The process count is in the name of a parallel run only, as "np004_" for four processes.
    if (n > 1) fname += "np" + zfield(n, 3) + "_";
    fname += zfield(d[0], 4) + "-" + zfield(d[1], 2) + "-" + zfield(d[2], 2) + "_" + zfield(d[4], 2) +
             "-" + zfield(d[5], 2) + "-" + zfield(d[6], 2) + ".csv";
    std::cout << " Writing timing statistics to " << fname << "..." << std::endl;

    // A free unit, so that a file the model keeps open is never closed here.
    const int iu = VESK_UTL::GETUNIT();
    if (iu <= 0) vesk::stop(1, "Error timing, no free unit for " + fname);
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    spec.action = fio::Action::Write;
    const int ios = fio::open(iu, fname, spec);
    if (ios != 0) vesk::stop(2, "Error opening file " + fname + ": " + fio::ios_text(ios));

    std::string line = "Primary,Secundary,Subtotal";
    for (int k = 1; k <= n; ++k) line += ",Time" + zfield(k, 3);
    fio::write_line(iu, line);
    for (const Primary& p : table) {
        for (const Secondary& s : p.sec) {
            line = p.name + "," + s.name + "," + (s.subtotal ? "T" : "F");
            for (std::size_t k = 0; k < np; ++k) line += "," + free_number(s.time[k]);
            fio::write_line(iu, line);
        }
        // The empty third field keeps the times in the same columns as in the timer lines. The
        // first value needs no comma before it, as the text already ends in one.
        line = p.name + ",Subtotal,,";
        for (std::size_t k = 0; k < np; ++k) {
            if (k > 0) line += ",";
            line += free_number(p.subtotal[k]);
        }
        fio::write_line(iu, line);
    }
    line = "Total:,,";
    for (std::size_t k = 0; k < np; ++k) line += "," + free_number(total[k]);
    fio::write_line(iu, line);
    fio::close(iu);

    // The received times belong to this listing only; own times keep counting.
    for (Primary& p : table) {
        p.subtotal.assign(1, 0.0f);
        // Cutting back to one element keeps element 0, the sum to which TIMING_TOC goes on adding.
        for (Secondary& s : p.sec) s.time.resize(1);
    }
}

void TIMING_PAUSE() {}
