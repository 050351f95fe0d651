// The column step of one unit: water fluxes, boundary and start
// concentrations, transport, then the salt and water balances of the step
// and the new profile. The restore puts every profile back to the start of
// its latest step.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "dekanto_data.hpp"
#include "postvdx_data.hpp"
#include "pvdx_util.hpp"
#include "vesk_stop.hpp"

namespace dekanto {

namespace {

// Every profile back to the start of its latest step.
void restore_step_start(DEKANTOVAR_T& v) {
    v.STEP_START_COPIED = false;
    // The step-start copy holds the whole profile of every unit (taken
    // at set-up and at every step), so units without a step keep theirs.
    if (v.COLIIIOLD_M.allocated())
        v.COLIII_M = v.COLIIIOLD_M;
    else
        v.COLIII_M.deallocate();
}

// The salt of one step that sits at the surface with no water to hold or
// carry it (kg/m2): what arrives on a step when no water goes down into the
// column (the rain all intercepted and evaporated), and what a film of
// ponding water too thin to be computed, or a ponding that evaporates
// without draining, leaves behind. Evaporated water takes no salt, and the
// profile has no place for salt without water but its compartments, so this
// salt goes into the top soil compartment at the end of the step.
struct SurfaceSalt {
    float runoff = 0.0f;  // salt rate of the arriving water that runs off at once (kg/m2/d)
    float left = 0.0f;    // salt left at the surface over the step (kg/m2)
};

// The concentrations at the column's top and bottom and in its n
// compartments at the start of the step (the mobile part where salt is
// partly immobile, fraction fm mobile), and the step-start copy of the
// profile. Returns the salt of the water that runs off at once and the salt
// that no water takes into the column.
SurfaceSalt start_concentrations(DEKANTOVAR_T& v, DEKANTOCOL_T& c, int K, int n, float fm, bool allmobile) {
    const std::size_t f = static_cast<std::size_t>(1 - c.IPOND);
    const std::size_t nn = static_cast<std::size_t>(n);
    c.CONCBOT = v.CONGW_M(K);
    c.CONCINF = v.CONINF_M(K);
    // Salt arrives at the surface with the rain, the sprinkling water and
    // the run-on. The arriving water that runs off at once (FLRUPR, which
    // never enters the ponding) takes the salt it arrived with, at the
    // concentration of the water that fell; the rest of the salt enters the
    // first computed compartment with the water that goes down. Evaporated
    // water leaves its salt behind.
    const float top_salt = c.FLINPR * v.CONPR_M(K) + c.FLINSW * v.CONIRR_M(K) + c.FLINGW * v.CONGW_M(K);
    const float top_water = c.FLINPR + c.FLINSW + c.FLINGW;
    SurfaceSalt out;
    out.runoff = c.FLRUPR > 0.0f && top_water > 0.0f ? c.FLRUPR * (top_salt / top_water) : 0.0f;
    const float entering = top_salt + c.FLRUON * v.CONINF_M(K) - out.runoff;
    if (c.QINTOP[f] > 0.0f)
        c.CONCTOP = std::max(0.0f, entering / c.QINTOP[f]);
    else {
        c.CONCTOP = 0.0f;
        out.left = std::max(0.0f, entering) * c.DT;
    }
    c.COINI[0] = v.COLIII_M(K, 0);
    // A ponding film of 0.1 mm or less takes no part in the transport: the
    // salt it holds goes down with the rest of the surface's.
    if (c.IPOND == 0) out.left += c.COINI[0] * c.THETAI[0] * c.DZ[0];
    for (int j = 1; j <= n; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        c.COINI[i] = (!allmobile && c.QINTOP[i] > 0.0f) ? fm * v.COLIII_M(K, j) : v.COLIII_M(K, j);
    }
    // Nothing but its own step changes a unit's profile within a pass: a
    // pass that began with the whole copy holds this step's start already.
    if (!v.STEP_START_COPIED)
        for (int j = v.COLIII_M.lbound(2); j <= v.COLIII_M.ubound(2); ++j) v.COLIIIOLD_M(K, j) = v.COLIII_M(K, j);
    c.COINI[nn + 1] = v.CONGW_M(K);
    return out;
}

// A ponding that has evaporated away without draining keeps the salt it
// had and received; the surface's salt then goes into compartment 1, which
// books it as stored.
void leave_surface_salt(DEKANTOCOL_T& c, SurfaceSalt& s) {
    if (c.IPOND == 1 && c.THETAT[0] <= 1.0e-6f && c.QOUT[0] <= 0.0f)
        s.left += c.AMIN[0] - c.AMOUT[0] + (c.COINI[0] * c.THETAI[0] - c.RSCO[0] * c.THETAT[0]) * c.DZ[0];
    const float water = c.THETAT[1] * c.DZ[1];
    if (s.left > 0.0f && water > 0.0f) c.RSCO[1] += s.left / water;
}

// The step's water and salt in at the top, through the bottom and to the
// roots, and the column's storage at the start and the end of the step.
void book_top_bottom_storage(DEKANTOVAR_T& v, const DEKANTOCOL_T& c, int K, int n) {
    const std::size_t nn = static_cast<std::size_t>(n);
    const float dt = c.DT;
    v.AMTP_M(K) = (c.FLINPR * v.CONPR_M(K) + c.FLINSW * v.CONIRR_M(K) + c.FLINGW * v.CONGW_M(K)) * dt;
    v.FLTP_M(K) = (c.FLINPR + c.FLINSW + c.FLINGW - c.FLEVIC - c.FLEVSO - c.FLEVPN) * dt;
    const float b = c.FLABHY[nn + 1];
    v.FLBTOU_M(K) = std::max(0.0f, b) * dt;
    v.FLBTIN_M(K) = std::max(0.0f, -b) * dt;
    v.AMBTOU_M(K) = c.AVCO[nn] * v.FLBTOU_M(K);
    v.AMBTIN_M(K) = c.AVCO[nn + 1] * v.FLBTIN_M(K);
    float fltr = 0.0f, amtr = 0.0f, flso = 0.0f, fls = 0.0f, amso = 0.0f, ams = 0.0f;
    for (int j = 0; j <= n; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        fltr += dt * c.FLTR[i];
        amtr += c.FLTR[i] * dt * c.FTRCON[i] * c.AVCO[i];
        flso += c.THETAI[i] * c.DZ[i];
        fls += c.DZ[i] * c.THETAT[i];
        amso += c.COINI[i] * c.THETAI[i] * c.DZ[i];
        ams += c.RSCO[i] * c.THETAT[i] * c.DZ[i];
    }
    v.FLTR_M(K) = fltr;
    v.AMTR_M(K) = amtr;
    v.FLSTOROLD_M(K) = flso;
    v.FLSTOR_M(K) = fls;
    v.AMSTOROLD_M(K) = amso;
    v.AMSTOR_M(K) = ams;
}

// The water and salt of the drainage systems and of runoff and run-on, in
// and out, with their concentrations, and the new profile.
void book_systems_and_profile(DEKANTOVAR_T& v, const DEKANTOCOL_T& c, int K, int n, float runoff_salt, float fm,
                              bool allmobile) {
    const float dt = c.DT;
    // The system columns (1..5 the drainage systems, 6 runoff and run-on)
    // are summed in the step's own arrays and the unit's rows written once:
    // the water per system is needed only for its concentration and the
    // totals, so it is not kept per unit at all.
    std::array<float, 7> fldr_s{}, flin_s{}, amdr_s{}, amin_s{};
    // The runoff of rain water is booked with the runoff, water and salt.
    fldr_s[6] = (c.FLRUPN + c.FLRUC1 + c.FLRUPR) * dt;
    const float soil_runoff_salt = c.FLRUPN * c.AVCO[0] + c.FLRUC1 * c.AVCO[1];
    amdr_s[6] = (runoff_salt > 0.0f ? soil_runoff_salt + runoff_salt : soil_runoff_salt) * dt;
    flin_s[6] = c.FLRUON * dt;
    amin_s[6] = c.FLRUON * v.CONINF_M(K) * dt;
    // A system whose flux is +0 throughout books +0 in and out, as its sums
    // start, as long as the step and the inflow's concentration are finite.
    const std::size_t ns =
        std::isfinite(dt) && std::isfinite(c.CONCINF) ? static_cast<std::size_t>(5 - std::clamp(c.NSYSIDLE, 0, 5)) : 5;
    for (int j = 0; j <= n; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        for (std::size_t s = 1; s <= ns; ++s) {
            const float F = c.FLD[s - 1][i];
            if (F <= 0.0f) {
                flin_s[s] -= F * dt;
                amin_s[s] -= F * c.CONCINF * dt;
            } else {
                fldr_s[s] += F * dt;
                amdr_s[s] += F * c.AVCO[i] * dt;
            }
        }
        if (allmobile || j == 0 || c.QINTOP[i] <= 0.0f) {
            v.COLIII_M(K, j) = c.RSCO[i];
        } else {
            // The immobile salt stays where it was; its concentration follows
            // the change of the water it is dissolved in.
            const float scale = c.THETAT[i] > 0.0f ? c.THETAI[i] / c.THETAT[i] : 1.0f;
            v.COLIII_M(K, j) = (1.0f - fm) * v.COLIII_M(K, j) * scale + c.RSCO[i];
        }
    }
    float fldr = 0.0f, flin = 0.0f, amdr = 0.0f, amin = 0.0f;
    for (std::size_t s = 1; s <= 6; ++s) {
        fldr += fldr_s[s];
        flin += flin_s[s];
        amdr += amdr_s[s];
        amin += amin_s[s];
    }
    v.FLDRRU_M(K) = fldr;
    v.FLINRU_M(K) = flin;
    v.AMDRRU_M(K) = amdr;
    v.AMINRU_M(K) = amin;
    auto ratio = [](float am, float fl) { return fl > 5.0e-5f ? am / fl : 0.0f; };
    for (int s = 1; s <= 6; ++s) {
        const std::size_t q = static_cast<std::size_t>(s);
        v.AMDRRUSYS_M(K, s) = amdr_s[q];
        v.AMINRUSYS_M(K, s) = amin_s[q];
        v.CONDRRUSYS_M(K, s) = ratio(amdr_s[q], fldr_s[q]);
        v.CONINRUSYS_M(K, s) = ratio(amin_s[q], flin_s[q]);
    }
    v.CONDRRU_M(K) = ratio(amdr, fldr);
    v.CONINRU_M(K) = ratio(amin, flin);
}

}  // namespace

void DEKANTO29(int TASK, int K, int SVAT) {
    DEKANTOVAR_T& v = dekantovar();
    DEKANTOCOL_T& c = dekantocol();
    if (TASK == -1) {
        restore_step_start(v);
        return;
    }
    const int n = v.NODEQSAT_M(K) - 1;
    if (n < 1) {
        // No record in solute_bnd.csv.inp: the unit has no solute column.
        char& logged = v.NOCOLUMN_LOGGED[static_cast<std::size_t>(K)];
        if (!logged) {
            logged = 1;
            postvdx::detail::plog(" Dekanto: unit " + std::to_string(SVAT) +
                                  " has no record in solute_bnd.csv.inp and no solute column; it is not computed");
            postvdx::detail::plog_flush();
        }
        return;
    }
    c.NUCPCOL = n;
    HYDROLO(SVAT);
    const float fm = postvdx::postvdxswitch().FMOBILE_SALT;
    const bool allmobile = fm > 0.9999f;
    SurfaceSalt surface = start_concentrations(v, c, K, n, fm, allmobile);

    int failed = 0;
    if (TRANSPORT(SVAT, failed) == 1220) {
        const std::string msg = " Dekanto: negative concentration in compartment " + std::to_string(failed) +
                                " of unit " + std::to_string(SVAT) + " at time " +
                                postvdx::detail::fline("(F10.2)", {c.TITO}) + " d; simulation interrupted";
        postvdx::detail::plog(msg);
        postvdx::detail::plog_flush();
        postvdx::detail::pcon_all(msg);
        vesk::stop(1, msg);
    }
    leave_surface_salt(c, surface);
    book_top_bottom_storage(v, c, K, n);
    book_systems_and_profile(v, c, K, n, surface.runoff, fm, allmobile);
    // What the step created of salt and of water: what went out and what
    // the column gained less what came in, 0 for a balance that closes.
    v.AMCREATE_M(K) = -v.AMTP_M(K) + v.AMTR_M(K) + v.AMDRRU_M(K) - v.AMINRU_M(K) + v.AMBTOU_M(K) - v.AMBTIN_M(K) +
                      v.AMSTOR_M(K) - v.AMSTOROLD_M(K);
    v.FLCREATE_M(K) = -v.FLTP_M(K) + v.FLTR_M(K) + v.FLDRRU_M(K) - v.FLINRU_M(K) + v.FLBTOU_M(K) - v.FLBTIN_M(K) +
                      v.FLSTOR_M(K) - v.FLSTOROLD_M(K);
    v.COLIII_M(K, n + 1) = v.CONGW_M(K);
    for (int j = n + 2; j <= v.NUCP; ++j) v.COLIII_M(K, j) = v.CONGW_M(K);
    v.ZROOT_M(K) = c.ZROOTCOL;
}

}  // namespace dekanto
