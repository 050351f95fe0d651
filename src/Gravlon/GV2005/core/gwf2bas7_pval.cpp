// Parameter-value file: named parameter values that replace the values of
// the package files, and the check that a package defined each of them.
#include <string>
#include <string_view>

#include "listing_out.hpp"
#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7_out_internal.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using gwf2bas7_out::iw;
using gwf2bas7_out::iw_min;


}  // namespace

// Reads named parameter values from a unit into the PARAMMODULE tables and, in a second routine,
// checks that each of them has been given a type. The reader sets NPVAL and NPARDEF, grows the
// tables, then fills PNAME and PVALUE in slots 1 to NPVAL; the check walks the same slots and
// takes a blank PTYPE as "not defined". Both work through the current module pointers, so a grid
// must be current before either is called. A unit of 0 or less means there is no such file: NPVAL
// becomes 0 and the check then finds nothing to do.
void SGWF2BAS7ARPVAL(int IUPVAL) {
    auto& P = *PARAMMODULE::g;
    const int IOUT = GLOBAL::g->IOUT;
    if (IUPVAL <= 0) {
        P.NPVAL = 0;
        return;
    }

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " PARAMETER VALUE INPUT FILE,  INPUT READ FROM UNIT " + iw(IUPVAL, 4));

    std::string line(200, ' ');
    URDCOM(IUPVAL, IOUT, line);
    int lloc = 1;
    int istart = 0;
    int istop = 0;
    float r = 0.0f;
    URWORD(line, lloc, istart, istop, 2, P.NPVAL, r, IOUT, IUPVAL);
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " NUMBER OF PARAMETER VALUES TO BE READ FROM PARAMETER VALUE FILE:" + iw_min(P.NPVAL, 5));
    if (P.NPVAL <= 0) {
        listing_out::line(IOUT, " NPVAL IN PARAMETER INPUT FILE MUST BE > 0 -- STOP EXECUTION");
        USTOP(" ");
    }
    P.NPARDEF = P.NPVAL;
    // Tested before the tables grow, because reserve_params stops the run itself above MXPAR and
    // the listing would then lack this message.
    if (P.NPVAL > PARAMMODULE::MXPAR) {
        listing_out::line(IOUT, fio::list_record({" PARAMETER FILE CONTAINS", P.NPVAL,
                                    " VALUES, BUT THE MAXIMUM NUMBER OF PARAMETERS IS", PARAMMODULE::MXPAR}));
        USTOP(" ");
    }
    P.reserve_params(P.NPVAL);  // the parameter tables grow on demand

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " INFORMATION ON PARAMETERS LISTED IN PARAMETER FILE");
    listing_out::line(IOUT, std::string(13, ' ') + "  VALUE IN");
    listing_out::line(IOUT, "    NAME     PARAMETER FILE");
    listing_out::line(IOUT, " ----------  --------------");

    fio::UnitRecordSource src(IUPVAL);
    fio::ListReader reader(src);
    bool duplicate = false;
    for (int i = 1; i <= P.NPVAL; ++i) {
        std::string name;
        float value = 0.0f;
        std::string err;
        const int rc = reader.read({&name, &value}, &err);
        // Too few pairs end the run here with the expected count; other read errors go to the
        // listing below.
        if (rc == fio::IOS_EOF) fio::fatal(IUPVAL, "end of file before all " + std::to_string(P.NPVAL) +
                                                       " parameter values were read");
        if (rc != 0) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " ERROR ENCOUNTERED IN READING PARAMETER INPUT FILE");
            listing_out::line(IOUT, " -- STOP EXECUTION");
            USTOP(" ");
        }
        // The name is held in exactly 10 characters, and the duplicate test uses that form:
        // CONDUCTIVITY1 and CONDUCTIVITY2 both become CONDUCTIVI and count as the same name.
        P.PNAME(i) = cfn::field(name, 10);
        P.PVALUE(i) = value;
        listing_out::line(IOUT, fio::format_string(fio::cached_format("(1X,A10,2X,G12.5)"), {P.PNAME(i), P.PVALUE(i)}));

        const std::string upper = CFN_UPCASE(P.PNAME(i));
        // Compares with the earlier slots only, ignoring case, so a name given three times is
        // reported once at its second place and twice at its third. Reading goes on, so that one
        // run lists every duplicate before the stop after the table.
        for (int j = 1; j < i; ++j) {
            if (CFN_UPCASE(P.PNAME(j)) != upper) continue;
            listing_out::line(IOUT, " PARAMETER \"" + P.PNAME(i) + "\" IS LISTED MORE THAN ONCE IN PARAMETER FILE");
            listing_out::line(IOUT, " -- STOP EXECUTION");
            duplicate = true;
        }
    }

    listing_out::line(IOUT, " " + std::string(77, '-'));
    listing_out::line(IOUT, " FOR THE PARAMETERS LISTED IN THE TABLE ABOVE, PARAMETER VALUES IN INDIVIDUAL");
    listing_out::line(IOUT, " PACKAGE INPUT FILES ARE REPLACED BY THE VALUES FROM THE PARAMETER INPUT FILE.");

    if (duplicate) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " ERROR FOUND IN PARAMETER INPUT FILE.  SEARCH ABOVE");
        listing_out::line(IOUT, " FOR \"STOP EXECUTION\"");
        USTOP(" ");
    }
    fio::close(IUPVAL);
}

void SGWF2BAS7STPVAL() {
    auto& P = *PARAMMODULE::g;
    const int IOUT = GLOBAL::g->IOUT;
    bool undefined = false;
    for (int i = 1; i <= P.NPVAL; ++i) {
        // The reader above writes no PTYPE, so a slot that is still blank belongs to a name that
        // nothing has defined since. The loop reports all such names and the run stops after it.
        if (!gwf2bas7_out::is_blank(P.PTYPE(i))) continue;
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " PARAMETER \"" + cfn::field(P.PNAME(i), 10) + "\" IN PARAMETER INPUT FILE HAS NOT BEEN DEFINED");
        listing_out::line(IOUT, " -- STOP EXECUTION");
        undefined = true;
    }
    if (undefined) USTOP(" ");
}
