#include "vdx1unsa.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "fio_units.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1gwln.hpp"
#include "vdx1stor.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"
#include "vdx1wc2pf.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

void progress_line(int LU, const char* TEXT, int WIDTH, int N) {
    const std::string fmt = "(A" + std::to_string(WIDTH) + ",I8)";
    std::string text(TEXT);
    // An A edit of a longer text keeps its first WIDTH characters.
    if (static_cast<int>(text.size()) > WIDTH) text.resize(static_cast<std::size_t>(WIDTH));
    fmt_unit(LU, fmt, {text, N}, true);
    if (VUV7MPIMASTERWRITE()) fmt_con(fmt, {text, N});
}

namespace {

constexpr int NPOS = 53;  // pressure positions -10 .. 42

void position_msg(int k, int b, float prz, int iprz, float fiprz) {
    fmt_unit(tvkctrl().LUNINFOSVAT,
             "(' Error table position pressure head vdx1unsa',/,',k=',I10,',b=',I2,',prz=',E15.7,',iprz=',I5,"
             "',fiprz=',E15.7)",
             {k, b, prz, iprz, fiprz}, true);
}

}  // namespace

void VDX1UNSA(float DTGWR, int LU, int& IERR) {
    IERR = 0;
    progress_line(LU, " vdx1unsa_begin, k =", 19, 1);
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    const int nuk = t.NUK, nbox = u.NBOX, nlip = u.IPMIN, nuip = u.IPMAX, nuig = u.IGMAX;
    const float dt = DTGWR;
    if (nlip < -10 || nuip > 42) {
        con_line(ld("Pressure positions of the storage tables outside -10..42"));
        KILL_PROCESS(-1);
    }
    for (int k = 1; k <= nuk; ++k) v.LRZPF(k) = 0;

    // Working values of one SVAT's boxes.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::array<float, NPOS>> T(static_cast<std::size_t>(nbox + 1));
    std::vector<float> lold(static_cast<std::size_t>(nbox + 1)), lx(static_cast<std::size_t>(nbox + 1));
    std::vector<char> fc1(static_cast<std::size_t>(nbox + 1)), fc2(fc1), fc3(fc1), lcrack(fc1);

    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        const int s = v.ISOILSV(k), ts = v.CNPSV(k);
        if (s < 1 || s > u.NSPU || ts < 1 || ts > u.NCNPTB) {
            con_line(ld("Soil unit or profile out of range, k=" + std::to_string(t.EK(k))));
            KILL_PROCESS(-1);
        }
        if (v.IGW(k) < nuig) {
            if (v.IGW(k) < -1) {
                v.IGWC(k) = -1;
                v.FIGWC(k) = 0.0f;
            } else {
                v.IGWC(k) = v.IGW(k);
                v.FIGWC(k) = v.FIGW(k);
            }
        } else {
            v.IGWC(k) = nuig - 1;
            v.FIGWC(k) = 1.0f;
        }
        const int igc = v.IGWC(k), igw = std::clamp(v.IGW(k), -2, nuig);
        const float figc = v.FIGWC(k), dpgw = v.DPGWSV(k), dprz = v.RZDPRVSV(k);
        const float qinfcc = v.QINFCCDTGW(k), sclk = v.USCLKSV(k), sclb = v.USCLTHSV(k);
        std::fill(fc1.begin(), fc1.end(), 0);
        std::fill(fc2.begin(), fc2.end(), 0);
        std::fill(fc3.begin(), fc3.end(), 0);

        for (int b = 1; b <= nbox; ++b) {
            const auto bi = static_cast<std::size_t>(b);
            const float zt = -box_bottom(k, b - 1), zb = -box_bottom(k, b);
            if (zt >= dpgw) {
                v.QM(b, k) = 0.0f;
                v.QMCC(b, k) = 0.0f;
                if (b <= 2) v.LRZDRY(k) = 0;
            } else {
                fc1[bi] = u.DPCCIN(s) > zb;
                if (b == 1 && zt < u.DPCCIN(s) && u.DPCCIN(s) <= zb) {
                    con_line(ld("Crack produced within root zone not enabled"));
                    IERR = -1;
                    return;
                }
                fc2[bi] = b == 1 && qinfcc > 0.0f;
                fc3[bi] = (u.DPCC(s) > 0.0f && u.DPCC(s) <= zb) || dpgw <= zb;
                lcrack[bi] = fc1[bi] || fc2[bi] || (fc3[bi] && u.DPCC(s) < dpgw);
                const bool joined = b == 2 && v.LRZDRY(k) != 0;

                auto& tb = T[bi];
                tb.fill(nan);
                auto F = [&](int ig, int ip) {
                    return joined ? SIGMA12TBFU(k, ig, ip, ts, dt, lcrack[bi] != 0)
                                  : SIGMABTBFU(b, k, ig, ip, ts, dt, lcrack[bi] != 0);
                };
                auto Tv = [&](int ip) {
                    float& c = tb[static_cast<std::size_t>(ip + 10)];
                    if (std::isnan(c)) {
                        const float f0 = F(igc, ip), f1 = F(igc + 1, ip);
                        c = f0 + figc * (f1 - f0);
                    }
                    return c;
                };

                lold[bi] = v.SSD(b, k);
                int ip0 = 0;
                float fdum = 0.0f;
                VDX1PFTB(v.PHRZ(b, k), ip0, fdum);
                const float lsb = Tv(ip0);
                if (b == 1) lx[bi] = lold[1] + v.RECHASL(k) * dt;
                else if (joined) lx[bi] = lold[1] + lold[2] + v.RECHASL(k) * dt;
                else lx[bi] = lold[bi] - v.QM(b - 1, k) * dt;
                if (!fc3[bi]) {
                    v.QMCC(b, k) = b == 1 ? -qinfcc : v.QMCC(b - 1, k);
                } else {
                    if (b == 1) lx[1] += qinfcc * dt;
                    else lx[bi] -= v.QMCC(b - 1, k) * dt;
                    v.QMCC(b, k) = 0.0f;
                }

                // Pressure position whose storage is the target.
                if (std::fabs(lx[bi] - lsb) > 1e-6f) {
                    const int d = lsb < lx[bi] ? -1 : 1;
                    int lip = std::max(nlip, ip0 + d);
                    int& iprz = v.IPRZ(b, k);
                    float& fiprz = v.FIPRZ(b, k);
                    iprz = std::min(lip, lip - d);
                    fiprz = 0.0f;
                    for (;;) {
                        const int i0 = iprz;
                        const float t0 = Tv(i0), t1 = Tv(i0 + 1);
                        if (t0 >= lx[bi] && lx[bi] >= t1) {
                            if (std::fabs(t1 - t0) <= 1e-6f) {
                                if (i0 <= nuip - 2) iprz = i0 + 1;
                                fiprz = 0.0f;
                            } else {
                                fiprz = (lx[bi] - t0) / (t1 - t0);
                                if (fiprz > 1.01f || fiprz < -0.01f) position_msg(k, b, v.PHRZ(b, k), iprz, fiprz);
                                fiprz = std::clamp(fiprz, 0.0f, 1.0f);
                            }
                            break;
                        }
                        const int i = std::min(lip, lip + d);
                        lip += d;
                        if (i >= nuip) {
                            iprz = nuip - 1;
                            fiprz = 1.0f;
                            break;
                        }
                        if (i < nlip) {
                            iprz = nlip;
                            fiprz = 0.0f;
                            v.PHRZ(b, k) = 0.5f * dprz - dpgw;
                            VDX1PFTB(v.PHRZ(b, k), iprz, fiprz);
                            break;
                        }
                        iprz = i;
                    }
                    v.PHRZ(b, k) = VDX1PHPOS(iprz, fiprz);
                }
                if (joined) {
                    v.IPRZ(1, k) = v.IPRZ(2, k);
                    v.FIPRZ(1, k) = v.FIPRZ(2, k);
                    v.PHRZ(1, k) = v.PHRZ(2, k);
                }

                // Storages and bottom fluxes of the boxes just moved.
                for (int bb = joined ? 1 : b; bb <= b; ++bb) {
                    const auto bbi = static_cast<std::size_t>(bb);
                    const int ip = v.IPRZ(bb, k);
                    const float f = v.FIPRZ(bb, k);
                    auto Tb = [&](int i) {
                        const float s0 = u.STORBTB(bb, igc, i, ts), s1 = u.STORBTB(bb, igc + 1, i, ts);
                        return s0 + figc * (s1 - s0);
                    };
                    v.SSD(bb, k) = (Tb(ip) + f * (Tb(ip + 1) - Tb(ip))) * sclb;
                    float& qm = v.QM(bb, k);
                    if (bb == 1)
                        qm = (v.SSD(1, k) - lold[1]) / dt - v.RECHASL(k) - (qinfcc + v.QMCC(1, k));
                    else
                        qm = v.QM(bb - 1, k) + v.QMCC(bb - 1, k) - v.QMCC(bb, k) + (v.SSD(bb, k) - lold[bbi]) / dt;
                    // The box below cannot take more than it can hold.
                    if (qm < 0.0f && bb < nbox) {
                        const float qmin =
                            v.SSD(bb + 1, k) / dt + u.QNETTB(igw, nlip, ts) * sclk + u.QSS2TB(igw, nlip, ts);
                        if (qmin > qm) {
                            v.SSD(bb, k) += (qmin - qm) * dt;
                            qm = qmin;
                            v.LRZPF(k) = 1;
                        }
                    }
                    float qc = 0.0f;
                    if (fc2[bbi] && !fc3[bbi]) {
                        const float c0 = u.QSS2TB(igw, ip, ts), c1 = u.QSS2TB(igw, ip + 1, ts);
                        qc = c0 + f * (c1 - c0);
                        if (qc < 0.0f && qm > qc) {
                            con_line(ld("Error crack flow"));
                            IERR = -1;
                            return;
                        }
                        qm -= qc;
                    }
                    v.QMCC(bb, k) += qc;
                }
            }
            if (b == 1) v.LRZDRY(k) = (nbox >= 2 && v.PHRZ(1, k) < v.PHRZ(2, k)) || u.DPBOX2(s) < 1e-6f;
            if (!(v.FIPRZ(b, k) >= -0.01f && v.FIPRZ(b, k) <= 1.01f && v.IPRZ(b, k) >= nlip && v.IPRZ(b, k) < nuip))
                position_msg(k, b, v.PHRZ(b, k), v.IPRZ(b, k), v.FIPRZ(b, k));
        }
        v.RECHASL(k) += qinfcc;
    }

    VDX1WC2PF(1, IERR);
    if (IERR != 0) return;

    // The box states changed: the column storages below the surface are
    // stale. Rows at and above the surface hold only the ponded depth.
    for (int k = 1; k <= nuk; ++k) {
        for (int g = 1; g <= nuig; ++g) v.SGWLN(g, k) = 0.0f;
        if (vdx1var().ISVACT(k) > 0) VDX1SGWLNKIG(k, nuig);
    }
    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        v.SGWLNGW(k) = sgwln_at(k, v.IGW(k), v.FIGW(k));
        v.DSGWLN(k) = v.SGWLNGW(k) - v.SBOXTOT_OLD(k);
        if (vdx1var().GWCPL(k) != 0 && v.FRLAY1(k) <= 0.0f) {
            v.SGWLNGRVF(k) = sgwln_at(k, v.IGWGRVF(k), v.FIGWGRVF(k));
            v.QSIMCORRGVDTGW(k) = v.SGWLNGW(k) - v.SGWLNGRVF(k);
        } else {
            v.QSIMCORRGVDTGW(k) = 0.0f;
        }
    }
    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        v.QGWNET(k) = v.RECHASL(k) + v.QDRDTGW(k) - v.QSPGWDTGW(k) + v.QGRVF(k);
        v.SBOXTOT(k) = v.QGWNET(k) * dt + v.SBOXTOT_OLD(k);
    }
    VDX1GWINT(v.SBOXTOT, v.HGWIT, v.IGW, v.FIGW, nuk, vdx1var().ISVACT, true, IERR);
    if (IERR != 0) return;

    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) <= 0 || !(v.HGWGRVF_OLD(k) > -9998.0f)) continue;
        v.SC1_PREV2(k) = v.SC1_PREV(k);
        v.SC1_PREV(k) = v.SC1(k);
        const float dh = v.HGWIT(k) - v.HGWGRVF_OLD(k);
        if (std::fabs(dh) > 2.5e-4f) v.SC1(k) = (v.SBOXTOT(k) - v.SGWLNGRVF(k)) / dh;
        else v.SC1(k) = sgwln_slope(k, v.IGW(k));
        v.SC1(k) = std::clamp(v.SC1(k), 0.001f, 1.0f);
        v.SC1WB(k) = v.SC1LV(k) = v.SC1(k);
    }
    const int lus = tvkctrl().LUNINFOSVAT;
    if (lus > 0 && fio::is_open(lus)) fio::unit(lus).flush();
    progress_line(LU, " vdx1unsa_end,   k =", 19, nuk);
}

}  // namespace vdx
