// One steady model of 6 x 6 cells of 10 m with its lower-left corner at
// (1000, 2000), given twice: with every array inside its input file and a
// river list, and with every array from a raster (a coarser top, an offset
// finer conductivity, integer IBOUND, starting heads with an operator) and
// the river reaches derived from rasters. Both give the same heads; the
// raster run writes its heads as a raster, which holds the same values.
#include <cstring>
#include <limits>

#include "model_case.hpp"

namespace {

using namespace modeltest;

// A raster file in the 4-byte form: header word, counts, extent, value
// range, no-data, the equidistance flags, cell sizes and the values from
// the north row.
void write_vgf(const fs::path& p, int ncol, int nrow, double dx, double dy, double x0, double y0,
               const std::vector<float>& v, float nodata) {
    std::string b;
    const auto put_i = [&](std::int32_t x) { b.append(reinterpret_cast<const char*>(&x), 4); };
    const auto put_f = [&](float x) { b.append(reinterpret_cast<const char*>(&x), 4); };
    float vmin = 1e30f;
    float vmax = -1e30f;
    for (float x : v) {
        if (x == nodata) continue;
        vmin = std::min(vmin, x);
        vmax = std::max(vmax, x);
    }
    put_i(1271);
    put_i(ncol);
    put_i(nrow);
    put_f(static_cast<float>(x0));
    put_f(static_cast<float>(x0 + ncol * dx));
    put_f(static_cast<float>(y0));
    put_f(static_cast<float>(y0 + nrow * dy));
    put_f(vmin);
    put_f(vmax);
    put_f(nodata);
    b.append(std::string("\0\0\0\0", 4));
    put_f(static_cast<float>(dx));
    put_f(static_cast<float>(dy));
    for (float x : v) put_f(x);
    vesk_test::write_file(p, b);
}

// A raster on the model's own cells from f(col, row).
template <class F>
void model_vgf(const fs::path& p, F f, float nodata = -9999.0f) {
    std::vector<float> v;
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) v.push_back(f(j, i));
    write_vgf(p, 6, 6, 10.0, 10.0, 1000.0, 2000.0, v, nodata);
}

struct Raster {
    int ncol = 0, nrow = 0;
    float nodata = 0;
    std::vector<float> v;
};

Raster read_vgf(const fs::path& p) {
    const std::string b = read_file(p);
    Raster r;
    EXPECT_GE(b.size(), 56u) << p;
    if (b.size() < 56) return r;
    EXPECT_EQ(item<std::int32_t>(b, 0), 1271);
    r.ncol = item<std::int32_t>(b, 4);
    r.nrow = item<std::int32_t>(b, 8);
    r.nodata = item<float>(b, 36);
    const std::size_t at = 11 * 4 + 2 * 4;
    r.v.resize(static_cast<std::size_t>(r.ncol * r.nrow));
    if (b.size() >= at + r.v.size() * 4) std::memcpy(r.v.data(), b.data() + at, r.v.size() * 4);
    return r;
}

TEST(RasterInput, ModelFromRastersMatchesTheSameModelGivenInside) {
    const fs::path dir = copy_case("rasters", "rasters");
    // Top 12 m in the northern three rows, 11 m in the others: one column of
    // two 30 m rows.
    write_vgf(dir / "top.vgf", 1, 2, 60.0, 30.0, 1000.0, 2000.0, {12.0f, 11.0f}, -9999.0f);
    model_vgf(dir / "bot.vgf", [](int, int) { return 7.0f; });
    model_vgf(dir / "ibound.vgf", [](int j, int i) { return j == 1 ? -1.0f : (j == 6 && i == 6 ? 0.0f : 1.0f); });
    model_vgf(dir / "strt.vgf", [](int j, int) { return j == 1 ? 5.0f : 2.5f; });
    // 5 m cells shifted 5 m south-west of the grid, all 2.
    write_vgf(dir / "hk.vgf", 14, 14, 5.0, 5.0, 995.0, 1995.0, std::vector<float>(196, 2.0f), -9999.0f);
    model_vgf(dir / "rivcond.vgf", [](int j, int i) { return j == 5 && i >= 2 && i <= 4 ? 5.0f : -1.0f; }, -1.0f);
    model_vgf(dir / "rivbot.vgf", [](int, int) { return 3.0f; });
    model_vgf(dir / "rivstage.vgf", [](int, int) { return 8.0f; });

    const RunResult in = run_in(dir, "internal.nam");
    ASSERT_EQ(in.status, 0) << in.console;
    const RunResult rs = run_in(dir, "raster.nam");
    ASSERT_EQ(rs.status, 0) << rs.console << rs.text("raster.lst");

    const std::string lst = rs.text("raster.lst");
    EXPECT_EQ(count_of(lst, " FILE IDENTIFIED AS VGF"), 8u);
    EXPECT_NE(lst.find("DATA IDENTIFIED AS GCD"), std::string::npos);
    EXPECT_NE(lst.find("      3 RIVER REACHES"), std::string::npos) << lst;

    const std::vector<HeadLayer> h = read_heads(dir / "internal.hds");
    ASSERT_EQ(h.size(), 1u);
    const Raster r = read_vgf(dir / "results" / "head" / "head_steady-state_l1.vgf");
    ASSERT_EQ(r.ncol, 6);
    ASSERT_EQ(r.nrow, 6);
    ASSERT_EQ(r.v.size(), h[0].h.size());
    for (std::size_t n = 0; n < r.v.size(); ++n) EXPECT_EQ(r.v[n], h[0].h[n]) << "cell " << n;
    // The heads lie between the river stage and the fixed head, so the
    // river drains the aquifer; the inactive cell is no-flow.
    EXPECT_EQ(h[0].at(6, 6), -999.0f);
    EXPECT_GT(h[0].at(3, 3), 4.0f);
    EXPECT_LT(h[0].at(3, 3), 10.0f);
    EXPECT_EQ(r.nodata, -999.0f);

    // Flow terms: the raster of each is named from the list of names; face
    // flows are written with the opposite sign, inactive cells as no-flow.
    const std::vector<BudgetTerm> terms = read_budget_file(dir / "internal.cbc");
    struct Term {
        std::string label, name;
        float sign;
    };
    for (const Term& t : {Term{"CONSTANT HEAD", "chd", 1.0f}, Term{"FLOW RIGHT FACE", "frf", -1.0f},
                          Term{"FLOW FRONT FACE", "fff", -1.0f}}) {
        const BudgetTerm* b = find_term(terms, t.label, 1, 1);
        ASSERT_NE(b, nullptr) << t.label;
        const Raster q = read_vgf(dir / "results" / t.name / (t.name + "_steady-state_l1.vgf"));
        ASSERT_EQ(q.v.size(), b->q.size()) << t.label;
        for (std::size_t n = 0; n < q.v.size(); ++n) {
            const float want = n == 35 ? -999.0f : t.sign * b->q[n];
            EXPECT_EQ(q.v[n], want) << t.label << " cell " << n;
        }
    }
    EXPECT_NE(lst.find("INFO. Sign of cbc-flux FLOW RIGHT FACE is swapped!"), std::string::npos);
}

// The rasters of the model above laid out in a scratch folder, ready to
// run raster.nam.
fs::path raster_case(const std::string& tag) {
    const fs::path dir = copy_case("rasters", tag);
    write_vgf(dir / "top.vgf", 1, 2, 60.0, 30.0, 1000.0, 2000.0, {12.0f, 11.0f}, -9999.0f);
    model_vgf(dir / "bot.vgf", [](int, int) { return 7.0f; });
    model_vgf(dir / "ibound.vgf", [](int j, int) { return j == 1 ? -1.0f : 1.0f; });
    model_vgf(dir / "strt.vgf", [](int j, int) { return j == 1 ? 5.0f : 2.5f; });
    write_vgf(dir / "hk.vgf", 14, 14, 5.0, 5.0, 995.0, 1995.0, std::vector<float>(196, 2.0f), -9999.0f);
    model_vgf(dir / "rivcond.vgf", [](int j, int i) { return j == 5 && i >= 2 && i <= 4 ? 5.0f : -1.0f; }, -1.0f);
    model_vgf(dir / "rivbot.vgf", [](int, int) { return 3.0f; });
    model_vgf(dir / "rivstage.vgf", [](int, int) { return 8.0f; });
    return dir;
}

// An IBOUND cell no integer holds once became the most negative integer, a
// constant-head cell, and the run ended normally with other heads. Such a
// cell, and an operator of the control record that no integer holds, stop
// the run naming the file (and the cell).
TEST(RasterInput, IntegerArrayValuesNoIntegerHoldsStopTheRun) {
    struct Case {
        float cell;             // IBOUND at column 3, row 2
        const char* opword;     // in the constant's place of the IBOUND record
        int status;
        std::string says;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases{
        {3e38f, "1", 99, " Error: ibound.vgf: the value 3e+38 at column 3, row 2 of the model grid"},
        {-3e38f, "1", 99, " Error: ibound.vgf: the value -3e+38 at column 3, row 2 of the model grid"},
        // A value that is no number at all is refused where the raster is
        // read, naming the raster's own cell.
        {-inf, "1", 1, "ibound.vgf at column 3, row 2 is -Inf: every value of a raster must be a number"},
        {std::numeric_limits<float>::quiet_NaN(), "1", 1, "ibound.vgf at column 3, row 2 is NaN"},
        {1.0f, "FCT=1E10", 1, "cannot convert fct/imp/pow/div FCT=1E10 of file ibound.vgf to integers"},
        {1.0f, "IMP=-3e9", 1, "cannot convert fct/imp/pow/div IMP=-3E9 of file ibound.vgf to integers"},
        // A product beyond the integers names the file too.
        {2.0f, "FCT=2000000000", 99, "makes an integer array value 4000000000 of file ibound.vgf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const fs::path dir = raster_case("rasters_damaged");
        model_vgf(dir / "ibound.vgf", [&](int j, int i) { return j == 1 ? -1.0f : (j == 3 && i == 2 ? c.cell : 1.0f); });
        std::string bas = read_file(dir / "raster.bas");
        bas.replace(bas.find("ibound.vgf 1 "), 13, std::string("ibound.vgf ") + c.opword + " ");
        vesk_test::write_file(dir / "raster.bas", bas);
        const RunResult r = run_in(dir, "raster.nam");
        EXPECT_EQ(r.status, c.status) << r.console;  // -1 would be a signal
        EXPECT_NE(r.console.find(c.says), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos) << r.console;
    }
}

// A raster unit writes only the layers output control names for it. "SAVE
// HEAD" and "SAVE BUDGET u" without layer numbers name none: no raster is
// written, and the listing says so once per unit, however many steps ask.
TEST(RasterOutput, AUnitWithoutLayersWritesNoRastersAndTheListingSaysSoOnce) {
    struct Case {
        std::string what, head_line, budget_line;
        bool written;
    };
    const std::vector<Case> cases = {
        {"no layer numbers", "SAVE HEAD", "SAVE BUDGET 31", false},
        {"layer 1 named", "SAVE HEAD 1", "SAVE BUDGET 31 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = copy_case("rasters", "rasterout");
        // The internal model over two steady steps, both saving.
        std::string dis = vesk_test::read_file(dir / "internal.dis");
        dis.replace(dis.rfind("1.0 1 1.0 SS"), 12, "1.0 2 1.0 SS");
        vesk_test::write_file(dir / "two.dis", dis);
        std::string oc = "HEAD SAVE UNIT 30\n";
        for (int step = 1; step <= 2; ++step) {
            oc += "PERIOD 1 STEP " + std::to_string(step) + "\n  " + c.head_line + "\n  " + c.budget_line + "\n";
        }
        vesk_test::write_file(dir / "two.oc", oc);
        vesk_test::write_file(dir / "two.nam",
                              "LIST 7 two.lst\nBAS6 8 internal.bas\nDIS 9 two.dis\nMET 14 model.met\n"
                              "LPF 10 internal.lpf\nRIV 15 internal.riv\nPCG 12 model.pcg\nOC 13 two.oc\n"
                              "DATA(BINARYVGF) 30 head\nDATA(BINARYVGF) 31 'sto chd frf fff'\n");
        const RunResult r = run_in(dir, "two.nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string lst = r.text("two.lst");
        const std::string head_warning = " WARNING. UNIT 30 (DATA(BINARYVGF) head) WRITES NO RASTERS";
        const std::string budget_warning = " WARNING. UNIT 31 (DATA(BINARYVGF) sto chd frf fff) WRITES NO RASTERS";
        EXPECT_EQ(count_of(lst, head_warning), c.written ? 0u : 1u) << lst;
        EXPECT_EQ(count_of(lst, budget_warning), c.written ? 0u : 1u) << lst;
        EXPECT_EQ(fs::exists(dir / "results" / "head" / "head_steady-state_l1.vgf"), c.written);
        EXPECT_EQ(fs::exists(dir / "results" / "frf" / "frf_steady-state_l1.vgf"), c.written);
    }
}

}  // namespace
