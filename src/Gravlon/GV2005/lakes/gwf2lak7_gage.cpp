// Lake package: the records of the lake gages, a heading when the gage file
// opens and one line per time step.
#include <cmath>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2lak7.hpp"
#include "gwf2lak7_internal.hpp"
#include "listing_out.hpp"

namespace {

using GWFLAKMODULE::GWFLAKMODULE_DATA;

// Narrowing to single precision first means the digits printed are those of the float, even where
// the lake data is held in double.
std::string gage_e(double v) { return listing_out::edit("(1PE14.7)", {static_cast<float>(v)}); }

// The column headings have to follow the order in which gage_values pushes its numbers. With uzf
// set, two more columns appear, one after the runoff and one after the groundwater outflow.
std::string gage_title(int outtype, bool uzf) {
    const std::string head = "    \"DATA: Time       Stage(H)         Volume";
    std::string budget = uzf ? "        Precip.          Evap.     LAK-Runoff     UZF-Runoff       GW-Inflw      "
                               " GW-Outflw     LAK-to-UZF       SW-Inflw      SW-Outflw     Withdrawal     "
                               "Lake-Inflx    Total-Cond."
                             : "        Precip.          Evap.         Runoff       GW-Inflw      GW-Outflw      "
                               " SW-Inflw      SW-Outflw     Withdrawal     Lake-Inflx    Total-Cond.";
    const std::string changes = "       Del-H-TS       Del-V-TS      Del-H-Cum      Del-V-Cum  Cum-Prcnt-Err \"";
    switch (outtype) {
        case 0:
            return head + " \"";
        case 1:
            return head + budget + "    Percent-Err \"";
        case 2:
            return head + changes;
        case 3:
            return head + budget + changes;
        default:
            break;
    }
    // Both callers in this file turn away types outside 0 to 4, so only type 4 gets here. It alone
    // has the volume change ahead of the budget columns.
    if (uzf) return head + "     Vol.Change" + budget + "    Percent-Err \"";
    return head +
           "     Vol.Change        Precip.          Evap.         Runoff       GW-Inflw      GW-Outflw       "
           "SW-Inflw      SW-Outflw     Withdrawal     Lake-Inflx     Total-Cond    Percent-Err \"";
}

// The values after the volume of a record: the budget columns of types 1,
// 3 and 4 and the change columns of types 2 and 3.
std::vector<double> gage_values(const GWFLAKMODULE_DATA& D, int m, int outtype, bool uzf, float delt) {
    std::vector<double> v;
    const bool rates = outtype == 4;
    const double dt = delt;
    // Type 4 reports rates, the other types amounts per step. With q = 3 and a step of 2, type 4
    // writes 3 and type 1 writes 6.
    auto per_step = [&](double q) { return rates ? q : static_cast<double>(static_cast<float>(q * dt)); };
    // LKVOLBEGS is the volume the advance step stored, so a lake going from 1000 to 1200 over a
    // step of 2 writes 100.
    if (outtype == 4) v.push_back((static_cast<double>(D.LKVOLUME(m)) - D.LKVOLBEGS(m)) / dt);
    if (outtype == 1 || outtype == 3 || outtype == 4) {
        v.push_back(per_step(D.LKPRECQ(m)));
        v.push_back(per_step(D.LKEVAPQ(m)));
        v.push_back(per_step(gwf2lak7::runoff(D, m)));
        if (uzf) v.push_back(per_step(D.LAKUZRO(m)));
        v.push_back(per_step(D.LKGWIN(m)));
        v.push_back(per_step(D.LKGWOUT(m)));
        if (uzf) v.push_back(per_step(D.LKUZFINF(m)));
        v.push_back(per_step(D.LKSWIN(m)));
        v.push_back(per_step(D.LKSWOUT(m)));
        v.push_back(per_step(D.LKWITHDRQ(m)));
        // LKFLXIN is already a volume, the difference of two table volumes set by the
        // connected-lake correction. It is therefore divided by the step for rates and left alone
        // otherwise, the reverse of the terms around it.
        v.push_back(rates ? D.LKFLXIN(m) / dt : D.LKFLXIN(m));
        v.push_back(D.LKSUMCOND(m));
        // Type 3 leaves out the step's percent error, as its record ends with the cumulative one
        // from the change columns.
        if (outtype != 3) v.push_back(D.LKPCTERR(m));
    }
    if (outtype == 2 || outtype == 3) {
        v.push_back(D.LKDSTG(m));
        v.push_back(D.LKVOLCHG(m));
        v.push_back(D.CUMDSTG(m));
        v.push_back(static_cast<double>(D.LKVOLUME(m)) - D.LKVOLINIT(m));
        v.push_back(D.CUMPCTERR(m));
    }
    return v;
}

void gage_record(int unit, float time, double stage, float volume, const std::vector<double>& values) {
    std::string line = "    " + gage_e(time) + " " + listing_out::edit("(F14.7)", {stage}) + " " + gage_e(volume);
    for (const double x : values) line += " " + gage_e(x);
    // The unit may be given as a negative number; its absolute value is the one written to, here
    // as in the heading.
    fio::write_line(std::abs(unit), line);
}

}  // namespace

void SGWF2LAK7GAGESET(const std::vector<LakeGage>& GAGES) { GWFLAKMODULE::g->GAGES = GAGES; }

void SGWF2LAK7GAGEHEAD(const LakeGage& GAGE, bool LAKES_ACTIVE, int UNITUZF, int IOUT) {
    const int u = std::abs(GAGE.unit);
    const int m = GAGE.lake;
    // The null test must stand before the read of NLAKES. A gage that fails here gets a warning in
    // the listing and nothing in its own file.
    if (!LAKES_ACTIVE || GWFLAKMODULE::g == nullptr || m < 1 || m > GWFLAKMODULE::g->NLAKES) {
        listing_out::lines(IOUT,
             LAKES_ACTIVE ? "(/2X,'*** WARNING ***   GAGE ',I3,' NOT LOCATED ON ACTIVE',' LAKE'/10X,'NO DATA WILL BE "
                            "WRITTEN TO UNIT ',I3/)"
                          : "(/2X,'*** WARNING ***   GAGE ',I3,' SPECIFIED, YET LAKES',' NOT ACTIVE'/10X,'NO DATA WILL "
                            "BE WRITTEN TO UNIT ',I3/)",
             {GAGE.number, u});
        return;
    }
    const auto& D = *GWFLAKMODULE::g;
    fio::write_line(u, listing_out::edit("(1X,'\"GAGE No.',I3,':  Lake No. = ',I3,1X,'\"')", {GAGE.number, m}));
    // An unknown type keeps its name line but gets no column titles. Returning here also keeps the
    // type within the rows of kZeros below.
    if (GAGE.outtype < 0 || GAGE.outtype > 4) return;
    const bool uzf = UNITUZF > 0;
    fio::write_line(u, gage_title(GAGE.outtype, uzf));
    // Number of values after the volume, by type and then without or with the unsaturated zone; it
    // must agree with gage_values. Type 3, for example, has 10 budget columns and 5 change
    // columns, so 15, and 17 with the two extra ones. Adding a column there means changing this
    // table and the titles too.
    static constexpr int kZeros[5][2] = {{0, 0}, {11, 13}, {5, 5}, {15, 17}, {12, 14}};
    const std::vector<double> zeros(static_cast<std::size_t>(kZeros[GAGE.outtype][uzf ? 1 : 0]), 0.0);
    // The opening record stands for time zero: the initial stage, the present volume, and zeros
    // since no step has been budgeted yet.
    gage_record(u, 0.0f, D.LKSTGIN(m), D.LKVOLUME(m), zeros);
}

// Reads the lake data of whichever grid is current and does not select one itself, so the grid has
// to be set beforehand. A gage with a bad lake number or type is passed over silently, its warning
// being the heading's task.
void SGWF2LAK7GAGEREC(const LakeGage& GAGE, int UNITUZF, float TIME, float DELT) {
    const auto& D = *GWFLAKMODULE::g;
    const int m = GAGE.lake;
    if (m < 1 || m > D.NLAKES || GAGE.outtype < 0 || GAGE.outtype > 4) return;
    gage_record(GAGE.unit, TIME, D.LAKSTG(m), D.LKVOLUME(m), gage_values(D, m, GAGE.outtype, UNITUZF > 0, DELT));
}

// Selects the grid first, since the pointer it then tests belongs to that grid. A null pointer is
// reported as inactive with no lakes; the two functions are handed over either way, and keep needs
// lake data to exist.
gage::Lakes GWF2LAK7GAGE(int IGRID) {
    SGWF2LAK7PNT(IGRID);
    const GWFLAKMODULE_DATA* D = GWFLAKMODULE::g;
    return {.active = D != nullptr,
            .count = D != nullptr ? D->NLAKES : 0,
            .head = SGWF2LAK7GAGEHEAD,
            .keep = SGWF2LAK7GAGESET};
}
