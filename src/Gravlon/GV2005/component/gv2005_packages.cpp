// The table of packages and solvers: one row per package.
#include "vesk_pest.hpp"
#include "gv2005_packages.hpp"
#include "gv2005_package_entries.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "fio_input_place.hpp"
#include "gwf2ani3.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2chd7.hpp"
#include "gwf2drn7.hpp"
#include "gwf2drt7.hpp"
#include "gwf2dxc1.hpp"
#include "gwf2ets7.hpp"
#include "gwf2evt7.hpp"
#include "gwf2fhb7.hpp"
#include "gwf2gag7.hpp"
#include "gwf2ghb7.hpp"
#include "gwf2hfb7.hpp"
#include "gwf2lak7.hpp"
#include "gwf2huf7.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2met1.hpp"
#include "gwf2mnw17.hpp"
#include "gwf2mnw27.hpp"
#include "gwf2mnw2i7.hpp"
#include "listing_out.hpp"
#include "lmt7.hpp"
#include "layer_flow_link.hpp"
#include "gwf2pwt3.hpp"
#include "gwf2rch7.hpp"
#include "gwf2res7.hpp"
#include "gwf2riv7.hpp"
#include "gwf2str7.hpp"
#include "gwf2hydmod7.hpp"
#include "gwf2ibs7.hpp"
#include "gwf2sub7.hpp"
#include "gwf2swt7.hpp"
#include "gwf2uzf1.hpp"
#include "gwf2scr7.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2wel7.hpp"
#include "eliminated_cells.hpp"
#include "vdf2.hpp"
#include "de47.hpp"
#include "obs2bas7.hpp"
#include "obs2flow7.hpp"
#include "obs_probe.hpp"
#include "pcg7.hpp"
#include "sip7.hpp"
#include "vuv7.hpp"
#include "utl7.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_gxch.hpp"
#include "vuv7mpi_part.hpp"
#include "grid_store.hpp"
#include <string>

namespace gv2005_comp {

namespace {

using namespace M_GV2005_IU;
using namespace package_entries;

// clang-format off
constexpr PackageRow kTable[] = {
    // The basic package: the stress-period heading and step lengths, the
    // cleared equations, and the grid itself, released last. It is read
    // when the component is initialised.
    {.key = "BAS6", .slot = 0, .source = "gwf2bas7.hpp",
     .period_read = [](const PhaseCall& c) { GWF2BAS7ST(c.S.IPERDAT, c.igrid); },
     // Sets the period time that the specified heads are interpolated with.
     .advance = [](const PhaseCall& c) { GWF2BAS7AD(c.S.IPERDAT, c.S.KSTEPC, c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2BAS7FM(c.igrid); },
     .release = [](const PhaseCall& c) { GWF2BAS7DA(c.igrid); },
     // With variable density the cells' own-fluid heads follow the cleared
     // equations, before any package forms its terms from them.
     .density = {.formulate = [](const PhaseCall& c) {
         GWF2BAS7FM(c.igrid);
         VDF2HSALT();
     }}, .partitioned = true},
    // Files read by the basic package itself.
    {.key = "DIS", .slot = IUDIS, .source = "gwf2bas7.hpp", .partitioned = true},
    {.key = "OC", .slot = IUOC, .source = "gwf2bas7.hpp", .partitioned = true},
    {.key = "PVAL", .slot = IUPVAL, .source = "gwf2bas7.hpp", .partitioned = true},
    {.key = "ZONE", .slot = IUZONE, .source = "gwf2bas7.hpp", .partitioned = true},
    {.key = "MULT", .slot = IUMULT, .source = "gwf2bas7.hpp", .partitioned = true},
    {.key = "MET", .slot = IUMET, .source = "gwf2met1.hpp",
     .period_read = [](const PhaseCall& c) { GWF2MET1ST(c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2MET1DA(c.igrid); }, .partitioned = true},
    // Flow package.
    {.key = "BCF6", .slot = IUBCF6, .source = "gwf2bcf7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2BCF7AR(unit<IUBCF6>(c), c.igrid); },
     .advance = [](const PhaseCall& c) { GWF2BCF7AD(c.S.IPERDAT, c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2BCF7FM(c.S.ITERNC, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .budget = flow_budget<GWF2BCF7BDS, GWF2BCF7BDCH, GWF2BCF7BDADJ>,
     .release = [](const PhaseCall& c) { GWF2BCF7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_flow(c, LMT7BCF7(c.igrid)); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2BCF7FM(c.S.ITERNC, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
                 .budget = flow_budget<VDF2BCF7BDS, VDF2BCF7BDCH, VDF2BCF7BDADJ>}, .link_rank = 1, .partitioned = true,
     .cells = GWF2BCF7CELLS},
    {.key = "LPF", .slot = IULPF, .source = "gwf2lpf7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2LPF7AR(unit<IULPF>(c), c.igrid); },
     .advance = [](const PhaseCall& c) { GWF2LPF7AD(c.S.IPERDAT, c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2LPF7FM(c.S.ITERNC, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .budget = flow_budget<GWF2LPF7BDS, GWF2LPF7BDCH, GWF2LPF7BDADJ>,
     .release = [](const PhaseCall& c) { GWF2LPF7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_flow(c, LMT7LPF7(c.igrid)); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2LPF7FM(c.S.ITERNC, c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
                 .budget = flow_budget<VDF2LPF7BDS, VDF2LPF7BDCH, VDF2LPF7BDADJ>}, .link_rank = 2, .partitioned = true,
     .cells = GWF2LPF7CELLS},
    // Hydrogeologic units: the third flow package, with its anisotropy
    // directions (LVDA) and depth decay (KDEP) read from their own files.
    {.key = "HUF2", .slot = IUHUF2, .source = "gwf2huf7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2HUF7AR(unit<IUHUF2>(c), c.G.IPKUNIT(IULVDA), c.G.IPKUNIT(IUKDEP), c.igrid, c.part);
     },
     .advance = [](const PhaseCall& c) { GWF2HUF7AD(c.S.IPERDAT, c.igrid); },
     .formulate = [](const PhaseCall& c) {
         GWF2HUF7FM(c.S.ITERNC, c.S.KSTEPC, c.S.IPERDAT, c.G.IPKUNIT(IULVDA), c.igrid, c.part);
     },
     .budget = [](const PhaseCall& c) {
         const int kstp = c.S.KSTEPC;
         const int kper = c.S.IPERDAT;
         const int lvda = c.G.IPKUNIT(IULVDA);
         GWF2HUF7BDS(kstp, kper, c.igrid);
         GWF2HUF7BDCH(kstp, kper, lvda, c.igrid);
         for (int idir = 1; idir <= 3; ++idir) {
             GWF2HUF7BDADJ(kstp, kper, idir, 0, 1, c.G.NUMCOL, 1, c.G.NUMROW, 1, c.G.NLAY, lvda, c.igrid);
         }
     },
     // Heads and flows per unit, after the basic package's output of the
     // step.
     .observe = [](const PhaseCall& c) {
         SGWF2HUF7PNT(c.igrid);
         if (GWFHUFMODULE::g->IOHUFHDS != 0 || GWFHUFMODULE::g->IOHUFFLWS != 0) {
             GWF2HUF7OT(c.S.KSTEPC, c.S.IPERDAT, c.S.ISOLCNV, 1, c.igrid);
         }
     },
     .release = [](const PhaseCall& c) { GWF2HUF7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) {
         write_link_flow(c, LMT7HUF7(c.G.IPKUNIT(IULVDA), c.igrid));
     },
     .density = kNoDensityForm, .link_rank = 3, .partitioned = true, .cells = GWF2HUF7CELLS},
    // Files read by the hydrogeologic-unit package itself.
    {.key = "LVDA", .slot = IULVDA, .source = "gwf2huf7.hpp", .partitioned = true},
    {.key = "KDEP", .slot = IUKDEP, .source = "gwf2huf7.hpp", .partitioned = true},
    // Perched water tables: read after the flow package; its correction
    // comes before the flow packages form their terms.
    {.key = "PWT", .slot = IUPWT, .source = "gwf2pwt3.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2PWT3AR(unit<IUPWT>(c), c.G.IPKUNIT(IUBCF6), c.igrid, c.G.IOUT); },
     .formulate = [](const PhaseCall& c) { GWF2PWT3FM(c.S.ITERNC, c.S.IPERDAT, c.igrid, c.G.IPKUNIT(IUBCF6)); },
     .density = kNoDensityForm, .formulate_before = IUBCF6, .partitioned = true},
    // Barriers: after the flow packages, whose conductances they lower.
    {.key = "HFB6", .slot = IUHFB6, .source = "gwf2hfb7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2HFB7AR(unit<IUHFB6>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2HFB7RP(c.S.IPERDAT, unit<IUHFB6>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2HFB7FM(c.igrid); },
     .release = [](const PhaseCall& c) { GWF2HFB7DA(c.igrid); }, .density = kPlainUnderDensity, .partitioned = true},
    // Boundary packages.
    {.key = "WEL", .slot = IUWEL, .source = "gwf2wel7.hpp",
     // Switches itself off (slot 0) when it allows no wells.
     .allocate_read = [](const PhaseCall& c) { GWF2WEL7AR(unit<IUWEL>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2WEL7RP(unit<IUWEL>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2WEL7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2WEL7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2WEL7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7WEL7(c.igrid)); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2WEL7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2WEL7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .link_rank = 4, .partitioned = true,
     .eliminated = {.rank = 1, .acts_on = gwf2wel7::acts_on}},
    {.key = "DRN", .slot = IUDRN, .source = "gwf2drn7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2DRN7AR(unit<IUDRN>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2DRN7RP(unit<IUDRN>(c), c.igrid, unit<IURIV>(c)); },
     .formulate = [](const PhaseCall& c) { GWF2DRN7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2DRN7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2DRN7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7DRN7(c.igrid)); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2DRN7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2DRN7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     // The drains' check against river stages reads this period's rivers.
     .period_read_after = IURIV, .link_rank = 5, .partitioned = true,
     .eliminated = {.rank = 2, .acts_on = gwf2drn7::acts_on}, .flow_obs = {.observer = IUDROB, .list = GWF2DRN7OBS},
     .surface_levels = {.kind = sw_levels::Kind::Drain, .levels = GWF2DRN7LEVELS}},
    {.key = "RIV", .slot = IURIV, .source = "gwf2riv7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2RIV7AR(unit<IURIV>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2RIV7RP(unit<IURIV>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2RIV7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2RIV7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2RIV7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7RIV7(c.igrid)); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2RIV7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2RIV7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .link_rank = 9, .partitioned = true,
     .eliminated = {.rank = 3, .acts_on = gwf2riv7::acts_on}, .flow_obs = {.observer = IURVOB, .list = GWF2RIV7OBS},
     .surface_levels = {.kind = sw_levels::Kind::River, .levels = GWF2RIV7LEVELS}},
    {.key = "EVT", .slot = IUEVT, .source = "gwf2evt7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2EVT7AR(unit<IUEVT>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2EVT7RP(unit<IUEVT>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2EVT7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2EVT7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2EVT7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7EVT7(c.igrid)); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2EVT7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2EVT7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .link_rank = 7, .partitioned = true,
     .top_cell_flux = [](const PhaseCall& c) {
         SGWF2EVT7PNT(c.igrid);
         return GWFEVTMODULE::g->NEVTOP == 3;
     },
     .eliminated = {.rank = 9, .acts_on = gwf2evt7::acts_on}},
    {.key = "GHB", .slot = IUGHB, .source = "gwf2ghb7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2GHB7AR(unit<IUGHB>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2GHB7RP(unit<IUGHB>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2GHB7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2GHB7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2GHB7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7GHB7(c.igrid)); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2GHB7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2GHB7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .link_rank = 10, .partitioned = true,
     .eliminated = {.rank = 4, .acts_on = gwf2ghb7::acts_on}, .flow_obs = {.observer = IUGBOB, .list = GWF2GHB7OBS}},
    {.key = "RCH", .slot = IURCH, .source = "gwf2rch7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2RCH7AR(unit<IURCH>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2RCH7RP(unit<IURCH>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2RCH7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2RCH7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2RCH7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7RCH7(c.igrid)); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2RCH7FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2RCH7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .link_rank = 6, .partitioned = true,
     .top_cell_flux = [](const PhaseCall& c) {
         SGWF2RCH7PNT(c.igrid);
         return GWFRCHMODULE::g->NRCHOP == 3;
     },
     .eliminated = {.rank = 8, .acts_on = gwf2rch7::acts_on}},
    {.key = "FHB", .slot = IUFHB, .source = "gwf2fhb7.hpp",
     // Switches itself off (slot 0) when it has no cells.
     .allocate_read = [](const PhaseCall& c) { GWF2FHB7AR(unit<IUFHB>(c), c.igrid); },
     .advance = [](const PhaseCall& c) { GWF2FHB7AD(c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2FHB7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2FHB7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2FHB7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7FHB7(c.igrid)); }, .density = kNoDensityForm,
     // Its heads are the ones in force on a cell that the time-variant
     // specified heads also set.
     .advance_after = IUCHD, .link_rank = 13},
    {.key = "RES", .slot = IURES, .source = "gwf2res7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2RES7AR(unit<IURES>(c), c.igrid, c.part); },
     .period_read = [](const PhaseCall& c) { GWF2RES7RP(unit<IURES>(c), c.igrid); },
     .advance = [](const PhaseCall& c) { GWF2RES7AD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .formulate = [](const PhaseCall& c) { GWF2RES7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2RES7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .release = [](const PhaseCall& c) { GWF2RES7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7RES7(c.igrid)); }, .density = kNoDensityForm,
     .advance_after = IUCHD, .link_rank = 12, .partitioned = true},
    {.key = "STR", .slot = IUSTR, .source = "gwf2str7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2STR7AR(unit<IUSTR>(c), c.igrid, c.part); },
     .period_read = [](const PhaseCall& c) { GWF2STR7RP(unit<IUSTR>(c), c.igrid, c.part); },
     .formulate = [](const PhaseCall& c) { GWF2STR7FM(c.igrid, c.part); },
     .budget = [](const PhaseCall& c) { GWF2STR7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .release = [](const PhaseCall& c) { GWF2STR7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7STR7(c.igrid)); },
     // Stream points are located once the streams have read their period
     // input.
     .hydrograph = {.rank = 3,
                    .allocate_read = [](const PhaseCall& c, int in) { GWF2HYD7STR7AR(in, c.igrid); },
                    .period_read = [](const PhaseCall& c, int in) {
                        GWF2HYD7STR7RP(in, c.S.IPERDAT, c.igrid, GWF2STR7HYD(c.igrid));
                    },
                    .values = [](const PhaseCall& c) { GWF2HYD7STR7SE(1, c.igrid, GWF2STR7HYD(c.igrid), c.part); }},
     .density = kNoDensityForm,
     .link_rank = 11, .partitioned = true,
     .eliminated = {.rank = 7, .acts_on = gwf2str7::acts_on}, .flow_obs = {.observer = IUSTOB, .reaches = GWF2STR7OBS}},
    // Interbed storage: its stress set-up stops a steady period after the
    // first; its output reads a flag line per transient step.
    {.key = "IBS", .slot = IUIBS, .source = "gwf2ibs7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2IBS7AR(unit<IUIBS>(c), c.G.IPKUNIT(IUSUB), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2IBS7ST(c.S.IPERDAT, c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2IBS7FM(c.S.IPERDAT, c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2IBS7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .observe = [](const PhaseCall& c) { GWF2IBS7OT(c.S.KSTEPC, c.S.IPERDAT, unit<IUIBS>(c), c.igrid); },
     .release = [](const PhaseCall& c) { GWF2IBS7DA(c.igrid); },
     .hydrograph = {.rank = 1,
                    .allocate_read = [](const PhaseCall& c, int in) { GWF2HYD7IBS7AR(in, c.igrid, GWF2IBS7HYD(c.igrid)); },
                    .values = [](const PhaseCall& c) { GWF2HYD7IBS7SE(1, c.igrid, GWF2IBS7HYD(c.igrid)); }},
     .density = kNoDensityForm,
     .keeps_state = true, .partitioned = true},
    {.key = "CHD", .slot = IUCHD, .source = "gwf2chd7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2CHD7AR(unit<IUCHD>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2CHD7RP(unit<IUCHD>(c), c.igrid); },
     .advance = [](const PhaseCall& c) { GWF2CHD7AD(c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2CHD7DA(c.igrid); },
     .density = {.advance = [](const PhaseCall& c) { VDF2CHD7AD(c.S.IPERDAT, c.igrid); }}, .partitioned = true,
     .eliminated = {.rank = 5, .acts_on = gwf2chd7::acts_on}},
    {.key = "ETS", .slot = IUETS, .source = "gwf2ets7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2ETS7AR(unit<IUETS>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2ETS7RP(unit<IUETS>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2ETS7FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2ETS7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2ETS7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7ETS7(c.igrid)); }, .density = kNoDensityForm,
     .link_rank = 8, .partitioned = true,
     .eliminated = {.rank = 10, .acts_on = gwf2ets7::acts_on}},
    {.key = "DRT", .slot = IUDRT, .source = "gwf2drt7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2DRT7AR(unit<IUDRT>(c), c.igrid, c.part); },
     .period_read = [](const PhaseCall& c) { GWF2DRT7RP(unit<IUDRT>(c), c.igrid, c.part); },
     .formulate = [](const PhaseCall& c) { GWF2DRT7FM(c.igrid, c.part); },
     .budget = [](const PhaseCall& c) { GWF2DRT7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .release = [](const PhaseCall& c) { GWF2DRT7DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7DRT7(c.igrid, c.part)); }, .density = kNoDensityForm,
     .link_rank = 15, .partitioned = true,
     .eliminated = {.rank = 6, .acts_on = gwf2drt7::acts_on}},
    // Data exchange: read after the rivers and drains, whose stages and
    // elevations its period step (the last one) raises to the surface-water
    // levels; its advance does the same in a step that follows levels which
    // arrived within the period.
    {.key = "DXC", .slot = IUDXC, .source = "gwf2dxc1.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2DXC1AR(unit<IUDXC>(c), c.igrid, c.part, surface_levels(c, sw_levels::Kind::River)); },
     .period_read = [](const PhaseCall& c) { GWF2DXC1RP(c.igrid, surface_levels(c, sw_levels::Kind::River), surface_levels(c, sw_levels::Kind::Drain)); },
     .advance = [](const PhaseCall& c) { GWF2DXC1AD(c.igrid, surface_levels(c, sw_levels::Kind::River), surface_levels(c, sw_levels::Kind::Drain)); },
     .formulate = [](const PhaseCall& c) { GWF2DXC1FM(c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2DXC1BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2DXC1DA(c.igrid, surface_levels(c, sw_levels::Kind::River)); },
     // With variable density the exchanged water is weighed by its density.
     .density = {.formulate = [](const PhaseCall& c) { VDF2DXC1FM(c.igrid); },
                 .budget = [](const PhaseCall& c) { VDF2DXC1BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); }},
     .partitioned = true},
    // Subsidence: after the other boundaries. With SIP its strings of
    // settled cells are not solved again; its output comes after the basic
    // package's, and its restart records are written before its release.
    {.key = "SUB", .slot = IUSUB, .source = "gwf2sub7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2SUB7AR(unit<IUSUB>(c), c.igrid, c.part);
         // The restart file is one file of the whole grid, the master's.
         const int save = GWFSUBMODULE::g->IRSTSAVE;
         if (GWFSUBMODULE::g->LDBON && save > 0) obs_probe::master_file(save);
     },
     .period_read = [](const PhaseCall& c) { GWF2SUB7ST(c.S.IPERDAT, c.igrid); },
     .formulate = [](const PhaseCall& c) {
         SubSolverChanges sip;
         const int iusip = c.G.IPKUNIT(IUSIP);
         if (iusip > 0) {
             SIP7PNT(c.igrid);
             sip = {&SIPMODULE::g->SPRES, SIPMODULE::g->HCLSSP};
         }
         GWF2SUB7FM(c.S.IPERDAT, c.S.ITERNC, iusip, c.igrid, sip);
     },
     .budget = [](const PhaseCall& c) { GWF2SUB7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .observe = [](const PhaseCall& c) { GWF2SUB7OT(c.S.KSTEPC, c.S.IPERDAT, unit<IUSUB>(c), c.igrid); },
     .release = [](const PhaseCall& c) {
         GWF2SUB7SV(c.igrid, c.part, obs_probe::writes_files());
         GWF2SUB7DA(c.igrid);
     },
     .hydrograph = {.rank = 2,
                    .allocate_read = [](const PhaseCall& c, int in) { GWF2HYD7SUB7AR(in, c.igrid, GWF2SUB7HYD(c.igrid)); },
                    .values = [](const PhaseCall& c) { GWF2HYD7SUB7SE(1, c.igrid, GWF2SUB7HYD(c.igrid)); }},
     .density = kNoDensityForm, .keeps_state = true, .partitioned = true},
    // Streamflow routing: after the unsaturated-zone flow package's
    // formulate and budget steps and before the lakes' (which read the flows
    // into lakes); ahead of the hydrographs and gages, which read its reaches.
    {.key = "SFR", .slot = IUSFR, .source = "gwf2sfr7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2SFR7AR(unit<IUSFR>(c), layer_flow_cells(c), c.igrid, c.water);
     },
     .period_read = [](const PhaseCall& c) {
         if (c.S.KSTEPC == 1) GWF2SFR7RP(unit<IUSFR>(c), c.G.IPKUNIT(IULAK), c.S.IPERDAT, c.igrid);
     },
     .formulate = [](const PhaseCall& c) {
         // What the link brings the segments in this iteration (the runoff
         // the unsaturated zone routed to them) enters their reaches.
         SGWF2SFR7UZRO(c.igrid, c.water);
         GWF2SFR7FM(c.S.ITERNC, c.S.IPERDAT, c.S.KSTEPC, c.G.IPKUNIT(IULAK), c.igrid, c.water);
     },
     .budget = [](const PhaseCall& c) {
         GWF2SFR7BD(c.S.KSTEPC, c.S.IPERDAT, c.G.IPKUNIT(IULAK), c.G.IPKUNIT(IUGAGE), c.igrid, c.water);
     },
     .release = [](const PhaseCall& c) { GWF2SFR7DA(c.igrid, c.water); },
     .hydrograph = {.rank = 4,
                    .allocate_read = [](const PhaseCall& c, int in) { GWF2HYD7SFR7AR(in, c.igrid); },
                    .period_read = [](const PhaseCall& c, int in) {
                        GWF2HYD7SFR7RP(in, c.S.IPERDAT, c.igrid, GWF2SFR7HYD(c.igrid));
                    },
                    .values = [](const PhaseCall& c) { GWF2HYD7SFR7SE(1, c.igrid, GWF2SFR7HYD(c.igrid), c.part); }},
     .gage = {.streams = [](const PhaseCall& c) { return GWF2SFR7GAGE(c.igrid); }},
     .density = kNoDensityForm, .keeps_state = true,
     // Its first guess of a lake outlet's flow (from the stage at the start
     // of the step) stands until the lakes' formulate step replaces it.
     .water_use = {.writes = water_link::kSegments | water_link::kStreamToLake | water_link::kLakeToStream,
                   .reads = water_link::kRunoff,
                   .reads_earlier = water_link::kLakeCells | water_link::kLakeStages | water_link::kLakeToStream}},
    // Anisotropy: its set-up reads the conductances and cell status that
    // the flow package left; its explicit terms are the last formulate step.
    {.key = "ANI", .slot = IUANI, .source = "gwf2ani3.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2ANI3AR(unit<IUANI>(c), c.G.IPKUNIT(IUPWT), c.G.IPKUNIT(IUHFB6), c.igrid);
     },
     .formulate = [](const PhaseCall& c) { GWF2ANI3FM(c.igrid); },
     .release = [](const PhaseCall& c) { GWF2ANI3DA(c.igrid); },
     .density = {.formulate = [](const PhaseCall& c) { VDF2ANI3FM(c.igrid); }}, .partitioned = true,
     .flow_obs = {.observer = IUCHOB, .constant_head_terms = GWF2ANI8BD_CHD}},
    // Observations: the head observations count the completed steps for
    // the flow observations after them, also without input of their own.
    // In a partitioned run they take the values of the whole grid's cells
    // from their owners, and the master writes their files.
    {.key = "HOB", .slot = IUHOB, .source = "obs2bas7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2BAS7AR(unit<IUHOB>(c), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2BAS7SE(unit<IUHOB>(c), c.igrid); },
     .report = [](const PhaseCall& c) {
         if (unit<IUHOB>(c) > 0) OBS2BAS7OT(unit<IUHOB>(c), c.igrid);
     },
     .release = [](const PhaseCall& c) { OBS2BAS7DA(unit<IUHOB>(c), c.igrid); },
     .keeps_state = true, .always = true, .partitioned = true},
    {.key = "DROB", .slot = IUDROB, .source = "obs2flow7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2DRN7AR(unit<IUDROB>(c), observed_unit(c, IUDROB), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2DRN7SE(c.igrid, observed_list(c, IUDROB)); },
     .report = [](const PhaseCall& c) { OBS2DRN7OT(c.igrid); },
     .release = [](const PhaseCall& c) { OBS2DRN7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    {.key = "RVOB", .slot = IURVOB, .source = "obs2flow7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2RIV7AR(unit<IURVOB>(c), observed_unit(c, IURVOB), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2RIV7SE(c.igrid, observed_list(c, IURVOB)); },
     .report = [](const PhaseCall& c) { OBS2RIV7OT(c.igrid); },
     .release = [](const PhaseCall& c) { OBS2RIV7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    {.key = "GBOB", .slot = IUGBOB, .source = "obs2flow7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2GHB7AR(unit<IUGBOB>(c), observed_unit(c, IUGBOB), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2GHB7SE(c.igrid, observed_list(c, IUGBOB)); },
     .report = [](const PhaseCall& c) { OBS2GHB7OT(c.igrid); },
     .release = [](const PhaseCall& c) { OBS2GHB7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    {.key = "STOB", .slot = IUSTOB, .source = "obs2flow7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2STR7AR(unit<IUSTOB>(c), observed_unit(c, IUSTOB), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2STR7SE(c.igrid, observed_reaches(c, IUSTOB)); },
     .report = [](const PhaseCall& c) { OBS2STR7OT(c.igrid); },
     .release = [](const PhaseCall& c) { OBS2STR7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    {.key = "CHOB", .slot = IUCHOB, .source = "obs2flow7.hpp",
     .allocate_read = [](const PhaseCall& c) { OBS2CHD7AR(unit<IUCHOB>(c), c.igrid); },
     .observe = [](const PhaseCall& c) { OBS2CHD7SE(c.S.IPERDAT, c.igrid, constant_head_terms(c, IUCHOB)); },
     .report = [](const PhaseCall& c) { OBS2CHD7OT(c.igrid); },
     .release = [](const PhaseCall& c) { OBS2CHD7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    // Hydrographs: the head points, then those the active rows offer
    // through their hydrograph hooks; at the end of a step the values, then
    // the file record.
    {.key = "HYD", .slot = IUHYD, .source = "gwf2hydmod7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2HYD7BAS7AR(unit<IUHYD>(c), c.igrid);
         for (const PackageRow* r : hydrograph_rows(c.G.IPKUNIT)) r->hydrograph.allocate_read(c, unit<IUHYD>(c));
     },
     .period_read = [](const PhaseCall& c) {
         for (const PackageRow* r : hydrograph_rows(c.G.IPKUNIT)) {
             if (r->hydrograph.period_read != nullptr) r->hydrograph.period_read(c, unit<IUHYD>(c));
         }
     },
     .observe = [](const PhaseCall& c) {
         GWF2HYD7BAS7SE(1, c.igrid);
         for (const PackageRow* r : hydrograph_rows(c.G.IPKUNIT)) r->hydrograph.values(c);
         GWF2HYD7BAS7OT(c.S.KSTEPC, c.S.IPERDAT, c.igrid);
     },
     .release = [](const PhaseCall& c) { GWF2HYD7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    // Solvers: exactly one of them runs (one_solver refuses a name file that
    // activates none or more), its solve step in every outer iteration.
    {.key = "SIP", .slot = IUSIP, .source = "sip7.hpp",
     .allocate_read = [](const PhaseCall& c) { SIP7AR(unit<IUSIP>(c), c.G.MXITER, c.igrid); },
     .solve = sip_solve,
     .release = [](const PhaseCall& c) { SIP7DA(c.igrid); }},
    {.key = "DE4", .slot = IUDE4, .source = "de47.hpp",
     .allocate_read = [](const PhaseCall& c) { DE47AR(unit<IUDE4>(c), c.G.MXITER, c.igrid); },
     .solve = de4_solve,
     .release = [](const PhaseCall& c) { DE47DA(c.igrid); }},
    {.key = "PCG", .slot = IUPCG, .source = "pcg7.hpp",
     .allocate_read = [](const PhaseCall& c) { PCG7AR(unit<IUPCG>(c), c.G.MXITER, c.igrid); },
     .solve = pcg_solve,
     .release = [](const PhaseCall& c) { PCG7DA(c.igrid); }},
    {.key = "VUV", .slot = IUVUV, .source = "vuv7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         VUV7AR(unit<IUVUV>(c), c.G.MXITER, c.igrid);
         // The partition and load table of a partitioned run.
         VUV7MPIAR(c.G.IOUT, c.G.IBOUND.data(), c.G.NCELLS);
     },
     .solve = vuv_solve,
     .release = [](const PhaseCall& c) { VUV7DA(c.igrid); }, .partitioned = true},
    // The multigrid slot is inert: a name file may name it beside a solver,
    // nothing is read or solved for it. Named alone it is refused at set-up
    // (no solver would ever change a head).
    {.key = "GMG", .slot = IUGMG, .source = "gv2005_packages.hpp", .partitioned = true},
    // Slots whose packages are still to come: a name file that names one is
    // refused, after the refusals under variable density, which name them.
    // The lower-case keys are slots no name file can name.
    {.key = "lmg", .slot = IULMG},
    {.key = "gwt", .slot = IUGWT},
    // Lakes: after streamflow routing, whose segments they take and feed.
    // Streamflow routing without lakes gets a record without lakes. The
    // stages go into HNEW of the lake cells at the end of every step.
    {.key = "LAK", .slot = IULAK, .source = "gwf2lak7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         if (unit<IULAK>(c) > 0 || c.G.IPKUNIT(IUSFR) > 0) {
             GWF2LAK7AR(unit<IULAK>(c), c.G.IPKUNIT(IUSFR), c.G.IPKUNIT(IUGWT), c.G.IPKUNIT(IUUZF), c.S.NSOL, c.igrid,
                        c.water);
         }
     },
     .period_read = [](const PhaseCall& c) {
         if (unit<IULAK>(c) <= 0) return;
         GWF2LAK7RP(unit<IULAK>(c), layer_flow_cells(c), c.G.IPKUNIT(IUGWT), c.G.IPKUNIT(IUSFR), c.G.IPKUNIT(IUUZF),
                    c.S.IPERDAT, c.S.NSOL, c.S.ISOLOUT, c.igrid, c.water);
     },
     .advance = [](const PhaseCall& c) {
         if (unit<IULAK>(c) > 0) GWF2LAK7AD(c.S.IPERDAT, c.S.KSTEPC, c.G.IPKUNIT(IUGWT), c.igrid, c.water);
     },
     .formulate = [](const PhaseCall& c) {
         if (unit<IULAK>(c) <= 0) return;
         GWF2LAK7FM(c.S.ITERNC, c.S.IPERDAT, c.S.KSTEPC, c.G.IPKUNIT(IUSFR), c.G.IPKUNIT(IUUZF), c.igrid, c.water);
     },
     .budget = [](const PhaseCall& c) {
         if (unit<IULAK>(c) <= 0) return;
         GWF2LAK7BD(c.S.KSTEPC, c.S.IPERDAT, c.G.IPKUNIT(IUGWT), c.G.IPKUNIT(IUGAGE), c.G.IPKUNIT(IUSFR),
                    c.G.IPKUNIT(IUUZF), c.S.NSOL, c.igrid, c.water);
     },
     .release = [](const PhaseCall& c) { GWF2LAK7DA(unit<IULAK>(c), c.igrid, c.water); },
     .gage = {.lakes = [](const PhaseCall& c) { return GWF2LAK7GAGE(c.igrid); }}, .density = kNoDensityForm,
     .keeps_state = true, .period_read_after = IUUZF, .formulate_before = IUANI,
     .water_use = {.writes = water_link::kLakeCells | water_link::kLakeStages | water_link::kLakeToStream,
                   .reads = water_link::kSegments | water_link::kStreamToLake | water_link::kRunoff},
     .always = true,
     .shield = [](const PhaseCall& c, int iflag) { GWF2LAK7ST(iflag, c.igrid); }},
    // Unsaturated zone: set up after the flow and stream packages, whose
    // arrays it reads; its period input follows the streams'; its terms come
    // before the streams and lakes take its runoff in the same iteration.
    {.key = "UZF", .slot = IUUZF, .source = "gwf2uzf1.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2UZF1AR(unit<IUUZF>(c), layer_flow_cells(c), c.igrid, c.water);
     },
     .period_read = [](const PhaseCall& c) {
         GWF2UZF1RP(unit<IUUZF>(c), c.S.IPERDAT, c.G.IPKUNIT(IUSFR), c.igrid);
     },
     .formulate = [](const PhaseCall& c) {
         GWF2UZF1FM(c.S.IPERDAT, c.S.KSTEPC, c.S.ITERNC, c.G.IPKUNIT(IUSFR), c.G.IPKUNIT(IULAK), c.G.IPKUNIT(IUCFP),
                    c.igrid, c.water);
     },
     .budget = [](const PhaseCall& c) {
         GWF2UZF1BD(c.S.KSTEPC, c.S.IPERDAT, c.G.IPKUNIT(IULAK), c.G.IPKUNIT(IUSFR), c.igrid, c.water);
     },
     .release = [](const PhaseCall& c) { GWF2UZF1DA(c.igrid, c.water); }, .density = kNoDensityForm, .keeps_state = true,
     .period_read_after = IUSFR, .formulate_before = IUSFR,
     .water_use = {.writes = water_link::kRunoff,
                   .reads = water_link::kSegments | water_link::kLakeCells,
                   .reads_earlier = water_link::kLakeStages}},
    // Stream and lake gages, after the streams and lakes they read; alone
    // (streams and lakes refused or absent) it turns itself off.
    {.key = "GAGE", .slot = IUGAGE, .source = "gwf2gag7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2GAG7AR(unit<IUGAGE>(c), c.G.IPKUNIT(IUSFR), c.G.IPKUNIT(IULAK), c.igrid);
     },
     .period_read = [](const PhaseCall& c) {
         if (c.S.IPERDAT != 1) return;
         const GageViews views = gage_views(c);
         GWF2GAG7RP(c.G.IPKUNIT(IULAK), c.G.IPKUNIT(IUUZF), c.igrid, views.streams, views.lakes);
     },
     .release = [](const PhaseCall& c) { GWF2GAG7DA(c.igrid); }, .keeps_state = true, .partitioned = true},
    // The transport link file: opened at the end of the first step; its
    // groups are the link-output entries of the rows. Repeated steps would
    // write their groups twice, so it is refused under state save.
    {.key = "LMT6", .slot = IULMT6, .source = "lmt7.hpp", .keeps_state = true, .partitioned = true},
    // Multi-node wells: read after the solvers, whose closure they take
    // as their tolerance; their node properties come from the flow package
    // before the advance and every formulate step.
    {.key = "MNW2", .slot = IUMNW2, .source = "gwf2mnw27.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2MNW27AR(unit<IUMNW2>(c), c.igrid); },
     .period_read = [](const PhaseCall& c) { GWF2MNW27RP(unit<IUMNW2>(c), c.S.IPERDAT, solver_hclose(c), c.igrid); },
     .advance = mnw2_advance, .formulate = mnw2_formulate,
     .budget = [](const PhaseCall& c) { GWF2MNW27BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2MNW27DA(c.igrid); }, .density = kNoDensityForm, .keeps_state = true,
     // Their node flows are terms like any boundary's, before the explicit
     // cross terms of the anisotropy package.
     .formulate_before = IUANI,
     .eliminated = {.rank = 11, .acts_on = gwf2mnw27::acts_on}},
    // Output of the multi-node wells: its sites are read once, at the
    // first step; its records follow the budget of every step.
    {.key = "MNWI", .slot = IUMNWI, .source = "gwf2mnw2i7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2MNW2I7AR(unit<IUMNWI>(c), c.G.IPKUNIT(IUMNW2), c.igrid); },
     .period_read = [](const PhaseCall& c) {
         if (c.S.IPERDAT == 1) GWF2MNW2I7RP(unit<IUMNWI>(c), c.igrid);
     },
     .observe = [](const PhaseCall& c) {
         GWF2MNW2I7OT(c.G.NTSTEP(c.S.IPERDAT), c.S.KSTEPC, c.S.IPERDAT, c.igrid);
     },
     .release = [](const PhaseCall& c) { GWF2MNW2I7DA(c.igrid); }, .keeps_state = true},
    // The older multi-node wells: read after the solvers, whose closure is
    // their tolerance; the name file's name gives their site files' prefix.
    {.key = "MNW1", .slot = IUMNW1, .source = "gwf2mnw17.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2MNW17AR(unit<IUMNW1>(c), solver_hclose(c), M_GV2005_MAIN::NAMFILE, c.igrid);
     },
     .period_read = [](const PhaseCall& c) {
         GWF2MNW17RP(unit<IUMNW1>(c), layer_flow_cells(c), c.S.IPERDAT, c.igrid);
     },
     .advance = [](const PhaseCall& c) { GWF2MNW17AD(layer_flow_cells(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { GWF2MNW17FM(c.S.ITERNC, layer_flow_cells(c), c.igrid); },
     .budget = [](const PhaseCall& c) {
         GWF2MNW17BD(c.G.NTSTEP(c.S.IPERDAT), c.S.KSTEPC, c.S.IPERDAT, c.igrid);
     },
     .report = [](const PhaseCall& c) { GWF2MNW17OT(c.igrid); },
     .release = [](const PhaseCall& c) { GWF2MNW17DA(c.igrid); },
     .link_output = [](const PhaseCall& c) { write_link_group(c, LMT7MNW17(c.igrid)); },
     .density = kNoDensityForm, .keeps_state = true, .formulate_before = IUANI, .link_rank = 14},
    {.key = "gwm", .slot = IUGWM},
    // Compaction from stresses: its terms follow the subsidence package's,
    // before the anisotropy's; its output follows the basic package's.
    {.key = "SWT", .slot = IUSWT, .source = "gwf2swt7.hpp",
     .allocate_read = [](const PhaseCall& c) { GWF2SWT7AR(unit<IUSWT>(c), c.igrid, c.part); },
     .period_read = [](const PhaseCall& c) { GWF2SWT7ST(c.S.IPERDAT, c.igrid, c.part); },
     .formulate = [](const PhaseCall& c) { GWF2SWT7FM(c.S.IPERDAT, c.igrid); },
     .budget = [](const PhaseCall& c) { GWF2SWT7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part); },
     .observe = [](const PhaseCall& c) { GWF2SWT7OT(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2SWT7DA(c.igrid); }, .density = kNoDensityForm,
     .keeps_state = true, .formulate_before = IUANI, .partitioned = true},
    {.key = "cfp", .slot = IUCFP},
    // Variable density: set up after the flow and boundary packages (the
    // starting heads are known), its concentrations read before the
    // boundaries' period input; its terms come last in every iteration (the
    // solve itself takes its density-weighted conductances).
    {.key = "VDF", .slot = IUVDF, .source = "vdf2.hpp",
     .allocate_read = [](const PhaseCall& c) {
         VDF2AR(unit<IUVDF>(c), c.igrid);
         VDF2IZ();
     },
     .period_read = [](const PhaseCall& c) { VDF2RPSS(c.S.IPERDAT, unit<IUVDF>(c), c.igrid); },
     .formulate = [](const PhaseCall& c) { VDF2FM(c.G.IPKUNIT(IUBCF6), c.G.IPKUNIT(IULPF), c.G.IPKUNIT(IUHUF2)); },
     .release = [](const PhaseCall&) { VDF2DA(); }, .density = kPlainUnderDensity, .period_read_after = IUHFB6,
     .partitioned = true},
    // Creep: read after the compaction package, its time tables right
    // after its input; its budget is the last; the master writes its trace.
    {.key = "SCR", .slot = IUSCR, .source = "gwf2scr7.hpp",
     .allocate_read = [](const PhaseCall& c) {
         GWF2SCR7AR(unit<IUSCR>(c), c.igrid, c.part);
         GWF2SCR1TM(c.igrid);
     },
     .period_read = [](const PhaseCall& c) { GWF2SCR7ST(c.S.IPERDAT, c.igrid, c.part); },
     .formulate = [](const PhaseCall& c) { GWF2SCR7FM(c.S.IPERDAT, c.S.KSTEPC, c.igrid, c.part); },
     .budget = [](const PhaseCall& c) {
         GWF2SCR7BD(c.S.KSTEPC, c.S.IPERDAT, c.igrid, c.part, obs_probe::writes_files());
     },
     .observe = [](const PhaseCall& c) { GWF2SCR7OT(c.S.KSTEPC, c.S.IPERDAT, c.igrid); },
     .release = [](const PhaseCall& c) { GWF2SCR7DA(c.igrid); }, .density = kNoDensityForm,
     .keeps_state = true, .formulate_before = IUANI, .partitioned = true},
    {.key = "nrs", .slot = IUNRS},
};
// clang-format on

}  // namespace

std::span<const PackageRow> package_table() { return kTable; }

}  // namespace gv2005_comp
