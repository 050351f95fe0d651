// The node tables of the soil units once every unit is read: the layer of
// each node, and for each unit and root-zone depth the bottom node of each
// box (the root zone, the box below it down to its given depth, and the
// boxes of the given depths beneath).
#include <algorithm>
#include <cmath>

#include "fio_units.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1dfunsa.hpp"

namespace vdx {

// Returns false with IERR -1 when a root-zone depth misses every node boundary; on success IERR
// keeps the caller's value. Thicknesses and layer bottoms must already be read.
bool build_box_tables(int LOGUNIT, int& IERR) {
    UNSATB_T& u = unsatb();
    const int nspu = u.NSPU, nrz = u.NDPRZTB, nn = u.NNODE, nbox = u.NBOX;
    u.NODBOX.allocate(std::max(nspu, 0), std::max(nrz, 0), std::max(nn, 0));
    // The box index starts at 0 and that entry stays 0, so box 1 begins at node 0 + 1 without a
    // special case.
    u.BOXBOT.allocate({1, std::max(nspu, 0)}, {1, std::max(nrz, 0)}, {0, std::max(nbox, 0)});
    u.BOXWORK.allocate(std::max(nspu * nrz, 0), std::max(nbox, 0));
    // Scaled in place, so a second call on the same tables would shrink the nodes again.
    for (int n = 1; n <= nn; ++n) u.DZNODE(n) *= 0.01f;

    u.NODLAY.fill(0);
    for (int isp = 1; isp <= nspu; ++isp) {
        int top = 1;
        for (int i = 1; i <= u.NLAYSPU(isp); ++i) {
            for (int n = top; n <= u.LAYBOT(isp, i); ++n) u.NODLAY(isp, n) = i;
            top = u.LAYBOT(isp, i) + 1;
        }
    }
    u.BOXBOT.fill(0);
    u.NODBOX.fill(0);
    if (nbox < 1) return true;

    for (int k = 1; k <= nrz; ++k) {
        float sum = 0.0f;
        int found = 0;
        for (int n = 1; n <= nn; ++n) {
            sum += u.DZNODE(n);
            // With nodes of 0.10 and a depth of 0.30 the third sum matches and found is 3; the
            // tolerance absorbs rounding of the float sum.
            if (std::fabs(sum - u.DPRZTB(k)) < 0.001f) {
                found = n;
                break;
            }
        }
        if (found == 0) {
            master_line(" Root zone depth that does not fit node");
            unit_line(LOGUNIT, " Root zone depth that does not fit node");
            if (LOGUNIT > 0 && fio::is_open(LOGUNIT)) fio::close(LOGUNIT);
            master_line(" Terminal error, contact Velmara");
            IERR = -1;
            return false;
        }
        for (int isp = 1; isp <= nspu; ++isp) u.BOXBOT(isp, k, 1) = found;
    }

    for (int isp = 1; isp <= nspu; ++isp) {
        for (int k = 1; k <= nrz; ++k) {
            const int nr = u.BOXBOT(isp, k, 1);
            if (nbox >= 2) {
                int b2 = nr;
                // Box 2 stays empty (b2 = nr) when half the next node exceeds its depth. Otherwise
                // the nearest boundary wins: nodes of 0.10 and a depth of 0.24 give distances
                // 0.14, 0.04 and 0.06, so two nodes. A tie keeps the shallower one.
                if (nr < nn && !(0.5f * u.DZNODE(nr + 1) > u.DPBOX2(isp))) {
                    float dist = 1e6f, s = 0.0f;
                    for (int n = nr + 1; n <= nn; ++n) {
                        s += u.DZNODE(n);
                        float d = std::fabs(s - u.DPBOX2(isp));
                        if (d < dist) {
                            dist = d;
                            b2 = n;
                        }
                    }
                }
                u.BOXBOT(isp, k, 2) = b2;
                float depth = 0.0f;
                for (int n = 1; n <= b2; ++n) depth += u.DZNODE(n);
                int c = 3;
                for (int n = b2 + 1; n <= nn && c <= nbox; ++n) {
                    depth += u.DZNODE(n);
                    // DPBOXTB is negative downward. For -1.0 and nodes of 0.10, node 11 reaches
                    // 1.10 and the box ends at node 10.
                    if (depth > 0.001f - u.DPBOXTB(isp, c)) {
                        u.BOXBOT(isp, k, c) = n - 1;
                        ++c;
                    }
                }
            }
            // The last box runs to the profile bottom whatever was set before; with one box it
            // replaces the root-zone bottom.
            u.BOXBOT(isp, k, nbox) = nn;
            for (int c = 1; c <= nbox; ++c)
                for (int n = u.BOXBOT(isp, k, c - 1) + 1; n <= u.BOXBOT(isp, k, c); ++n) u.NODBOX(isp, k, n) = c;
        }
    }
    return true;
}

}  // namespace vdx
