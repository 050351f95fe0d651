#pragma once
// Storage tables of the soil physical database: bulk records per profile,
// the axis tables, the sigma tables and their rebuild for a new step length.
#include <cstdint>

#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vesk_array.hpp"

namespace vdx {

// Allocates the per-profile storage tables for NCNPTB profiles over the
// axes of the store; WNODTB and PNODTB only when WANTWNOD / WANTPNOD.
// Returns 0 or an allocation status.
int VDX1ALSTOR(bool WANTWNOD, bool WANTPNOD);

// Reads the bulk records of every used soil unit into the profiles marked
// in CNUSED, CNSPU and CNRZ, builds the axis tables, writes percolmax.txt,
// makes box 1 relative to its reference storage and builds the sigma tables
// for step length DTGW. IERR 0, or -1 after a reported error.
void VDX1BULK(float DTGW, int POSTVDX_OPT, int SOILEVAPORATION_MDL, float FACT_BETA2, int LOGUNIT, int& IERR);

// Layer file thsat_svat.inp and soil evaporation parameter of soil unit S.
// False after a reported error.
bool VDX1LAYFILES(int S, int SOILEVAPORATION_MDL, float FACT_BETA2, int LOGUNIT, int& IERR);

// Sigma value of box IB (or of boxes 1 and 2 together) of profile IC for the
// local SVAT K at groundwater row IG and pressure column IP, for step length
// DT. LQ2 selects the precomputed sigma table (or, with uscl_svat.inp, the
// scaled storage with both fluxes). The flux is taken at the row of the most
// downward flux between IG and the row of the box's bottom.
float SIGMABTBFU(int IB, int K, int IG, int IP, int IC, float DT, bool LQ2);
float SIGMA12TBFU(int K, int IG, int IP, int IC, float DT, bool LQ2);

// The sigma values of one box of one SVAT (SIGMABTBFU), or of its boxes 1
// and 2 together (SIGMA12TBFU, JOINED), at any row and pressure column: what
// depends on the SVAT, the profile, the step and the flag alone is settled
// once, for the box steps that look up many positions of the same box. Reads
// the tables as they are when it is used, the SVAT's values as they were
// when it was made; the tables must not be reallocated meanwhile.
class BoxSigma {
public:
    BoxSigma(int IB, bool JOINED, int K, int IC, float DT, bool LQ2);
    // The same on the stores the caller holds already.
    BoxSigma(const UNSATB_T& U, const VDX1VAR_T& V, int IB, bool JOINED, int K, int IC, float DT, bool LQ2);
    // The tables and the step alone, for callers that go from SVAT to SVAT:
    // set_column and set_box come before any value is read.
    BoxSigma(const UNSATB_T& U, float DT);
    // SVAT K of profile IC on the same tables and step; the box is set anew.
    void set_column(const VDX1VAR_T& V, int K, int IC) {
        set_column(IC, V.USCLDPSV(K), V.DPGWSV(K), V.USCLTHSV(K), V.USCLKSV(K));
    }
    // The same from the SVAT's scaling depth, groundwater depth and scale
    // factors of storage and flux, for callers that hold them already.
    void set_column(int IC, float SCLDP, float DPGW, float SCLB, float SCLK) {
        ic_ = IC;
        // Only the downward flux when the scaling depth lies above the groundwater.
        neg_only_ = SCLDP > 0.0f && SCLDP < DPGW;
        sclb_ = SCLB;
        sclk_ = SCLK;
        if (laid_) {
            c4_ = b4_ + IC * cs4_;
            o3_ = b3_ + IC * cs3_;
        }
    }
    // Another box of the same SVAT, profile and step (IB, JOINED and LQ2 as
    // in the constructor): what depends on the SVAT alone stays.
    void set_box(int IB, bool JOINED, bool LQ2) {
        ib_ = JOINED ? 2 : IB;
        joined_ = JOINED;
        form_ = !LQ2 ? Form::storage : (scaled_ ? Form::scaled_crack : Form::sigma_table);
        o4_ = c4_ + ib_;
    }

    float operator()(int IG, int IP) const {
        if (!laid_) return lookup(IG, IP);
        // The tables' own index arithmetic, spelt out once for the box and
        // profile (SIGLAYOUT).
        const vesk::index_t o4 = o4_ + IG * g4_ + IP * p4_;
        if constexpr (vesk::kBoundsCheck) check_layout(IG, IP, o4);
        const int l = qrow_[o4];
        if (form_ == Form::sigma_table) return sigma_table(l, IP);
        const vesk::index_t o3 = o3_ + l + IP * p3_;
        if constexpr (vesk::kBoundsCheck) check_flux_layout(l, IP, o3);
        const float t = neg_only_ ? qneg_[o3] : qneg_[o3] + qpos_[o3];
        const float s = joined_ ? stor_[o4 - 1] + stor_[o4] : stor_[o4];
        return result(s, t, [&] { return qss2_[o3]; });
    }
    // The value at fraction FIG of the way from row IG to row IG + 1,
    // V(IG) + FIG * (V(IG + 1) - V(IG)): both rows share the position's
    // offsets and the form's branches. Inline: the box step calls it for
    // every position it visits.
    float between(int IG, float FIG, int IP) const;

private:
    // The storage less the flux over the step (no crack flag), the same with
    // the crack flux added (crack flag with scaled storage), or the sigma
    // table itself at the flux row (crack flag otherwise).
    enum class Form : unsigned char { storage, scaled_crack, sigma_table };

    // The storage S less the flux T over the step; with the crack flag and
    // scaled storage also less the crack flux Q2().
    template <class Crack>
    float result(float S, float T, Crack Q2) const {
        if (form_ == Form::scaled_crack) return S * sclb_ - (T * sclk_ + Q2()) * dt_;
        return S * sclb_ - T * dt_ * sclk_;
    }
    // The same values through the tables' accessors, for tables made
    // without SIGLAYOUT; the flux row scanned when there is no QROWTB.
    float lookup(int IG, int IP) const;
    float sigma_table(int L, int IP) const;
    // Bounds-checked builds: the offsets are those of the tables' accessors,
    // which check the indices.
    void check_layout(int IG, int IP, vesk::index_t O4) const;
    void check_flux_layout(int L, int IP, vesk::index_t O3) const;

    int ib_ = 0, ic_ = 0;
    bool joined_ = false, neg_only_ = false, laid_, scaled_;
    Form form_ = Form::storage;
    float sclb_ = 0.0f, sclk_ = 0.0f, dt_;
    vesk::index_t c4_ = 0, o4_ = 0, g4_ = 0, p4_ = 0, o3_ = 0, p3_ = 0;
    // The profile's first offsets and steps of the layout (profile 0).
    vesk::index_t b4_ = 0, cs4_ = 0, b3_ = 0, cs3_ = 0;
    const float *stor_ = nullptr, *qneg_ = nullptr, *qpos_ = nullptr, *qss2_ = nullptr;
    const std::int8_t* qrow_ = nullptr;
};

inline __attribute__((always_inline)) float BoxSigma::between(int IG, float FIG, int IP) const {
    float f0, f1;
    if (!laid_) {
        f0 = lookup(IG, IP);
        f1 = lookup(IG + 1, IP);
    } else {
        const vesk::index_t o4 = o4_ + IG * g4_ + IP * p4_, o4b = o4 + g4_;
        if constexpr (vesk::kBoundsCheck) {
            check_layout(IG, IP, o4);
            check_layout(IG + 1, IP, o4b);
        }
        const int l0 = qrow_[o4], l1 = qrow_[o4b];
        if (form_ == Form::sigma_table) {
            f0 = sigma_table(l0, IP);
            f1 = sigma_table(l1, IP);
        } else {
            const vesk::index_t o3 = o3_ + l0 + IP * p3_, o3b = o3 + (l1 - l0);
            if constexpr (vesk::kBoundsCheck) {
                check_flux_layout(l0, IP, o3);
                check_flux_layout(l1, IP, o3b);
            }
            const float t0 = neg_only_ ? qneg_[o3] : qneg_[o3] + qpos_[o3];
            const float t1 = neg_only_ ? qneg_[o3b] : qneg_[o3b] + qpos_[o3b];
            const float s0 = joined_ ? stor_[o4 - 1] + stor_[o4] : stor_[o4];
            const float s1 = joined_ ? stor_[o4b - 1] + stor_[o4b] : stor_[o4b];
            f0 = result(s0, t0, [&] { return qss2_[o3]; });
            f1 = result(s1, t1, [&] { return qss2_[o3b]; });
        }
    }
    return f0 + FIG * (f1 - f0);
}

// Makes QROWTB, the flux row of every box, groundwater row, pressure
// column and profile, from QSSTB and the box bottoms' rows BOXWORK, and
// SIGLAYOUT; the bulk read calls it once the tables are complete. Tables
// changed after it need it again.
void build_flux_rows();

// Rebuilds the sigma tables for a new step length.
void VDX1SIGMA(float DTGW, int LOGUNIT);

}  // namespace vdx
