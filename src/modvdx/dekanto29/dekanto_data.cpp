/*
 * Creates and clears the solute model's shared state and gives its routines a common way to report
 * trouble. The state lives in three objects reached through accessors, and a reset empties them in
 * place, so the arrays must be allocated again before input, hand-over or column steps use them.
 * Allocation reports failure as a status. A message goes to the log line by line; a fatal one is
 * also collected, so that the same lines can be repeated in a message file and announced on the
 * console, after which control returns to the caller.
 */
#include "dekanto_data.hpp"

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "convt.hpp"
#include "pvdx_util.hpp"
#include "vuv7mpi.hpp"

namespace dekanto {

void DEKANTO_RESET() {
    dekantovar() = DEKANTOVAR_T{};
    dekantocol() = DEKANTOCOL_T{};
    dktkrvsalt() = DKTKRVSALT_T{};
}

void DEKANTO_ALLOCATE(int NSVAT, int NUCP, int& STATUS) {
    STATUS = 0;
    DEKANTOVAR_T& v = dekantovar();
    // A negative unit count gives empty arrays. For the profile, NUCP 3 gives entries 0..4: the
    // ponding water, three compartments and the groundwater below.
    const int n = std::max(NSVAT, 0);
    // The profile extent 0..NUCP+1, empty when NUCP+2 is not positive.
    const vesk::Extent prof(0, std::max(NUCP + 2, 0) - 1);
    try {
        for (R1* a : {&v.CONPR_M, &v.CONIRR_M, &v.CONINF_M}) a->allocate(n);
        v.NODEQSAT_M.allocate(n);
        v.DQSAT_M.allocate(n);
        v.CONGW_M.allocate(n);
        v.COLIII_M.allocate(n, prof);
        v.COLIIIOLD_M.allocate(n, prof);
        v.CROOT_M.allocate(n);
        v.CONDRRU_M.allocate(n);
        v.CONDRRUSYS_M.allocate(n, 6);
        v.CONINRU_M.allocate(n);
        v.CONINRUSYS_M.allocate(n, 6);
        v.AMDRRU_M.allocate(n);
        v.AMDRRUSYS_M.allocate(n, 6);
        v.AMINRU_M.allocate(n);
        v.AMINRUSYS_M.allocate(n, 6);
        for (R1* a : {&v.AMTP_M, &v.AMBTIN_M, &v.AMBTOU_M, &v.AMTR_M, &v.AMSTOROLD_M, &v.AMSTOR_M, &v.AMCREATE_M,
                      &v.FRTZ05_M, &v.FRTZ16_M, &v.FRTZ50_M, &v.FRTZ84_M, &v.FRTZ95_M, &v.FRTSIGX2_M, &v.FRT95MIN5_M,
                      &v.FLDRRU_M})
            a->allocate(n);
        v.FLINRU_M.allocate(n);
        for (R1* a : {&v.FLTP_M, &v.FLBTIN_M, &v.FLBTOU_M, &v.FLTR_M, &v.FLSTOROLD_M, &v.FLSTOR_M, &v.FLCREATE_M,
                      &v.ZROOT_M})
            a->allocate(n);
    } catch (const std::bad_alloc&) {
        // Arrays made before the failure stay, while NUCP keeps its old value, so the state must
        // not be used after status 1.
        STATUS = 1;
        return;
    } catch (const std::length_error&) {
        STATUS = 1;
        return;
    }
    v.NUCP = NUCP;
    // The extra entry lets local units 1..n index the vector directly.
    v.NOCOLUMN_LOGGED.assign(static_cast<std::size_t>(n) + 1, 0);
}

namespace {

// The file the console's fatal message sends the user to: each fatal
// message of the run as the solute model's log has it. It is made by the
// first fatal message of a run (one file per process of a partitioned run)
// and stays open to the end of the run.
void message_file(const std::vector<std::string>& lines) {
    static int unit = 0;
    static std::string name;
    // The name is compared as well, because the unit number may have been closed and taken by
    // another file since the last fatal message.
    if (unit <= 0 || !fio::is_open(unit) || fio::unit_name(unit) != name) {
        std::string file = "MESSAGE.OUT";
        int len = static_cast<int>(file.size());
        VUV7MPIFNAME(file, len);
        unit = vdx::IGETUNIT(1001, 10000);
        fio::OpenSpec spec;
        spec.action = fio::Action::Write;
        spec.status = fio::Status::Replace;
        // On failure the unit goes back to 0, so the next fatal message tries to open the file
        // again.
        if (unit <= 0 || fio::open(unit, file, spec) != 0) {
            // The message stays in the log and on the console.
            unit = 0;
            return;
        }
        name = fio::unit_name(unit);
    }
    for (const std::string& l : lines) fio::write_line(unit, l);
    // The caller may end the run right after this, so the lines are pushed out now.
    fio::unit(unit).flush();
}

}  // namespace

std::string errhandl_value(float v) {
    const float a = std::fabs(v);
    // The size without sign decides: -250.5 is written as -250.500, while 0 and 0.02 take the
    // exponent form. NaN fails both comparisons and takes that form too.
    if (a >= 1.0f && a <= 100000.0f) return postvdx::detail::fline("(F12.3)", {v});
    return postvdx::detail::fline("(E10.3)", {v});
}

void ERRHANDL(int UNIT, int SWITCH, int LEVEL, const std::string& MODULE, const std::string& MESSAGE,
              const Triple& T1, const Triple& T2, const Triple& T3) {
    static const char* const kLevel[3] = {"Warning           ", "Recoverable error ", "Fatal error       "};
    if (SWITCH == 2 && LEVEL != 3) return;
    // The clamp keeps the index inside kLevel: level 0 is shown as a warning.
    const int lv = std::clamp(LEVEL, 1, 3);
    const std::string head = "  " + std::string(kLevel[lv - 1]) + "   Produced by module  " + MODULE;
    const std::string msg = "      " + MESSAGE;
    // Without an open log the lines are still collected, so a fatal message reaches the message
    // file and the console all the same.
    const bool open = UNIT > 0 && fio::is_open(UNIT);
    std::vector<std::string> lines;
    auto out = [&](const std::string& l) {
        if (open) fio::write_line(UNIT, l);
        lines.push_back(l);
    };
    out(head);
    out(msg);
    for (const Triple* t : {&T1, &T2, &T3}) {
        // A blank label marks an unused triple.
        if (t->label.find_first_not_of(' ') == std::string::npos) continue;
        out("      " + t->label + " = " + errhandl_value(t->value) + "     " + t->unit);
    }
    if (lv != 3) return;
    out("      *** SIMULATION INTERRUPTED ***");
    // The file gets the labelled values too; the console shows only the heading and the text, and
    // so points to the file.
    message_file(lines);
    postvdx::detail::pcon_all(head);
    postvdx::detail::pcon_all(msg);
    postvdx::detail::pcon_all("      verify output file MESSAGE.OUT");
    postvdx::detail::pcon_all("      *** SIMULATION INTERRUPTED ***");
}

}  // namespace dekanto
