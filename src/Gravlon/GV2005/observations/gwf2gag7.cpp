// Gage package: the gage input, the head of every gage file and the stream
// gage records.
#include "gwf2gag7.hpp"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "package_file.hpp"
#include "vesk_int.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "listing_out.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using GWFGAGMODULE::GWFGAGMODULE_DATA;

// Reads the list of gages, writes the head of the stream gages' files and then one line of values
// per located stream gage and record time. GWF2GAG7AR fills IGAGEREC and saves it under the grid
// number; GWF2GAG7RP turns reach numbers into reach positions and hands the stream budget a
// callback; that callback runs SGWF2GAG7SO, which relies on those positions. The sign of the first
// value of a gage parts streams (positive) from lakes (negative). Lake gages are only passed on to
// the callbacks in gage::Lakes. GWF2GAG7DA takes the callback back before the record goes.
grid_store::GridStore<GWFGAGMODULE_DATA> gag_records{GWFGAGMODULE::g};

std::string gfmt(const char* f, const std::vector<fio::FValue>& v) {
    return fio::format_string(fio::cached_format(f), v);
}

void gout(int unit, const std::string& s) { listing_out::line(unit, s); }

// Reads from the unit itself, so a list that is not complete at the end of a record goes on in the
// next one. A read error stops the run, with the plain status text when the reader gives no
// message of its own.
void gage_list_read(int in, const std::vector<fio::FTarget>& t) {
    fio::UnitRecordSource src(in);
    std::string err;
    if (const int ios = fio::read_list(src, t, &err)) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

// The columns must stand in the order in which stream_record appends the values, with the time
// first. With uzf, types 1 and 4 get a second runoff column, as there. Types outside 0 to 7 give
// null and so no title line.
const char* stream_title(int type, bool uzf) {
    switch (type) {
        case 0:
        case 3:
            return "(5X,'\"DATA: Time',11X,'Stage',12X,'Flow\"')";
        case 1:
            return uzf ? "(5X,'\"DATA: Time',11X,'Stage',12X,'Flow',11X,'Depth',11X,'Width',6X,'Midpt-Flow',9X,"
                         "'Precip.',14X,'ET',6X,'SFR-Runoff',6X,'UZF-Runoff\"')"
                       : "(5X,'\"DATA: Time',11X,'Stage',12X,'Flow',11X,'Depth',11X,'Width',6X,'Midpt-Flow',9X,"
                         "'Precip.',14X,'ET',10X,'Runoff\"')";
        case 2:
            return "(5X,'\"DATA: Time',11X,'Stage',12X,'Flow',5X,'Conductance',8X,'HeadDiff',7X,'Hyd.Grad.\"')";
        case 4:
            return uzf ? "(5X,'\"DATA: Time',11X,'Stage',12X,'Flow',11X,'Depth',11X,'Width',6X,'Midpt-Flow',9X,"
                         "'Precip.',14X,'ET',6X,'SFR-Runoff',6X,'UZF-Runoff',5X,'Conductance',8X,'HeadDiff',7X,"
                         "'Hyd.Grad. \"')"
                       : "(5X,'\"DATA: Time',11X,'Stage',12X,'Flow',11X,'Depth',11X,'Width',6X,'Midpt-Flow',9X,"
                         "'Precip.',14X,'ET',10X,'Runoff',5X,'Conductance',8X,'HeadDiff',7X,'Hyd.Grad.\"')";
        case 5:
            return "(5X,'\"DATA: Time',11X,'Stage',7X,'Max.-Rate',3X,'Rate-Diverted',3X,'Upstream-Flow \"')";
        case 6:
            return "(5X,'\"DATA: Time',11X,'Stage',11X,'Depth',9X,'GW-Head',4X,'Midpt-Flow',7X,'Stream-Loss',8X,"
                   "'GW-Rech.',2X,'Chnge-UZ-Stor.',3X,'Vol.-UZ-Stor.\"')";
        case 7:
            return "(5X,'\"DATA: Time',11X,'Depth',7X,'Width-Ave.-Water-Content',5X,'Cell-1-Water-Content\"')";
        default:
            return nullptr;
    }
}

}  // namespace

void SGWF2GAG7PSV(int IGRID) { gag_records.save(IGRID); }
void SGWF2GAG7PNT(int IGRID) { gag_records.point(IGRID); }
// The callback holds the grid number and would point at a released record, so it is cleared first.
// set_stream_writer is null when GWF2GAG7RP located no stream gage, and then there is nothing to
// clear.
void GWF2GAG7DA(int IGRID) {
    SGWF2GAG7PNT(IGRID);
    if (GWFGAGMODULE::g != nullptr && GWFGAGMODULE::g->set_stream_writer != nullptr) {
        GWFGAGMODULE::g->set_stream_writer(nullptr);
    }
    gag_records.release(IGRID);
}

namespace {

// A gage whose output type selects no columns writes only its heading, and
// two gages on one unit write into each other's file: both are slips of
// the gage file (a record doubled, a number mistyped), refused at read.
void check_gage(const GWFGAGMODULE_DATA& D, int n, int unit, int IN, int IOUT, bool have_streams, bool have_lakes) {
    const bool stream = D.IGAGEREC(1, n) > 0;
    // A gage of a package that is not active writes nothing (it is warned
    // of when the gages are prepared), to whatever unit.
    const auto writes = [&](int m) { return D.IGAGEREC(1, m) > 0 ? have_streams : have_lakes; };
    if (!writes(n)) return;
    // A lake gage has an output type of its own only if its unit was given as negative. With a
    // positive unit the type keeps the 0 of the initial fill and needs no check.
    const bool typed = stream || D.IGAGEREC(3, n) < 0;
    const int type = D.IGAGEREC(4, n);
    if (typed && (type < 0 || type > (stream ? 7 : 4))) {
        package_file::stop_in_file(IN, IOUT, "GAGE " + std::to_string(n) + ": OUTTYPE OF " + std::to_string(type) +
                                                 " IS NONE OF 0 TO " + (stream ? "7" : "4"));
    }
    // Runs as soon as gage n is read, so later gages are still zero and each pair is compared
    // once, by its later member. Units are compared without sign: a stream gage on 40 and a lake
    // gage on -40 share a file.
    for (int m = 1; m < n; ++m) {
        const long long other = vesk::wide_abs(D.IGAGEREC(3, m));
        if (other == unit && writes(m)) {
            package_file::stop_in_file(IN, IOUT, "GAGES " + std::to_string(m) + " AND " + std::to_string(n) +
                                                     " BOTH WRITE TO UNIT " + std::to_string(unit));
        }
    }
}

}  // namespace

// Both ways of turning the package off set IN to 0 and return before the save at the end. IN is
// also the input unit, so nothing may be read through it after that.
void GWF2GAG7AR(int& IN, int IUNITSFR, int IUNITLAK, int IGRID) {
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    auto& D = gag_records.fresh();
    if (IUNITSFR < 1 && IUNITLAK < 1) {
        gout(IOUT, " GAGE PACKAGE ACTIVE EVEN THOUGH SFR AND LAK PACKAGES ARE INACTIVE: GAGE PACKAGE IS BEING TURNED "
                   "OFF");
        IN = 0;
        return;
    }
    // Comment lines ("#" first) may head the file.
    {
        std::string line(200, ' ');
        // URDCOM has already taken the count's record from the unit, so NUMGAGE is read from the
        // text in line and not from the unit again.
        URDCOM(IN, IOUT, line);
        std::string err;
        if (const int ios = fio::read_list(line, {&D.NUMGAGE}, &err)) {
            fio::fatal(IN, err.empty() ? fio::ios_text(ios) : err);
        }
    }
    // A negative count is no number of gages (a count line lost reads the
    // first gage's lake as one): every gage would be dropped without a word.
    if (D.NUMGAGE < 0) {
        package_file::stop_in_file(IN, IOUT, "NUMGAGE OF " + std::to_string(D.NUMGAGE) + " IS NO NUMBER OF GAGES");
    }
    if (D.NUMGAGE < 1) {
        gout(IOUT, " NUMGAGE=0, SO GAGE IS BEING TURNED OFF");
        D.NUMGAGE = 0;
        IN = 0;
        return;
    }
    // Must come before the allocation, whose size is taken from the count.
    package_file::check_count_fits(D.NUMGAGE, IN, IOUT, "NUMGAGE");
    D.IGAGEREC.allocate(4, D.NUMGAGE);
    // The zeros carry meaning: a lake gage never sets its reach, and sets its type only when its
    // unit is negative.
    D.IGAGEREC.fill(0);
    gout(IOUT, "");
    gout(IOUT, "");
    gout(IOUT, "");
    gout(IOUT, gfmt("(I4,A)", {D.NUMGAGE, D.NUMGAGE == 1 ? " GAGING STATION WAS SPECIFIED."
                                                          : " GAGING STATIONS WERE SPECIFIED."}));
    gout(IOUT, "     (Lakes are identified by a negative value of the Lake Number)");
    if (D.NUMGAGE == 1) {
        gout(IOUT, "     RECORDS WILL BE WRITTEN TO SEPARATE OUTPUT FILE REPRESENTED BY FOLLOWING UNIT NUMBER:");
    } else {
        gout(IOUT, "     RECORDS WILL BE WRITTEN TO SEPARATE OUTPUT FILES REPRESENTED BY FOLLOWING UNIT NUMBERS:");
        gout(IOUT, "");
    }
    bool streams = false, lakes = false;
    for (int n = 1; n <= D.NUMGAGE; ++n) {
        std::string line;
        auto& u = fio::unit(IN);
        // Looks ahead at the first value, since its sign decides how many values follow: four for
        // a stream gage, two or three for a lake gage. The backspace then lets the list be read as
        // a whole from the unit.
        if (const int ios = u.read_record(line)) fio::fatal(IN, ios);
        int first = 0;
        {
            std::string err;
            if (const int ios = fio::read_list(line, {&first}, &err)) {
                fio::fatal(IN, err.empty() ? fio::ios_text(ios) : err);
            }
        }
        u.backspace();
        if (first > 0) {
            gage_list_read(IN, {&D.IGAGEREC(1, n), &D.IGAGEREC(2, n), &D.IGAGEREC(3, n), &D.IGAGEREC(4, n)});
            streams = true;
        } else if (first < 0) {
            int lake = 0, unit = 0;
            gage_list_read(IN, {&lake, &unit});
            D.IGAGEREC(1, n) = lake;
            D.IGAGEREC(3, n) = unit;
            // The first read asked for two values and so stopped before the type. For a record "-2
            // -45 1" it gives lake -2 and unit -45; going back one record and asking for three
            // values gives type 1 as well.
            if (unit < 0) {
                // The output type follows the negative unit, on the same
                // record or the next.
                fio::unit(IN).backspace();
                int t = 0;
                gage_list_read(IN, {&lake, &unit, &t});
                D.IGAGEREC(4, n) = t;
            }
            lakes = true;
        } else {
            gout(IOUT, "");
            gout(IOUT, "*** ERROR *** Expected non-zero value for segment no.");
            gout(IOUT, std::string(25, ' ') + "EXECUTION STOPPING");
            // Zero is neither a segment nor a lake, so the gage could not be assigned to either
            // kind.
            bnd::stop_reading(IOUT, IN, "GAGE RECORD");
        }
        // The gage file must be open already: the package opens none.
        const long long wide = vesk::wide_abs(D.IGAGEREC(3, n));
        const int unit = wide > 2147483647LL ? 0 : static_cast<int>(wide);
        if (!fio::is_open(unit)) {
            gout(IOUT, "");
            gout(IOUT, gfmt("(' *** ERROR *** GAGE',I4,': NO FILE IS OPEN ON UNIT',I6,' (NAME IT IN THE NAME FILE)')",
                            {n, unit}));
            bnd::stop_reading(IOUT, IN, "GAGE RECORD");
        }
        package_file::check_output_unit(unit, IN, IOUT, "THE FILE OF GAGE " + std::to_string(n));
        // Comes last because it needs the complete entry of gage n and those of the gages before
        // it.
        check_gage(D, n, unit, IN, IOUT, IUNITSFR > 0, IUNITLAK > 0);
    }
    if (streams) {
        gout(IOUT, " Stream Gages:");
        gout(IOUT, "  GAGE #   SEGMENT   REACH   UNIT   OUTTYPE");
        for (int n = 1; n <= D.NUMGAGE; ++n) {
            if (D.IGAGEREC(1, n) <= 0) continue;
            gout(IOUT, gfmt("(5I8)", {n, D.IGAGEREC(1, n), D.IGAGEREC(2, n), D.IGAGEREC(3, n), D.IGAGEREC(4, n)}));
        }
    }
    if (lakes) {
        gout(IOUT, " Lake Gages:");
        gout(IOUT, "  GAGE #    LAKE     UNIT   OUTTYPE");
        for (int n = 1; n <= D.NUMGAGE; ++n) {
            if (D.IGAGEREC(1, n) >= 0) continue;
            // The type column is filled only for gages that gave a type, that is, those with a
            // negative unit.
            if (D.IGAGEREC(3, n) < 0) {
                gout(IOUT, gfmt("(4I8)", {n, D.IGAGEREC(1, n), D.IGAGEREC(3, n), D.IGAGEREC(4, n)}));
            } else {
                gout(IOUT, gfmt("(3I8)", {n, D.IGAGEREC(1, n), D.IGAGEREC(3, n)}));
            }
        }
    }
    for (int k = 0; k < 4; ++k) gout(IOUT, "");
    // Saved last, so that the later calls, which point at the grid by its number, find the
    // complete list.
    SGWF2GAG7PSV(IGRID);
}

namespace {

// The head of the file of stream gage n: its reach located, a diversion
// gage checked, the title of its output type. False when the gage is on no
// reach.
bool stream_gage_head(GWFGAGMODULE_DATA& D, const gage::StreamReaches& S, int n, bool uzf, int IOUT) {
    const int u = std::abs(D.IGAGEREC(3, n));
    const int loc = D.IGAGEREC(1, n);
    // A count of 0 means there are no reaches to search, and reach_of is not called. A result of 0
    // is taken as "not found".
    const int found = S.count > 0 ? S.reach_of(loc, D.IGAGEREC(2, n)) : 0;
    if (found == 0) {
        gout(IOUT, "");
        gout(IOUT, gfmt("(2X,'*** WARNING ***   GAGE ',I3,' NOT LOCATED ON ACTIVE',' STREAM REACH')", {n}));
        gout(IOUT, gfmt("(10X,'NO DATA WILL BE WRITTEN TO UNIT ',I3)", {u}));
        gout(IOUT, "");
        // Reach 0 marks the gage as unlocated; SGWF2GAG7SO skips it from then on.
        D.IGAGEREC(2, n) = 0;
        return false;
    }
    // The reach number of the input is kept for the head and the diversion test, while IGAGEREC
    // gets the position in the stream list. The head must therefore be written once only: a second
    // pass would take the position for a reach number.
    const int reach = D.IGAGEREC(2, n);
    D.IGAGEREC(2, n) = found;
    int lay = 0, row = 0, col = 0;
    S.cell(found, lay, row, col);
    gout(u, gfmt("(1X,'\"GAGE No.',I3,':  K,I,J Coord. = ',I3,',',I3,',',I3,';  STREAM SEGMENT = ',I3,"
                  "';  REACH = ',I3,1X,'\"')",
                  {n, lay, row, col, loc, reach}));
    // Type 5 stands only on the first reach of a segment with an upstream segment and IPRIOR of 0
    // or below. With upstream segment 3 and IPRIOR -2, reach 1 keeps type 5 and reach 2 falls back
    // to 0.
    if (D.IGAGEREC(4, n) == 5) {
        int up = 0, iprior = 0;
        S.diversion(loc, up, iprior);
        if (up < 1 || iprior > 0) {
            gout(u, "");
            gout(u, gfmt("(2X,'*** WARNING ***  GAGE ',I3,' ON STREAM SEGMENT ',I3,' NOT A DIVERSION AS "
                         "THERE IS NO UPSTREAM SEGMENT OR ',' DIVERSION TYPE (IPRIOR)')",
                         {n, loc}));
            gout(u, "           RESETTING OUTTYPE FROM 5 TO 0");
            D.IGAGEREC(4, n) = 0;
        } else if (reach == 1) {
            gout(u, gfmt("(1X,'\"STREAM SEGMENT ',I3,' IS DIVERTED FROM SEGMENT ',I3,' DIVERSION TYPE IS "
                         "IPRIOR OF ',I3,1X,'\"')",
                         {loc, up, iprior}));
        } else {
            gout(u, "");
            gout(u, gfmt("(2X,'*** WARNING ***  GAGE ',I3,' ON STREAM SEGMENT ',I3,' REACH NO. ',I3,"
                         "' IS NOT LOCATED ON FIRST REACH OF A',' DIVERSION')",
                         {n, loc, reach}));
            gout(u, "           RESETTING OUTTYPE FROM 5 TO 0");
            D.IGAGEREC(4, n) = 0;
        }
    }
    // Chosen after a possible reset from 5 to 0, so that the title has the columns the records
    // will have.
    if (const char* t = stream_title(D.IGAGEREC(4, n), uzf)) gout(u, gfmt(t, {}));
    return true;
}

// The values of one record of a stream gage of output type 0 to 6 at reach
// r of segment seg, after what v holds; false for a type that writes no such
// record.
bool stream_record(const gage::StreamReaches& S, int seg, int r, int type, bool uzf, std::vector<fio::FValue>& v) {
    using What = gage::StreamReaches::What;
    // Appends in the order of the list, which is the order of the columns in the file; a change
    // here needs the same change in stream_title.
    const auto put = [&](std::initializer_list<What> what) {
        for (const What w : what) v.emplace_back(S.value(r, w));
    };
    const auto type1 = [&]() {
        put({What::kStage, What::kFlowOut, What::kDepth, What::kWidth, What::kMidpointFlow, What::kPrecipitation,
             What::kEvaporation, What::kRunoff});
        // Stands right after the runoff, so in type 4 it comes before the conductance, as in the
        // title.
        if (uzf) put({What::kUzfRunoff});
    };
    switch (type) {
        case 0:
        case 3:
            put({What::kStage, What::kFlowOut});
            return true;
        case 1:
            type1();
            return true;
        case 2:
            put({What::kStage, What::kFlowOut, What::kConductance, What::kHeadDifference, What::kGradient});
            return true;
        case 4:
            type1();
            put({What::kConductance, What::kHeadDifference, What::kGradient});
            return true;
        case 5: {
            int up = 0, iprior = 0;
            S.diversion(seg, up, iprior);
            const float inflow = S.value(r, What::kFlowIn);
            // The flow before the diversion is put together from what entered this reach and the
            // outflow of the upstream segment; without an upstream segment it is the inflow alone.
            const float upflow = inflow + (up >= 1 ? S.segment_outflow(up) : 0.0f);
            const float asked = S.segment_flow(seg);
            float maxrate = asked;
            // For IPRIOR -2 the segment's flow value is a fraction of the upstream flow: 0.25 of 8
            // gives 2. For -3 it is the flow to be left upstream: 8 less 5 gives 3. For other
            // values it is the rate itself.
            if (iprior == -2) maxrate = asked * upflow;
            if (iprior == -3) maxrate = upflow - asked;
            put({What::kStage});
            v.emplace_back(maxrate);
            v.emplace_back(inflow);
            v.emplace_back(upflow);
            return true;
        }
        case 6:
            put({What::kStage, What::kChannelDepth, What::kHead, What::kMidpointFlow, What::kLeakage, What::kUzRecharge,
                 What::kUzStorageChange, What::kUzStorage});
            return true;
        default:
            // The caller then drops the record, although v already holds the time.
            return false;
    }
}

}  // namespace

// Must run after GWF2GAG7AR has saved the list. Stream gages are located and get their heads here;
// lake gages are collected and handed over in one list after the loop.
void GWF2GAG7RP(int IUNITLAK, int IUNITUZF, int IGRID, const gage::StreamReaches& STREAMS, const gage::Lakes& LAKES) {
    SGWF2GAG7PNT(IGRID);
    auto& D = *GWFGAGMODULE::g;
    const int IOUT = GLOBAL::g->IOUT;
    const bool uzf = IUNITUZF > 0;
    bool any_stream = false;
    std::vector<LakeGage> lake_gages;
    // Lakes count as present only if the package has a unit and shows itself as active. The head
    // callback is still called without them, so that it can give its warning.
    const bool lakes = IUNITLAK > 0 && LAKES.active;
    for (int n = 1; n <= D.NUMGAGE; ++n) {
        const int loc = D.IGAGEREC(1, n);
        if (loc > 0) {
            if (stream_gage_head(D, STREAMS, n, uzf, IOUT)) any_stream = true;
        } else if (loc < 0) {
            // The lake package writes the head of the file now and a record
            // after every step's lake budget; a gage on no lake, or without
            // lakes, gets a warning and nothing in its file.
            // The most negative int names no lake either; negating it
            // would overflow.
            const int lake = loc == -2147483647 - 1 ? 2147483647 : -loc;
            const LakeGage gage{n, lake, D.IGAGEREC(3, n), D.IGAGEREC(4, n)};
            if (LAKES.head != nullptr) LAKES.head(gage, lakes, IUNITUZF, IOUT);
            // A lake number above the count is not kept and so gets no records; this also drops
            // the 2147483647 that stands for the most negative number.
            if (lakes && gage.lake <= LAKES.count) lake_gages.push_back(gage);
        }
    }
    // With active lakes the list is handed over even when it is empty.
    if (lakes && LAKES.keep != nullptr) LAKES.keep(lake_gages);
    if (any_stream && STREAMS.set_writer != nullptr) {
        const int uzfunit = IUNITUZF;
        // The callback lives on after this call, so it holds its own copy of the stream access and
        // not the caller's reference.
        const gage::StreamReaches streams = STREAMS;
        // Kept in the grid's record so that GWF2GAG7DA can clear the callback without access to
        // the streams.
        D.set_stream_writer = STREAMS.set_writer;
        STREAMS.set_writer([uzfunit, IGRID, streams](float time, bool, int gage_unit) {
            if (gage_unit < 1) return;
            // The module pointer may stand on another grid when the stream budget calls, and
            // SGWF2GAG7SO reads whatever record it points at.
            SGWF2GAG7PNT(IGRID);
            // The profile follows the streams' own leakage output switch
            // of the step.
            SGWF2GAG7SO(streams, uzfunit, time, streams.leakage_saved());
        });
    }
}

// Does not point the grid itself: GWFGAGMODULE::g must already be on its record, and GWF2GAG7RP
// must have turned the reaches into positions.
void SGWF2GAG7SO(const gage::StreamReaches& STREAMS, int IUNITUZF, float TIME, int IPROF) {
    const auto& D = *GWFGAGMODULE::g;
    const bool uzf = IUNITUZF > 0;
    std::vector<fio::FValue> values;
    for (int n = 1; n <= D.NUMGAGE; ++n) {
        const int seg = D.IGAGEREC(1, n);
        const int r = D.IGAGEREC(2, n);
        // Passes over lake gages, whose segment is negative, and stream gages whose reach was set
        // to 0 when they were not located.
        if (seg <= 0 || r <= 0) continue;
        const int u = std::abs(D.IGAGEREC(3, n));
        const int type = D.IGAGEREC(4, n);
        // A profile is a block and not one line: the time stands alone, then one line per depth,
        // indented to fall under the other columns. Without a profile in this step nothing is
        // written, not even the time.
        if (type == 7) {
            if (IPROF != 0) {
                gout(u, gfmt("(4X,1PE14.7)", {TIME}));
                for (int j = 1; j <= STREAMS.profile_depths(); ++j) {
                    float depth = 0.0f, across = 0.0f, first = 0.0f;
                    STREAMS.profile(r, j, depth, across, first);
                    gout(u, gfmt("(20X,1PE14.7,17X,E14.7,11X,E14.7)", {depth, across, first}));
                }
            }
            continue;
        }
        values.clear();
        values.emplace_back(TIME);
        if (!stream_record(STREAMS, seg, r, type, uzf, values)) continue;
        // The repeat count follows the number of values after the time. Type 0 holds time, stage
        // and flow, so 3 values give "2(E14.7,2X)". The 1P stays in force for the numbers after
        // it.
        const std::string f = "(4X,1P,E14.7,2X," + std::to_string(values.size() - 1) + "(E14.7,2X))";
        gout(u, gfmt(f.c_str(), values));
    }
}
