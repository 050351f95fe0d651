// The water side and the transport of one solute column over one step. The
// water side turns the handed-over contents and fluxes into inflows and
// outflows per compartment, with the ponding water on the surface as
// compartment 0, and an order in which every compartment follows the
// neighbours that feed it. The transport solves each compartment as a
// completely mixed cell whose water content changes linearly over the step,
// fed with the step-mean concentration of the cells upstream.
#include <algorithm>
#include <cmath>
#include <string>

#include "dekanto_data.hpp"
#include "fio_units.hpp"
#include "pvdx_util.hpp"

namespace dekanto {

namespace {

using postvdx::detail::fline;

void col_line(int unit, const std::string& l) {
    if (unit > 0 && fio::is_open(unit)) fio::write_line(unit, l);
}

void col_problem(int unit, int svat) { col_line(unit, fio::list_record({std::string(" Problem with SVAT = "), svat})); }

// Single-precision input of the cell solution: its millionths rounded as a
// single-precision number, then taken to double.
double col_t(float x) { return static_cast<double>(x * 1.0e6f) / 1.0e6; }

}  // namespace

void HYDROLO(int SVAT) {
    DEKANTOCOL_T& c = dekantocol();
    const int n = c.NUCPCOL;
    // 1. the ponding compartment
    c.DZ[0] = 0.1f;
    c.IPOND = (c.WAPNTT > 1.0e-4f || c.WAPNII > 1.0e-4f) ? 1 : 0;
    c.THETAI[0] = std::max(0.0f, c.WAPNII / 0.1f);
    c.THETAT[0] = std::max(0.0f, c.WAPNTT / 0.1f);
    // 2. runoff over its sources
    if (c.FLRU < 0.0f) {
        c.FLRUON = -c.FLRU;
        c.FLRUPR = c.FLRUPN = c.FLRUC1 = 0.0f;
    } else if (c.IPOND == 0 && std::fabs(c.FLRU) > 1.0e-5f) {
        c.FLRUON = 0.0f;
        c.FLRUPR = std::min(0.875f * c.FLRU, c.FLPR);
        c.FLRUC1 = c.FLRU - c.FLRUPR;
        c.FLRUPN = 0.0f;
    } else {
        c.FLRUON = 0.0f;
        c.FLRUPR = std::min(0.8f * c.FLRU, c.FLPR);
        c.FLRUPN = 0.75f * (c.FLRU - c.FLRUPR);
        c.FLRUC1 = 0.25f * (c.FLRU - c.FLRUPR);
    }
    // 3. whole-profile balance
    float fltrto = 0.0f, wastto = 0.0f;
    float fldto[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // A system without flux adds +0 to its +0 total and nothing to the
    // lateral sums (each at least +0): it is left out.
    const int ns = 5 - std::clamp(c.NSYSIDLE, 0, 5);
    for (int j = 1; j <= n; ++j) {
        fltrto += c.FLTR[j];
        for (int s = 0; s < ns; ++s) fldto[s] += c.FLD[s][j];
        wastto += (c.THETAT[j] - c.THETAI[j]) * c.DZ[j];
    }
    const float badv = c.FLPR - c.FLEVSO - c.FLEVIC - c.FLEVPN - fltrto - c.FLRU - fldto[0] - fldto[1] - fldto[2] -
                       fldto[3] - fldto[4] - c.FLABHY[n + 1] - wastto / c.DT - (c.WAPNTT - c.WAPNII) / c.DT;
    if (std::fabs(badv) >= 2.0e-4f) {
        col_problem(c.MSGUNIT, SVAT);
        const std::pair<const char*, float> rows[] = {
            {" FLPR               = ", c.FLPR},       {"-FLEVSO             = ", -c.FLEVSO},
            {"-FLEVIC             = ", -c.FLEVIC},    {"-FLEVPN             = ", -c.FLEVPN},
            {"-FLTRTO             = ", -fltrto},      {"-FLRU               = ", -c.FLRU},
            {"-FLD1TO             = ", -fldto[0]},    {"-FLD2TO             = ", -fldto[1]},
            {"-FLD3TO             = ", -fldto[2]},    {"-FLD4TO             = ", -fldto[3]},
            {"-FLD5TO             = ", -fldto[4]},    {"-FLABHY(NUCP+1))    = ", -c.FLABHY[n + 1]},
            {"-WASTTO/DT          = ", -wastto / c.DT}, {"-(WAPNTT-WAPNII)/DT = ", -(c.WAPNTT - c.WAPNII) / c.DT},
            {" BADV               = ", badv}};
        for (const auto& [label, v] : rows) col_line(c.MSGUNIT, label + fline("(F15.7)", {v}));
        postvdx::detail::pcon_all(fio::list_record({std::string("INPHYDRT"),
                                                    std::string("Deviation in water balance for whole profile"),
                                                    std::string("Time cumulative"), c.TITO, std::string("(d)"),
                                                    std::string("Balance deviation"), 1000.0f * badv,
                                                    std::string("(mm/day)"), std::string(" "), c.DT,
                                                    std::string(" ")}));
        ERRHANDL(c.MSGUNIT, c.MSGSW, 3, "INPHYDRT", "Deviation in water balance for whole profile",
                 {"Time cumulative", c.TITO, "(d)"}, {"Balance deviation", 1000.0f * badv, "(mm/day)"},
                 {" ", c.DT, " "});
        if (c.MSGUNIT > 0 && fio::is_open(c.MSGUNIT)) fio::unit(c.MSGUNIT).flush();
    }
    // 4. boundary fluxes; the top of compartment 1 closes its balance, and
    // the top of the ponding water closes the ponding's. Soil evaporation
    // leaves compartment 1 and the evaporation of ponded (and, without an
    // interception store of its own, intercepted) water leaves the ponding,
    // each without salt: water that evaporates from the ponding has entered
    // it, so it is part of what enters through its top.
    Col& fl = c.FLABHY;  // entries 2..n+1 as handed over
    // Entries 0..n+1 are all set below before any is read; the rest of the
    // work area is never touched.
    std::array<float, kColCap + 1> flab;
    for (int j = 1; j <= n + 1; ++j) flab[static_cast<std::size_t>(j)] = fl[static_cast<std::size_t>(j)];
    flab[1] = flab[2] + c.FLRUC1 + c.FLEVSO + (c.THETAT[1] - c.THETAI[1]) * c.DZ[1] / c.DT + c.FLD[0][1] +
              c.FLD[1][1] + c.FLD[2][1] + c.FLD[3][1] + c.FLD[4][1] + c.FLTR[1];
    flab[0] = flab[1] + c.FLRUPN + c.FLEVPN + (c.THETAT[0] - c.THETAI[0]) * c.DZ[0] / c.DT;
    // 5. inflows and outflows. Water that leaves the first computed
    // compartment upward leaves the column at the surface, where all that
    // goes is evaporation (runoff is taken apart above): it takes no salt,
    // and is no outflow of the transport.
    const int f = 1 - c.IPOND;
    for (int j = 0; j <= n; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        c.QINTOP[i] = std::max(0.0f, flab[i]);
        c.QINBOT[i] = std::max(0.0f, -flab[i + 1]);
        // The lateral sums are taken in registers and stored once.
        float lat = 0.0f, out = std::max(0.0f, flab[i + 1]);
        if (j != f) out += std::max(0.0f, -flab[i]);
        if (j > 0) {
            for (int s = 0; s < ns; ++s) lat += std::max(0.0f, -c.FLD[static_cast<std::size_t>(s)][i]);
            for (int s = 0; s < ns; ++s) out += std::max(0.0f, c.FLD[static_cast<std::size_t>(s)][i]);
        }
        c.QINLAT[i] = lat;
        c.QOUT[i] = out;
    }
    c.QOUT[0] += c.FLRUPN;
    c.QOUT[1] += c.FLRUC1;
    // 6. order of computation: runs fed from below from their lowest member up
    int w = f, cnt = f;
    while (w <= n) {
        while (c.QINBOT[static_cast<std::size_t>(w)] <= 0.0f && w < n) {
            c.ICOMPORD[static_cast<std::size_t>(w)] = cnt;
            ++w;
            ++cnt;
        }
        int u = w;
        while (c.QINBOT[static_cast<std::size_t>(u)] > 0.0f && u < n) ++u;
        for (int i = 0; i <= u - w; ++i) c.ICOMPORD[static_cast<std::size_t>(u - i)] = cnt + i;
        cnt += u - w + 1;
        w = u + 1;
    }
    // 7. top boundary: what arrives less what evaporates from the canopy and
    // runs off at once enters the ponding
    const float dtop = c.FLPR - c.FLEVIC - c.FLRUPR - flab[0];
    if (std::fabs(dtop) >= 2.0e-4f) {
        col_problem(c.MSGUNIT, SVAT);
        ERRHANDL(c.MSGUNIT, c.MSGSW, 3, "CONVHYDR", "Deviation in water balance across top boundary",
                 {"Time cumulative", c.TITO, "(d)"}, {"Deviation", 1000.0f * dtop, "(mm/d)"}, {" ", c.DT, " "});
    }
    // 8. every compartment
    for (int j = 0; j <= n; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        float d = c.QINTOP[i] + c.QINBOT[i] + c.QINLAT[i] - c.FLTR[i] - c.QOUT[i] -
                  (c.THETAT[i] - c.THETAI[i]) * c.DZ[i] / c.DT;
        if (j == 0) d -= c.FLEVPN;
        if (j == 1) d -= c.FLEVSO;
        if (j == f) d -= std::max(0.0f, -flab[i]);
        if (std::fabs(d) < 1.0e-5f) continue;
        col_problem(c.MSGUNIT, SVAT);
        ERRHANDL(c.MSGUNIT, c.MSGSW, std::fabs(d) >= 2.0e-4f ? 3 : 2, "CONVHYDR",
                 "Deviation in water balance per compartment", {"Time cumulative", c.TITO, "(d)"},
                 {"Compartment nr", static_cast<float>(j), "(-)"}, {"Deviation", 1000.0f * d, "(mm/d) "});
    }
}

void SOLVE_CELL(double C0, double TS, double TE, double DT, double VOUT, double U, double& MEAN, double& END) {
    double S = (TE - TS) / DT;
    if (std::fabs(S) < 1.0e-8) S = 0.0;
    double V = VOUT + S;
    if (std::fabs(V) < 1.0e-8) V = 0.0;
    int sol = 0;
    if (S == 0.0 && V == 0.0)
        sol = 5;
    else if (S == 0.0)
        sol = 3;
    else if (V == 0.0)
        sol = 4;
    else
        sol = std::fabs(S - V) <= 1.0e-8 ? 2 : 1;
    const bool s12 = sol == 1 || sol == 2;
    // A compartment dry at both ends of the step has no water to dilute in:
    // it passes on the concentration of what flows through it.
    if (TS <= 1.0e-6 && TE <= 1.0e-6) {
        MEAN = V != 0.0 ? U / V : C0;
        END = MEAN;
        return;
    }
    if (s12 && TE <= 1.0e-6 && TS > 1.0e-6) {
        // All the salt leaves with the outflow. Without outflow the water
        // vanishes by evaporation alone and leaves its salt behind, which
        // the column step gives to the soil below; the mean then carries
        // nothing anywhere.
        END = 0.0;
        MEAN = V != S ? (U - C0 * S) / (V - S) : C0;
        return;
    }
    if (s12 && TS <= 1.0e-6 && TE > 1.0e-6) {
        END = MEAN = U / V;
        return;
    }
    if (sol == 4 && TE <= 1.0e-6 && TS > 1.0e-6) {
        END = 0.0;
        MEAN = C0 - U / S;
        return;
    }
    if (sol == 4 && TS <= 1.0e-6 && TE > 1.0e-6) {
        END = MEAN = U / S;
        return;
    }
    if (sol <= 3 && std::fabs(C0 * V - U) <= 1.0e-20) {
        END = MEAN = C0;
        return;
    }
    const double K0 = TS;
    const double R = (K0 + S * DT) / K0;
    double a = 0.0, e = 0.0, b = 0.0, g = 0.0;
    switch (sol) {
        case 1:
            a = std::pow(R, -V / S);
            e = (1.0 - a) / V;
            b = (std::pow(R, (S - V) / S) - 1.0) * K0 / (DT * (S - V));
            g = (1.0 - b) / V;
            break;
        case 2:
            a = std::pow(R, -V / S);
            e = (1.0 - a) / V;
            b = std::log(R) * K0 / (S * DT);
            g = (1.0 - b) / V;
            break;
        case 3:
            a = std::exp(-V * DT / K0);
            e = (1.0 - a) / V;
            b = (1.0 - a) / (V * DT / K0);
            g = (1.0 - b) / V;
            break;
        case 4:
            a = 1.0;
            e = std::log(R) / S;
            b = 1.0;
            g = (K0 + S * DT) * e / (S * DT) - 1.0 / S;
            break;
        default:
            a = 1.0;
            e = DT / K0;
            b = 1.0;
            g = 0.5 * DT / K0;
            break;
    }
    END = a * C0 + e * U;
    MEAN = b * C0 + g * U;
}

int TRANSPORT(int SVAT, int& FAILED_AT) {
    DEKANTOCOL_T& c = dekantocol();
    const int n = c.NUCPCOL;
    const int f = 1 - c.IPOND;
    FAILED_AT = 0;
    // A compartment not computed yet passes 0 to its neighbour; only
    // entries 0..n+1 are ever read.
    std::array<float, kColCap + 1> cabove, cbelow;
    std::fill(cabove.begin(), cabove.begin() + (n + 2), 0.0f);
    std::fill(cbelow.begin(), cbelow.begin() + (n + 2), 0.0f);
    for (int j = 0; j <= n; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        c.AVCO[i] = c.RSCO[i] = 0.0f;
    }
    const std::size_t nb = static_cast<std::size_t>(n + 1);
    c.AVCO[nb] = cbelow[nb] = c.CONCBOT;
    cabove[static_cast<std::size_t>(f)] = c.CONCTOP;
    const double dt = col_t(c.DT);
    for (int p = f; p <= n; ++p) {
        const int k = c.ICOMPORD[static_cast<std::size_t>(p)];
        const std::size_t i = static_cast<std::size_t>(k);
        const double dz = col_t(c.DZ[i]);
        const double vout = col_t(c.QOUT[i]) / dz + col_t(c.FTRCON[i]) * col_t(c.FLTR[i]) / dz;
        const double U = col_t(c.QINBOT[i]) * col_t(cbelow[i + 1]) / dz + col_t(c.QINTOP[i]) * col_t(cabove[i]) / dz +
                         col_t(c.QINLAT[i]) * col_t(c.CONCINF) / dz;
        double mean = 0.0, end = 0.0;
        SOLVE_CELL(col_t(c.COINI[i]), col_t(c.THETAI[i]), col_t(c.THETAT[i]), dt, vout, U, mean, end);
        float fmean = static_cast<float>(mean), fend = static_cast<float>(end);
        if (fmean < 0.0f || fend < 0.0f) {
            col_line(c.MSGUNIT, " subr. TRANSPORT: negative concentration");
            col_line(c.MSGUNIT, fline("('    TITO=',F10.0,' LN=',I5,' AVCO(LN)=',E10.3,' RSCO(LN)=',E10.3)",
                                      {c.TITO, k, fmean, fend}));
            if (fmean < -1.0e-10f) {
                col_line(c.MSGUNIT, "    therefore simulation interrupted !");
                col_line(c.MSGUNIT, " **** simulation interrupted, verify file MESSAGE.OUT **");
                FAILED_AT = k;
                return 1220;
            }
            col_line(c.MSGUNIT, "   average and end concentration set to 0");
            fmean = fend = 0.0f;
        }
        c.RSCO[i] = fend;
        c.AVCO[i] = fmean;
        cabove[i + 1] = fmean;
        cbelow[i] = fmean;
    }
    // Salt amounts and the balance of every computed compartment.
    for (int k = f; k <= n; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        float ca = 0.0f, cb = 0.0f;
        if (k == f) {
            ca = c.CONCTOP;
            cb = c.AVCO[i + 1];
        } else if (k == n) {
            ca = c.AVCO[i - 1];
            cb = c.CONCBOT;
        } else {
            ca = c.AVCO[i - 1];
            cb = c.AVCO[i + 1];
        }
        c.AMIN[i] = (ca * c.QINTOP[i] + cb * c.QINBOT[i] + c.CONCINF * c.QINLAT[i]) * c.DT;
        c.AMOUT[i] = c.DT * c.AVCO[i] * (c.FTRCON[i] * c.FLTR[i] + c.QOUT[i]);
    }
    for (int k = f; k <= n; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        const float bapd = 0.0f;
        const float batr = c.AMOUT[i] - c.AMIN[i] + (c.RSCO[i] * c.THETAT[i] - c.COINI[i] * c.THETAI[i]) * c.DZ[i];
        if (!((std::fabs(bapd) > 1.0e-30f || std::fabs(batr) >= 1.0e-30f))) continue;
        if (std::fabs(bapd - batr) / std::max(std::fabs(bapd), std::fabs(batr)) <= 0.05f) continue;
        if (std::fabs(batr - bapd) <= 0.1f) continue;
        col_problem(c.MSGUNIT, SVAT);
        col_line(c.MSGUNIT, fline("(' subr. TRANSPORT: deviation in massbalance >',F3.1,' %')", {5.0f}));
        col_line(c.MSGUNIT, fline("('    TITO =',F10.0,' LN =',I5,'  BAPD =',F15.6,' BATR =',F15.6)",
                                  {c.TITO, k, bapd, batr}));
        col_line(c.MSGUNIT, "    (BAPD = processes, BATR = transp.+storage)");
    }
    return 0;
}

}  // namespace dekanto
