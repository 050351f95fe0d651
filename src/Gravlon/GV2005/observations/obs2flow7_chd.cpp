// Flow observations of constant-head cells: the flow out of each observed
// cell through its six faces at the end of the steps it is due in.
#include <optional>
#include <string>

#include "gwf2bas7zor.hpp"
#include "obs2bas7.hpp"
#include "obs2flow7.hpp"
#include "obs2flow7_internal.hpp"
#include "obs_probe.hpp"
#include "text_fields.hpp"
#include "vuv7mpiutl.hpp"

void SOBS2CHD7FFLW(int J, int I, int K, double& FLOW) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int ichtoch = GWFBASMODULE::g->ICHTOCH;
    // A face counts towards an active neighbour; towards another
    // constant-head cell only with the option that lets them exchange water.
    const auto open = [&](int j, int i, int k) {
        const int ib = G.IBOUND(j, i, k);
        return ib != 0 && !(ib < 0 && ichtoch == 0);
    };
    const double h = G.HNEW(J, I, K);
    double x[6] = {0, 0, 0, 0, 0, 0};
    if (J > 1 && open(J - 1, I, K)) x[0] = static_cast<float>(h - G.HNEW(J - 1, I, K)) * G.CONDR(J - 1, I, K);
    if (J < G.NUMCOL && open(J + 1, I, K)) x[1] = static_cast<float>(h - G.HNEW(J + 1, I, K)) * G.CONDR(J, I, K);
    if (I > 1 && open(J, I - 1, K)) x[2] = static_cast<float>(h - G.HNEW(J, I - 1, K)) * G.CONDC(J, I - 1, K);
    if (I < G.NUMROW && open(J, I + 1, K)) x[3] = static_cast<float>(h - G.HNEW(J, I + 1, K)) * G.CONDC(J, I, K);
    // Vertically the flow is the one the flow package books: a cell of a
    // layer it corrects takes water from the layer above at its own top
    // while its head lies below that top.
    if (K > 1 && open(J, I, K - 1)) {
        double hd = h;
        const float top = G.ZBOT(J, I, G.LAYBOT(K) - 1);
        if (G.LAYVFC(K) != 0 && top > static_cast<float>(hd)) hd = top;
        x[4] = static_cast<float>(hd - G.HNEW(J, I, K - 1)) * G.CONDV(J, I, K - 1);
    }
    if (K < G.NLAY && open(J, I, K + 1)) {
        double hd = G.HNEW(J, I, K + 1);
        const float top = G.ZBOT(J, I, G.LAYBOT(K + 1) - 1);
        if (G.LAYVFC(K + 1) != 0 && top > static_cast<float>(hd)) hd = top;
        x[5] = static_cast<float>(h - hd) * G.CONDV(J, I, K);
    }
    FLOW = 0.0;
    for (const double v : x) FLOW += v;
}

void OBS2CHD7AR(int IN, int IGRID) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    obs2flow7::put(IOUT, "");
    obs2flow7::put(IOUT, obs2flow7::member(obs2flow7::ObsFlowKind::ConstantHead).banner);
    obs2flow7::put(IOUT, "(1X,A,7X,'INPUT READ FROM UNIT ',I3)", {std::string("VERSION 1.0"), IN});
    obs2flow7::read_input(G, obs2flow7::member(obs2flow7::ObsFlowKind::ConstantHead), IN, IGRID);
}

void OBS2CHD7SE(int KPER, int IGRID, flow_obs::ConstantHeadTerms TERMS) {
    obs2flow7::member(obs2flow7::ObsFlowKind::ConstantHead).store->point(IGRID);
    obs2flow7::FLOWOBS_DATA& D = *OBSCHDMODULE::g;
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int s = obs2bas7::steps_done();
    // A package may add terms of its own to a constant head's exchange with
    // its neighbours (the anisotropy's cross terms); the constant-head budget
    // books them, and so does the observation. They are formed once per step.
    const bool more = TERMS != nullptr;
    auto terms = GLOBAL::take_cell_terms(G, "OBS2CHD7SE");
    bool terms_done = false;
    int n0 = 0;
    int c0 = 0;
    for (int g = 1; g <= D.NFLOGRP; ++g) {
        for (int n = n0 + 1; n <= n0 + D.NGRPTIM(g); ++n) {
            const std::optional<float> due = obs2flow7::time_weight(D, n, s);
            if (!due) continue;
            const float w = *due;
            for (int c = c0 + 1; c <= c0 + D.NGRPCEL(g); ++c) {
                const int lay = obs2flow7::index_of(D.FLOCELL(1, c));
                const int grow = obs2flow7::index_of(D.FLOCELL(2, c));
                const int gcol = obs2flow7::index_of(D.FLOCELL(3, c));
                // In a partitioned run the owner of a cell adds its flow;
                // the report adds the processes' sums.
                int row = 0;
                int col = 0;
                if (!obs_probe::owned(G, gcol, grow, col, row)) continue;
                if (G.IBOUND(col, row, lay) >= 0) {
                    obs2flow7::put(G.IOUT, "");
                    obs2flow7::put(G.IOUT, "(' *** ERROR: CONSTANT-HEAD FLOW OBSERVATION SPECIFIED FOR CELL (',I3,',',I5,',',I5,"
                                "'),',/,12X,'BUT THIS CELL IS NOT CONSTANT-HEAD IN STRESS PERIOD ',I4,/,12X,"
                                "'-- STOP EXECUTION (OBS2CHD7SE)')",
                        {lay, grow, gcol, KPER});
                    USTOP("OBSERVATION " + text_fields::trim(D.FLONAME(n)) + " OF FILE " + D.obs_file + ": CELL (" +
                          std::to_string(lay) + "," + std::to_string(grow) + "," + std::to_string(gcol) +
                          ") IS NOT CONSTANT-HEAD IN STRESS PERIOD " + std::to_string(KPER));
                }
                double flow = 0.0;
                SOBS2CHD7FFLW(col, row, lay, flow);
                if (more) {
                    if (!terms_done) {
                        TERMS(IGRID, *terms);
                        terms_done = true;
                    }
                    flow += (*terms)(col, row, lay);
                }
                D.FLOSIM(n) = static_cast<float>(static_cast<double>(D.FLOSIM(n)) +
                                                 flow * static_cast<double>(w) * static_cast<double>(D.FLOCELL(4, c)));
            }
        }
        n0 += D.NGRPTIM(g);
        c0 += D.NGRPCEL(g);
    }
}

void OBS2CHD7OT(int IGRID) { obs2flow7::report(*GLOBAL::g, obs2flow7::ObsFlowKind::ConstantHead, IGRID); }
void OBS2CHD7DA(int IGRID) { obs2flow7::release(obs2flow7::ObsFlowKind::ConstantHead, IGRID); }
