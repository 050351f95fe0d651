// A unit's work in a post-processing step: the groundwater check, the
// rates and the water balances of the step, the rebuilt moisture profile
// and the fluxes through the boundaries of the output compartments.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "postvdx.hpp"
#include "pvdx_util.hpp"
#include "unsatb.hpp"

namespace postvdx::detail {

namespace {

// First and last node of box b of soil unit s and root-zone class z.
void unit_box_nodes(int s, int z, int b, int& first, int& last) {
    const vdx::UNSATB_T& u = vdx::unsatb();
    const POSTVDXVAR_T& p = postvdxvar();
    first = u.BOXBOT(s, z, b - 1) + 1;
    last = std::min(u.BOXBOT(s, z, b), p.NNODE);
}

// Saturated moisture content of node j of soil unit s, macropores included.
float unit_sat_node(int s, int j) {
    const POSTVDXVAR_T& p = postvdxvar();
    const int l = p.LAYNODE(s, j);
    return p.THETASLAY(s, l) + p.SPAR1LAY(s, l);
}

// The nodes and boxes of soil unit s and root-zone class z.
const UnitBoxes& unit_boxes(int s, int z) {
    POSTVDXVAR_T& p = postvdxvar();
    const vdx::UNSATB_T& u = vdx::unsatb();
    const int ns = u.BOXBOT.allocated() ? u.BOXBOT.ubound(1) : 0, nz = u.BOXBOT.allocated() ? u.BOXBOT.ubound(2) : 0;
    // A pair outside the tables' classes is gathered again at each use.
    static UnitBoxes loose;
    UnitBoxes* ub = &loose;
    if (s >= 1 && s <= ns && z >= 1 && z <= nz) {
        const std::size_t n = static_cast<std::size_t>(ns) * static_cast<std::size_t>(nz);
        if (p.UNITBOXES.size() != n) p.UNITBOXES.assign(n, UnitBoxes{});
        const std::size_t at = static_cast<std::size_t>(s - 1) * static_cast<std::size_t>(nz) + static_cast<std::size_t>(z - 1);
        ub = &p.UNITBOXES[at];
        if (ub->built) return *ub;
    }
    const int nb = p.NXBP;
    const std::size_t nbs = static_cast<std::size_t>(std::max(nb, 0)) + 1;
    ub->stray = 0;
    ub->runs.clear();
    ub->first.assign(nbs, 1);
    ub->last.assign(nbs, 0);
    ub->mac.assign(nbs, 0.0);
    ub->sat.assign(nbs, 0.0f);
    for (int b = 1; b <= nb; ++b) {
        const std::size_t ib = static_cast<std::size_t>(b);
        unit_box_nodes(s, z, b, ub->first[ib], ub->last[ib]);
        if (b < 2) continue;
        float c = 0.0f;
        for (int j = ub->first[ib]; j <= ub->last[ib]; ++j) c += unit_sat_node(s, j) * p.DZNODE(j);
        ub->sat[ib] = c;
    }
    if (u.NODBOX.allocated()) {
        for (int j = 1; j <= p.NNODE; ++j) {
            const int b = u.NODBOX(s, z, j);
            if (b < 1 || b > nb) {
                ub->stray = j;
                break;
            }
            if (ub->runs.empty() || ub->runs.back()[0] != b) ub->runs.push_back({b, j, j});
            ub->runs.back()[2] = j;
            ub->mac[static_cast<std::size_t>(b)] += static_cast<double>(p.DZNODE(j)) * p.SPAR1LAY(s, p.LAYNODE(s, j));
        }
    }
    ub->built = true;
    return *ub;
}

// The listing of a failed profile balance.
void unit_listing(int unit, float flpr, float fldtot, float flabhy, float wasto_dt, float dspd, float dsic, float badv) {
    const PVDXSTEP_T& st = pvdxstep();
    plog(fline("(' tcum = ',F10.2,5X,' svat = ',I10)", {pvdxdriver().TCUM, unit}));
    const std::array<std::pair<const char*, float>, 13> rows{{{" FLPR            = ", flpr},
                                                              {"-FLEVSO          = ", -st.FLEVSO},
                                                              {"-FLEVIC          = ", -st.FLEVIC},
                                                              {"-FLEVPN          = ", -st.FLEVPN},
                                                              {"-FLTRTO          = ", -st.FLTRTO},
                                                              {"-FLRU            = ", -st.FLRU},
                                                              {"-FLDTOT          = ", -fldtot},
                                                              {"-FLSPGW          = ", st.FLSPGW},
                                                              {"-FLABHY(NUCP+1)) = ", flabhy},
                                                              {"-WASTTO/DT       = ", -wasto_dt},
                                                              {"-dSpd/DT         = ", -dspd},
                                                              {"-dSic/DT         = ", -dsic},
                                                              {" BADV            = ", badv}}};
    for (const auto& [label, value] : rows) plog(std::string(label) + fline("(F15.7)", {value}));
}

void unit_error_line(const char* what, int unit, float value) {
    plog(std::string(what) + fline("(F8.0)", {pvdxdriver().TCUM}) + "  k =" + fline("(I10)", {unit}) +
         " Water creation = " + fline("(F15.7)", {value}) + "(m/d)");
}

// The warning of box b, whose water the rebuilt profile had to scale by cf.
// Many units may report boxes at one time: the labels are edited once, the
// time's part again only when the time moves on, and the line goes straight
// into the log's buffer. The log is flushed after each such line.
void unit_box_warning(int unit, int b, float svsat, float water, float theta, float mac, float cf) {
    const int u = pvdxdriver().IULOG_P;
    if (u <= 0 || !fio::is_open(u)) return;
    static const auto piece = [](std::string_view s) {
        fio::FieldRecord r;
        r.text(s);
        return r;
    };
    static const fio::FieldRecord k = piece(" k="), box = piece(" b="), sat = piece(" Svsat="),
                                  sum = piece(" Sv+Svsat="), th = piece(" Sv_theta="), mc = piece(" Sv_mac="),
                                  cfl = piece(" cfSv(b)=");
    static fio::FieldRecord time;
    static std::uint32_t time_bits = 0;
    const float tcum = pvdxdriver().TCUM;
    if (time.size() == 0 || std::bit_cast<std::uint32_t>(tcum) != time_bits) {
        time.clear();
        time.text("tiac =").f(tcum, 6, 0);
        time_bits = std::bit_cast<std::uint32_t>(tcum);
    }
    fio::Unit& log = fio::unit(u);
    static fio::FieldRecord l;
    l.start(log).text(time).text(k).i(unit, 6).text(box).i(b, 2);
    l.text(sat).f(svsat, 8, 5).text(sum).f(water, 8, 5);
    l.text(th).f(theta, 8, 5);
    l.text(mc).f(mac, 8, 5);
    l.text(cfl).g(cf, 15, 5);
    l.put();
    log.flush();
}

}  // namespace

void unit_groundwater(int I) {
    POSTVDXVAR_T& p = postvdxvar();
    PVDXSELECT_T& sel = pvdxselect();
    PVDXSTEP_T& st = pvdxstep();
    const float depth = -st.DNGW_M;
    if (depth > p.ZAGG(p.NCP)) sel.MISON(I) = 0;
    p.DPGW_M(I) = depth;
    st.QTOPSUM_P = st.QTOPA_P + st.QTOPB_P;
    if (sel.MISON(I) == 1) {
        const UnitBoxes& ub = unit_boxes(p.ISOIL_M(I), p.IRZ_M(I));
        for (int b = 2; b <= p.NXBP; ++b) p.SVBOXT_M(b, I) = p.XI_THETA_M(I) * ub.sat[static_cast<std::size_t>(b)];
    }
    for (int b = st.NLAYU_P + 1; b <= p.NXBP; ++b) {
        p.SVBOX_M(b, I) = 0.0f;
        p.FPBOX(b) = 0.0f;
        p.IPBOX(b) = -vdx::unsatb().IPMIN;
    }
}

void unit_rates(int I) {
    POSTVDXVAR_T& p = postvdxvar();
    PVDXSTEP_T& st = pvdxstep();
    const PVDXDRIVER_T& d = pvdxdriver();
    st.FLABHY = st.QBOTTOM_P + st.FLSPGW;
    st.FLSPGW = 0.0f;
    const float dt = d.DT;
    if (!(dt > 0.0f)) return;
    for (float* f : {&st.FLPR, &st.QTOPA_P, &st.QTOPB_P, &st.QTOPC_P, &st.QTOPSUM_P, &st.FLEVIC, &st.FLEVPN,
                     &st.FLEVSO, &st.FLTRTO, &st.FLRU, &st.FLABHY, &st.FLSPGW})
        *f /= dt;
    const int nsy = std::min(p.NUSY_M(I), kNSys);
    for (int s = 0; s < nsy; ++s) {
        st.QDRSYS_P[static_cast<std::size_t>(s)] /= dt;
        st.QINSYS_P[static_cast<std::size_t>(s)] /= dt;
    }
    // The total balance of the unit: storage change against the flows.
    double err = static_cast<double>(p.SPD_M(I)) - p.SPDOLD_M(I);
    err += (static_cast<double>(p.SVBOX_M(1, I)) - p.SVBOXT_M(1, I)) -
           (static_cast<double>(p.SVBOXOLD_M(1, I)) - p.SVBOXTOLD_M(1, I));
    for (int b = 2; b <= p.NXBP; ++b) err += static_cast<double>(p.SVBOX_M(b, I)) - p.SVBOXOLD_M(b, I);
    err += (static_cast<double>(st.FLRU) - st.FLSPGW - st.FLABHY) * dt;
    err += (static_cast<double>(st.FLEVIC) + st.FLEVPN + st.FLTRTO + st.FLEVSO - st.FLPR) * dt;
    for (int s = 0; s < nsy; ++s)
        err += (static_cast<double>(st.QDRSYS_P[static_cast<std::size_t>(s)]) + st.QINSYS_P[static_cast<std::size_t>(s)]) * dt;
    if (postvdxswitch().SVAT_PER_SIC) err += static_cast<double>(p.SIC_M(I)) - p.SICOLD_M(I);
    const float rate = static_cast<float>(err / dt);
    if (std::fabs(rate) > 0.0002f) {
        unit_error_line(" Error total water balance; tcum=", pvdxselect().EM(I), rate);
        plog_flush();
    }
}

bool unit_profile(int I, int& IERR) {
    POSTVDXVAR_T& p = postvdxvar();
    const PVDXSTEP_T& st = pvdxstep();
    const vdx::UNSATB_T& u = vdx::unsatb();
    const int s = p.ISOIL_M(I), z = p.IRZ_M(I), c = table_profile(s, z);
    const int unit = pvdxselect().EM(I);
    if (c == 0 || !u.WNODTB.allocated() || !u.PNODTB.allocated()) {
        const std::string l = " No moisture profile in the soil tables for soil unit " + std::to_string(s) +
                              " and root-zone class " + std::to_string(z) + " (unit " + std::to_string(unit) + ")";
        plog(l);
        plog_flush();
        pcon_all(l);
        IERR = -1;
        return false;
    }
    const float xi = p.XI_THETA_M(I);
    const int nb = p.NXBP;
    int r = st.IGWCL_P;
    float f = st.FGWCL_P;
    if (r < 0) {
        r = 0;
        f = 0.0f;
    }
    const int r0 = std::min(r, u.IGMAX), r1 = std::min(r + 1, u.IGMAX);
    // Per box: the water of the table profile and what was placed in its
    // macropores; kept from unit to unit so that no unit allocates.
    static std::vector<double> svtheta, placed;
    for (std::vector<double>* a : {&svtheta, &placed}) a->assign(static_cast<std::size_t>(nb) + 1, 0.0);
    const UnitBoxes& ub = unit_boxes(s, z);
    const std::vector<double>& svmac = ub.mac;
    // B: the equilibrium profile of the tables at the unit's position. Both
    // tables are allocated together with one shape, so one offset finds a
    // corner in either; it moves by a node's stride from node to node, and
    // the next table level of a corner is its neighbour in memory. The
    // nodes come run by run, a run's nodes all in one box.
    const std::ptrdiff_t dr = r1 - r0;
    const auto shape = u.WNODTB.view();
    const std::ptrdiff_t level = shape.stride(2), next_node = shape.stride(4);
    const float* const wnod = u.WNODTB.data();
    const float* const pnod = u.PNODTB.data();
    std::ptrdiff_t node = p.NNODE >= 1 ? &u.WNODTB(r0, u.IPMIN, c, 1) - wnod : 0;
    for (const auto& [b, j0, j1] : ub.runs) {
        const int cp = std::clamp(p.IPBOX(b), u.IPMIN, u.IPMAX), c2 = std::min(cp + 1, u.IPMAX);
        const float w = p.FPBOX(b);
        const std::ptrdiff_t d1 = (cp - u.IPMIN) * level, d2 = (c2 - u.IPMIN) * level;
        double sv = svtheta[static_cast<std::size_t>(b)];
        for (int j = j0; j <= j1; ++j, node += next_node) {
            const float theta = table_between(wnod + node + d1, wnod + node + d2, dr, f, w) * xi;
            p.THETANODE(j) = theta;
            p.HNODE(j) = table_between(pnod + node + d1, pnod + node + d2, dr, f, w);
            p.EXCNODE(j) = 0.0f;
            sv += static_cast<double>(theta) * p.DZNODE(j);
        }
        svtheta[static_cast<std::size_t>(b)] = sv;
    }
    if (ub.stray > 0) {
        const std::string l = " Node " + std::to_string(ub.stray) + " of soil unit " + std::to_string(s) +
                              " lies in no box of the soil tables (unit " + std::to_string(unit) + ")";
        plog(l);
        plog_flush();
        pcon_all(l);
        IERR = -1;
        return false;
    }
    // Water of each box as the model holds it.
    auto water = [&](int b) {
        return b == 1 ? static_cast<double>(p.SVBOX_M(1, I))
                      : static_cast<double>(p.SVBOXT_M(b, I)) + p.SVBOX_M(b, I);
    };
    // C: what the first two boxes hold beyond the table profile fills their
    // macropores from the deepest node upward. It is kept apart from the
    // table profile so the scaling below leaves it as it is.
    for (int b = 1; b <= std::min(2, nb); ++b) {
        const double wb = water(b);
        const std::size_t ib = static_cast<std::size_t>(b);
        if (!(wb > svtheta[ib] && p.SVBOXT_M(b, I) - svmac[ib] - 0.000001 <= wb)) continue;
        double excess = std::min(wb - svtheta[ib], svmac[ib]);
        for (int j = ub.last[ib]; j >= ub.first[ib] && excess > 0.0; --j) {
            double room = (static_cast<double>(unit_sat_node(s, j)) * xi - p.THETANODE(j)) * p.DZNODE(j);
            if (room < -0.001) {
                const std::string v = fio::list_record({I, j, static_cast<float>(room)});
                pcon_all("Error unsaturated theta,b=" + std::to_string(b) + v);
                plog((b == 1 ? "Error unsaturated theta,b=1" : "Error unsaturated theta,b-2") + v);
                plog_flush();
                IERR = -1;
                return false;
            }
            room = std::max(room, 0.0);
            const double put = std::min(excess, room);
            p.EXCNODE(j) += static_cast<float>(put / p.DZNODE(j));
            placed[ib] += put;
            excess -= put;
        }
    }
    // D: each box holds what the model holds in it.
    for (int b = 1; b <= std::min(st.NLAYU_P, nb); ++b) {
        const std::size_t ib = static_cast<std::size_t>(b);
        if (!(svtheta[ib] > 0.0)) continue;
        const double cf = (water(b) - placed[ib]) / svtheta[ib];
        if (std::fabs(cf - 1.0) > 0.05)
            unit_box_warning(unit, b, p.SVBOXT_M(b, I), static_cast<float>(water(b)), static_cast<float>(svtheta[ib]),
                             static_cast<float>(svmac[ib]), static_cast<float>(cf));
        for (int j = ub.first[ib]; j <= ub.last[ib]; ++j) p.THETANODE(j) = static_cast<float>(p.THETANODE(j) * cf);
    }
    for (int j = 1; j <= p.NNODE; ++j) p.THETANODE(j) += p.EXCNODE(j);
    // E: the output compartments, holding the water of the rebuilt profile.
    double total = 0.0, agg = 0.0;
    for (int k = 1; k <= p.NCP; ++k) {
        double d = 0.0, th = 0.0, h = 0.0;
        for (int j = p.NODEAGGLIM(k, 1); j <= p.NODEAGGLIM(k, 2); ++j) {
            d += p.DZNODE(j);
            th += static_cast<double>(p.THETANODE(j)) * p.DZNODE(j);
            h += static_cast<double>(p.HNODE(j)) * p.DZNODE(j);
        }
        total += th;
        p.THETAAGG(I, k) = d > 0.0 ? th / d : 0.0;
        p.HAGG(I, k) = d > 0.0 ? static_cast<float>(h / d) : 0.0f;
        agg += p.DZAGG(k) * p.THETAAGG(I, k);
    }
    if (agg > 0.0)
        for (int k = 1; k <= p.NCP; ++k) p.THETAAGG(I, k) *= total / agg;
    return true;
}

void unit_root_uptake(int I) {
    POSTVDXVAR_T& p = postvdxvar();
    const PVDXSTEP_T& st = pvdxstep();
    p.QROTNODE.fill(0.0);
    int first = 0, last = 0;
    unit_box_nodes(p.ISOIL_M(I), p.IRZ_M(I), 1, first, last);
    float dprz = p.DPRZ_M(I);
    if (!(dprz > 0.0f)) {
        dprz = 0.0f;
        for (int j = first; j <= last; ++j) dprz += p.DZNODE(j);
    }
    if (!(dprz > 0.0f)) return;
    for (int j = first; j <= last; ++j) p.QROTNODE(j) = static_cast<double>(p.DZNODE(j)) / dprz * st.FLTRTO;
}

void unit_drainage_and_balance(int I) {
    POSTVDXVAR_T& p = postvdxvar();
    PVDXSTEP_T& st = pvdxstep();
    const float dt = pvdxdriver().DT;
    const int nsy = std::min(p.NUSY_M(I), kNSys);
    const int nc = std::min(p.NODE_QSAT_M(I) - 1, p.NNODE);
    p.QDRNODE_P.fill(0.0);
    st.FLDTOT = 0.0;
    // With nothing added since the last balance every amount is +0, and
    // each rate is +0 over the step length without reading them: where that
    // is +0, the cleared rates and the total hold it already.
    const bool held = !p.QDRAAGG_M.is_zero(I);
    const double none = 0.0 / dt;
    st.DRAINAGE_CLEAR = !held && std::bit_cast<std::uint64_t>(none) == 0u;
    if (!st.DRAINAGE_CLEAR) {
        const UnitDrainage& q = p.QDRAAGG_M;
        for (int c = 1; c <= nc; ++c) {
            for (int s = 1; s <= nsy; ++s) {
                p.QDRNODE_P(s, c) = held ? q(I, s, c) / dt : none;
                st.FLDTOT += p.QDRNODE_P(s, c);
                if (held) p.QDRAAGG_M(I, s, c) = 0.0;
            }
        }
    }
    p.QDRAAGG_M.zeroed(I);
    double wasto = 0.0;
    for (int k = 1; k <= p.NCP; ++k) wasto += (p.THETAAGG(I, k) - p.THETAOLDAGG(I, k)) * p.DZAGG(k);
    st.WASTTO = static_cast<float>(wasto);
    const float dspd = (p.SPD_M(I) - p.SPDOLD_M(I)) / dt, dsic = (p.SIC_M(I) - p.SICOLD_M(I)) / dt;
    const bool sic = postvdxswitch().SVAT_PER_SIC;
    double badv = -(static_cast<double>(st.FLPR) - st.FLEVSO - st.FLEVIC - st.FLEVPN - st.FLTRTO - st.FLRU -
                    st.FLDTOT + st.FLSPGW + st.FLABHY - st.WASTTO / dt - dspd);
    if (sic) badv += dsic;
    if (std::fabs(badv) > 0.0002) {
        const int unit = pvdxselect().EM(I);
        unit_error_line(" Error water balance profile; tcum=", unit, static_cast<float>(badv));
        unit_listing(unit, st.FLPR, static_cast<float>(st.FLDTOT), st.FLABHY, st.WASTTO / dt, dspd, dsic,
                     static_cast<float>(badv));
        plog_flush();
    }
    st.QTOPNET_P = std::max(st.FLPR - (st.QTOPSUM_P - st.QTOPC_P), 0.0f);
    p.SUMQ(p.NCP + 1) = st.FLABHY;
}

void unit_fluxes(int I) {
    POSTVDXVAR_T& p = postvdxvar();
    PVDXSTEP_T& st = pvdxstep();
    const float dt = pvdxdriver().DT;
    // Without drainage the sums stay +0 as cleared: none is added or taken.
    const int nsy = st.DRAINAGE_CLEAR ? 0 : std::min(p.NUSY_M(I), kNSys);
    p.SUMQDRA.fill(0.0);
    for (int k = 1; k <= p.NCP; ++k) {
        double rot = 0.0;
        for (int j = p.NODEAGGLIM(k, 1); j <= p.NODEAGGLIM(k, 2); ++j) {
            rot += p.QROTNODE(j);
            for (int s = 1; s <= nsy; ++s) p.SUMQDRA(s, k) += p.QDRNODE_P(s, j);
        }
        p.SUMQROT(k) = rot;
    }
    p.SUMQ(p.NCP + 1) = st.FLABHY;
    for (int k = p.NCP; k >= 1; --k) {
        double q = p.SUMQ(k + 1) - p.SUMQROT(k) - p.DZAGG(k) * (p.THETAAGG(I, k) - p.THETAOLDAGG(I, k)) / dt;
        for (int s = 1; s <= nsy; ++s) q -= p.SUMQDRA(s, k);
        p.SUMQ(k) = q;
    }
    p.SUMQ(1) -= st.FLEVSO;
    st.TRRATIO = st.QTRPOT_P > 0.000001f ? st.FLTRTO / st.QTRPOT_P : 0.0f;
}

void unit_shortened_balance(int I) {
    POSTVDXVAR_T& p = postvdxvar();
    const PVDXSTEP_T& st = pvdxstep();
    const float dt = pvdxdriver().DT;
    const int n = std::clamp(p.NODEAGG_QSAT_M(I) - 1, 0, p.NCP);
    // The sums of the drainage systems are +0 after a step without drainage.
    const int nsy = st.DRAINAGE_CLEAR ? 0 : std::min(p.NUSY_M(I), kNSys);
    const double flabhy = p.SUMQ(n + 1);
    double ds = 0.0, fldtot = 0.0;
    for (int k = 1; k <= n; ++k) {
        ds += (p.THETAAGG(I, k) - p.THETAOLDAGG(I, k)) * p.DZAGG(k);
        for (int s = 1; s <= nsy; ++s) fldtot += p.SUMQDRA(s, k);
    }
    const float dspd = (p.SPD_M(I) - p.SPDOLD_M(I)) / dt, dsic = (p.SIC_M(I) - p.SICOLD_M(I)) / dt;
    const double top = static_cast<double>(st.QTOPNET_P) + st.QTOPSUM_P - st.QTOPC_P;
    double err = -(top - st.FLEVSO - st.FLEVIC - st.FLEVPN - st.FLTRTO - st.FLRU - fldtot + st.FLSPGW + flabhy -
                   ds / dt - dspd);
    if (postvdxswitch().SVAT_PER_SIC) err += dsic;
    if (std::fabs(err) > 0.00015) {
        const int unit = pvdxselect().EM(I);
        unit_error_line(" Error water balance shortened profile; tcum=", unit, static_cast<float>(err));
        unit_listing(unit, st.FLPR, static_cast<float>(fldtot), static_cast<float>(flabhy),
                     static_cast<float>(ds / dt), dspd, dsic, static_cast<float>(err));
        plog_flush();
    }
    // The residual moves every boundary flux alike, so the fluxes close the
    // shortened profile's balance.
    for (int k = 1; k <= p.NCP + 1; ++k) p.SUMQ(k) += err;
}

}  // namespace postvdx::detail
