// The state-save facility: positions of the registered units per saved time
// value, the look-back that decides a restore, and the record helpers of the
// flow-state snapshots.
#include "sts2.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "cfn_date.hpp"
#include "fio_units.hpp"
#include "gwf2bas7_out.hpp"
#include "osd.hpp"
#include "osd_open.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "vuv7mpi.hpp"

namespace M_STS2 {

M_STS2_DATA& state() {
    static M_STS2_DATA s;
    return s;
}

}  // namespace M_STS2

namespace {

using M_STS2::M_STS2_DATA;
using M_STS2::UnitRecord;

// Every line of the facility goes to the console of the process that writes
// it: the positions are the process's own.
void say(const std::string& text) { VESK_UTL::VESK_UTL_PRINTTEXT(text, 1); }

std::string tf(bool b) { return b ? " T" : " F"; }
std::string iv(long long v) { return " " + std::to_string(v); }
std::string dv(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %.8f", v);
    return buf;
}
std::string i8(long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%8lld", v);
    return buf;
}

bool same_time(double a, double b) { return CFN_MJD_DELTA(a, b) == 0.0; }

// 0-based index of slot k.
std::size_t sts_at(int k) { return static_cast<std::size_t>(k - 1); }

// The first slot that holds t, 0 when none does.
int exact_slot(const M_STS2_DATA& S, double t) {
    for (int k = 1; k <= S.NSTSTIME; ++k) {
        if (same_time(S.STSTIME[sts_at(k)], t)) return k;
    }
    return 0;
}

// The slot of t, or the slot it would be appended in: 1 in an empty table,
// the next one when t lies after the last; 0 when t falls between slots.
int appending_slot(const M_STS2_DATA& S, double t) {
    const int k = exact_slot(S, t);
    if (k > 0) return k;
    if (S.NSTSTIME == 0) return 1;
    if (CFN_MJD_DELTA(t, S.STSTIME[sts_at(S.NSTSTIME)]) > 0.0) return S.NSTSTIME + 1;
    return 0;
}

// Index (1-based) of the record of unit lun, 0 when it is not registered.
int find_unit(M_STS2_DATA& S, int lun) {
    if (S.KSTSUNIT >= 1 && S.KSTSUNIT <= S.NSTSUNIT && S.STSUNIT[sts_at(S.KSTSUNIT)].LUN == lun) return S.KSTSUNIT;
    S.KSTSUNIT = 0;
    for (int i = 1; i <= S.NSTSUNIT; ++i) {
        if (S.STSUNIT[sts_at(i)].LUN == lun) {
            S.KSTSUNIT = i;
            break;
        }
    }
    return S.KSTSUNIT;
}

std::int64_t tell(int lun) {
    std::int64_t pos = -1;
    OSD_FTELL(lun, pos);
    return pos;
}

// The start of the line that ends at byte pos of the file on lun. The output-
// control reader has read the PERIOD line of the next step when the position
// is taken; a repeated step reads that line again (GWF2BAS7_OCRESUME),
// whatever its line end.
std::int64_t line_start_before(int lun, std::int64_t pos) {
    if (pos <= 0) return pos;
    std::ifstream in(fio::unit_name(lun), std::ios::binary);
    if (!in) return pos;
    auto byte_at = [&](std::int64_t p) {
        in.seekg(p);
        return static_cast<char>(in.get());
    };
    std::int64_t p = pos - 1;
    if (byte_at(p) == '\n') --p;
    if (p >= 0 && byte_at(p) == '\r') --p;
    while (p >= 0 && byte_at(p) != '\n') --p;
    return p + 1;
}

// Puts unit lun at byte pos. A position beyond the end of the file cannot be
// one the unit stood at in this run: the file was changed behind our back.
void put_back(int lun, std::int64_t pos) {
    std::int64_t size = 0;
    fio::Unit* u = fio::find_unit(lun);
    if (u != nullptr && u->size(size) == 0 && pos > size) {
        vesk::stop(2, "State save: cannot put " + fio::unit_name(lun) + " (unit " + std::to_string(lun) +
                          ") back to byte " + std::to_string(pos) + ": the file holds " + std::to_string(size) +
                          " bytes");
    }
    OSD_FSEEK(lun, pos, 0);
}

UnitRecord new_unit(int lun, int slots) {
    UnitRecord r;
    r.LUN = lun;
    r.PSB.assign(static_cast<std::size_t>(slots), -1);
    r.PSE.assign(static_cast<std::size_t>(slots), -1);
    r.DAT.assign(static_cast<std::size_t>(slots), 0);
    return r;
}

}  // namespace

void SSTS2INCREASESTRUCTURES(int NTIMES, int NUNITS) {
    M_STS2_DATA& S = M_STS2::state();
    const int unit_target = std::max(NUNITS, 10);
    if (S.MXSTSUNIT < unit_target) {
        S.MXSTSUNIT = std::max(unit_target, static_cast<int>(1.5 * S.MXSTSUNIT));
        S.STSUNIT.reserve(static_cast<std::size_t>(S.MXSTSUNIT));
    }
    const int time_target = std::max(NTIMES, 10);
    if (S.MXSTSTIME < time_target) {
        S.MXSTSTIME = std::max(time_target, static_cast<int>(1.5 * S.MXSTSTIME));
        const auto n = static_cast<std::size_t>(S.MXSTSTIME);
        S.STSTIME.resize(n, 0.0);
        for (UnitRecord& r : S.STSUNIT) {
            r.PSB.resize(n, -1);
            r.PSE.resize(n, -1);
            r.DAT.resize(n, 0);
        }
    }
}

void STS2INIT(bool LSWITCH, int IUNIT) {
    M_STS2_DATA& S = M_STS2::state();
    if (!LSWITCH) {
        S.LSTSON = false;
        say(" ***** State Save will not be used. *****");
        return;
    }
    S = M_STS2_DATA{};
    S.LSTSON = true;
    say(" ***** State Save in effect. *****");
    SSTS2INCREASESTRUCTURES(1000, 200);
    // The unit asked for may already carry another file; the state-save file
    // then takes a free one rather than replace it.
    S.LUNSTS = IUNIT > 0 && !fio::is_open(IUNIT) ? IUNIT : CFN_GETLUN(10, 99);
    // The snapshots are written and read back within one run: an old file
    // of another run is simply overwritten from its start.
    // Every process keeps its own snapshots: in a parallel run the processes
    // share the folder, and one file for all would mix their states.
    std::string name = M_STS2::kFileName;
    int nlen = static_cast<int>(name.size());
    VUV7MPIFNAME(name, nlen);
    (void)OSD_OPEN2(S.LUNSTS, 0, name, "unformatted");
    STS2SUBSCRIBE(S.LUNSTS);
}

namespace sts2 {

bool move_state_file(int IUNIT) {
    M_STS2_DATA& S = M_STS2::state();
    if (!S.LSTSON || IUNIT != S.LUNSTS || !fio::is_open(IUNIT)) return false;
    const std::string name = fio::unit_name(IUNIT);
    const std::int64_t pos = tell(IUNIT);
    fio::close(IUNIT);
    int lun = CFN_GETLUN(10, 99);
    // The unit just given up is the one the caller is about to take.
    if (lun == IUNIT) lun = CFN_GETLUN(IUNIT + 1, 99);
    fio::OpenSpec spec;
    spec.form = fio::Form::Unformatted;
    if (const int ios = fio::open(lun, name, spec); ios != 0) {
        vesk::stop(2, "State save: cannot open " + name + " again on unit " + std::to_string(lun) + ": " +
                          fio::ios_text(ios));
    }
    if (pos > 0) OSD_FSEEK(lun, pos, 0);
    S.LUNSTS = lun;
    for (UnitRecord& r : S.STSUNIT) {
        if (r.LUN == IUNIT) r.LUN = lun;
    }
    S.KSTSUNIT = 0;
    return true;
}

}  // namespace sts2

void STS2START(double TIMEVALUE) {
    M_STS2_DATA& S = M_STS2::state();
    if (!S.LSTSON) return;
    S.STSCURTIME = TIMEVALUE;
}

void STS2SUBSCRIBE(int IUNIT) {
    M_STS2_DATA& S = M_STS2::state();
    if (!S.LSTSON) return;
    if (find_unit(S, IUNIT) > 0) return;
    if (S.NSTSUNIT >= S.MXSTSUNIT) SSTS2INCREASESTRUCTURES(S.MXSTSTIME, S.NSTSUNIT + 1);
    S.STSUNIT.push_back(new_unit(IUNIT, S.MXSTSTIME));
    S.NSTSUNIT += 1;
    say(" ***** State Save subscribe  : " + std::to_string(IUNIT));
}

namespace {

void mark(int IUNIT, int level) {
    M_STS2_DATA& S = M_STS2::state();
    if (!S.LSTSON) return;
    const int k = appending_slot(S, S.STSCURTIME);
    if (k <= 0) return;
    const int iu = find_unit(S, IUNIT);
    if (iu <= 0) return;
    if (k > S.MXSTSTIME) SSTS2INCREASESTRUCTURES(k, S.NSTSUNIT);
    UnitRecord& r = S.STSUNIT[sts_at(iu)];
    if (r.RES2 == 1) return;
    r.DAT[sts_at(k)] = std::max(r.DAT[sts_at(k)], level);
}

}  // namespace

void STS2DATA(int IUNIT) { mark(IUNIT, 2); }
void STS2NODATA(int IUNIT) { mark(IUNIT, 1); }

void STS2GETLUN(int& IUNIT) {
    const M_STS2_DATA& S = M_STS2::state();
    IUNIT = S.LSTSON ? S.LUNSTS : -1;
}

void STS2SAVERESTORE(double TIMEVALUE, bool STSAVE, bool& RESTORE, int PHASE, int IUNITOC) {
    M_STS2_DATA& S = M_STS2::state();
    if (!S.LSTSON) return;

    // 1. The look-back.
    if (PHASE == 1) {
        const int d = exact_slot(S, TIMEVALUE);
        const int j = exact_slot(S, S.STSCURTIME);
        S.LSTSRESTORE = d > 0 && j > 0 && (d < j || (d == j && S.LSTSDONE));
        say(" sts2nextts: " + dv(TIMEVALUE) + dv(S.STSCURTIME) + iv(d) + iv(j) + tf(S.LSTSRESTORE));
        if (S.LSTSRESTORE) {
            for (UnitRecord& r : S.STSUNIT) {
                for (int k = d + 1; k <= j; ++k) {
                    r.PSB[sts_at(k)] = -1;
                    r.PSE[sts_at(k)] = -1;
                    r.DAT[sts_at(k)] = 0;
                }
            }
        }
        say(" ***** State Save nextts: " + tf(S.LSTSRESTORE) + iv(j) + iv(d));
        S.LSTSDONE = false;
    }

    // 2.
    say(" ===== stsave   : " + tf(STSAVE));
    say(" ===== restore  : " + tf(S.LSTSRESTORE));
    say(" ===== timevalue: " + dv(TIMEVALUE));
    say(" ===== phase    : " + iv(PHASE));

    // 3. Save.
    if (STSAVE && !S.LSTSRESTORE) {
        if (PHASE == 1) {
            S.STSCURTIME = TIMEVALUE;
            if (exact_slot(S, TIMEVALUE) == S.KSTSSAVE) {
                RESTORE = false;
                return;
            }
        }
        const int k = appending_slot(S, TIMEVALUE);
        if (k <= 0) {
            // A time before the last saved one that matches none of them has
            // no slot: the step is run without a save rather than written
            // over another time's positions.
            say(" ***** State Save save: no slot for time value" + dv(TIMEVALUE) + ", nothing saved");
        } else {
            if (k > S.MXSTSTIME) SSTS2INCREASESTRUCTURES(k, S.NSTSUNIT);
            say(" ***** State Save save: " + std::to_string(k));
            for (UnitRecord& r : S.STSUNIT) {
                std::int64_t pos = tell(r.LUN);
                if (r.LUN == IUNITOC && GWF2BAS7_OCREADSAHEAD()) pos = line_start_before(r.LUN, pos);
                (PHASE == 1 ? r.PSB : r.PSE)[sts_at(k)] = pos;
                say("       lun: " + std::to_string(r.LUN) + iv(pos));
            }
            S.STSTIME[sts_at(k)] = TIMEVALUE;
            S.KSTSSAVE = k;
            S.NSTSTIME = std::max(S.NSTSTIME, k);
        }
    }

    // 4. Restore at the start of the step.
    if (S.LSTSRESTORE && PHASE == 1) {
        const int b = appending_slot(S, TIMEVALUE);
        say(" ***** State Save restore1: " + std::to_string(b));
        for (UnitRecord& r : S.STSUNIT) {
            int j = b;
            while (j > 1 && r.DAT[sts_at(j)] != 2) --j;
            if (r.DAT[sts_at(j)] != 2) {
                j = b;
                if (r.PSB[sts_at(b)] == r.PSE[sts_at(b)] && b > 1) {
                    do {
                        --j;
                    } while (j > 1 && r.PSB[sts_at(j)] == r.PSB[sts_at(b)]);
                }
            }
            const std::int64_t target = r.PSB[sts_at(j)];
            r.RES2 = j != b ? 1 : 0;
            if (target < 0) {
                OSD_FSEEK(r.LUN, 0, 0);
            } else {
                put_back(r.LUN, target);
                say("      restore lun,psb,dat,res2,ts,its:" + i8(r.LUN) + i8(target) + i8(r.DAT[sts_at(j)]) + i8(r.RES2) +
                    i8(b) + i8(j));
            }
            if (r.RES2 != 1) r.DAT[sts_at(b)] = 0;
        }
    }

    // 5. Restore at the end of the step.
    if (S.LSTSRESTORE && PHASE == 2) {
        const int c = appending_slot(S, TIMEVALUE);
        say(" ***** State Save restore2: " + std::to_string(c));
        for (UnitRecord& r : S.STSUNIT) {
            if (r.RES2 != 1) continue;
            const std::int64_t pse = c >= 1 ? r.PSE[sts_at(c)] : -1;
            if (pse < 0) {
                char unit4[16];
                std::snprintf(unit4, sizeof unit4, "%4d", r.LUN);
                char pos10[32];
                std::snprintf(pos10, sizeof pos10, "%10lld", static_cast<long long>(pse));
                std::string name = fio::unit_name(r.LUN);
                name.erase(name.find_last_not_of(' ') + 1);
                say(" WARNING sts_restore2: need to restore file " + name + ", unit " + unit4);
                say("         at an unknown fileposition " + std::string(pos10));
                say("         File pointer will be restored to position 0");
                OSD_FSEEK(r.LUN, 0, 0);
            } else {
                put_back(r.LUN, pse);
                say("      restore lun,pse,dat,res2,ts:" + i8(r.LUN) + i8(pse) + i8(r.DAT[sts_at(c)]) + i8(r.RES2) + i8(c));
            }
            r.RES2 = 0;
        }
        S.LSTSRESTORE = false;
    }

    // 6.
    if (PHASE == 2) S.LSTSDONE = true;
    RESTORE = S.LSTSRESTORE;
}

// ---------------------------------------------------------------- records

namespace {

template <class T>
void sts_write_record(int IU, std::span<const T> values, int N) {
    fio::URecordWriter w;
    const std::size_t n = N > 0 ? std::min(static_cast<std::size_t>(N), values.size()) : 0;
    if (n > 0) w.put_array(values.data(), n);
    const int e = w.write(IU);
    if (e != 0) fio::fatal(IU, e);
}

template <class T>
void sts_read_record(int IU, std::span<T> values, int N) {
    fio::URecordReader r;
    int e = r.read(IU);
    if (e != 0) fio::fatal(IU, e);
    const std::size_t n = N > 0 ? std::min(static_cast<std::size_t>(N), values.size()) : 0;
    if (n > 0) {
        e = r.get_array(values.data(), n);
        if (e != 0) fio::fatal(IU, e);
    }
}

}  // namespace

void UTL_WRITE_UNF_INT(int IU, std::span<const int> VALUES, int N) { sts_write_record(IU, VALUES, N); }
void UTL_WRITE_UNF_REAL(int IU, std::span<const float> VALUES, int N) { sts_write_record(IU, VALUES, N); }
void UTL_WRITE_UNF_DBLE(int IU, std::span<const double> VALUES, int N) { sts_write_record(IU, VALUES, N); }
void UTL_READ_UNF_INT(int IU, std::span<int> VALUES, int N) { sts_read_record(IU, VALUES, N); }
void UTL_READ_UNF_REAL(int IU, std::span<float> VALUES, int N) { sts_read_record(IU, VALUES, N); }
void UTL_READ_UNF_DBLE(int IU, std::span<double> VALUES, int N) { sts_read_record(IU, VALUES, N); }
