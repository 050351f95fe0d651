// The model clock of a grid (stress periods and time steps), the clearing of
// the cell equations and the time summary.
#include <span>
#include <string>

#include "cfn_numeric.hpp"
#include "listing_out.hpp"
#include "gwf2bas7.hpp"
#include "vesk_pest.hpp"
#include "gwf2bas7_util.hpp"


namespace {

// x raised to the integer power n (n >= 0) in single precision, by repeated
// squaring as compiled integer powers are.
float ipow(float x, int n) {
    // Each set bit of n multiplies in the matching power of x. For n = 5 (binary 101) the result
    // takes x, skips x squared and takes x to the 4th, giving x to the 5th; n = 0 gives 1.
    float result = 1.0f;
    float base = x;
    while (n > 0) {
        if ((n & 1) != 0) result *= base;
        base *= base;
        n >>= 1;
    }
    return result;
}

}  // namespace

// Opens a stress period: prints its data, works out the length of its first time step and sets the
// period time back to 0. It must run before GWF2BAS7AD handles step 1, which uses DELT as left
// here. TOTIM is not touched, so total time runs on across periods.
void GWF2BAS7ST(int KPER, int IGRID) {
    SGWF2BAS7PNT(IGRID);
    vesk_pest::current_period = KPER;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const int IOUT = G.IOUT;

    listing_out::line(IOUT, "1");
    listing_out::lines(IOUT, "(28X,'STRESS PERIOD NO. ',I4,', LENGTH =',G15.7)", {KPER, G.PERLEN(KPER)});
    listing_out::line(IOUT, std::string(28, ' ') + std::string(47, '-'));
    listing_out::line(IOUT, "");
    listing_out::lines(IOUT, "(30X,'NUMBER OF TIME STEPS =',I6)", {G.NTSTEP(KPER)});
    listing_out::line(IOUT, "");
    listing_out::lines(IOUT, "(31X,'MULTIPLIER FOR DELT =',F10.3)", {G.TSMULT(KPER)});

    // Steps grow by TSMULT each and add up to the period length.
    const float perlen = G.PERLEN(KPER);
    const int nstp = G.NTSTEP(KPER);
    const float tsmult = G.TSMULT(KPER);
    // Even steps for a multiplier of 1, where the geometric formula on the next line would be 0
    // divided by 0.
    B.DELT = perlen / static_cast<float>(nstp);
    // First term of a geometric series that adds up to the period. Length 100, 4 steps and
    // multiplier 2 give 100 * (-1) / (-15) = 6.67, followed by 13.33, 26.67 and 53.33.
    if (tsmult != 1.0f) B.DELT = perlen * (1.0f - tsmult) / (1.0f - ipow(tsmult, nstp));

    listing_out::line(IOUT, " ");
    listing_out::lines(IOUT, "(28X,'INITIAL TIME STEP SIZE =',G15.7)", {B.DELT});

    B.TPERIOD = 0.0f;

    if (KPER > 1 && PARAMMODULE::g->NPVAL > 0) SGWF2BAS7STPVAL();
}

void GWF2BAS7AD(int KPER, int KSTP, int IGRID) {
    SGWF2BAS7PNT(IGRID);
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;

    // Each later step scales the length of the step before it, so this routine must be called once
    // per step and in order; a repeated call would stretch DELT and add to both clocks again.
    if (KSTP != 1) B.DELT = G.TSMULT(KPER) * B.DELT;
    B.TOTIM += B.DELT;
    B.TPERIOD += B.DELT;

    // Keeps the heads as they stand at the start of the step, narrowed from double to single
    // precision, before a solve changes HNEW.
    cfn::to_floats(std::span<const double>(G.HNEW.data(), static_cast<std::size_t>(G.HNEW.size())),
                   std::span<float>(G.HPREV.data(), static_cast<std::size_t>(G.HPREV.size())));
}

void GWF2BAS7FM(int IGRID) {
    SGWF2BAS7PNT(IGRID);
    // Packages add their terms to these two arrays, so both must be 0 before a new round of
    // formulation, or the terms of the last round would count twice.
    GLOBAL::g->HCOEF.fill(0.0f);
    GLOBAL::g->RSIDE.fill(0.0f);
}

void SGWF2BAS7T(int KSTP, int KPER, float DELT, float PERTIM, float TOTIM, int ITMUNI, int IOUT) {
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::lines(IOUT, "(10X,'TIME SUMMARY AT END OF TIME STEP ',I3,' IN STRESS PERIOD ',I4)", {KSTP, KPER});

    // Seconds in one model time unit; 0 marks a unit that cannot be converted, and the times are
    // then printed as they are. The year is 365.25 days, the same as the divisor in the table
    // rows.
    float cnv = 0.0f;
    switch (ITMUNI) {
        case 1: cnv = 1.0f; break;
        case 2: cnv = 60.0f; break;
        case 3: cnv = 3600.0f; break;
        case 4: cnv = 86400.0f; break;
        case 5: cnv = 31557600.0f; break;
        default: cnv = 0.0f; break;
    }

    if (cnv == 0.0f) {
        listing_out::lines(IOUT, "(21X,A23,G15.6)", {"     TIME STEP LENGTH =", DELT});
        listing_out::lines(IOUT, "(21X,A23,G15.6)", {"   STRESS PERIOD TIME =", PERTIM});
        listing_out::lines(IOUT, "(21X,A23,G15.6)", {"TOTAL SIMULATION TIME =", TOTIM});
        return;
    }

    listing_out::line(IOUT, std::string(19, ' ') + " SECONDS     MINUTES      HOURS" + std::string(7, ' ') + "DAYS        YEARS");
    listing_out::line(IOUT, std::string(20, ' ') + std::string(59, '-'));
    // Converts to seconds first and derives each larger unit from the one before. With ITMUNI 4 a
    // time of 1 prints 86400 seconds, 1440 minutes, 24 hours, 1 day and 0.0027379 years.
    const auto row = [&](const char* caption, float t) {
        const float sec = t * cnv;
        const float mn = sec / 60.0f;
        const float hr = mn / 60.0f;
        const float dy = hr / 24.0f;
        const float yr = dy / 365.25f;
        listing_out::lines(IOUT, "(1X,A18,1P,5G12.5)", {caption, sec, mn, hr, dy, yr});
    };
    row("  TIME STEP LENGTH", DELT);
    row("STRESS PERIOD TIME", PERTIM);
    row("        TOTAL TIME", TOTIM);
}
