// The transport link file of partitioned runs: every process writes the
// link file of its box (model.FTL.p000, ...) in its own extents and
// numbering, and its listing tells where the box starts in the whole grid
// and which of its cells it owns. Joined by their own cells, the pieces of a
// run on 2 or 3 processes are the serial run's file: the same groups in the
// same order, every array value and every boundary entry (once) within the
// closure of the heads.
//
// CTest starts this program once per process count (see tests/CMakeLists.txt);
// it runs veskflux under mpiexec itself.
#include <map>
#include <regex>

#include "lmtlink_reader.hpp"
#include "model_case.hpp"

namespace {

using namespace modeltest;

struct Piece {
    linkfile::File f;
    int c0 = 1, r0 = 1;          // first global column and row of the box
    int c1 = 0, c2 = 0, r1 = 0, r2 = 0;  // own cells in the box's numbering
};

Piece read_piece(const fs::path& dir, const std::string& base, int p) {
    char sfx[8];
    std::snprintf(sfx, sizeof sfx, ".p%03d", p);
    Piece pc;
    pc.f = linkfile::read(dir / (base + ".FTL" + sfx));
    const std::string lst = read_file(dir / (base + ".lst" + sfx));
    std::smatch m;
    const std::regex starts(R"(PART OF THE GRID STARTS AT COLUMN\s+(\d+) AND ROW\s+(\d+) OF THE WHOLE GRID)");
    const std::regex own(R"(ITS OWN CELLS: COLUMNS\s+(\d+) TO\s+(\d+), ROWS\s+(\d+) TO\s+(\d+) OF THIS FILE)");
    EXPECT_TRUE(std::regex_search(lst, m, starts)) << "process " << p;
    if (!m.empty()) {
        pc.c0 = std::stoi(m[1]);
        pc.r0 = std::stoi(m[2]);
    }
    EXPECT_TRUE(std::regex_search(lst, m, own)) << "process " << p;
    if (!m.empty()) {
        pc.c1 = std::stoi(m[1]);
        pc.c2 = std::stoi(m[2]);
        pc.r1 = std::stoi(m[3]);
        pc.r2 = std::stoi(m[4]);
    }
    return pc;
}

// The whole grid's file from the processes' own cells; list entries in the
// order of their cells.
linkfile::File join(const std::vector<Piece>& pieces, int gnc, int gnr) {
    linkfile::File out;
    out.header = pieces.front().f.header;
    const std::size_t ng = pieces.front().f.groups.size();
    for (const Piece& pc : pieces) EXPECT_EQ(pc.f.groups.size(), ng) << "every process writes every group";
    for (std::size_t n = 0; n < ng; ++n) {
        linkfile::Group g = pieces.front().f.groups[n];
        g.nc = gnc;
        g.nr = gnr;
        const bool areal = linkfile::areal(g.label);
        const std::size_t layers = areal ? 1 : static_cast<std::size_t>(g.nl);
        if (!g.values.empty()) g.values.assign(static_cast<std::size_t>(gnc) * gnr * layers, -7.0e7);
        if (!g.layers.empty()) g.layers.assign(static_cast<std::size_t>(gnc) * gnr, -7);
        g.entries.clear();
        for (const Piece& pc : pieces) {
            if (n >= pc.f.groups.size()) continue;
            const linkfile::Group& x = pc.f.groups[n];
            EXPECT_EQ(x.label, g.label);
            const auto own = [&](int j, int i) { return j >= pc.c1 && j <= pc.c2 && i >= pc.r1 && i <= pc.r2; };
            const auto global = [&](int j, int i, int k) {
                return (static_cast<std::size_t>(k - 1) * gnr + (i + pc.r0 - 2)) * gnc + (j + pc.c0 - 2);
            };
            for (std::size_t k = 1; k <= layers && !x.values.empty(); ++k)
                for (int i = 1; i <= x.nr; ++i)
                    for (int j = 1; j <= x.nc; ++j) {
                        if (!own(j, i)) continue;
                        const std::size_t local = ((k - 1) * x.nr + i - 1) * x.nc + j - 1;
                        g.values[global(j, i, static_cast<int>(k))] = x.values[local];
                        if (!x.layers.empty()) g.layers[global(j, i, 1)] = x.layers[local];
                    }
            // (A drain-return recipient names its drain by the whole grid's
            // cell number already: the drain may lie in another box.)
            for (linkfile::Entry e : x.entries) {
                if (!own(e.j, e.i)) continue;
                e.i += pc.r0 - 1;
                e.j += pc.c0 - 1;
                g.entries.push_back(e);
            }
        }
        if (g.count >= 0) g.count = static_cast<int>(g.entries.size());
        std::sort(g.entries.begin(), g.entries.end());
        out.groups.push_back(std::move(g));
    }
    return out;
}

struct PartCase {
    const char* folder;  // under tests/models/partition
    const char* nam;
};

void expect_joined_equal_serial(const PartCase& c, int np) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.nam + " on " + std::to_string(np) + " processes");
    const std::string base = std::string(c.nam).substr(0, std::string(c.nam).find('.'));
    const auto prepare = [&](const std::string& tag) {
        const fs::path dir = copy_case(std::string("partition/") + c.folder, std::string(c.folder) + "_" + base + "_" + tag);
        std::ofstream(dir / c.nam, std::ios::app) << "LMT6         66  " << base << ".lmt\n";
        std::ofstream(dir / (base + ".lmt")) << "# the link file on its default unit and name\n";
        return dir;
    };
    const fs::path sdir = prepare("serial");
    const RunResult s = run_in(sdir, c.nam);
    ASSERT_EQ(s.status, 0) << s.console;
    linkfile::File serial = linkfile::read(sdir / (base + ".FTL"));
    ASSERT_FALSE(serial.groups.empty());
    for (linkfile::Group& g : serial.groups) std::sort(g.entries.begin(), g.entries.end());

    const fs::path pdir = prepare("np" + std::to_string(np));
    vesk_test::ProgramRun p =
        vesk_test::run_program(pdir, VESK_MPIEXEC, "-n " + std::to_string(np) + " '" + std::string(VESK_EXE) + "' " + c.nam);
    ASSERT_EQ(p.status, 0) << p.console;
    EXPECT_FALSE(fs::exists(pdir / (base + ".FTL"))) << "one file per process, none shared";
    std::vector<Piece> pieces;
    for (int q = 0; q < np; ++q) pieces.push_back(read_piece(pdir, base, q));
    const linkfile::Group& first = serial.groups.front();
    const linkfile::File joined = join(pieces, first.nc, first.nr);

    // The header: the same packages, flags and periods; the constant-head
    // count of each piece is its box's, the serial one the joined cells'.
    for (std::size_t k = 0; k < serial.header.size(); ++k) {
        if (k != 6) {
            EXPECT_EQ(joined.header[k], serial.header[k]) << "header field " << k + 2;
        }
    }
    const linkfile::Group* cnh = joined.find("CNH", 1, 1);
    ASSERT_NE(cnh, nullptr);
    EXPECT_EQ(cnh->count, serial.header[6]);
    linkfile::expect_same(joined, serial, 1e-4, 1e-3, "joined against serial");
}

class LinkFileParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(LinkFileParts, TwoProcesses) { expect_joined_equal_serial(GetParam(), 2); }
TEST_P(LinkFileParts, ThreeProcesses) { expect_joined_equal_serial(GetParam(), 3); }
// Boxes: four of them meet at one corner.
TEST_P(LinkFileParts, FourProcesses) { expect_joined_equal_serial(GetParam(), 4); }

// Layer-property flow with general heads, rivers, drains, recharge and
// evapotranspiration; block-centred flow with streams, reservoirs and
// drain-return (recipients in other boxes), steady and transient periods;
// hydrogeologic units with wells and recharge, and with turned anisotropy;
// a well, a drain, a fixed head and river reaches at the corner of four boxes.
INSTANTIATE_TEST_SUITE_P(Cases, LinkFileParts,
                         ::testing::Values(PartCase{"rivdrn", "model.nam"}, PartCase{"str", "model.nam"},
                                           PartCase{"res", "model.nam"}, PartCase{"drt", "model.nam"},
                                           PartCase{"huf", "model.nam"}, PartCase{"huf", "lvda.nam"},
                                           PartCase{"corner", "model.nam"}),
                         [](const ::testing::TestParamInfo<PartCase>& i) {
                             return std::string(i.param.folder) + "_" +
                                    std::string(i.param.nam).substr(0, std::string(i.param.nam).find('.'));
                         });

}  // namespace
