#include <utility>

#include "vdx1top.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "afgen.hpp"
#include "fio_units.hpp"
#include "lusetb.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1gwln.hpp"
#include "vdx1ic.hpp"
#include "vdx1tabfun.hpp"
#include "vdx1unsa.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"
#include "vdx1crpsoil.hpp"
#include "vdx1o2stress.hpp"
#include "vdx1topcrop.hpp"
#include "vdx1wc2pf.hpp"

namespace vdx {

CROPSIDE_T& cropside() {
    static CROPSIDE_T c;
    return c;
}

namespace {

// Groundwater class and fraction within it of SVAT k, held inside the rows
// of the storage tables.
std::pair<int, float> table_level(const VDX1VAR_T& v, int igmax, int k) {
    const int g = v.IGW(k);
    if (g < -1) return {-1, 0.0f};
    if (g >= igmax) return {igmax - 1, 1.0f};
    return {g, v.FIGW(k)};
}

[[noreturn]] void top_table_stop(const std::string& what, int K) {
    con_line(ld(what + ", k=" + std::to_string(tvkvar().EK(K))));
    KILL_PROCESS(-1);
}

// An error that ends the sub-step: to the console and the log.
void top_error(const std::string& what, int K, int LUMSG) {
    const std::string l = ld(what + ", k=" + std::to_string(tvkvar().EK(K)));
    con_line(l);
    fmt_unit(LUMSG, "(A)", {l}, true);
}

int top_land_use(int K) {
    const int lu = vdx1var().LUSV(K);
    if (lu < 1 || lu > lusetb().H1LU.size()) top_table_stop("Land use " + std::to_string(lu) + " not in the tables", K);
    return lu;
}

int soil_unit(int K) {
    const int s = vdx1var().ISOILSV(K);
    if (s < 1 || s > unsatb().NSPU) top_table_stop("Soil unit " + std::to_string(s) + " not in the tables", K);
    return s;
}

}  // namespace

void VDX1SPRK(float PHCRIT, float PHRZ1, float TRELDRY1, float VSPRKLU, float DTSPRKLU, float TBSPRKLU,
              float TESPRKLU, double TCUR, float DAYNOW, float& TSPRK, float& VSPRK) {
    const bool inside = TESPRKLU > TBSPRKLU ? (TBSPRKLU + 1e-4f < DAYNOW && DAYNOW < TESPRKLU + 1e-4f)
                                            : (DAYNOW > TBSPRKLU + 1e-4f || DAYNOW < TESPRKLU + 1e-4f);
    if (!inside) {
        VSPRK = 0.0f;
        TSPRK = static_cast<float>(TCUR - DTSPRKLU - 0.001);
        return;
    }
    if (TCUR >= static_cast<double>(TSPRK) + DTSPRKLU) {
        const bool dry = (PHCRIT < 0.0f && PHRZ1 < PHCRIT) || (PHCRIT > 0.0f && TRELDRY1 < PHCRIT);
        if (dry) {
            VSPRK = VSPRKLU;
            TSPRK = static_cast<float>(TCUR - 0.001);
        } else {
            VSPRK = 0.0f;
        }
    }
}

void VDX1TOP(int NSTEPGW, float DTGW, float DTSW, int NDTSW, int IDTSW, float DTGA, float PNADGA, int VEGETATION_MDL,
             int EVAPOTRANSPIRATION_MDL, int SOILEVAPORATION_MDL, int INFILTRATION_MDL, int OXYGENSTRESS_MDL,
             bool LO2STEP, int SALTSTRESS_MDL, double CONDUC_EBS, int LUMSG, const std::vector<GACOLUMN>& GACOLS,
             int& IERR) {
    IERR = 0;
    VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    const UNSATB_T& u = unsatb();
    const LUSETB_T& l = lusetb();
    const int nuk = t.NUK;
    const float rn = static_cast<float>(NDTSW);
    if (IDTSW == 1) progress_line(LUMSG, " vdx1top_begin, k =", 19, 1);

    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        v.SIC_OLD(k) = v.SIC(k);
        v.SPDMICOLDDTSW(k) = v.SPDMIC(k);
        v.SPDMACOLDDTSW(k) = v.SPDMAC(k);
        v.SPD_OLD(k) = v.SPD(k);
        // Groundwater above the surface joins the ponding.
        if (IDTSW == 1) {
            const float hgw = v.HGW(k), surf = v.SURFLSV(k);
            if (hgw <= surf) {
                v.VEXFGW(k) = 0.0f;
            } else {
                const float e = hgw - surf;
                if (v.QGRVF(k) <= 0.0f || hgw <= surf + v.VXMU(k) || hgw <= v.HSW(k)) {
                    v.VEXFGW(k) = 0.0f;
                    v.SPD(k) = e;
                } else {
                    v.VEXFGW(k) = std::min(e - std::max(v.HSW(k) - surf, v.VXMU(k)), v.QGRVF(k) * DTGW);
                    v.SPD(k) = e - v.VEXFGW(k);
                }
            }
        }
        v.SPDTP0(k) = v.VEXFGW(k) / rn + v.SPD(k);
        const float irr = v.PGWDTSW(k) + v.PSWDTSW(k);
        if (irr <= 0.0f) {
            v.ESPDTSW(k) = 0.0f;
        } else {
            v.ESPDTSW(k) = v.IRRTYPE(k) == 0 ? irr * l.SPLOSSLU(top_land_use(k)) : 0.0f;
            v.ESPDTGW(k) += v.ESPDTSW(k);
            v.PGWDTGW(k) += v.PGWDTSW(k);
            v.PSWDTGW(k) += v.PSWDTSW(k);
            v.PINSV(k) -= v.ESPDTSW(k);
        }
        v.PMDTGW(k) += v.PSV(k);
        v.PGROSSDTGW(k) += v.PINSV(k);
    }

    VDX1EIC(1e-6f, DTSW, LUMSG, IERR);
    if (IERR != 0) return;
    VDX1VONHHBRADEN();
    VDX1GASH();
    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) > 0) v.EICDTGW(k) += v.EICDTSW(k);
        v.PNETDTSW(k) = v.PINSV(k) - v.QICDTSW(k);
        if (v.IRRTYPE(k) == 1) {
            v.PNETDTSW(k) += v.PSWDTSW(k) + v.PGWDTSW(k);
            v.PGROSSDTGW(k) += v.PSWDTSW(k) + v.PGWDTSW(k);
        }
    }
    if (INFILTRATION_MDL == 1) {
        VDX1GA_SINF(DTSW, IDTSW, DTGA, PNADGA, GACOLS, IERR);
        if (IERR != 0) return;
    }

    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        const int s = soil_unit(k);
        // Infiltration, ponding and the evaporation of ponded water.
        if (v.PNETDTSW(k) > 0.0f || v.SPDTP0(k) > 0.0f) {
            v.PNETDTGW(k) += v.PNETDTSW(k);
            v.SPDTP1(k) = v.PNETDTSW(k) * DTSW + v.SPDTP0(k);
            float cap;
            if (v.SURFLSV(k) <= v.HGW(k)) cap = 0.0f;
            else if (v.RINFPD(k) <= 0.0f) cap = v.QINFSV(k);
            else cap = v.SPDTP1(k) / v.RINFPD(k) + v.QINFSV(k);
            const float q = std::min(cap, v.SPDTP1(k) / DTSW);
            const float fcc = u.FBYPASS(s);
            v.QINFCCDTSW(k) = fcc * q;
            v.QINFDTSW(k) = (1.0f - fcc) * q;
            v.QINFCCDTGW(k) += v.QINFCCDTSW(k) / rn;
            v.QINFDTGW(k) += v.QINFDTSW(k) / rn;
            v.SPDTP2(k) = v.SPDTP1(k) - (v.QINFDTSW(k) + v.QINFCCDTSW(k)) * DTSW;
        } else {
            v.SPDTP1(k) = v.QINFDTSW(k) = v.QINFCCDTSW(k) = v.SPDTP2(k) = 0.0f;
        }
        if (v.SPDTP2(k) <= 0.0f) {
            v.EPDDTSW(k) = v.SPDTP3(k) = v.FPD(k) = 0.0f;
        } else {
            const float d = (1.0f - v.SLCV(k)) * v.EPDPOTSV(k);
            if (v.SPDTP2(k) <= d * DTSW) {
                v.FPD(k) = v.SPDTP2(k) / (d * DTSW);
                v.EPDDTSW(k) = v.SPDTP2(k) / DTSW;
                v.SPDTP3(k) = 0.0f;
            } else {
                v.FPD(k) = 1.0f;
                v.EPDDTSW(k) = d;
                v.SPDTP3(k) = v.SPDTP2(k) - d * DTSW;
            }
        }
        v.EPDDTGW(k) += v.EPDDTSW(k);
        v.SPDMICTP3(k) = std::min(v.SPDTP3(k), v.VXMU(k));
        v.SPDMACTP3(k) = v.SPDTP3(k) - v.SPDMICTP3(k);

        // Bare soil.
        float ep = (1.0f - v.FPD(k)) * v.EBSPOTSV(k);
        if (!(EVAPOTRANSPIRATION_MDL == 3 && l.ALBEDOLU(top_land_use(k)) > 0.0f)) ep *= 1.0f - v.SLCV(k);
        v.EBSPOTDTSW(k) = ep;
        if (v.FPD(k) > 0.0f) v.SUMEA(k) = v.SUMEP(k) = 0.0f;
        v.EBSBDTSW(k) = v.EBSDTSW(k) =
            EABARESOIL(ep, v.PNETDTSW(k), DTSW, u.BETA2SPU(s), v.SUMEA(k), v.SUMEP(k));
        if (SOILEVAPORATION_MDL == 1) {
            const int node = u.LAYHZN(s, 1);
            v.KTOPEBS(k) = 0.01 * CONDUCH(node, 100.0 * v.PHRZ(1, k), 1);
            double kcrit = u.HZNCEBS(node);
            if (kcrit < 0.0) kcrit = CONDUC_EBS;
            if (kcrit > v.KTOPEBS(k)) v.EBSDTSW(k) = static_cast<float>(v.EBSBDTSW(k) * v.KTOPEBS(k) / kcrit);
        }
        v.EBSPOTDTGW(k) += v.EBSPOTDTSW(k);
        v.EBSDTGW(k) += v.EBSDTSW(k);
    }

    if (IDTSW == 1) {
        for (int k = 1; k <= nuk; ++k) {
            if (vdx1var().ISVACT(k) <= 0) continue;
            const int s = soil_unit(k);
            const float r = v.RZDPRVSV(k), f0 = u.FPRZ0(s), f5 = u.FPRZ50(s), f1 = u.FPRZ100(s);
            if (r <= 0.5f) v.FPRZUNI(k) = f0 + 2.0f * r * (f5 - f0);
            else if (r <= 1.0f) v.FPRZUNI(k) = f5 + 2.0f * (r - 0.5f) * (f1 - f5);
            else v.FPRZUNI(k) = f1;
            v.LRZPF(k) = 1;
        }
        VDX1WC2PF(2, IERR);
        if (IERR != 0) return;
    }

    // Transpiration and its reduction over the root compartments, vegetation
    // type by vegetation type, so that a crop's parameters are recalled once
    // per sub-step.
    CROPSIDE_T& crop = cropside();
    const bool o2day = static_cast<float>(NSTEPGW) * DTGW >= 1.0001f;
    auto transpiration = [&](int k) -> bool {
        const int lu = top_land_use(k);
        const int vg = v.VGSV(k);
        const int ctype = crop.type_of(vg);
        const int slot = crop.slot_of(k);
        // A crop SVAT whose crop does not grow has no compartments of its
        // own: it takes those of table vegetation.
        const bool grow = v.IVGKIND(k) > 1 && crop.growing(slot);
        int irskip = 0;
        if (grow) {
            if (crop.PROF == nullptr || !crop.has_slot(slot)) {
                top_error("No soil profile or crop slot for the crop model", k, LUMSG);
                IERR = -1;
                return false;
            }
            VDX1TOHUMEXCRPVAR(k, *crop.PROF, crop.slot_entry(slot), crop.O2, irskip, IERR);
            if (IERR != 0) return false;
            if (tvkctrl().LPVDXEND && crop.MAXRESPFACTOR != nullptr)
                crop.O2.MAXRESPF = crop.MAXRESPFACTOR(vg, slot, crop.O2.TAVAIR);
        }
        float tpot = v.SLCV(k) > 0.0f ? (1.0f - v.FWETIC(k)) * v.TPOTSV(k) : 0.0f;
        v.TPOTDTSW(k) = tpot;
        const bool raised = v.SLCV(k) > 0.0f && tpot < 1e-6f;
        if (raised) tpot = 1e-4f;
        const auto level = table_level(v, u.IGMAX, k);
        const int g = level.first;
        const float fg = level.second;
        if (tpot <= 0.0f) {
            v.PRZALPHA(k) = -9999.0f;
            v.TRELDRY_DTSW(k) = v.TREL_DTSW(k) = v.TRELWET_DTSW(k) = v.TRELSALT_DTSW(k) = 0.0f;
            return true;
        }
        const float scl = v.USCL3SV(k);
        float h3;
        if (tpot < l.TPOTLLU(lu)) h3 = l.H3LLU(lu) * scl;
        else if (tpot >= l.TPOTHLU(lu)) h3 = l.H3HLU(lu) * scl;
        else
            h3 = (l.H3LLU(lu) + (tpot - l.TPOTLLU(lu)) / (l.TPOTHLU(lu) - l.TPOTLLU(lu)) * (l.H3HLU(lu) - l.H3LLU(lu))) *
                 scl;
        const float h4 = l.H4LU(lu) * scl;
        const O2COLUMN_T& col = humexcrpvar().COL;
        const int nc = grow ? col.NUMNOD : 10;
        if (grow) {
            if (crop.RDTB.size() < 202) top_table_stop("No root-density table of the crop", k);
        } else if (l.RDTBLU.size() < 202) {
            top_table_stop("No root-density table of table vegetation", k);
        }
        const int ts = v.CNPSV(k);
        if (!grow && (ts < 1 || ts > u.NCNPTB)) top_table_stop("Profile " + std::to_string(ts) + " not in the tables", k);
        // Salt stress of a growing crop: the solute compartments are taken
        // from the surface down, each into the root compartment it starts in.
        const bool salt = SALTSTRESS_MDL == 1 && grow;
        double zcpsalt = 0.0, cpsalt = 0.0;
        std::size_t zir = 0;
        if (salt && (crop.PROF->DZAGG.empty() || !crop.CSALTK.allocated() || crop.CSALTK.ubound(1) < k ||
                     crop.CSALTK.ubound(2) < static_cast<int>(crop.PROF->DZAGG.size()))) {
            top_error("No solute concentrations for the salt stress", k, LUMSG);
            IERR = -1;
            return false;
        }
        // Oxygen stress of a growing crop that the oxygen model covers; a
        // new factor in the first sub-step of an oxygen step, the kept one
        // in the others; none on the first day.
        const bool o2 = OXYGENSTRESS_MDL >= 2 && ctype >= 2 && grow && o2day;
        const bool o2new = o2 && IDTSW == 1 && LO2STEP;
        std::vector<float>* alfa = nullptr;
        if (o2) {
            if (crop.ALFARBWETK.size() < static_cast<std::size_t>(nuk)) crop.ALFARBWETK.resize(static_cast<std::size_t>(nuk));
            alfa = &crop.ALFARBWETK[static_cast<std::size_t>(k - 1)];
            if (alfa->size() < static_cast<std::size_t>(nc + 5)) alfa->resize(static_cast<std::size_t>(nc + 5), 1.0f);
        }
        const double dzt = 100.0 * v.RZDPRVSV(k) / 10.0;
        double fsum = 0.0, sdry = 0.0, swet = 0.0, ssalt = 0.0, phroot = 0.0;
        for (int i = 1; i <= nc; ++i) {
            const double dzi = grow ? col.DZ[static_cast<std::size_t>(i - 1)] : dzt;
            const double zi = grow ? col.ZCENT[static_cast<std::size_t>(i - 1)] : -(i - 0.5) * dzt;
            float h;
            if (g < 0) {
                h = 0.0f;
                v.PHTOPC(k) = 0.0f;
            } else if (vdx1var().LPRZUNI.size() >= k && vdx1var().LPRZUNI(k) != 0) {
                h = v.PHRZ(1, k);
            } else {
                if (grow) {
                    h = static_cast<float>(col.HNOD[static_cast<std::size_t>(i - 1)] * 0.01);
                } else {
                    const int ip = v.IPRZ(1, k);
                    const float fp = v.FIPRZ(1, k);
                    auto at = [&](int p) {
                        const float a = u.VTOPTB(g, p, ts, i), b = u.VTOPTB(g + 1, p, ts, i);
                        return a + fg * (b - a);
                    };
                    h = at(ip) + fp * (at(ip + 1) - at(ip));
                }
                if (i == 1) v.PHTOPC(k) = h;
                if (h < h3) h = h * (1.0f - v.FPRZUNI(k)) + v.PRZUNI(k) * v.FPRZUNI(k);
            }
            float dry = 1.0f, wet = 1.0f;
            if (h < l.H2LU(lu)) {
                if (!(h > h3)) dry = h > h4 ? (h - h4) / (h3 - h4) : 0.0f;
            } else if (OXYGENSTRESS_MDL > 1 && ctype > 1) {
                wet = 1.0f;  // the oxygen model takes the wet side
            } else if (h >= l.H1LU(lu) || std::fabs(l.H1LU(lu) - l.H2LU(lu)) < 1e-6f) {
                wet = 0.0f;
            } else {
                wet = (l.H1LU(lu) - h) / (l.H1LU(lu) - l.H2LU(lu));
            }
            if (OXYGENSTRESS_MDL == 0) wet = 1.0f;
            float ao2 = 1.0f;
            if (o2) {
                if (o2new) {
                    if (irskip == nc) {
                        ao2 = 1.0f;
                    } else if (v.SURFLSV(k) - 0.01f > v.HGW(k)) {
                        VDX1OXYGENSTRESS(k, i, crop.O2, ao2);
                    } else {
                        ao2 = 0.0f;  // groundwater within a centimetre of the surface
                    }
                    (*alfa)[static_cast<std::size_t>(i - 1)] = ao2;
                    if (i == nc)
                        for (int j = nc + 1; j <= nc + 5; ++j) (*alfa)[static_cast<std::size_t>(j - 1)] = ao2;
                } else {
                    ao2 = (*alfa)[static_cast<std::size_t>(i - 1)];
                }
                if (ao2 > 1.0001f || ao2 < 0.0f) {
                    const std::string l2 = fio::list_record({"alfaRBwet = ", ao2});
                    con_line(l2);
                    log_line(l2);
                    log_close();
                    IERR = -1;
                    return false;
                }
                // The crop model reads back how long its roots lack oxygen.
                if (crop.LANAERDUR && i == crop.IAERCOMP) {
                    CropArray& dur = crop.anaer_duration();
                    if (ao2 < 1e-4f && crop.slot_entry(slot).DVS > crop.DVSANAER) dur.set_r(slot, dur.r(slot) + DTSW);
                    else dur.set_r(slot, 0.0f);
                }
                if (crop.LANAERFLAG && i == nc) crop.anaer_flag().set_l(slot, ao2 < 1e-4f);
            }
            float as = 1.0f;
            if (salt) {
                const double bottom = zcpsalt - dzi;
                const auto& dz = crop.PROF->DZAGG;
                double sum = 0.0;
                while (zir < dz.size() && cpsalt > bottom + 1e-6) {
                    ++zir;
                    sum += static_cast<double>(crop.CSALTK(k, static_cast<int>(zir))) * dz[zir - 1];
                    cpsalt -= 100.0 * dz[zir - 1];
                }
                zcpsalt = bottom;
                const double conc = 100.0 * sum / dzi;
                if (!(conc < crop.SALTTHRESH))
                    as = static_cast<float>(std::max(0.0, 1.0 - (conc - crop.SALTTHRESH) * crop.SALTSLOPE));
            }
            double fi;
            if (grow) {
                const double ztop = std::fabs((zi + 0.5 * dzi) / (100.0 * v.RZDPRVSV(k)));
                const double zbot = std::fabs((zi - 0.5 * dzi) / (100.0 * v.RZDPRVSV(k)));
                fi = AFGEN(crop.RDTB.data(), crop.RDTB.size(), 202, zbot) -
                     AFGEN(crop.RDTB.data(), crop.RDTB.size(), 202, ztop);
            } else {
                fi = AFGEN(l.RDTBLU.data(), l.RDTBLU.size(), 202, static_cast<double>(i) / nc) -
                     AFGEN(l.RDTBLU.data(), l.RDTBLU.size(), 202, static_cast<double>(i - 1) / nc);
            }
            fsum += fi;
            sdry += dry * tpot * fi;
            swet += wet * ao2 * tpot * fi;
            ssalt += as * tpot * fi;
            phroot += h * fi;
        }
        v.PRZALPHA(k) = static_cast<float>(phroot);
        if (std::fabs(fsum - 1.0) > 0.001) {
            fmt_unit(LUMSG, "(A15,I8,A3,F15.7)", {" sumffrd(", k, ")=", fsum}, true);
        }
        v.TRELSALT_DTSW(k) = static_cast<float>(ssalt / tpot);
        v.TRELWETNC_DTSW(k) = v.TRELWET_DTSW(k) = static_cast<float>(swet / tpot);
        v.TRELDRY_DTSW(k) = static_cast<float>(sdry / tpot);
        if (std::fabs(l.ALPHAWETCRITLU(lu) - 1.0f) > 1e-6f && v.TRELWET_DTSW(k) < 0.999999f)
            v.TRELWET_DTSW(k) =
                static_cast<float>(swet / std::max(v.TRELWET_DTSW(k), l.ALPHAWETCRITLU(lu)) / tpot);
        if (std::fabs(l.ALPHADRYCRITLU(lu) - 1.0f) > 1e-6f && v.TRELDRY_DTSW(k) < 0.999999f)
            v.TRELDRY_DTSW(k) =
                static_cast<float>(sdry / std::max(v.TRELDRY_DTSW(k), l.ALPHADRYCRITLU(lu)) / tpot);
        v.TREL_DTSW(k) = v.TRELWET_DTSW(k) * v.TRELDRY_DTSW(k) * v.TRELSALT_DTSW(k);
        if (raised) v.TPOTDTSW(k) = 0.0f;
        return true;
    };
    if (VEGETATION_MDL == 3 && crop.CORVALVGVARRCL != nullptr) {
        for (int vg = 1; vg <= l.NVG; ++vg) {
            if (crop.type_of(vg) > 0) crop.CORVALVGVARRCL(vg);
            for (int k = 1; k <= nuk; ++k)
                if (vdx1var().ISVACT(k) > 0 && v.VGSV(k) == vg && !transpiration(k)) return;
        }
        // SVATs of a vegetation type outside the tables keep the parameters
        // last recalled.
        for (int k = 1; k <= nuk; ++k)
            if (vdx1var().ISVACT(k) > 0 && (v.VGSV(k) < 1 || v.VGSV(k) > l.NVG) && !transpiration(k)) return;
    } else {
        for (int k = 1; k <= nuk; ++k)
            if (vdx1var().ISVACT(k) > 0 && !transpiration(k)) return;
    }

    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        v.TACTDTSW(k) = v.TREL_DTSW(k) * v.TPOTDTSW(k);
        if (OXYGENSTRESS_MDL > 2) {
            float x = (v.TRELDRY_DTSW(k) * v.TRELSALT_DTSW(k) - v.TREL_DTSW(k)) * v.TPOTDTSW(k);
            if (OXYGENSTRESS_MDL == 4) x *= 0.5f;
            v.EBSDTSW(k) += x;
            v.EBSDTGW(k) += x;
        }
        v.ETREFDTGW(k) += v.ETREFSV(k);
        v.TPOTDTGW(k) += v.TPOTDTSW(k);
        v.TACTDTGW(k) += v.TACTDTSW(k);
        v.TREL(k) += v.TREL_DTSW(k);
        v.TRELWET(k) += v.TRELWET_DTSW(k);
        v.TRELDRY(k) += v.TRELDRY_DTSW(k);
        v.TRELSALT(k) += v.TRELSALT_DTSW(k);
        if (EVAPOTRANSPIRATION_MDL > 1) {
            v.HGDTSW(k) = v.RNTSV(k) - (2.501e6f - 2361.0f * v.TEMPSV(k)) *
                                            (v.EICDTSW(k) + v.TACTDTSW(k) + v.EPDDTSW(k) + v.EBSDTSW(k)) / 0.001f;
            v.HGDTGW(k) += v.HGDTSW(k);
        }
    }

    if (IDTSW != NDTSW) return;
    for (int k = 1; k <= nuk; ++k) {
        if (vdx1var().ISVACT(k) <= 0) continue;
        for (auto* a : {&v.PSWDTGW, &v.PGWDTGW, &v.PMDTGW, &v.PNETDTGW, &v.PGROSSDTGW, &v.ESPDTGW, &v.EICDTGW,
                        &v.ETREFDTGW, &v.TPOTDTGW, &v.TACTDTGW, &v.TRELWET, &v.TRELSALT, &v.TREL, &v.EBSDTGW,
                        &v.TRELDRY, &v.EPDDTGW, &v.EBSPOTDTGW, &v.HGDTGW})
            (*a)(k) /= rn;
        // The root zone keeps its lowest admissible storage over the step.
        if (!(v.DPGWSV(k) > v.RZDPRVSV(k) + 0.1f)) continue;
        const auto level = table_level(v, u.IGMAX, k);
        const int g = level.first;
        const float fg = level.second;
        v.IGWC(k) = g;
        v.FIGWC(k) = fg;
        const int ts = v.CNPSV(k), ip = u.IPMAX;
        float b;
        if (v.USCLDPSV(k) < 0.001f || v.USCLDPSV(k) > v.DPGWSV(k)) {
            b = u.STORBTB(1, g, ip, ts) + fg * (u.STORBTB(1, g + 1, ip, ts) - u.STORBTB(1, g, ip, ts));
            // The driest storage less what the steady flux at the driest
            // position takes over the step. The sigma table of boxes 1 and 2
            // is a storage, not a flux: taken here it would put the minimum
            // above saturation and cut every evaporation to nothing.
            const float q = u.QSSTB(g, ip, ts) + fg * (u.QSSTB(g + 1, ip, ts) - u.QSSTB(g, ip, ts));
            v.SMINRZ(k) = v.USCLTHSV(k) * b - q * DTGW * v.USCLKSV(k);
        } else {
            b = u.STORBTB(1, u.IGMAX, ip, ts);
            v.SMINRZ(k) = v.USCLTHSV(k) * b;
        }
        const float smin = v.SMINRZ(k);
        if (v.TACTDTGW(k) > 0.0f) {
            v.SRZEND(k) = (v.QINFDTGW(k) - (v.EBSDTGW(k) + v.TACTDTGW(k))) * DTGW + v.SRZ(k);
            if (v.SRZEND(k) < smin + 1e-4f) {
                const float old = v.TACTDTGW(k);
                const float lowered = std::max(0.0f, old - (smin + 1e-4f - v.SRZEND(k)) / DTGW);
                if (std::fabs(l.H3HLU(top_land_use(k)) + 159.89f) < 0.001f && old - lowered > 1e-5f && b != 0.0f) {
                    v.USCLTHSV(k) -= (old - lowered) / b;
                } else {
                    v.TACTDTGW(k) = lowered;
                }
            }
        }
        if (v.EBSDTGW(k) > 0.0f) {
            v.SRZEND(k) = (v.QINFDTGW(k) - (v.EBSDTGW(k) + v.TACTDTGW(k))) * DTGW + v.SRZ(k);
            if (v.SRZEND(k) < smin + 0.001f)
                v.EBSDTGW(k) = std::max(0.0f, v.EBSDTGW(k) - (smin + 0.001f - v.SRZEND(k)) / DTGW);
        }
    }
    progress_line(LUMSG, " vdx1top_end,   k =", 19, nuk);
}

}  // namespace vdx
