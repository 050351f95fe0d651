// Observation times and the save files of observations, shared by the
// head and the flow observations.
#include <string>
#include <string_view>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "obs2bas7.hpp"
#include "text_fields.hpp"
#include "vesk_int.hpp"
#include "vuv7mpiutl.hpp"

namespace {

void obs_time_put(int iout, std::string_view text) { listing_out::line(iout, text); }
void obs_time_put(int iout, std::string_view fmt, const std::vector<fio::FValue>& v) { listing_out::lines(iout, fmt, v); }

std::string obs_time_name12(std::string s) {
    // Shorter names are filled with blanks and longer ones cut, which gives the names in the save
    // file one width: "Q1" gains ten blanks, a name of 15 characters loses its last three.
    s.resize(12, ' ');
    return s;
}

// Length of the first time step of period kper.
float first_step(const vesk::Array<float, 1>& PERLEN, const vesk::Array<int, 1>& NTSTEP,
                 const vesk::Array<float, 1>& TSMULT, int kper) {
    const int n = NTSTEP(kper);
    const float m = TSMULT(kper);
    // Equal steps need their own branch, as the series formula below would be 0 / 0 for a
    // multiplier of 1. Otherwise the steps form a geometric series: a period of 70 with 3 steps
    // and multiplier 2 gives p = 8 and a first step of 70 x (1 - 2) / (1 - 8) = 10, followed by 20
    // and 40.
    if (m == 1.0f) return PERLEN(kper) / static_cast<float>(n);
    float p = 1.0f;
    for (int i = 0; i < n; ++i) p *= m;
    return PERLEN(kper) * (1.0f - m) / (1.0f - p);
}

}  // namespace

// ------------------------------------------------------------------ UOBSTI

void UOBSTI(const std::string& OBSID, int IOUT, const vesk::Array<int, 1>& ISSPER, int ISIMTYP, int NPER,
            const vesk::Array<int, 1>& NTSTEP, int IREFSP, int& NSTPOBS, const vesk::Array<float, 1>& PERLEN,
            float& TSFRAC, float TOFFSET, float TOFFMULT, const vesk::Array<float, 1>& TSMULT, int NOFIRST,
            float& OBSTIM) {
    // Checked first, because the loops below use IREFSP to index the period arrays.
    if (IREFSP < 1 || IREFSP > NPER) {
        obs_time_put(IOUT, "");
        obs_time_put(IOUT, "(' REFERENCE STRESS PERIOD (IREFSP) WAS SPECIFIED AS ',I5,', BUT IT MUST BE',/,"
                  "' BETWEEN 1 AND NPER (OF THE DISCRETIZATION INPUT FILE)',/,' -- STOP EXECUTION (UOBSTI)')",
            {IREFSP});
        USTOP(" ");
    }
    if (TOFFSET < 0.0f) {
        obs_time_put(IOUT, "");
        obs_time_put(IOUT, " TOFFSET IS NEGATIVE FOR OBSERVATION \"" + text_fields::rtrim(OBSID) + "\" -- STOP EXECUTION (UOBSTI)");
        USTOP(" ");
    }
    OBSTIM = 0.0f;
    // Steps before the observation's, counted in 64 bits: periods of very
    // many steps may take the count past every int (the step is then held
    // at the end of the range, where the run never gets).
    long long n = 0;
    for (int i = 1; i < IREFSP; ++i) {
        OBSTIM += PERLEN(i);
        n += NTSTEP(i);
    }
    // Measured from the start of period IREFSP, and free to reach past its end; the search then
    // moves on into later periods. OBSTIM keeps this time even where TSFRAC is moved to the end of
    // a step.
    const float t = TOFFSET * TOFFMULT;
    OBSTIM += t;

    float g = 0.0f;
    for (int i = IREFSP; i <= NPER; ++i) {
        // g is the time from the start of IREFSP to the period or step being tried. A time exactly
        // at a period's end is not skipped here, so it belongs to that period and not to the start
        // of the next.
        if (g + PERLEN(i) < t) {
            n += NTSTEP(i);
            g += PERLEN(i);
            continue;
        }
        float delt = first_step(PERLEN, NTSTEP, TSMULT, i);
        for (int j = 1; j <= NTSTEP(i); ++j) {
            // With steps of 10, 20 and 40, t = 25 passes the first step and stops in the second: n
            // has grown by 1 and TSFRAC = (25 - 10) / 20 = 0.75.
            if (g + delt >= t) {
                NSTPOBS = vesk::int_held(n);
                if (ISSPER(i) != 0 || ISIMTYP == 0) {
                    TSFRAC = 1.0f;
                    if (t < g + delt) {
                        obs_time_put(IOUT, " Observation within a steady-state time step has been moved to the end of the time step.");
                    }
                    return;
                }
                TSFRAC = (t - g) / delt;
                if (n > 0) return;
                // Here n is 0, so the observation lies in the first step of the simulation. Flow
                // observations pass NOFIRST = 1 and end up at the end of that step.
                if (NOFIRST == 1) {
                    obs_time_put(IOUT, " The observation is in the first time step of the simulation, but the observation "
                              "type does not allow this.");
                    obs_time_put(IOUT, " The observation is being moved to the end of the time step.");
                    TSFRAC = 1.0f;
                    return;
                }
                if (t == 0.0f) {
                    obs_time_put(IOUT, " An observation cannot be placed at the very beginning of the simulation if the "
                              "first period is transient.");
                    USTOP(" ");
                }
                return;
            }
            n += 1;
            g += delt;
            delt *= TSMULT(i);
        }
    }
    // Rounding of the period lengths may leave a time at the very end of
    // the simulation just beyond it.
    if (NPER >= 1 && t - g < 1.0e-6f * PERLEN(NPER)) {
        long long total = 0;
        for (int i = 1; i <= NPER; ++i) total += NTSTEP(i);
        // The observation goes to the end of the last step, so all steps but one lie before it.
        NSTPOBS = vesk::int_held(total - 1);
        TSFRAC = 1.0f;
        return;
    }
    obs_time_put(IOUT, "");
    obs_time_put(IOUT, " TIME SPECIFIED FOR OBSERVATION \"" + obs_time_name12(OBSID) + "\" IS AFTER END OF SIMULATION");
    obs_time_put(IOUT, " -- STOP EXECUTION (UOBSTI)");
    USTOP(" ");
}

// ------------------------------------------------------------------ UOBSSV

void UOBSSV(int ISAVEU, int NSAVOBS, const vesk::Array<float, 1>& EQVAL, const vesk::Array<float, 1>& OBSVAL,
            const vesk::Array<std::string, 1>& OBSNAME, int IHEADER) {
    if (ISAVEU <= 0) return;
    if (IHEADER != 0) {
        fio::write_line(ISAVEU, "\"SIMULATED EQUIVALENT\"   \"OBSERVED VALUE\"    \"OBSERVATION NAME\"");
    }
    for (int i = 1; i <= NSAVOBS; ++i) {
        fio::write_line(ISAVEU, fio::format_string(fio::cached_format("(1X,1PE19.11,1PE20.11,2X,A)"),
                                                   {EQVAL(i), OBSVAL(i), obs_time_name12(OBSNAME(i))}));
    }
}
