/*
 * Takes the soil tables the model has loaded over into the post-processor's own arrays and sets up
 * its vertical division. POSTVDX_UNSA first checks the table sizes against kMaxProfile, then
 * allocates, writes a text image of the tables to a key file and copies the layer parameters.
 * After that it rebuilds the box tables, which are written back into unsatb() itself, and reads
 * the output compartments from comp_post.csv. IERR is 1 for a failed allocation and -1 for an
 * input or set-up error.
 */
#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "convt.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "postvdx.hpp"
#include "pvdx_util.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"

namespace postvdx {

namespace {

// A set-up error of the post-processor's input: the lines to the log (then
// flushed) and to the console of the process that meets it.
void unsa_fail(const std::string& text, int& IERR) {
    // This only reports and sets IERR; the caller still has to return by itself.
    detail::plog(text);
    detail::plog_flush();
    detail::pcon_all(text);
    IERR = -1;
}

// The key file: a text image of the soil physical database as the model
// loaded it.
void unsa_key_file(int u, int n) {
    // n is the full node count of the tables, one more than the post-processor uses.
    const vdx::UNSATB_T& t = vdx::unsatb();
    auto put = [u](std::string_view f, const std::vector<fio::FValue>& v) { detail::put_lines(u, detail::flines(f, v)); };
    auto list = [&](std::string_view f, auto values) {
        std::vector<fio::FValue> v;
        for (auto x : values) v.emplace_back(x);
        put(f, v);
    };
    put("(F9.7)", {t.PINCODE});
    put("(I9)", {n});
    std::vector<float> dz;
    for (int j = 1; j <= n; ++j) dz.push_back(t.DZNODE(j));
    list("(8F9.3)", dz);
    list("(8F9.1)", t.KEYHDR);
    put("(I9)", {2});
    std::vector<float> key4;
    // Four values are written whatever the size of DISTTB, with zeros for those it lacks, so the
    // block keeps its length.
    for (int j = 1; j <= 4; ++j) key4.push_back(j <= t.DISTTB.size() ? static_cast<float>(t.DISTTB(j)) : 0.0f);
    list("(8F9.1)", key4);
    put("(I9)", {t.NSPU});
    for (int s = 1; s <= t.NSPU; ++s) {
        // The names sit in a vector counted from 0, the tables are counted from 1.
        put("(I9,2X,A20)", {s, t.SPUNAME[static_cast<std::size_t>(s - 1)]});
        const int nl = t.NLAYSPU(s);
        put("(I9)", {nl});
        std::vector<int> bot;
        for (int l = 1; l <= nl; ++l) bot.push_back(t.LAYBOT(s, l));
        list("(8I9)", bot);
        for (int l = 1; l <= nl; ++l) {
            std::vector<fio::FValue> v;
            for (int j = 1; j <= 11; ++j) v.emplace_back(t.LAYPAR(j, s, l));
            put("(7F9.4,3X,4F5.1)", v);
        }
    }
    put("(I9)", {t.NDPRZTB});
    std::vector<float> rz;
    for (int k = 1; k <= t.NDPRZTB; ++k) rz.push_back(t.DPRZTB(k));
    list("(8F9.1)", rz);
    put("(I9)", {52});
    std::vector<float> gw;
    // The count written above is fixed at 52, so entries missing from the table are filled up with
    // zeros.
    for (int g = 1; g <= 52; ++g) gw.push_back(t.DPGWTB.allocated() && g <= t.DPGWTB.ubound(1) ? t.DPGWTB(g) : 0.0f);
    list("(8F9.1)", gw);
    put("(I9)", {t.NBOX});
    for (int s = 1; s <= t.NSPU; ++s) {
        // Box 2 has its depth in a table of its own and the boxes from 3 on are in DPBOXTB. Box 1
        // is the root zone and has no entry here.
        std::vector<fio::FValue> v{s, t.DPBOX2(s)};
        for (int b = 3; b <= t.NBOX; ++b) v.emplace_back(t.DPBOXTB(s, b));
        put("(I9,1500F9.2)", v);
    }
}

// The box of every node and the last node of every box, per soil unit and
// root-zone class, for the nodes of the post-processor's profiles.
bool unsa_boxes(int nn, int& IERR) {
    vdx::UNSATB_T& t = vdx::unsatb();
    const int nspu = t.NSPU, nrz = t.NDPRZTB, nxb = t.NBOX;
    // Without box tables there is nothing to fill, which is not an error.
    if (!t.BOXBOT.allocated() || !t.NODBOX.allocated() || nxb < 1) return true;
    // The zeros matter later: entry 0 of BOXBOT makes box 1 start at node 1, and a box that is
    // never reached is recognised by its 0.
    t.BOXBOT.fill(0);
    t.NODBOX.fill(0);
    for (int k = 1; k <= nrz; ++k) {
        float sum = 0.0f;
        int found = 0;
        for (int n = 1; n <= nn; ++n) {
            sum += t.DZNODE(n);
            // A root zone has to end on a node bottom, within 0.001. With nodes of 0.1 a depth of
            // 0.2 gives node 2, while 0.25 fits none and ends the set-up.
            if (std::fabs(sum - t.DPRZTB(k)) < 0.001f) {
                found = n;
                break;
            }
        }
        if (found == 0) {
            const std::string l = " Root zone depth that does not fit Humex node";
            detail::pcon_all(l);
            detail::plog(l);
            detail::pcon_all(" Terminal error, contact Velmara");
            detail::plog_flush();
            IERR = -1;
            return false;
        }
        // The depth depends on the root-zone class alone, so all soil units share the node.
        for (int s = 1; s <= nspu; ++s) t.BOXBOT(s, k, 1) = found;
    }
    for (int s = 1; s <= nspu; ++s) {
        for (int k = 1; k <= nrz; ++k) {
            const int m = t.BOXBOT(s, k, 1);
            if (nxb >= 2) {
                // A second box with no node after the root zone ends where
                // the root zone ends, so that no box starts above its
                // predecessor.
                int b2 = m;
                if (m < nn && !(0.5f * t.DZNODE(m + 1) > t.DPBOX2(s))) {
                    // Looks for the node whose bottom, measured from the end of the root zone, is
                    // closest to DPBOX2. With nodes of 0.1 and 0.2 below the root zone and DPBOX2
                    // = 0.25 the distances are 0.15 and 0.05, so the second is taken.
                    float best = 1.0e6f, sum = 0.0f;
                    for (int n = m + 1; n <= nn; ++n) {
                        sum += t.DZNODE(n);
                        const float d = std::fabs(sum - t.DPBOX2(s));
                        // Near-ties go to the deeper node.
                        if (d < best + 0.0001f) {
                            b2 = n;
                            best = d;
                        }
                    }
                }
                t.BOXBOT(s, k, 2) = b2;
                // From here on depths count from the soil surface, no longer from the root zone.
                float c = 0.0f;
                for (int n = 1; n <= b2; ++n) c += t.DZNODE(n);
                int b = 3;
                for (int n = b2 + 1; n <= nn; ++n) {
                    // DPBOXTB holds levels that are negative downward. A box ends at the last node
                    // whose bottom is not more than 0.001 below its level: with -1.0 and nodes of
                    // 0.25, the node ending at 1.25 closes the box at the node ending at 1.0. A
                    // node closes at most one box.
                    if (b <= nxb && c + t.DZNODE(n) > 0.001f - t.DPBOXTB(s, b)) {
                        t.BOXBOT(s, k, b) = n - 1;
                        ++b;
                    }
                    c += t.DZNODE(n);
                }
            }
            // The last box takes everything down to the bottom of the profile, whatever level was
            // found for it.
            t.BOXBOT(s, k, nxb) = nn;
            // A box whose bottom lies below the profile ends at the box
            // above it, so no node falls into two boxes.
            for (int b = 2; b < nxb; ++b) t.BOXBOT(s, k, b) = std::max(t.BOXBOT(s, k, b), t.BOXBOT(s, k, b - 1));
            // An empty box has the same bottom as the one above it and gets no nodes. Bottoms 2, 2
            // and 5 put nodes 1 and 2 in box 1, none in box 2 and nodes 3 to 5 in box 3.
            for (int b = 1; b <= nxb; ++b)
                for (int n = t.BOXBOT(s, k, b - 1) + 1; n <= t.BOXBOT(s, k, b); ++n) t.NODBOX(s, k, n) = b;
        }
    }
    return true;
}

// comp_post.csv: one header line, then one line per output compartment with
// its number and thickness.
bool unsa_compartments(int& IERR) {
    POSTVDXVAR_T& p = postvdxvar();
    const std::string file = "comp_post.csv";
    const int u = vdx::IGETUNIT(1001, 10000);
    const int ios = u > 0 ? OSD_OPEN2(u, 1, file, "OLD,FORMATTED,SEQUENTIAL,SHARED") : 1;
    if (ios != 0) {
        unsa_fail(" File comp_post.csv not in order, ios=" + fio::list_record({ios}), IERR);
        return false;
    }
    std::vector<float> dz;
    // The reader returns a text that is empty when the table is in order.
    const std::string fault = detail::read_thickness_table(u, file, false, true, kMaxProfile, dz);
    if (!fault.empty()) {
        unsa_fail(fault, IERR);
        return false;
    }
    p.NCP = static_cast<int>(dz.size());
    p.DZAGG.allocate({0, p.NCP});
    p.DZCAGG.allocate(std::max(p.NCP, 0));
    for (int k = 1; k <= p.NCP; ++k) p.DZAGG(k) = dz[static_cast<std::size_t>(k - 1)];
    // Distance from the centre above to this centre, and for the first compartment from the
    // surface. Thicknesses 0.1 and 0.2 give 0.05 and 0.15; the heat step divides by these.
    for (int k = 1; k <= p.NCP; ++k)
        p.DZCAGG(k) = k == 1 ? 0.5f * p.DZAGG(1) : 0.5f * p.DZAGG(k - 1) + 0.5f * p.DZAGG(k);
    return true;
}

}  // namespace

void POSTVDX_UNSA(float PINCODE, int& NNODE, int& IERR) {
    (void)PINCODE;  // the tables carry their own code, checked when the model read them
    IERR = 0;
    POSTVDXVAR_T& p = postvdxvar();
    const vdx::UNSATB_T& t = vdx::unsatb();
    const int n = t.NNODE;
    // The last node of the tables is left out, and the caller gets the reduced count.
    NNODE = n - 1;
    p.MXCP = kMaxProfile;
    p.MXLP = kMaxProfile;
    if (NNODE > kMaxProfile) {
        unsa_fail(" The soil tables have " + std::to_string(NNODE) + " nodes; the post-processor takes at most " +
                      std::to_string(kMaxProfile),
                  IERR);
        return;
    }
    for (int s = 1; s <= t.NSPU; ++s) {
        // The layer arrays are allocated with kMaxProfile layers, so this check has to come before
        // the copying.
        if (t.NLAYSPU(s) > kMaxProfile) {
            unsa_fail(" Soil unit " + std::to_string(s) + " has " + std::to_string(t.NLAYSPU(s)) +
                          " layers; the post-processor takes at most " + std::to_string(kMaxProfile),
                      IERR);
            return;
        }
    }
    const int ku = vdx::IGETUNIT(1001, 10000);
    if (ku <= 0 || OSD_OPEN2(ku, 1, "PreVadorex_post.key", "REPLACE,FORMATTED,SEQUENTIAL") != 0) {
        unsa_fail(" Cannot create the key file PreVadorex_post.key", IERR);
        return;
    }
    try {
        p.DZNODE.allocate(std::max(NNODE, 0));
        for (int j = 1; j <= NNODE; ++j) p.DZNODE(j) = t.DZNODE(j);
        p.NSOILU = t.NSPU;
        const vesk::Extent ns{std::max(p.NSOILU, 0)}, nl{p.MXLP};
        for (R2* a : {&p.THETASLAY, &p.SLAYA, &p.SLAYB, &p.FMINALAY, &p.FMINBLAY, &p.FCLAYLAY, &p.FORGLAY, &p.VFMINLAY,
                      &p.VFCLAYLAY, &p.VFORGLAY, &p.BDLAY, &p.FACLAY, &p.SPAR1LAY})
            a->allocate(ns, nl);
        p.SPAR4LAY.allocate(ns, nl);
        p.NLAYSOIL.allocate(ns);
        p.LAYBOTNODE.allocate(ns, nl);
    } catch (const std::bad_alloc&) {
        // The key file is already open at this point and has to be closed before leaving.
        fio::close(ku);
        IERR = 1;
        return;
    }
    unsa_key_file(ku, n);
    for (int s = 1; s <= p.NSOILU; ++s) {
        const int nlay = t.NLAYSPU(s);
        p.NLAYSOIL(s) = nlay;
        for (int l = 1; l <= nlay; ++l) {
            p.SPAR1LAY(s, l) = t.LAYPAR(1, s, l);
            p.THETASLAY(s, l) = t.LAYPAR(2, s, l);
            p.SPAR4LAY(s, l) = static_cast<double>(t.LAYPAR(4, s, l));
            // Parameters 8 to 11 are percentages: 25 becomes 0.25.
            p.FMINALAY(s, l) = t.LAYPAR(8, s, l) * 0.01f;
            p.FMINBLAY(s, l) = t.LAYPAR(9, s, l) * 0.01f;
            p.FCLAYLAY(s, l) = t.LAYPAR(10, s, l) * 0.01f;
            p.FORGLAY(s, l) = t.LAYPAR(11, s, l) * 0.01f;
            p.FACLAY(s, l) = 1.0f;
            p.LAYBOTNODE(s, l) = t.LAYBOT(s, l);
        }
        // The deepest layer may end on the node that was left out. With 50 nodes in the tables
        // NNODE is 49, and a bottom of 50 becomes 49.
        if (nlay >= 1) p.LAYBOTNODE(s, nlay) = std::min(p.LAYBOTNODE(s, nlay), NNODE);
    }
    p.NXBP = t.NBOX;
    fio::unit(ku).flush();
    fio::close(ku);
    if (!unsa_boxes(NNODE, IERR)) return;
    // The result can be ignored, because a failure is already in IERR.
    unsa_compartments(IERR);
}

}  // namespace postvdx
