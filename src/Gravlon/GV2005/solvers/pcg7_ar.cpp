// Input of the conjugate-gradient solver: reads and echoes the settings and
// allocates the grid's record.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "solver7_internal.hpp"
#include "pcg7.hpp"
#include "pcg7_internal.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace {


// Release text of this solver in the listing header.
constexpr const char* kPcgArVersion = ", VERSION 7, 10/01/2025";

using solver7::read_values;

}  // namespace

void PCG7AR(int IN, int& MXITER, int IGRID) {
    PCGMODULE::PCGMODULE_DATA& D = pcg7::detail::create_record(IGRID);
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;

    // A lone 1X leaves a record empty; these layouts want the blank kept.
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, std::string(" PCG -- CONJUGATE-GRADIENT SOLUTION PACKAGE") + kPcgArVersion);

    std::string LINE(200, ' ');
    URDCOM(IN, IOUT, LINE);
    int LLOC = 1, ISTART = 0, ISTOP = 0;
    float R = 0.0f;
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, MXITER, R, IOUT, IN);
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, D.ITER1, R, IOUT, IN);
    URWORD(LINE, LLOC, ISTART, ISTOP, 2, D.NPCOND, R, IOUT, IN);
    listing_out::lines(IOUT,
        "(' MAXIMUM OF ',I6,' CALLS OF SOLUTION ROUTINE',/,' MAXIMUM OF ',I6,"
        "' INTERNAL ITERATIONS PER CALL TO SOLUTION ROUTINE',/,' MATRIX PRECONDITIONING TYPE :',I5)",
        {MXITER, D.ITER1, D.NPCOND});

    // Every call makes at least one inner iteration and every time step at
    // least one call, so the iteration record needs room for one entry.
    if (MXITER < 1 || D.ITER1 < 1) {
        const std::string msg = " MXITER AND ITER1 MUST BE AT LEAST 1 -- STOP EXECUTION (PCG7AR)";
        const std::string where = package_file::where_reading(IN);
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, msg);
        listing_out::line(IOUT, where);
        vesk::stop(1, msg + "\n" + where);
    }

    pcg7::allocate(D, G.NUMCOL, G.NUMROW, G.NLAY, MXITER, D.ITER1, D.NPCOND);

    // Line 2; a negative damping asks for an eighth value, so the line is
    // read again from its start.
    fio::Unit& u = fio::unit(IN);
    const std::int64_t line2 = u.tell();
    read_values(IN, {&D.PCHCLOS, &D.PCRCLOS, &D.PCRELAX, &D.PCBPOPT, &D.PCPRINV, &D.PCMUTE, &D.PCDAMPS});
    if (D.PCDAMPS < 0.0f) {
        if (const int e = u.seek(line2)) fio::fatal(IN, e);
        read_values(IN,
                    {&D.PCHCLOS, &D.PCRCLOS, &D.PCRELAX, &D.PCBPOPT, &D.PCPRINV, &D.PCMUTE, &D.PCDAMPS, &D.PCDAMPT});
        D.PCDAMPS = std::fabs(D.PCDAMPS);
        if (D.PCDAMPT == 0.0f) D.PCDAMPT = 1.0f;
    } else {
        if (D.PCDAMPS == 0.0f) D.PCDAMPS = 1.0f;
        D.PCDAMPT = D.PCDAMPS;
    }

    solver7::require_closure(D.PCHCLOS, "THE HEAD CHANGE CRITERION (HCLOSE)", IN, IOUT);
    solver7::require_closure(D.PCRCLOS, "THE RESIDUAL CHANGE CRITERION (RCLOSE)", IN, IOUT);

    listing_out::line(IOUT, " ");
    listing_out::lines(IOUT, "(/,/,36X,'SOLUTION BY THE CONJUGATE-GRADIENT METHOD',/,35X,43('-'))", {});
    listing_out::lines(IOUT, "(1X,19X,'MAXIMUM NUMBER OF CALLS TO PCG ROUTINE =',I9)", {MXITER});
    listing_out::lines(IOUT, "(1X,23X,'MAXIMUM ITERATIONS PER CALL TO PCG =',I9)", {D.ITER1});
    listing_out::lines(IOUT, "(1X,30X,'MATRIX PRECONDITIONING TYPE =',I9)", {D.NPCOND});
    if (D.NPCOND == 2) listing_out::lines(IOUT, "(1X,53X,'THE MATRIX WILL BE SCALED')", {});
    listing_out::lines(IOUT,
        "(1X,7X,'RELAXATION FACTOR (ONLY USED WITH',' PRECOND. TYPE 1) =',E15.5,/,"
        "1X,'PARAMETER OF POLYNOMIAL PRECOND.',' = 2 (2) OR IS CALCULATED :',I9)",
        {D.PCRELAX, D.PCBPOPT});
    listing_out::lines(IOUT, "(1X,24X,'HEAD CHANGE CRITERION FOR CLOSURE =',E15.5)", {D.PCHCLOS});
    listing_out::lines(IOUT, "(1X,20X,'RESIDUAL CHANGE CRITERION FOR CLOSURE =',E15.5)", {D.PCRCLOS});
    if (D.PCPRINV < 1) D.PCPRINV = 999;
    listing_out::lines(IOUT,
        "(1X,11X,'PCG HEAD AND RESIDUAL CHANGE PRINTOUT INTERVAL =',I9,/,"
        "1X,4X,'PRINTING FROM SOLVER IS LIMITED(1) OR SUPPRESSED (>1) =',I9)",
        {D.PCPRINV, D.PCMUTE});
    listing_out::lines(IOUT,
        "(1X,27X,'STEADY-STATE DAMPING PARAMETER =',E15.5,/,1X,30X,'TRANSIENT DAMPING PARAMETER =',E15.5)",
        {D.PCDAMPS, D.PCDAMPT});

    D.PCNITS = 0;
    PCG7PSV(IGRID);
}
