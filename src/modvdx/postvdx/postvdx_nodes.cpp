/*
 * Fits the compartments of the output profile onto the model's nodes and finds each unit's lower
 * boundary in both. POSTVDX_NODES sums the depths, checks the fit and stores node ranges, from
 * which the layer tables and THETASAGG follow. It then puts every unit's boundary at the profile
 * bottom, and nodes_dqsat replaces that from dqsat_svat.inp if it opens. Results go to the shared
 * postvdxvar() tables.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "postvdx.hpp"
#include "pvdx_util.hpp"
#include "tvk_msg.hpp"

namespace postvdx {

namespace {

void nodes_fail(const std::string& text, int& IERR) {
    detail::plog(text);
    detail::plog_flush();
    detail::pcon_all(text);
    IERR = -1;
}

// The lower boundary of local unit K at the bottom of the output profile.
void nodes_profile_bottom(int K) {
    POSTVDXVAR_T& p = postvdxvar();
    // One past the last compartment or node means that the whole profile lies above the boundary.
    p.NODEAGG_QSAT_M(K) = p.NCP + 1;
    p.DQSAT_M(K) = std::fabs(p.ZAGG(p.NCP));
    p.NODE_QSAT_M(K) = p.NNODE + 1;
}

// dqsat_svat.inp: the depth of each unit's lower boundary, one record per
// unit number in increasing order.
bool nodes_dqsat(int u, int& IERR) {
    POSTVDXVAR_T& p = postvdxvar();
    const PVDXSELECT_T& sel = pvdxselect();
    detail::pcon(" Reading file dqsat_svat.inp");
    detail::plog(" Reading file dqsat_svat.inp");
    detail::plog_flush();
    fio::UnitRecordSource src(u);
    fio::ListReader reader(src);
    int unit = 0;
    float z = 0.0f;
    const std::vector<fio::FTarget> targets{&unit, &z};
    std::string line;
    for (int n = 1; n <= sel.NSVATMAX_P; ++n) {
        unit = 0;
        z = 0.0f;
        std::string err;
        const int e = detail::read_table_record(reader, u, line, unit, std::span<float>(&z, 1), targets, &err);
        if (e == fio::IOS_EOF) fio::fatal(u, fio::IOS_EOF);
        if (e != 0) fio::fatal(u, err);
        if (unit != n) {
            const std::string l = " Dqsat_svat.inp does not contain all svat-records, svat=" + vdx::fmt1("I10", n);
            detail::pcon_all(l);
            detail::plog(l);
            detail::plog_flush();
            detail::pcon_all("Terminal error, see log file");
            fio::close(u);
            IERR = -1;
            return false;
        }
        const int k = std::abs(sel.ME(n));
        // Records of numbers without a local unit are read and checked too, which keeps the file
        // in step.
        if (k == 0) continue;
        p.DQSAT_M(k) = z;
        int j = 0;
        for (int c = 1; c <= p.NCP; ++c) {
            // Finds the first compartment ending at or below z. With bottoms at 10, 20 and 30, z =
            // 20 gives j = 2, and NODEAGG_QSAT_M becomes 3.
            if (p.ZAGG(c) > z - 0.001f) {
                j = c;
                break;
            }
        }
        // The depth lies below the profile, so DQSAT_M also falls back to the profile's own depth.
        if (j == 0) {
            nodes_profile_bottom(k);
            continue;
        }
        p.NODEAGG_QSAT_M(k) = j + 1;
        float sum = 0.0f;
        for (int c = 1; c <= p.NNODE; ++c) {
            sum += p.DZNODE(c);
            if (std::fabs(p.ZAGG(j) - sum) < 0.001f) p.NODE_QSAT_M(k) = c + 1;
        }
    }
    fio::close(u);
    return true;
}

}  // namespace

void POSTVDX_NODES(int& IERR, int NNODE) {
    POSTVDXVAR_T& p = postvdxvar();
    const int ncp = p.NCP, n = NNODE;
    p.ZAGG(0) = 0.0f;
    p.DZAGG(0) = 0.0f;
    for (int i = 1; i <= ncp; ++i) p.ZAGG(i) = p.ZAGG(i - 1) + p.DZAGG(i);

    // Every compartment must end on a node boundary, the last one on the
    // bottom of the last node.
    const std::string misfit = "Agg compartments not aggregation of old ones";
    int i = 1;
    float sum = 0.0f;
    bool fits = n >= 1;
    for (int j = 1; j <= n && fits; ++j) {
        sum += p.DZNODE(j);
        if (i <= ncp && std::fabs(p.ZAGG(i) - sum) < 1.0e-4f) {
            p.NODEAGGLIM(i, 2) = j;
            ++i;
        }
        // One node before the end, only the last compartment may be open; it then has to close on
        // node n.
        if (j == n - 1 && i != ncp) fits = false;
    }
    if (!fits || i != ncp + 1) {
        nodes_fail(misfit, IERR);
        return;
    }
    p.NODEAGGLIM(1, 1) = 1;
    // Each range starts right after the previous one ends, so no node is left out or counted
    // twice.
    for (int k = 2; k <= ncp; ++k) p.NODEAGGLIM(k, 1) = p.NODEAGGLIM(k - 1, 2) + 1;

    // Soil layer of each node; nodes below the last layer's bottom belong to
    // the last layer.
    for (int s = 1; s <= p.NSOILU; ++s) {
        const int nl = std::max(p.NLAYSOIL(s), 1);
        int top = 1;
        for (int l = 1; l <= nl; ++l) {
            const int bot = l == nl ? n : std::min(p.LAYBOTNODE(s, l), n);
            for (int c = top; c <= bot; ++c) p.LAYNODE(s, c) = l;
            top = std::max(top, bot + 1);
        }
        for (int k = 1; k <= ncp; ++k) {
            const int l = p.LAYNODE(s, p.NODEAGGLIM(k, 2));
            p.LAYAGG(s, k) = l;
            // Since k rises, AGGLAY ends up with the deepest compartment whose last node is in the
            // layer.
            if (l >= 1 && l <= p.MXLP) p.AGGLAY(s, l) = k;
        }
        for (int k = 1; k <= ncp; ++k) {
            const int a = p.NODEAGGLIM(k, 1), b = p.NODEAGGLIM(k, 2);
            if (b < a) {
                p.THETASAGG(s, k) = 0.0f;
                continue;
            }
            float w = 0.0f, d = 0.0f;
            for (int c = a; c <= b; ++c) {
                w += p.THETASLAY(s, p.LAYNODE(s, c)) * p.DZNODE(c);
                d += p.DZNODE(c);
            }
            // A mean weighted by thickness: nodes of 1 and 3 with values 0.4 and 0.2 give (0.4 +
            // 0.6) / 4 = 0.25.
            p.THETASAGG(s, k) = w / d;
        }
    }

    // Without the file every unit's profile reaches the bottom of the
    // output profile; the shortened-profile balance then covers it all.
    for (int k = 1; k <= p.NUKP; ++k) nodes_profile_bottom(k);
    const int u = vdx::IGETUNIT(1001, 10000);
    const bool open = u > 0 && OSD_OPEN2(u, 1, "dqsat_svat.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED") == 0;
    if (open) {
        nodes_dqsat(u, IERR);
        return;
    }
    // A file that cannot be opened is an error only with DODEKANTO; otherwise the profile bottom
    // set above stays.
    if (postvdxswitch().DODEKANTO) nodes_fail(" File dqsat_svat.inp is missing, needed for Dekanto", IERR);
}

}  // namespace postvdx
