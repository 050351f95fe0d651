// End of a time step (output control, budgets, output, the handling of a step
// that did not converge) and end of a simulation (elapsed-time report,
// release of every package, termination message) of the flow-model component.
#include <cmath>
#include <string>
#include <vector>

#include "listing_out.hpp"
#include "lmt7.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gv2005_comp.hpp"
#include "gv2005_packages.hpp"
#include "vdf2.hpp"
#include "gwf2bas7.hpp"
#include "rdrs_fsplit.hpp"
#include "timing.hpp"
#include "utl7.hpp"
#include "vesk_utl_msg.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpiutl.hpp"

using namespace M_GV2005_MAIN;

namespace {




// The end date and the elapsed run time, to the console (master) and the
// listing file.
void GLO1BAS6ET(int iout) {
    TIMING_MODULE::Stamp now{};
    TIMING_DATE(now);
    const std::array<std::string, 2> lines = gv2005_comp::elapsed_time_lines(IBEGDT, now);
    listing_out::master(lines[0]);
    listing_out::line(iout, " ");
    listing_out::line(iout, lines[0]);
    listing_out::master(lines[1]);
    listing_out::master("");
    listing_out::line(iout, lines[1]);
    listing_out::line(iout, "");
}

int month_length(int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[(m - 1 + 1200) % 12];
}

}  // namespace

void GV2005_FINISHTIMESTEP(int& IRES, bool LMAXITER, int& NNOTCONV) {
    TIMING_TIC("Gravlon", "OTBD");
    IRES = kOk;
    const bool limit = LMAXITER;
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        SGWF2BAS7PNT(igrid);
        RunState& S = *g;
        GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
        S.IRESTRP = LTRUE;

        GWF2BAS7OC(S.KSTEPC, S.IPERDAT, S.ISOLCNV, G.IPKUNIT(M_GV2005_IU::IUOC), igrid);
        GWFBASMODULE::g->NBUDENT = 1;
        gv2005_comp::run_phase(gv2005_comp::Phase::Budget, {igrid, S, G});
        // The transport model's link file is opened after the budgets of the
        // first step and takes every step's terms of the packages that
        // write them, while it is open.
        if (S.KSTEPC * S.IPERDAT == 1) {
            static const std::array<std::string, 100> keys = gv2005_comp::package_keys();
            LMT7BAS7(INAMUN, keys, S.LNKSTDY, S.LNKUNIT, S.LNKFMT, igrid);
        }
        if (S.LNKUNIT > 0) {
            LMT7STEPNOTICE(G.IOUT, S.LNKUNIT, S.KSTEPC, S.IPERDAT);
            gv2005_comp::run_phase(gv2005_comp::Phase::LinkOutput, {igrid, S, G});
        }

        float budperc = 0.0f;
        if (G.IPKUNIT(M_GV2005_IU::IUVDF) > 0) {
            VDF2BAS7OT(S.KSTEPC, S.IPERDAT, S.ISOLCNV, igrid, budperc);
        } else {
            GWF2BAS7OT(S.KSTEPC, S.IPERDAT, S.ISOLCNV, 1, igrid, budperc);
        }
        gv2005_comp::run_phase(gv2005_comp::Phase::Observe, {igrid, S, G});

        if (limit && S.ISOLCNV == 0) {
            NNOTCONV += 1;
            const int iout = G.IOUT;
            listing_out::lines(iout, "(1X,'FAILURE TO MEET SOLVER CONVERGENCE CRITERIA',/1X,'BUDGET PERCENT DISCREPANCY IS',F10.4)",
                      {budperc});
            // Written so that a NaN discrepancy (heads that are no numbers)
            // stops the run instead of passing as small.
            if (!(std::fabs(budperc) <= GWFBASMODULE::g->STOPERR)) {
                listing_out::line(iout, " STOPPING SIMULATION");
                USTOP(" ");
            }
            listing_out::line(iout, " CONTINUING EXECUTION");
            S.ISOLCNV = 1;
        }

        SPLITFILES(G.IOUT, igrid);
    }
    // What the step saved (heads, drawdowns, budgets) goes to the files
    // now, not when a buffer fills: a run killed later keeps every step it
    // completed.
    utl7::write_through_saved();
    TIMING_TOC("Gravlon", "OTBD");
}

void GV2005_FINISHSIMULATION(int& IRES) {
    IRES = kOk;
    // Output still in the buffers is part of the results: a file that cannot
    // take it ends the run as an I/O error, before success is reported.
    fio::flush_all_or_stop();
    for (int igrid = 1; igrid <= NGRIDC; ++igrid) {
        SGWF2INS1PNT(igrid);
        SGWF2BAS7PNT(igrid);
        gv2005_comp::warn_unread_input(*GLOBAL::g);
        GLO1BAS6ET(GLOBAL::g->IOUT);

        SGWF2BAS7PNT(igrid);
        gv2005_comp::run_phase(gv2005_comp::Phase::Report, {igrid, *g, *GLOBAL::g});
        // The unit table goes with the basic package's data, released last.
        gv2005_comp::run_phase(gv2005_comp::Phase::Release, {igrid, *g, *GLOBAL::g});

        if (g->ISOLCNV == 0) {
            listing_out::master(" FAILED TO MEET SOLVER CONVERGENCE CRITERIA");
            IRES = kFailed;
        } else {
            listing_out::master("  Normal termination of simulation");
        }
        SGWF2INS1DA(igrid);
    }
}

namespace gv2005_comp {

std::array<std::string, 2> elapsed_time_lines(const std::array<int, 8>& begin, const std::array<int, 8>& end) {
    std::array<std::string, 2> lines;
    lines[0] = fio::format_string(
        fio::cached_format("(1X,'Run end date and time (yyyy/mm/dd hh:mm:ss): ',I4,'/',I2.2,'/',I2.2,1X,I2,':',I2.2,"
                           "':',I2.2)"),
        {end[0], end[1], end[2], end[4], end[5], end[6]});

    // Days between the two dates from the month and day fields; the year
    // matters only for a February of a leap end year.
    const int sm = begin[1];
    const int sd = begin[2];
    const int em = end[1];
    const int ed = end[2];
    const bool leap = end[0] % 4 == 0;
    int days = 0;
    if (sm == em) {
        days = sd < ed ? ed - sd : 0;
    } else {
        int n = em - sm + 1;
        if (em < sm) n += 12;
        int m = sm;
        for (int i = 1; i <= n; ++i) {
            const int extra = (m == 2 && leap) ? 1 : 0;
            if (i == 1) {
                days += month_length(m) - sd + extra;
            } else if (i == n) {
                days += ed;
            } else {
                days += month_length(m) + extra;
            }
            m = m % 12 + 1;
        }
    }

    float elsec = static_cast<float>(days) * 86400.0f + static_cast<float>(end[4] - begin[4]) * 3600.0f +
                  static_cast<float>(end[5] - begin[5]) * 60.0f + static_cast<float>(end[6] - begin[6]) +
                  static_cast<float>(end[7] - begin[7]) * 0.001f;
    const int ndays = static_cast<int>(elsec / 86400.0f);
    float rsecs = std::fmod(elsec, 86400.0f);
    const int nhours = static_cast<int>(rsecs / 3600.0f);
    rsecs = std::fmod(rsecs, 3600.0f);
    const int nmins = static_cast<int>(rsecs / 60.0f);
    rsecs = std::fmod(rsecs, 60.0f);
    const int nsecs = static_cast<int>(rsecs);
    rsecs = std::fmod(rsecs, 1.0f);
    const int msecs = static_cast<int>(std::lround(rsecs * 1000.0f));
    const int nrsecs = nsecs + (rsecs >= 0.5f ? 1 : 0);

    std::string text;
    if (ndays > 0) {
        text = fio::format_string(fio::cached_format("(1X,'Elapsed run time: ',I3,' Days, ',I2,' Hours, ',I2,"
                                                     "' Minutes, ',I2,' Seconds')"),
                                  {ndays, nhours, nmins, nrsecs});
    } else if (nhours > 0) {
        text = fio::format_string(
            fio::cached_format("(1X,'Elapsed run time: ',I2,' Hours, ',I2,' Minutes, ',I2,' Seconds')"),
            {nhours, nmins, nrsecs});
    } else if (nmins > 0) {
        text = fio::format_string(fio::cached_format("(1X,'Elapsed run time: ',I2,' Minutes, ',I2,'.',I3.3,' Seconds')"),
                                  {nmins, nsecs, msecs});
    } else {
        text = fio::format_string(fio::cached_format("(1X,'Elapsed run time: ',I2,'.',I3.3,' Seconds')"),
                                  {nsecs, msecs});
    }
    lines[1] = text;
    return lines;
}

}  // namespace gv2005_comp
