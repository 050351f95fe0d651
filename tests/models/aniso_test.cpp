// Horizontal anisotropy at an angle, 9 x 9 cells of 100 m, transmissivity
// 100 m2/d, the grid corners left out as the package requires:
//  - angles 0 and 90 degrees with factor 0.5 give the heads of the
//    five-point model (up to the rounding of the angle, about 1e-5 of the
//    drawdown) whose transmissivities along rows and columns are the
//    tensor's (a flow package with the matching ratio between them);
//  - at 30 degrees, with two wells and recharge, the run converges, the
//    budget closes and the saved face flows of every cell, anisotropic parts
//    included, add up to its well and recharge terms; the constant-head
//    flows, and the constant-head flow observation, take up the rest;
//  - a linear head field set on constant-head edges is kept in the interior
//    at any angle, up to the deviation that the left-out grid corners cause
//    (the cells diagonal to them lose that coupling); the scheme itself is
//    exact for linear fields (see the package's unit tests).
#include "model_case.hpp"

namespace {

using namespace modeltest;

constexpr int kAnisoN = 9;

TEST(Anisotropy, AnglesAlongTheGridGiveTheFivePointModel) {
    const struct {
        const char* ani;
        const char* five_point;
    } pairs[] = {{"well_a0", "well_ref_trpy2"}, {"well_a90", "well_ref_trpy05"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.ani);
        // Both runs share the test's scratch folder: each result is read
        // before the next run.
        const RunResult a = run_case("aniso", std::string(p.ani) + ".nam");
        ASSERT_EQ(a.status, 0) << a.console;
        const auto ha = read_heads(a.dir / (std::string(p.ani) + ".hds"));
        const RunResult f = run_case("aniso", std::string(p.five_point) + ".nam");
        ASSERT_EQ(f.status, 0) << f.console;
        const auto hf = read_heads(f.dir / (std::string(p.five_point) + ".hds"));
        ASSERT_EQ(ha.size(), 1u);
        ASSERT_EQ(hf.size(), 1u);
        double spread = 0.0;
        for (int r = 1; r <= kAnisoN; ++r) {
            for (int c = 1; c <= kAnisoN; ++c) {
                if ((c == 1 || c == kAnisoN) && (r == 1 || r == kAnisoN)) continue;
                EXPECT_NEAR(ha[0].at(c, r), hf[0].at(c, r), 1e-4 + 1e-5 * std::fabs(hf[0].at(c, r))) << c << "," << r;
                spread = std::max(spread, static_cast<double>(std::fabs(hf[0].at(c, r))));
            }
        }
        EXPECT_GT(spread, 1.0) << "the wells must draw the heads away from the boundary";
    }
}

TEST(Anisotropy, FaceFlowsOfEveryCellAddUpToItsBoundaryTerms) {
    const RunResult r = run_case("aniso", "well_a30.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = read_budget_tables(r.dir / "well_a30.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
    EXPECT_GT(tables[0].in.at("CONSTANT HEAD"), 1000.0);

    const auto terms = read_budget_file(r.dir / "well_a30.cbc");
    const BudgetTerm* right = find_term(terms, "FLOW RIGHT FACE", 1, 1);
    const BudgetTerm* front = find_term(terms, "FLOW FRONT FACE", 1, 1);
    const BudgetTerm* wells = find_term(terms, "WELLS", 1, 1);
    const BudgetTerm* rch = find_term(terms, "RECHARGE", 1, 1);
    const BudgetTerm* chd = find_term(terms, "CONSTANT HEAD", 1, 1);
    ASSERT_TRUE(right && front && wells && rch && chd);
    const auto net_outflow = [&](int c, int row) {
        double q = right->at(c, row) + front->at(c, row);
        if (c > 1) q -= right->at(c - 1, row);
        if (row > 1) q -= front->at(c, row - 1);
        return q;
    };
    // The five-point flows alone would leave the cross-term part out: the
    // saved flows must hold it, or the cells near the wells do not balance.
    double chd_sum = 0.0;
    for (int row = 1; row <= kAnisoN; ++row) {
        for (int c = 1; c <= kAnisoN; ++c) {
            if ((c == 1 || c == kAnisoN) && (row == 1 || row == kAnisoN)) continue;
            if (c == 1) {
                // Constant head: what leaves through the faces comes from the
                // boundary (plus the recharge it receives).
                EXPECT_NEAR(chd->at(c, row), net_outflow(c, row) - rch->at(c, row), 1e-2) << "row " << row;
                chd_sum += chd->at(c, row);
                continue;
            }
            const double sources = wells->at(c, row) + rch->at(c, row);
            EXPECT_NEAR(net_outflow(c, row), sources, 1e-2) << c << "," << row;
        }
    }
    EXPECT_NEAR(chd_sum, tables[0].in.at("CONSTANT HEAD") - tables[0].out.at("CONSTANT HEAD"), 1e-2);
    // The constant-head flow observation of the column holds the
    // anisotropic exchange too: it is the budget term of its cells.
    std::istringstream sav(r.text("west.sav"));
    double sim = 0.0;
    ASSERT_TRUE(sav >> sim);
    EXPECT_NEAR(sim, chd_sum, 1e-5 * std::fabs(chd_sum));
}

TEST(Anisotropy, ALinearHeadFieldIsKeptAtAnyAngle) {
    for (const char* a : {"a30", "a45", "a120"}) {
        SCOPED_TRACE(a);
        const std::string name = std::string("linear_") + a;
        const RunResult r = run_case("aniso", name + ".nam");
        ASSERT_EQ(r.status, 0) << r.console;
        const auto h = read_heads(r.dir / (name + ".hds"));
        ASSERT_EQ(h.size(), 1u);
        const auto field = [](int c, int row) {
            return 20.0 + 0.01 * (50.0 + 100.0 * (c - 1)) - 0.005 * ((kAnisoN - row) * 100.0 + 50.0);
        };
        double centre = 0.0;
        double worst = 0.0;
        for (int row = 2; row < kAnisoN; ++row) {
            for (int c = 2; c < kAnisoN; ++c) {
                const double e = std::fabs(h[0].at(c, row) - field(c, row));
                worst = std::max(worst, e);
                if (row >= 4 && row <= 6 && c >= 4 && c <= 6) centre = std::max(centre, e);
            }
        }
        EXPECT_LT(centre, 0.02);
        EXPECT_LT(worst, 0.15);
    }
}

TEST(Anisotropy, TheLayerPropertyFlowPackageCarriesTheSameCrossTerms) {
    // The same aquifer described by conductivity and thickness: the heads
    // and the saved face and constant-head flows, cross terms included, are
    // those of the block-centred description.
    const RunResult b = run_case("aniso", "well_a30.nam");
    ASSERT_EQ(b.status, 0) << b.console;
    const auto hb = read_heads(b.dir / "well_a30.hds");
    const auto tb = read_budget_file(b.dir / "well_a30.cbc");
    const RunResult l = run_case("aniso", "well_a30_lpf.nam");
    ASSERT_EQ(l.status, 0) << l.console;
    const auto hl = read_heads(l.dir / "well_a30_lpf.hds");
    const auto tl = read_budget_file(l.dir / "well_a30_lpf.cbc");
    ASSERT_EQ(hb.size(), 1u);
    ASSERT_EQ(hl.size(), 1u);
    for (const char* term : {"FLOW RIGHT FACE", "FLOW FRONT FACE", "CONSTANT HEAD"}) {
        SCOPED_TRACE(term);
        const BudgetTerm* x = find_term(tb, term, 1, 1);
        const BudgetTerm* y = find_term(tl, term, 1, 1);
        ASSERT_TRUE(x && y);
        for (int row = 1; row <= kAnisoN; ++row) {
            for (int c = 1; c <= kAnisoN; ++c) {
                EXPECT_NEAR(y->at(c, row), x->at(c, row), 1e-2 + 1e-4 * std::fabs(x->at(c, row))) << c << "," << row;
                EXPECT_NEAR(hl[0].at(c, row), hb[0].at(c, row), 1e-3) << c << "," << row;
            }
        }
    }
}

TEST(Anisotropy, CellsAroundABarrierBecomeIsotropic) {
    // A barrier between columns 4 and 5 of row 5: rows 4 to 6, columns 3 to
    // 6 lose their anisotropy, so no cross term carries water past it.
    const RunResult r = run_case("aniso", "well_a30_hfb.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string line = "ANI check for HFB: 12 cells transfered into isotropic conditions";
    EXPECT_NE(r.text("well_a30_hfb.lst").find("\n" + line + "\n"), std::string::npos);
    EXPECT_NE(r.console.find(line), std::string::npos);
    const auto tables = read_budget_tables(r.dir / "well_a30_hfb.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_LT(std::fabs(tables[0].discrepancy()), 0.001);
}

}  // namespace
