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
//    exact for linear fields (see the package's unit tests);
//  - in every model with the package, the budget table's constant-head
//    inflow and outflow are the sums of the saved constant-head cells that
//    gain and that lose: a fixed-head cell's cross terms are booked with
//    the rest of its flow.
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

// The positive and the negative sum of a saved term's cells.
std::pair<double, double> gains_and_losses(const BudgetTerm& t) {
    double gain = 0.0, loss = 0.0;
    for (const float q : t.q) (q >= 0.0f ? gain : loss) += q;
    return {gain, -loss};
}

// Every occurrence of `from` in a file of dir replaced by `to`.
void replace_all(const fs::path& dir, const std::string& file, const std::string& from, const std::string& to) {
    std::string text = read_file(dir / file);
    ASSERT_NE(text.find(from), std::string::npos) << file << " lacks \"" << from << "\"";
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    vesk_test::write_file(dir / file, text);
}

// Recharge of 630 m3/d drained by two fixed-head columns, factor 0.3 at 45
// degrees: every fixed-head cell only takes water, so the table shows no
// constant-head inflow, although the cross terms of some cells run against
// their face flows.
TEST(Anisotropy, FixedHeadCellsThatOnlyDrainBookNoInflow) {
    const RunResult r = run_case("aniso", "strip_a45.nam");
    ASSERT_EQ(r.status, 0) << r.console;
    const auto tables = read_budget_tables(r.dir / "strip_a45.lst");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_NEAR(tables[0].in.at("CONSTANT HEAD"), 0.0, 0.01);
    EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), 630.0, 0.01);
    const auto terms = read_budget_file(r.dir / "strip_a45.cbc");
    const BudgetTerm* chd = find_term(terms, "CONSTANT HEAD", 1, 1);
    ASSERT_TRUE(chd);
    const auto [gain, loss] = gains_and_losses(*chd);
    EXPECT_NEAR(gain, 0.0, 0.01);
    EXPECT_NEAR(loss, 630.0, 0.01);
    // Not a trivial case: each cell's cross terms run against its face flow
    // (conductance 100 m2/d to its neighbour at head h, the fixed head 0),
    // so booked apart they would show as inflow.
    const auto heads = read_heads(r.dir / "strip_a45.hds");
    ASSERT_EQ(heads.size(), 1u);
    for (int row = 2; row <= 4; ++row) {
        for (const int c : {1, 9}) {
            const double faces = 100.0 * (0.0 - heads[0].at(c == 1 ? 2 : 8, row));
            EXPECT_GT(chd->at(c, row) - faces, 50.0) << "column " << c << " row " << row;
            EXPECT_LT(chd->at(c, row), 0.0) << "column " << c << " row " << row;
        }
    }
}

// Over the models with the package, steady and transient, with block-centred
// and layer-property flow, barriers and perched cells: each table's
// constant-head inflow and outflow are the gaining and losing saved cells.
TEST(Anisotropy, ConstantHeadTotalsAreTheSavedCellsGainsAndLosses) {
    struct Case {
        const char* name;
        const char* namfile;
        const char* base;  // of the listing and the budget file
        bool add_budget;   // the case saves no budget of its own
    };
    const Case cases[] = {
        {"aniso", "strip_a45.nam", "strip_a45", false},      {"aniso", "well_a30.nam", "well_a30", false},
        {"aniso", "well_a30_lpf.nam", "well_a30_lpf", false}, {"aniso", "well_a30_hfb.nam", "well_a30_hfb", false},
        {"aniso", "well_a0.nam", "well_a0", false},          {"aniso", "well_a90.nam", "well_a90", false},
        {"aniso", "linear_a30.nam", "linear_a30", false},    {"aniso", "linear_a45.nam", "linear_a45", false},
        {"aniso", "linear_a120.nam", "linear_a120", false},  {"partition/ani", "model.nam", "model", true},
        {"partition/pwt", "pwtani.nam", "pwtani", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.namfile);
        const fs::path dir = copy_case(c.name, std::string("chdsums_") + c.base);
        const std::string cbc = std::string(c.base) + ".cbc";
        if (c.add_budget) {
            edit_file(dir, "model.bcf", "\n0 -", "\n31 -");
            edit_file(dir, c.namfile, "DATA(BINARY) 30", "DATA(BINARY) 31  " + cbc + " REPLACE\nDATA(BINARY) 30");
            replace_all(dir, "model.oc", "  SAVE HEAD\n", "  SAVE HEAD\n  SAVE BUDGET\n");
        }
        const RunResult r = run_in(dir, c.namfile);
        ASSERT_EQ(r.status, 0) << r.console;
        const auto tables = read_budget_tables(dir / (std::string(c.base) + ".lst"));
        const auto terms = read_budget_file(dir / cbc);
        ASSERT_FALSE(tables.empty());
        double moved = 0.0;
        for (const BudgetTable& t : tables) {
            SCOPED_TRACE("step " + std::to_string(t.kstp) + " of period " + std::to_string(t.kper));
            const BudgetTerm* chd = find_term(terms, "CONSTANT HEAD", t.kstp, t.kper);
            ASSERT_TRUE(chd);
            const auto [gain, loss] = gains_and_losses(*chd);
            EXPECT_NEAR(t.in.at("CONSTANT HEAD"), gain, 0.01 + 1e-6 * gain);
            EXPECT_NEAR(t.out.at("CONSTANT HEAD"), loss, 0.01 + 1e-6 * loss);
            moved = std::max(moved, gain + loss);
        }
        EXPECT_GT(moved, 1.0) << "the fixed heads must exchange water";
    }
}

}  // namespace
