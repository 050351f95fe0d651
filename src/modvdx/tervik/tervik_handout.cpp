// What the columns hand to the flow model at each iteration: the records'
// fluxes and storage coefficients, and the column of every record.
#include "tervik.hpp"

#include <algorithm>
#include <cstdlib>

#include "tvk_data.hpp"
#include "vdx1lanes.hpp"
#include "vdx1var.hpp"

namespace vdx {

int grv_handout_part(int ITER, int K0, int K1, int N) {
    const auto& c = tvkctrl();
    auto& v = tvkvar();
    auto& x = vdx1var();
    // The flux handed to the flow model is what reaches the groundwater:
    // the column's top recharge less what the unsaturated boxes kept of it
    // at the level the step starts from (DSGWLN), plus the storage the
    // column holds beyond what the flow model's head gives it
    // (QSIMCORRGVDTGW), and the drainage, over the SVAT's area; the
    // abstractions of every layer come off it. The flow model's storage of
    // the cell is the column's own coefficient, so the column's storage
    // then changes by its rain less its evaporation and runoff and by what
    // the grid's boundaries bring, and by nothing else. All of it is set
    // in the step's first iteration (recharge, storage changes, drainage,
    // abstractions), so the later ones hand out the same fluxes and only
    // renew the storage coefficients.
    const bool fluxes = ITER == 1;
    const bool booked = v.QLAYSET;
    if (fluxes)
        for (int k = K0; k <= K1; ++k) x.QPFM(k) = x.ISVACT(k) >= 1 ? x.RECHASL(k) : 0.0f;
    const bool last = K1 >= v.NUK;
    int n = N;
    if (n > v.NGRVREC) return n;
    // The records' and the SVATs' arrays one pointer each (Sweep: element
    // n - 1 of record n, k - 1 of SVAT k): through the arrays every record
    // read their descriptors again.
    const Sweep recs{1, v.NGRVREC};
    const auto rq = recs(v.GRV.QUNSA), rsc1 = recs(v.GRV.SC1);
    const auto rcol = recs(v.GRV.COL), rlay = recs(v.GRV.LAY);
    const Sweep svat{1, v.NXK};
    const auto isvact = svat(x.ISVACT);
    const auto xsc1 = svat(x.SC1), area = svat(x.AREASV), qpfm = svat(x.QPFM), qdr = svat(x.QDRDTGW);
    const auto kept = svat(x.DSGWLN), excess = svat(x.QSIMCORRGVDTGW);
    for (; n <= v.NGRVREC; ++n) {
        const std::ptrdiff_t r = n - 1;
        // Every record hands out from 0, those passed by too.
        float& qunsa = rq[r];
        float& sc1 = rsc1[r];
        if (fluxes) qunsa = 0.0f;
        sc1 = 0.0f;
        const int col = rcol[r];
        if (col == 0) continue;
        // A layer-1 record of a SVAT beyond the part ends it.
        if (col > K1 && !last) break;
        const int k = std::abs(col), L = col > 0 ? 1 : rlay[r];
        if (L < 1 || L > v.NLAYMAX) continue;
        const std::ptrdiff_t i = k - 1;
        const bool top = L == 1 && isvact[i] >= 1;
        // The storage coefficient times the area; a coefficient not yet
        // computed (no head of the flow model so far) hands out none.
        if (top && xsc1[i] >= 0.0f) sc1 += xsc1[i] * area[i];
        if (!fluxes) continue;
        double q = qunsa;
        if (top) {
            const float d = c.SUBIRRIGATION_MDL != 0 ? qdr[i] : c.QDR_FIX;
            q = ((static_cast<double>(qpfm[i]) + d) * c.DTGW + (static_cast<double>(excess[i]) - kept[i])) * area[i];
        }
        // Until a layer flux is booked both tables hold +0 only: taking off
        // a +0 leaves q as it is, and adding one leaves the sums, which
        // start at +0 and so never stand at -0, as they are. Their pages
        // are then not touched at all.
        if (booked) {
            q -= c.DTGW * v.QSPGWLAY(k, L);
            q -= c.DTGW * v.QLAYFLEX(k, L);
            v.CUMLAY1(k, L) += c.DTGW * v.QSPGWLAY(k, L);
            v.CUMLAY2(k, L) += c.DTGW * v.QLAYFLEX(k, L);
        }
        qunsa = static_cast<float>(q);
    }
    return n;
}

void GRV_HANDOUT(int ITER) { grv_handout_part(ITER, 1, tvkvar().NUK, 1); }

void grv_columns(TVKVAR_T& V) {
    V.GRV.COL.allocate_in_pages(std::max(V.NGRVREC, 0));
    for (int n = 1; n <= V.NGRVREC; ++n) {
        const int s = V.GRV.SVAT(n);
        const int k = s >= 1 ? std::abs(V.KMAP(s)) : 0;
        V.GRV.COL(n) = V.GRV.LAY(n) == 1 ? k : -k;
    }
}

}  // namespace vdx
