// Streamflow routing, budget step: the sweep with the final heads, the
// budget entry, the cell-by-cell terms and the stream listing.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"
#include "utl7.hpp"

namespace {

using GWFSFRMODULE::GWFSFRMODULE_DATA;
using namespace sfr_detail;

const std::string kSfrLeakLabel = "  STREAM LEAKAGE";
const std::string kSfrFlowLabel = "STREAMFLOW OUT  ";

void listing_header(int unit, int kper, int kstp, bool unsat, bool with_head) {
    out(unit, " ");
    out(unit, "");
    out(unit, "");
    out(unit, fmt("(1X,A,'   PERIOD ',I6,'   STEP ',I8)", {std::string("STREAM LISTING  "), kper, kstp}));
    out(unit, "");
    if (!unsat) {
        out(unit, " LAYER ROW COL. STREAM  RCH.  FLOW INTO     FLOW TO   FLOW OUT OF   OVRLND.     DIRECT     STREAM  "
                  "     STREAM     STREAM     STREAM   STREAMBED  STREAMBED");
        out(unit, std::string(16, ' ') + "SEG.NO.  NO.  STRM. RCH.    AQUIFER    STRM. RCH.    RUNOFF     PRECIP    "
                                         "   ET          HEAD       DEPTH      WIDTH   CONDCTNC.   GRADIENT");
    } else {
        out(unit, std::string(" LAYER ROW COL. STREAM  RCH.   FLOW INTO    STREAM     FLOW OUT OF   OVRLND.    DIRECT  "
                              "   STREAM      STREAM      STREAM     STREAM  ") +
                      (with_head ? "STREAMBED   FLOW TO   CHNG. UNSAT.   GW " : "STREAMBED   FLOW TO   CHNG. UNSAT. "));
        out(unit, std::string(16, ' ') + "SEG.NO.  NO.   STRM. RCH.    LOSS       STRM. RCH.   RUNOFF     PRECIP     "
                                         "  ET         HEAD        DEPTH      WIDTH  CONDCTNC.   " +
                      (with_head ? "WAT. TAB.   STORAGE     HEAD" : "WAT. TAB."));
    }
    out(unit, "");
}

}  // namespace

void GWF2SFR7BD(int KSTP, int KPER, int IUNITLAK, int IUNITGAGE, int IGRID, water_link::WaterLink& W) {
    SGWF2SFR7PNT(IGRID);
    auto& D = *GWFSFRMODULE::g;
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const int IOUT = G.IOUT;
    const bool steady = G.ISSPER(KPER) != 0;
    water_link::WaterLink* const lakes = IUNITLAK > 0 && W.lakes.ready() ? &W : nullptr;
    if (D.IUNSAT == 1) {
        for (int n = 4; n <= 10; ++n) D.SUZBUD(n) = 0.0f;
    }
    int ilksav = 0;
    if (D.ISFRCB == -1) {
        ilksav = (B.ICBCFL != 0 || B.IPRBUD > 0) ? -1 : 0;
    } else if (D.ISFRCB > 0 && B.ICBCFL != 0) {
        ilksav = B.ICBCFL;
    }
    int iqosav = 0;
    if (D.ISFRLST > 0 && B.ICBCFL != 0) iqosav = -1;
    if (D.ISFRLST < 0 && B.ICBCFL != 0) iqosav = B.ICBCFL;
    D.ILKSAV = ilksav;
    const int naux = B.ISVAUX != 0 ? 1 : 0;
    if (ilksav == 2) {
        const std::array<std::string, 1> aux{"IFACE           "};
        UBDSV4(KSTP, KPER, kSfrLeakLabel, naux, aux, D.ISFRCB, G.NUMCOL, G.NUMROW, G.NLAY, D.NSTRM, IOUT, B.DELT,
               B.TPERIOD, B.TOTIM);
    }
    if (iqosav == 2) {
        UBDSV2(KSTP, KPER, kSfrFlowLabel, -D.ISFRLST, G.NUMCOL, G.NUMROW, G.NLAY, D.NSTRM, IOUT, B.DELT, B.TPERIOD,
               B.TOTIM);
    }
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2SFR7BD");
    vesk::Array<double, 3>& buf = *terms;
    buf.fill(0.0);
    const std::span<const double> bufspan(buf.data(), static_cast<std::size_t>(buf.size()));
    if (lakes) {
        for (int s = 1; s <= D.NSS; ++s) lakes->SEGLKQ(s) = 0.0f;
    }
    const bool routing = D.IROUTOPT > 0 && !steady;
    const int npass = routing ? D.NSUBSTEP : 1;
    const float plen = routing ? B.DELT / static_cast<float>(D.NSUBSTEP) : B.DELT;
    const bool first_step = std::fabs(B.TOTIM - B.DELT) < 1.0e-10f;
    double ratin = 0.0, ratout = 0.0;
    bool head_iout = false, head_lst = false;
    const bool list_iout = ilksav == -1 && D.IPRSEGOUT < 1;
    const bool list_lst = iqosav == -1 && D.IPRSEGOUT < 1;
    const double tol2 = std::max(5.0e-8, 1.0e-12 / static_cast<double>(B.DELT));
    bool last_unsat = false;
    for (int ks = 1; ks <= npass; ++ks) {
        const bool last = ks == npass;
        for (int l = 1; l <= D.NSTRM; ++l) {
            auto R = [&](int c) -> float& { return D.RCHREAL(c, l); };
            const int seg = D.RCHINT(4, l);
            const int icalc = D.SEGINT(1, seg);
            if (ks == 1) {
                D.RCHLEAK8(l) = 0.0;
                D.RCHRHS8(l) = 0.0;
                R(29) = 0.0f;
            }
            double q = R(10);
            const double q10 = R(10);
            if (D.RCHINT(5, l) == 1) {
                // Lake outlets take what the formulate step and the lake
                // package left; nothing is recomputed from the lake stage.
                q = segment_head(D, l, q, lakes, false, 1.0f, false);
                if (lakes && D.SEGDIV(1, seg) < 0) q = D.SEGREAL(2, seg) <= 1.0e-15f ? lakes->SEGLKA(seg) : lakes->SEGLKB(seg);
            } else {
                q = D.RCHREAL(9, l - 1);
            }
            const int k = active_layer(G, D, l);
            const int i = D.RCHINT(2, l), j = D.RCHINT(3, l);
            double stage = icalc == 0 ? static_cast<double>(R(15)) : D.RCHSTGSUB(l, ks);
            double depth = stage - R(3);
            double c = R(16);
            double w = D.RCHWIDSUB(l, ks);
            if (icalc == 1) {
                double dy = 0.0;
                const double sm = SMOOTH(depth, dy);
                c *= sm;
                w *= sm;
            }
            if (under_lake(G, j, i, k, lakes)) c = 0.0;
            const double slope = R(2);
            float fman = 0.0f;
            if (icalc == 1) fman = static_cast<float>(D.CMANN * w * std::sqrt(slope) / D.SEGREAL(16, seg));
            double h = 0, dh = 0, grad = 0, leak = 0;
            // The unsaturated zone beneath the reach takes what the bed
            // lets through while the water table lies below it.
            const bool uzr = D.IUNSAT == 1 && (icalc == 1 || icalc == 2);
            last_unsat = uzr;
            double hold = D.RCHHOLD(l);
            float uzarea = 0.0f;
            if (uzr) {
                const int nc = icalc == 2 ? D.NUZCOL : 1;
                for (int cc = 1; cc <= nc; ++cc) {
                    uzarea += static_cast<float>(R(1) * D.UZCWIDTH(cc, l));
                    D.UZCINFIL(cc, l) = 0.0;
                }
            }
            if (G.IBOUND(j, i, k) < 1) {
                h = stage;
            } else {
                h = G.HNEW(j, i, k);
                if (std::fabs(static_cast<float>(hold) - B.HDRYC) < 1.0e-15f) hold = h;
                D.RCHHOLD(l) = h;
                dh = stage - std::max(h, static_cast<double>(R(4)));
                grad = dh / R(8);
                leak = c * dh;
                if (uzr && h < R(4)) {
                    double K = R(6);
                    if (stage - h > 0.0) K *= D.STRLOSSFAC;
                    if (under_lake(G, j, i, k, lakes)) K = 0.0;
                    const double wper = icalc == 2 ? static_cast<double>(D.RCHPERSUB(l, ks)) : w;
                    leak = CALCUNSATFLOBOT(D, l, depth, K, wper, R(8), uzarea, R(1), tol2);
                }
            }
            double runof = R(12), runof2 = R(24), ppt = R(14), et = R(13);
            if (icalc >= 2) {
                ppt *= w;
                et *= w;
            }
            double T = q + runof + runof2 + ppt - et;
            if (T < kTiny) {
                if (icalc == 0) depth = 0.0;
                if (leak < 0.0) {
                    const double A = q + runof2 + ppt - leak;
                    if (runof >= 0.0) {
                        if (et > A + runof) {
                            et = A + runof;
                        } else if (A + runof < kTiny) {
                            et = 0.0;
                        }
                    } else if (A < kTiny) {
                        runof = 0.0;
                        et = 0.0;
                    } else if (runof < A - et) {
                        if (A + runof <= et) et = A + runof;
                    } else {
                        runof = et - A;
                    }
                } else {
                    leak = 0.0;
                    const double A = q + runof2 + ppt;
                    if (runof < kTiny) {
                        if (A < kTiny) {
                            runof = 0.0;
                            et = 0.0;
                        } else if (runof < A - et) {
                            if (A + runof <= et) et = A + runof;
                        } else {
                            runof = et - A;
                        }
                    } else {
                        et = A + runof > kTiny ? A + runof : 0.0;
                    }
                }
                T = q + runof + runof2 + ppt - et;
            }
            if (T <= leak) {
                leak = T;
                if (icalc == 0) depth = 0.0;
            }
            double O = 0.0;
            double rdepth = 0.0;
            if (!routing) {
                double area = 0.0, dd = 0.0, ww = w;
                int it = 0;
                if (icalc == 1 && fman > 0.0f) {
                    area = CALC_XSA(q10, fman, 0, 0, 0, 0, 1, slope, seg, D.RCHINT(5, l), it, ww, dd);
                } else if (icalc >= 2 && q10 > 0.0) {
                    area = CALC_XSA(q10, fman, D.SEGREAL(9, seg), D.SEGREAL(14, seg), D.SEGREAL(10, seg),
                                    D.SEGREAL(15, seg), icalc, slope, seg, D.RCHINT(5, l), it, ww, dd);
                }
                R(31) = static_cast<float>(area);
                O = T - leak;
                D.RCHLEAK8(l) = leak;
            } else {
                double qinold = R(26), qoutold = R(25);
                if (first_step) qinold = qoutold = 0.0;
                const float qlat = static_cast<float>((runof + runof2 + ppt - et) / R(1));
                const float tot =
                    static_cast<float>(qinold + qoutold + q + static_cast<double>(qlat) * R(1) - (leak < 0 ? leak : 0));
                if (tot <= 1.0e-30f) {
                    O = 0.0;
                } else {
                    double stor = 0.0, ww = w;
                    ROUTE_CHAN(q, qinold, qoutold, qlat, O, stor, leak, l, seg, plen, rdepth, ww);
                    R(30) = static_cast<float>(stor);
                    if (O < D.FLOWTOL) {
                        O = 0.0;
                        rdepth = 0.0;
                    }
                }
                R(25) = static_cast<float>(O);
                R(26) = static_cast<float>(q);
                D.RCHLEAK8(l) += plen * leak;
                if (last) D.RCHLEAK8(l) /= B.DELT;
            }
            UzBalance uzb;
            bool balanced = false;
            double uzrech = 0.0;
            if (uzr && G.IBOUND(j, i, k) > 0) {
                if (last) {
                    if (h < R(4)) {
                        double K = R(6);
                        if (stage - h > 0.0) K *= D.STRLOSSFAC;
                        D.NCOLWET[static_cast<std::size_t>(l)] =
                            CALC_UNSAT_INFIL(D, l, D.RCHLEAK8(l), K, depth, R(8), T, icalc);
                        if (icalc == 1) {
                            leak = D.UZCINFIL(1, l) * D.UZCWET(1, l) * R(1);
                            if (!routing) {
                                O = T - leak;
                                D.RCHLEAK8(l) = leak;
                            }
                        }
                    } else {
                        for (int cc = 1; cc <= D.NUZCOL; ++cc) D.UZCINFIL(cc, l) = 0.0;
                    }
                    if (!steady) {
                        UZMASSBAL(D, G, l, h, hold, D.NCOLWET[static_cast<std::size_t>(l)], icalc, B.DELT,
                                  D.RCHLEAK8(l), D.ILKSAV != 0, IUNITGAGE, uzb);
                        balanced = true;
                    }
                }
                if (!steady) D.FLBTHOLD(l) = leak;
                if (steady && last && h < R(4)) {
                    // In a steady period the whole loss reaches the water
                    // table.
                    const double L = npass == 1 ? leak : D.RCHLEAK8(l);
                    uzrech = L;
                    D.SUZBUD(1) += static_cast<float>(B.DELT * L);
                    D.SUZBUD(3) += static_cast<float>(B.DELT * L);
                    D.SUZBUD(4) += static_cast<float>(L);
                    D.SUZBUD(6) += static_cast<float>(L);
                    D.SUZBUD(2) = 0.0f;
                    D.SUZBUD(5) = 0.0f;
                    R(21) = static_cast<float>(L);
                    R(22) = 0.0f;
                }
            }
            (void)uzrech;
            R(9) = static_cast<float>(O);
            R(10) = static_cast<float>(q);
            R(11) = static_cast<float>(leak);
            R(17) = static_cast<float>(dh);
            R(18) = static_cast<float>(grad);
            R(19) = static_cast<float>(h);
            if (l == D.NSTRM) network_end(D, l, lakes);
            double bleak = leak;
            if (last && balanced) {
                bleak = uzb.gwrate;
                buf(j, i, k) += bleak;
                ratin += uzb.gwin;
                ratout += uzb.gwout;
            } else if (last) {
                bleak = npass == 1 ? leak : D.RCHLEAK8(l);
                buf(j, i, k) += bleak;
                if (bleak > 0.0) {
                    ratin += bleak;
                } else {
                    ratout -= bleak;
                }
            }
            // The listing line of the reach.
            const bool unsat = D.IUNSAT == 1;
            const auto line = [&](bool with_head) {
                std::vector<fio::FValue> v{k, i, j, D.RCHINT(4, l), D.RCHINT(5, l), R(10), R(11), R(9),
                                           static_cast<float>(runof + runof2), static_cast<float>(ppt),
                                           static_cast<float>(et), R(15), static_cast<float>(depth), R(5), R(16)};
                const char* f = "(1X,I3,I5,I5,2I6,3X,1P,E11.4,1X,E11.4,2X,E11.4,3(1X,E10.3),1X,E12.5,4(1X,E10.3))";
                if (!unsat) {
                    v.emplace_back(static_cast<float>(grad));
                } else {
                    v.emplace_back(R(21));
                    v.emplace_back(R(22));
                    f = "(1X,I3,I5,I5,2I6,3X,1P,E11.4,1X,E11.4,2X,E11.4,3(1X,E10.3),1X,E12.5,5(1X,E10.3))";
                    if (with_head) {
                        v.emplace_back(static_cast<float>(h));
                        f = "(1X,I3,I5,I5,2I6,3X,1P,E11.4,1X,E11.4,2X,E11.4,3(1X,E10.3),1X,E12.5,6(1X,E10.3))";
                    }
                }
                return fmt(f, v);
            };
            if (!unsat || last) {
                if (list_iout) {
                    if (!head_iout) listing_header(IOUT, KPER, KSTP, unsat, false);
                    head_iout = true;
                    out(IOUT, line(false));
                }
                if (list_lst) {
                    const bool wh = unsat && D.ISFRLST != IOUT;
                    if (!head_lst) listing_header(D.ISFRLST, KPER, KSTP, unsat, wh);
                    head_lst = true;
                    out(D.ISFRLST, line(wh));
                }
            }
            if (ilksav == 2 && last) {
                const std::array<float, 1> auxv{static_cast<float>(D.RCHINT(6, l))};
                UBDSVB(D.ISFRCB, G.NUMCOL, G.NUMROW, j, i, k, static_cast<float>(bleak), auxv, naux, 1);
            }
            D.RCHFLWSAV(1, l) = static_cast<float>((q + O) / 2.0);
            D.RCHFLWSAV(2, l) = static_cast<float>((q + O) / 2.0);
            D.RCHFLWSAV(3, l) = static_cast<float>(leak);
            D.RCHFLWSAV(5, l) = static_cast<float>(q);
            if (D.IROUTOPT > 0) {
                R(15) = static_cast<float>(R(3) + rdepth);
                R(7) = static_cast<float>(rdepth);
                // A steady period hands its final flows to the routing of the
                // next transient period (the formulate step's copy lags an
                // outer iteration).
                if (steady) {
                    R(25) = static_cast<float>(O);
                    R(26) = static_cast<float>(q);
                }
            }
        }
        if (GWFSFRMODULE::gage_writer) GWFSFRMODULE::gage_writer(B.TOTIM - B.DELT + ks * plen, last, IUNITGAGE);
    }
    if (ilksav != 0 && D.IPRSEGOUT < 1) {
        out(IOUT, "");
        out(IOUT, "");
    }
    if (D.IUNSAT == 1 && B.IPRBUD > 0 && last_unsat) GWF2SFR7UZOT(KSTP, KPER);
    if (ilksav == 1) UBUDSV(KSTP, KPER, kSfrLeakLabel, D.ISFRCB, bufspan, G.NUMCOL, G.NUMROW, G.NLAY, IOUT);
    gwf2bas7::add_budget_entry(B, IOUT, static_cast<float>(ratin), static_cast<float>(ratout), kSfrLeakLabel);
    if (iqosav > 0) {
        buf.fill(0.0);
        for (int l = 1; l <= D.NSTRM; ++l) {
            const int k = D.RCHINT(1, l), i = D.RCHINT(2, l), j = D.RCHINT(3, l);
            buf(j, i, k) += D.RCHREAL(9, l);
            if (iqosav == 2) UBDSVA(-D.ISFRLST, G.NUMCOL, G.NUMROW, j, i, k, D.RCHREAL(9, l));
        }
        if (iqosav == 1) UBUDSV(KSTP, KPER, kSfrFlowLabel, -D.ISFRLST, bufspan, G.NUMCOL, G.NUMROW, G.NLAY, IOUT);
    }
}
