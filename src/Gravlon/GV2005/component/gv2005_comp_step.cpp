// Time steps of the flow-model component: preparation (taking over the
// driver's time, period and step counters), the stress-period and advance
// phases of the packages, and the model-time queries of the driver.
#include <algorithm>
#include <cmath>
#include <string>

#include "cfn_date.hpp"
#include "fio_format.hpp"
#include "gv2005_comp.hpp"
#include "gv2005_packages.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2met1.hpp"
#include "sts2.hpp"
#include "timing.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"

using namespace M_GV2005_MAIN;

namespace {

// Period index for table lookups: IPERIOD limited to 1..NPER.
int period_index(int iperiod, const GLOBAL::GLOBAL_DATA& G) { return std::clamp(iperiod, 1, std::max(G.NPER, 1)); }

void state_line(const char* what, double time) {
    VESK_UTL::VESK_UTL_PRINTTEXT(
        fio::format_string(fio::cached_format("(A,F20.5)"), {std::string("  ") + what + " STATE: GV2005  ", time}),
        1);
}

// A finished transient step that the driver's clock cannot tell from its
// start: its length rounds to nothing at the time resolution (2^-17 day, as
// a step of a fraction of a second does). Without the state-save facility
// the driver never goes back, so an unchanged time after such a step is the
// next step, not a repeat of this one (which would need a snapshot).
bool below_time_resolution(const RunState& S, int igrid) {
    int lun = -1;
    STS2GETLUN(lun);
    if (lun > 0) return false;
    // The length is 0 for a steady period and -1 when no step is left, so the test for len > 0
    // lets only a real transient step reach the comparison of the two times.
    const double len = SUTL_GETTIMESTEPLENGTH(igrid);
    return len > 0.0 && CFN_MJD_DELTA(S.TIMEVAL + len, S.TIMEVAL) == 0.0;
}

}  // namespace

// Settles for each grid whether the driver went back, repeats the step or goes on, by comparing
// TIME with the TIMEVAL of the previous call, and only then moves the counters. A restore puts
// back the counters of the snapshot, and the common code below advances them into the step to be
// repeated.
void GV2005_PREPARETIMESTEP(double TIME, bool LSAVE, int& ISTAT) {
    ISTAT = kOk;
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        SGWF2BAS7PNT(igrid);
        RunState& S = *g;
        const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;

        const double d = CFN_MJD_DELTA(TIME, S.TIMEVAL);
        if (d < 0.0) {
            state_line("RESTORE", TIME);
            GV2005_STATERESTORE(TIME);
            GWF2BAS7_OCRESUME(igrid);
        } else if (d == 0.0 && is_true(S.IRESTRP)) {
            // All steps of a steady period begin at the same time: an
            // unchanged time there is the next step, not a repeat.
            if (G.NPER >= 1 && G.ISSPER(period_index(S.IPERDAT, G)) == 0 && !below_time_resolution(S, igrid)) {
                state_line("RESTORE", TIME);
                GV2005_STATERESTORE(TIME);
                GWF2BAS7_OCRESUME(igrid);
            }
        } else if (LSAVE) {
            // The snapshot is written before the counters move and TIMEVAL is replaced, so it
            // describes the state at the start of the coming step. The first call after
            // GV2005_INITSIMULATION can get here with an unchanged time, because IRESTRP is still
            // false then.
            state_line("SAVE   ", TIME);
            GV2005_STATESAVE(TIME);
        }

        // KPREPD is set provisionally and withdrawn below if no step is left. TIMEVAL may change
        // only here, after the comparison above has used the old value.
        S.KPREPD = LTRUE;
        S.TIMEVAL = TIME;

        bool new_period = false;
        bool next_step = true;
        // IPERIOD 0 means that no period has begun. With NPER = 2 and NTSTEP = 2, 1 the successive
        // calls give period/step 1/1, 1/2 and 2/1; the fourth finds no step and returns kLastStep.
        if (S.IPERIOD == 0) {
            new_period = G.NPER >= 1;
            next_step = new_period;
        } else if (S.KSTEPN < G.NTSTEP(period_index(S.IPERIOD, G))) {
            new_period = false;
        } else if (S.IPERIOD < G.NPER) {
            new_period = true;
        } else {
            next_step = false;
        }
        if (new_period) {
            S.IPERIOD += 1;
            S.IPERDAT = S.IPERIOD;
            // Zero, because the increment shared with steps inside a period makes it 1, the value
            // on which GV2005_INITTIMESTEP reads the period's input.
            S.KSTEPN = 0;
        }
        if (next_step) {
            S.KSTEPN += 1;
            S.KSTEPC = S.KSTEPN;
        } else {
            // The counters stay on the last step. With KPREPD false, GV2005_INITTIMESTEP runs
            // neither the period nor the advance phase.
            ISTAT = kLastStep;
            S.KPREPD = LFALSE;
        }

        S.ITERNO = 0;
        S.ITERNC = 0;
        // Cleared only for a step that was really prepared: while IRESTRP is false,
        // GV2005_GETBEGINOFNEXTTIMESTEP answers with TIMEVAL itself.
        if (is_true(S.KPREPD)) {
            S.IRESTRP = LFALSE;
            S.ICONVIT = LFALSE;
        }
        gv2005_comp::hand_down_time(S);
    }
}

// Relies on GV2005_PREPARETIMESTEP having set the counters and KPREPD for this step.
void GV2005_INITTIMESTEP(double /*TIME*/, int& ISTAT, bool& LPEREND) {
    TIMING_TIC("Gravlon", "RP");
    ISTAT = kOk;
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        // The run state stays as the preparation left it pointed.
        SGWF2BAS7PNT(igrid);
        RunState& S = *g;
        const gv2005_comp::PhaseCall call{igrid, S, *GLOBAL::g};
        S.IPERDAT = S.IPERIOD;
        S.KSTEPC = S.KSTEPN;

        // The period's input has to be read before the advance phase, which already works on the
        // first step of that period.
        if (S.KSTEPN == 1 && is_true(S.KPREPD)) gv2005_comp::run_phase(gv2005_comp::Phase::PeriodRead, call);
        if (is_true(S.KPREPD)) {
            S.KSTEPC = S.KSTEPN;
            gv2005_comp::run_phase(gv2005_comp::Phase::Advance, call);
        }
    }
    TIMING_TOC("Gravlon", "RP");
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    LPEREND = G.NPER >= 1 && g->KSTEPC == G.NTSTEP(period_index(g->IPERIOD, G));
}

void GV2005_WRITETIMESTEP(int ISTEP, int IDATE, int IHOUR, int IMINUTE, int ISECOND) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (G.NPER >= 1 && G.ISSPER(period_index(g->IPERDAT, G)) != 0) {
        VESK_UTL::VESK_UTL_PRINTTEXT("     Timestep     : steady-state", 1);
        return;
    }
    // The hour goes in without its sign: a Fortran I2.2 field has two characters, and a negative
    // value would fill it with asterisks.
    VESK_UTL::VESK_UTL_PRINTTEXT(
        fio::format_string(fio::cached_format("(5X,'Timestep     :',1X,I5,1X,':',1X,I8,1X,I2.2,':',I2.2,':',I2.2)"),
                           {ISTEP, IDATE, std::abs(IHOUR), IMINUTE, ISECOND}),
        1);
}

// Length of the current step in days: 0 for a steady period, -1 if there is no state, no period or
// no step left. Callers must test for the negative value before adding it to a time. The grid
// pointers are left on IGRID.
double SUTL_GETTIMESTEPLENGTH(int IGRID) {
    const RunState* S = gv2005_comp::run_state(IGRID);
    SGWF2BAS7PNT(IGRID);
    if (S == nullptr || GLOBAL::g == nullptr || GWFBASMODULE::g == nullptr) return -1.0;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (G.NPER < 1) return -1.0;
    const int kper = period_index(S->IPERIOD, G);
    if (S->IPERIOD > G.NPER || (S->IPERIOD == G.NPER && S->KSTEPN > G.NTSTEP(kper))) return -1.0;
    const double factor = G.ISSPER(kper) != 0 ? 0.0 : gv2005_comp::time_unit_days(G.ITMUNI);
    return factor * static_cast<double>(GWFBASMODULE::g->DELT);
}

// Here a steady period keeps its full length, unlike in SUTL_GETTIMESTEPLENGTH, and missing data
// gives 0 instead of -1.
double SUTL_GETLENGTHTOTALSTRESSPERIOD(int IGRID) {
    const RunState* S = gv2005_comp::run_state(IGRID);
    SGWF2BAS7PNT(IGRID);
    if (S == nullptr || GLOBAL::g == nullptr || GLOBAL::g->NPER < 1) return 0.0;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    return static_cast<double>(G.PERLEN(period_index(S->IPERIOD, G))) * gv2005_comp::time_unit_days(G.ITMUNI);
}

bool GV2005_LASTTIMESTEP(int IGRID) {
    const RunState* S = gv2005_comp::run_state(IGRID);
    SGWF2BAS7PNT(IGRID);
    if (S == nullptr || GLOBAL::g == nullptr) return true;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (G.NPER < 1) return true;
    // The last step itself already counts, hence >= where SUTL_GETTIMESTEPLENGTH has >: with 5
    // steps in the final period, step 5 is the last one but still has a length.
    return S->IPERIOD > G.NPER || (S->IPERIOD == G.NPER && S->KSTEPN >= G.NTSTEP(period_index(S->IPERIOD, G)));
}

void GWF2MET1ST(int KPER, int IGRID) {
    SGWF2INS1PNT(IGRID);
    // This call also points GLOBAL::g at IGRID, which the next statement dereferences.
    const double len = SUTL_GETLENGTHTOTALSTRESSPERIOD(IGRID);
    gwf2met1::advance_period_dates(*GLOBAL::g, KPER, IGRID, g->TIMEVAL, len);
}

void GV2005_GETCURRENTTIME(double& TIME, int& ISTAT) {
    ISTAT = kOk;
    const RunState* S = gv2005_comp::run_state(1);
    TIME = S != nullptr ? S->TIMEVAL : CFN_MJD_NODATA();
}

void GV2005_GETENDOFCURRENTTIMESTEP(double& TIME, int& ISTAT) {
    ISTAT = kOk;
    const RunState* S = gv2005_comp::run_state(1);
    TIME = S != nullptr ? S->TIMEVAL + SUTL_GETTIMESTEPLENGTH(1) : CFN_MJD_NODATA();
}

void GV2005_GETBEGINOFNEXTTIMESTEP(double& TIME, int& ISTAT) {
    ISTAT = kOk;
    const RunState* S = gv2005_comp::run_state(1);
    if (S == nullptr) {
        TIME = CFN_MJD_NODATA();
        ISTAT = kLastStep;
        return;
    }
    if (!is_true(S->IRESTRP)) {
        TIME = S->TIMEVAL;
    } else {
        const double len = SUTL_GETTIMESTEPLENGTH(1);
        // Once IRESTRP is true the next step begins one length later, for example 100.5 for
        // TIMEVAL 100 and half a day. A steady step has length 0 and gives TIMEVAL again, the
        // unchanged time that GV2005_PREPARETIMESTEP takes as the next step there.
        TIME = len < 0.0 ? CFN_MJD_NODATA() : S->TIMEVAL + len;
    }
    if (GV2005_LASTTIMESTEP(1)) ISTAT = kLastStep;
}

void GV2005_GETFROMDATETODATE(std::string& FROMDATE, std::string& TODATE) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int kper = period_index(g->IPERIOD, G);
    // The caller's string length is kept like a Fortran character argument: dates are padded with
    // blanks or cut to it, and an empty string becomes 256 long. Without stress periods both come
    // back blank.
    const std::size_t nf = FROMDATE.empty() ? 256 : FROMDATE.size();
    const std::size_t nt = TODATE.empty() ? 256 : TODATE.size();
    FROMDATE = G.NPER >= 1 ? G.PERDATE(kper, 2) : std::string();
    TODATE = G.NPER >= 1 ? G.PERDATE(kper, 3) : std::string();
    FROMDATE.resize(nf, ' ');
    TODATE.resize(nt, ' ');
}
