#include "vdx1bd.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "convt.hpp"
#include "fio_units.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1gwln.hpp"
#include "vdx1lanes.hpp"
#include "vdx1prep.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"
#include "vdx1wc2pf.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

namespace {

// Groundwater class of the step's level and, in the column storages by
// class, the two rows around it.
void bd_groundwater_rows(VDX1VAR_T& v, int nuk, int nuig) {
    for (int k = 1; k <= nuk; ++k) {
        if (v.ISVACT(k) != 1) continue;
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
}

// Box storages at the step's groundwater level, between the two rows.
void bd_box_storages(VDX1VAR_T& v, int nuk) {
    for (int k = 1; k <= nuk; ++k) {
        if (v.ISVACT(k) != 1) continue;
        svgwln_level_storages(k, v.IGWC(k), v.FIGWC(k));
    }
    // The step's end moves the boxes: the row sums' box storages are stale.
    sgwln_boxes_drop();
}

// The arrays of a column's ponding, fluxes and capillary return, one
// pointer each over the sweep of 1..NUK (Sweep, entry k - 1 of column k;
// the boxes from SweepBoxes): the sweep's calls would have every array's
// descriptor read again.
struct BdColumns {
    BdColumns(VDX1VAR_T& v, int nuk, int nxb) {
        const Sweep at{1, nuk};
        DPGWSV = at(v.DPGWSV), DPRZOLD = at(v.DPRZOLD), FIGWC = at(v.FIGWC), FRLAY1 = at(v.FRLAY1), HGW = at(v.HGW);
        QDRDTGW = at(v.QDRDTGW), QGRVF = at(v.QGRVF), QSPGWDTGW = at(v.QSPGWDTGW), RECHASL = at(v.RECHASL);
        RZDPRVSV = at(v.RZDPRVSV), SPD = at(v.SPD), SPDMAC = at(v.SPDMAC), SPDMIC = at(v.SPDMIC);
        SPONDGW = at(v.SPONDGW), SPONDTOP = at(v.SPONDTOP), SRZ = at(v.SRZ), SSDTOT = at(v.SSDTOT);
        SURFLSV = at(v.SURFLSV), SUZ = at(v.SUZ), USCLTHSV = at(v.USCLTHSV), VXMU = at(v.VXMU);
        CNPSV = at(v.CNPSV), GWCPL = at(v.GWCPL), IGWC = at(v.IGWC), ISOILSV = at(v.ISOILSV), LRZPF = at(v.LRZPF);
        if (nxb < 1) return;
        QM = at.boxes(v.QM), SBOXOLD = at.boxes(v.SBOXOLD), SSD = at.boxes(v.SSD);
    }
    float *DPGWSV = nullptr, *DPRZOLD = nullptr, *FIGWC = nullptr, *FRLAY1 = nullptr, *HGW = nullptr;
    float *QDRDTGW = nullptr, *QGRVF = nullptr, *QSPGWDTGW = nullptr, *RECHASL = nullptr, *RZDPRVSV = nullptr;
    float *SPD = nullptr, *SPDMAC = nullptr, *SPDMIC = nullptr, *SPONDGW = nullptr, *SPONDTOP = nullptr;
    float *SRZ = nullptr, *SSDTOT = nullptr, *SURFLSV = nullptr, *SUZ = nullptr, *USCLTHSV = nullptr, *VXMU = nullptr;
    int *CNPSV = nullptr, *GWCPL = nullptr, *IGWC = nullptr, *ISOILSV = nullptr, *LRZPF = nullptr;
    SweepBoxes<float> QM, SBOXOLD, SSD;
};

// Ponding above the surface, split into the top system's and the
// groundwater's, and the root-zone storage.
void bd_ponding(const BdColumns& a, std::ptrdiff_t i, int k) {
    if (a.DPGWSV[i] > 0.0f) {
        a.SPONDGW[i] = 0.0f;
        // The full column took the step's ponding at the top: what is
        // left of it belongs to the column, which has now dropped below
        // the surface.
        if (column_full_at_start(k)) a.SPD[i] = 0.0f;
        a.SPONDTOP[i] = a.SPD[i];
        a.SRZ[i] = a.SSD[i][0];
    } else {
        a.SPONDGW[i] = -a.DPGWSV[i];
        if (a.FRLAY1[i] > 0.0f && a.GWCPL[i] != 0) {
            a.SPONDGW[i] += a.SPD[i];
            a.HGW[i] = a.SURFLSV[i] + a.SPONDGW[i];
            a.DPGWSV[i] = -a.SPONDGW[i];
            a.SSD[i][0] += a.SPD[i];
        }
        a.SPONDTOP[i] = 0.0f;
        a.SRZ[i] = a.SSD[i][0] - a.SPONDGW[i];
    }
    a.SPDMIC[i] = std::min(a.SPONDTOP[i] + a.SPONDGW[i], a.VXMU[i]);
    a.SPDMAC[i] = a.SPONDTOP[i] + a.SPONDGW[i] - a.SPDMIC[i];
}

// Box bottom fluxes from the bottom up, from the exchange with the
// groundwater and the boxes' storage changes; the total deficit.
void bd_box_fluxes(const BdColumns& a, std::ptrdiff_t i, int nxb, double dtgw) {
    if (nxb >= 2) {
        a.QM[i][nxb - 2] = static_cast<float>(a.QDRDTGW[i] - a.QSPGWDTGW[i] + a.QGRVF[i] -
                                              (a.SSD[i][nxb - 1] - a.SBOXOLD[i][nxb - 1]) / dtgw);
        for (int b = nxb - 2; b >= 1; --b)
            a.QM[i][b - 1] = static_cast<float>(a.QM[i][b] - (a.SSD[i][b] - a.SBOXOLD[i][b]) / dtgw);
    }
    float ssd = 0.0f;
    for (int b = 1; b <= nxb; ++b) ssd += std::min(0.0f, a.SSD[i][b - 1]);
    a.SSDTOT[i] = ssd;
}

// Storage of the unsaturated zone: the saturated storage down to the
// groundwater less the deficits.
void bd_unsaturated_storage(const BdColumns& a, const UNSATB_T& u, const TVKVAR_T& t, std::ptrdiff_t i, int k,
                            int ISELSUZ) {
    if (ISELSUZ != 1) {
        a.SUZ[i] = -9999.0f;
        return;
    }
    if (a.DPGWSV[i] <= 0.0f) {
        a.SUZ[i] = 0.0f;
        return;
    }
    const int s = a.ISOILSV[i], n = u.NTHLAY;
    if (!u.VTHCUM.allocated() || s < 1 || s > u.VTHCUM.extent(1)) {
        con_line(ld("No saturated storage table of soil unit " + std::to_string(s) + ", k=" +
                    std::to_string(t.EK(k))));
        KILL_PROCESS(-1);
    }
    float ssat = u.VTHCUM(s, n);
    float d = 0.0f;
    for (int j = 1; j <= n; ++j) {
        const float dz = u.DZTHLAY(j);
        if (d <= a.DPGWSV[i] && a.DPGWSV[i] <= d + dz) {
            ssat = u.VTHCUM(s, j - 1) + (a.DPGWSV[i] - d) / dz * (u.VTHCUM(s, j) - u.VTHCUM(s, j - 1));
            break;
        }
        d += dz;
    }
    a.SUZ[i] = ssat + a.SSDTOT[i];
}

// Capillary rise into a root zone wetter than equilibrium goes back down.
void bd_capillary_return(const BdColumns& a, const UNSATB_T& u, std::ptrdiff_t i, double dtgw) {
    const int nxb = u.NBOX, nlip = u.IPMIN;
    const float dtgwr = static_cast<float>(dtgw);
    a.IGWC[i] = std::max(0, a.IGWC[i]);
    const int g = a.IGWC[i], ts = a.CNPSV[i];
    const float fg = a.FIGWC[i], scl = a.USCLTHSV[i];
    auto tab = [&](int b, int ip) {
        const float t0 = u.STORBTB(b, g, ip, ts), t1 = u.STORBTB(b, g + 1, ip, ts);
        return t0 + (t1 - t0) * fg;
    };
    auto wet = [&](int b) { return b <= nxb ? tab(b, nlip) * scl : 0.0f; };
    int ip = 0;
    float fp = 0.0f;
    VDX1PFTB(-a.DPGWSV[i] + 0.5f * a.RZDPRVSV[i], ip, fp);
    const float sa = tab(1, ip), sb = tab(1, ip + 1);
    const float seq = (sa + (sb - sa) * fp) * scl;
    const float q1 = a.QM[i][0];
    if (nxb >= 3 && q1 > 0.0f && seq < a.SSD[i][0] && a.RZDPRVSV[i] < a.DPGWSV[i]) {
        float ds = std::min(a.SSD[i][0] - seq, q1 * dtgwr);
        const float qn = static_cast<float>(q1 - ds / dtgw);
        if (std::fabs(a.RZDPRVSV[i] - a.DPRZOLD[i]) < 1e-6f && a.RECHASL[i] < 0.0f && qn + a.RECHASL[i] > 0.0f)
            ds += static_cast<float>((qn + a.RECHASL[i]) * dtgw);
        ds = std::min(ds, (wet(2) - a.SSD[i][1]) + (wet(3) - a.SSD[i][2]));
        a.SSD[i][0] -= ds;
        a.SSD[i][1] += ds;
        a.SRZ[i] = a.SSD[i][0];
        a.QM[i][0] = static_cast<float>(q1 - ds / dtgw);
        if (a.SSD[i][1] > wet(2)) {
            a.SSD[i][2] += a.SSD[i][1] - wet(2);
            a.SSD[i][1] = wet(2) - 1e-6f;
        }
    }
    if (nxb >= 2)
        a.QM[i][nxb - 1] = static_cast<float>(a.QM[i][nxb - 2] + (a.SSD[i][nxb - 1] - a.SBOXOLD[i][nxb - 1]) / dtgw);
    a.LRZPF[i] = 1;
}

// A column of uniform root-zone pressure head: deficits below the root
// zone move into it, and the groundwater is taken as below the table.
bool bd_uniform(const VDX1VAR_T& v, int k, int nxb) {
    return v.ISVACT(k) > 0 && v.LPRZUNI.size() >= k && v.LPRZUNI(k) == 1 && nxb >= 2;
}

// True if any of the columns K0..K1 is uniform: the later sweeps then need
// not ask again.
bool bd_uniform_columns(VDX1VAR_T& v, const UNSATB_T& u, int k0, int k1) {
    const int nxb = u.NBOX, nuig = u.IGMAX;
    bool any = false;
    for (int k = k0; k <= k1; ++k) {
        if (!bd_uniform(v, k, nxb)) continue;
        any = true;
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
    return any;
}

// A step value summed into a period sum over the step's length; the group
// of STEPMARKS the step value belongs to, if any.
struct PeriodSum {
    vesk::Array<double, 1> VDX1VAR_T::*per;
    vesk::Array<float, 1> VDX1VAR_T::*step;
    std::uint32_t mark = 0;
};
// The period sums of the balance and of the forcing.
constexpr std::uint32_t kSpr = kStepMarkSprinkling, kMet = kStepMarkWeather, kHeat = kStepMarkSoilHeat,
                        kSub = kStepMarkSubirrigation;
constexpr PeriodSum kBdPeriodSums[] = {
    {&VDX1VAR_T::PGROSSPER, &VDX1VAR_T::PGROSSDTGW},   {&VDX1VAR_T::PGWPER, &VDX1VAR_T::PGWDTGW, kSpr},
    {&VDX1VAR_T::PSWPER, &VDX1VAR_T::PSWDTGW, kSpr},   {&VDX1VAR_T::ESPPER, &VDX1VAR_T::ESPDTGW, kSpr},
    {&VDX1VAR_T::EICPER, &VDX1VAR_T::EICDTGW},         {&VDX1VAR_T::EPDPER, &VDX1VAR_T::EPDDTGW},
    {&VDX1VAR_T::EBSPOTPER, &VDX1VAR_T::EBSPOTDTGW},
    {&VDX1VAR_T::TPOTPER, &VDX1VAR_T::TPOTDTGW},       {&VDX1VAR_T::ETREFPER, &VDX1VAR_T::ETREFDTGW},
    {&VDX1VAR_T::EBSPER, &VDX1VAR_T::EBSDTGW},         {&VDX1VAR_T::TACTPER, &VDX1VAR_T::TACTDTGW},
    {&VDX1VAR_T::QRUNPER, &VDX1VAR_T::QRUNDTGW},       {&VDX1VAR_T::QSPGWPER, &VDX1VAR_T::QSPGWDTGW},
    {&VDX1VAR_T::QGRVFPER, &VDX1VAR_T::QGRVF},         {&VDX1VAR_T::PMPER, &VDX1VAR_T::PMDTGW},
    {&VDX1VAR_T::PSSWDEMPER, &VDX1VAR_T::PSSWDEMDTGW}, {&VDX1VAR_T::TRELPER, &VDX1VAR_T::TREL},
    {&VDX1VAR_T::TRELDRYPER, &VDX1VAR_T::TRELDRY},     {&VDX1VAR_T::TRELWETPER, &VDX1VAR_T::TRELWET},
    {&VDX1VAR_T::TRELSALTPER, &VDX1VAR_T::TRELSALT},   {&VDX1VAR_T::QINFPER, &VDX1VAR_T::QINFDTGW},
    {&VDX1VAR_T::QDRPER, &VDX1VAR_T::QDRDTGW},
    {&VDX1VAR_T::QSIMPER, &VDX1VAR_T::QSIMDTGW},       {&VDX1VAR_T::QDRMODPER, &VDX1VAR_T::QDRMODDTGW, kSub},
    {&VDX1VAR_T::QDRMODMAXPER, &VDX1VAR_T::QDRMODMAXDTGW, kSub},
    {&VDX1VAR_T::QSUBKPER, &VDX1VAR_T::QSUBKDTGW, kSub},
    {&VDX1VAR_T::QSUBIKCPER, &VDX1VAR_T::QSUBIKCDTGW, kSub},
    {&VDX1VAR_T::RADPER, &VDX1VAR_T::RADGWSV, kMet},   {&VDX1VAR_T::RNTPER, &VDX1VAR_T::RNTGWSV, kMet},
    {&VDX1VAR_T::HGPER, &VDX1VAR_T::HGDTGW, kHeat},    {&VDX1VAR_T::NRELPER, &VDX1VAR_T::NRELGWSV, kMet},
    {&VDX1VAR_T::HUMPER, &VDX1VAR_T::HUMGWSV, kMet},   {&VDX1VAR_T::WINDPER, &VDX1VAR_T::WINDGWSV, kMet},
};
// The post-processor's sums since its last hand-over (kept only while
// something reads them).
constexpr PeriodSum kBdPvdxSums[] = {
    {&VDX1VAR_T::PGROSS_PVDX, &VDX1VAR_T::PGROSSDTGW}, {&VDX1VAR_T::PSGW_PVDX, &VDX1VAR_T::PGWDTGW},
    {&VDX1VAR_T::PSSW_PVDX, &VDX1VAR_T::PSWDTGW},      {&VDX1VAR_T::ESP_PVDX, &VDX1VAR_T::ESPDTGW},
    {&VDX1VAR_T::EIC_PVDX, &VDX1VAR_T::EICDTGW},       {&VDX1VAR_T::EPD_PVDX, &VDX1VAR_T::EPDDTGW},
    {&VDX1VAR_T::PNET_PVDX, &VDX1VAR_T::PNETDTGW},     {&VDX1VAR_T::EBSPOT_PVDX, &VDX1VAR_T::EBSPOTDTGW},
    {&VDX1VAR_T::TPOT_PVDX, &VDX1VAR_T::TPOTDTGW},     {&VDX1VAR_T::ETREF_PVDX, &VDX1VAR_T::ETREFDTGW},
    {&VDX1VAR_T::EBS_PVDX, &VDX1VAR_T::EBSDTGW},       {&VDX1VAR_T::TACT_PVDX, &VDX1VAR_T::TACTDTGW},
    {&VDX1VAR_T::QRUN_PVDX, &VDX1VAR_T::QRUNDTGW},     {&VDX1VAR_T::QSPGW_PVDX, &VDX1VAR_T::QSPGWDTGW},
    {&VDX1VAR_T::QGRVF_PVDX, &VDX1VAR_T::QGRVF},
};

// Change of the surface storages of column k over the step.
double bd_surface_change(const VDX1VAR_T& v, int k) {
    return static_cast<double>(v.DECSICDTGW(k)) + v.DECSPDMACDTGW(k) + v.DECSPDMICDTGW(k);
}

// Changes of the surface storages and the boxes over the step, the
// infiltration that closes the top's balance and the exchange flux's slope.
void bd_step_changes(VDX1VAR_T& v, const TVKCTRL_T& c, int k, int nxb, double dtgw) {
    float tot = 0.0f;
    for (int b = 1; b <= nxb; ++b) tot += v.SSD(b, k);
    v.SBOXTOT(k) = tot;
    // Changes over the step (new minus old, whatever the arrays' names),
    // and the new values become what the next step starts from (VDX1OLD
    // copies the rest).
    const float sic = v.SIC(k), spdmac = v.SPDMAC(k), spdmic = v.SPDMIC(k), srz = v.SRZ(k);
    v.DECSICDTGW(k) = sic - v.SICOLDDTGW(k);
    v.DECSPDMACDTGW(k) = spdmac - v.SPDMACOLDDTGW(k);
    v.DECSPDMICDTGW(k) = spdmic - v.SPDMICOLDDTGW(k);
    v.DECSDTGW(1, k) = srz - v.SRZ_OLD(k);
    v.SICOLDDTGW(k) = sic;
    v.SPDMACOLDDTGW(k) = spdmac;
    v.SPDMICOLDDTGW(k) = spdmic;
    v.SRZ_OLD(k) = srz;
    v.SBOXTOT_OLD(k) = tot;
    if (nxb >= 1) v.SBOXOLD(1, k) = v.SSD(1, k);
    for (int b = 2; b <= nxb; ++b) {
        const float s = v.SSD(b, k);
        v.DECSDTGW(b, k) = s - v.SBOXOLD(b, k);
        v.SBOXOLD(b, k) = s;
    }
    const double dsurf = bd_surface_change(v, k);
    const auto qinf =
        static_cast<float>((v.PGROSSDTGW(k) - v.EICDTGW(k) - v.EPDDTGW(k) + v.QRUNDTGW(k)) - dsurf / dtgw);
    v.QINFDTGW(k) = qinf;
    v.QINF_OLD(k) = qinf;
    if (c.DQGRVFDH_OPT == 1 && std::fabs(v.HGWGRVF(k) - v.HGWGRVF_OLD(k)) > 0.001f)
        v.DQGRVFDH(k) = std::min(0.0f, (v.QGRVF(k) - v.QGRVFOLD(k)) / (v.HGWGRVF(k) - v.HGWGRVF_OLD(k)));
    else
        v.DQGRVFDH(k) = 0.0f;
}

// The step's amounts into the sums of the output period, of the
// post-processor, of the drainage systems and of the day (those of
// kBdPeriodSums in bd_period_sweeps), each sum swept on its own: a sum
// reads only its own column's step values, and a few streams through memory
// at a time keep to its pace where the columns far outgrow the caches.
// Called once a step and kept out of VDX1BD, whose per-column steps stay
// inlined there.
[[gnu::noinline]] void bd_period_sums(VDX1VAR_T& v, TVKVAR_T& t, const TVKCTRL_T& c, int nuk, int nxb, double dtgw) {
    const float dtgwr = static_cast<float>(dtgw);
    const vesk::Array<int, 1>& act = v.ISVACT;
    const bool all = all_active(act, nuk);
    auto sweep = [&](auto&& f) { for_active(act, nuk, all, f); };
    // While no period sum can be -0 (see PERSUMSPLUS), adding a zero leaves
    // a sum as it is: the sum is then neither read nor written.
    const bool plus = v.PERSUMSPLUS;
    auto take = [plus](auto& sum, auto x) {
        if (!plus || x != 0) sum += x;
    };
    const auto as_is = [](float x) { return x; };
    const auto by_step = [dtgw](float x) { return x * dtgw; };
    const auto by_real_step = [dtgwr](float x) { return x * dtgwr; };
    // With every column active the sums of one array lie in a run, summed a
    // cache line of them at a time.
    if (all) {
        period_take_run(&v.DECSICPER(1), &v.DECSICDTGW(1), nuk, plus, as_is);
        period_take_run(&v.DECSPDMACPER(1), &v.DECSPDMACDTGW(1), nuk, plus, as_is);
        period_take_run(&v.DECSPDMICPER(1), &v.DECSPDMICDTGW(1), nuk, plus, as_is);
    } else {
        sweep([&](int k) { take(v.DECSICPER(k), v.DECSICDTGW(k)); });
        sweep([&](int k) { take(v.DECSPDMACPER(k), v.DECSPDMACDTGW(k)); });
        sweep([&](int k) { take(v.DECSPDMICPER(k), v.DECSPDMICDTGW(k)); });
    }
    if (all && boxes_in_a_run(v.DECSPER, nxb, nuk) && boxes_in_a_run(v.DECSDTGW, nxb, nuk) &&
        boxes_in_a_run(v.QMPER, nxb, nuk) && boxes_in_a_run(v.QM, nxb, nuk) && boxes_in_a_run(v.QMCCPER, nxb, nuk) &&
        boxes_in_a_run(v.QMCC, nxb, nuk)) {
        const long n = static_cast<long>(nxb) * nuk;
        period_take_run(&v.DECSPER(1, 1), &v.DECSDTGW(1, 1), n, plus, as_is);
        period_take_run(&v.QMPER(1, 1), &v.QM(1, 1), n, plus, by_step);
        period_take_run(&v.QMCCPER(1, 1), &v.QMCC(1, 1), n, plus, by_step);
    } else {
        sweep([&](int k) {
            for (int b = 1; b <= nxb; ++b) take(v.DECSPER(b, k), v.DECSDTGW(b, k));
        });
        sweep([&](int k) {
            for (int b = 1; b <= nxb; ++b) take(v.QMPER(b, k), by_step(v.QM(b, k)));
        });
        sweep([&](int k) {
            for (int b = 1; b <= nxb; ++b) take(v.QMCCPER(b, k), by_step(v.QMCC(b, k)));
        });
    }
    if (all)
        period_take_run(&v.QINFCCPER(1), &v.QINFCCDTGW(1), nuk, plus, by_real_step);
    else
        sweep([&](int k) { take(v.QINFCCPER(k), by_real_step(v.QINFCCDTGW(k))); });
    const bool pvdx = v.PGROSS_PVDX.allocated();
    sweep([&](int k) {
        if (v.TEMPGWSV(k) <= -9998.0f) {
            v.TEMPCPER(k) = -9999.0;
            if (pvdx) v.TEMPC_PVDX(k) = -9999.0;
        } else {
            v.TEMPCPER(k) += v.TEMPGWSV(k) * dtgw;
            if (pvdx) v.TEMPC_PVDX(k) += v.TEMPGWSV(k) * dtgw;
        }
    });
    // Per drainage system, both directions' step volumes into their sums
    // (zero, and left so, until the flow model hands volumes over).
    if (t.DRNVOLOUT.allocated() && t.DRNVOLSET)
        sweep([&](int k) {
            for (int sy = 1; sy <= 5; ++sy) {
                t.DRNCUMOUT(k, sy, 1) += t.DRNVOLOUT(k, sy, 1) * dtgw;
                t.DRNCUMIN(k, sy, 1) += t.DRNVOLIN(k, sy, 1) * dtgw;
                t.DRNPVDXOUT(k, sy, 1) += t.DRNVOLOUT(k, sy, 1) * dtgw;
                t.DRNPVDXIN(k, sy, 1) += t.DRNVOLIN(k, sy, 1) * dtgw;
            }
        });
    if (t.DRNPVDXOUT.allocated() && c.SUBIRRIGATION_MDL == 1)
        sweep([&](int k) { t.DRNPVDXOUT(k, 2, 1) += static_cast<double>(v.QDRDTGW(k)) * v.AREASV(k) * dtgw; });
    if (c.VEGETATION_MDL > 1) {
        const std::pair<vesk::Array<float, 1>*, const vesk::Array<float, 1>*> days[] = {
            {&v.TPOT_DAY, &v.TPOTDTGW}, {&v.TACT_DAY, &v.TACTDTGW},       {&v.TREL_DAY, &v.TREL},
            {&v.TRELDRY_DAY, &v.TRELDRY}, {&v.TRELWET_DAY, &v.TRELWET}, {&v.TRELSALT_DAY, &v.TRELSALT}};
        for (const auto& pair : days) {
            vesk::Array<float, 1>& day = *pair.first;
            const vesk::Array<float, 1>& x = *pair.second;
            sweep([&](int k) { day(k) += x(k) * dtgwr; });
        }
    }
}

// The sums of kBdPeriodSums, once the step's values are final: each pair
// of arrays swept on its own, three streams through memory at a time
// instead of a hundred interleaved; every sum takes the same additions.
void bd_period_sweeps(VDX1VAR_T& v, int nuk, double dtgw) {
    const vesk::Array<int, 1>& act = v.ISVACT;
    const bool all = all_active(act, nuk);
    // A zero step amount leaves its sum as it is (a sum that is -0 takes it,
    // as adding it would make it +0): the sums of what a run has none of,
    // bare soil's interception say, stay zero without their pages touched,
    // and unread while no sum can be -0.
    const bool plus = v.PERSUMSPLUS;
    auto add = [dtgw, plus](double& sum, float x) {
        if (x != 0.0f || (!plus && std::signbit(sum))) sum += x * dtgw;
    };
    // With every column active and no sum at -0, a cache line of amounts at
    // a time: most lines of what a run has none of are all zero.
    const auto by_step = [dtgw](float x) { return x * dtgw; };
    for (const PeriodSum& s : kBdPeriodSums) {
        // A group whose writer has not run holds nothing but zeros for the
        // active SVATs: none of its sums changes.
        if (plus && s.mark != 0 && (v.STEPMARKS & s.mark) == 0) continue;
        vesk::Array<double, 1>& per = v.*s.per;
        const vesk::Array<float, 1>& step = v.*s.step;
        if (all && plus) {
            if (nuk >= 1) period_take_run(&per(1), &step(1), nuk, true, by_step);
        } else if (all) {
            for (int k = 1; k <= nuk; ++k) add(per(k), step(k));
        } else {
            for (int k = 1; k <= nuk; ++k)
                if (act(k) > 0) add(per(k), step(k));
        }
    }
    // The post-processor's sums since its last hand-over, kept only while
    // something reads them.
    if (!v.PGROSS_PVDX.allocated()) return;
    for (const PeriodSum& s : kBdPvdxSums) {
        vesk::Array<double, 1>& per = v.*s.per;
        const vesk::Array<float, 1>& step = v.*s.step;
        for (int k = 1; k <= nuk; ++k)
            if (all || act(k) > 0) per(k) += step(k) * dtgw;
    }
}

// Water the column's balance over the step creates (positive) or loses.
// The exchange flux, transpiration and bare-soil evaporation it reads
// become what the next step starts from.
void bd_balance_error(VDX1VAR_T& v, int k, int nxb, double dtgw, double dsurf) {
    const float qgrvf = v.QGRVF(k), tact = v.TACTDTGW(k), ebs = v.EBSDTGW(k);
    double vcr = (dsurf + v.DECSDTGW(1, k)) -
                 (static_cast<double>(v.QRUNDTGW(k)) + v.QDRDTGW(k) - v.QSPGWDTGW(k) + qgrvf) * dtgw +
                 (static_cast<double>(v.EICDTGW(k)) + v.EPDDTGW(k) + tact + ebs) * dtgw -
                 static_cast<double>(v.PGROSSDTGW(k)) * dtgw;
    v.QGRVFOLD(k) = qgrvf;
    v.TACT_OLD(k) = tact;
    v.EBS_OLD(k) = ebs;
    float boxes = 0.0f;
    for (int b = 2; b <= nxb; ++b) boxes += v.DECSDTGW(b, k);
    v.VCRDTGW(k) = static_cast<float>(vcr + boxes);
    v.VCRPER(k) += v.VCRDTGW(k);
    v.QSIMCORRGVPER(k) += v.QSIMCORRGVDTGW(k);
}

// The largest loss and creation of water over the columns and where.
struct BalanceExtremes {
    float vmax = -1e6f, vmin = 1e6f;
    int kmax = 0, kmin = 0;
    void add(float x, int k) {
        if (x > vmax) {
            vmax = x;
            kmax = k;
        }
        if (x < vmin) {
            vmin = x;
            kmin = k;
        }
    }
};

void bd_report_balance(const TVKCTRL_T& c, const BalanceExtremes& e) {
    double td = 0.0, tiac = c.TIAC;
    int yr = 0;
    CONVT(2, td, yr, tiac);
    const int lus = c.LUNINFOSVAT;
    fmt_unit(lus, "(' td = ',F6.2,' yr = ',I4,'   max. water loss,     vcr(',I7,')=',F10.5,' m3/m2')",
             {td, yr, e.kmin, e.vmin});
    fmt_unit(lus, "(' td = ',F6.2,' yr = ',I4,'   max. water creation, vcr(',I7,')=',F10.5,' m3/m2')",
             {td, yr, e.kmax, e.vmax}, true);
    VUV7MPIBARRIER();
    if (VUV7MPIMASTERWRITE()) fmt_con("(' max. water loss,     vcr(',I7,')=',F10.5,' m3/m2')", {e.kmin, e.vmin});
    VUV7MPIWRPBARRIER();
    if (VUV7MPIMASTERWRITE()) fmt_con("(' max. water creation, vcr(',I7,')=',F10.5,' m3/m2')", {e.kmax, e.vmax});
    VUV7MPIBARRIER();
}

}  // namespace

void VDX1BD(int ISELSUZ, int& IERR) {
    IERR = 0;
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    TVKVAR_T& t = tvkvar();
    const TVKCTRL_T& c = tvkctrl();
    const int nuk = t.NUK, nxb = u.NBOX, nuig = u.IGMAX;
    const double dtgw = c.DTGW;
    if (VUV7MPIMASTERWRITE()) fmt_con("(A19,I8)", {"vdx1bd_begin,   k =", 1});

    bd_groundwater_rows(v, nuk, nuig);
    // The box storages below may set a box's first head, and the step's
    // end moves the boxes.
    sgwln_hold_end();
    bd_box_storages(v, nuk);
    // Each column's ponding, fluxes and capillary return read and write
    // that column alone: one sweep. The pressure heads are renewed for the
    // columns it takes (and the uniform ones), no other: nothing before
    // reads the flag, so it is cleared here rather than in a sweep of its own.
    // A block's uniform columns and heads follow the block at once, while
    // its storages are in the cache; the heads' messages and stop wait for
    // the end of the sweep, whose own stops come first.
    bool uniform = false;
    Wc2pfColumns heads(1, true);
    const BdColumns a(v, nuk, nxb);
    for (int k0 = 1; k0 <= nuk; k0 += kHeadBlock) {
        const int k1 = std::min(nuk, k0 + kHeadBlock - 1);
        for (int k = k0; k <= k1; ++k) {
            const std::ptrdiff_t i = k - 1;
            if (v.ISVACT(k) != 1) {
                a.LRZPF[i] = 0;
                continue;
            }
            bd_ponding(a, i, k);
            bd_box_fluxes(a, i, nxb, dtgw);
            bd_unsaturated_storage(a, u, t, i, k, ISELSUZ);
            bd_capillary_return(a, u, i, dtgw);
        }
        if (bd_uniform_columns(v, u, k0, k1)) uniform = true;
        heads.columns(k0, k1);
    }
    heads.finish();

    // The step's changes, their sums and the balance in three sweeps: a
    // column's sums and balance read only its own values of the sweeps
    // before, and a sweep over fewer arrays at a time keeps to the pace of
    // the memory where the columns far outgrow the caches.
    for (int k = 1; k <= nuk; ++k) {
        if (v.ISVACT(k) <= 0) continue;
        if (uniform && bd_uniform(v, k, nxb))
            for (int b = 2; b <= nxb; ++b) v.PHRZ(b, k) = 0.5f * v.RZDPRVSV(k) - v.DPGWSV(k);
        bd_step_changes(v, c, k, nxb, dtgw);
    }
    bd_period_sums(v, t, c, nuk, nxb, dtgw);
    BalanceExtremes ext;
    for (int k = 1; k <= nuk; ++k) {
        if (v.ISVACT(k) <= 0) continue;
        bd_balance_error(v, k, nxb, dtgw, bd_surface_change(v, k));
        ext.add(v.VCRDTGW(k), k);
    }
    v.BDOLDTAKEN = true;
    bd_period_sweeps(v, nuk, dtgw);
    bd_report_balance(c, ext);
    VUV7MPIBARRIER();
    if (VUV7MPIMASTERWRITE()) fmt_con("(A19,I8)", {"vdx1bd_end,     k =", nuk});
    VUV7MPIBARRIER();
}

void VDX1OLD() {
    VDX1VAR_T& v = vdx1var();
    const int nuk = tvkvar().NUK, nxb = unsatb().NBOX;
    using R = vesk::Array<float, 1> VDX1VAR_T::*;
    // What the next step starts from: (copy, value); those VDX1BD's sweeps
    // of the step's changes and balance took already come last. The
    // previous-step ponding split and storage coefficient are not copied:
    // no computation and no output reads them.
    static constexpr std::pair<R, R> kOld[] = {
        {&VDX1VAR_T::TEMPSUMOLD, &VDX1VAR_T::TEMPSUMSV},   {&VDX1VAR_T::SGW_OLD, &VDX1VAR_T::SGW},
        {&VDX1VAR_T::SICOLDDTGW, &VDX1VAR_T::SIC},         {&VDX1VAR_T::SBOXTOT_OLD, &VDX1VAR_T::SBOXTOT},
        {&VDX1VAR_T::SRZ_OLD, &VDX1VAR_T::SRZ},            {&VDX1VAR_T::SPDMACOLDDTGW, &VDX1VAR_T::SPDMAC},
        {&VDX1VAR_T::SPDMICOLDDTGW, &VDX1VAR_T::SPDMIC},   {&VDX1VAR_T::QINF_OLD, &VDX1VAR_T::QINFDTGW},
        {&VDX1VAR_T::QGRVFOLD, &VDX1VAR_T::QGRVF},         {&VDX1VAR_T::EBS_OLD, &VDX1VAR_T::EBSDTGW},
        {&VDX1VAR_T::TACT_OLD, &VDX1VAR_T::TACTDTGW},
    };
    constexpr std::size_t kTakenByBd = 9;
    const bool taken = v.BDOLDTAKEN;
    v.BDOLDTAKEN = false;
    if (nuk < 1) return;
    // Each copy on its own (one block when every SVAT is active): two
    // streams through memory at a time instead of thirty interleaved.
    const bool all = all_active(v.ISVACT, nuk);
    const std::size_t ncopy = std::size(kOld) - (taken ? kTakenByBd : 0);
    for (std::size_t i = 0; i < ncopy; ++i) copy_active(v.*kOld[i].first, v.*kOld[i].second, v.ISVACT, nuk, all);
    if (taken) return;
    if (all && nxb >= 1 && v.SSD.extent(1) == nxb && v.SBOXOLD.extent(1) == nxb) {
        std::copy_n(&v.SSD(1, 1), static_cast<std::size_t>(nxb) * static_cast<std::size_t>(nuk), &v.SBOXOLD(1, 1));
        return;
    }
    for_active(v.ISVACT, nuk, all, [&](int k) {
        for (int b = 1; b <= nxb; ++b) v.SBOXOLD(b, k) = v.SSD(b, k);
    });
}

}  // namespace vdx
