// The start of a simulation of the unsaturated-zone model (task 0): its
// files and folders, the parameters, the dimensions, the coupling to the
// groundwater model and the first state.
#include "tervik.hpp"
#include "vuv7mpi_ms.hpp"

#include <cmath>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "convt.hpp"
#include "fio_units.hpp"
#include "lusetb.hpp"
#include "manfac.hpp"
#include "mete.hpp"
#include "osd_open.hpp"
#include "partab.hpp"
#include "printdb.hpp"
#include "printma.hpp"
#include "prnvgf.hpp"
#include "readnx.hpp"
#include "readpar.hpp"
#include "readscap.hpp"
#include "readsel.hpp"
#include "readtim.hpp"
#include "tervik_dtsw_mete.hpp"
#include "tvk_data.hpp"
#include "vdx1var.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1cumper.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1postfm.hpp"
#include "vdx1unsa.hpp"
#include "flexdrain.hpp"
#include "vdx1bd.hpp"
#include "vesk_clock.hpp"
#include "vesk_console.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"
#include "tervik_crop.hpp"
#include "tervik_hooks.hpp"
#include "tervik_start.hpp"
#include "vdx1prep.hpp"
#include "vdx1runoff.hpp"
#include "vdx1sav.hpp"
#include "vdx1stor.hpp"
#include "vdx1top.hpp"
#include "vdx1topcrop.hpp"
#include "vdx1vg.hpp"

#include "vdx1ini.hpp"

namespace vdx {

namespace {

using tervik_detail::both;
using tervik_detail::mark;
using tervik_detail::open_replace;
using tervik_detail::set_clock_at_start;
using tervik_detail::tiac_text;
using tervik_detail::timing_open;
using tervik_detail::timing_start;

// The records of grv2svat.inp, read once when they are counted and kept
// until the coupling is taken from them (they are the same records: both
// end at the first that cannot be read).
std::vector<PKSMPIMS_ZOR::GrvRecord>& grv_records() {
    static std::vector<PKSMPIMS_ZOR::GrvRecord> r;
    return r;
}

// The per-SVAT input in its fixed order with one error flag: the
// meteorological input, sprinkling capacities, drainage subsystems (with
// subirrigation only), station numbers and output selections.
void READVAR(int& IERR) {
    IERR = 0;
    bool lmete = false, lerr = false;
    auto& m = metevar();
    OPENMETE(lmete, lerr, m.IUMETE, tvkctrl().TIAC, IERR);
    if (IERR != 0) return;
    bool exists = false, error = false;
    auto failed = [&] {
        count_msg('I', 31);
        IERR = -1;
    };
    if (!lmete || lerr) return failed();
    READSCAP(exists, error);
    if (error) return failed();
    if (tvkctrl().SUBIRRIGATION_MDL == 1) {
        READGRVSUB(exists, error);
        if (error) return failed();
        READPGDSUB(exists, error);
        if (error) return failed();
    }
    READMETESTAT(exists, error);
    if (!exists || error) return failed();
    READSELSVAT(exists, IERR);
    if (IERR != 0) return failed();
    count_msg('I', 17);
}

// A further simulation in the same process starts from scratch: the files
// of the previous one are closed and replaced, the debug trace and output
// folders are set up and the information files opened.
void task0_fresh_start() {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    for (int* u : {&c.LUNINFO, &c.LUNINFOSVAT, &c.LUNINFOMETE, &c.LUNDEBUG, &c.LUNTIMESIM, &metevar().IUMETE}) {
        if (*u > 0) fio::close(*u);
        *u = 0;
    }
    if (fio::exists("Debug_vsim.txt")) open_replace(c.LUNDEBUG, "vsimdebug.out");
    if (VUV7MPIMASTERWRITE() && fio::exists("Vadorex_pause.txt"))
        vesk::wait_for_enter(ld("Vadorex files can now be over-written, then hit RETURN"));
    VUV7MPIBARRIER();
    c.KDEB = 0;
    if (fio::exists("kdeb.inp")) {
        int u = IGETUNIT(1001, 10000), n = 0;
        if (OSD_OPEN2(u, 1, "kdeb.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED") == 0) {
            fio::UnitRecordSource src(u);
            // A file without a readable number traces nothing.
            if (fio::read_list(src, {&n}) == 0) {
                c.KDEB = (n >= 1 && n <= v.NXKREC && v.KMAP.allocated() && v.KMAP(n) != 0) ? std::abs(v.KMAP(n)) : n;
            }
            fio::close(u);
        }
    }
    // The output folders are made directly, not through the shell; an
    // existing folder is no error.
    for (const char* d : {"vdx/bda", "vdx/csv", "vdx/info", "vdx/init", "vdx/time", "post/csv", "post/bun",
                          "post/bfo", "post/info", "post/init", "dekanto/csv", "dekanto/init", "dekanto/sol",
                          "crv/csv", "crv/init", "crv/info"}) {
        std::error_code ec;
        std::filesystem::create_directories(d, ec);
    }
    open_replace(c.LUNINFO, "vdx/info/info_sim.out");
    // The log tells what the run did, a restore and the steps it threw away
    // included: a restore does not put it back with the model's files, and
    // its once-only lines would not come again.
    fio::unit(c.LUNINFO).leave_group();
    open_replace(c.LUNINFOSVAT, "vdx/info/info_svat.out");
    master_line("");
    log_realtime();
    con_line("");
    both(std::string("Vadorex version ") + kVadorexVersion);
    log_flush();
    open_replace(c.LUNINFOMETE, "vdx/info/info_mete.out");
    timing_start();
}

}  // namespace

namespace tervik_detail {

// The meteorological period and the number of records of grv2svat.inp
// (this process's under a partition). False when the file is missing.
bool task0_count_coupling_records(int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    v.NGRVREC = 0;
    c.TMETEFIRST = 0.0;
    c.TMETELAST = 0.0;
    if (c.TERVIK_OPT < 1) {
        PERIODMETE(c.TMETEFIRST, c.TMETELAST);
        master_line(ld("Reading file grv2svat.inp"));
        if (!fio::exists("grv2svat.inp")) {
            master_line(ld(" File grv2svat.inp is missing"));
            log_line(ld(" File grv2svat.inp is missing"));
            log_close();
            IERR = -1;
            return false;
        }
        int u = IGETUNIT(1001, 10000);
        OSD_OPEN2(u, 1, "grv2svat.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED");
        PKSMPIMS_ZOR::GrvBadRecord bad;
        grv_records() = PKSMPIMS_ZOR::read_grv_records(u, &bad);
        fio::close(u);
        if (bad.line > 0) {
            stop_reason(record_fault("grv2svat.inp", bad.line, bad.text, "(I10,2X,I10,I5)",
                                     {"coupling id", "SVAT number", "layer"}));
            log_close();
            IERR = -1;
            return false;
        }
        v.NGRVREC = static_cast<int>(grv_records().size());
        // Under a partition only the records of this process's SVATs count.
        VUV7MPIMSGSVAT2ID(grv_records(), v.NGRVREC);
    }
    return true;
}

// The number of active SVATs listed in plot2lsw.csv.
void task0_count_lsw_plots() {
    auto& v = tvkvar();
    v.NLSWK = 0;
    if (fio::exists("plot2lsw.csv")) {
        int u = IGETUNIT(1001, 10000);
        OSD_OPEN2(u, 1, "plot2lsw.csv", "OLD,FORMATTED,SEQUENTIAL,SHARED");
        std::string line;
        fio::unit(u).read_record(line);
        while (fio::unit(u).read_record(line) == 0) {
            int s = 0;
            if (fio::read_list(line, {&s}) != 0) break;
            if (s >= 1 && s <= v.NXKREC && v.KMAP(s) == 1) ++v.NLSWK;
        }
        fio::close(u);
    }
}

// Local numbering: active SVATs count from 1, EK maps back to the record.
void task0_local_numbering() {
    auto& v = tvkvar();
    v.EK.allocate(v.NXK);
    int n = 0;
    for (int k = 1; k <= v.NXKREC; ++k) {
        if (v.KMAP(k) > 0) {
            ++n;
            v.KMAP(k) = v.KMAP(k) == 1 ? n : -n;
            v.EK(n) = k;
        }
    }
}

// A column hands the water that reaches its groundwater to the cell of its
// layer-1 record, and takes the head of that cell; nothing in the input says
// which share of the column lies over which cell, so a column with a second
// layer-1 record (on another cell or the same) would hand every cell the
// whole of it. Refused, naming the column and the cells' coupling ids. Every
// process reads every record, so every process refuses alike. False (IERR
// -1) on the first such column.
bool task0_one_cell_per_column(const std::vector<PKSMPIMS_ZOR::GrvRecord>& recs, int& IERR) {
    const auto& v = tvkvar();
    std::vector<int> node(static_cast<std::size_t>(std::max(v.NXKREC, 0)) + 1, 0);
    std::vector<bool> seen(node.size(), false);
    for (const PKSMPIMS_ZOR::GrvRecord& rec : recs) {
        if (rec.lay != 1 || rec.svat < 1 || rec.svat > v.NXKREC) continue;
        const auto s = static_cast<std::size_t>(rec.svat);
        if (!seen[s]) {
            seen[s] = true;
            node[s] = rec.id;
            continue;
        }
        both(" Column (SVAT)" + fmt1("I10", rec.svat) + " has layer-1 records in grv2svat.inp on coupling ids" +
             fmt1("I10", node[s]) + " and" + fmt1("I10", rec.id) + ": a column couples to one cell");
        log_close();
        IERR = -1;
        return false;
    }
    return true;
}

// The coupling to the groundwater model: node, layer and coupling flag
// per SVAT from grv2svat.inp and the SVATs' surface-water units from
// plot2lsw.csv; without groundwater every SVAT counts as coupled. False on
// an illegal SVAT number.
bool task0_read_coupling(int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    VDX1VAR_T& x = vdx1var();
    if (c.TERVIK_OPT < 1) {
        master_line(ld("Reading file grv2svat.inp"));
        for (int k = 1; k <= v.NXK; ++k) {
            x.LPRZUNI(k) = 0;
            x.GWNODE(k) = 0;
            x.LAYSV(k) = -9999;
            x.GWCPL(k) = 0;
        }
        const std::vector<PKSMPIMS_ZOR::GrvRecord> recs = std::move(grv_records());
        grv_records() = {};
        if (!task0_one_cell_per_column(recs, IERR)) return false;
        int m = 0, s = 0;
        long long grv_line = 0;  // every record is one line, and every one before a bad one read
        for (const PKSMPIMS_ZOR::GrvRecord& rec : recs) {
            const int node = rec.id, lay = rec.lay;
            s = rec.svat;
            ++grv_line;
            if (s < 1 || s > v.NXKREC) {
                master_line(" Illegal svat-id in grv2svat.inp file, k= " + fmt1("I10", s));
                log_line(ld(std::to_string(s)));
                stop_reason(input_fault("grv2svat.inp", grv_line,
                                        "the SVAT number " + std::to_string(s) + " is not one of the " +
                                            std::to_string(v.NXKREC) + " SVATs of area_svat.inp"));
                log_close();
                IERR = -1;
                return false;
            }
            int k = std::abs(v.KMAP(s));
            if (k == 0) continue;
            if (lay == 1) {
                x.GWCPL(k) = 1;
                x.GWNODE(k) = node;
            }
            x.LAYSV(k) = std::min(lay, 1);
            if (lay == -1) x.LPRZUNI(k) = 1;
            ++m;
            if (m > v.NGRVREC) {
                con_line(" Error, gvi out of bound " + std::to_string(PKSMPI_ZOR::MYRANK) + " " + std::to_string(m) +
                         " " + std::to_string(v.NGRVREC));
                vesk::stop(1, "");
            }
            v.GRV.NODE(m) = node;
            v.GRV.SVAT(m) = s;
            v.GRV.LAY(m) = std::max(lay, 0);
        }
        int ncpl = 0;
        for (int k = 1; k <= v.NXK; ++k) ncpl += x.GWCPL(k);
        VUV7MPIBARRIER();
        both(" --> number of SVATs     coupled to GRAVLON = " + fmt1("I10", ncpl));
        std::string l = " --> number of SVATs not coupled to GRAVLON = " + fmt1("I10", v.NXK - ncpl);
        con_line(l);
        log_line(l);
        log_flush();
        v.NLAYMAX = 0;
        for (int i = 1; i <= m; ++i) v.NLAYMAX = std::max(v.NLAYMAX, v.GRV.LAY(i));
        v.GRVINORDER = true;
        for (int i = 1, last = 0; i <= m && v.GRVINORDER; ++i) {
            if (v.GRV.LAY(i) != 1) continue;
            const int k = std::abs(v.KMAP(v.GRV.SVAT(i)));
            v.GRVINORDER = k >= last;
            last = k;
        }
        v.IRECLAY.allocate_in_pages(v.NXK, v.NLAYMAX);
        for (auto* a : {&v.QSPGWLAY, &v.QLAYFLEX, &v.CUMLAY1, &v.CUMLAY2, &v.CUMLAY1SAV, &v.CUMLAY2SAV})
            a->allocate_in_pages(v.NXK, v.NLAYMAX);
        if (fio::exists("plot2lsw.csv")) {
            master_line(ld("Reading file plot2lsw.csv"));
            const int u = IGETUNIT(1001, 10000);
            OSD_OPEN2(u, 1, "plot2lsw.csv", "OLD,FORMATTED,SEQUENTIAL,SHARED");
            std::string line;
            fio::unit(u).read_record(line);
            int j = 0;
            while (fio::unit(u).read_record(line) == 0) {
                int w = 0;
                s = 0;
                std::string err;
                const int e = fio::read_list(line, {&s, &w}, &err);
                // A record that does not read would end the list there: the
                // SVATs after it would drain to no surface water.
                if (e == fio::IOS_ERR_DATA) {
                    stop_reason(input_fault("plot2lsw.csv", fio::unit(u).record_number(), err));
                    log_close();
                    fio::close(u);
                    IERR = -1;
                    return false;
                }
                if (e != 0) break;
                if (s < 1 || s > v.NXKREC) {
                    master_line(" Illegal svat-id in plot2lsw.csv file, k= " + fmt1("I10", s));
                    log_line(ld(std::to_string(s)));
                    stop_reason(input_fault("plot2lsw.csv", fio::unit(u).record_number(),
                                            "the SVAT number " + std::to_string(s) + " is not one of the " +
                                                std::to_string(v.NXKREC) + " SVATs of area_svat.inp"));
                    log_close();
                    fio::close(u);
                    IERR = -1;
                    return false;
                }
                if (v.KMAP(s) > 0 && j < v.NLSWK) {
                    ++j;
                    v.KRV.REC(j) = s;
                    v.KRV.LSWID(j) = w;
                }
            }
            fio::close(u);
        }
        for (int i = 1; i <= m; ++i) {
            int k = std::abs(v.KMAP(v.GRV.SVAT(i))), l2 = v.GRV.LAY(i);
            if (k != 0 && l2 > 0) v.IRECLAY(k, l2) = i;
        }

    } else {
        for (int k = 1; k <= v.NXK; ++k) {
            x.GWCPL(k) = 1;
            x.LAYSV(k) = 1;
        }
        v.GRVINORDER = true;  // no records
    }
    grv_columns(v);
    return true;
}

void tervik_start(int& IERR) {
    auto& c = tvkctrl();
    auto& v = tvkvar();
    IERR = 0;
    // A reason given in an earlier start in this process is none of this one's.
    clear_stop_reason();
    task0_fresh_start();

    READTIM(c.LUNINFO, IERR);
    if (IERR != 0) return;
    READPAR(IERR);
    if (IERR != 0) return;
    if (const char* env = std::getenv("UNSA_SVAT_PATH"); env != nullptr) {
        std::string p = env;
        while (!p.empty() && p.back() == ' ') p.pop_back();
        if (!p.empty()) {
            p.resize(256, ' ');
            c.UNSA_SVAT_PATH = p;
        }
    }
    set_clock_at_start();

    if (!task0_count_coupling_records(IERR)) return;
    master_line(ld(">> Reading array dimensions"));
    READNX(IERR);
    if (IERR != 0) return;
    task0_count_lsw_plots();
    master_line(ld(">> Allocating array dimensions"));
    TVKALLOC(v.NXK, v.NXKREC, IERR);
    if (IERR != 0) return;
    // The soil database's key information and unit tables, which give the
    // box count of the per-SVAT store.
    auto soil_tables = [&](int task) {
        VDX1DFUNSA(task, c.DTGWR, c.SOILEVAPORATION_MDL, c.OXYGENSTRESS_MDL, c.POSTVDX_OPT, c.SALTSTRESS_MDL,
                   c.INFILTRATION_MDL, c.IGSTEP, c.IPSTEP, c.LUNINFO, c.CFBETA2, c.UNSA_SVAT_PATH, IERR);
    };
    soil_tables(0);
    if (IERR != 0) return;
    // The per-SVAT store, with every SVAT active until the coupling says
    // otherwise.
    VDX1AL(c.SAVERESTORE_OPT, IERR);
    if (IERR != 0) return;

    task0_local_numbering();
    VDX1DFLUSE(c.VEGETATION_MDL, c.LUNINFO, IERR);
    if (IERR != 0) return;
    if (c.VEGETATION_MDL > 1) {
        TERVIK_CROP_START(IERR);
        if (IERR != 0) return;
    }
    soil_tables(1);
    if (IERR != 0) return;
    // Micro-relief storage and runoff resistances: without the file no SVAT
    // holds water in its micro-relief and ponding runs off within a sub-step.
    bool roff = false;
    READNDSB(roff, IERR);
    if (IERR != 0) return;
    if (!roff) {
        both("  No svat2swnr_roff.inp file:  mapping to swnr=0 used");
        log_flush();
    }
    VDX1VAR_T& x = vdx1var();
    if (!task0_read_coupling(IERR)) return;
    INIT();
    if (c.VEGETATION_MDL > 1) {
        int errmf = 0;
        OPENMANFAC(errmf, manfac().LUNMANFAC, c.TIAC, IERR);
        if (IERR == 0 && errmf != 0) IERR = -1;
        if (IERR != 0) return;
    }
    c.NLAYCHK = 1;
    READVAR(IERR);
    if (IERR != 0) return;
    // The control units of flexible drainage, from the water-control units
    // just read; a previous simulation's units go first, so without the
    // file there are none.
    flexunits() = FLEXUNITS_T{};
    if (fio::exists("grvsub_svat.inp")) {
        TERVIK_FLEXUNITS(IERR);
        if (IERR != 0) return;
    }
    if (c.TERVIK_OPT < 1) {
        CHECK_GW_SPRINKLING(IERR);
        if (IERR != 0) return;
    }
    OPEN_OUT(unsatb().NBOX, v.NXK, v.EK, IERR);
    if (IERR != 0) return;
    if (c.VEGETATION_MDL > 1) {
        int nact = 0;
        for (int task : {1, 2}) {
            TERVIK_CROP(task, true, nact, IERR);
            if (IERR != 0) return;
        }
    }
    VDX1INICUMPER();
    VDX1INICUMPER_PVDX();
    if (c.VEGETATION_MDL > 1) {
        int nact = 0;
        TERVIK_CROP(5, true, nact, IERR);
        if (IERR != 0) return;
        // A crop root zone is never shallower than 0.15 m where the soil
        // allows it.
        for (int k = 1; k <= v.NUK; ++k)
            if (x.IVGKIND(k) > 1) x.RZDACTSV(k) = std::max(x.RZDACTSV(k), std::min(0.15f, x.RZDSV(k)));
    }
    // The first step's top system needs the vegetation of the start day;
    // task 4 sets it only at the end of each day.
    VDX1VG(c.LUNINFO, c.EVAPOTRANSPIRATION_MDL, c.IDAYNR, IERR);
    if (IERR != 0) return;
    PRNSVATKEY();
    if (c.VGF_PER > 0) PRNVGFKEY();
    if (c.CLOCKTIME == 1) {
        timing_open();
        mark(false, "01");
        mark(false, "02");
    }
    READT_FIRST(IERR);
    if (IERR != 0) return;
    mark(false, "03");
    both("Vadorex_end, tiac = " + tiac_text());
    master_line("");
    log_realtime();
    both("GRAVLON_begin");
    log_flush();
}

}  // namespace tervik_detail

}  // namespace vdx
