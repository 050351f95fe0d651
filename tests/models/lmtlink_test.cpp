// The transport link file read back record by record (the markers checked):
// a one-dimensional strip between two constant heads whose face flows are
// T*W*dh/L, then a well that splits them; and the link input's defaults,
// keywords, warning and refusal.
#include <cstring>
#include <fstream>

#include "lmtlink_reader.hpp"
#include "model_case.hpp"

namespace {

using namespace modeltest;

// The records of an unformatted sequential file; a damaged marker fails.
std::vector<std::string> read_records(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> recs;
    std::size_t p = 0;
    while (p < all.size()) {
        std::int32_t n = 0, m = 0;
        EXPECT_LE(p + 4, all.size());
        std::memcpy(&n, all.data() + p, 4);
        EXPECT_LE(p + 8 + static_cast<std::size_t>(n), all.size());
        if (p + 8 + static_cast<std::size_t>(n) > all.size()) break;
        std::memcpy(&m, all.data() + p + 4 + n, 4);
        EXPECT_EQ(n, m) << "record markers at byte " << p;
        recs.push_back(all.substr(p + 4, static_cast<std::size_t>(n)));
        p += 8 + static_cast<std::size_t>(n);
    }
    return recs;
}

template <class T>
T at(const std::string& r, std::size_t off) {
    T v{};
    std::memcpy(&v, r.data() + off, sizeof(T));
    return v;
}

std::string label(const std::string& group_header) { return group_header.substr(20, 16); }

std::string lbl(const char* s) {
    std::string t(s);
    t.resize(16, ' ');
    return t;
}

TEST(LinkFile, StripBetweenConstantHeadsWithAndWithoutAWell) {
    const RunResult r = run_case("lmtlink");
    ASSERT_EQ(r.status, 0) << r.console;
    const fs::path ftl = r.dir / "model.FTL";
    ASSERT_TRUE(fs::exists(ftl));
    EXPECT_EQ(fs::file_size(ftl), 991u);
    const auto recs = read_records(ftl);
    // Header, then per period THKSAT and QXX (group header and array), CNH
    // with its 2 entries and WEL with its entries (none, then one).
    ASSERT_EQ(recs.size(), 1u + (2 + 2 + 3 + 1) + (2 + 2 + 3 + 2));

    const std::string& h = recs[0];
    ASSERT_EQ(h.size(), 95u);
    EXPECT_EQ(h.substr(0, 11), "MT3D4.00.00");
    std::vector<int> f;
    for (int k = 0; k < 21; ++k) f.push_back(at<std::int32_t>(h, 11 + 4 * k));
    EXPECT_EQ(f[0], 13);  // WEL unit
    EXPECT_EQ(f[6], 2);   // constant-head cells
    EXPECT_EQ(f[7], 1);   // all steady
    EXPECT_EQ(f[8], 2);   // NPER
    for (int k : {1, 2, 3, 4, 5}) EXPECT_EQ(f[k], 0) << "field " << k + 2;
    for (int k = 9; k < 21; ++k) EXPECT_EQ(f[k], 0) << "field " << k + 2;

    struct Period {
        int kper;
        double qleft, qright;  // QXX in columns 1-5 and 6-10
        double cnh1, cnh11;
        bool well;
    };
    const Period periods[] = {{1, 100.0, 100.0, 100.0, -100.0, false}, {2, 125.0, 75.0, 125.0, -75.0, true}};
    std::size_t n = 1;
    for (const Period& p : periods) {
        SCOPED_TRACE("period " + std::to_string(p.kper));
        const std::string& gh = recs[n];
        ASSERT_EQ(gh.size(), 36u);
        EXPECT_EQ(at<std::int32_t>(gh, 0), p.kper);
        EXPECT_EQ(at<std::int32_t>(gh, 4), 1);
        EXPECT_EQ(at<std::int32_t>(gh, 8), 11);
        EXPECT_EQ(at<std::int32_t>(gh, 12), 1);
        EXPECT_EQ(at<std::int32_t>(gh, 16), 1);
        EXPECT_EQ(label(gh), lbl("THKSAT"));
        ASSERT_EQ(recs[n + 1].size(), 88u);
        for (int j = 0; j < 11; ++j) EXPECT_EQ(at<double>(recs[n + 1], 8 * j), -111.0);
        EXPECT_EQ(label(recs[n + 2]), lbl("QXX"));
        for (int j = 0; j < 11; ++j) {
            const double want = j == 10 ? 0.0 : (j < 5 ? p.qleft : p.qright);
            EXPECT_NEAR(at<double>(recs[n + 3], 8 * j), want, 1e-3) << "column " << j + 1;
        }
        const std::string& ch = recs[n + 4];
        ASSERT_EQ(ch.size(), 40u);
        EXPECT_EQ(label(ch), lbl("CNH"));
        EXPECT_EQ(at<std::int32_t>(ch, 36), 2);
        ASSERT_EQ(recs[n + 5].size(), 20u);
        EXPECT_EQ(at<std::int32_t>(recs[n + 5], 8), 1);
        EXPECT_NEAR(at<double>(recs[n + 5], 12), p.cnh1, 1e-3);
        EXPECT_EQ(at<std::int32_t>(recs[n + 6], 8), 11);
        EXPECT_NEAR(at<double>(recs[n + 6], 12), p.cnh11, 1e-3);
        const std::string& wh = recs[n + 7];
        EXPECT_EQ(label(wh), lbl("WEL"));
        ASSERT_EQ(wh.size(), 40u);
        const int nw = at<std::int32_t>(wh, 36);
        EXPECT_EQ(nw, p.well ? 1 : 0);
        n += 8;
        if (p.well) {
            const std::string& e = recs[n];
            ASSERT_EQ(e.size(), 16u);
            EXPECT_EQ(at<std::int32_t>(e, 0), 1);
            EXPECT_EQ(at<std::int32_t>(e, 4), 1);
            EXPECT_EQ(at<std::int32_t>(e, 8), 6);
            EXPECT_EQ(at<float>(e, 12), -50.0f);
            n += 1;
        }
    }
    EXPECT_EQ(n, recs.size());
    const std::string lst = read_file(r.dir / "model.lst");
    EXPECT_NE(lst.find(" OPENING LINK-MT3DMS OUTPUT FILE: model.FTL"), std::string::npos);
    EXPECT_NE(lst.find(" ON UNIT NUMBER:   333"), std::string::npos);
    EXPECT_NE(lst.find(" FILE TYPE: UNFORMATTED"), std::string::npos);
    EXPECT_EQ(count_of(lst, " SAVING SATURATED THICKNESS AND FLOW TERMS ON UNIT  333 FOR MT3DMS"), 2u);
}

}  // namespace

namespace {

using namespace modeltest;

// The strip again with other link input.
RunResult run_with_lmt(const std::string& tag, const std::string& lmt) {
    const fs::path dir = copy_case("lmtlink", "lmtlink_" + tag);
    std::ofstream(dir / "model.lmt") << lmt;
    return run_in(dir, "model.nam");
}

TEST(LinkFile, LowerCaseKeywordsSelectTheFormattedFormUnitAndName) {
    const RunResult r = run_with_lmt("formatted", "output_file_format formatted\noutput_file_unit 77\n"
                                                  "Output_File_Name strip.ftl\noutput_file_header extended\n");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_FALSE(fs::exists(r.dir / "model.FTL"));
    std::istringstream in(read_file(r.dir / "strip.ftl"));
    // A free-format reader takes the same items in the same order.
    std::string word;
    in >> word;
    EXPECT_EQ(word, "'MT3D4.00.00'");
    std::vector<long> head(21);
    for (long& v : head) in >> v;
    EXPECT_EQ(head[0], 13);
    EXPECT_EQ(head[6], 2);
    EXPECT_EQ(head[8], 2);
    long kper = 0, kstp = 0, nc = 0, nr = 0, nl = 0;
    in >> kper >> kstp >> nc >> nr >> nl;
    EXPECT_EQ(kper, 1);
    EXPECT_EQ(nc, 11);
    std::string l1;
    in >> l1;
    EXPECT_EQ(l1, "'THKSAT");  // blanks of the label inside the apostrophes
    const std::string lst = read_file(r.dir / "model.lst");
    EXPECT_NE(lst.find(" ON UNIT NUMBER:    77"), std::string::npos);
    EXPECT_NE(lst.find(" FILE TYPE: FORMATTED  "), std::string::npos);
}

TEST(LinkFile, StandardHeaderWarnsAndWritesTheExtendedOne) {
    const RunResult r = run_with_lmt("standard", "OUTPUT_FILE_HEADER STANDARD\n");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string warn = " [STANDARD] HEADER NO LONGER SUPPORTED; [EXTENDED] HEADER USED INSTEAD.";
    EXPECT_NE(r.console.find(warn), std::string::npos);
    EXPECT_NE(read_file(r.dir / "model.lst").find(warn), std::string::npos);
    EXPECT_EQ(fs::file_size(r.dir / "model.FTL"), 991u);
}

TEST(LinkFile, RefusedInputStopsBeforeTheFileIsOpened) {
    struct Case {
        const char* tag;
        const char* lmt;
        const char* line;
    };
    const Case cases[] = {
        {"neg", "OUTPUT_FILE_UNIT -5\n", " INVALID OUTPUT FILE UNIT:    -5"},
        {"inuse", "OUTPUT_FILE_UNIT 13\n", " UNIT NUMBER GIVEN FOR FLOW-TRANSPORT LINK FILE:  13 ALREADY IN USE;"},
        {"listing", "OUTPUT_FILE_UNIT 7\n", " UNIT NUMBER GIVEN FOR FLOW-TRANSPORT LINK FILE:   7 ALREADY IN USE;"},
        {"name", "OUTPUT_FILE_NAME model.wel\n", " SPECIFY A UNIQUE FILE NAME."},
        {"format", "OUTPUT_FILE_FORMAT BINARY\n", " INVALID OUTPUT_FILE_FORMAT SPECIFIER: BINARY"},
        {"header", "OUTPUT_FILE_HEADER SHORT\n", " INVALID OUTPUT_FILE_HEADER CODE: SHORT"},
        {"keyword", "output_file_size 3\n", " UNRECOGNIZED KEYWORD: OUTPUT_FILE_SIZE 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const RunResult r = run_with_lmt(c.tag, c.lmt);
        EXPECT_EQ(r.status, 99);
        EXPECT_NE(r.console.find(c.line), std::string::npos) << r.console;
        EXPECT_NE(read_file(r.dir / "model.lst").find(c.line), std::string::npos);
        EXPECT_FALSE(fs::exists(r.dir / "model.FTL"));
        // The well file named as link file is left as it was.
        EXPECT_NE(read_file(r.dir / "model.wel").find("1 1 6 -50.0"), std::string::npos);
    }
}

}  // namespace

namespace {

using namespace modeltest;

// Runs name files of the hydrogeologic-unit cases with a link file added
// (default input: <name>.FTL).
fs::path run_units_with_link(const fs::path& dir, const std::string& nam) {
    std::ofstream(dir / (nam + ".nam"), std::ios::app) << "LMT6         66  " << nam << ".lmt\n";
    std::ofstream(dir / (nam + ".lmt")) << "# defaults\n";
    const RunResult r = run_in(dir, nam + ".nam");
    EXPECT_EQ(r.status, 0) << nam << "\n" << r.console;
    return dir / (nam + ".FTL");
}

fs::path units_copy(const std::string& tag) {
    const fs::path dir = copy_case("huf", "lmthuf_" + tag);
    return dir;
}

TEST(LinkFile, OneUnitPerLayerWritesTheRecordsOfItsLayerPropertyTwin) {
    // A convertible layer whose heads fall from above its top into the unit
    // under a well (storage of capacity and specific yield), and three
    // layers with the older multi-node wells.
    for (const std::string base : {"trans", "three_mnw1"}) {
        SCOPED_TRACE(base);
        const fs::path dir = units_copy(base);
        const auto huf = linkfile::read(run_units_with_link(dir, base + "_huf"));
        const auto lpf = linkfile::read(run_units_with_link(dir, base + "_lpf"));
        ASSERT_FALSE(huf.groups.empty());
        EXPECT_EQ(huf.header, lpf.header);
        // The layer-property storage form subtracts terms of the size of
        // capacity times top: its values keep about 4 digits.
        linkfile::expect_same(huf, lpf, 5e-4, 1e-3, base);
        if (base == "trans") {
            // The storage record equals the package's own storage term.
            const auto cbc = read_budget_file(dir / "trans_huf.cbc");
            int steps = 0;
            double released = 0.0;
            for (const linkfile::Group& g : huf.groups) {
                if (g.label != "STO") continue;
                ++steps;
                const BudgetTerm* sto = find_term(cbc, "STORAGE", g.kstp, g.kper);
                ASSERT_NE(sto, nullptr);
                for (int j = 1; j <= g.nc; ++j) {
                    EXPECT_NEAR(g.at(j), sto->at(j), 1e-4 * std::max(1.0, std::fabs(g.at(j)))) << "column " << j;
                    released += g.at(j);
                }
            }
            EXPECT_EQ(steps, 5);
            EXPECT_GT(released, 0.0);
        }
    }
}

TEST(LinkFile, MultiNodeWellsWriteEveryNodeWithItsWellAndFlow) {
    const fs::path dir = units_copy("mnw1");
    const auto f = linkfile::read(run_units_with_link(dir, "three_mnw1_lpf"));
    EXPECT_EQ(f.header[17], 20) << "MNW1 unit";
    const linkfile::Group* g = f.find("MNW", 1, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->entry_bytes, 24);
    ASSERT_EQ(g->count, 3);
    // The single well at layer 2, row 2, column 3; the two nodes of the
    // well open in layers 2 and 3 share its number.
    EXPECT_EQ(std::tie(g->entries[0].k, g->entries[0].i, g->entries[0].j), std::make_tuple(2, 2, 3));
    EXPECT_EQ(std::tie(g->entries[1].k, g->entries[1].i, g->entries[1].j), std::make_tuple(2, 3, 4));
    EXPECT_EQ(std::tie(g->entries[2].k, g->entries[2].i, g->entries[2].j), std::make_tuple(3, 3, 4));
    EXPECT_NE(g->entries[0].n, g->entries[1].n);
    EXPECT_EQ(g->entries[1].n, g->entries[2].n);
    EXPECT_NEAR(g->entries[0].q, -50.0, 1e-4);
    EXPECT_NEAR(g->entries[1].q + g->entries[2].q, -100.0, 1e-3);
    // Each node's flow is the package's cell-by-cell term of its cell.
    const auto cbc = read_budget_file(dir / "three_mnw1_lpf.cbc");
    const BudgetTerm* t = find_term(cbc, "MNW", 1, 1);
    ASSERT_NE(t, nullptr);
    for (const linkfile::Entry& e : g->entries) EXPECT_NEAR(e.q, t->at(e.j, e.i, e.k), 1e-4) << e.k << e.i << e.j;
    // The groups come in the reader's order: flow terms, recharge, wells.
    std::vector<std::string> labels;
    for (const linkfile::Group& x : f.groups) labels.push_back(x.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"THKSAT", "QXX", "QYY", "QZZ", "CNH", "RCH", "MNW"}));
}

TEST(LinkFile, NewerMultiNodeWellsWriteNoGroupAndAreNamedInTheListing) {
    const fs::path dir = units_copy("mnw2");
    const auto f = linkfile::read(run_units_with_link(dir, "three_mnw2_lpf"));
    for (const linkfile::Group& g : f.groups) EXPECT_NE(g.label, "MNW");
    EXPECT_TRUE(has_line(read_file(dir / "three_mnw2_lpf.lst"),
                         " WARNING: FLOWS OF THE MNW2 PACKAGE ARE NOT SAVED IN THE FLOW-TRANSPORT LINK FILE"));
}

TEST(LinkFile, CompactionPackagesAreNamedInTheHeaderAndWriteNoGroup) {
    struct Case {
        const char* folder;
        const char* nam;
        std::size_t field;  // header item after the 11 characters, from 0
    };
    // Subsidence, interbed storage and compaction from stresses, each on
    // unit 14 of its name file.
    const Case cases[] = {{"interbeds", "first", 14}, {"interbeds", "ibs", 15}, {"compaction", "stress_swt", 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nam);
        const fs::path dir = copy_case(c.folder, std::string("lmtcmp_") + c.nam);
        const auto f = linkfile::read(run_units_with_link(dir, c.nam));
        ASSERT_EQ(f.header.size(), 21u);
        for (std::size_t k : {14u, 15u, 18u}) EXPECT_EQ(f.header[k], k == c.field ? 14 : 0) << "field " << k + 2;
        ASSERT_FALSE(f.groups.empty());
        for (const linkfile::Group& g : f.groups) {
            EXPECT_TRUE(g.label != "SUB" && g.label != "IBS" && g.label != "SWT") << g.label;
        }
    }
}

TEST(LinkFile, TurnedAnisotropyGivesTheUnitsFaceFlows) {
    // 45 degrees over an anisotropy of 0.1: 55 across the column faces and
    // 45 across the row faces, which conductances alone do not give.
    const fs::path dir = units_copy("lvda");
    const auto f = linkfile::read(run_units_with_link(dir, "lvda45"));
    const auto cbc = read_budget_file(dir / "lvda45.cbc");
    const linkfile::Group* qxx = f.find("QXX", 1, 1);
    const linkfile::Group* qyy = f.find("QYY", 1, 1);
    const linkfile::Group* cnh = f.find("CNH", 1, 1);
    const BudgetTerm* right = find_term(cbc, "FLOW RIGHT FACE", 1, 1);
    const BudgetTerm* front = find_term(cbc, "FLOW FRONT FACE", 1, 1);
    const BudgetTerm* chd = find_term(cbc, "CONSTANT HEAD", 1, 1);
    ASSERT_TRUE(qxx && qyy && cnh && right && front && chd);
    // The budget leaves out the faces between two constant-head cells (the
    // edges of the grid); the link file keeps them.
    const auto held = [](int j, int i) { return i == 1 || i == 5 || j == 1 || j == 5; };
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) {
            if (j < 5 && !(held(j, i) && held(j + 1, i))) {
                EXPECT_NEAR(qxx->at(j, i), right->at(j, i), 1e-3) << i << "," << j;
            }
            if (i < 5 && !(held(j, i) && held(j, i + 1))) {
                EXPECT_NEAR(qyy->at(j, i), front->at(j, i), 1e-3) << i << "," << j;
            }
        }
    }
    EXPECT_NE(qxx->at(1, 1), 0.0) << "face between two constant-head cells";
    EXPECT_NEAR(qxx->at(2, 3), 55.0, 1e-3);
    EXPECT_NEAR(qyy->at(3, 2), 45.0, 1e-3);
    // A constant-head cell's flow into its neighbours is the water the
    // budget's constant-head term brings into the aquifer there. The link
    // file also counts the flows to other constant-head cells, which cancel
    // along the straight edges of this field but not at the corners.
    ASSERT_EQ(cnh->count, 16);
    for (const linkfile::Entry& e : cnh->entries) {
        const bool corner = (e.i == 1 || e.i == 5) && (e.j == 1 || e.j == 5);
        if (!corner) {
            EXPECT_NEAR(e.q, chd->at(e.j, e.i, e.k), 1e-3) << e.i << "," << e.j;
        }
    }
}

}  // namespace

namespace {

using namespace modeltest;

// The link file of a transient case with every boundary package that writes
// to it, against the packages' own cell-by-cell terms and head file.
void expect_link_equals_budget(const std::string& et) {
    SCOPED_TRACE(et);
    const fs::path dir = copy_case("lmtall", "lmtall_" + et);
    const RunResult r = run_in(dir, et + ".nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto f = linkfile::read(dir / "model.FTL");
    const auto cbc = read_budget_file(dir / (et + ".cbc"));
    const auto heads = read_heads(dir / (et + ".hds"));
    const std::string ET = et == "evt" ? "EVT" : "ETS";

    // WEL DRN RCH EVT RIV GHB, constant heads, all steady, NPER, STR RES
    // FHB DRT ETS SUB IBS LAK MNW1 SWT SFR UZF.
    const int evt = et == "evt" ? 16 : 0, ets = et == "ets" ? 16 : 0;
    EXPECT_EQ(f.header,
              (std::vector<int>{13, 14, 15, evt, 17, 18, 12, 0, 2, 19, 20, 21, 23, ets, 0, 0, 0, 22, 0, 0, 0}));
    const std::vector<std::string> order = {"THKSAT", "QXX", "QYY", "QZZ", "STO", "CNH", "WEL", "DRN", "RCH",
                                            ET,       "RIV", "GHB", "STR", "RES", "FHB", "MNW", "DRT"};
    ASSERT_EQ(f.groups.size(), 3 * order.size());
    const int nc = 8, nr = 6, nl = 2;
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b)); };
    const std::pair<int, int> steps[] = {{1, 1}, {2, 1}, {2, 2}};
    for (std::size_t s = 0; s < 3; ++s) {
        const auto [kper, kstp] = steps[s];
        SCOPED_TRACE("period " + std::to_string(kper) + " step " + std::to_string(kstp));
        for (std::size_t g = 0; g < order.size(); ++g) EXPECT_EQ(f.groups[s * order.size() + g].label, order[g]);
        const auto term = [&](const char* text) {
            const BudgetTerm* t = find_term(cbc, text, kstp, kper);
            EXPECT_NE(t, nullptr) << text;
            return t;
        };
        const auto head = [&](int j, int i, int k) -> double { return heads[s * nl + k - 1].at(j, i); };
        const auto group = [&](const std::string& l) { return f.find(l, kper, kstp); };

        // Flow terms: thickness from the heads, face flows, storage and the
        // constant-head cells as the flow package's budget has them.
        const linkfile::Group* thk = group("THKSAT");
        ASSERT_NE(thk, nullptr);
        EXPECT_EQ(thk->at(5, 3, 1), static_cast<double>(1.0e30f)) << "inactive cell";
        EXPECT_NEAR(thk->at(4, 2, 1), head(4, 2, 1), 1e-4) << "head above the bottom at 0 m";
        EXPECT_EQ(thk->at(4, 2, 2), -111.0) << "confined layer";
        const std::pair<const char*, const char*> faces[] = {{"QXX", "FLOW RIGHT FACE"},
                                                             {"QYY", "FLOW FRONT FACE"},
                                                             {"QZZ", "FLOW LOWER FACE"},
                                                             {"STO", "STORAGE"}};
        for (const auto& [label, text] : faces) {
            const linkfile::Group* x = group(label);
            if (std::string(label) == "STO" && kper == 1) {
                // A steady period of a run with transient ones: zeros, and
                // no storage term in the budget.
                ASSERT_NE(x, nullptr);
                for (double v : x->values) EXPECT_EQ(v, 0.0);
                continue;
            }
            const BudgetTerm* t = term(text);
            ASSERT_TRUE(x && t) << label;
            double biggest = 0.0;
            for (int k = 1; k <= nl; ++k)
                for (int i = 1; i <= nr; ++i)
                    for (int j = 1; j <= nc; ++j) {
                        EXPECT_TRUE(near(x->at(j, i, k), t->at(j, i, k)))
                            << label << " " << k << "," << i << "," << j << ": " << x->at(j, i, k) << " against "
                            << t->at(j, i, k);
                        biggest = std::max(biggest, std::fabs(x->at(j, i, k)));
                    }
            EXPECT_GT(biggest, 1.0) << label;
        }
        const linkfile::Group* cnh = group("CNH");
        const BudgetTerm* chd = term("CONSTANT HEAD");
        ASSERT_TRUE(cnh && chd);
        ASSERT_EQ(cnh->count, 12);
        for (const linkfile::Entry& e : cnh->entries) {
            EXPECT_EQ(e.j, e.k == 1 ? 1 : 8);
            EXPECT_TRUE(near(e.q, chd->at(e.j, e.i, e.k))) << e.k << "," << e.i << "," << e.j;
        }

        // Each list group's entries, summed per cell, are its package's
        // cell-by-cell term; no cell of the term is left out.
        const std::pair<const char*, const char*> lists[] = {
            {"WEL", "WELLS"},           {"DRN", "          DRAINS"},         {"RIV", "RIVER LEAKAGE"},
            {"GHB", "HEAD DEP BOUNDS"}, {"STR", "STREAM LEAKAGE"},  {"RES", "RESERV. LEAKAGE"},
            {"FHB", "SPECIFIED FLOWS"}, {"MNW", "             MNW"}, {"DRT", "DRAINS (DRT)"}};
        for (const auto& [label, text] : lists) {
            const linkfile::Group* x = group(label);
            const BudgetTerm* t = term(text);
            ASSERT_TRUE(x && t) << label;
            EXPECT_EQ(x->count, static_cast<int>(x->entries.size()));
            std::vector<double> sum(static_cast<std::size_t>(nc * nr * nl), 0.0);
            for (const linkfile::Entry& e : x->entries) sum[((e.k - 1) * nr + e.i - 1) * nc + e.j - 1] += e.q;
            for (int k = 1; k <= nl; ++k)
                for (int i = 1; i <= nr; ++i)
                    for (int j = 1; j <= nc; ++j) {
                        EXPECT_TRUE(near(sum[((k - 1) * nr + i - 1) * nc + j - 1], t->at(j, i, k)))
                            << label << " " << k << "," << i << "," << j << ": "
                            << sum[((k - 1) * nr + i - 1) * nc + j - 1] << " against " << t->at(j, i, k);
                    }
        }
        // Head-dependent entries by their rules with the saved heads.
        const linkfile::Group* drn = group("DRN");
        ASSERT_EQ(drn->count, 2);
        const double hd = head(6, 2, 1);
        EXPECT_NEAR(drn->entries[0].q, hd > 9.0 ? 20.0 * (9.0 - hd) : 0.0, 1e-3);
        const linkfile::Group* ghb = group("GHB");
        ASSERT_EQ(ghb->count, 1);
        EXPECT_NEAR(ghb->entries[0].q, 40.0 * (7.0 - head(6, 6, 2)), 1e-3);
        const linkfile::Group* riv = group("RIV");
        ASSERT_EQ(riv->count, 2);
        EXPECT_NEAR(riv->entries[0].q, 50.0 * (9.5 - head(7, 4, 1)), 1e-3);
        const linkfile::Group* wel = group("WEL");
        ASSERT_EQ(wel->count, 2);
        EXPECT_EQ(wel->entries[1].q, 0.0) << "well in the inactive cell";
        EXPECT_EQ(wel->entries[0].q, kper == 1 ? -200.0 : -400.0);
        const linkfile::Group* drt = group("DRT");
        ASSERT_EQ(drt->entries.size(), 3u) << "the drain, its recipient, the drain without return";
        EXPECT_EQ(drt->entries[1].n, (0 * nr + 5) * nc + 4) << "the recipient names its drain's cell";
        EXPECT_NEAR(drt->entries[1].q, -0.4 * drt->entries[0].q, 1e-3);

        // Areal groups: volume rates at the layer used; the column whose top
        // cell is inactive takes them in the lower layer.
        for (const auto& [label, text] : {std::pair<std::string, const char*>{"RCH", "RECHARGE"},
                                        {ET, et == "evt" ? "              ET" : "     ET SEGMENTS"}}) {
            const linkfile::Group* x = group(label);
            const BudgetTerm* t = term(text);
            ASSERT_TRUE(x && t) << label;
            for (int i = 1; i <= nr; ++i)
                for (int j = 1; j <= nc; ++j) {
                    const int layer = x->layers[(i - 1) * nc + j - 1];
                    EXPECT_EQ(layer, (i == 3 && j == 5) ? 2 : 1) << label << " " << i << "," << j;
                    const double q = x->values[(i - 1) * nc + j - 1];
                    EXPECT_TRUE(near(q, t->at(j, i, layer))) << label << " " << i << "," << j << ": " << q;
                }
            if (label == "RCH") {
                EXPECT_NEAR(x->values[9], kper == 1 ? 10.0 : 20.0, 1e-5) << "1 or 2 mm/d over 100 m x 100 m";
                EXPECT_EQ(x->values[0], 0.0) << "constant-head column";
            }
        }
    }
}

// The flow of each entry of a list group, summed per cell, against the
// package's cell-by-cell term of the same step.
void expect_group_equals_term(const linkfile::Group& g, const BudgetTerm& t, int nc, int nr, int nl) {
    std::vector<double> sum(static_cast<std::size_t>(nc * nr * nl), 0.0);
    for (const linkfile::Entry& e : g.entries) sum[((e.k - 1) * nr + e.i - 1) * nc + e.j - 1] += e.q;
    for (int k = 1; k <= nl; ++k)
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) {
                const double want = t.at(j, i, k);
                EXPECT_NEAR(sum[((k - 1) * nr + i - 1) * nc + j - 1], want, 1e-4 * std::max(1.0, std::fabs(want)))
                    << g.label << " " << k << "," << i << "," << j;
            }
}

TEST(LinkFile, RiverInfiltrationFactorActsOnlyWhereTheRiverLoses) {
    // Both reaches carry a factor of 0.4: the first, lowered to 7.5 m, gains
    // from the aquifer and keeps its conductance; the second loses to it,
    // first above its bottom, later perched.
    const fs::path dir = copy_case("lmtall", "lmtall_rfact");
    edit_file(dir, "model.riv", "2 31\n", "2 31 AUXILIARY RF RFACT RF\n");
    edit_file(dir, "model.riv", "1 4 7 9.5 50.0 7.0\n1 6 7 12.0 30.0 9.9\n",
              "1 4 7 7.5 50.0 6.0 0.4\n1 6 7 12.0 30.0 9.9 0.4\n");
    const RunResult r = run_in(dir, "evt.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto f = linkfile::read(dir / "model.FTL");
    const auto cbc = read_budget_file(dir / "evt.cbc");
    const auto heads = read_heads(dir / "evt.hds");
    const std::pair<int, int> steps[] = {{1, 1}, {2, 1}, {2, 2}};
    for (std::size_t s = 0; s < 3; ++s) {
        const auto [kper, kstp] = steps[s];
        SCOPED_TRACE("period " + std::to_string(kper) + " step " + std::to_string(kstp));
        const linkfile::Group* riv = f.find("RIV", kper, kstp);
        const BudgetTerm* t = find_term(cbc, "RIVER LEAKAGE", kstp, kper);
        ASSERT_TRUE(riv && t);
        ASSERT_EQ(riv->count, 2);
        expect_group_equals_term(*riv, *t, 8, 6, 2);
        const double h1 = heads[s * 2].at(7, 4), h2 = heads[s * 2].at(7, 6);
        ASSERT_GT(h1, 7.5) << "the first reach gains";
        ASSERT_LT(h2, 12.0) << "the second reach loses";
        EXPECT_NEAR(riv->entries[0].q, 50.0 * (7.5 - h1), 1e-3);
        EXPECT_NEAR(riv->entries[1].q, 0.4 * 30.0 * (12.0 - std::max(h2, 9.9)), 1e-3);
    }
}

TEST(LinkFile, ReservoirLeaksIntoTheHighestActiveCellFromItsBedBottom) {
    // A reservoir over land at 11 m with a bed 0.5 m thick of 0.001 m/d
    // (conductance 0.001 * 100 * 100 / 0.5 = 20 m2/d), filled to 12 m in the
    // second period: the aquifer stays below the bed bottom at 10.5 m, so
    // each cell takes 20 * (12 - 10.5) = 30 m3/d whatever its head. It
    // leaks into the highest active cell of each column; a column whose top
    // cell holds a fixed head (row 4, column 4 from the second period on)
    // takes nothing, not even in the cell below.
    const fs::path dir = copy_case("lmtall", "lmtall_resbed");
    edit_file(dir, "model.res", "        31         1", "        31         3");
    vesk_test::write_file(dir / "model.chd", "1\n0\n1\n1 4 4 10.0 10.0\n");
    std::ofstream(dir / "evt.nam", std::ios::app) << "CHD          25  model.chd\n";
    edit_file(dir, "model.res", "CONSTANT 9.5\nCONSTANT 0.5\nCONSTANT 1.0\n",
              "CONSTANT 11.0\nCONSTANT 0.001\nCONSTANT 0.5\n");
    edit_file(dir, "model.res", "10.0      11.0", "12.0      12.0");
    const RunResult r = run_in(dir, "evt.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto f = linkfile::read(dir / "model.FTL");
    const auto cbc = read_budget_file(dir / "evt.cbc");
    const auto heads = read_heads(dir / "evt.hds");
    const std::pair<int, int> steps[] = {{2, 1}, {2, 2}};
    for (std::size_t s = 0; s < 2; ++s) {
        const auto [kper, kstp] = steps[s];
        SCOPED_TRACE("step " + std::to_string(kstp));
        const linkfile::Group* res = f.find("RES", kper, kstp);
        const BudgetTerm* t = find_term(cbc, "RESERV. LEAKAGE", kstp, kper);
        ASSERT_TRUE(res && t);
        ASSERT_EQ(res->count, 3);
        expect_group_equals_term(*res, *t, 8, 6, 2);
        for (const linkfile::Entry& e : res->entries) {
            EXPECT_EQ(e.k, 1);
            EXPECT_FALSE(e.i == 4 && e.j == 4);
            ASSERT_LT(heads[(s + 1) * 2].at(e.j, e.i), 10.5) << e.i << "," << e.j;
            EXPECT_NEAR(e.q, 30.0, 1e-3) << e.i << "," << e.j;
        }
    }
}

TEST(LinkFile, DrainReturnToAnInactiveCellIsNotWritten) {
    // The returning drain sends its 40 % to the inactive cell (row 3,
    // column 5): the group holds the two drains and no recipient.
    const fs::path dir = copy_case("lmtall", "lmtall_drtinactive");
    edit_file(dir, "model.drt", "1 6 4 9.0 15.0 2 2 2 0.4", "1 6 4 9.0 15.0 1 3 5 0.4");
    const RunResult r = run_in(dir, "evt.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto f = linkfile::read(dir / "model.FTL");
    const auto cbc = read_budget_file(dir / "evt.cbc");
    const std::pair<int, int> steps[] = {{1, 1}, {2, 1}, {2, 2}};
    for (const auto& [kper, kstp] : steps) {
        SCOPED_TRACE("period " + std::to_string(kper) + " step " + std::to_string(kstp));
        const linkfile::Group* drt = f.find("DRT", kper, kstp);
        const BudgetTerm* t = find_term(cbc, "DRAINS (DRT)", kstp, kper);
        ASSERT_TRUE(drt && t);
        ASSERT_EQ(drt->count, 2);
        EXPECT_EQ(std::tie(drt->entries[0].k, drt->entries[0].i, drt->entries[0].j), std::make_tuple(1, 6, 4));
        EXPECT_EQ(std::tie(drt->entries[1].k, drt->entries[1].i, drt->entries[1].j), std::make_tuple(1, 2, 8));
        expect_group_equals_term(*drt, *t, 8, 6, 2);
    }
}

TEST(LinkFile, FormattedFileHoldsTheSameItemsInTheSameOrder) {
    // Every kind of group (arrays, areal, four- and six-item entries,
    // constant heads), written both ways by the same run's numbers: a
    // free-format reader gets each number back to its type's last bit.
    linkfile::File files[2];
    for (int fmt = 0; fmt < 2; ++fmt) {
        const fs::path dir = copy_case("lmtall", fmt == 0 ? "lmtall_unformatted" : "lmtall_formatted");
        if (fmt == 1) std::ofstream(dir / "model.lmt") << "OUTPUT_FILE_FORMAT FORMATTED\n";
        const RunResult r = run_in(dir, "evt.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        files[fmt] = fmt == 0 ? linkfile::read(dir / "model.FTL") : linkfile::read_formatted(dir / "model.FTL");
    }
    ASSERT_EQ(files[1].groups.size(), 3 * 17u);
    EXPECT_EQ(files[1].header, files[0].header);
    linkfile::expect_same(files[1], files[0], 0.0, 0.0, "formatted against unformatted");
}

TEST(LinkFile, EveryBoundaryGroupEqualsItsPackagesCellByCellTerm) {
    expect_link_equals_budget("evt");
    expect_link_equals_budget("ets");
}

}  // namespace
