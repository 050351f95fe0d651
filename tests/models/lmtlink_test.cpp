// The transport link file read back record by record (the markers checked):
// a one-dimensional strip between two constant heads whose face flows are
// T*W*dh/L, then a well that splits them; and the link input's defaults,
// keywords, warning and refusal.
#include <cstring>
#include <fstream>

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
    const fs::path dir = scratch("lmtlink_" + tag);
    for (const auto& e : fs::directory_iterator(cases_dir() / "lmtlink")) fs::copy(e.path(), dir / e.path().filename());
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
