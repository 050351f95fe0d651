// Conductance and infiltration factor of gridded river cells from the
// river's geometry in the cell and the aquifer below it (river option
// RIZOLT): one conductance for drainage with the bed resistance, one for
// infiltration with the resistance divided by the infiltration factor; their
// ratio is the new infiltration factor.
#include <cmath>

#include "gwf2vsg.hpp"
#include "package_file.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_str.hpp"
#include "vuv7mpi_part.hpp"

using ZOR_VSGVAR::vsg;

namespace {

std::string vsg_rizolt_num(float v) { return VESK_UTL::VESK_UTL_RTOS(v, "F", 7); }

// The layer-flow package whose data make the cells' transmissivities.
int rizolt_flow_slot(const GLOBAL::GLOBAL_DATA& G) {
    const int slot = M_GV2005_IU::IULPF;
    const bool lpf = G.IPKUNIT.allocated() && G.IPKUNIT.ubound(1) >= slot && G.IPKUNIT(slot) > 0;
    return lpf ? slot : M_GV2005_IU::IUBCF6;
}

}  // namespace

float CTNH(float X) {
    if (X < -4.0f) return -1.0f;
    if (X > 4.0f) return 1.0f;
    const float ep = std::exp(X);
    const float em = std::exp(-X);
    return (ep + em) / (ep - em);
}

float LEKCONDUCTANCE_Y(float AREA, float D, float KV, float KH, float RES, float LR, float WP, float C0) {
    const float PI = 4.0f * 0.7853982f;
    if (LR <= 0.001f || WP <= 0.001f || AREA <= 0.001f) return 0.0f;
    const float B = std::max(WP, 0.001f);
    const float C1 = D / KV + RES;
    const float L = AREA / LR - B;
    // A river at least as wide as the spacing of rivers of this density
    // covers its whole cell: the limit of the formula for a vanishing
    // spacing is the bed's own conductance over the cell.
    if (L <= 0.0f) return C0 > 0.0f ? AREA / C0 : 0.0f;
    const float x = 0.5f * L / std::sqrt(KH * C1 * D);
    const float Fx = CTNH(x);
    const float y = 0.5f * B / std::sqrt(KH * C1 * D * C0 / (C1 + C0));
    const float Fy = CTNH(y);
    const float E = (C0 + C1) * x * Fx + (C0 * L / B) * y * Fy;
    const float F = (C1 + C0) * E / (E - C0 * L / B);
    const float CR = L / (PI * std::sqrt(KV * KH)) * std::log(4.0f * D / (PI * B));
    const float P = B * LR / AREA;
    const float cond = AREA / (1.0f / ((1.0f - P) / E + P / F) + std::max(0.0f, CR) - C1);
    // A resistance sum that vanishes gives no usable conductance: no
    // exchange rather than an infinite or negative one.
    if (!std::isfinite(cond) || cond < 0.0f) return 0.0f;
    return cond;
}

void PCK3RPVSG(vesk::ArrayView<float, 2> A, int N) {
    if (ZOR_VSGVAR::riverbed.IRIZOLT == 0 || N <= 0) return;
    PCK3RPVSG(A, N, *GLOBAL::g, ZOR_VSGVAR::riverbed);
}

void PCK3RPVSG(vesk::ArrayView<float, 2> A, int N, const GLOBAL::GLOBAL_DATA& G, const ZOR_VSGVAR::RIVERBED& RIV) {
    if (RIV.IRIZOLT == 0 || N <= 0) return;
    for (int i = 1; i <= N; ++i) {
        int ICOL = static_cast<int>(A(i, 3));
        int IROW = static_cast<int>(A(i, 2));
        const int ILAY = static_cast<int>(A(i, 1));
        if (ICOL < 1 || ICOL > vsg.NCOL || IROW < 1 || IROW > vsg.NROW) continue;
        const float AREA = static_cast<float>((vsg.XEDGE(ICOL) - vsg.XEDGE(ICOL - 1)) *
                                              (vsg.YEDGE(IROW - 1) - vsg.YEDGE(IROW)));
        // The aquifer below is looked up in this process's own part of the
        // grid; cells of other parts stay as they are.
        bool inside = false;
        VUV7MPITRN(ICOL, IROW, ILAY, inside);
        if (!inside) continue;
        if (ICOL < 1 || ICOL > G.NUMCOL || IROW < 1 || IROW > G.NUMROW || ILAY < 1 || ILAY > G.NLAY) continue;

        const float CV = G.CONDV(ICOL, IROW, ILAY);
        if (!(CV > 0.0f)) {
            A(i, 5) = 0.0f;
            continue;
        }
        const float RES = AREA / CV;
        float D = 0.0f;
        float KH = 0.0f;
        if (RIV.ISFT == 1) {
            D = (*RIV.RIVSFT)(ICOL, IROW, 1);
            KH = (*RIV.RIVSFT)(ICOL, IROW, 2);
        } else {
            const int lb = G.LAYBOT(ILAY);
            D = G.ZBOT(ICOL, IROW, lb - 1) - G.ZBOT(ICOL, IROW, lb);
            KH = G.TCELL(ICOL, IROW, ILAY) / (D + 1e-20f);
        }
        const float KV = KH / 10.0f;
        if (KH <= 0.0f || D <= 0.0f) {
            // Where the bad value comes from: the river's flow-thickness
            // columns or the cell's layer data.
            const std::string from = " in cell (" + std::to_string(ICOL) + "," + std::to_string(IROW) + "," +
                                     std::to_string(ILAY) + ") from " +
                                     package_file::of_slot(&G, RIV.ISFT == 1 ? M_GV2005_IU::IURIV
                                                                              : rizolt_flow_slot(G));
            if (KH <= 0.0f) VESK_UTL::VESK_UTL_PRINTTEXT("Error KH=" + vsg_rizolt_num(KH) + from, 2);
            if (D <= 0.0f) VESK_UTL::VESK_UTL_PRINTTEXT("Error D =" + vsg_rizolt_num(D) + from, 2);
        }

        const float FCT = A(i, 7);
        const float C0 = A(i, 10);
        float CINF = 0.0f;
        if (FCT > 0.0f && FCT <= 1.0f) CINF = LEKCONDUCTANCE_Y(AREA, D, KV, KH, RES, A(i, 8), A(i, 9), C0 / FCT);
        const float COND = LEKCONDUCTANCE_Y(AREA, D, KV, KH, RES, A(i, 8), A(i, 9), C0);
        A(i, 5) = COND;
        A(i, 7) = FCT;
        if (COND > 0.0f) A(i, 7) = CINF / COND;
        const float f = A(i, 7);
        if (f > 1.0f || f < 0.0f) {
            VESK_UTL::VESK_UTL_PRINTTEXT("Error C0/FCT    =" + vsg_rizolt_num(C0 / FCT), 0);
            VESK_UTL::VESK_UTL_PRINTTEXT("Error COND_INF  =" + vsg_rizolt_num(CINF), 0);
            VESK_UTL::VESK_UTL_PRINTTEXT("Error C0        =" + vsg_rizolt_num(C0), 0);
            VESK_UTL::VESK_UTL_PRINTTEXT("Error COND_DRN  =" + vsg_rizolt_num(COND), 0);
            VESK_UTL::VESK_UTL_PRINTTEXT("Error Inf.Factor=" + vsg_rizolt_num(f), 0);
        }
    }
}
