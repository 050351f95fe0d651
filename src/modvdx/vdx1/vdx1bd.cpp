#include "vdx1bd.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "convt.hpp"
#include "fio_units.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1gwln.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"
#include "vdx1wc2pf.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

bool column_full_at_start(int k) {
    const VDX1VAR_T& v = vdx1var();
    return v.FRLAY1(k) <= 0.0f && v.HGWOLD(k) > v.SURFLSV(k);
}

float top_recharge(int k) {
    const VDX1VAR_T& v = vdx1var();
    const float out = v.TACTDTGW(k) + v.EBSDTGW(k);
    if (column_full_at_start(k)) return v.PNETDTGW(k) - v.EPDDTGW(k) + v.QRUNDTGW(k) - out;
    return std::max(v.QINFDTGW(k), 0.0f) - out;
}

void VDX1BD(int ISELSUZ, int& IERR) {
    IERR = 0;
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    TVKVAR_T& t = tvkvar();
    const TVKCTRL_T& c = tvkctrl();
    const int nuk = t.NUK, nxb = u.NBOX, nuig = u.IGMAX, nlip = u.IPMIN;
    const double dtgw = c.DTGW;
    const float dtgwr = static_cast<float>(c.DTGW);
    if (VUV7MPIMASTERWRITE()) fmt_con("(A19,I8)", {"vdx1bd_begin,   k =", 1});
    for (int k = 1; k <= nuk; ++k) v.LRZPF(k) = 0;
    auto active = [&](int k) { return vdx1var().ISVACT(k) == 1; };

    for (int k = 1; k <= nuk; ++k) {
        if (!active(k)) continue;
        if (v.IGW(k) < nuig) {
            v.IGWC(k) = v.IGW(k);
            v.FIGWC(k) = v.FIGW(k);
        } else {
            v.IGWC(k) = nuig - 1;
            v.FIGWC(k) = 1.0f;
        }
        if (std::fabs(v.SGWLN(v.IGWC(k), k)) < 1e-6f) VDX1SGWLNKIG(k, v.IGWC(k));
        if (v.IGWC(k) < nuig && std::fabs(v.SGWLN(v.IGWC(k) + 1, k)) < 1e-6f) VDX1SGWLNKIG(k, v.IGWC(k) + 1);
    }
    for (int k = 1; k <= nuk; ++k) {
        if (!active(k)) continue;
        for (int b = 1; b <= nxb; ++b) {
            const float s0 = SVGWLNFU(b, v.IGWC(k), k), s1 = SVGWLNFU(b, v.IGWC(k) + 1, k);
            v.SSD(b, k) = s0 + (s1 - s0) * v.FIGWC(k);
        }
    }
    for (int k = 1; k <= nuk; ++k) {
        if (!active(k)) continue;
        if (v.DPGWSV(k) > 0.0f) {
            v.SPONDGW(k) = 0.0f;
            // The full column took the step's ponding at the top: what is
            // left of it belongs to the column, which has now dropped below
            // the surface.
            if (column_full_at_start(k)) v.SPD(k) = 0.0f;
            v.SPONDTOP(k) = v.SPD(k);
            v.SRZ(k) = v.SSD(1, k);
        } else {
            v.SPONDGW(k) = -v.DPGWSV(k);
            if (v.FRLAY1(k) > 0.0f && vdx1var().GWCPL(k) != 0) {
                v.SPONDGW(k) += v.SPD(k);
                v.HGW(k) = v.SURFLSV(k) + v.SPONDGW(k);
                v.DPGWSV(k) = -v.SPONDGW(k);
                v.SSD(1, k) += v.SPD(k);
            }
            v.SPONDTOP(k) = 0.0f;
            v.SRZ(k) = v.SSD(1, k) - v.SPONDGW(k);
        }
        v.SPDMIC(k) = std::min(v.SPONDTOP(k) + v.SPONDGW(k), v.VXMU(k));
        v.SPDMAC(k) = v.SPONDTOP(k) + v.SPONDGW(k) - v.SPDMIC(k);
        if (nxb >= 2) {
            v.QM(nxb - 1, k) = static_cast<float>(v.QDRDTGW(k) - v.QSPGWDTGW(k) + v.QGRVF(k) -
                                                  (v.SSD(nxb, k) - v.SBOXOLD(nxb, k)) / dtgw);
            for (int b = nxb - 2; b >= 1; --b)
                v.QM(b, k) = static_cast<float>(v.QM(b + 1, k) - (v.SSD(b + 1, k) - v.SBOXOLD(b + 1, k)) / dtgw);
        }
        float ssd = 0.0f;
        for (int b = 1; b <= nxb; ++b) ssd += std::min(0.0f, v.SSD(b, k));
        v.SSDTOT(k) = ssd;
        if (ISELSUZ != 1) {
            v.SUZ(k) = -9999.0f;
        } else if (v.DPGWSV(k) <= 0.0f) {
            v.SUZ(k) = 0.0f;
        } else {
            const int s = v.ISOILSV(k), n = u.NTHLAY;
            if (!u.VTHCUM.allocated() || s < 1 || s > u.VTHCUM.extent(1)) {
                con_line(ld("No saturated storage table of soil unit " + std::to_string(s) + ", k=" +
                            std::to_string(t.EK(k))));
                KILL_PROCESS(-1);
            }
            float ssat = u.VTHCUM(s, n);
            float d = 0.0f;
            for (int j = 1; j <= n; ++j) {
                const float dz = u.DZTHLAY(j);
                if (d <= v.DPGWSV(k) && v.DPGWSV(k) <= d + dz) {
                    ssat = u.VTHCUM(s, j - 1) + (v.DPGWSV(k) - d) / dz * (u.VTHCUM(s, j) - u.VTHCUM(s, j - 1));
                    break;
                }
                d += dz;
            }
            v.SUZ(k) = ssat + v.SSDTOT(k);
        }
    }

    // Capillary rise into a root zone wetter than equilibrium goes back down.
    for (int k = 1; k <= nuk; ++k) {
        if (!active(k)) continue;
        v.IGWC(k) = std::max(0, v.IGWC(k));
        const int g = v.IGWC(k), ts = v.CNPSV(k);
        const float fg = v.FIGWC(k), scl = v.USCLTHSV(k);
        auto tab = [&](int b, int ip) {
            const float t0 = u.STORBTB(b, g, ip, ts), t1 = u.STORBTB(b, g + 1, ip, ts);
            return t0 + (t1 - t0) * fg;
        };
        auto wet = [&](int b) { return b <= nxb ? tab(b, nlip) * scl : 0.0f; };
        int ip = 0;
        float fp = 0.0f;
        VDX1PFTB(-v.DPGWSV(k) + 0.5f * v.RZDPRVSV(k), ip, fp);
        const float sa = tab(1, ip), sb = tab(1, ip + 1);
        const float seq = (sa + (sb - sa) * fp) * scl;
        const float q1 = v.QM(1, k);
        if (nxb >= 3 && q1 > 0.0f && seq < v.SSD(1, k) && v.RZDPRVSV(k) < v.DPGWSV(k)) {
            float ds = std::min(v.SSD(1, k) - seq, q1 * dtgwr);
            const float qn = static_cast<float>(q1 - ds / dtgw);
            if (std::fabs(v.RZDPRVSV(k) - v.DPRZOLD(k)) < 1e-6f && v.RECHASL(k) < 0.0f && qn + v.RECHASL(k) > 0.0f)
                ds += static_cast<float>((qn + v.RECHASL(k)) * dtgw);
            ds = std::min(ds, (wet(2) - v.SSD(2, k)) + (wet(3) - v.SSD(3, k)));
            v.SSD(1, k) -= ds;
            v.SSD(2, k) += ds;
            v.SRZ(k) = v.SSD(1, k);
            v.QM(1, k) = static_cast<float>(q1 - ds / dtgw);
            if (v.SSD(2, k) > wet(2)) {
                v.SSD(3, k) += v.SSD(2, k) - wet(2);
                v.SSD(2, k) = wet(2) - 1e-6f;
            }
        }
        if (nxb >= 2)
            v.QM(nxb, k) = static_cast<float>(v.QM(nxb - 1, k) + (v.SSD(nxb, k) - v.SBOXOLD(nxb, k)) / dtgw);
        v.LRZPF(k) = 1;
    }

    auto uni = [&](int k) { return vdx1var().ISVACT(k) > 0 && vdx1var().LPRZUNI.size() >= k && vdx1var().LPRZUNI(k) == 1 && nxb >= 2; };
    for (int k = 1; k <= nuk; ++k) {
        if (!uni(k)) continue;
        for (int b = 2; b <= nxb; ++b) {
            if (v.SSD(b, k) < 0.0f) {
                v.SSD(1, k) += v.SSD(b, k);
                v.SRZ(k) += v.SSD(b, k);
                v.SSD(b, k) = 0.0f;
                v.QM(b, k) = 0.0f;
            }
        }
        v.LRZPF(k) = 1;
        v.FIGW(k) = 1.0f;
        v.IGW(k) = nuig - 1;
        v.HGW(k) = -9999.0f;
        v.DPGWSV(k) = u.DPGWTB(nuig);
    }
    VDX1WC2PF(1, IERR);
    if (IERR != 0) return;
    for (int k = 1; k <= nuk; ++k)
        if (uni(k))
            for (int b = 2; b <= nxb; ++b) v.PHRZ(b, k) = 0.5f * v.RZDPRVSV(k) - v.DPGWSV(k);

    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        float tot = 0.0f;
        for (int b = 1; b <= nxb; ++b) tot += v.SSD(b, k);
        v.SBOXTOT(k) = tot;
        v.PRZ1(k) = v.PHRZ(1, k);
        // Changes over the step (new minus old, whatever the arrays' names).
        v.DECSICDTGW(k) = v.SIC(k) - v.SICOLDDTGW(k);
        v.DECSPDMACDTGW(k) = v.SPDMAC(k) - v.SPDMACOLDDTGW(k);
        v.DECSPDMICDTGW(k) = v.SPDMIC(k) - v.SPDMICOLDDTGW(k);
        v.DECSDTGW(1, k) = v.SRZ(k) - v.SRZ_OLD(k);
        for (int b = 2; b <= nxb; ++b) v.DECSDTGW(b, k) = v.SSD(b, k) - v.SBOXOLD(b, k);
        const double dsurf = static_cast<double>(v.DECSICDTGW(k)) + v.DECSPDMACDTGW(k) + v.DECSPDMICDTGW(k);
        v.QINFDTGW(k) = static_cast<float>((v.PGROSSDTGW(k) - v.EICDTGW(k) - v.EPDDTGW(k) + v.QRUNDTGW(k)) - dsurf / dtgw);
        if (c.DQGRVFDH_OPT == 1 && std::fabs(v.HGWGRVF(k) - v.HGWGRVF_OLD(k)) > 0.001f)
            v.DQGRVFDH(k) = std::min(0.0f, (v.QGRVF(k) - v.QGRVFOLD(k)) / (v.HGWGRVF(k) - v.HGWGRVF_OLD(k)));
        else
            v.DQGRVFDH(k) = 0.0f;

        v.DECSICPER(k) += v.DECSICDTGW(k);
        v.DECSPDMACPER(k) += v.DECSPDMACDTGW(k);
        v.DECSPDMICPER(k) += v.DECSPDMICDTGW(k);
        for (int b = 1; b <= nxb; ++b) {
            v.DECSPER(b, k) += v.DECSDTGW(b, k);
            v.QMPER(b, k) += v.QM(b, k) * dtgw;
            v.QMCCPER(b, k) += v.QMCC(b, k) * dtgw;
        }
        struct Sum {
            vesk::Array<double, 1>* per;
            const vesk::Array<float, 1>* step;
        };
        for (const Sum& s : {Sum{&v.PGROSSPER, &v.PGROSSDTGW}, Sum{&v.PGWPER, &v.PGWDTGW}, Sum{&v.PSWPER, &v.PSWDTGW},
                             Sum{&v.ESPPER, &v.ESPDTGW}, Sum{&v.EICPER, &v.EICDTGW}, Sum{&v.EPDPER, &v.EPDDTGW},
                             Sum{&v.PNETPER, &v.PNETDTGW}, Sum{&v.EBSPOTPER, &v.EBSPOTDTGW},
                             Sum{&v.TPOTPER, &v.TPOTDTGW}, Sum{&v.ETREFPER, &v.ETREFDTGW}, Sum{&v.EBSPER, &v.EBSDTGW},
                             Sum{&v.TACTPER, &v.TACTDTGW}, Sum{&v.QRUNPER, &v.QRUNDTGW},
                             Sum{&v.QSPGWPER, &v.QSPGWDTGW}, Sum{&v.QGRVFPER, &v.QGRVF}, Sum{&v.PMPER, &v.PMDTGW},
                             Sum{&v.PSSWDEMPER, &v.PSSWDEMDTGW}, Sum{&v.TRELPER, &v.TREL},
                             Sum{&v.TRELDRYPER, &v.TRELDRY}, Sum{&v.TRELWETPER, &v.TRELWET},
                             Sum{&v.TRELSALTPER, &v.TRELSALT}, Sum{&v.QINFPER, &v.QINFDTGW},
                             Sum{&v.QPFMPER, &v.QPFM}, Sum{&v.RECHASLPER, &v.RECHASL}, Sum{&v.QDRVKPER, &v.QDRVKDTGW},
                             Sum{&v.QDRPER, &v.QDRDTGW}, Sum{&v.QSIMPER, &v.QSIMDTGW}, Sum{&v.QDRMODPER, &v.QDRMODDTGW},
                             Sum{&v.QDRMODMAXPER, &v.QDRMODMAXDTGW}, Sum{&v.QSUBKPER, &v.QSUBKDTGW},
                             Sum{&v.QSUBIKCPER, &v.QSUBIKCDTGW}, Sum{&v.RADPER, &v.RADGWSV}, Sum{&v.RNTPER, &v.RNTGWSV},
                             Sum{&v.HGPER, &v.HGDTGW}, Sum{&v.NRELPER, &v.NRELGWSV}, Sum{&v.HUMPER, &v.HUMGWSV},
                             Sum{&v.WINDPER, &v.WINDGWSV}})
            (*s.per)(k) += (*s.step)(k) * dtgw;
        for (const Sum& s : {Sum{&v.PGROSS_PVDX, &v.PGROSSDTGW}, Sum{&v.PSGW_PVDX, &v.PGWDTGW},
                             Sum{&v.PSSW_PVDX, &v.PSWDTGW}, Sum{&v.ESP_PVDX, &v.ESPDTGW}, Sum{&v.EIC_PVDX, &v.EICDTGW},
                             Sum{&v.EPD_PVDX, &v.EPDDTGW}, Sum{&v.PNET_PVDX, &v.PNETDTGW},
                             Sum{&v.EBSPOT_PVDX, &v.EBSPOTDTGW}, Sum{&v.TPOT_PVDX, &v.TPOTDTGW},
                             Sum{&v.ETREF_PVDX, &v.ETREFDTGW}, Sum{&v.EBS_PVDX, &v.EBSDTGW},
                             Sum{&v.TACT_PVDX, &v.TACTDTGW}, Sum{&v.QRUN_PVDX, &v.QRUNDTGW},
                             Sum{&v.QSPGW_PVDX, &v.QSPGWDTGW}, Sum{&v.QGRVF_PVDX, &v.QGRVF}})
            (*s.per)(k) += (*s.step)(k) * dtgw;
        v.QINFCCPER(k) += v.QINFCCDTGW(k) * dtgwr;
        if (v.TEMPGWSV(k) <= -9998.0f) {
            v.TEMPCPER(k) = v.TEMPC_PVDX(k) = -9999.0;
        } else {
            v.TEMPCPER(k) += v.TEMPGWSV(k) * dtgw;
            v.TEMPC_PVDX(k) += v.TEMPGWSV(k) * dtgw;
        }
        // Per drainage system, both directions' step volumes into their sums.
        if (t.DRNVOLOUT.allocated())
            for (int sy = 1; sy <= 5; ++sy) {
                t.DRNCUMOUT(k, sy, 1) += t.DRNVOLOUT(k, sy, 1) * dtgw;
                t.DRNCUMIN(k, sy, 1) += t.DRNVOLIN(k, sy, 1) * dtgw;
                t.DRNPVDXOUT(k, sy, 1) += t.DRNVOLOUT(k, sy, 1) * dtgw;
                t.DRNPVDXIN(k, sy, 1) += t.DRNVOLIN(k, sy, 1) * dtgw;
            }
        if (t.DRNPVDXOUT.allocated() && c.SUBIRRIGATION_MDL == 1)
            t.DRNPVDXOUT(k, 2, 1) += static_cast<double>(v.QDRDTGW(k)) * v.AREASV(k) * dtgw;
        if (c.VEGETATION_MDL > 1) {
            v.TPOT_DAY(k) += v.TPOTDTGW(k) * dtgwr;
            v.TACT_DAY(k) += v.TACTDTGW(k) * dtgwr;
            v.TREL_DAY(k) += v.TREL(k) * dtgwr;
            v.TRELDRY_DAY(k) += v.TRELDRY(k) * dtgwr;
            v.TRELWET_DAY(k) += v.TRELWET(k) * dtgwr;
            v.TRELSALT_DAY(k) += v.TRELSALT(k) * dtgwr;
        }
        double vcr = (dsurf + v.DECSDTGW(1, k)) -
                     (static_cast<double>(v.QRUNDTGW(k)) + v.QDRDTGW(k) - v.QSPGWDTGW(k) + v.QGRVF(k)) * dtgw +
                     (static_cast<double>(v.EICDTGW(k)) + v.EPDDTGW(k) + v.TACTDTGW(k) + v.EBSDTGW(k)) * dtgw -
                     static_cast<double>(v.PGROSSDTGW(k)) * dtgw;
        float boxes = 0.0f;
        for (int b = 2; b <= nxb; ++b) boxes += v.DECSDTGW(b, k);
        v.VCRDTGW(k) = static_cast<float>(vcr + boxes);
        v.VCRPER(k) += v.VCRDTGW(k);
        v.QSIMCORRGVPER(k) += v.QSIMCORRGVDTGW(k);
    }

    float vmax = -1e6f, vmin = 1e6f;
    int kmax = 0, kmin = 0;
    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        if (v.VCRDTGW(k) > vmax) {
            vmax = v.VCRDTGW(k);
            kmax = k;
        }
        if (v.VCRDTGW(k) < vmin) {
            vmin = v.VCRDTGW(k);
            kmin = k;
        }
    }
    double td = 0.0, tiac = c.TIAC;
    int yr = 0;
    CONVT(2, td, yr, tiac);
    const int lus = c.LUNINFOSVAT;
    fmt_unit(lus, "(' td = ',F6.2,' yr = ',I4,'   max. water loss,     vcr(',I7,')=',F10.5,' m3/m2')",
             {td, yr, kmin, vmin});
    fmt_unit(lus, "(' td = ',F6.2,' yr = ',I4,'   max. water creation, vcr(',I7,')=',F10.5,' m3/m2')",
             {td, yr, kmax, vmax}, true);
    VUV7MPIBARRIER();
    if (VUV7MPIMASTERWRITE()) fmt_con("(' max. water loss,     vcr(',I7,')=',F10.5,' m3/m2')", {kmin, vmin});
    VUV7MPIWRPBARRIER();
    if (VUV7MPIMASTERWRITE()) fmt_con("(' max. water creation, vcr(',I7,')=',F10.5,' m3/m2')", {kmax, vmax});
    VUV7MPIBARRIER();
    VUV7MPIBARRIER();
    if (VUV7MPIMASTERWRITE()) fmt_con("(A19,I8)", {"vdx1bd_end,     k =", nuk});
    VUV7MPIBARRIER();
}

void VDX1OLD() {
    VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    const int nxb = unsatb().NBOX;
    for (int k = 1; k <= t.NUK; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        v.SICOLDDTGW(k) = v.SIC(k);
        v.SPDOLDDTGW(k) = v.SPD(k);
        v.SPONDGWOLD(k) = v.SPONDGW(k);
        v.SPONDTOPOLD(k) = v.SPONDTOP(k);
        v.SBOXTOT_OLD(k) = v.SBOXTOT(k);
        v.SRZ_OLD(k) = v.SRZ(k);
        for (int b = 1; b <= nxb; ++b) v.SBOXOLD(b, k) = v.SSD(b, k);
        v.SPDMACOLDDTGW(k) = v.SPDMAC(k);
        v.SPDMICOLDDTGW(k) = v.SPDMIC(k);
        v.QINF_OLD(k) = v.QINFDTGW(k);
        v.QGRVFOLD(k) = v.QGRVF(k);
        v.EBS_OLD(k) = v.EBSDTGW(k);
        v.TACT_OLD(k) = v.TACTDTGW(k);
        v.SC1_OLD(k) = v.SC1(k);
        v.TEMPSUMOLD(k) = v.TEMPSUMSV(k);
        v.SGW_OLD(k) = v.SGW(k);
    }
}

}  // namespace vdx
