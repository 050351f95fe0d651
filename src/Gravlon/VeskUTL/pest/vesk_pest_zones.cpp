// The zone block of the estimation input: the zone entries (constants,
// rasters, point files, arrays), the locations of every parameter's zone,
// and the dump file that keeps them for the next run with the same input.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "fio_records.hpp"
#include "vesk_pest_input_internal.hpp"
#include "vesk_pest_internal.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_vgf_check.hpp"
#include "vesk_vgf_scale.hpp"
#include "vuv7mpi_partition.hpp"

using namespace PESTVAR;
using namespace pest_detail;
using namespace pest_input;

namespace {

struct ZoneEntry {
    int ztype = 0;                           // 0 grid, 1 points
    std::vector<float> z;                    // grid: NCOL x NROW
    std::vector<std::array<double, 2>> xy;   // points
    std::vector<int> iz;
};

void pin_point_zone(const std::string& name, ZoneEntry& e) {
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, name, "R");
    auto rd = [&](std::string& l) {
        const int ios = fio::unit(iu).read_record(l);
        if (ios != 0) fio::fatal(iu, ios);
        VESK_UTL::VESK_UTL_STRING(l);
    };
    std::string l;
    int np = 0, nc = 0;
    rd(l);
    if (!attempt(l, {&np}) || np < 0) fio::fatal(iu, "the number of points does not read");
    rd(l);
    if (!attempt(l, {&nc}) || nc < 0) fio::fatal(iu, "the number of columns does not read");
    for (int i = 0; i <= nc; ++i) rd(l);
    e.ztype = 1;
    for (int i = 0; i < np; ++i) {
        rd(l);
        double x = 0, y = 0;
        int z = 0;
        if (!attempt(l, {&x, &y, &z}) || !pin_finite(x) || !pin_finite(y)) fio::fatal(iu, "x, y and zone do not read");
        e.xy.push_back({x, y});
        e.iz.push_back(z);
    }
    fio::close(iu);
    // A zone number twice in one file would count one location and fill two.
    std::set<int> seen;
    for (int z : e.iz) {
        if (!seen.insert(z).second) fail("Zone number " + itos(z) + " occurs more than once in point file " + name);
    }
}

void pin_raster_zone(const std::string& name, ZoneEntry& e, const VESK_VGF::VGFOBJECT& grid) {
    if (!VESK_VGF::VGFREAD(VGFMODULE::VGFSOURCE, name, 1)) fail("VGFREAD: " + name);
    VESK_VGF::VGFCHECKINPUT(VGFMODULE::VGFSOURCE);
    VESK_VGF::VGFNULLIFY(VGFMODULE::VGFMODEL);
    VESK_VGF::VGFCOPY(grid, VGFMODULE::VGFMODEL);
    VGFMODULE::VGFMODEL.X.deallocate();
    VGFMODULE::VGFMODEL.NODATA = VGFMODULE::VGFSOURCE.NODATA;
    if (!VESK_VGF::VGFREADSCALE(VGFMODULE::VGFSOURCE, VGFMODULE::VGFMODEL, 10, 0)) fail("VGFREADSCALE: " + name);
    e.ztype = 0;
    e.z.assign(static_cast<std::size_t>(grid.NCOL) * static_cast<std::size_t>(grid.NROW), 0.0f);
    for (int r = 1; r <= grid.NROW; ++r) {
        for (int c = 1; c <= grid.NCOL; ++c) {
            e.z[static_cast<std::size_t>((r - 1) * grid.NCOL + (c - 1))] = static_cast<float>(VGFMODULE::VGFMODEL.X(c, r));
        }
    }
    VESK_VGF::VGFDEALLOCATE(VGFMODULE::VGFSOURCE);
    if (VGFMODULE::VGFSOURCE.IU > 0) fio::close(VGFMODULE::VGFSOURCE.IU);
}

bool pin_share_code(const std::string& c) {
    static const std::set<std::string> codes = {"KD", "KH", "KV", "VC", "SC", "AF", "AA",
                                                "MS", "MC", "VA", "HF", "EX", "SY"};
    return codes.count(c) != 0;
}

std::string pin_dump_name(const std::string& dumpdir) {
    std::string name = rtrim(dumpdir);
    if (name.empty()) name = ".";
    name += "/PARAM_DUMP_VPEST.DAT";
    int n = static_cast<int>(name.size());
    VUV7MPIFNAME(name, n);
    return fio::normalize_path(name);
}

// The locations of every parameter over the whole grid. A process holds the
// cells of its box with the overlap; it counts those it owns, and the sum over
// the processes is the serial count. Pilot points are read whole by every
// process and count as they are. Collective: every process calls it once,
// after its zones are known, for all parameters.
void pin_grid_nodes() {
    const vuv7mpi::Partition& part = vuv7mpi::Partition::of_run();
    std::vector<double> cells(static_cast<std::size_t>(NPARAM()), 0.0);
    for (int i = 1; i <= NPARAM(); ++i) {
        const PARAMREC& p = P(i);
        if (p.ZTYPE != 0) continue;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(p.NODES, 0)), p.IROW.size());
        double own = 0.0;
        for (std::size_t j = 0; j < n; ++j) own += part.owns(p.ICOL[j], p.IROW[j]) ? 1.0 : 0.0;
        cells[static_cast<std::size_t>(i - 1)] = own;
    }
    part.sum(cells);
    for (int i = 1; i <= NPARAM(); ++i) {
        PARAMREC& p = P(i);
        p.GRIDNODES = p.ZTYPE == 0 ? std::llround(cells[static_cast<std::size_t>(i - 1)]) : p.NODES;
    }
}

void pin_table_row(int i) {
    const PARAMREC& p = P(i);
    if (i == 1) {
        say_log("Parameters");
        say_log(fmt("(A2,1X,A5,2(1X,A5),5(1X,A15),3A10,A15)", {"AC", "PTYPE", "ILS", "IZN", "INITIAL", "DELTA", "MINIMUM",
                                                               "MAXIMUM", "FADJ", "IGROUP", "LTRANS", "NODES", "ACRONYM"}));
    }
    std::string nodes = p.PTYPE == "HF" ? "EntireLine" : fmt("(I10)", {static_cast<int>(p.GRIDNODES)});
    say_log(fmt("(I2,1X,A5,2(1X,I5),5(1X,F15.7),2I10)",
                {p.IACT, p.PTYPE, p.ILS, p.IZONE, p.INI, p.DELTA, p.MIN, p.MAX, p.FADJ, p.IGROUP, p.LTRANS}) +
            nodes + fmt("(A15)", {p.ACRONYM}));
    if (p.PTYPE == "EX") say(rtrim(p.EXFILE));
}

// The end of parameter i's input, after pin_grid_nodes: a zone that lies
// wholly in other processes' boxes still makes the parameter active here.
void pin_finish_parameter(int i) {
    PARAMREC& p = P(i);
    if (p.PTYPE != "HF" && p.GRIDNODES == 0) {
        say("No area/zone assigned to parameter no. " + itos(i) + " ptype= " + p.PTYPE);
        p.IACT = 0;
    }
    pin_table_row(i);
    ZOR_PEST::PEST1CHK(i);
    p.ALPHA = {p.INI, p.INI};
}

void pin_write_dump(const std::string& name, int ncol, int nrow, const std::string& dumpdir) {
    int iu = VESK_UTL::VESK_UTL_GETUNIT();
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    spec.action = fio::Action::Write;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(name).parent_path(), ec);
    if (fio::open(iu, name, spec) != 0) {
        say("Cannot save the dumpfile for VPESTP in the following folder:");
        say("[" + rtrim(dumpdir) + "/PARAM_DUMP_VPEST.DAT]");
        vesk::stop(1, "Cannot save the dumpfile " + name);
    }
    fio::write_line(iu, "");
    fio::write_line(iu, "PARAMETER-DUMP-FILE");
    // The labels fill their 22 characters text first; an A22 edit of the
    // bare text would right-align it.
    fio::write_line(iu, fmt("(A22,I10)", {"NUMBER-OF-COLUMNS:    ", ncol}));
    fio::write_line(iu, fmt("(A22,I10)", {"NUMBER-OF-ROWS:       ", nrow}));
    fio::write_line(iu, fmt("(A22,I10)", {"NUMBER-OF-PARAMETERS: ", NPARAM()}));
    for (const PARAMREC& p : PARAM) {
        fio::write_line(iu, "");
        fio::write_line(iu, fmt("(3A10,A15)", {"NODES", "PAR.-TYPE", "PARAMETER", "ACRONYM"}));
        fio::write_line(iu, fmt("(2I10,A10,A15)", {p.NODES, std::abs(p.ZTYPE), p.PTYPE, trim(p.ACRONYM)}));
        if (p.ZTYPE == 0) {
            fio::write_line(iu, fmt("(2A10,A15)", {"IROW", "ICOL", "FACTOR"}));
            for (int j = 0; j < p.NODES; ++j) {
                fio::write_line(iu, fmt("(2I10,F15.7)", {static_cast<int>(p.IROW[static_cast<std::size_t>(j)]),
                                                         static_cast<int>(p.ICOL[static_cast<std::size_t>(j)]),
                                                         p.ZFRAC[static_cast<std::size_t>(j)]}));
            }
        } else {
            fio::write_line(iu, fmt("(2A10)", {"X-CORD", "Y-CRD"}));
            for (int j = 0; j < p.NODES; ++j) {
                fio::write_line(iu, fmt("(2F15.7)", {p.XY[static_cast<std::size_t>(j)][0], p.XY[static_cast<std::size_t>(j)][1]}));
            }
        }
    }
    fio::close(iu);
}

// Reuse of the dump file; false when it must be written anew.
bool pin_reuse_dump(const std::string& name, int ncol, int nrow, const std::vector<std::string>& inputs) {
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) return false;
    int iu = VESK_UTL::VESK_UTL_GETUNIT();
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    if (fio::open(iu, name, spec) != 0) return false;
    auto rd = [&](std::string& l) { return fio::unit(iu).read_record(l) == 0; };
    std::string l;
    int cnt[3] = {0, 0, 0};
    bool ok = rd(l) && rd(l);
    for (int k = 0; k < 3 && ok; ++k) {
        ok = rd(l) && l.size() > 22 && attempt(l.substr(22, 10), {&cnt[k]});
    }
    std::string msg;
    if (!ok) {
        msg = "OOPS, AN OLD VERSION OF A PARAM_DUMP_VPEST FOUND; FILE IS RECREATED";
    } else if (cnt[2] != NPARAM()) {
        msg = "NUMBER OF ZONES IN THE PARAM_DUMP_VPEST DOES NOT COINCIDE WITH THE ACTUAL NUMBER OF PARAMETERS; FILE IS "
              "RECREATED";
    } else if (cnt[0] != ncol) {
        msg = "NUMBER OF COLUMNS IN THE PARAM_DUMP_VPEST DOES NOT COINCIDE WITH THE ACTUAL NUMBER OF PARAMETERS; FILE "
              "IS RECREATED";
    } else if (cnt[1] != nrow) {
        msg = "NUMBER OF ROWS IN THE PARAM_DUMP_VPEST DOES NOT COINCIDE WITH THE ACTUAL NUMBER OF PARAMETERS; FILE IS "
              "RECREATED";
    }
    if (!msg.empty()) {
        fio::close(iu);
        say("");
        say(msg);
        return false;
    }
    // A dump older than one of the inputs that made the zones would keep
    // zones the input no longer gives.
    const auto tdump = std::filesystem::last_write_time(name, ec);
    for (const std::string& in : inputs) {
        std::error_code e2;
        const auto t = std::filesystem::last_write_time(fio::resolve_input_path(in), e2);
        if (!e2 && t > tdump) {
            say("");
            say("THE PARAM_DUMP_VPEST IS OLDER THAN ITS INPUT; FILE IS RECREATED");
            fio::close(iu);
            return false;
        }
    }

    // Read every block before anything is kept: a damaged dump is made anew.
    struct Block {
        int nodes = 0, ztype = 0;
        std::vector<std::array<double, 3>> v;
    };
    std::vector<Block> blocks(static_cast<std::size_t>(NPARAM()));
    for (Block& b : blocks) {
        ok = ok && rd(l) && rd(l) && rd(l) && attempt(l.substr(0, std::min<std::size_t>(l.size(), 20)), {&b.nodes, &b.ztype}) &&
             b.nodes >= 0 && rd(l);
        for (int j = 0; ok && j < b.nodes; ++j) {
            std::array<double, 3> v{0, 0, 0};
            if (b.ztype == 0) {
                int r = 0, c = 0;
                double f = 0;
                ok = rd(l) && attempt(l, {&r, &c, &f}) && r >= 1 && r <= nrow && c >= 1 && c <= ncol;
                v = {static_cast<double>(r), static_cast<double>(c), f};
            } else {
                ok = rd(l) && attempt(l, {&v[0], &v[1]});
            }
            b.v.push_back(v);
        }
    }
    fio::close(iu);
    if (!ok) {
        say("");
        say("OOPS, AN OLD VERSION OF A PARAM_DUMP_VPEST FOUND; FILE IS RECREATED");
        return false;
    }
    say("");
    say("Read zones assigned to parameters from the file:");
    say(name);
    say("");
    for (int i = 1; i <= NPARAM(); ++i) {
        PARAMREC& p = P(i);
        const Block& b = blocks[static_cast<std::size_t>(i - 1)];
        p.NODES = b.nodes;
        p.ZTYPE = b.ztype == 0 ? 0 : 1;
        for (const auto& v : b.v) {
            if (p.ZTYPE == 0) {
                p.IROW.push_back(static_cast<std::int16_t>(v[0]));
                p.ICOL.push_back(static_cast<std::int16_t>(v[1]));
                p.ZFRAC.push_back(static_cast<float>(v[2]));
            } else {
                p.XY.push_back({v[0], v[1]});
            }
        }
    }
    pin_grid_nodes();
    for (int i = 1; i <= NPARAM(); ++i) pin_finish_parameter(i);
    return true;
}

// The entries of the zone block: a constant, a raster or a point file each
// (a zone array in the VPEST file's form); the names of the files read go
// into inputs.
void pin_read_zone_entries(int iform, std::vector<ZoneEntry>& zones, std::vector<std::string>& inputs,
                           const VESK_VGF::VGFOBJECT& grid, int ncol, int nrow, int iout) {
    const int nzone = static_cast<int>(zones.size());
    for (int z = 1; z <= nzone; ++z) {
        ZoneEntry& e = zones[static_cast<std::size_t>(z - 1)];
        VESK_UTL::VESK_UTL_PRINTTEXT("+Processing zone " + itos(z), 1);
        if (iform == 0) {
            std::string l = pin_line_or_fail("Zone entry " + itos(z));
            std::string item;
            attempt(l, {&item});
            int ios = 0;
            const double v = VESK_UTL::VESK_UTL_GETREAL(trim(l), ios);
            if (ios == 0) {
                e.ztype = 0;
                e.z.assign(static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow), static_cast<float>(v));
                say("Read Constant Value " + dtos(v, "F", 3));
                continue;
            }
            std::string name = trim(item);
            VESK_UTL::VESK_UTL_FILENAME(name);
            say("Assigned " + name);
            inputs.push_back(name);
            const std::string up = VESK_UTL::VESK_UTL_CAPF(name, "U");
            if (up.find(".VGF") != std::string::npos) {
                pin_raster_zone(name, e, grid);
            } else if (up.find(".VPF") != std::string::npos) {
                pin_point_zone(name, e);
            } else {
                pin_fail("No supported file format found");
            }
        } else {
            std::string l = pin_line_or_fail("Zone entry " + itos(z));
            std::string item;
            attempt(l, {&item});
            const std::string up = VESK_UTL::VESK_UTL_CAPF(trim(item), "U");
            if (up.rfind(".VPF") != std::string::npos) {
                std::string name = trim(item);
                VESK_UTL::VESK_UTL_FILENAME(name);
                inputs.push_back(name);
                pin_point_zone(name, e);
            } else {
                if (!ZOR_PEST::services.read_array) fail("No array reader for the zones of the VPEST file");
                fio::unit(pin_src.iu).backspace();
                --pin_src.record;
                e.ztype = 0;
                e.z.assign(static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow), 0.0f);
                // The array reader takes its control record and its rows from
                // the same unit; they count as records of this file, so that
                // a refusal further on names its true line.
                const long long before = fio::unit(pin_src.iu).record_number();
                ZOR_PEST::services.read_array(e.z, "zone", nrow, ncol, pin_src.iu, iout);
                pin_src.record += std::max(0LL, fio::unit(pin_src.iu).record_number() - before);
                for (float v : e.z) {
                    if (!std::isfinite(v)) pin_fail("Zone entry " + itos(z) + " holds a value that is not a number");
                }
            }
        }
    }
}

// The zone a cell's value names: its whole part. A value beyond every
// integer (1e30 in a zone array) names no zone rather than an undefined one.
long long pin_zone_number(float v) {
    const double t = std::trunc(static_cast<double>(v));
    return t >= -9.0e18 && t <= 9.0e18 ? static_cast<long long>(t) : 0;
}

// The parameters' zone numbers, each mapped to its place 1.. among the
// distinct ones (0: none), and the locations of every zone per entry: a grid
// entry counts cells, a point entry marks presence. Zone numbers up to
// kDenseZones are looked up in a table by number; a larger one (a zone
// number may be any integer) is searched for among the distinct ones, so
// that the table never outgrows the parameters.
struct ZoneCount {
    static constexpr int kDenseZones = 1 << 20;
    std::vector<int> uniq;
    int vmax = 0;
    std::vector<int> map;
    std::vector<std::vector<long long>> nloc;
    int mapped(long long v) const {
        if (v < 1 || v > vmax) return 0;
        if (!map.empty()) return map[static_cast<std::size_t>(v)];
        const auto at = std::lower_bound(uniq.begin(), uniq.end(), v,
                                         [](int u, long long x) { return static_cast<long long>(u) < x; });
        return at != uniq.end() && *at == v ? static_cast<int>(at - uniq.begin()) + 1 : 0;
    }
};

ZoneCount pin_count_zones(const std::vector<ZoneEntry>& zones) {
    const int nzone = static_cast<int>(zones.size());
    ZoneCount zc;
    std::vector<int>& uniq = zc.uniq;
    for (const PARAMREC& p : PARAM) uniq.push_back(p.IZONE);
    std::sort(uniq.begin(), uniq.end());
    uniq.erase(std::unique(uniq.begin(), uniq.end()), uniq.end());
    say("Found " + itos(static_cast<long long>(uniq.size())) + " unique zones, getting number of location per zone ...");
    zc.vmax = uniq.empty() ? 0 : uniq.back();
    if (zc.vmax <= ZoneCount::kDenseZones) {
        zc.map.assign(static_cast<std::size_t>(std::max(zc.vmax, 0)) + 1, 0);
        for (std::size_t k = 0; k < uniq.size(); ++k) {
            if (uniq[k] >= 1) zc.map[static_cast<std::size_t>(uniq[k])] = static_cast<int>(k + 1);
        }
    }
    auto mapped = [&zc](long long v) { return zc.mapped(v); };
    std::vector<std::vector<long long>>& nloc = zc.nloc;
    nloc.assign(uniq.size() + 1, std::vector<long long>(static_cast<std::size_t>(nzone), 0));
    for (int z = 0; z < nzone; ++z) {
        const ZoneEntry& e = zones[static_cast<std::size_t>(z)];
        if (e.ztype == 0) {
            for (float v : e.z) {
                const int k = mapped(pin_zone_number(v));
                if (k != 0) nloc[static_cast<std::size_t>(k)][static_cast<std::size_t>(z)] += 1;
            }
        } else {
            for (int v : e.iz) {
                const int k = mapped(v);
                if (k != 0) nloc[static_cast<std::size_t>(k)][static_cast<std::size_t>(z)] = 1;
            }
        }
    }
    return zc;
}

// The number of locations of every parameter (ZTYPE: cells or points).
void pin_parameter_nodes(const std::vector<ZoneEntry>& zones, const ZoneCount& zc) {
    const int nzone = static_cast<int>(zones.size());
    const std::vector<std::vector<long long>>& nloc = zc.nloc;
    for (int i = 1; i <= NPARAM(); ++i) {
        PARAMREC& p = P(i);
        const int k = zc.mapped(p.IZONE);
        long long nodes = 0;
        p.ZTYPE = 0;
        for (int z = 0; z < nzone; ++z) {
            const long long n = nloc[static_cast<std::size_t>(k)][static_cast<std::size_t>(z)];
            // A point entry adds every point of the zone.
            if (n != 0 && zones[static_cast<std::size_t>(z)].ztype == 1) {
                for (int v : zones[static_cast<std::size_t>(z)].iz) nodes += v == p.IZONE ? 1 : 0;
                p.ZTYPE = 1;
            } else if (n != 0) {
                nodes += n;
                p.ZTYPE = 0;
            }
        }
        if (nodes > 2147483647LL) fail("Too many cells in the zone of parameter " + itos(i));
        p.NODES = static_cast<int>(nodes);
    }
}

// The cells (or points) of every parameter's zone in this process's grid.
// Whether a parameter has a zone, and whether there is anything to do, is
// decided from the counts of the whole grid, the same on every process.
// Returns, per parameter, the count before the cells were gathered where
// that differs from what was found (-1 elsewhere).
std::vector<long long> pin_parameter_cells(const std::vector<ZoneEntry>& zones, const ZoneCount& zc, int ncol,
                                           int nrow) {
    const int nzone = static_cast<int>(zones.size());
    const std::vector<std::vector<long long>>& nloc = zc.nloc;
    std::vector<long long> initial(static_cast<std::size_t>(NPARAM()), -1);
    for (int i = 1; i <= NPARAM(); ++i) {
        PARAMREC& p = P(i);
        if (p.NODES < 1) continue;
        const int k = zc.mapped(p.IZONE);
        for (int z = 0; z < nzone; ++z) {
            const ZoneEntry& e = zones[static_cast<std::size_t>(z)];
            if (nloc[static_cast<std::size_t>(k)][static_cast<std::size_t>(z)] == 0) continue;
            if (p.ZTYPE == 0 && e.ztype == 0) {
                for (int r = 1; r <= nrow; ++r) {
                    for (int c = 1; c <= ncol; ++c) {
                        const float v = e.z[static_cast<std::size_t>((r - 1) * ncol + (c - 1))];
                        if (pin_zone_number(v) != p.IZONE) continue;
                        const float frac = v - std::trunc(v);
                        p.IROW.push_back(static_cast<std::int16_t>(r));
                        p.ICOL.push_back(static_cast<std::int16_t>(c));
                        p.ZFRAC.push_back(pin_share_code(p.PTYPE) && frac != 0.0f ? frac : 1.0f);
                    }
                }
            } else if (p.ZTYPE == 1 && e.ztype == 1) {
                for (std::size_t j = 0; j < e.iz.size(); ++j) {
                    if (e.iz[j] == p.IZONE) p.XY.push_back(e.xy[j]);
                }
            }
        }
        const long long found = p.ZTYPE == 0 ? static_cast<long long>(p.IROW.size()) : static_cast<long long>(p.XY.size());
        if (found != p.NODES) {
            // Cells of a zone given in a point entry as well as in a grid
            // entry: the count follows what was found.
            initial[static_cast<std::size_t>(i - 1)] = p.NODES;
            p.NODES = static_cast<int>(found);
        }
    }
    return initial;
}

// The parameters after their cells are known: set aside without a zone,
// listed, checked; then the dump file.
void pin_finish_zones(const std::vector<long long>& initial, const std::string& dump, int ncol, int nrow,
                      const std::string& dumpdir) {
    pin_grid_nodes();
    long long todo = 0;
    for (const PARAMREC& p : PARAM) {
        if (p.IACT == 1) todo += p.PTYPE == "HF" ? 1 : p.GRIDNODES;
    }
    if (todo == 0 && PEST_JONLY == 0) fail("Nothing to do");
    for (int i = 1; i <= NPARAM(); ++i) {
        PARAMREC& p = P(i);
        if (p.GRIDNODES < 1) {
            if (p.PTYPE != "HF") p.IACT = 0;
            continue;
        }
        say("Parameter " + itos(i) + " number of locations " + itos(p.GRIDNODES) + " assigned to ptype= " + p.PTYPE);
        const long long before = initial[static_cast<std::size_t>(i - 1)];
        if (before >= 0) {
            say("");
            say(fmt("(A,I10)", {"SOMETHING GOES WRONG NUMBER OF PARAMETER INITIAL ARE ", before}));
            say(fmt("(A,I10)", {"PARAMETERS ACTUALLY FOUND ARE ", static_cast<long long>(p.NODES)}));
            say("");
        }
    }
    for (int i = 1; i <= NPARAM(); ++i) pin_finish_parameter(i);
    pin_write_dump(dump, ncol, nrow, dumpdir);
}

}  // namespace

namespace pest_input {

// The zone block: NZONE, the entries, the cells of every parameter.
void pin_zones(int iform, const std::string& dumpdir, int ncol, int nrow, int iout) {
    if (ncol > 32767 || nrow > 32767) fail("Grids of more than 32767 columns or rows cannot carry parameter zones");
    for (int i = 1; i <= NPARAM(); ++i) {
        if (P(i).IZONE < 1) pin_fail("Parameter " + itos(i) + ": the zone number (IZONE) must be at least 1");
    }
    const std::string dump = pin_dump_name(dumpdir);
    std::string line = pin_line_or_fail("NZONE");
    int nzone = 0;
    if (!attempt(line, {&nzone}) || nzone < 0) {
        say("Error reading NZONE " + line);
        pin_fail("Error reading NZONE");
    }
    // Every zone entry takes a record of its own after this one: a count
    // beyond the bytes of the file cannot be meant and would only reserve
    // memory for entries that are not there.
    std::int64_t bytes = 0;
    if (fio::unit(pin_src.iu).size(bytes) == 0 && nzone > bytes) {
        pin_fail("The number of zones (" + itos(nzone) + ") exceeds what the file can hold");
    }
    // The entries are read first (their names decide whether a dump is still valid).
    std::vector<ZoneEntry> zones(static_cast<std::size_t>(nzone));
    std::vector<std::string> inputs{pin_src.name};
    VESK_VGF::VGFOBJECT grid;
    pin_grid_object(grid, ncol, nrow, PEST_KMASK.XMIN, PEST_KMASK.YMIN, PEST_KMASK.XMAX, PEST_KMASK.YMAX, {}, {},
                    PEST_KMASK.DX);
    if (PEST_KMASK.IEQ != 0) VESK_VGF::VGFCOPY(PEST_KMASK, grid);
    // Whether the dump is reused is known only after the entries are read; so
    // the entries are read once, and the cheap raster and point reads too.
    pin_read_zone_entries(iform, zones, inputs, grid, ncol, nrow, iout);
    if (iform != 0) fio::close(pin_src.iu);

    if (pin_reuse_dump(dump, ncol, nrow, inputs)) return;

    const ZoneCount zc = pin_count_zones(zones);
    pin_parameter_nodes(zones, zc);
    const std::vector<long long> initial = pin_parameter_cells(zones, zc, ncol, nrow);
    pin_finish_zones(initial, dump, ncol, nrow, dumpdir);
}

}  // namespace pest_input
