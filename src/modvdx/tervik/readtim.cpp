/*
 * Turns the user's time switches into a sorted block file and plays that file back as the run's
 * clock advances. READTIM writes time_sim.inp, INIT opens it and READT_FIRST reads its first *TIME
 * record; after that READT handles the blocks that have come due. They share the control data:
 * LUNTIMESIM is the open unit, with 0 meaning no file, and TNEXTSW is the time of the next block.
 * Between calls the file stands just past the *TIME record that gave TNEXTSW, so READT starts with
 * that block's option records.
 */
#include "readtim.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

namespace {

const char* kTiop = "tiop_sim.inp";
const char* kTimeSim = "time_sim.inp";

void reading_problem(bool every_process) {
    std::string l = ld(std::string("! Problem with reading file ") + kTiop + " Format change from tiop 2008");
    log_line(l);
    if (every_process) con_line(l);
    else master_line(l);
}

// E09 of READT: a record of the wrong kind where `required` is due. The
// stop names the record of time_sim.inp as it stands.
void e09(const std::string& kw, const char* required, const std::string& rec) {
    count_msg('E', 9);
    // The leading asterisk is dropped: "*TIME" gives "TIME". Padding a short keyword with four
    // blanks keeps position 1 inside the string even when the keyword is empty, where substr would
    // otherwise throw.
    std::string found = kw.size() >= 5 ? kw.substr(1, 4) : (kw + "    ").substr(1, 4);
    msg_lines("  ** E09  readt **", "",
              {" Type of data record incorrect, is : *" + found,
               std::string(" It requires to be                 : *") + required + "  record"});
    const int u = tvkctrl().LUNTIMESIM;
    const long long line = u > 0 && fio::is_open(u) ? fio::unit(u).record_number() : 0;
    // For an all-blank record find_last_not_of gives npos, and adding 1 wraps it to 0, so the text
    // becomes empty.
    std::string text = rec.substr(0, std::min<std::size_t>(rec.find_last_not_of(' ') + 1, 80));
    stop_reason(input_fault(kTimeSim, line,
                            "the record [" + text + "] is no *" + std::string(required) +
                                " record, which belongs here, or one of its numbers does not read"));
    log_close();
}

}  // namespace

void INIT() {
    auto& m = msgcnt();
    m.MSGCNTI.fill(0);
    m.MSGCNTW.fill(0);
    m.MSGCNTE.fill(0);
    auto& c = tvkctrl();
    // A repeated start closes the unit of the previous run first. LUNTIMESIM then stays 0 unless
    // the open succeeds, and READT and READT_FIRST take that 0 as "no period output".
    if (c.LUNTIMESIM > 0) fio::close(c.LUNTIMESIM);
    c.LUNTIMESIM = 0;
    if (fio::exists(kTimeSim)) {
        int u = IGETUNIT(1001, 10000);
        if (u > 0 && OSD_OPEN2(u, 1, kTimeSim, "OLD,FORMATTED,SEQUENTIAL,SHARED") == 0) c.LUNTIMESIM = u;
    }
    if (c.LUNTIMESIM == 0) {
        con_line(ld("--> no period outputs"));
        log_line(ld("--> no period outputs"));
    }
}

// All records are read and checked before anything is written, so a bad record returns -1 with
// time_sim.inp untouched.
void READTIM(int LUNLOG, int& IERR) {
    (void)LUNLOG;  // the log is the model's info log, LUNINFO
    IERR = 0;
    struct Line {
        double day;
        int year, code;
        float value;
        long long key;
    };
    std::vector<Line> lines;
    if (fio::exists(kTiop)) {
        int u = IGETUNIT(1001, 10000);
        if (u > 0 && OSD_OPEN2(u, 1, kTiop, "OLD,FORMATTED,SEQUENTIAL,SHARED") == 0) {
            std::string l = ld(std::string("Reading file ") + kTiop);
            log_line(l);
            master_line(l);
            std::string rec;
            const auto& f = fio::cached_format("(F15.0,I6,I6,F10.0)");
            while (fio::unit(u).read_record(rec) == 0) {
                if (rec.size() > 132) rec.resize(132);
                Line ln{0.0, 0, 0, 0.0f, 0};
                int e = fio::read_formatted(rec, f, {&ln.day, &ln.year, &ln.code, &ln.value});
                // A nonzero e means the numbers did not read. Option 0 is refused because a blank
                // field gives it too, and option 1 needs a value because that value selects the
                // setting in READT.
                if (e != 0 || ln.code == 0 || (ln.code == 1 && std::fabs(ln.value) <= 1.0e-7f)) {
                    // A zero option-1 value is told by every process; the
                    // other problems by the master only.
                    reading_problem(e == 0 && ln.code == 1);
                    const long long line = fio::unit(u).record_number();
                    std::string why = e != 0 ? record_fault(kTiop, line, rec, "(F15.0,I6,I6,F10.0)",
                                                            {"day", "year", "option", "value"})
                                             : std::string();
                    if (why.empty())
                        why = input_fault(kTiop, line,
                                          ln.code == 0 ? std::string("the option (columns 22-27) is 0 or blank")
                                                       : std::string("option 1 is given the value 0 (columns 28-37)"));
                    stop_reason(why);
                    fio::close(u);
                    IERR = -1;
                    return;
                }
                double t = 0.0;
                CONVT(1, ln.day, ln.year, t);
                // Rounding to whole thousandths of a day lets times be compared exactly: 100.2501
                // and 100.2499 both give 100250 and end up in one block.
                ln.key = std::llround(t * 1000.0);
                lines.push_back(ln);
            }
            fio::close(u);
        }
    }
    // Also reached when tiop_sim.inp exists but holds no records or cannot be opened. IERR stays
    // 0, and a time_sim.inp already there is left as it is.
    if (lines.empty()) {
        std::string l = ld(" ! No ti*.files; attempt to use existing time_sim.inp");
        log_line(l);
        con_line(l);
        return;
    }
    const int n = static_cast<int>(lines.size());
    // INDEXX counts from 1, so slot 0 is unused: keys[i] belongs to lines[i - 1], and the entries
    // of order need the same shift.
    std::vector<int> keys(static_cast<std::size_t>(n) + 1, 0), order;
    for (int i = 1; i <= n; ++i) keys[static_cast<std::size_t>(i)] = static_cast<int>(lines[static_cast<std::size_t>(i - 1)].key);
    // Keys are thousandths of days: an int holds five thousand years.
    INDEXX(n, keys, order);
    // One process writes the file; the others go straight to the barrier below, so none of them
    // leaves before it has been closed.
    if (VUV7MPIMASTERWRITE()) {
        int u = IGETUNIT(1001, 10000);
        if (u < 0 || OSD_OPEN2(u, 1, kTimeSim, "REPLACE,FORMATTED,SEQUENTIAL,NOMPI") != 0) {
            fio::fatal(u, "cannot create time_sim.inp");
        }
        con_line(std::string("  Writing file ") + kTimeSim);
        // The ten characters of "*TIME     " match the A5,5X with which READT and READT_FIRST read
        // the record back.
        auto time_rec = [&](double day, int year) {
            fio::write_line(u, "*TIME     " + fmt1("F15.7", day) + fmt1("I5", year));
        };
        auto end_rec = [&] { fio::write_line(u, "*NONS   99"); };
        const Line* prev = nullptr;
        for (int i = 1; i <= n; ++i) {
            const Line& ln = lines[static_cast<std::size_t>(order[static_cast<std::size_t>(i)] - 1)];
            // A change of key closes the running block and opens the next. Keys 1000, 1000, 2000
            // give one *TIME with two options, the closing *NONS 99, then a second *TIME with one
            // option.
            if (prev == nullptr) {
                time_rec(ln.day, ln.year);
            } else if (ln.key != prev->key) {
                end_rec();
                time_rec(ln.day, ln.year);
            }
            std::string code = "*NONS" + fmt1("I5", ln.code);
            switch (ln.code) {
                // Five blanks and an I5 fill the I10 field that READT reads as i1. The value is
                // cut to a whole number, so 1.0 arrives as 1.
                case 1: fio::write_line(u, code + "     " + fmt1("I5", static_cast<int>(std::trunc(ln.value)))); break;
                case 3: fio::write_line(u, code + std::string(10, ' ') + fmt1("I10", 0) + fmt1("F12.4", 0.0f)); break;
                case 4: fio::write_line(u, code + fmt1("I10", 0) + fmt1("I10", 0) + fmt1("F12.4", 0.0f)); break;
                case 5: fio::write_line(u, code + std::string(10, ' ') + fmt1("I10", 0) + fmt1("F12.2", 0.0f)); break;
                case 6: fio::write_line(u, code + std::string(20, ' ') + fmt1("F12.4", 0.0f)); break;
                case 7: fio::write_line(u, code); break;
                // Any other option writes no record of its own, though its time still opens a
                // block.
                default: break;
            }
            prev = &ln;
        }
        end_rec();
        // This closing time lies far beyond a normal run, so after the last real block READT finds
        // a next time instead of the end of the file.
        time_rec(365.0, 9999);
        fio::close(u);
    }
    VUV7MPIBARRIER();
}

// Call this only when TNEXTSW lies before TIAC + DTGW: a block time further ahead would be pulled
// forward to TIAC + DTGW. Each pass handles one block and reads the time of the next.
void READT(int& IERR) {
    auto& c = tvkctrl();
    IERR = 0;
    for (;;) {
        const double told = c.TNEXTSW;
        if (std::fabs(c.TNEXTSW - c.TIAC) > static_cast<double>(0.1f)) {
            // The block goes to the nearer step end. With TIAC 10 and DTGW 1, a block at 10.3
            // leaves 0.7, more than 0.5, and moves to 10; one at 10.8 leaves 0.2 and moves to 11.
            if (c.DTGW + c.TIAC - c.TNEXTSW > 0.5 * c.DTGW) c.TNEXTSW = c.TIAC;
            else c.TNEXTSW = c.TIAC + c.DTGW;
            if (std::fabs(c.TNEXTSW - told) > static_cast<double>(0.04f)) {
                double dold = 0.0, dnow = 0.0, tt = told, tn = c.TIAC;
                int yold = 0, ynow = 0;
                CONVT(2, dold, yold, tt);
                CONVT(2, dnow, ynow, tn);
                count_msg('W', 13);
                if (msgcnt().MSGINFO)
                    msg_lines("  ** W13  readt **", " Time of time dependent data does not fit time interval",
                              {" Time was   :" + fmt1("F6.2", dold) + fmt1("I6", yold),
                               " It becomes :" + fmt1("F6.2", dnow) + fmt1("I6", ynow)});
            }
            // A block moved to the next step end waits there. None of its records has been read,
            // so the file position still fits TNEXTSW.
            if (std::fabs(c.TNEXTSW - c.TIAC) > static_cast<double>(1.0e-4f)) return;
        } else {
            // A block time less than 0.1 day from the step end belongs to this
            // step: it is put on the step end, so that its period output is
            // not lost for being a little off.
            c.TNEXTSW = c.TIAC;
        }
        count_msg('I', 4);
        if (msgcnt().MSGINFO) log_line(" Reading time dependent input");
        if (c.LUNTIMESIM == 0) {
            c.IPEROUT = 0;
            return;
        }
        auto& u = fio::unit(c.LUNTIMESIM);
        auto eof = [&] {
            count_msg('W', 18);
            if (msgcnt().MSGPRINT) {
                log_line("");
                log_line("  ** W18  readt ** " + std::string(" Reading end of file : TIME_SIM.INP"));
                log_line(std::string(20, ' ') + " Calculation continues for maximum 50 days");
                log_line("");
            }
            // The end of the file is no error: IERR stays 0 and the next look at the file is put
            // off by 50 days.
            c.TNEXTSW = c.TIAC + 50.0;
        };
        std::string rec;
        for (;;) {
            if (u.read_record(rec) != 0) {
                eof();
                return;
            }
            if (rec.size() > 256) rec.resize(256);
            std::string kw;
            int code = 0, i1 = 0, i2 = 0;
            float r = 0.0f;
            if (fio::read_formatted(rec, fio::cached_format("(A5,I5,2I10,F12.0)"), {&kw, &code, &i1, &i2, &r}) != 0) {
                // An option record whose numbers cannot be read ends the run.
                e09(rec, "nons", rec);
                IERR = -1;
                return;
            }
            if (kw != "*NONS") {
                e09(kw, "nons", rec);
                IERR = -1;
                return;
            }
            // Code 99 closes the block. Codes not tested below, such as 3, 4 and 5, are read and
            // passed over.
            if (code == 99) break;
            if (code == 1) {
                // The two limits change as a pair: 1 gives 1000000 and 0, any other number gives 0
                // and 1000000.
                if (i1 == 1) {
                    c.TDBGSM = 1000000.0;
                    c.TDEDSM = 0.0;
                } else {
                    c.TDBGSM = 0.0;
                    c.TDEDSM = 1000000.0;
                }
            } else if (code == 6) {
                con_line(ld("obsolete option"));
                IERR = -1;
                return;
            } else if (code == 7) {
                // Later blocks in the same call do not clear this flag, so one option 7 among
                // several due blocks is enough.
                c.IPEROUT = std::fabs(c.TNEXTSW - c.TIAC) <= 1.0e-4 ? 1 : 0;
            }
        }
        if (u.read_record(rec) != 0) {
            eof();
            return;
        }
        std::string kw;
        double day = 0.0;
        int year = 0;
        if (fio::read_formatted(rec, fio::cached_format("(A5,5X,F15.0,I5)"), {&kw, &day, &year}) != 0 ||
            kw != "*TIME") {
            e09(kw.empty() ? rec : kw, "TIME", rec);
            IERR = -1;
            return;
        }
        c.TDAYSW = day;
        c.IYEARSW = year;
        CONVT(1, day, year, c.TNEXTSW);
        // Blocks already reached are handled in the same call. With TIAC 10, a next block at 9.8
        // goes round again, while one at 10.5 returns.
        if (!(c.TIAC >= c.TNEXTSW)) return;
    }
}

// The unit must stand at the start of the file, so a restore rewinds it first. TIAC and DTGW must
// already be set, as they decide whether the first block is due.
void READT_FIRST(int& IERR) {
    auto& c = tvkctrl();
    IERR = 0;
    if (c.LUNTIMESIM == 0) {
        c.IPEROUT = 0;
        return;
    }
    std::string rec, kw;
    double day = 0.0;
    int year = 0;
    int e = fio::unit(c.LUNTIMESIM).read_record(rec);
    if (e == 0) e = fio::read_formatted(rec, fio::cached_format("(A5,5X,F15.0,I5)"), {&kw, &day, &year});
    if (e != 0 || kw != "*TIME") {
        count_msg('E', 9);
        // After a failed read the found kind is what the record held.
        std::string found = (e != 0 ? rec : kw) + "     ";
        log_line("");
        log_line("** E09  readt    ** " + std::string(" Type of data record incorrect, is : *") + found.substr(1, 4));
        log_line(std::string(20, ' ') + " it requires to be                 : *" + "TIME" + "  record");
        // An empty file: the start-up goes on without period output. A
        // first record whose numbers do not read is refused, as any other
        // record of the file would be.
        if (e == fio::IOS_EOF) return;
        const std::string text = rec.substr(0, std::min<std::size_t>(rec.find_last_not_of(' ') + 1, 80));
        stop_reason(input_fault(kTimeSim, fio::unit(c.LUNTIMESIM).record_number(),
                                "the first record [" + text + "] is no *TIME record that reads"));
        con_line(ld("time"));
        log_close();
        IERR = -1;
        return;
    }
    c.TDAYSW = day;
    c.IYEARSW = year;
    CONVT(1, day, year, c.TNEXTSW);
    // With TIAC 0 and DTGW 1, a block at 0 leaves 1 and is handled now; a block at 1 leaves 0 and
    // waits for the step that ends there.
    if (c.DTGW + c.TIAC - c.TNEXTSW > 0.0001) {
        READT(IERR);
        if (IERR != 0) return;
    }
    // An option 7 met while catching up is dropped here, whereas the limits set by an option 1
    // stay in force.
    c.IPEROUT = 0;
}

}  // namespace vdx
