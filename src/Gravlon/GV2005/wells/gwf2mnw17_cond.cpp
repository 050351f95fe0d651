// Older multi-node wells: the cell-to-well conductance of a node, from the
// transmissivities of the flow package that runs (block-centred,
// layer-property or hydrogeologic-unit flow) and the well's losses.
#include <cmath>

#include "gwf2bas7zor.hpp"
#include "gwf2mnw17.hpp"
#include "gwf2mnw17_internal.hpp"
#include "gwf2mnw27_internal.hpp"

namespace mnw1_solve {

constexpr double kTwoPi1 = 6.283185307179586;

// The well formula on the cell's transmissivities.
double well_conductance(int ic, int ir, double tx, double ty, double rwn, double skn, double qn, double cpn) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const double t = std::sqrt(tx * ty);
    // The logarithm and the ratios below need a positive radius and transmissivities, so without
    // them the bare mean transmissivity is returned. node_conductance relies on this when it
    // scales up a node of near-zero radius.
    if (rwn < 1.0e-25 || tx < 1.0e-25 || ty < 1.0e-25) return t;
    const double fx = std::pow(ty / tx, 0.25), fy = std::pow(tx / ty, 0.25);
    const double dx = G.DELR(ic), dy = G.DELC(ir);
    // Equivalent radius at which the cell head applies, allowing for anisotropy. For a 100 by 100
    // cell with tx = ty, fx = fy = 1 and r0 = 0.28 * 141.42 / 2 = 19.8.
    const double r0 = 0.28 * std::sqrt((dx * fx) * (dx * fx) + (dy * fy) * (dy * fy)) / (fx + fy);
    const double a = std::log(r0 / rwn) / (kTwoPi1 * t);
    const double pw = GWFMNW1MODULE::g->POWTERM;
    double b = 0.0, c = 0.0;
    // The exponent decides what SKIN means: with a non-linear loss it is added as a linear loss
    // coefficient, otherwise it is a dimensionless skin and is divided by 2 pi T.
    if (pw > 0.99) {
        b = skn;
        c = cpn * std::pow(std::fabs(qn), pw - 1.0);
    } else {
        b = skn / (kTwoPi1 * t);
    }
    return 1.0 / (a + b + c);
}

}  // namespace mnw1_solve

namespace gwf2mnw17 {

// Cell numbers start at 1 and run along columns, then rows, then layers. With 10 columns and 20
// rows, cell 234 is layer 2, row 4, column 4.
Cell cell_of(int cellno) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int ncr = G.NUMROW * G.NUMCOL;
    Cell c;
    c.k = (cellno - 1) / ncr + 1;
    c.i = ((cellno - 1) % ncr) / G.NUMCOL + 1;
    c.j = (cellno - 1) % G.NUMCOL + 1;
    return c;
}

double node_conductance(const GWFMNW1MODULE::GWFMNW1MODULE_DATA& D, int n, const layer_cells::Cells& flow,
                        double thresh) {
    using namespace GWFMNW1MODULE;
    const double rw = D.WELNOD(RWELL, n);
    // A negative radius is a conductance given directly: -250 returns 250, whatever the flow
    // package or the losses.
    if (rw < -thresh) return -rw;
    const Cell c = cell_of(IFRL(D.WELNOD(NODENO, n)));
    // The rate is the one last stored in QSTRESS, so the non-linear loss lags behind the rate
    // being solved for.
    const double skn = D.WELNOD(SKIN, n), qn = D.WELNOD(QSTRESS, n), cpn = D.WELNOD(NLCP, n);
    double cwc = 0.0;
    switch (flow.flow) {
        case layer_cells::Flow::Bcf:
            cwc = CEL2WELBCF(flow, c.j, c.i, c.k, rw, skn, qn, cpn);
            break;
        case layer_cells::Flow::Lpf:
            cwc = CEL2WELLPF(flow, c.j, c.i, c.k, rw, skn, qn, cpn);
            break;
        case layer_cells::Flow::Huf:
            cwc = CEL2WELHUF(flow, c.j, c.i, c.k, rw, skn, qn, cpn);
            break;
        case layer_cells::Flow::None:
            break;
    }
    // A radius of about zero stands for a well in near-perfect contact: 1000 times the
    // transmissivity keeps its level close to the cell head.
    return rw < thresh ? cwc * 1000.0 : cwc;
}

}  // namespace gwf2mnw17

double CEL2WELBCF(const layer_cells::Cells& FLOW, int IC, int IR, int IL, double RWN, double SKN, double QN,
                  double CPN) {
    double tx = 0.0, ty = 0.0;
    // Reads HCRIT through g, so the grid's record must be current before the call.
    gwf2mnw27::bcf_transmissivities(FLOW, IC, IR, IL, GWFMNW1MODULE::g->HCRIT, tx, ty);
    return mnw1_solve::well_conductance(IC, IR, tx, ty, RWN, SKN, QN, CPN);
}

double CEL2WELLPF(const layer_cells::Cells& FLOW, int IC, int IR, int IL, double RWN, double SKN, double QN,
                  double CPN) {
    double tx = 0.0, ty = 0.0;
    gwf2mnw27::lpf_transmissivities(FLOW, IC, IR, IL, tx, ty);
    return mnw1_solve::well_conductance(IC, IR, tx, ty, RWN, SKN, QN, CPN);
}

double CEL2WELHUF(const layer_cells::Cells& FLOW, int IC, int IR, int IL, double RWN, double SKN, double QN,
                  double CPN) {
    double tx = 0.0, ty = 0.0;
    gwf2mnw27::huf_transmissivities(FLOW, IC, IR, IL, tx, ty);
    return mnw1_solve::well_conductance(IC, IR, tx, ty, RWN, SKN, QN, CPN);
}
