// Unsaturated-zone flow package: the gage records of the set-up and the
// headings of the gage files.
#include "gwf2uzf1.hpp"

#include <array>
#include <limits>
#include <string>

#include "fio_format.hpp"
#include "fio_input_place.hpp"
#include "fio_units.hpp"
#include "gwf2areal7_internal.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2uzf1_internal.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "text_fields.hpp"

namespace gwf2uzf1 {

namespace {

using GWFUZFMODULE::GWFUZFMODULE_DATA;
using text_fields::iw;

// Heading of gage g in its file.
void gage_heading(const GWFUZFMODULE_DATA& U, int g) {
    const int unit = U.IUZGAGE(3, g);
    const int opt = U.IUZGAGE(4, g);
    const int r = U.IUZGAGE(1, g);
    const int c = U.IUZGAGE(2, g);
    // A whole-model gage carries row and column 0, and a gage may lie off the grid, so the extent
    // code is looked up only for indices inside the array.
    const int e = (r >= 1 && c >= 1 && r <= U.IUZEXT.extent(2) && c <= U.IUZEXT.extent(1)) ? U.IUZEXT(c, r) : 0;
    const std::string where = "GAGE " + iw(g, 4) + " ROW, COLUMN " + iw(r, 4) + "," + iw(c, 4) +
                              " INITIAL LAYER ASSIGMENT " + iw(e, 4) + "\"";
    // The closing quote is left off because option 2 appends its five rate headings before closing
    // the line, while option 1 closes it at once.
    const std::string vol =
        " \"DATA:  LAYER             TIME        GW-HEAD   UZ-THICKNESS CUM.-APL.-INF.   CUM.-INFILT.     CUM.-RECH.  "
        "  TOTAL-STOR.   STOR.-CHANGE    SURF.-LEAK. ";
    switch (opt) {
        case 1:
            say(unit, " \"LOCATION OF SPECIFIED CELL FOR PRINTING VOLUMES IN UNSATURATED ZONE: " + where);
            say(unit, vol + "\"");
            break;
        case 2:
            say(unit, " \"LOCATION OF SPECIFIED CELL FOR PRINTING VOLUMES AND RATES IN UNSATURATED ZONE: " + where);
            say(unit, vol + "APL.-INF.-RATE    INFIL.-RATE     RECH.-RATE     STOR.-RATE     SEEP.-RATE \"");
            say(unit, "");
            break;
        case 3:
            say(unit, " \"LOCATION OF SPECIFIED CELL FOR PRINTING VOLUMES IN UNSATURATED ZONE: " + where);
            say(unit, " \"DATA:  LAYER             TIME        GW-HEAD   UZ-THICKNESS          DEPTH    WATER-CONT. \"");
            say(unit, "");
            break;
        case 4:
            say(unit, " \"UNSATURATED MASS BALANCE COMPONENTS FOR ENTIRE MODEL \"");
            say(unit, " \"DATA:            TIME   APPLIED-INFIL.          RUNOFF   ACTUAL-INFIL.   SURFACE-LEAK.        "
                      "   UZ-ET           GW-ET   UZSTOR-CHANGE        RECHARGE \"");
            say(unit, "");
            break;
        default:
            break;
    }
}

// Gage g writing to a unit that no entry of the name file opens.
[[noreturn]] void unit_not_open(int iout, int g, long long unit, const fio::InputPlace& at) {
    input_stop(iout,
               "UZF GAGE " + std::to_string(g) + " WRITES TO UNIT " + std::to_string(unit) +
                   " THAT NO ENTRY OF THE NAME FILE OPENS",
               at);
}

// Gage record g: row, column, unit and option, or a negative unit for the
// whole-model gage. False when the record is dropped (a water-content
// profile where no waves run); the next record then takes its place.
bool read_gage_record(GWFUZFMODULE_DATA& U, int IN, int g) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    std::string rec;
    gwf2areal7::read_line(IN, rec);
    // Taken right after the read so that a later stop over the unit names this record and no
    // other.
    const fio::InputPlace at = fio::last_input_place();
    std::array<int, 4> v{0, 0, 0, 0};
    {
        // The first value is parsed alone because a whole-model record needs nothing but its
        // negative unit; asking for four values straight away would make that short record an
        // error.
        int first = 0;
        std::string err;
        if (fio::read_list(rec, {fio::FTarget(&first)}, &err) != 0) {
            fio::fatal(IN, err.empty() ? "bad gage record" : err);
        }
        // The most negative integer names a unit past every unit number.
        if (first == std::numeric_limits<int>::min()) unit_not_open(iout, g, -static_cast<long long>(first), at);
        // A first value of -71 becomes row 0, column 0, unit 71, option 4. The negation cannot
        // overflow, since the most negative integer has stopped the run above.
        if (first < 0) {
            v = {0, 0, -first, 4};
        } else if (fio::read_list(rec, {fio::FTarget(&v[0]), fio::FTarget(&v[1]), fio::FTarget(&v[2]),
                                         fio::FTarget(&v[3])},
                                  &err) != 0) {
            fio::fatal(IN, err.empty() ? "bad gage record" : err);
        }
    }
    for (int i = 0; i < 4; ++i) U.IUZGAGE(i + 1, g) = v[static_cast<std::size_t>(i)];
    const int r = v[0];
    const int c = v[1];
    // Off the grid the code counts as 0, which keeps the lookup in bounds and lets the tests below
    // treat such a gage like one outside the active area.
    const int code = (r >= 1 && c >= 1 && r <= nr && c <= nc) ? U.IUZEXT(c, r) : 0;
    if (v[3] == 3 && code <= 0) {
        listing_out::list(iout, {"**WARNING** Printing of water content profiles is not possible when IUZFOPT <= 0."});
        listing_out::list(iout, {"Removing gage", g});
        // The lower count also shortens the caller's loop. With three gages and the second one
        // dropped, the count becomes 2 and the third record is read into slot 2, overwriting this
        // one.
        --U.NUZGAGES;
        return false;
    }
    say(iout, " " + iw(v[0], 7) + std::string(7, ' ') + iw(v[1], 7) + std::string(12, ' ') + iw(v[2], 7) +
                  std::string(11, ' ') + iw(v[3], 7));
    // Options from 4 up skip the position tests; the whole-model gage has no cell to test.
    if (v[3] < 4) {
        // A gage off the grid or outside the active area writes nothing.
        auto no_output = [&](const std::string& why) {
            say(iout, "");
            say(iout, "WARNING--- " + why + " NO OUTPUT WILL BE PRINTED TO THIS FILE");
            say(iout, "");
            // Unit 0 mutes the gage: it gets no heading, and write_gages passes over it at each
            // step.
            U.IUZGAGE(3, g) = 0;
        };
        const std::string record = " FOR RECORD " + iw(g, 7) + " IS NOT A VALID NUMBER";
        if (r < 1 || r > nr) no_output("ROW NUMBER " + iw(r, 7) + record);
        if (c < 1 || c > nc) no_output("COLUMN NUMBER " + iw(c, 7) + record);
        // An off-grid gage has code 0 as well; the unit test keeps it from being warned about a
        // second time here.
        if (code == 0 && U.IUZGAGE(3, g) != 0) {
            no_output("RECORD " + iw(g, 7) + " IS NOT IN ACTIVE AREA OF UNSATURATED FLOW; ");
        }
    }
    // A gage writes to a file the name file opens; any other unit
    // would lose its records.
    const int unit = U.IUZGAGE(3, g);
    // This comes after the position tests, so a gage they muted does not need an open file.
    if (unit > 0 && !fio::is_open(unit)) unit_not_open(iout, g, unit, at);
    package_file::check_output_unit(unit, IN, iout, "THE FILE OF UZF GAGE " + std::to_string(g));
    return true;
}

}  // namespace

// The records of every gage for the step.
void write_gages(GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G, const GWFBASMODULE::GWFBASMODULE_DATA& B,
                 const StepTotals& t) {
    // Values are narrowed to single precision and printed 14 characters wide; the column positions
    // below count on that width.
    const auto e14 = [](double v) { return listing_out::edit("(1PE14.7)", {static_cast<float>(v)}); };
    for (int g = 1; g <= U.NUZGAGES; ++g) {
        const int unit = U.IUZGAGE(3, g);
        const int opt = U.IUZGAGE(4, g);
        if (unit <= 0 || opt < 1 || opt > 4) continue;
        const float time = B.TOTIM;
        // Option 4 has to be finished before the cell lookups below, because its row and column
        // can be 0.
        if (opt == 4) {
            std::string s = std::string(9, ' ') + e14(time) + " ";
            for (double v : {static_cast<double>(t.inf), static_cast<double>(U.UZTOTRO), U.UZBUDSTEP(1),
                             U.UZBUDSTEP(5), U.UZBUDSTEP(2), static_cast<double>(t.gwetsum), U.UZBUDSTEP(4),
                             U.UZBUDSTEP(3)}) {
                s += "  " + e14(v);
            }
            listing_out::line(unit, s);
            continue;
        }
        const int r = U.IUZGAGE(1, g);
        const int c = U.IUZGAGE(2, g);
        // A column without a layer of its own still needs a valid layer index to read a head, so
        // layer 1 stands in.
        const int l = std::max(U.IUZLAY(c, r), 1);
        const int v = std::abs(U.IUZEXT(c, r));
        // A column that left the package reports its own totals with rates
        // of 0.
        const bool live = U.IUZLAY(c, r) > 0 && v > 0;
        const float h = static_cast<float>(G.HNEW(c, r, l));
        // The land surface is taken half of DEPRDEPTH below the top of layer v: a top of 100 with
        // DEPRDEPTH 1 gives 99.5. The thickness from it turns negative where the head stands
        // higher.
        const float land = G.ZBOT(c, r, v > 0 ? G.LAYBOT(v) - 1 : 0) - 0.5f * U.DEPRDEPTH;
        const float thick = static_cast<float>(static_cast<double>(land) - h);
        const double area = G.DELR(c) * G.DELC(r);
        const bool waves = U.IUZFOPT > 0;
        const double s = waves ? U.UZSTORE(c, r) : 0.0;
        const double v6 = waves ? U.UZCELLCUM(c, r, 6) : 0.0;
        const std::string head = std::string(9, ' ') + iw(l, 5) + "   ";
        if (opt == 1 || opt == 2) {
            std::string line = head;
            // The order must match the column headings that gage_heading writes for options 1 and
            // 2.
            for (double x : {static_cast<double>(time), static_cast<double>(h), static_cast<double>(thick),
                             U.UZCELLCUM(c, r, 7), U.UZCELLCUM(c, r, 1), U.UZCELLCUM(c, r, 3), s,
                             U.UZCELLCUM(c, r, 2), v6}) {
                line += e14(x) + " ";
            }
            if (opt == 2) {
                // The first two are rates per unit area and are multiplied by the cell area.
                // Recharge and storage change are amounts over the step and are divided by its
                // length, while the seepage is already a volume rate.
                const double ar = live ? U.UZFLBOT(c, r) * area : 0.0;
                const double ir = live ? U.UZINFOLD(c, r) * area : 0.0;
                const double rr = live && waves ? U.UZRECH(c, r) / B.DELT : 0.0;
                const double sr = live && waves ? U.UZSTCHG(c, r) / B.DELT : 0.0;
                const double gr = live && waves ? U.UZSEEP(c, r) : 0.0;
                for (double x : {ar, ir, rr, sr, gr}) line += e14(x) + " ";
            }
            listing_out::line(unit, line);
            continue;
        }
        // Water-content profile.
        if (!waves || !live) continue;
        // Finds the wave-list index by counting the columns with a positive extent code up to and
        // including this one. It has to agree with the k of each_column: for codes 1, -1, 1 the
        // third column owns list 2.
        int j = 0;
        for (int i = 1; i <= U.NUZCELL; ++i) {
            const int rr = U.IUZCELL(1, i);
            const int cc = U.IUZCELL(2, i);
            if (U.IUZEXT(cc, rr) > 0) ++j;
            if (rr == r && cc == c) break;
        }
        if (!(thick > 0.0f) || U.IUZEXT(c, r) <= 0) continue;
        // Dividing by slightly more than 40 makes the fortieth depth fall just short of the full
        // thickness, so rounding cannot lose it, and a forty-first falls outside. A thickness of
        // 10 gives steps of about 0.24999 and 40 rows.
        const float delta = static_cast<float>(static_cast<double>(thick) / 40.001);
        if (delta < 1.0e-15f) continue;
        const gwf2uzf1::WaveList w = gwf2uzf1::stored_list(U, j);
        const int n = U.NWAVES(c, r);
        const double thr = U.THTR(c, r);
        double d = delta;
        float prev = 0.0f;
        bool first = true;
        while (d - thick < 1.0e-15) {
            // Waves run from the deepest at index 1 to the shallowest at n, so the first one above
            // d is the nearest above it, and the water content at d is that of the wave before it.
            int ks = 1;
            bool found = false;
            for (int kk = 1; kk <= n; ++kk) {
                if (w.D(kk) < d) {
                    ks = kk;
                    found = true;
                    break;
                }
            }
            if (!found) ks = 1;
            double q = 0.0;
            if (ks < 2) {
                // With every wave at or below d, the top wave's water content holds over the whole
                // depth.
                q = (w.T(n) - thr) * d;
            } else {
                // q is the water above residual held between the land surface and d. For waves at
                // depths 10 and 4 with contents 0.10 and 0.25, residual 0.05 and d = 6, ks is 2
                // and q = 0.05 * 2 + 0.20 * 4 = 0.9.
                q = (w.T(ks - 1) - thr) * (d - w.D(ks));
                for (int mm = ks; mm <= n - 1; ++mm) q += (w.T(mm) - thr) * (w.D(mm) - w.D(mm + 1));
                q += (w.T(n) - thr) * w.D(n);
            }
            double depth = 0.0;
            double wc = 0.0;
            // Each row but the last gives the mean water content of the slice since the previous
            // depth, from the difference of the two sums. The last row is set at the water table
            // and takes the content of the deepest wave.
            if (static_cast<float>(d) < thick - delta) {
                depth = d;
                wc = (q - prev) / delta + thr;
            } else {
                depth = thick;
                wc = w.T(1);
            }
            if (first) {
                std::string line = head;
                for (double x : {static_cast<double>(time), static_cast<double>(h), static_cast<double>(thick), depth,
                                 wc}) {
                    line += e14(x) + " ";
                }
                listing_out::line(unit, line);
                first = false;
            } else {
                // The 62 blanks equal the 17 characters of the head plus three values of 15 with
                // their spaces, so depth and water content stay under those of the first row.
                listing_out::line(unit, std::string(62, ' ') + e14(depth) + " " + e14(wc) + " ");
            }
            prev = static_cast<float>(q);
            d += delta;
        }
    }
}

// Headings wait until all records are read, so a unit that stops the run does so before any gage
// file receives one.
void read_gages(GWFUZFMODULE_DATA& U, int IN) {
    const int iout = GLOBAL::g->IOUT;
    say(iout, "");
    say(iout, "UNSATURATED FLOW RESULTS WILL BE PRINTED TO SEPARATE FILES FOR SELECTED MODEL CELLS, AND TIME "
              "STEPS AS DEFINED BY OUTPUT CONTROL PACKAGE ");
    say(iout, "");
    say(iout, "SELECTED MODEL CELLS ARE: ");
    say(iout, " ROW NUMBER   COLUMN NUMBER   UNIT NUMBER   OUTPUT OPTION");
    say(iout, "");
    int g = 1;
    while (g <= U.NUZGAGES) {
        // A dropped record leaves g where it is, and the lowered NUZGAGES still ends the loop.
        if (read_gage_record(U, IN, g)) ++g;
    }
    for (int gg = 1; gg <= U.NUZGAGES; ++gg) {
        if (U.IUZGAGE(3, gg) > 0) gage_heading(U, gg);
    }
}

}  // namespace gwf2uzf1
