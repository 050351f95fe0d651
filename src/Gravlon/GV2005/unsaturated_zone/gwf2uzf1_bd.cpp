// Unsaturated-zone flow package: the budget step. It routes every column
// once more with the final heads of the step and keeps the result, settles
// each column's water balance, writes the cell-by-cell records and budget
// entries, the package's own budget table and the gage records.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "fio_format.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2uzf1.hpp"
#include "gwf2uzf1_internal.hpp"
#include "gwf2uzf1_wave.hpp"
#include "listing_out.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"

namespace {

using GWFUZFMODULE::GWFUZFMODULE_DATA;
using text_fields::iw;

// The labels are picked by position in the budget table, the finite check and the records, so a
// new one belongs at the end. Each is 16 characters wide, padded on the left.
const char* const kLabels[] = {"          UZF ET", "           GW ET", "    UZF RECHARGE", " SURFACE LEAKAGE",
                               "    INFILTRATION", "  STORAGE CHANGE", "SFR-DIV. INFLTR.", "    UZF INFILTR."};

// Reached when receiving_layer found no layer for a column with a nonzero v. It writes to the
// listing and nothing more; any NUZTOP other than 1 or 2 takes the last text.
void warn_layer(int iout, int nuztop, int r, int c) {
    if (nuztop == 1) {
        listing_out::list(iout, {"***WARNING***NUZTOP IS 1 AND UPPERMOST", " LAYER FOR ROW ", r, " AND COLUMN ", c,
                                 " IS INACTIVE."});
        listing_out::list(iout, {"UNSATURATED FLOW WILL NOT BE ADDED TO ", "AN ACTIVE LAYER-- SUGGEST CHANGING ",
                                 "NUZTOP TO 3"});
    } else if (nuztop == 2) {
        listing_out::list(iout, {"***WARNING***NUZTOP IS 2 AND SPECIFIED", " LAYER FOR ROW ", r, " AND COLUMN ", c,
                                 " IS INACTIVE."});
        listing_out::list(iout, {"UNSATURATED FLOW WILL NOT BE ADDED TO ", "AN ACTIVE LAYER"});
    } else {
        listing_out::list(iout, {"***WARNING***NUZTOP IS 3 AND ALL LAYERS ", " IN ROW ", r, " AND COLUMN ", c, " ARE",
                                 " INACTIVE."});
        listing_out::list(iout, {"UNSATURATED FLOW WILL NOT BE ADDED TO ANY", " LAYER-- SOME WATER MAY FLOW PAST",
                                 " LOWEST LAYER"});
    }
}

// Cuts the stored list back to a water table that rose by h - ho.
void cut_list(GWFUZFMODULE_DATA& U, const gwf2uzf1::WaveList& w, int c, int r, double land, double h, double ho,
              const gwf2uzf1::Soil& soil) {
    // Depths count downward from land and the list runs from the deepest wave up. The last wave at
    // or below the new water table becomes jcut. With land 100, h 95 and depths 10, 7, 4, 2, wave
    // 2 lies at 93 and wave 3 at 96, so jcut is 2.
    const int n = U.NWAVES(c, r);
    int jcut = 0;
    for (int j = 2; j <= n; ++j) {
        if (land - w.D(j) <= h) jcut = j;
    }
    // The rising water table overtook no second wave, so the list keeps its length and the first
    // wave just ends at the new depth.
    if (jcut == 0) {
        w.D(1) = land - h;
        return;
    }
    // The trailing counts are saved first, because the shift below overwrites them and the
    // regrouping at the end still needs the old positions.
    for (int j = 1; j <= n; ++j) U.IWAVWK(j) = w.N(j);
    // Waves 2 to jcut drop out: with 4 waves and jcut 2, three remain. The first depth shrinks by
    // the rise, so 10 becomes 5 when the table goes from 90 to 95.
    U.NWAVES(c, r) = n - (jcut - 1);
    w.D(1) -= h - ho;
    // Wave jcut is the one now standing at the water table, so the first entry takes over its
    // water content and flux, without speed or trailing count.
    w.T(1) = w.T(jcut);
    w.F(1) = w.F(jcut);
    w.S(1) = 0.0;
    w.N(1) = 0;
    w.TF(1) = 0;
    // Going upward is required: each wave moves to a lower slot, since jcut is at least 2, and so
    // no wave is overwritten before it has been copied. Wave jcut + 1 lands in slot 2.
    for (int j = jcut + 1; j <= n; ++j) gwf2uzf1::copy_wave(w, j, j - jcut + 1);
    const double thr = soil.thetar;
    const double range = static_cast<double>(soil.thetas) - thr;
    const double e = soil.eps;
    // Relative saturation raised to the soil exponent; times ks it gives the flux. With thr 0.1,
    // thetas 0.3, exponent 3 and water content 0.2 this is 0.5 cubed, 0.125. Values under 1e-15
    // count as no flow.
    auto y_of = [&](double th) {
        float y = static_cast<float>(std::pow((th - thr) / range, e));
        return y < 1.0e-15f ? 0.0f : y;
    };
    const float wfac = static_cast<float>(e * soil.ks) / static_cast<float>(range);
    // Looks for trailing groups that began at or before the cut, or right after it. Groups that
    // start higher were moved whole and keep their counts and flags.
    for (int p = 1; p <= std::min(jcut + 1, n); ++p) {
        const int mcount = U.IWAVWK(p);
        if (mcount <= 0) continue;
        // The three cases give the same thing: how many members of the group p to p + mcount - 1
        // lie beyond jcut. With jcut 3, p 2 and mcount 4 the members are 2 to 5, of which 4 and 5
        // survive. A group wholly cut off gives zero or less, and the loop below does not run.
        int survive = 0;
        if (p == jcut + 1) {
            survive = mcount;
        } else if (p == jcut) {
            survive = mcount - 1;
        } else {
            survive = p + mcount - 1 - jcut;
        }
        for (int s = 0; s < survive; ++s) {
            // Survivors sit directly behind the water table's own entry, hence slot 2 onward.
            // Their group loses its head, so each goes on by itself with flag 1 and count 0; the
            // break keeps an overlong count inside the list.
            const int q = 2 + s;
            if (q > U.NWAVES(c, r)) break;
            w.TF(q) = 1;
            w.N(q) = 0;
            const float yq = y_of(w.T(q));
            const float yp = y_of(w.T(q - 1));
            // Two neighbours of practically equal water content would make the quotient in the
            // other branch divide by nearly zero.
            if (std::fabs(w.T(q) - w.T(q - 1)) < 1.0e-15) {
                w.S(q) = wfac * std::pow(yq, static_cast<float>(e - 1.0));
            } else {
                // The speed is the flux difference between this wave and the one below it, divided
                // by their difference in water content.
                w.S(q) = static_cast<float>(soil.ks * yp - soil.ks * yq) / (w.T(q - 1) - w.T(q));
            }
        }
    }
}

// A value of the package table in its 17 columns.
std::string field17(double v, double upper) {
    // Fixed notation serves 0.1 up to the limit, and also zero and anything under 1e-30; the rest
    // goes to exponent form. So 12.5 prints as 12.5000, while 0.05 prints with an exponent.
    const double a = std::fabs(v);
    if (a >= 1.0e-30 && (a >= upper || a < 0.1)) return listing_out::edit("(1PE17.4)", {v});
    return listing_out::edit("(F17.4)", {v});
}

// Reads terms 1 to 4 of the two totals, which accumulate fills: infiltration, evapotranspiration,
// recharge and storage change. The left half shows volumes since the start of the totals, the
// right half rates of this step.
void budget_table(const GWFUZFMODULE_DATA& U, int iout, int kstp, int kper) {
    // Twelve digits, the point and four decimals fill the 17 columns. The differences can be
    // negative, so their limit is ten times lower and leaves a column for the sign.
    const double big = static_cast<double>(9.99999e11f);
    const double big_diff = static_cast<double>(9.99999e10f);
    // A gain in storage is counted as water going out, a loss as water coming in. Infiltration 10,
    // evapotranspiration 2, recharge 5 and storage +3 give 10 in and 10 out; with storage -3 the
    // inflow would be 13.
    auto totals = [](const vesk::Array<double, 1>& a, float& in, float& out) {
        if (a(4) > 0.0) {
            in = static_cast<float>(a(1));
            out = static_cast<float>((a(2) + a(3)) + a(4));
        } else {
            in = static_cast<float>(a(1) - a(4));
            out = static_cast<float>(a(2) + a(3));
        }
    };
    float cin = 0, cout = 0, rin = 0, rout = 0;
    totals(U.UZBUDCUM, cin, cout);
    totals(U.UZBUDSTEP, rin, rout);
    // These two leave storage out, so in a balanced column set they equal the storage change
    // rather than zero.
    const double cdiff = U.UZBUDCUM(1) - (U.UZBUDCUM(2) + U.UZBUDCUM(3));
    const double rdiff = U.UZBUDSTEP(1) - (U.UZBUDSTEP(2) + U.UZBUDSTEP(3));
    // Relative to the mean of both sides: 10 in and 9 out give 100 * 1 / 9.5, about 10.53 percent.
    // When both are nil the result is set to zero instead of dividing by zero.
    auto pct = [](float in, float out) {
        return std::fabs(in + out) > 1.0e-15f ? 100.0f * (in - out) / ((in + out) / 2.0f) : 0.0f;
    };
    auto entry = [&](int term, const char* label) {
        listing_out::line(iout, std::string(4, ' ') + label + " =" + field17(U.UZBUDCUM(term), big) +
                                    std::string(6, ' ') + label + " =" + field17(U.UZBUDSTEP(term), big));
    };
    auto say = [&](const std::string& s) { listing_out::line(iout, s); };
    say("");
    say("");
    say("UNSATURATED ZONE PACKAGE VOLUMETRIC BUDGET FOR  TIME STEP " + iw(kstp, 4) + " STRESS PERIOD " + iw(kper, 4));
    say("  " + std::string(78, '-'));
    say("");
    say("");
    say("");
    say("     CUMULATIVE VOLUMES      L**3       RATES FOR THIS TIME STEP      L**3/T");
    say("     " + std::string(18, '-') + std::string(17, ' ') + std::string(24, '-'));
    say("");
    say("           IN:" + std::string(38, ' ') + "IN:");
    say("           ---" + std::string(38, ' ') + "---");
    entry(1, kLabels[4]);
    say("");
    say("          OUT:" + std::string(37, ' ') + "OUT:");
    say("          ----" + std::string(37, ' ') + "----");
    entry(2, kLabels[0]);
    entry(3, kLabels[2]);
    say("");
    say("            IN - OUT =" + field17(cdiff, big_diff) + std::string(14, ' ') + "IN - OUT =" +
        field17(rdiff, big_diff));
    say("");
    say("          STORAGE:" + std::string(33, ' ') + "STORAGE:");
    say("          --------" + std::string(33, ' ') + "--------");
    entry(4, kLabels[5]);
    say("");
    say(" PERCENT DISCREPANCY IS DIFFERENCE BETWEEN IN-OUT MINUS CHANGE IN STORAGE");
    say(" DIVIDED BY THE AVERAGE OF IN AND OUT TIMES 100");
    say("");
    say(" PERCENT DISCREPANCY =" + listing_out::edit("(F15.2)", {pct(cin, cout)}) + std::string(5, ' ') +
        "PERCENT DISCREPANCY =" + listing_out::edit("(F15.2)", {pct(rin, rout)}));
    say("");
    say("");
    say("");
}

// A term of the package's own budget without a finite value (a soil
// exponent below 1 sends a wave at residual water content infinitely fast)
// makes every unsaturated-zone result of the step meaningless: the run stops
// after the step's tables and gages instead of ending normally on them.
void check_finite(const GWFUZFMODULE_DATA& U, int iout, int kstp, int kper) {
    // Maps budget terms 1 to 4 to their places in kLabels, the same pairs that budget_table
    // prints.
    static constexpr int kLabelOfTerm[] = {4, 0, 2, 5};
    for (int term = 1; term <= 4; ++term) {
        // Both totals are tested because the step rate starts anew at each call while the
        // cumulative volume carries a bad value on.
        if (std::isfinite(U.UZBUDCUM(term)) && std::isfinite(U.UZBUDSTEP(term))) continue;
        gwf2bas7::stop_not_finite(iout, " UNSATURATED ZONE BUDGET TERM " +
                                            text_fields::trim(kLabels[kLabelOfTerm[term - 1]]) + " OF TIME STEP" +
                                            iw(kstp, 3) + " IN STRESS PERIOD" + iw(kper, 4));
    }
}

// The rule by which the column's evapotranspiration from ground water is
// booked: water table at the land surface now and before (A), risen to it
// in the step (B), or below it (C).
enum class EtRule { kRuleA, kRuleB, kRuleC };

// One column's budget: it routes the stored waves once more with the final
// heads of the step and books what reached the water table.
struct BdColumn {
    GWFUZFMODULE_DATA& U;
    float delt;
    // Number and length of the sub-steps that sub_steps chose for the whole call; they are the
    // same for all columns.
    int nsub;
    float sublen;
    bool transient;
    // k is the column's index in the stored wave arrays. The sign of v matters: waves are routed
    // and storage is booked only for v above zero.
    int c, r, k, v;
    double a, h, ho, land;
    float thick, ks;
    // When false, the caller sets nwc to 1 and df, thr and the soil's water contents and exponent
    // to zero, and the wave arrays must not be read.
    bool waves;
    int nwc;
    // d and dold are the water table's height over land with the final and the earlier head; zero
    // or more means at or above the surface.
    double df, thr, d, dold;
    bool kf, wf;
    // f is the infiltration offered, fp the part the ground accepts, both as rates per unit area.
    float f, fp;
    gwf2uzf1::Soil soil;
    gwf2uzf1::EtInput et{};
    float zero_extwc = 0.0f;
    // Depths of water over the step, per unit area: e is what evapotranspiration took from the
    // waves, rsum what reached the water table. Multiplying by a gives volumes.
    double e = 0.0;
    double rsum = 0.0;
    double last_influx = 0.0;
    EtRule rule = EtRule::kRuleC;

    // Routes the stored list in place over the step's sub-steps.
    void route(double influx0, double wtdepth, double wtold, double topold, int count) {
        const gwf2uzf1::WaveList w = gwf2uzf1::stored_list(U, k);
        int nw = count;
        const double len = nsub == 1 ? static_cast<double>(delt) : static_cast<double>(sublen);
        gwf2uzf1::SubStepSums sums;
        gwf2uzf1::route_sub_steps(k, influx0, wtdepth, wtold, w, nw, soil, topold, true, et, len, nsub, c, r, sums);
        // Each path through at_land or below_land calls route at most once per column, so these
        // sums start from zero. The new wave count must go back to NWAVES, as the storage integral
        // and cut_list read it there.
        rsum += sums.rsum;
        e += sums.e;
        last_influx = sums.last_influx;
        U.NWAVES(c, r) = nw;
    }

    // The water table at or above the land surface: surface leakage, the
    // infiltration rejected, and the waves of a water table that rose to
    // the surface in the step.
    void at_land() {
            if (!kf && U.INOSURF == 0) {
                // The conductance grows linearly with the head over land until DEPRDEPTH is
                // reached, then stays at cond. With cond 100 and DEPRDEPTH 1, a head 0.25 above
                // land gives 25 * 0.25 = 6.25, and a head 2 above gives 200.
                const float cond = static_cast<float>(ks * a / static_cast<double>(0.5f * thick));
                const float c2 = static_cast<float>(static_cast<double>(cond / U.DEPRDEPTH) * (h - land));
                const float cs = std::max(0.0f, std::min(cond, c2));
                U.UZSEEP(c, r) = static_cast<float>(std::max(0.0, (h - land) * cs));
            }
            // Acceptance falls linearly from all of f at land to nothing at DEPRDEPTH above it.
            // With f 0.01, DEPRDEPTH 1 and h 0.25 above land, 0.0075 enters and 0.0025 per unit
            // area is rejected.
            fp = static_cast<float>(
                std::min(std::max(0.0, static_cast<double>(f / U.DEPRDEPTH) * (U.DEPRDEPTH + land - h)),
                         static_cast<double>(f)));
            if (fp > 1.0e-15f) {
                U.UZREJECT(c, r) = static_cast<float>((f - fp) * a);
            } else {
                fp = 0.0f;
                U.UZREJECT(c, r) = static_cast<float>(f * a);
            }
            // The surface was already reached before the step, so there is no unsaturated zone to
            // cross and the accepted water becomes recharge at once.
            if (dold >= 0.0) {
                if (waves && v != 0) {
                    U.UZRECH(c, r) = fp * a * delt;
                    if (v > 0) {
                        U.UZSTCHG(c, r) = 0.0;
                        U.UZSTORE(c, r) = 0.0;
                        U.UZWDEPTH(1, k) = 0.0;
                        U.UZWTHETA(1, k) = thr;
                    }
                }
                rule = EtRule::kRuleA;
                U.UZINFOLD(c, r) = fp;
            } else {
                if (waves && v > 0 && transient) {
                    // All stored water leaves the column, so the change is the negative of the old
                    // store and must be taken before the store is zeroed.
                    U.UZSTCHG(c, r) = -U.UZSTORE(c, r);
                    U.UZSTORE(c, r) = 0.0;
                    // UZINFOLD still holds the previous step's infiltration here; it is replaced
                    // only after the routing. The waves drain to a water table at depth zero.
                    route(fp, 0.0, std::max(0.0, U.UZWDEPTH(1, k)), U.UZINFOLD(c, r), U.NWAVES(c, r));
                    const gwf2uzf1::WaveList w = gwf2uzf1::stored_list(U, k);
                    // With the water table at the surface no wave may remain for the next step.
                    // Clearing comes after route, which has already put the recharge into rsum.
                    for (int j = 1; j <= U.NWAVMAX; ++j) gwf2uzf1::clear_wave(w, j, thr);
                    U.NWAVES(c, r) = 1;
                    U.UZRECH(c, r) = rsum * a;
                } else {
                    U.UZRECH(c, r) = fp * a * delt;
                }
                U.UZINFOLD(c, r) = fp;
                rule = EtRule::kRuleB;
            }
    }

    // The water table below the land surface: the waves routed to it, cut
    // back where it rose.
    void below_land() {
        fp = f;
        // Nothing changes in such a column: same head, one wave, same infiltration, no
        // evapotranspiration. Routing is skipped and inflow equals recharge. Columns without waves
        // pass the wave tests by their default values.
        if (std::fabs(h - ho) < 1.0e-5 && nwc == 1 && df < 1.0e-9 && U.IETOPT == 0) {
            if (waves && v > 0 && transient) {
                U.UZSTCHG(c, r) = 0.0;
                U.UZWDEPTH(1, k) = land - h;
                // Water above the residual content over the full depth: contents 0.2 and 0.1,
                // depth 5 and area 100 give 50.
                U.UZSTORE(c, r) = (U.UZWTHETA(1, k) - thr) * U.UZWDEPTH(1, k) * a;
            }
            U.UZRECH(c, r) = static_cast<double>(f) * a * delt;
            U.UZINFOLD(c, r) = f;
            U.UZREJECT(c, r) = 0.0f;
            rule = EtRule::kRuleC;
        } else if (dold >= 0.0) {
            if (waves && v > 0 && transient) {
                // The water table has just dropped away from the surface. Its unsaturated zone
                // starts empty, so routing begins with a single wave of no depth at residual
                // content and an old flux of zero.
                U.UZSTCHG(c, r) = 0.0;
                U.UZWDEPTH(1, k) = 0.0;
                U.UZWTHETA(1, k) = thr;
                U.UZWFLUX(1, k) = 0.0;
                U.UZWSPEED(1, k) = 0.0;
                route(f, std::max(0.0, land - h), 0.0, 0.0, 1);
                const gwf2uzf1::WaveList w = gwf2uzf1::stored_list(U, k);
                // Starting from nothing, the stored volume is also the storage change. If no water
                // is left above residual, the change stays at the zero set earlier.
                if (thr < U.UZWTHETA(1, k) || U.NWAVES(c, r) > 1 || last_influx > 0.0) {
                    const double s = gwf2uzf1::storage_integral(w, U.NWAVES(c, r), thr);
                    U.UZSTORE(c, r) = s * a;
                    U.UZSTCHG(c, r) = s * a;
                } else {
                    U.UZSTORE(c, r) = 0.0;
                }
                U.UZRECH(c, r) = rsum * a;
            } else {
                U.UZRECH(c, r) = static_cast<double>(f) * a * delt;
            }
            U.UZINFOLD(c, r) = f;
            if (waves && v > 0) U.UZWDEPTH(1, k) = land - h;
        } else {
            if (waves && v > 0 && transient) {
                route(f, std::max(0.0, land - h), std::max(0.0, land - ho), U.UZINFOLD(c, r), U.NWAVES(c, r));
                const gwf2uzf1::WaveList w = gwf2uzf1::stored_list(U, k);
                double s = 0.0;
                // Routing comes first and the cut second, because the cut works on the list that
                // routing leaves. cut_list also sets the first wave's depth, which the other
                // branch does itself after the integral.
                if (h > ho) {
                    cut_list(U, w, c, r, land, h, ho, soil);
                    s = std::max(0.0, gwf2uzf1::storage_integral(w, U.NWAVES(c, r), thr));
                } else {
                    s = gwf2uzf1::storage_integral(w, U.NWAVES(c, r), thr);
                    U.UZWDEPTH(1, k) = land - h;
                }
                // The old store is kept aside, since the next line overwrites it: going from 50 to
                // 65 books a change of +15.
                const double s0 = U.UZSTORE(c, r);
                U.UZSTORE(c, r) = s * a;
                U.UZSTCHG(c, r) = s * a - s0;
                U.UZRECH(c, r) = rsum * a;
            } else {
                U.UZRECH(c, r) = static_cast<double>(f) * a * delt;
            }
            // Saved for the next step, whose routing takes it as the earlier flux at the top.
            U.UZINFOLD(c, r) = f;
        }
        rule = EtRule::kRuleC;
    }

    // Evapotranspiration from ground water of the column.
    float ground_water_et() {
            const float p = U.UZETDEM(c, r);
            const float x = U.UZEXTDEP(c, r);
            // The rate already met from the unsaturated zone; only the remainder of the demand may
            // be asked of ground water.
            const float edelt = static_cast<float>(e / delt);
            double g = 0.0;
            if (rule == EtRule::kRuleA) {
                g = p > 0.0f ? p * a : 0.0;
                U.UZETVOL(c, r) = 0.0f;
            } else {
                const float q = p - edelt;
                if (rule == EtRule::kRuleB) {
                    g = q > 0.0f ? q * a : 0.0;
                } else if (h <= static_cast<float>(land - x)) {
                    g = 0.0;
                } else {
                    // The remainder fades linearly with depth, from full at land to zero at the
                    // extinction depth. With demand 0.005, 0.001 already met, x 4, land 100 and h
                    // 98, it is 0.004 * a * 2 / 4 = 0.002 * a.
                    const float bottom = static_cast<float>(land) - x;
                    g = q * a * (h - bottom) / x;
                }
                U.UZETVOL(c, r) = static_cast<float>(e * a);
            }
            // Both sources together must not exceed the demand; if they would, ground water gives
            // just what is still open, and not less than zero.
            if (p < g / a + edelt) g = std::max(0.0, static_cast<double>(p - edelt) * a);
            const float gwet = static_cast<float>(std::max(0.0, g));
            U.UZGWET(c, r) = gwet;
            return gwet;
    }

    // The column's volumes into its own running totals, the package's and
    // the step's.
    void accumulate(gwf2uzf1::StepTotals& t, float gwet) {
        const float vi = static_cast<float>(fp * a * delt);
        float ve = 0.0f;
        // Recharge equals infiltration unless waves were routed in a transient period, when the
        // water is delayed on its way down and UZRECH holds what arrived.
        float vr = vi;
        if (transient) {
            ve = static_cast<float>(e * a);
            if (waves && v > 0) vr = static_cast<float>(U.UZRECH(c, r));
        }
        U.UZCELLCUM(c, r, 1) += vi;
        U.UZCELLCUM(c, r, 3) += vr;
        U.UZCELLCUM(c, r, 4) += ve;
        // Adds the water turned away to what entered, so this term follows all the water applied
        // to the column.
        U.UZCELLCUM(c, r, 7) += vi + (U.UZEXCESS(c, r) + U.UZREJECT(c, r)) * delt;
        if (waves && v > 0) {
            U.UZCELLCUM(c, r, 2) += U.UZSTCHG(c, r);
            const double c1 = U.UZCELLCUM(c, r, 1);
            const double c2 = U.UZCELLCUM(c, r, 2);
            const double c3 = U.UZCELLCUM(c, r, 3);
            const double c4 = U.UZCELLCUM(c, r, 4);
            // The largest of the three volumes is the divisor, and totals up to 1e-9 report zero
            // instead of dividing. Infiltration 10, storage 3, recharge 5 and evapotranspiration
            // 1.9 leave 0.1, which is 1 percent.
            const double big = std::max({std::fabs(c1), std::fabs(c2), std::fabs(c3)});
            double pd = 0.0;
            if (static_cast<float>(big) <= 1.0e-9f) {
                pd = 0.0;
            } else if (std::fabs(c1 - c3) < 1.0e-15 && std::fabs(c1) > 1.0e-15) {
                pd = 100.0 * c2 / c1;
            } else {
                // Water taken by evapotranspiration left the column too.
                pd = 100.0 * (c1 - c3 - c2 - c4) / big;
            }
            U.UZCELLCUM(c, r, 5) = pd;
            U.UZBUDCUM(4) += U.UZSTCHG(c, r);
            U.UZBUDSTEP(4) += U.UZSTCHG(c, r) / delt;
            U.UZBUDSTEP(6) += U.UZSTORE(c, r) / delt;
        }
        U.UZBUDCUM(1) += vi;
        U.UZBUDCUM(2) += ve;
        U.UZBUDCUM(3) += vr;
        U.UZBUDSTEP(1) += vi / delt;
        U.UZBUDSTEP(2) += ve / delt;
        U.UZBUDSTEP(3) += vr / delt;
        U.UZBUDSTEP(7) += U.UZGWET(c, r);
        t.gwetsum += U.UZGWET(c, r);
        t.inf += static_cast<float>(U.UZFLBOT(c, r) * a);
        U.UZCELLCUM(c, r, 6) += U.UZSEEP(c, r) * delt;
        U.UZBUDCUM(5) += U.UZSEEP(c, r) * delt;
        U.UZBUDSTEP(5) += U.UZSEEP(c, r);

        t.gwet += gwet;
        // The model's own budget takes rates, so the routed volume is divided by the step length;
        // the choice of case matches that of vr above.
        if (waves && v > 0 && transient) {
            t.rech += static_cast<float>(U.UZRECH(c, r) / delt);
        } else {
            t.rech += static_cast<float>(fp * a);
        }
        t.seep += U.UZSEEP(c, r);
    }
};

// The cell-by-cell records of the step.
void write_records(GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G, const GWFBASMODULE::GWFBASMODULE_DATA& B,
                   vesk::Array<double, 3>& buf, int ibdfull, int ibdcomp, int KSTP, int KPER) {
    const int iout = G.IOUT;
    const float delt = B.DELT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const bool save = ibdfull > 0 || ibdcomp > 0;
    // The sign has to be read from the IN copies, because the caller has already made IUZBUD1 and
    // IUZBUD2 positive.
    const bool extra = U.IUZBUD1IN < 0 || U.IUZBUD2IN < 0;
    const std::span<const double> whole(buf.data(), static_cast<std::size_t>(buf.size()));
    const std::span<const int> lays(U.IUZLAY.data(), static_cast<std::size_t>(U.IUZLAY.size()));
    auto write = [&](const char* label) {
        if (ibdfull > 0) UBUDSV(KSTP, KPER, label, U.IUZBUD1, whole, nc, nr, nl, iout);
        if (ibdcomp > 0) {
            UBDSV3(KSTP, KPER, label, U.IUZBUD2, whole, lays, U.NUZTOP, nc, nr, nl, iout, delt, B.TPERIOD, B.TOTIM);
        }
    };
    // Empties the shared buffer, then puts one value per column into its receiving layer. Columns
    // with IUZEXT zero stay zero in the record.
    auto record = [&](const char* label, auto value, bool layer_fix) {
        buf.fill(0.0);
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                if (U.IUZEXT(c, r) == 0) {
                    // This stays in force after the record: lays is a view of the same array, so
                    // later compact records see the last layer too.
                    if (layer_fix) U.IUZLAY(c, r) = nl;
                    continue;
                }
                buf(c, r, U.IUZLAY(c, r)) = value(c, r);
            }
        }
        write(label);
    };
    if (U.IETOPT > 0 && save && extra) {
        // UZETVOL is a volume and needs dividing by the step length, while UZGWET below is already
        // a rate. The minus sign marks water leaving.
        record(kLabels[0], [&](int c, int r) { return static_cast<double>(-(U.UZETVOL(c, r) / delt)); }, false);
    }
    if (U.IETOPT > 0 && save) {
        record(kLabels[1], [&](int c, int r) { return -static_cast<double>(U.UZGWET(c, r)); }, false);
    }
    if (save && extra) {
        record(kLabels[7], [&](int c, int r) { return U.UZINFOLD(c, r) * G.DELC(r) * G.DELR(c); }, true);
        // No stream diversion infiltrates through this package: the record
        // holds zeros.
        buf.fill(0.0);
        write(kLabels[6]);
    }
    if (save) {
        record(kLabels[2],
               [&](int c, int r) {
                   // Without waves the recharge is the infiltration rate times the cell area; with
                   // waves it is the step's volume turned back into a rate.
                   return U.IUZFOPT <= 0 ? U.UZINFOLD(c, r) * G.DELC(r) * G.DELR(c)
                                         : U.UZRECH(c, r) / static_cast<double>(delt);
               },
               false);
        record(kLabels[3], [&](int c, int r) { return -static_cast<double>(U.UZSEEP(c, r)); }, false);
    }
}

}  // namespace

// The column loop must finish first: records, budget entries, table and gages all read the arrays
// and sums it fills.
void GWF2UZF1BD(int KSTP, int KPER, int IUNITLAK, int IUNITSFR, int IGRID, const water_link::WaterLink& W) {
    (void)IUNITSFR;
    SGWF2UZF1PNT(IGRID);
    GWFUZFMODULE_DATA& U = *GWFUZFMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    const int iout = G.IOUT;
    const float delt = B.DELT;
    int nsub = 1;
    float sublen = delt;
    gwf2uzf1::sub_steps(U.IETOPT, G.ITMUNI, delt, nsub, sublen);
    // These tests come before the signs are dropped; a unit of zero switches its form of output
    // off whatever ICBCFL says.
    const int ibdfull = U.IUZBUD1 != 0 ? B.ICBCFL : 0;
    const int ibdcomp = U.IUZBUD2 != 0 ? B.ICBCFL : 0;
    U.IUZBUD1 = std::abs(U.IUZBUD1);
    U.IUZBUD2 = std::abs(U.IUZBUD2);
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2UZF1BD");
    vesk::Array<double, 3>& buf = *terms;
    INITARRAY(U.NUZNODES, B.HNOFLO, std::span<double>(buf.data(), static_cast<std::size_t>(buf.size())));
    // Only the step's rates restart here; the cumulative totals carry on from step to step.
    U.UZBUDSTEP.fill(0.0);
    const bool transient = G.ISSPER(KPER) == 0;
    gwf2uzf1::StepTotals t;

    gwf2uzf1::each_column(U, [&](int c, int r, int v, int k, float f) {
        // Cleared ahead of the early return, so a skipped column does not report the previous
        // step's seepage or rejection.
        U.UZREJECT(c, r) = 0.0f;
        U.UZSEEP(c, r) = 0.0f;
        int m = std::abs(v);

        int l = 0;
        if (v != 0) {
            l = gwf2uzf1::receiving_layer(U, G, c, r);
            if (l == 0) warn_layer(iout, U.NUZTOP, r, c);
        }
        // Layer 1 serves as a fallback, because write_records uses this value as an index into the
        // buffer and zero would be out of range.
        U.IUZLAY(c, r) = l > 0 ? l : 1;
        bool kf = false;
        bool wf = false;
        if (IUNITLAK > 0 && gwf2uzf1::lake_above(G, W.lakes, c, r, l, kf, wf)) m = std::max(m, l);
        if (l == 0 || U.UZVKS(c, r) <= 1.0e-30f) {
            // The formulate step gave the equation nothing for this column,
            // so the budget books nothing either.
            return;
        }

        const gwf2uzf1::ColumnCell x = gwf2uzf1::column_cell(U, G, B, c, r, l, m);
        U.UZWTOLD(c, r) = x.h;
        // The reference surface lies half of DEPRDEPTH under the cell top: top 100 and DEPRDEPTH 1
        // give 99.5, so infiltration is fully rejected from 100.5 upward.
        const double land = static_cast<double>(x.top) - 0.5 * static_cast<double>(U.DEPRDEPTH);
        const float ks = U.UZVKS(c, r);
        const bool waves = U.IUZFOPT > 0;
        const int nwc = waves ? U.NWAVES(c, r) : 1;
        const double df = waves ? std::fabs(static_cast<double>(f) - U.UZINFOLD(c, r)) : 0.0;
        const double thr = waves ? static_cast<double>(U.THTR(c, r)) : 0.0;
        const double d = x.h - land;
        const double dold = x.ho - land;
        if (wf && d > 0.0) f = 0.0f;
        BdColumn col{U,      delt, nsub,  sublen, transient, c,  r,   k, v, x.a, x.h, x.ho, land,
                     x.thick, ks,   waves, nwc,    df,        thr, d, dold, kf, wf, f, f,
                     gwf2uzf1::Soil{thr, waves ? U.THTS(c, r) : 0.0f, ks, waves ? U.EPS(c, r) : 0.0f}};
        // Set after col exists, because without waves the pointer passed refers to col's own
        // zero_extwc.
        col.et = gwf2uzf1::et_input(U, c, r, wf, waves ? &U.EXTWC(c, r) : &col.zero_extwc);
        if (d >= 0.0) {
            col.at_land();
        } else {
            col.below_land();
        }
        const float gwet = U.IETOPT > 0 && !wf ? col.ground_water_et() : 0.0f;
        col.accumulate(t, gwet);
    });

    write_records(U, G, B, buf, ibdfull, ibdcomp, KSTP, KPER);

    // Recharge enters the model as inflow; evapotranspiration and surface leakage follow as
    // outflow, both given as positive numbers.
    gwf2bas7::add_budget_entry(B, iout, t.rech, 0.0, kLabels[2]);
    gwf2bas7::add_budget_entry(B, iout, 0.0, t.gwet, kLabels[1]);
    gwf2bas7::add_budget_entry(B, iout, 0.0, t.seep, kLabels[3]);

    if (U.IUZFOPT > 0 && B.IPRBUD > 0) budget_table(U, iout, KSTP, KPER);
    gwf2uzf1::write_gages(U, G, B, t);
    if (B.IPRBUD > 0) {
        listing_out::line(iout, "");
        listing_out::line(iout, "");
        listing_out::line(iout, "");
    }
    // Stays last, so that the table and gages showing the bad value are written before the run
    // stops.
    check_finite(U, iout, KSTP, KPER);
}
