#include <utility>

#include "vdx1top.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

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
#include "vdx1lanes.hpp"
#include "vdx1prep.hpp"
#include "vdx1topcrop.hpp"
#include "vdx1top_internal.hpp"
#include "vdx1wc2pf.hpp"

namespace vdx {

CROPSIDE_T& cropside() {
    static CROPSIDE_T c;
    return c;
}

namespace top_detail {

[[noreturn]] void top_table_stop(const std::string& what, int K) {
    con_line(ld(what + ", k=" + std::to_string(tvkvar().EK(K))));
    KILL_PROCESS(-1);
}

void top_error(const std::string& what, int K, int LUMSG) {
    const std::string l = ld(what + ", k=" + std::to_string(tvkvar().EK(K)));
    con_line(l);
    fmt_unit(LUMSG, "(A)", {l}, true);
}

void top_number_stop(const char* what, int N, int K) {
    top_table_stop(std::string(what) + " " + std::to_string(N) + " not in the tables", K);
}

}  // namespace top_detail

namespace {

using namespace top_detail;

inline int soil_unit(int K) {
    const int s = vdx1var().ISOILSV(K);
    if (s < 1 || s > unsatb().NSPU) top_number_stop("Soil unit", s, K);
    return s;
}

// Adds X to a step sum; the step's first sub-step starts the sum from 0
// instead. 0 + x is what a sum cleared beforehand gave, bit for bit (a -0
// share turns +0 either way), and the sums need no sweep of their own.
inline void add_to_sum(float& SUM, float X, bool FIRST) { SUM = (FIRST ? 0.0f : SUM) + X; }

// Starts a step sum that the sub-step adds nothing to: +0, stored only where
// the sum holds anything else, so that a sum no column fills (sprinkling in
// a model without it) keeps its pages untouched.
inline void start_empty_sum(float& SUM) {
    if (std::bit_cast<std::uint32_t>(SUM) != 0u) SUM = 0.0f;
}

// The step sums SUM of the sub-step's shares X, over every active SVAT
// of 1 to N (SUM and X from SVAT 1): add_to_sum's addition, four columns at
// a time where all are active.
template <class L, class First>
typename L::type sum_start(L, const float* sum, First) {
    if constexpr (First::value) return L::splat(0.0f);
    else return L::load(sum);
}
template <class First>
void add_to_sums(const vesk::Array<int, 1>& act, int n, bool all, float* sum, const float* x, First first) {
    for_active_lanes(act, n, all,
                     [&](auto L, int i) { L.store(sum + i, sum_start(L, sum + i, first) + L.load(x + i)); });
}

// Calls F with the step's first sub-step as a constant (std::true_type or
// std::false_type), so that a sweep of step sums decides it once and not
// column by column.
template <class F>
void with_first(bool FIRST, F&& f) {
    if (FIRST) f(std::true_type{});
    else f(std::false_type{});
}

// Groundwater above the surface joins the ponding (first sub-step only).
void top_exfiltration(VDX1VAR_T& v, int k, float DTGW) {
    const float hgw = v.HGW(k), surf = v.SURFLSV(k);
    if (hgw <= surf) {
        v.VEXFGW(k) = 0.0f;
        return;
    }
    const float e = hgw - surf;
    if (v.QGRVF(k) <= 0.0f || hgw <= surf + v.VXMU(k) || hgw <= v.HSW(k)) {
        v.VEXFGW(k) = 0.0f;
        v.SPD(k) = e;
    } else {
        v.VEXFGW(k) = std::min(e - std::max(v.HSW(k) - surf, v.VXMU(k)), v.QGRVF(k) * DTGW);
        v.SPD(k) = e - v.VEXFGW(k);
    }
}

// The sub-step's start: the exfiltrated groundwater, the losses of
// sprinkling and the step sums of the gifts. Each part is swept on its own,
// in the order a column takes them (each reads only its own column's values
// set before it): a few streams through memory at a time instead of twenty
// interleaved. The storages the sub-step starts from are not copied: the
// interception reads the canopy store before it changes it, and the runoff
// that closes the sub-step sets the ponding's start split of every column
// before anything reads it.
void top_start_columns(VDX1VAR_T& v, const LUSETB_T& l, const TopStep& st, int nuk) {
    if (nuk < 1) return;
    const vesk::Array<int, 1>& act = v.ISVACT;
    const bool all = all_active(act, nuk);
    auto sweep = [&](auto&& f) { for_active(act, nuk, all, f); };
    sweep([&](int k) {
        if (st.IDTSW == 1) top_exfiltration(v, k, st.DTGW);
        v.SPDTP0(k) = v.VEXFGW(k) / st.rn + v.SPD(k);
    });
    // The first sub-step leaves the sprinkling sums of a column without
    // sprinkling at +0.
    if (st.first) v.STEPMARKS &= ~kStepMarkSprinkling;
    bool sprinkled = false;
    with_first(st.first, [&](auto first) {
        sweep([&](int k) {
            const float irr = v.PGWDTSW(k) + v.PSWDTSW(k);
            if (irr <= 0.0f) {
                v.ESPDTSW(k) = 0.0f;
                if (first)
                    for (float* sum : {&v.ESPDTGW(k), &v.PGWDTGW(k), &v.PSWDTGW(k)}) start_empty_sum(*sum);
            } else {
                sprinkled = true;
                v.ESPDTSW(k) = v.IRRTYPE(k) == 0 ? irr * l.SPLOSSLU(top_land_use(k)) : 0.0f;
                add_to_sum(v.ESPDTGW(k), v.ESPDTSW(k), first);
                add_to_sum(v.PGWDTGW(k), v.PGWDTSW(k), first);
                add_to_sum(v.PSWDTGW(k), v.PSWDTSW(k), first);
                v.PINSV(k) -= v.ESPDTSW(k);
            }
        });
        add_to_sums(act, nuk, all, &v.PMDTGW(1), &v.PSV(1), first);
        add_to_sums(act, nuk, all, &v.PGROSSDTGW(1), &v.PINSV(1), first);
    });
    if (sprinkled) v.STEPMARKS |= kStepMarkSprinkling;
}

// Net precipitation after interception; drip irrigation reaches the soil
// past the canopy. Each part reads only its own column's values: the
// sums, the net precipitation of every column and the drip each take a
// sweep.
void top_net_precipitation(VDX1VAR_T& v, int nuk, bool FIRST) {
    if (nuk < 1) return;
    const vesk::Array<int, 1>& act = v.ISVACT;
    const bool all = all_active(act, nuk);
    with_first(FIRST, [&](auto first) { add_to_sums(act, nuk, all, &v.EICDTGW(1), &v.EICDTSW(1), first); });
    float* pnet = &v.PNETDTSW(1);
    const float *pin = &v.PINSV(1), *qic = &v.QICDTSW(1);
    for_lanes(nuk, [&](auto L, int i) { L.store(pnet + i, L.load(pin + i) - L.load(qic + i)); });
    for (int k = 1; k <= nuk; ++k)
        if (v.IRRTYPE(k) == 1) {
            v.PNETDTSW(k) += v.PSWDTSW(k) + v.PGWDTSW(k);
            v.PGROSSDTGW(k) += v.PSWDTSW(k) + v.PGWDTSW(k);
        }
}

// The arrays of the soil surface's passes, as views under the arrays' own
// names held over the sweep: through the arrays themselves, the calls in
// the passes would have each array's descriptor read again for every column.
struct SurfaceArrays {
    explicit SurfaceArrays(VDX1VAR_T& v) {
        EBSDTGW = v.EBSDTGW.view();
        EBSDTSW = v.EBSDTSW.view();
        EBSPOTDTGW = v.EBSPOTDTGW.view();
        EBSPOTDTSW = v.EBSPOTDTSW.view();
        EBSPOTSV = v.EBSPOTSV.view();
        EPDDTGW = v.EPDDTGW.view();
        EPDDTSW = v.EPDDTSW.view();
        EPDPOTSV = v.EPDPOTSV.view();
        HGW = v.HGW.view();
        PNETDTGW = v.PNETDTGW.view();
        PNETDTSW = v.PNETDTSW.view();
        QINFCCDTGW = v.QINFCCDTGW.view();
        QINFCCDTSW = v.QINFCCDTSW.view();
        QINFDTGW = v.QINFDTGW.view();
        QINFDTSW = v.QINFDTSW.view();
        QINFSV = v.QINFSV.view();
        RINFPD = v.RINFPD.view();
        SLCV = v.SLCV.view();
        SPDMACTP3 = v.SPDMACTP3.view();
        SPDMICTP3 = v.SPDMICTP3.view();
        SPDTP0 = v.SPDTP0.view();
        SPDTP1 = v.SPDTP1.view();
        SPDTP3 = v.SPDTP3.view();
        SUMEA = v.SUMEA.view();
        SUMEP = v.SUMEP.view();
        SURFLSV = v.SURFLSV.view();
        VXMU = v.VXMU.view();
        PHRZ = v.PHRZ.view();
    }
    vesk::Array<float, 1>::View EBSDTGW, EBSDTSW, EBSPOTDTGW, EBSPOTDTSW, EBSPOTSV, EPDDTGW, EPDDTSW, EPDPOTSV, HGW,
        PNETDTGW, PNETDTSW, QINFCCDTGW, QINFCCDTSW, QINFDTGW, QINFDTSW, QINFSV, RINFPD, SLCV, SPDMACTP3, SPDMICTP3,
        SPDTP0, SPDTP1, SPDTP3, SUMEA, SUMEP, SURFLSV, VXMU;
    vesk::Array<float, 2>::View PHRZ;
};

// Infiltration and ponding of column k (soil unit s). False when the
// column has no water at the surface (nothing infiltrates, nothing ponds).
// Inline in its pass, which does nothing else.
[[gnu::always_inline]] inline bool top_infiltration(const SurfaceArrays& v, const UNSATB_T& u, int k, int s,
                                                    float DTSW) {
    if (!(v.PNETDTSW(k) > 0.0f || v.SPDTP0(k) > 0.0f)) {
        v.SPDTP1(k) = v.QINFDTSW(k) = v.QINFCCDTSW(k) = 0.0f;
        return false;
    }
    v.SPDTP1(k) = v.PNETDTSW(k) * DTSW + v.SPDTP0(k);
    float cap;
    if (v.SURFLSV(k) <= v.HGW(k)) cap = 0.0f;
    else if (v.RINFPD(k) <= 0.0f) cap = v.QINFSV(k);
    else cap = v.SPDTP1(k) / v.RINFPD(k) + v.QINFSV(k);
    const float q = std::min(cap, v.SPDTP1(k) / DTSW);
    const float fcc = u.FBYPASS(s);
    v.QINFCCDTSW(k) = fcc * q;
    v.QINFDTSW(k) = (1.0f - fcc) * q;
    return true;
}

// The step sums of a column with water at the surface (WET), or of one
// without, which only the step's first sub-step starts. Returns the ponding
// left after infiltration, which only the evaporation of ponded water of
// the column reads next.
float top_infiltration_sums(const SurfaceArrays& v, int k, bool wet, const TopStep& st, auto first) {
    if (!wet) {
        if (first)
            for (float* sum : {&v.PNETDTGW(k), &v.QINFCCDTGW(k), &v.QINFDTGW(k)}) start_empty_sum(*sum);
        return 0.0f;
    }
    add_to_sum(v.PNETDTGW(k), v.PNETDTSW(k), first);
    add_to_sum(v.QINFCCDTGW(k), v.QINFCCDTSW(k) / st.rn, first);
    add_to_sum(v.QINFDTGW(k), v.QINFDTSW(k) / st.rn, first);
    return v.SPDTP1(k) - (v.QINFDTSW(k) + v.QINFCCDTSW(k)) * st.DTSW;
}

// Evaporation of the ponding sp2 of column k. Returns the fraction of the
// sub-step the ponding evaporates (1 while water is left), which only the
// column's bare-soil evaporation reads next.
float top_ponding_evaporation(const SurfaceArrays& v, int k, float sp2, float DTSW, auto first) {
    float fpd = 0.0f;
    if (sp2 <= 0.0f) {
        v.EPDDTSW(k) = v.SPDTP3(k) = 0.0f;
    } else {
        const float d = (1.0f - v.SLCV(k)) * v.EPDPOTSV(k);
        if (sp2 <= d * DTSW) {
            fpd = sp2 / (d * DTSW);
            v.EPDDTSW(k) = sp2 / DTSW;
            v.SPDTP3(k) = 0.0f;
        } else {
            fpd = 1.0f;
            v.EPDDTSW(k) = d;
            v.SPDTP3(k) = sp2 - d * DTSW;
        }
    }
    add_to_sum(v.EPDDTGW(k), v.EPDDTSW(k), first);
    v.SPDMICTP3(k) = std::min(v.SPDTP3(k), v.VXMU(k));
    v.SPDMACTP3(k) = v.SPDTP3(k) - v.SPDMICTP3(k);
    return fpd;
}

// Whether the bare soil of column k takes the soil cover out of its
// potential evaporation: not under the combination equation with the land
// use's own surface.
bool top_bare_soil_covered(const LUSETB_T& l, const TopStep& st, int k) {
    return !(st.EVAPOTRANSPIRATION_MDL == 3 && l.ALBEDOLU(top_land_use(k)) > 0.0f);
}

// Evaporation of the bare soil of column k (fpd: the fraction of the
// sub-step the ponding evaporates), limited by the conductivity of the top
// layer (cm/d at the root-zone head) where that model is on.
void top_bare_soil(const SurfaceArrays& v, const UNSATB_T& u, const TopStep& st, int k, int s, float fpd, bool covered,
                   auto first) {
    float ep = (1.0f - fpd) * v.EBSPOTSV(k);
    if (covered) ep *= 1.0f - v.SLCV(k);
    v.EBSPOTDTSW(k) = ep;
    if (fpd > 0.0f) v.SUMEA(k) = v.SUMEP(k) = 0.0f;
    const float eb = EABARESOIL(ep, v.PNETDTSW(k), st.DTSW, u.BETA2SPU(s), v.SUMEA(k), v.SUMEP(k));
    v.EBSDTSW(k) = eb;
    if (st.SOILEVAPORATION_MDL == 1) {
        const int node = u.LAYHZN(s, 1);
        const double ktop = 0.01 * CONDUCH(node, 100.0 * v.PHRZ(1, k), 1);
        double kcrit = u.HZNCEBS(node);
        if (kcrit < 0.0) kcrit = st.CONDUC_EBS;
        if (kcrit > ktop) v.EBSDTSW(k) = static_cast<float>(eb * ktop / kcrit);
    }
    add_to_sum(v.EBSPOTDTGW(k), v.EBSPOTDTSW(k), first);
    add_to_sum(v.EBSDTGW(k), v.EBSDTSW(k), first);
}

// Columns per block of the soil surface's passes: a page of each array, the
// some thirty arrays of a block well inside the core's own cache.
constexpr int kSurfaceBlock = 1024;

// Infiltration, ponding, the evaporation of ponded water and of the bare
// soil of every active column. The columns go block by block, each block in
// passes over a handful of arrays (infiltration, its step sums, ponding
// evaporation, bare soil) instead of one pass over some thirty: a block's
// arrays stay in the cache from one pass to the next, and memory serves a
// few streams at a time. The tables are checked first, column by column in
// the order the column's parts read them, so that a stop names the same
// column as before.
void top_soil_surface(VDX1VAR_T& v, const UNSATB_T& u, const LUSETB_T& l, const TopStep& st, int nuk) {
    std::array<int, kSurfaceBlock> soil{};
    std::array<float, kSurfaceBlock> left{};
    std::array<bool, kSurfaceBlock> covered{};
    std::array<bool, kSurfaceBlock> wet{};
    const SurfaceArrays a(v);
    const auto isvact = v.ISVACT.view();
    with_first(st.first, [&](auto first) {
        for (int k0 = 1; k0 <= nuk; k0 += kSurfaceBlock) {
            const int k1 = std::min(nuk, k0 + kSurfaceBlock - 1);
            auto each = [&](auto&& f) {
                for (int k = k0; k <= k1; ++k)
                    if (isvact(k) > 0) f(k, static_cast<std::size_t>(k - k0));
            };
            each([&](int k, std::size_t i) {
                soil[i] = soil_unit(k);
                covered[i] = top_bare_soil_covered(l, st, k);
            });
            each([&](int k, std::size_t i) { wet[i] = top_infiltration(a, u, k, soil[i], st.DTSW); });
            each([&](int k, std::size_t i) { left[i] = top_infiltration_sums(a, k, wet[i], st, first); });
            each([&](int k, std::size_t i) { left[i] = top_ponding_evaporation(a, k, left[i], st.DTSW, first); });
            each([&](int k, std::size_t i) { top_bare_soil(a, u, st, k, soil[i], left[i], covered[i], first); });
        }
    });
}

// The share of the uniform root-zone pressure head by the root zone's depth
// (first sub-step only).
void top_uniform_root_fraction(VDX1VAR_T& v, const UNSATB_T& u, int nuk) {
    for (int k = 1; k <= nuk; ++k) {
        if (v.ISVACT(k) <= 0) continue;
        const int s = soil_unit(k);
        const float r = v.RZDPRVSV(k), f0 = u.FPRZ0(s), f5 = u.FPRZ50(s), f1 = u.FPRZ100(s);
        if (r <= 0.5f) v.FPRZUNI(k) = f0 + 2.0f * r * (f5 - f0);
        else if (r <= 1.0f) v.FPRZUNI(k) = f5 + 2.0f * (r - 0.5f) * (f1 - f5);
        else v.FPRZUNI(k) = f1;
        v.LRZPF(k) = 1;
    }
}

// Actual transpiration, the soil heat flux and the sub-step's share of the
// step sums. Each quantity is swept on its own, in the order a column takes
// them (each reads only its own column's values set before it): a few
// streams through memory at a time instead of twenty interleaved.
void top_add_substep(VDX1VAR_T& v, const TopStep& st, int nuk) {
    if (nuk < 1) return;
    const vesk::Array<int, 1>& act = v.ISVACT;
    const bool all = all_active(act, nuk);
    auto sweep = [&](auto&& f) { for_active(act, nuk, all, f); };
    auto lanes = [&](auto&& f) { for_active_lanes(act, nuk, all, f); };
    {
        float* tact = &v.TACTDTSW(1);
        const float* trel = &v.TREL_DTSW(1);
        const float* tpot = &v.TPOTDTSW(1);
        lanes([&](auto L, int i) { L.store(tact + i, L.load(trel + i) * L.load(tpot + i)); });
    }
    if (st.OXYGENSTRESS_MDL > 2)
        sweep([&](int k) {
            float x = (v.TRELDRY_DTSW(k) * v.TRELSALT_DTSW(k) - v.TREL_DTSW(k)) * v.TPOTDTSW(k);
            if (st.OXYGENSTRESS_MDL == 4) x *= 0.5f;
            v.EBSDTSW(k) += x;
            v.EBSDTGW(k) += x;
        });
    const std::pair<vesk::Array<float, 1>*, const vesk::Array<float, 1>*> sums[] = {
        {&v.ETREFDTGW, &v.ETREFSV},  {&v.TPOTDTGW, &v.TPOTDTSW},   {&v.TACTDTGW, &v.TACTDTSW},
        {&v.TREL, &v.TREL_DTSW},     {&v.TRELWET, &v.TRELWET_DTSW}, {&v.TRELDRY, &v.TRELDRY_DTSW},
        {&v.TRELSALT, &v.TRELSALT_DTSW}};
    with_first(st.first, [&](auto first) {
        for (const auto& p : sums) add_to_sums(act, nuk, all, &(*p.first)(1), &(*p.second)(1), first);
        if (st.EVAPOTRANSPIRATION_MDL > 1) {
            v.STEPMARKS |= kStepMarkSoilHeat;
            float* sum = &v.HGDTGW(1);
            const float *rn = &v.RNTSV(1), *temp = &v.TEMPSV(1), *eic = &v.EICDTSW(1), *tact = &v.TACTDTSW(1),
                        *epd = &v.EPDDTSW(1), *ebs = &v.EBSDTSW(1);
            lanes([&](auto L, int i) {
                const auto hg = L.load(rn + i) - (L.splat(2.501e6f) - L.splat(2361.0f) * L.load(temp + i)) *
                                                     (L.load(eic + i) + L.load(tact + i) + L.load(epd + i) +
                                                      L.load(ebs + i)) /
                                                     L.splat(0.001f);
                L.store(sum + i, sum_start(L, sum + i, first) + hg);
            });
        }
    });
}

// The root zone of a column keeps its lowest admissible storage over the
// step: transpiration and then soil evaporation are cut to it. The arrays
// are held as views over the sweep: through the arrays themselves, each
// store would have every array's descriptor read again for the next column.
class RootZoneMinimum {
public:
    RootZoneMinimum(VDX1VAR_T& v, const UNSATB_T& u, const LUSETB_T& l, float DTGW)
        : l_(l), DTGW_(DTGW), igmax_(u.IGMAX), ip_(u.IPMAX), storbtb_(u.STORBTB.view()), qsstb_(u.QSSTB.view()),
          igw_(v.IGW.view()), cnpsv_(v.CNPSV.view()), igwc_(v.IGWC.view()), figw_(v.FIGW.view()),
          uscldpsv_(v.USCLDPSV.view()), dpgwsv_(v.DPGWSV.view()), usclksv_(v.USCLKSV.view()),
          qinfdtgw_(v.QINFDTGW.view()), srz_(v.SRZ.view()), figwc_(v.FIGWC.view()), usclthsv_(v.USCLTHSV.view()),
          tactdtgw_(v.TACTDTGW.view()), ebsdtgw_(v.EBSDTGW.view()) {}

    void operator()(int k) const {
        const auto level = table_level(igw_, figw_, igmax_, k);
        const int g = level.first;
        const float fg = level.second;
        igwc_(k) = g;
        figwc_(k) = fg;
        const int ts = cnpsv_(k), ip = ip_;
        const float DTGW = DTGW_;
        float b, smin;
        if (uscldpsv_(k) < 0.001f || uscldpsv_(k) > dpgwsv_(k)) {
            b = storbtb_(1, g, ip, ts) + fg * (storbtb_(1, g + 1, ip, ts) - storbtb_(1, g, ip, ts));
            // The driest storage less what the steady flux at the driest
            // position takes over the step. The sigma table of boxes 1 and 2
            // is a storage, not a flux: taken here it would put the minimum
            // above saturation and cut every evaporation to nothing.
            const float q = qsstb_(g, ip, ts) + fg * (qsstb_(g + 1, ip, ts) - qsstb_(g, ip, ts));
            smin = usclthsv_(k) * b - q * DTGW * usclksv_(k);
        } else {
            b = storbtb_(1, igmax_, ip, ts);
            smin = usclthsv_(k) * b;
        }
        if (tactdtgw_(k) > 0.0f) {
            const float end = (qinfdtgw_(k) - (ebsdtgw_(k) + tactdtgw_(k))) * DTGW + srz_(k);
            if (end < smin + 1e-4f) {
                const float old = tactdtgw_(k);
                const float lowered = std::max(0.0f, old - (smin + 1e-4f - end) / DTGW);
                if (std::fabs(l_.H3HLU(top_land_use(k)) + 159.89f) < 0.001f && old - lowered > 1e-5f && b != 0.0f) {
                    usclthsv_(k) -= (old - lowered) / b;
                } else {
                    tactdtgw_(k) = lowered;
                }
            }
        }
        if (ebsdtgw_(k) > 0.0f) {
            const float end = (qinfdtgw_(k) - (ebsdtgw_(k) + tactdtgw_(k))) * DTGW + srz_(k);
            if (end < smin + 0.001f) ebsdtgw_(k) = std::max(0.0f, ebsdtgw_(k) - (smin + 0.001f - end) / DTGW);
        }
    }

private:
    const LUSETB_T& l_;
    const float DTGW_;
    const int igmax_, ip_;
    const vesk::Array<float, 4>::ConstView storbtb_;
    const vesk::Array<float, 3>::ConstView qsstb_;
    const vesk::Array<int, 1>::ConstView igw_, cnpsv_;
    const vesk::Array<int, 1>::View igwc_;
    const vesk::Array<float, 1>::ConstView figw_, uscldpsv_, dpgwsv_, usclksv_, qinfdtgw_, srz_;
    const vesk::Array<float, 1>::View figwc_, usclthsv_, tactdtgw_, ebsdtgw_;
};

// After the last sub-step: the step sums become the step's means, and the
// root zone keeps its minimum storage. Each sum is swept on its own (a
// column's minimum reads only that column's means, taken before it). With
// one sub-step per step the sums are the means already: a division by one
// gives back every value as it is, so the sweeps are left out.
void top_close_step(VDX1VAR_T& v, const UNSATB_T& u, const LUSETB_T& l, const TopStep& st, int nuk) {
    const vesk::Array<int, 1>& act = v.ISVACT;
    const bool all = all_active(act, nuk);
    for (auto* a : {&v.PSWDTGW, &v.PGWDTGW, &v.PMDTGW, &v.PNETDTGW, &v.PGROSSDTGW, &v.ESPDTGW, &v.EICDTGW,
                    &v.ETREFDTGW, &v.TPOTDTGW, &v.TACTDTGW, &v.TRELWET, &v.TRELSALT, &v.TREL, &v.EBSDTGW,
                    &v.TRELDRY, &v.EPDDTGW, &v.EBSPOTDTGW, &v.HGDTGW}) {
        if (st.rn == 1.0f) break;
        if (nuk < 1) break;
        float* m = &(*a)(1);
        for_active_lanes(act, nuk, all, [&](auto L, int i) { L.store(m + i, L.load(m + i) / L.splat(st.rn)); });
    }
    const RootZoneMinimum keep(v, u, l, st.DTGW);
    const auto dpgwsv = v.DPGWSV.view(), rzdprvsv = v.RZDPRVSV.view();
    const auto isvact = act.view();
    for (int k = 1; k <= nuk; ++k) {
        if (isvact(k) <= 0 || !(dpgwsv(k) > rzdprvsv(k) + 0.1f)) continue;
        keep(k);
    }
}

}  // namespace

void VDX1TOP(int NSTEPGW, float DTGW, float DTSW, int NDTSW, int IDTSW, float DTGA, float PNADGA, int VEGETATION_MDL,
             int EVAPOTRANSPIRATION_MDL, int SOILEVAPORATION_MDL, int INFILTRATION_MDL, int OXYGENSTRESS_MDL,
             bool LO2STEP, int SALTSTRESS_MDL, double CONDUC_EBS, int LUMSG, const std::vector<GACOLUMN>& GACOLS,
             int& IERR) {
    IERR = 0;
    VDX1VAR_T& v = vdx1var();
    const UNSATB_T& u = unsatb();
    const LUSETB_T& l = lusetb();
    const int nuk = tvkvar().NUK;
    TopStep st;
    st.NSTEPGW = NSTEPGW;
    st.DTGW = DTGW;
    st.DTSW = DTSW;
    st.NDTSW = NDTSW;
    st.IDTSW = IDTSW;
    st.VEGETATION_MDL = VEGETATION_MDL;
    st.EVAPOTRANSPIRATION_MDL = EVAPOTRANSPIRATION_MDL;
    st.SOILEVAPORATION_MDL = SOILEVAPORATION_MDL;
    st.OXYGENSTRESS_MDL = OXYGENSTRESS_MDL;
    st.LO2STEP = LO2STEP;
    st.SALTSTRESS_MDL = SALTSTRESS_MDL;
    st.CONDUC_EBS = CONDUC_EBS;
    st.LUMSG = LUMSG;
    st.rn = static_cast<float>(NDTSW);
    st.first = IDTSW == 1;
    if (IDTSW == 1) progress_line(LUMSG, " vdx1top_begin, k =", 19, 1);

    top_start_columns(v, l, st, nuk);
    VDX1EIC(1e-6f, DTSW, LUMSG, IERR);
    if (IERR != 0) return;
    VDX1VONHHBRADEN();
    VDX1GASH();
    top_net_precipitation(v, nuk, st.first);
    if (INFILTRATION_MDL == 1) {
        VDX1GA_SINF(DTSW, IDTSW, DTGA, PNADGA, GACOLS, IERR);
        if (IERR != 0) return;
    }
    top_soil_surface(v, u, l, st, nuk);
    if (IDTSW == 1) {
        top_uniform_root_fraction(v, u, nuk);
        VDX1WC2PF(2, IERR);
        if (IERR != 0) return;
    }
    if (!top_transpiration(v, u, l, st, nuk, IERR)) return;
    top_add_substep(v, st, nuk);
    if (IDTSW != NDTSW) return;
    top_close_step(v, u, l, st, nuk);
    progress_line(LUMSG, " vdx1top_end,   k =", 19, nuk);
}

}  // namespace vdx
