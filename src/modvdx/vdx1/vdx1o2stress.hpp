#pragma once
// Root oxygen stress of one compartment of a unit's soil column: the largest
// root respiration that oxygen diffusion through the soil air and through the
// water film around the roots can sustain, as a fraction of the crop's
// maximum respiration.
#include <vector>

namespace vdx {

// Soil column of the current unit as the crop model holds it (compartment
// K at [K-1], layer L at [L-1]).
struct O2COLUMN_T {
    int NUMNOD = 0;
    std::vector<double> DZ, ZCENT, HNOD, THETA, THETA100, THETA500, DTHDH, TSOIL, THSAT;  // cm, cm, cm, -, ...
    std::vector<int> LAYNOD;
    std::vector<double> OMFRAC, CLAYFRAC, BULKDENS;
};

// Crop working variables the model reads, and the ones it writes.
struct O2CROP_T {
    int CROPTYPE = 1;  // 1 fixed crop, 2 arable crop, 3 grassland
    double DVS = 0.0, GRASSDEV = 0.0, RD = 0.0, ROOTWT = 0.0, ROOTDENS0 = 0.0, MAXRESPF = 1.0, TAVAIR = 20.0;
    std::vector<double> RDCUMTB, rdctb, rfsetb;  // (x, y) pairs
    double q10_root = 2.0, q10_microbial = 2.0, q10 = 2.0, rmr = 0.0, c_mroot = 0.0, f_senes = 1.0;
    double specific_resp_humus = 0.0, srl = 1.0;
    int swrootradius = 2;
    double root_radiusO2 = 1e-4, dry_mat_cont_roots = 0.0, air_filled_root_por = 0.0, spec_weight_root_tissue = 0.0,
           var_a = 0.0;
    double LAMROOT = 0.9;
    std::vector<double> OXYTOP = std::vector<double>(2501, 0.0);  // [K-1]: top of compartment K
};

// Working values of the last compartment computed, kept for the next call
// where the crop leaves them undefined (root radius, root density).
struct O2PARS_T {
    double TSOILK = 0, RMASSL = 0, THSAT = 0, EPSAIR = 0, DWAT = 0, DROOT = 0, OMPERC = 0, BDENS = 0, DZM = 0,
           LAMMIC = 0.9, RROOT = 0, FILMTH = 0, RHOROOT = 0, SOLO2 = 0, DCMICRO = 0, RESPMIC = 0, DSOIL = 0, CTOP = 0,
           CBOT = 0, D0AIR = 0, SURFTENS = 0, CLAYPERC = 0, SUCTION = 0, DTHDP = 0, FMOIST = 0;
};
O2PARS_T& o2pars();

// Moisture factor of humus respiration at suction Q (Pa) for a clay
// content CLAYPERC (percent).
double o2_moisture_factor(double Q, double CLAYPERC);

// Factor (0..1) of compartment K (1-based, computed in order from the top)
// whose table node in the tabulated soil functions is ITAB.
void OXYGENSTRESS(const O2COLUMN_T& S, O2CROP_T& C, int K, int ITAB, double& STRESS);

}  // namespace vdx
