#pragma once
// Per-SVAT working memory of the unsaturated-zone model, one instance per
// process: one array per quantity over the SVATs of the process (structure
// of arrays), so the per-SVAT loops of the physics run over contiguous
// memory. The lists below drive both the members and their allocation.
//
// Columns of each entry: name, then the starting value where there is one.
// Arrays without a starting value must be filled by their reader before use.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vesk_array.hpp"
#include "vesk_module_state.hpp"

// ---- state carried from step to step (copied by the in-memory save)
#define VDX1_G1_REAL(X)                                                                                           \
    X(HGW, -9999.0f) X(HGWGRVF, -9999.0f) X(DPGWSV, ) X(RZDACTSV, ) X(RZDPRVSV, ) X(RZDSTOSV, ) X(FTCROPSV, )       \
    X(SLCV, 0.0f) X(LAI, 0.0f) X(HTVG, 0.0f) X(SICCAP, 0.0f) X(SIC, ) X(SPDMAC, 0.0f) X(SPDMIC, 0.0f)              \
    X(QINFDTGW, 0.0f) X(QGRVF, 0.0f)
#define VDX1_G1_INT(X) X(RZTPSV, ) X(CNPSV, )
#define VDX1_G1_BOX(X) X(SSD, ) X(PHRZ, )
// Members of the state whose copies exist only with the extended save.
#define VDX1_G1_EXTENDED(X) X(SPDMAC) X(SPDMIC) X(DPGWSV)

// ---- sums over the output period (double precision)
#define VDX1_G2_DBL(X)                                                                                              \
    X(DECSICPER, 0.0) X(DECSPDMACPER, 0.0) X(DECSPDMICPER, 0.0) X(PMPER, 0.0) X(PGWPER, 0.0) X(PSWPER, 0.0)          \
    X(ESPPER, 0.0) X(EICPER, 0.0) X(EPDPER, 0.0) X(EBSPER, 0.0) X(TACTPER, 0.0) X(ETREFPER, 0.0) X(EBSPOTPER, 0.0)    \
    X(TPOTPER, 0.0) X(PSSWDEMPER, ) X(QRUNPER, 0.0) X(QINFPER, 0.0) X(QDRPER, 0.0) X(VCRPER, 0.0) X(QSPGWPER, 0.0)  \
    X(QGRVFPER, 0.0) X(QGRVFBOTPER, -9999.0) X(QSIMPER, 0.0) X(QSIMCORRGVPER, 0.0) X(QDRMODPER, )                 \
    X(QDRMODMAXPER, ) X(QSUBKPER, ) X(QSUBIKCPER, ) X(TEMPCPER, 0.0) X(NRELPER, 0.0) X(RADPER, 0.0) X(HUMPER, 0.0)  \
    X(WINDPER, 0.0) X(RNTPER, 0.0) X(HGPER, 0.0)
#define VDX1_G2_REAL(X) X(QINFCCPER, 0.0f)
#define VDX1_G2_BOXDBL(X) X(DECSPER, 0.0) X(QMPER, 0.0) X(QMCCPER, 0.0)

// ---- meteorological forcing of the surface-water step
#define VDX1_G7_REAL(X)                                                                                            \
    X(PSV, ) X(PINSV, ) X(ETREFSV, -9.999f) X(TEMPSV, ) X(NRELSV, ) X(RADSV, ) X(HUMSV, ) X(WINDSV, ) X(RNTSV, )      \
    X(TMINSV, 0.0f) X(TMAXSV, 0.0f) X(TMINRSV, ) X(TMAXRSV, ) X(TMINDSV, ) X(TMAXDSV, ) X(TEMPSUMSV, 0.0f)           \
    X(RADSUMSV, 0.0f) X(TEMPGWSV, 0.0f) X(RNTGWSV, 0.0f) X(NRELGWSV, ) X(RADGWSV, ) X(HUMGWSV, ) X(WINDGWSV, )       \
    X(LATSV, ) X(ALTSV, ) X(HMEASSV, ) X(ALBSOILSV, ) X(ALBEDOSV, ) X(RSCSV, ) X(RSWSV, ) X(RSOILSV, ) X(SCPMSV, )   \
    X(LAIPMSV, ) X(HTPMSV, ) X(TPOTSV, 0.0f) X(EICPOTSV, 0.0f) X(EBSPOTSV, 0.0f) X(EPDPOTSV, 0.0f) X(FT, -9999.0f)   \
    X(FEIC, -9999.0f) X(FEBS, -9999.0f) X(FEPD, -9999.0f)
#define VDX1_G7_INT(X) X(LPMSV, )

// ---- values of the surface-water and groundwater steps
#define VDX1_STEP_REAL(X)                                                                                          \
    X(DECSICDTGW, ) X(DECSPDMACDTGW, ) X(DECSPDMICDTGW, ) X(PMDTGW, ) X(PGWDTGW, ) X(PSWDTGW, ) X(ESPDTGW, )         \
    X(EICDTGW, ) X(EPDDTGW, ) X(EBSDTGW, ) X(TACTDTGW, ) X(ETACTDTGW, ) X(ETREFDTGW, ) X(EBSPOTDTGW, ) X(TPOTDTGW, ) \
    X(PSSWDEMDTGW, ) X(QRUNDTGW, ) X(QINFCCDTGW, 0.0f) X(QDRDTGW, ) X(VCRDTGW, ) X(QSPGWDTGW, 0.0f)                 \
    X(QGRVFBOTDTGW, ) X(QSIMDTGW, ) X(QSIMCORRGVDTGW, 0.0f) X(DECSTOTDTGW, ) X(QDRMODDTGW, ) X(QDRMODMAXDTGW, )     \
    X(QSUBKDTGW, ) X(QSUBIKCDTGW, ) X(DECSICDTSW, ) X(DECSPDMACDTSW, ) X(DECSPDMICDTSW, ) X(PGWDTSW, )              \
    X(PSWDTSW, 0.0f) X(ESPDTSW, ) X(EICDTSW, ) X(EPDDTSW, ) X(EBSDTSW, ) X(TACTDTSW, ) X(ETACTDTSW, )                \
    X(EBSPOTDTSW, 0.0f) X(TPOTDTSW, ) X(QRUNDTSW, ) X(QINFDTSW, ) X(QINFCCDTSW, 0.0f) X(QDRDTSW, 0.0f) X(VCRDTSW, )  \
    X(DHGWGRVF, ) X(SC1, -9999.0f) X(SSDTOT, ) X(SUZ, ) X(FPRZUNI, ) X(PRZUNI, ) X(PRZALPHA, ) X(TREL, )             \
    X(TRELDRY, ) X(TRELWET, ) X(TRELSALT, ) X(HSW, -9999.0f) X(HFD, -9999.0f) X(HFDTAR, -9999.0f) X(H1D, -9999.0f)   \
    X(SPDMICTP3, 0.0f) X(SPDMACTP3, 0.0f) X(SPDMACISWDTSW, )                                                         \
    X(SPDMICTP4, 0.0f) X(SPDMACTP4, 0.0f) X(PSIWF, -9999.0f) X(SDEF, -9999.0f) X(SSAT, -9999.0f) X(KEFF, -9999.0f)   \
    X(KS, -9999.0f) X(DTHETA, -9999.0f) X(SINFDTSW, -9999.0f) X(SINF, -9999.0f) X(DINF, -9999.0f)
#define VDX1_STEP_DBL(X) X(ETACTPER, ) X(DECSTOTPER, )
#define VDX1_STEP_BOX(X) X(DECSDTGW, )

// ---- identity, attributes and parameters read at start-up
#define VDX1_G6_REAL(X)                                                                                            \
    X(AREASV, ) X(SURFLSV, ) X(POSTVALSV, ) X(RZDSV, ) X(FEICSV, ) X(QINFSV, ) X(QINF0SV, ) X(CTOP_DN, -9999.0f)      \
    X(CTOP_UP, -9999.0f) X(CTOP_ADD, -9999.0f) X(SC2, -9999.0f) X(DBOTSV, ) X(SCBOTSV, ) X(USCLTHSV, ) X(USCLKSV, )  \
    X(USCL3SV, ) X(USCLDPSV, ) X(USCL5SV, ) X(FKSATGA, ) X(ICAP, ) X(ICAP0, ) X(LVTARH, ) X(LVTARL, )                \
    X(T1_H2L_TARLU, ) X(T2_L2H_TARLU, ) X(T3_H2L_TARLU, ) X(T4_L2H_TARLU, ) X(TBEGICAPSUBLU, ) X(TENDICAPSUBLU, )  \
    X(DHPREPCMLU, ) X(TRELWETSUBLU, ) X(DPGWCMSUBLU, )
#define VDX1_G6_INT(X)                                                                                            \
    X(ISOILSV, ) X(LUSV, ) X(LUBASESV, ) X(IROTSV, ) X(VGSV, ) X(IVGKIND, 1) X(IRRTYPE, ) X(WCTRL, ) X(IOPTNOJ, )
#define VDX1_G6_DRN(X) X(LVBT) X(RDRN) X(IFACT)
#define VDX1_G6_KSEL(X) X(KSELDECS) X(KSELQM) X(KSELQMCC) X(KSELSSD) X(KSELPHRZ)


// ---- physics of the column per iteration and step (subsystem 21): the
// working state of the boxes, the groundwater position and the coupling
// terms. Fluxes in m/d, storages in m (0 = saturated, negative = deficit).
#define VDX1_UZ_REAL(X)                                                                                           \
    X(DPGW_OLD, 0.0f) X(FIGW, 0.0f) X(FIGWC, 0.0f) X(QGWNET, 0.0f) X(RECHASL, 0.0f) X(SBOXTOT, 0.0f)                 \
    X(SBOXTOT_OLD, 0.0f) X(HGWIT, 0.0f) X(SGWLNGW, 0.0f) X(DSGWLN, 0.0f) X(FIGWGRVF, 0.0f) X(SGWLNGRVF, 0.0f)      \
    X(SGWLNGRVFIT, 0.0f) X(SC1WB, 0.0f) X(SC1LV, 0.0f) X(SC1_PREV, 0.0f) X(SC1_PREV2, 0.0f)   \
    X(SC1_TARGET, -9999.0f) X(FRLAY1, 0.0f) X(HGWGRVF_OLD, -9999.0f) X(HGWGRVF_IT, -9999.0f) X(HGWOLD, -9999.0f) \
    X(DPGWGRVF, 0.0f) X(QGRVF_IT1, 0.0f) X(QGRVF_IT2, 0.0f) X(QPFM, 0.0f) X(QINF_OLD, 0.0f) X(QINFIT, 0.0f)         \
    X(DHDQ, 0.0f) X(RGWPD, -1.0f) X(VPDJOIN, 0.0f) X(FIPRZUNI, 0.0f) X(PRZGW1M, 0.0f)               \
    X(FIPRZGW1M, 0.0f) X(TKELV, 0.0f) X(PNETDTSW, 0.0f) X(SPDTP0, 0.0f) X(SIC_OLD, 0.0f) \
    X(QICDTSW, 0.0f) X(FWETIC, 0.0f) X(SUMEA, 0.0f) X(SUMEP, 0.0f) X(PNETDTGW, 0.0f) \
    X(VXMU, 0.0f) X(RINFPD, 0.0f) X(SRZ, 0.0f) X(SPD, 0.0f) X(PGROSSDTGW, 0.0f) X(SPDTP1, 0.0f)   \
    X(SPDTP3, 0.0f) X(TREL_DTSW, 0.0f) X(TRELWET_DTSW, 0.0f)          \
    X(TRELWETNC_DTSW, 0.0f) X(TRELDRY_DTSW, 0.0f) X(TRELSALT_DTSW, 0.0f)           \
    X(HGDTGW, 0.0f) X(VEXFGW, 0.0f) X(TSPRK, 0.0f) X(SPGIFT, 0.0f) \
    X(TRELSALT_DAY, 0.0f) X(TRELWET_DAY, 0.0f) X(TRELDRY_DAY, 0.0f) X(TREL_DAY, 0.0f) X(TACT_DAY, 0.0f)              \
    X(TPOT_DAY, 0.0f) X(PRZ1, 0.0f) X(SPONDTOP, 0.0f) X(SPONDGW, 0.0f) X(SPONDTOPOLD, 0.0f) X(SPONDGWOLD, 0.0f)       \
    X(SRZ_OLD, 0.0f) X(SICOLDDTGW, 0.0f) X(SPDMICOLDDTGW, 0.0f) X(SPDMACOLDDTGW, 0.0f)           \
    X(DQGRVFDH, 0.0f) X(QGRVFOLD, 0.0f) X(EBS_OLD, 0.0f) X(TACT_OLD, 0.0f) X(SC1_OLD, 0.0f) X(TEMPSUMOLD, 0.0f)      \
    X(DPRZOLD, 0.0f) X(HGWOLD2, -9999.0f) X(HGWINI, -9999.0f)
// Period sums of the balance that the key table has no column for.
#define VDX1_UZ_PER(X)                                                                                            \
    X(PGROSSPER, 0.0) X(TRELPER, 0.0) X(TRELDRYPER, 0.0) X(TRELWETPER, 0.0) X(TRELSALTPER, 0.0)
#define VDX1_UZ_INT(X)                                                                                            \
    X(IGW, 0) X(IGW_OLD, 0) X(IGWC, 0) X(IGWGRVF, 0) X(LRZDRY, 0) X(LRZPF, 0) X(LCRPIND, 0)            \
    X(LPDKEEP, 0) X(IPRZUNI, 0) X(IPRZGW1M, 0)
#define VDX1_UZ_BOX(X) X(FIPRZ, 0.0f) X(QM, 0.0f) X(QMCC, 0.0f) X(SBOXOLD, 0.0f)
#define VDX1_UZ_IBOX(X) X(IPRZ, 0)
// ---- output side: post-processor sums since the last hand-over, and the
// groundwater-zone storage of the groundwater-exchange database
#define VDX1_G5_DBL(X)                                                                                            \
    X(PSGW_PVDX) X(PSSW_PVDX) X(PGROSS_PVDX) X(PNET_PVDX) X(ETREF_PVDX) X(ESP_PVDX) X(EIC_PVDX) X(EPD_PVDX)          \
    X(TPOT_PVDX) X(TACT_PVDX) X(EBSPOT_PVDX) X(EBS_PVDX) X(TEMPC_PVDX) X(QRUN_PVDX) X(QINF_PVDX) X(QSPGW_PVDX)       \
    X(QGRVF_PVDX)
#define VDX1_DB_REAL(X) X(SGW, 0.0f) X(SGW_OLD, 0.0f) X(MUSAT, 0.0f)
#define VDX1_DB_INT(X) X(IDPCP, 0)
// ---- surface runoff of the sub-steps (svat2swnr_roff.inp): runoff and
// run-on resistance (d), the resistance of the latest exchange, texture and
// slope; and the state kept by the saved-state files besides group 1.
#define VDX1_ROFF_REAL(X) X(CRUNOFF, 1.0f) X(CRUNON, 1.0f) X(CRSW3, 1.0f) X(TEXTURE, 0.0f) X(SLOPE, 0.0f)
// Exchange volumes with the second surface-water model (m3 per SVAT) of
// the step and of the output period, and the transpiration ratios the step
// csv records show.
#define VDX1_RSK_DBL(X)                                                                                            \
    X(TS2RSKPUT, 0.0) X(TS2RSKGET, 0.0) X(GRV2RSKDEF, 0.0) X(TS2RSKPUTSP, 0.0) X(TS2RSKGETSP, 0.0)                \
    X(TS2RSKPUTSUB, 0.0) X(TS2RSKGETSUB, 0.0) X(TS2RSKPUTPER, 0.0) X(TS2RSKGETPER, 0.0) X(GRV2RSKDEFPER, 0.0)      \
    X(TS2RSKPUTSPPER, 0.0) X(TS2RSKGETSPPER, 0.0) X(TS2RSKPUTSUBPER, 0.0) X(TS2RSKGETSUBPER, 0.0)
#define VDX1_OUTRATIO_REAL(X) X(TREL_OUT, 0.0f) X(TRELDRY_OUT, 0.0f) X(TRELWET_OUT, 0.0f) X(TRELSALT_OUT, 0.0f)
// Members of the saved state outside group 1: always copied by the
// in-memory save (BASE) or only with the extended save (EXT).
#define VDX1_SAVST_REAL(X)                                                                                         \
    X(TSPRK) X(SPGIFT) X(SUMEA) X(SUMEP) X(TREL) X(SPD) X(EBS_OLD) X(TACT_OLD) X(QGRVF_IT1) X(DQGRVFDH) X(SRZ)     \
    X(SRZ_OLD) X(DPRZOLD) X(FIGW) VDX1_SAVCARRY_REAL(X)
// What a step hands on to the next one besides the state proper (iteration
// history of the storage coefficient and the exchange flux, the previous
// totals): kept too, so that a repeated step computes what it did the
// first time.
#define VDX1_SAVCARRY_REAL(X)                                                                                      \
    X(SC1) X(SC1_PREV) X(SC1_PREV2) X(SC1_OLD) X(SC1LV) X(SC1WB) X(QGRVF_IT2) X(QGRVFOLD) X(SBOXTOT)               \
    X(SBOXTOT_OLD) X(TEMPSUMSV) X(TEMPSUMOLD) X(HGWIT) X(SGWLNGW) X(DSGWLN) X(SGWLNGRVF) X(SGWLNGRVFIT)  \
    X(FIGWC) X(PRZ1) X(SPDTP1) VDX1_SAVDAY_REAL(X)
// The day's sums so far, which a restore within a day takes up again.
#define VDX1_SAVDAY_REAL(X)                                                                                        \
    X(TRELSALT_DAY) X(TRELWET_DAY) X(TRELDRY_DAY) X(TREL_DAY) X(TACT_DAY) X(TPOT_DAY) X(RADSUMSV)
#define VDX1_SAVST_INT(X) X(IGW)
#define VDX1_SAVST_BOX(X) X(SBOXOLD)
#define VDX1_SAVEXT_REAL(X)                                                                                        \
    X(SUZ) X(SPONDGW) X(SPONDGWOLD) X(SPONDTOP) X(SPONDTOPOLD) X(SPDMICOLDDTGW) X(SPDMACOLDDTGW)
#define VDX1_SAVEXT_BOX(X) X(FIPRZ)
#define VDX1_SAVEXT_IBOX(X) X(IPRZ)

// Per-SVAT state that the period sums' save keeps with them.
#define VDX1_CUM_INT(X) X(LUSV) X(VGSV) X(LUBASESV) X(IROTSV)

namespace vdx {

// A blank-padded name of 20 characters held in place: a string per SVAT
// would cost a heap block each on top of its own size.
struct Name20 {
    std::array<char, 20> c;
    Name20() { c.fill(' '); }
    // Shorter text is padded with blanks, longer text cut at 20.
    Name20& operator=(std::string_view s) {
        c.fill(' ');
        std::copy_n(s.data(), std::min(s.size(), c.size()), c.data());
        return *this;
    }
    std::string_view view() const { return {c.data(), c.size()}; }
    std::string str() const { return std::string(view()); }
    friend bool operator==(const Name20& a, std::string_view b) { return a.view() == b; }
};

#define VDX1_MEMBER_R(n, ...) vesk::Array<float, 1> n;
#define VDX1_MEMBER_I(n, ...) vesk::Array<int, 1> n;
#define VDX1_MEMBER_D(n, ...) vesk::Array<double, 1> n;
#define VDX1_MEMBER_RB(n, ...) vesk::Array<float, 2> n;
#define VDX1_MEMBER_DB(n, ...) vesk::Array<double, 2> n;
#define VDX1_MEMBER_IB(n, ...) vesk::Array<int, 2> n;

// Copies of the state kept by the in-memory save.
struct VDX1STATE_T {
    VDX1_G1_REAL(VDX1_MEMBER_R)
    VDX1_G1_INT(VDX1_MEMBER_I)
    VDX1_G1_BOX(VDX1_MEMBER_RB)
#define VDX1_MEMBER_S1(n) vesk::Array<float, 1> n;
#define VDX1_MEMBER_S2(n) vesk::Array<int, 1> n;
#define VDX1_MEMBER_S3(n) vesk::Array<float, 2> n;
#define VDX1_MEMBER_S4(n) vesk::Array<int, 2> n;
    VDX1_SAVST_REAL(VDX1_MEMBER_S1)
    VDX1_SAVST_INT(VDX1_MEMBER_S2)
    VDX1_SAVST_BOX(VDX1_MEMBER_S3)
    VDX1_SAVEXT_REAL(VDX1_MEMBER_S1)
    VDX1_SAVEXT_BOX(VDX1_MEMBER_S3)
    VDX1_SAVEXT_IBOX(VDX1_MEMBER_S4)
#undef VDX1_MEMBER_S1
#undef VDX1_MEMBER_S2
#undef VDX1_MEMBER_S3
#undef VDX1_MEMBER_S4
};

// The groups of STEPMARKS.
// Sprinkling: PGWDTGW, PSWDTGW and ESPDTGW (the top system).
inline constexpr std::uint32_t kStepMarkSprinkling = 1u << 0;
// The full weather: NRELGWSV, RADGWSV, HUMGWSV, WINDGWSV and RNTGWSV.
inline constexpr std::uint32_t kStepMarkWeather = 1u << 1;
// The soil heat flux HGDTGW (the top system, with the full weather).
inline constexpr std::uint32_t kStepMarkSoilHeat = 1u << 2;
// Subirrigation: QDRMODDTGW, QDRMODMAXDTGW, QSUBKDTGW and QSUBIKCDTGW.
inline constexpr std::uint32_t kStepMarkSubirrigation = 1u << 3;

// IGWSTAT of an SVAT whose coupling record got no head from the flow model
// in the latest iteration (no active cell under it): the column exchanges
// no water and keeps its storage coefficient until it has a cell again.
inline constexpr int kIgwstatNoCell = -2;

struct VDX1CUMSAV_T {
    VDX1_G2_DBL(VDX1_MEMBER_D)
    VDX1_G2_REAL(VDX1_MEMBER_R)
    VDX1_G2_BOXDBL(VDX1_MEMBER_DB)
    VDX1_STEP_DBL(VDX1_MEMBER_D)
    VDX1_UZ_PER(VDX1_MEMBER_D)
#define VDX1_MEMBER_I1(n) vesk::Array<int, 1> n;
    VDX1_CUM_INT(VDX1_MEMBER_I1)
#undef VDX1_MEMBER_I1
    bool PERSUMSPLUS = false;
};

struct VDX1VAR_T {
    VDX1_G1_REAL(VDX1_MEMBER_R)
    VDX1_G1_INT(VDX1_MEMBER_I)
    VDX1_G1_BOX(VDX1_MEMBER_RB)
    VDX1_G2_DBL(VDX1_MEMBER_D)
    VDX1_G2_REAL(VDX1_MEMBER_R)
    VDX1_G2_BOXDBL(VDX1_MEMBER_DB)
    VDX1_G7_REAL(VDX1_MEMBER_R)
    VDX1_G7_INT(VDX1_MEMBER_I)
    VDX1_STEP_REAL(VDX1_MEMBER_R)
    VDX1_STEP_DBL(VDX1_MEMBER_D)
    VDX1_STEP_BOX(VDX1_MEMBER_RB)
    VDX1_G6_REAL(VDX1_MEMBER_R)
    VDX1_G6_INT(VDX1_MEMBER_I)
    VDX1_G6_DRN(VDX1_MEMBER_RB)  // (NXK, 4): SVAT first, drainage subsystem second
    VDX1_G6_KSEL(VDX1_MEMBER_I)  // (NBOX)
    VDX1_UZ_REAL(VDX1_MEMBER_R)
    VDX1_UZ_INT(VDX1_MEMBER_I)  // logicals held as 0/1
    VDX1_UZ_PER(VDX1_MEMBER_D)
    VDX1_UZ_BOX(VDX1_MEMBER_RB)
    VDX1_UZ_IBOX(VDX1_MEMBER_IB)
    VDX1_ROFF_REAL(VDX1_MEMBER_R)
    VDX1_RSK_DBL(VDX1_MEMBER_D)
    VDX1_OUTRATIO_REAL(VDX1_MEMBER_R)
    // Column storage per groundwater row (-2:IGMAX, NXK); an entry of at most
    // 1e-6 in absolute value is not computed yet.
    vesk::Array<float, 2> SGWLN;
    // The end rows of each column once more, side by side (1:2, 0:NXK):
    // SGWLNENDS(1, K) is SGWLN(-2, K), SGWLNENDS(2, K) is SGWLN(IGMAX, K).
    // The level search tests every column's storage against both before it
    // reads any row near the level; from here those tests take no line of
    // SGWLN. Every write of an end row goes through sgwln_put, which keeps
    // both.
    vesk::Array<float, 2> SGWLNENDS;
    // Rows 0 and 1 of each column once more, side by side (1:2, 0:NXK):
    // SGWLNTOP(1, K) is SGWLN(0, K), SGWLNTOP(2, K) is SGWLN(1, K) (unused
    // while IGMAX < 1). The exchange tests every column's storage against
    // the storage at the surface at each outer iteration, a line of SGWLN
    // far from the level otherwise. Kept by sgwln_put, sgwln_lay_column and
    // sgwln_refresh, as SGWLNENDS.
    vesk::Array<float, 2> SGWLNTOP;
    // While SGWLNHOLD is set, bit IG + 2 of SGWLNHELD[K] marks an entry near
    // 0 that was summed since the box states last moved (sgwln_hold_begin).
    std::vector<std::uint64_t> SGWLNHELD;
    bool SGWLNHOLD = false;
    // Set by VDX1BD once its sweeps of the step's changes and of the balance,
    // the last to read the old storages of the surface, root zone and boxes
    // and the last to read the fluxes kept as old, have made those old values
    // the step's; VDX1OLD then copies only the rest, and clears it.
    bool BDOLDTAKEN = false;
    // Set where an exchange volume of the step with the second surface-water
    // model (TS2RSKPUT .. TS2RSKGETSUB, GRV2RSKDEF) is booked: until then
    // every one of them holds +0 (as made, or as the step start cleared
    // them), and the step start and the step totals leave their pages alone.
    bool RSKVOLSET = false;
    // Set where the period sums have just been cleared: from then on they
    // only take additions, and a sum of +0 and anything, or of anything
    // else and -0, is never -0, so no period sum holds -0 and a zero step
    // amount may leave its sum unread. Cleared by whatever writes a sum in
    // another way (the period output's ratios, a restore of other values).
    bool PERSUMSPLUS = false;
    // Step amounts that only one model writes, a bit per group (kStepMark*):
    // set where the group's writer runs, cleared where the step start or the
    // step's first sub-step leaves the group's amount of every active SVAT at
    // +0. While a bit is clear the step start and the period sums leave the
    // group's pages alone.
    std::uint32_t STEPMARKS = 0;
    // Bit IG + 2 of SGWLNROWS(K) marks a row IG of column K that a row sum
    // wrote since sgwln_refresh last cleared the rows 1..IGMAX and that
    // SGWLNHELD does not hold: only the rows of either hold anything to
    // clear. Made (0:NXK) with SGWLN, all rows 0.
    vesk::Array<std::uint64_t, 1> SGWLNROWS;
    // The box storages of the last row sum of each parity of row per column
    // that wrote no line while SGWLNHOLD was set: slot 2 K + (IG & 1) holds
    // box b's at SGWLNBOXES[slot * NBOX + b - 1], and SGWLNBOXROW[slot] is
    // SGWLNBOXGEN * 64 + IG + 2 while they stand for row IG (another
    // generation: none). The box storages at the step's level take them.
    std::vector<float> SGWLNBOXES;
    std::vector<std::uint32_t> SGWLNBOXROW;
    std::uint32_t SGWLNBOXGEN = 0;
    // What the exchange's first outer iteration of step QGRVFFIXSTEP (step
    // length QGRVFFIXDT) found fixed for that step's later iterations: per
    // SVAT K the flux handed to the flow model, QPFM + QDRDTGW - QSPGWDTGW,
    // at QGRVFFIXED[2 K] and DSGWLN / QGRVFFIXDT at QGRVFFIXED[2 K + 1];
    // QGRVFPONDING when some active SVAT has the driver's ponding data
    // (FRLAY1 > 0, LPDKEEP set or a VPDJOIN other than +0). Another step:
    // nothing fixed.
    std::vector<float> QGRVFFIXED;
    int QGRVFFIXSTEP = -1;
    float QGRVFFIXDT = 0.0f;
    bool QGRVFPONDING = true;
    // Coupling state of each SVAT, filled by the driver's start-up from
    // grv2svat.inp and kept by its save.
    vesk::Array<int, 1> ISVACT, IGWSTAT, GWNODE, LAYSV, LPRZUNI;
    vesk::Array<int, 1> GWCPL;  // logical, 0/1
    vesk::Array<float, 1> VSPSWSUPST;  // single-precision copy of VSPSWSUP
    std::vector<Name20> SOILCODESV;  // [k-1]
    // Pressure head (m) of each pressure column of the storage tables.
    vesk::Array<float, 1> PHTB;  // (-10:42)

    // Copies of the state kept by the in-memory save (pre-allocated).
    VDX1STATE_T SAV;

    VDX1_G5_DBL(VDX1_MEMBER_D)
    VDX1_DB_REAL(VDX1_MEMBER_R)
    VDX1_DB_INT(VDX1_MEMBER_I)
    // Copies of the period sums kept by the in-memory save of the coupled
    // run; each copy takes the shape of its array when it is made.
    VDX1CUMSAV_T CUMSAV;
};

#undef VDX1_MEMBER_R
#undef VDX1_MEMBER_I
#undef VDX1_MEMBER_D
#undef VDX1_MEMBER_RB
#undef VDX1_MEMBER_DB
#undef VDX1_MEMBER_IB

// The one instance of the process. Its empty arrays are set up before any
// code runs (constant initialisation), so reaching it takes no first-use
// test: the step calls vdx1var() a few hundred times per column.
VESK_MODULE_STATE VDX1VAR_T vdx1var_instance;
inline VDX1VAR_T& vdx1var() { return vdx1var_instance; }

// Allocates every per-SVAT array for the NXK SVATs of the process and the
// NBOX boxes of the soil tables and stores the starting values. ISAVRES >= 1
// pre-allocates the copies of the basic state, 2 also those of the extended
// state. IERR 0, 41 (memory exhausted) or 179 (size overflow); arrays after a
// failing one stay unallocated.
void VDX1AL(int ISAVRES, int& IERR);

}  // namespace vdx
