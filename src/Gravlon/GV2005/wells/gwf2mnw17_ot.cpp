// Older multi-node wells' output: their group of the transport link file
// after every step, and at the end of the run the node and well records of
// the BYNODE and QSUM files as one tab-separated time series per site,
// <prefix>.<site>.txt.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2mnw17.hpp"
#include "gwf2mnw17_internal.hpp"
#include "listing_out.hpp"
#include "lmt7_bnd.hpp"
#include "vesk_utl_units.hpp"

namespace mnw1_sites {

using namespace GWFMNW1MODULE;

// A number field of a record (blank: 0).
double field(const std::string& rec, std::size_t at, std::size_t width) {
    if (rec.size() <= at) return 0.0;
    return std::strtod(rec.substr(at, width).c_str(), nullptr);
}

struct NodeRec {
    int cell = 0;
    double q = 0.0, hw = 0.0, qw = 0.0;
};

struct Site {
    std::string id;
    int unit = 0;
    bool header = false;
};

// The records of one site in one time step.
struct Group {
    int site = -1;
    double time = 0.0, qin = 0.0, qout = 0.0, qtot = 0.0;
    std::vector<NodeRec> nodes;
};

// The next time record of a file: the start-of-run lists between the
// header and the first step are not time records. Empty at the end.
std::string next_record(int unit, std::size_t min_size) {
    std::string line;
    for (;;) {
        const int ios = fio::unit(unit).read_record(line);
        if (ios == fio::IOS_EOF) return std::string();
        if (ios != 0) fio::fatal(unit, ios);
        if (line.rfind(gwf2mnw17::kEndMarker, 0) == 0 || line.size() >= min_size) return line;
    }
}

// The site's index, registering it and opening its file when it is new.
int site_index(std::vector<Site>& sites, const std::string& id, const std::string& prefix) {
    for (std::size_t i = 0; i < sites.size(); ++i) {
        if (sites[i].id == id) return static_cast<int>(i);
    }
    Site s;
    s.id = id;
    s.unit = VESK_UTL::VESK_UTL_GETUNIT(1000);
    const std::string name = prefix + "." + gwf2mnw17::site_file_name(id) + ".txt";
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    spec.action = fio::Action::Write;
    if (const int rc = fio::open(s.unit, name, spec)) {
        gwf2mnw17::refuse("cannot open the site file " + name + ": " + fio::ios_text(rc));
    }
    sites.push_back(s);
    return static_cast<int>(sites.size()) - 1;
}

// Lines of at most 99 values, each followed by a tab but the last.
void write_values(int unit, const std::string& lead, const std::vector<std::string>& items) {
    std::string line = lead;
    int on_line = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (on_line == 99) {
            fio::write_line(unit, line);
            line.clear();
            on_line = 0;
        }
        line += items[k];
        if (k + 1 < items.size()) line += '\t';
        ++on_line;
    }
    fio::write_line(unit, line);
}

void write_group(std::vector<Site>& sites, const Group& g) {
    if (g.nodes.empty() || g.site < 0) return;
    Site& s = sites[static_cast<std::size_t>(g.site)];
    const bool multi = g.nodes.size() >= 2;
    if (!s.header) {
        s.header = true;
        std::vector<std::string> cols;
        for (const NodeRec& n : g.nodes) cols.push_back("Node" + listing_out::edit("(I7.7)", {n.cell}));
        const std::string lead = std::string("TIME\tDischarge\tH-Well\tConcentration") + (multi ? "\tNet-Inflow\tNet-Outflow" : "");
        if (multi) {
            write_values(s.unit, lead + "\t", cols);
        } else {
            fio::write_line(s.unit, lead);
        }
    }
    auto g15 = [](double v) { return listing_out::edit("(G15.8)", {v}); };
    std::vector<std::string> v;
    const NodeRec& last = g.nodes.back();
    if (!multi) {
        v = {g15(g.time), g15(last.q), g15(last.hw), g15(last.qw)};
    } else {
        v = {g15(g.time), g15(g.qtot), g15(last.hw), g15(last.qw), g15(g.qin), g15(g.qout)};
        for (const NodeRec& n : g.nodes) v.push_back(g15(n.q));
    }
    write_values(s.unit, "", v);
}

}  // namespace mnw1_sites

void GWF2MNW17OT(int IGRID) {
    using namespace GWFMNW1MODULE;
    using namespace mnw1_sites;
    SGWF2MNW1PNT(IGRID);
    GWFMNW1MODULE_DATA& D = *GWFMNW1MODULE::g;
    const int unode = std::abs(D.IOMNW[1]), usum = std::abs(D.IOMNW[2]);
    const std::string marker = gwf2mnw17::kEndMarker;
    std::string skip;
    if (unode <= 0) return;
    fio::write_line(unode, marker);
    fio::unit(unode).rewind();
    fio::unit(unode).read_record(skip);
    if (usum <= 0) return;
    fio::write_line(usum, marker);
    fio::unit(usum).rewind();
    fio::unit(usum).read_record(skip);

    std::string prefix = D.MNWPREFIX;
    prefix.resize(std::min(prefix.find(' '), prefix.size()));
    std::vector<Site> sites;
    Group g;
    std::string prev = gwf2mnw17::pad("NO-PRINT", 32);
    for (;;) {
        std::string rec = next_record(unode, 124);
        if (rec.empty()) rec = marker;
        const std::string id = gwf2mnw17::pad(rec.substr(0, std::min<std::size_t>(32, rec.size())), 32);
        const double time = field(rec, 49, 15);
        // A group holds the records of one site in one time step.
        if (prev.rfind("NO-PRINT", 0) != 0 && (id != prev || (!g.nodes.empty() && time != g.time))) {
            write_group(sites, g);
            g = Group();
        }
        if (id == marker) break;
        if (id.rfind("NO-PRINT", 0) == 0) {
            g = Group();
        } else {
            if (g.nodes.empty()) {
                g.site = site_index(sites, id, prefix);
                g.time = time;
            }
            NodeRec n;
            n.cell = std::atoi(rec.substr(41, 8).c_str());
            n.q = field(rec, 64, 15);
            n.hw = field(rec, 79, 15);
            n.qw = field(rec, 109, 15);
            g.nodes.push_back(n);
            if (g.nodes.size() == 2) {
                const std::string s = next_record(usum, 134);
                if (!s.empty() && s.rfind(marker, 0) != 0) {
                    g.qin = field(s, 59, 15);
                    g.qout = field(s, 74, 15);
                    g.qtot = field(s, 89, 15);
                }
            }
        }
        prev = id;
    }
    for (const Site& s : sites) fio::close_or_stop(s.unit);
}

lmt7::BoundaryGroup LMT7MNW17(int IGRID) {
    SGWF2MNW1PNT(IGRID);
    using namespace GWFMNW1MODULE;
    const auto& D = *g;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int plane = G.NUMROW * G.NUMCOL;
    std::vector<lmt7::ListEntry> e;
    e.reserve(static_cast<std::size_t>(std::max(D.nwell2, 0)));
    for (int m = 1; m <= D.nwell2; ++m) {
        // Nodes are kept by cell number; the entry carries the node's well.
        const int c = IFRL(D.WELNOD(NODENO, m)) - 1;
        const int k = c / plane + 1, i = (c % plane) / G.NUMCOL + 1, j = c % G.NUMCOL + 1;
        const bool active = lmt7::in_grid(G, k, i, j) && G.IBOUND(j, i, k) > 0;
        e.push_back({k, i, j, active ? static_cast<float>(D.WELNOD(QFLOW, m)) : 0.0f, IFRL(D.WELNOD(IWELLNO, m)), true});
    }
    return lmt7::list_group("MNW", e);
}
