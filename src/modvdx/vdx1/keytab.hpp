#pragma once
// The output keys of the unsaturated-zone model: every variable it can write
// per output period, in the one order that the table builder, the raster
// writers and the database writers all walk, with its unit, its selection
// value and one switch per key that occurs once. The per-box families
// (decS, qm, qmcc, Ssd, phrz) have their switches in VDX1VAR.
#include <array>
#include <string>

// X(switch member, key, unit), in table order, split where a per-box
// family comes in between.
#define KEYTAB_HEAD(X) X(KSELDECSIC, "decSic", "m3/m2") X(KSELDECSPDMAC, "decSpdmac", "m3/m2") X(KSELDECSPDMIC, "decSpdmic", "m3/m2")
#define KEYTAB_FLUX(X)                                                                                            \
    X(KSELPM, "Pm", "m3/m2") X(KSELPSGW, "Psgw", "m3/m2") X(KSELPDGW, "Pdgw", "m3/m2") X(KSELPSSW, "Pssw", "m3/m2") \
    X(KSELPDSW, "Pdsw", "m3/m2") X(KSELESP, "Esp", "m3/m2") X(KSELEIC, "Eic", "m3/m2") X(KSELEPD, "Epd", "m3/m2")  \
    X(KSELEBS, "Ebs", "m3/m2") X(KSELTACT, "Tact", "m3/m2") X(KSELQRUN, "qrun", "m3/m2") X(KSELQDR, "qdr", "m3/m2") \
    X(KSELQSPGW, "qspgw", "m3/m2") X(KSELQGRVF, "qgrvf", "m3/m2") X(KSELVCR, "vcr", "m3/m2")                       \
    X(KSELQGRVFBOT, "qgrvfbot", "m3/m2") X(KSELQSIM, "qsim", "m3/m2") X(KSELQSIMCORRGV, "qsimcorrgv", "m3/m2")     \
    X(KSELDPRZVG, "dprzvg", "m") X(KSELDPRZTB, "dprztb", "m") X(KSELHTVG, "htvg", "m") X(KSELLAI, "lai", "m2/m2")  \
    X(KSELSLCV, "slcv", "m2/m2") X(KSELSICCAP, "Siccap", "m3/m2") X(KSELFT, "fT", "-") X(KSELFEIC, "fEic", "-")     \
    X(KSELFEBS, "fEbs", "-") X(KSELFEPD, "fEpd", "-") X(KSELETREF, "ETref", "m3/m2")                              \
    X(KSELEBSPOT, "Ebspot", "m3/m2") X(KSELTPOT, "Tpot", "m3/m2") X(KSELTREL, "Trel", "-")                         \
    X(KSELTRELDRY, "Treldry", "-") X(KSELTRELWET, "Trelwet", "-") X(KSELTRELSALT, "Trelsalt", "-")                 \
    X(KSELETACT, "ETact", "m3/m2") X(KSELPSSWDEM, "Psswdem", "m3/m2") X(KSELQINF, "qinf", "m3/m2")                 \
    X(KSELQINFCC, "qinfcc", "m3/m2")
#define KEYTAB_STORE(X) X(KSELSIC, "Sic", "m3/m2") X(KSELSPDMAC, "Spdmac", "m3/m2") X(KSELSPDMIC, "Spdmic", "m3/m2") X(KSELS01, "S01", "m3/m2")
#define KEYTAB_ROOT(X)                                                                                            \
    X(KSELSSDTOT, "Ssdtot", "m3/m2") X(KSELDECSTOT, "decStot", "m3/m2") X(KSELSUZ, "Suz", "m3/m2")                 \
    X(KSELFPRZUNI, "fprzuni", "-") X(KSELPRZUNI, "przuni", "m") X(KSELPRZALPHA, "przalpha", "m")
#define KEYTAB_TAIL(X)                                                                                            \
    X(KSELHPD, "Hpd", "m") X(KSELHGW, "Hgw", "m") X(KSELDHGW, "dHgw", "m") X(KSELSC1, "sc1", "m3/m2/m")           \
    X(KSELHGWGRVF, "Hgwgrvf", "m") X(KSELDHGWGRVF, "dHgwgrvf", "m") X(KSELHFDTAR, "Hfdtar", "m")                   \
    X(KSELHFD, "Hfd", "m") X(KSELH1D, "H1D", "m") X(KSELHSW, "Hsw", "m") X(KSELTEMPCMNDAY, "TempCmnday", "oC")     \
    X(KSELTEMPCMXDAY, "TempCmxday", "oC") X(KSELTEMPC, "TempC", "oC") X(KSELNREL, "Nrel", "m3/m2")                 \
    X(KSELRAD, "Rad", "kJ/m2/d") X(KSELHUM, "Hum", "kPa") X(KSELWIND, "Wind", "m/s") X(KSELRNT, "Rnt", "kJ/m2/d")  \
    X(KSELHG, "HG", "kJ/m2/d") X(KSELQDRMOD, "qdrmod", "m3/m2") X(KSELQDRMODMAX, "qdrmodmax", "m3/m2")             \
    X(KSELQSUBK, "qsubk", "m3/m2") X(KSELQSUBIKC, "qsubikc", "m3/s") X(KSELGRV2RSKDEF, "grv2rskdef", "m3")

namespace vdx {

inline constexpr int MAXKEYVAR = 500;

struct KEYTAB_T {
    std::array<std::string, MAXKEYVAR> KEYVAR, KEYUNIT;  // 15 characters, blank-padded; [i-1]
    std::array<int, MAXKEYVAR> KEYSEL{};                 // [i-1]
    int NKEYVAR = 0;
#define KEYTAB_MEMBER(m, ...) int m = 0;
    KEYTAB_HEAD(KEYTAB_MEMBER)
    KEYTAB_FLUX(KEYTAB_MEMBER)
    KEYTAB_STORE(KEYTAB_MEMBER)
    KEYTAB_ROOT(KEYTAB_MEMBER)
    KEYTAB_TAIL(KEYTAB_MEMBER)
#undef KEYTAB_MEMBER
};

KEYTAB_T& keytab();

}  // namespace vdx
