// Unsaturated-zone flow package: the areal arrays of the set-up (runoff
// routing, saturated vertical conductivity, the water contents and the
// Brooks-Corey epsilon) and what the layer-flow packages give the columns
// (residual water content from the specific yield, vertical conductivity).
#include "vesk_pest.hpp"
#include "gwf2uzf1.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gwf2bas7zor.hpp"
#include "fio_units.hpp"
#include "gwf2uzf1_internal.hpp"
#include "layer_cells.hpp"
#include "listing_out.hpp"
#include "package_file.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"

namespace gwf2uzf1 {

namespace {

using GWFUZFMODULE::GWFUZFMODULE_DATA;
using text_fields::iw;

// A value as short as it reads back the same.
std::string shortest(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    for (int p = 1; p <= 9; ++p) {
        char t[32];
        std::snprintf(t, sizeof t, "%.*g", p, static_cast<double>(v));
        if (std::strtof(t, nullptr) == v) return t;
    }
    return buf;
}

// Specific yield of the uppermost active layer k at (c, r) from the cells
// of the layer-flow package that runs (0 where it keeps none).
float specific_yield(int c, int r, int k, const layer_cells::Cells& FLOW, int iout) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    if (FLOW.flow == layer_cells::Flow::Lpf && G.LAYTHD(k) < 1) {
        say(iout, "PROGRAM TERMINATED-LAYTYP IN LPF PACKAGE MUST BE GREATER THAN ZERO FOR UPPERMOST ACTIVE CELL");
        say(iout, "SO SPECIFIC YIELD CAN BE USED FOR COMPUTING RESIDUAL WATER CONTENT-- CELL LAYER,ROW,COLUMN: " +
                      iw(k, 5) + iw(r, 5) + iw(c, 5));
        USTOP(" ");
    }
    double sy = 0.0;
    return FLOW.specific_yield(c, r, k, sy) ? static_cast<float>(sy) : 0.0f;
}

}  // namespace

// The saturated vertical conductivity from the cells of the layer-property
// or hydrogeologic-unit flow package.
void SGWF2UZF1VKS(GWFUZFMODULE_DATA& U, const layer_cells::Cells& FLOW) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    for (int r = 1; r <= G.NUMROW; ++r) {
        for (int c = 1; c <= G.NUMCOL; ++c) {
            int m = 0;
            if (U.NUZTOP == 1 || U.NUZTOP == 2) {
                m = std::abs(U.IUZEXT(c, r));
                if (m == 0) continue;
            } else {
                for (int l = 1; l <= G.NLAY; ++l) {
                    const int ib = G.IBOUND(c, r, l);
                    if (ib > 0) {
                        m = l;
                        break;
                    }
                    if (ib < 0) break;
                }
                if (m == 0) continue;
            }
            if (G.IBOUND(c, r, m) <= 0) continue;
            if (FLOW.flow == layer_cells::Flow::Lpf) {
                if (G.LAYTHD(m) < 1) {
                    listing_out::list(iout, {"PROGRAM TERMINATED-LAYTYP MUST BE GREATER THAN ZERO WHEN IUZFOPT IS 2"});
                    USTOP(" ");
                }
                U.UZVKS(c, r) = FLOW.vk(c, r, m);
            } else {
                // The last unit's anisotropy stands for every unit of the
                // column: the horizontal conductivity over it is the
                // vertical one. Without an anisotropy the layer's own
                // vertical conductivity is its thickness over the
                // resistance of the unit pieces inside it (0 when they give
                // none), not the resistance the units keep between cell
                // centres. Streamflow routing forms its conductivity beneath
                // a reach by a rule of its own (SGWF2SFR7UHC).
                const float vani = FLOW.last_unit_vani();
                U.UZVKS(c, r) = vani >= 1.0e-15f ? FLOW.hk(c, r, m) / vani : FLOW.vk(c, r, m);
            }
            if (U.IUZEXT(c, r) != 0 && U.UZVKS(c, r) < 1.0e-15f) {
                say(iout, "");
                say(iout, kSatK + iw(r, 5) + ", COL. " + iw(c, 5) + kOff);
                U.IUZEXT(c, r) = 0;
            }
        }
    }
}

namespace {

// The runoff routing array: the segment (> 0) or lake (< 0) each column's
// runoff goes to.
void read_runoff_routing(GWFUZFMODULE_DATA& U, int IN) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    if (U.IRUNOPT > 0) {
        U.IUZRUN.allocate(nc, nr);
        U.IUZRUN.fill(0);
        U2DINT(uzf_plane(U.IUZRUN), " ROUTING OVERLAND RUNOFF", nr, nc, 0, IN, iout);
    } else {
        U.IUZRUN.allocate(1, 1);
        U.IUZRUN.fill(0);
    }
}

// The saturated vertical conductivity read with the package (IUZFOPT 0 or
// 1); a column without any is switched off.
void read_vertical_k(GWFUZFMODULE_DATA& U, int IN) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    U2DREL(uzf_plane(U.UZVKS), "    SATURATED VERTICAL K", nr, nc, 0, IN, iout);
    for (int r = 1; r <= nr; ++r) {
        for (int c = 1; c <= nc; ++c) {
            if (U.IUZEXT(c, r) != 0 && U.UZVKS(c, r) < 1.0e-15f) {
                say(iout, "");
                say(iout, kSatK + iw(r, 5) + ", COL. " + iw(c, 5) + kOff);
                U.IUZEXT(c, r) = 0;
            }
        }
    }
}

// Epsilon and the water contents; a column whose values leave no wave
// possible is switched off. Gives the record of the saturated water
// content's control line, which a residual water content below 0 names.
long long read_water_contents(GWFUZFMODULE_DATA& U, int IN) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    U2DREL(uzf_plane(U.EPS), "    BROOKS-COREY EPSILON", nr, nc, 0, IN, iout);
    PEST1ALPHA_GRID("EP", uzf_plane(U.EPS), nr, nc, 1, iout);
    fio::Unit* unit = fio::find_unit(IN);
    const long long thts_record = (unit != nullptr ? unit->record_number() : 0) + 1;
    U2DREL(uzf_plane(U.THTS), " SATURATED WATER CONTENT", nr, nc, 0, IN, iout);
    if (U.ITHTROPT == 1) U2DREL(uzf_plane(U.THTR), "  RESIDUAL WATER CONTENT", nr, nc, 0, IN, iout);
    if (G.ISSPER(1) == 0 || U.ITHTIOPT == 1) {
        U2DREL(uzf_plane(U.THTI), "   INITIAL WATER CONTENT", nr, nc, 0, IN, iout);
    }
    for (int r = 1; r <= nr; ++r) {
        for (int c = 1; c <= nc; ++c) {
            if (U.IUZEXT(c, r) <= 0) continue;
            const std::string at = iw(r, 5) + ", COL. " + iw(c, 5);
            const std::string f = listing_out::edit("(F12.3)", {U.THTS(c, r)});
            if (U.THTS(c, r) < 1.0e-15f) {
                say(iout, "");
                say(iout, "SATURATED WATER CONTENT FOR CELL AT ROW " + at + kOff + f);
            }
            if (G.ISSPER(1) != 0 || U.THTI(c, r) >= 1.0e-15f) {
                if (U.EPS(c, r) < 1.0e-15f) {
                    say(iout, "");
                    say(iout, "BROOKS-COREY EPSILON FOR CELL AT ROW " + at + kOff +
                                  listing_out::edit("(F12.3)", {U.EPS(c, r)}));
                    U.IUZEXT(c, r) = 0;
                } else if (U.THTS(c, r) < 1.0e-15f) {
                    U.IUZEXT(c, r) = 0;
                }
            } else {
                say(iout, "");
                say(iout, "INITIAL WATER CONTENT FOR CELL AT ROW " + at + kOff +
                              listing_out::edit("(F12.3)", {U.THTI(c, r)}));
                if (U.EPS(c, r) < 1.0e-15f) {
                    say(iout, "");
                    say(iout, "BROOKS-COREY EPSILON FOR CELL AT ROW " + at + kOff +
                                  listing_out::edit("(F12.3)", {U.EPS(c, r)}));
                }
                U.IUZEXT(c, r) = 0;
            }
        }
    }
    return thts_record;
}

// The residual water content as the saturated water content less the
// specific yield of the uppermost active cell.
void residual_water_content(GWFUZFMODULE_DATA& U, const layer_cells::Cells& FLOW, int IN, long long thts_record) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int iout = G.IOUT;
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    for (int r = 1; r <= nr; ++r) {
        for (int c = 1; c <= nc; ++c) {
            if (U.IUZEXT(c, r) <= 0) {
                U.THTR(c, r) = 0.0f;
                continue;
            }
            int k = 0;
            for (int l = 1; l <= G.NLAY; ++l) {
                const int ib = G.IBOUND(c, r, l);
                if (ib > 0) {
                    k = l;
                    break;
                }
                if (ib < 0) break;
            }
            bool sy_bad = false;
            float sy = 0.0f;
            if (k > 0) {
                sy = specific_yield(c, r, k, FLOW, iout);
                if (sy > 0.0f) {
                    U.THTR(c, r) = U.THTS(c, r) - sy;
                } else {
                    U.THTR(c, r) = 0.0f;
                    sy_bad = true;
                }
            }
            if (U.THTR(c, r) < 0.0f) {
                // The run cannot go on: a specific yield above the
                // saturated water content leaves no residual water.
                const std::string msg = "Residual Water Content lt 0.0";
                VESK_UTL::VESK_UTL_PRINTTEXT("", 1);
                VESK_UTL::VESK_UTL_PRINTTEXT(msg, 1);
                VESK_UTL::VESK_UTL_PRINTTEXT("", 1);
                say(iout, "");
                say(iout, " " + msg + " FOR CELL AT ROW " + iw(r, 5) + ", COL. " + iw(c, 5) +
                              ": SATURATED WATER CONTENT" + listing_out::edit("(1PE12.4)", {U.THTS(c, r)}) +
                              " LESS SPECIFIC YIELD GIVES" + listing_out::edit("(1PE12.4)", {U.THTR(c, r)}));
                // The values come from two files: the unsaturated zone's
                // water content and the layer-flow package's specific yield.
                const std::string uzf = fio::unit_name(IN);
                const int slot = FLOW.flow == layer_cells::Flow::Bcf   ? M_GV2005_IU::IUBCF6
                                 : FLOW.flow == layer_cells::Flow::Huf ? M_GV2005_IU::IUHUF2
                                                                       : M_GV2005_IU::IULPF;
                vesk::stop(1,
                           " " + msg + " FOR CELL AT ROW " + std::to_string(r) + ", COL. " + std::to_string(c) +
                               ": SATURATED WATER CONTENT " + shortest(U.THTS(c, r)) + " (FILE " + uzf + ", RECORD " +
                               std::to_string(thts_record) + ") LESS SPECIFIC YIELD " + shortest(sy) + " OF LAYER " +
                               std::to_string(k) + " (FILE " + package_file::of_slot(&G, slot) + ")",
                           {uzf, thts_record});
            }
            if (U.THTI(c, r) - U.THTR(c, r) < 1.0e-15f) U.THTI(c, r) = U.THTR(c, r);
            if (U.THTS(c, r) - U.THTR(c, r) < 1.0e-15f) {
                say(iout, "");
                say(iout, "SATURATED WATER CONTENT FOR UPPERMOST ACTIVE CELL AT ROW " + iw(r, 5) + ", COL. " +
                              iw(c, 5) +
                              " IS LESS THAN OR EQUAL TO RESIDUAL WATER CONTENT-- SETTING UNSATURATED FLOW IN "
                              "CELL TO INACTIVE");
                U.IUZEXT(c, r) = 0;
            }
            if (sy_bad) {
                say(iout, "");
                say(iout, "SPECIFIC YIELD FOR UPPERMOST ACTIVE CELL AT ROW " + iw(r, 5) + ", COL. " + iw(c, 5) +
                              kOff);
                U.IUZEXT(c, r) = 0;
            }
        }
    }
}

}  // namespace

void read_areal_arrays(GWFUZFMODULE_DATA& U, int IN, const layer_cells::Cells& FLOW) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    read_runoff_routing(U, IN);
    if (U.IUZFOPT == 0 || U.IUZFOPT == 1) read_vertical_k(U, IN);
    const long long thts_record = U.IUZFOPT > 0 ? read_water_contents(U, IN) : 0;
    if (U.IUZFOPT > 0 && G.ISIMTYP != 0 && U.ITHTROPT == 0) residual_water_content(U, FLOW, IN, thts_record);
}

}  // namespace gwf2uzf1
