// Unsaturated-zone flow package: the stress-period input (infiltration,
// evapotranspiration demand, extinction depth and water content) and the
// wave lists a column starts with.
#include "vesk_pest.hpp"
#include "gwf2uzf1.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gwf2areal7_internal.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2uzf1_internal.hpp"
#include "listing_out.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"

namespace gwf2uzf1 {

namespace {

using GWFUZFMODULE::GWFUZFMODULE_DATA;
using text_fields::iw;

// The flag before an array of the period: < 0 keeps the array of the period
// before.
int period_flag(int INUZF) {
    std::vector<int> f{0};
    gwf2areal7::period_values(INUZF, 1, f, true);
    return f[0];
}

void warn_cell(int iout, const std::string& a, int r, int c, const std::string& b) {
    say(iout, " ");
    say(iout, a + iw(r, 5) + ", COLUMN " + iw(c, 5) + b);
}

// The infiltration rate; a rate above the saturated vertical conductivity
// keeps the conductivity and the rest runs off as excess.
void read_infiltration(GWFUZFMODULE_DATA& U, int INUZF, int JPER) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    auto warn = [&](const std::string& a, int r, int c, const std::string& b) { warn_cell(iout, a, r, c, b); };
    const int irdinf = period_flag(INUZF);
    // A negative flag leaves the rates, already limited, and their excess volumes in place from
    // the period before.
    if (irdinf >= 0) {
        U2DREL(uzf_plane(U.UZFLBOT), " AREAL INFILTRATION RATE", nr, nc, 0, INUZF, iout);
        PEST1ALPHA_GRID("RE", uzf_plane(U.UZFLBOT), nr, nc, 1, iout);
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                // An excess of an earlier array must not keep running off.
                U.UZEXCESS(c, r) = 0.0f;
                if (U.IUZEXT(c, r) == 0) continue;
                if (U.UZFLBOT(c, r) < 0.0f) {
                    warn("INFILTRATION RATE FOR CELL AT ROW ", r, c, " IS LESS THAN ZERO ZERO-- SETTING RATE TO ZERO ");
                    U.UZFLBOT(c, r) = 0.0f;
                } else if (U.UZFLBOT(c, r) > U.UZVKS(c, r)) {
                    // A volume rate, taken before the next statement overwrites the infiltration.
                    // A rate of 0.05 over a conductivity of 0.02 on a 100 by 100 cell leaves an
                    // excess of 0.03 * 10000 = 300 and a rate of 0.02.
                    U.UZEXCESS(c, r) =
                        static_cast<float>((U.UZFLBOT(c, r) - U.UZVKS(c, r)) * G.DELC(r) * G.DELR(c));
                    U.UZFLBOT(c, r) = U.UZVKS(c, r);
                }
            }
        }
    } else {
        listing_out::list(iout, {"USING INFILTRATION RATE FROM PREVIOUS STRESS "});
        listing_out::list(iout, {"PERIOD.", "CURRENT PERIOD IS: ", JPER});
    }
}

// The evapotranspiration demand rate.
void read_et_demand(GWFUZFMODULE_DATA& U, int INUZF, const std::string& p7) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    auto warn = [&](const std::string& a, int r, int c, const std::string& b) { warn_cell(iout, a, r, c, b); };
    const int irdetd = period_flag(INUZF);
    if (irdetd >= 0) {
        U2DREL(uzf_plane(U.UZETDEM), "                 ET RATE", nr, nc, 0, INUZF, iout);
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                // UZETVOL restarts at zero with each new demand array; a reused array leaves it as
                // it was.
                U.UZETVOL(c, r) = 0.0f;
                if (U.IUZEXT(c, r) == 0) {
                    if (U.UZETDEM(c, r) > 0.0f) U.UZETDEM(c, r) = 0.0f;
                } else if (U.UZETDEM(c, r) < 0.0f) {
                    warn("POTENTIAL ET RATE FOR CELL AT ROW ", r, c,
                         " IS LESS THAN ZERO ZERO-- SETTING RATE TO ZERO ");
                    U.UZETDEM(c, r) = 0.0f;
                }
            }
        }
    } else {
        say(iout, " ");
        say(iout, "USING ET RATE FROM PREVIOUS STRESS PERIOD. CURRENT PERIOD IS: " + p7);
    }
}

// The extinction depth, held within 90 % of the column's thickness.
void read_extinction_depth(GWFUZFMODULE_DATA& U, int INUZF, const std::string& p7) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    auto warn = [&](const std::string& a, int r, int c, const std::string& b) { warn_cell(iout, a, r, c, b); };
    const int irdexd = period_flag(INUZF);
    if (irdexd >= 0) {
        U2DREL(uzf_plane(U.UZEXTDEP), "     ET EXTINCTION DEPTH", nr, nc, 0, INUZF, iout);
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                const int v = U.IUZEXT(c, r);
                if (v == 0) {
                    if (U.UZEXTDEP(c, r) > 0.0f) U.UZEXTDEP(c, r) = 0.0f;
                    continue;
                }
                // An input of exactly zero draws the warning too, since the test is for less than
                // 1.0e-15.
                if (U.UZEXTDEP(c, r) < 1.0e-15f) {
                    warn("ROOTING DEPTH FOR CELL AT ROW ", r, c,
                         " IS LESS THAN OR EQUAL TO ZERO-- SETTING DEPTH TO ZERO ");
                    U.UZEXTDEP(c, r) = 0.0f;
                }
                // l is the layer whose bottom ends the column; 0 means there is none and skips the
                // 90 % limit. For NUZTOP 3 it is the uppermost active layer, but a negative IBOUND
                // met first ends the search with 0.
                int l = 0;
                if (U.NUZTOP == 1 || U.NUZTOP == 2) {
                    if (v >= 1 && G.IBOUND(c, r, v) > 0) l = v;
                } else if (U.NUZTOP == 3) {
                    for (int k = 1; k <= G.NLAY; ++k) {
                        const int ib = G.IBOUND(c, r, k);
                        if (ib > 0) {
                            l = k;
                            break;
                        }
                        if (ib < 0) break;
                    }
                }
                if (l == 0) continue;
                // From the top of layer |v| down to the bottom of layer l; the index LAYBOT - 1 is
                // the surface just above a layer. With elevations 100 and 80 the thickness is 20,
                // and a depth of 25 becomes 18.
                const float t = G.ZBOT(c, r, G.LAYBOT(std::abs(v)) - 1) - G.ZBOT(c, r, G.LAYBOT(l));
                if (U.UZEXTDEP(c, r) > 0.9f * t) {
                    U.UZEXTDEP(c, r) = 0.9f * t;
                    say(iout, "***WARNING*** ET EXTINCTION DEPTH IS BELOW LAYER BOTTOM");
                    say(iout, "RESETTING DEPTH TO 90% OF CELL THICKNESS FOR ROW " + iw(r, 7) + " COLUMN " +
                                  iw(c, 7));
                }
            }
        }
    } else {
        say(iout, "");
        say(iout, " USING ET EXTINCTION DEPTH FROM PREVIOUS STRESS PERIOD. CURRENT PERIOD IS: " + p7);
    }
}

// The extinction water content, at least the residual water content.
void read_extinction_water_content(GWFUZFMODULE_DATA& U, int INUZF, const std::string& p7) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int irdewc = period_flag(INUZF);
    if (irdewc >= 0) {
        U2DREL(uzf_plane(U.EXTWC), "EXTINCTION WATER CONTENT", nr, nc, 0, INUZF, iout);
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                // A negative IUZEXT counts as switched off here, whereas the other reads of the
                // period leave out 0 alone.
                if (U.IUZEXT(c, r) <= 0) {
                    if (U.EXTWC(c, r) > 0.0f) U.EXTWC(c, r) = 0.0f;
                } else if (static_cast<double>(U.EXTWC(c, r)) < static_cast<double>(U.THTR(c, r)) + 1.0e-9) {
                    say(iout, " ");
                    say(iout, "EXTINCTION WATER CONTENT FOR CELL AT ROW " + iw(r, 5) + ", COLUMN " +
                                  iw(c, 5) +
                                  " IS LESS THAN RESIDUAL WATER CONTENT-- SETTING EXTINCTION WATER CONTENT "
                                  "EQUAL TO RESIDUAL WATER CONTENT");
                    U.EXTWC(c, r) = static_cast<float>(static_cast<double>(U.THTR(c, r)) + 1.0e-9);
                }
            }
        }
    } else {
        say(iout, "");
        say(iout, " USING EXTINCTION WATER CONTENT FROM PREVIOUS STRESS PERIOD. CURRENT PERIOD IS: " + p7);
    }
}

// A column's start in the periods that set its wave list up: its soil
// values, its land surface less half the depression depth, and the water
// content of every wave set to the residual one.
struct InitialColumn {
    // The reference and the indices have to stay declared ahead of the doubles: members are set up
    // in declaration order, and the lookups for the doubles read U, c and r. The methods use flux
    // = ks * ((theta - thr) / (ths - thr))^eps, and ie = 1 / eps inverts it.
    GWFUZFMODULE_DATA& U;
    int c, r, k;
    double thr, land, area, ths, ks, eps, ie;

    InitialColumn(GWFUZFMODULE_DATA& u, const GLOBAL::GLOBAL_DATA& G, int c_, int r_, int k_, int v)
        : U(u), c(c_), r(r_), k(k_), thr(U.THTR(c, r)),
          land(static_cast<double>(G.ZBOT(c, r, G.LAYBOT(v) - 1)) - 0.5 * U.DEPRDEPTH),
          area(G.DELR(c) * G.DELC(r)), ths(U.THTS(c, r)), ks(U.UZVKS(c, r)), eps(U.EPS(c, r)),
          ie(static_cast<double>(1.0f / U.EPS(c, r))) {
        // Covers every wave slot of column k but leaves the fluxes alone, because after_steady
        // starts from UZWFLUX.
        for (int j = 1; j <= U.NWAVMAX; ++j) U.UZWTHETA(j, k) = thr;
    }

    // The state of a column with no water above residual. The depth and water content of wave 1
    // stay as the calling method set them.
    void zero() {
        U.UZSTORE(c, r) = 0.0;
        U.UZWFLUX(1, k) = 0.0;
        U.UZWSPEED(1, k) = 0.0;
        U.UZINFOLD(c, r) = 0.0;
    }

    // The first period: from the infiltration rate of a steady period or
    // the initial water content.
    void first_period(double h, bool steady1) {
        // With the water table at or above the land there is no unsaturated thickness, so wave 1
        // gets depth 0 and no storage. A steady period passes the infiltration straight on as the
        // flux.
        if (land <= h) {
            U.UZWFLUX(1, k) = steady1 ? U.UZFLBOT(c, r) : 0.0;
            U.UZWDEPTH(1, k) = 0.0;
            U.UZWSPEED(1, k) = 0.0;
            U.UZWTHETA(1, k) = thr;
            U.UZSTORE(c, r) = 0.0;
            U.UZINFOLD(c, r) = U.UZFLBOT(c, r);
            return;
        }
        U.UZWDEPTH(1, k) = land - h;
        if (!steady1) {
            // The content gives the flux: THTI 0.2 with thr 0.1, ths 0.3, eps 4 and ks 1 gives
            // 0.5^4 = 0.0625. Holding d at 0 or more keeps an initial content below residual from
            // giving pow a negative base.
            U.UZWTHETA(1, k) = U.THTI(c, r);
            const double d = std::max(static_cast<double>(U.THTI(c, r)) - thr, 0.0);
            if (d > 0.0) U.UZWFLUX(1, k) = ks * std::pow(d / (ths - thr), eps);
            U.UZWTHETA(1, k) = std::max(U.UZWTHETA(1, k), thr);
            if (d > 0.0) {
                // Stored volume is thickness times excess content times cell area: 10 * 0.1 *
                // 10000 = 10000.
                U.UZSTORE(c, r) = U.UZWDEPTH(1, k) * d * area;
                U.UZWSPEED(1, k) = 0.0;
                U.UZINFOLD(c, r) = U.UZWFLUX(1, k);
            } else {
                zero();
            }
            return;
        }
        double d = 0.0;
        // With ITHTIOPT 0 the content follows from the infiltration: a rate of 0.0625 with ks 1,
        // eps 4, thr 0.1 and ths 0.3 gives 0.5 * 0.2 + 0.1 = 0.2. Otherwise THTI is given and the
        // flux follows from it.
        if (U.ITHTIOPT == 0) {
            U.UZWFLUX(1, k) = U.UZFLBOT(c, r);
            U.UZWTHETA(1, k) = std::pow(U.UZFLBOT(c, r) / ks, ie) * (ths - thr) + thr;
            d = U.UZWTHETA(1, k) - thr;
        } else {
            d = std::max(static_cast<double>(U.THTI(c, r)) - thr, 0.0);
            U.UZWFLUX(1, k) = ks * std::pow(d / (ths - thr), eps);
            U.UZWTHETA(1, k) = U.THTI(c, r);
        }
        U.UZWTHETA(1, k) = std::max(U.UZWTHETA(1, k), thr);
        // UZSTORE is not set here for a wet column; after_steady computes it when the second
        // period is transient.
        if (d > 0.0) {
            U.UZWSPEED(1, k) = 0.0;
            U.UZINFOLD(c, r) = U.UZWFLUX(1, k);
        } else {
            zero();
        }
    }

    // The first transient period after a steady first period: from the
    // flux the steady period left.
    void after_steady(double h) {
        // Unlike in first_period, a column without unsaturated thickness starts with no flux and
        // no remembered infiltration.
        if (land <= h) {
            U.UZWDEPTH(1, k) = 0.0;
            U.UZWFLUX(1, k) = 0.0;
            U.UZWSPEED(1, k) = 0.0;
            U.UZWTHETA(1, k) = thr;
            U.UZSTORE(c, r) = 0.0;
            U.UZINFOLD(c, r) = 0.0;
            return;
        }
        U.UZWDEPTH(1, k) = land - h;
        // A negative flux would give pow a negative base with a fractional exponent, and the water
        // content would not be a number.
        U.UZWFLUX(1, k) = std::max(U.UZWFLUX(1, k), 0.0);
        if (U.ITHTIOPT == 0) {
            U.UZWTHETA(1, k) = std::pow(U.UZWFLUX(1, k) / ks, ie) * (ths - thr) + thr;
        } else {
            // A given initial content takes precedence here and replaces the flux left by the
            // steady period.
            U.UZWFLUX(1, k) = ks * std::pow(std::max(static_cast<double>(U.THTI(c, r)) - thr, 0.0) / (ths - thr), eps);
            U.UZWTHETA(1, k) = U.THTI(c, r);
        }
        U.UZWTHETA(1, k) = std::max(U.UZWTHETA(1, k), thr);
        const double d = U.UZWTHETA(1, k) - thr;
        // An excess of 1.0e-5 or less counts as none, where first_period accepts anything above 0.
        if (d <= static_cast<double>(1.0e-5f)) {
            zero();
        } else {
            U.UZSTORE(c, r) = U.UZWDEPTH(1, k) * d * area;
            U.UZWSPEED(1, k) = 0.0;
            U.UZINFOLD(c, r) = U.UZWFLUX(1, k);
        }
    }
};

}  // namespace

}  // namespace gwf2uzf1

void GWF2UZF1RP(int INUZF, int JPER, int JUNSFR, int JGRID) {
    // Has to come first, because it selects the grid whose data g gives on the next line.
    SGWF2UZF1PNT(JGRID);
    GWFUZFMODULE::GWFUZFMODULE_DATA& U = *GWFUZFMODULE::g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const std::string p7 = text_fields::iw(JPER, 7);

    // The reads take their records from the same unit, INUZF, so their order, and the options that
    // leave some of them out, must match the input.
    gwf2uzf1::read_infiltration(U, INUZF, JPER);
    if (U.IETOPT != 0) {
        gwf2uzf1::read_et_demand(U, INUZF, p7);
        gwf2uzf1::read_extinction_depth(U, INUZF, p7);
        if (U.IUZFOPT > 0) gwf2uzf1::read_extinction_water_content(U, INUZF, p7);
    }
    // With streams on (JUNSFR > 0) the stream package takes its copy of the
    // infiltration rates (its SFRUZCELL) from UZFLBOT of this grid after
    // this call; nothing of it is kept here.
    (void)JUNSFR;

    // Comes after the reads, which therefore still see the old IUZEXT in this period. Switching a
    // column off overwrites its layer number, and nothing in this routine turns it on again if the
    // cell becomes active later.
    if (U.NUZTOP == 1 || U.NUZTOP == 2) {
        for (int r = 1; r <= nr; ++r) {
            for (int c = 1; c <= nc; ++c) {
                const int v = U.IUZEXT(c, r);
                if (v != 0 && G.IBOUND(c, r, std::abs(v)) < 1) U.IUZEXT(c, r) = 0;
            }
        }
    }

    const bool first = JPER == 1;
    // NPER is tested before ISSPER(2) is read. Only period 2 can qualify: with steady, steady and
    // transient periods, the third sets nothing up again.
    const bool transition = JPER == 2 && G.NPER >= 2 && G.ISSPER(2) == 0 && G.ISSPER(1) != 0;
    // Outside these two cases the wave lists carry on from the period before.
    if (!first && !transition) return;
    gwf2uzf1::each_column(U, [&](int c, int r, int v, int k, float) {
        if (v <= 0) return;
        int l = 0;
        if (U.NUZTOP == 1 || U.NUZTOP == 2) {
            l = v;
        } else if (U.NUZTOP == 3) {
            // The first layer with a nonzero IBOUND decides: an active one becomes l, while a
            // constant head gives 0 and the column is passed over.
            for (int j = 1; j <= G.NLAY; ++j) {
                const int ib = G.IBOUND(c, r, j);
                if (ib != 0) {
                    l = ib > 0 ? j : 0;
                    break;
                }
            }
        }
        if (l == 0) return;
        const double h = G.HNEW(c, r, l);
        // Stored even when IUZFOPT ends the setup on the next line. InitialColumn is made only
        // after that test, because its constructor already writes to the wave arrays.
        U.UZWTOLD(c, r) = h;
        if (U.IUZFOPT <= 0) return;
        gwf2uzf1::InitialColumn col(U, G, c, r, k, v);
        if (first) {
            col.first_period(h, G.ISSPER(1) != 0);
        } else {
            col.after_steady(h);
        }
    });
}
