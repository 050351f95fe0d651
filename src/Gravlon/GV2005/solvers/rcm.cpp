// Reverse Cuthill-McKee ordering: root search, level structures, degrees and
// the numbering of one component.
#include "rcm.hpp"

#include <cstdlib>

namespace {

// 1-based access to a 0-based span.
template <class T>
T& rcm_at(std::span<T> s, int n) {
    return s[static_cast<std::size_t>(n - 1)];
}

}  // namespace

void ROOTLS(int ROOT, std::span<const int> IAPTR, std::span<const int> IALIST, std::span<int> IMASK, int& NLVL,
            std::span<int> XLS, std::span<int> LS) {
    rcm_at(IMASK, ROOT) = 0;
    rcm_at(LS, 1) = ROOT;
    NLVL = 0;
    int lvlend = 0;
    int ccsize = 1;
    for (;;) {
        const int lbegin = lvlend + 1;
        lvlend = ccsize;
        ++NLVL;
        rcm_at(XLS, NLVL) = lbegin;
        for (int i = lbegin; i <= lvlend; ++i) {
            const int node = rcm_at(LS, i);
            for (int j = rcm_at(IAPTR, node); j < rcm_at(IAPTR, node + 1); ++j) {
                const int nbr = rcm_at(IALIST, j);
                if (rcm_at(IMASK, nbr) == 0) continue;
                ++ccsize;
                rcm_at(LS, ccsize) = nbr;
                rcm_at(IMASK, nbr) = 0;
            }
        }
        if (ccsize == lvlend) break;
    }
    rcm_at(XLS, NLVL + 1) = lvlend + 1;
    for (int i = 1; i <= ccsize; ++i) rcm_at(IMASK, rcm_at(LS, i)) = 1;
}

void FNROOT(int& ROOT, std::span<const int> IAPTR, std::span<const int> IALIST, std::span<int> IMASK, int& NLVL,
            std::span<int> XLS, std::span<int> LS) {
    ROOTLS(ROOT, IAPTR, IALIST, IMASK, NLVL, XLS, LS);
    const int ccsize = rcm_at(XLS, NLVL + 1) - 1;
    if (NLVL == 1 || NLVL == ccsize) return;
    for (;;) {
        // The first node of the last level with the fewest free neighbours.
        const int jstrt = rcm_at(XLS, NLVL);
        int mindeg = ccsize;
        ROOT = rcm_at(LS, jstrt);
        if (ccsize != jstrt) {
            for (int j = jstrt; j <= ccsize; ++j) {
                const int node = rcm_at(LS, j);
                int ndeg = 0;
                for (int k = rcm_at(IAPTR, node); k < rcm_at(IAPTR, node + 1); ++k) {
                    if (rcm_at(IMASK, rcm_at(IALIST, k)) > 0) ++ndeg;
                }
                if (ndeg < mindeg) {
                    ROOT = node;
                    mindeg = ndeg;
                }
            }
        }
        int nunlvl = 0;
        ROOTLS(ROOT, IAPTR, IALIST, IMASK, nunlvl, XLS, LS);
        if (nunlvl <= NLVL) return;
        NLVL = nunlvl;
        if (NLVL >= ccsize) return;
    }
}

void DEGREE(int ROOT, std::span<int> IAPTR, std::span<const int> IALIST, std::span<const int> IMASK,
            std::span<int> DEG, int& CCSIZE, std::span<int> LS) {
    rcm_at(LS, 1) = ROOT;
    rcm_at(IAPTR, ROOT) = -rcm_at(IAPTR, ROOT);
    int lvlend = 0;
    CCSIZE = 1;
    for (;;) {
        const int lbegin = lvlend + 1;
        lvlend = CCSIZE;
        for (int i = lbegin; i <= lvlend; ++i) {
            const int node = rcm_at(LS, i);
            const int jstrt = -rcm_at(IAPTR, node);
            const int jstop = std::abs(rcm_at(IAPTR, node + 1)) - 1;
            int ideg = 0;
            for (int j = jstrt; j <= jstop; ++j) {
                const int nbr = rcm_at(IALIST, j);
                if (rcm_at(IMASK, nbr) == 0) continue;
                ++ideg;
                if (rcm_at(IAPTR, nbr) < 0) continue;
                rcm_at(IAPTR, nbr) = -rcm_at(IAPTR, nbr);
                ++CCSIZE;
                rcm_at(LS, CCSIZE) = nbr;
            }
            rcm_at(DEG, node) = ideg;
        }
        if (CCSIZE == lvlend) break;
    }
    for (int i = 1; i <= CCSIZE; ++i) {
        const int node = rcm_at(LS, i);
        rcm_at(IAPTR, node) = -rcm_at(IAPTR, node);
    }
}

void RCM(int ROOT, std::span<int> IAPTR, std::span<const int> IALIST, std::span<int> IMASK, std::span<int> PERM,
         int& CCSIZE, std::span<int> DEG) {
    DEGREE(ROOT, IAPTR, IALIST, IMASK, DEG, CCSIZE, PERM);
    rcm_at(IMASK, ROOT) = 0;
    if (CCSIZE <= 1) return;
    int lvlend = 0;
    int lnbr = 1;
    while (lnbr > lvlend) {
        const int lbegin = lvlend + 1;
        lvlend = lnbr;
        for (int i = lbegin; i <= lvlend; ++i) {
            const int node = rcm_at(PERM, i);
            const int fnbr = lnbr + 1;
            for (int j = rcm_at(IAPTR, node); j < rcm_at(IAPTR, node + 1); ++j) {
                const int nbr = rcm_at(IALIST, j);
                if (rcm_at(IMASK, nbr) == 0) continue;
                ++lnbr;
                rcm_at(IMASK, nbr) = 0;
                rcm_at(PERM, lnbr) = nbr;
            }
            // The neighbours just appended, by increasing degree; equal
            // degrees keep list order.
            for (int k = fnbr + 1; k <= lnbr; ++k) {
                const int nbr = rcm_at(PERM, k);
                int l = k - 1;
                while (l >= fnbr && rcm_at(DEG, rcm_at(PERM, l)) > rcm_at(DEG, nbr)) {
                    rcm_at(PERM, l + 1) = rcm_at(PERM, l);
                    --l;
                }
                rcm_at(PERM, l + 1) = nbr;
            }
        }
    }
    for (int k = 1; k <= CCSIZE / 2; ++k) {
        const int l = CCSIZE + 1 - k;
        const int swap = rcm_at(PERM, l);
        rcm_at(PERM, l) = rcm_at(PERM, k);
        rcm_at(PERM, k) = swap;
    }
}

void GENRCM(int NNODE, int NADJ, std::span<int> IAPTR, std::span<const int> IALIST, std::span<int> IPERM,
            std::span<int> IMASK, std::span<int> IWORK) {
    (void)NADJ;  // the length of IALIST, which the span carries
    if (NNODE <= 0) return;
    for (int i = 1; i <= NNODE; ++i) rcm_at(IMASK, i) = 1;
    int num = 1;
    for (int i = 1; i <= NNODE; ++i) {
        if (rcm_at(IMASK, i) == 0) continue;
        int root = i;
        const std::span<int> rest = IPERM.subspan(static_cast<std::size_t>(num - 1));
        int nlvl = 0;
        FNROOT(root, IAPTR, IALIST, IMASK, nlvl, IWORK, rest);
        int ccsize = 0;
        RCM(root, IAPTR, IALIST, IMASK, rest, ccsize, IWORK);
        num += ccsize;
        if (num > NNODE) return;
    }
}
