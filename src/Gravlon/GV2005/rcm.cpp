// Reverse Cuthill-McKee ordering: root search, level structures, degrees and
// the numbering of one component.
#include "rcm.hpp"

#include <cstdlib>

namespace {

// 1-based access to a 0-based span.
template <class T>
T& at(std::span<T> s, int n) {
    return s[static_cast<std::size_t>(n - 1)];
}

}  // namespace

// Breadth-first search from ROOT over nodes whose mask is not 0. LS lists the nodes level by level
// and XLS the start of each level: the chain 1-2-3 searched from node 2 gives LS 2, 1, 3, XLS 1,
// 2, 4 and NLVL 2.
void ROOTLS(int ROOT, std::span<const int> IAPTR, std::span<const int> IALIST, std::span<int> IMASK, int& NLVL,
            std::span<int> XLS, std::span<int> LS) {
    at(IMASK, ROOT) = 0;
    at(LS, 1) = ROOT;
    NLVL = 0;
    int lvlend = 0;
    int ccsize = 1;
    for (;;) {
        const int lbegin = lvlend + 1;
        lvlend = ccsize;
        ++NLVL;
        at(XLS, NLVL) = lbegin;
        for (int i = lbegin; i <= lvlend; ++i) {
            const int node = at(LS, i);
            for (int j = at(IAPTR, node); j < at(IAPTR, node + 1); ++j) {
                const int nbr = at(IALIST, j);
                if (at(IMASK, nbr) == 0) continue;
                ++ccsize;
                at(LS, ccsize) = nbr;
                // Cleared on entry to the list, so a node with two neighbours in the current level
                // is listed once.
                at(IMASK, nbr) = 0;
            }
        }
        if (ccsize == lvlend) break;
    }
    // One past the last node. A chain of n nodes searched from its end fills n + 1 entries of XLS.
    at(XLS, NLVL + 1) = lvlend + 1;
    // The mask was only borrowed: FNROOT searches the same component again and counts degrees with
    // it.
    for (int i = 1; i <= ccsize; ++i) at(IMASK, at(LS, i)) = 1;
}

// Moves ROOT towards an outer end of its component: it restarts from the last level for as long as
// that yields more levels. NLVL grows on each repeat and is bounded by the component size, so the
// loop ends.
void FNROOT(int& ROOT, std::span<const int> IAPTR, std::span<const int> IALIST, std::span<int> IMASK, int& NLVL,
            std::span<int> XLS, std::span<int> LS) {
    ROOTLS(ROOT, IAPTR, IALIST, IMASK, NLVL, XLS, LS);
    const int ccsize = at(XLS, NLVL + 1) - 1;
    // A lone node, or one node per level: no other root can give more levels.
    if (NLVL == 1 || NLVL == ccsize) return;
    for (;;) {
        // The first node of the last level with the fewest free neighbours.
        const int jstrt = at(XLS, NLVL);
        int mindeg = ccsize;
        ROOT = at(LS, jstrt);
        if (ccsize != jstrt) {
            for (int j = jstrt; j <= ccsize; ++j) {
                const int node = at(LS, j);
                int ndeg = 0;
                for (int k = at(IAPTR, node); k < at(IAPTR, node + 1); ++k) {
                    if (at(IMASK, at(IALIST, k)) > 0) ++ndeg;
                }
                if (ndeg < mindeg) {
                    ROOT = node;
                    mindeg = ndeg;
                }
            }
        }
        int nunlvl = 0;
        ROOTLS(ROOT, IAPTR, IALIST, IMASK, nunlvl, XLS, LS);
        // ROOT stays at the new candidate even when it gains no level.
        if (nunlvl <= NLVL) return;
        NLVL = nunlvl;
        if (NLVL >= ccsize) return;
    }
}

void DEGREE(int ROOT, std::span<int> IAPTR, std::span<const int> IALIST, std::span<const int> IMASK,
            std::span<int> DEG, int& CCSIZE, std::span<int> LS) {
    at(LS, 1) = ROOT;
    // IMASK is read-only here, so a negative pointer marks a listed node. This needs pointers of 1
    // or more, as 0 carries no sign.
    at(IAPTR, ROOT) = -at(IAPTR, ROOT);
    int lvlend = 0;
    CCSIZE = 1;
    for (;;) {
        const int lbegin = lvlend + 1;
        lvlend = CCSIZE;
        for (int i = lbegin; i <= lvlend; ++i) {
            const int node = at(LS, i);
            const int jstrt = -at(IAPTR, node);
            // The next node may or may not be listed already, so its pointer can have either sign.
            const int jstop = std::abs(at(IAPTR, node + 1)) - 1;
            int ideg = 0;
            for (int j = jstrt; j <= jstop; ++j) {
                const int nbr = at(IALIST, j);
                if (at(IMASK, nbr) == 0) continue;
                // Counted before the test for listed nodes, so neighbours found earlier still add
                // to the degree.
                ++ideg;
                if (at(IAPTR, nbr) < 0) continue;
                at(IAPTR, nbr) = -at(IAPTR, nbr);
                ++CCSIZE;
                at(LS, CCSIZE) = nbr;
            }
            at(DEG, node) = ideg;
        }
        if (CCSIZE == lvlend) break;
    }
    // RCM reads the pointers unsigned right after this call.
    for (int i = 1; i <= CCSIZE; ++i) {
        const int node = at(LS, i);
        at(IAPTR, node) = -at(IAPTR, node);
    }
}

void RCM(int ROOT, std::span<int> IAPTR, std::span<const int> IALIST, std::span<int> IMASK, std::span<int> PERM,
         int& CCSIZE, std::span<int> DEG) {
    // PERM is only scratch here; the numbering below overwrites it.
    DEGREE(ROOT, IAPTR, IALIST, IMASK, DEG, CCSIZE, PERM);
    // Cleared before the early return, so that GENRCM also skips a lone node later. Masks cleared
    // here stay cleared.
    at(IMASK, ROOT) = 0;
    if (CCSIZE <= 1) return;
    int lvlend = 0;
    int lnbr = 1;
    while (lnbr > lvlend) {
        const int lbegin = lvlend + 1;
        lvlend = lnbr;
        for (int i = lbegin; i <= lvlend; ++i) {
            const int node = at(PERM, i);
            const int fnbr = lnbr + 1;
            for (int j = at(IAPTR, node); j < at(IAPTR, node + 1); ++j) {
                const int nbr = at(IALIST, j);
                if (at(IMASK, nbr) == 0) continue;
                ++lnbr;
                at(IMASK, nbr) = 0;
                at(PERM, lnbr) = nbr;
            }
            // The neighbours just appended, by increasing degree; equal
            // degrees keep list order.
            for (int k = fnbr + 1; k <= lnbr; ++k) {
                const int nbr = at(PERM, k);
                int l = k - 1;
                while (l >= fnbr && at(DEG, at(PERM, l)) > at(DEG, nbr)) {
                    at(PERM, l + 1) = at(PERM, l);
                    --l;
                }
                at(PERM, l + 1) = nbr;
            }
        }
    }
    // Reverses the order in place: with 5 nodes, positions 1 and 5, then 2 and 4 are swapped, and
    // 3 stays.
    for (int k = 1; k <= CCSIZE / 2; ++k) {
        const int l = CCSIZE + 1 - k;
        const int swap = at(PERM, l);
        at(PERM, l) = at(PERM, k);
        at(PERM, k) = swap;
    }
}

void GENRCM(int NNODE, int NADJ, std::span<int> IAPTR, std::span<const int> IALIST, std::span<int> IPERM,
            std::span<int> IMASK, std::span<int> IWORK) {
    (void)NADJ;  // the length of IALIST, which the span carries
    if (NNODE <= 0) return;
    for (int i = 1; i <= NNODE; ++i) at(IMASK, i) = 1;
    int num = 1;
    for (int i = 1; i <= NNODE; ++i) {
        if (at(IMASK, i) == 0) continue;
        int root = i;
        // The component's part of IPERM: after a first component of 4 nodes, num is 5. FNROOT uses
        // it as its level list before RCM writes the final order there.
        const std::span<int> rest = IPERM.subspan(static_cast<std::size_t>(num - 1));
        int nlvl = 0;
        // IWORK holds the level starts here, then the degrees in RCM, so it needs NNODE + 1
        // entries for a single chain.
        FNROOT(root, IAPTR, IALIST, IMASK, nlvl, IWORK, rest);
        int ccsize = 0;
        RCM(root, IAPTR, IALIST, IMASK, rest, ccsize, IWORK);
        num += ccsize;
        if (num > NNODE) return;
    }
}
