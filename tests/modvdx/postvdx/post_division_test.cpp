// Division of drainage and infiltration over the nodes of a unit's profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

#include "post_fixture.hpp"
#include "pvdx_util.hpp"
#include "tvk_data.hpp"
#include "vesk_test_support.hpp"

namespace {

using postvdx::D1;
using postvdx::D2;
using postvdx::I1;

// Ten nodes of 0.1 m in one layer of conductivity 1 m/d, isotropic; the
// water table 0.55 m below the surface (half-way node 6).
struct Column {
    int nc = 10;
    D1 dz{10}, ksat{1}, anis{1};
    I1 lay{10};
    Column() {
        dz.fill(0.1);
        ksat(1) = 1.0;
        anis(1) = 1.0;
        lay.fill(1);
    }
};

// Node parts (mm/d) of the systems of one call.
std::vector<std::vector<double>> divide(const Column& c, double gwl, std::vector<double> spacing,
                                        std::vector<double> flux, std::vector<double> level) {
    const int ns = static_cast<int>(flux.size());
    D1 sp(ns), fl(ns), lv(ns);
    for (int s = 1; s <= ns; ++s) {
        sp(s) = spacing[static_cast<std::size_t>(s - 1)];
        fl(s) = 0.001 * flux[static_cast<std::size_t>(s - 1)];
        lv(s) = level[static_cast<std::size_t>(s - 1)];
    }
    D2 qc(5, c.nc);
    postvdx::DIVDRA(c.nc, ns, c.dz, c.ksat, c.lay, c.anis, gwl, sp, fl, qc, lv, 0.5);
    std::vector<std::vector<double>> out(static_cast<std::size_t>(ns), std::vector<double>(static_cast<std::size_t>(c.nc)));
    for (int s = 1; s <= ns; ++s)
        for (int j = 1; j <= c.nc; ++j) out[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(j - 1)] = 1000.0 * qc(s, j);
    return out;
}

// Parts (mm/d) of FLUX drawn evenly by depth from the nodes of 0.1 m that
// lie between the depths TOP and BOTTOM (m below the surface): what a
// profile of one horizontal conductivity gives a draining system.
std::vector<double> even_parts(int nc, double top, double bottom, double flux) {
    std::vector<double> out(static_cast<std::size_t>(nc), 0.0);
    for (int j = 0; j < nc; ++j) {
        const double a = std::max(top, 0.1 * j), b = std::min(bottom, 0.1 * (j + 1));
        if (b > a) out[static_cast<std::size_t>(j)] = flux * (b - a) / (bottom - top);
    }
    return out;
}

}  // namespace

// A draining system takes its water from the saturated nodes down to the
// bottom of its zone in proportion to their transmissivity: a spacing of
// 10 m reaches the bottom of the profile, one of 1.2 m a quarter of it
// (0.3 m) below the water table. Nodes above the water table give nothing.
TEST(PostDivision, DrainingSystemsDrawFromTheirZones) {
    const Column c;
    struct Case {
        double spacing, flux;
        std::vector<double> parts;  // nodes 1..10, mm/d
    };
    for (const Case& k : {Case{10.0, 0.9, {0, 0, 0, 0, 0, 0.1, 0.2, 0.2, 0.2, 0.2}},
                          Case{1.2, 0.6, {0, 0, 0, 0, 0, 0.1, 0.2, 0.2, 0.1, 0}}}) {
        SCOPED_TRACE(k.spacing);
        const auto q = divide(c, -0.55, {k.spacing}, {k.flux}, {-1.0});
        for (int j = 0; j < 10; ++j) EXPECT_NEAR(q[0][static_cast<std::size_t>(j)], k.parts[static_cast<std::size_t>(j)], 1e-12) << "node " << j + 1;
    }
    // Two systems at once: the deeper zone first, each still adding up to
    // its own flux.
    const auto q = divide(c, -0.55, {1.2, 10.0}, {0.6, 0.9}, {-1.0, -1.0});
    EXPECT_NEAR(std::accumulate(q[0].begin(), q[0].end(), 0.0), 0.6, 1e-12);
    EXPECT_NEAR(std::accumulate(q[1].begin(), q[1].end(), 0.0), 0.9, 1e-12);
    EXPECT_EQ(q[0][9], 0.0) << "the narrow spacing keeps its shallower zone";
}

// The zone of a draining system reaches a quarter of its spacing below the
// water table times the square root of the soil's vertical over its
// horizontal conductivity: four times as conductive horizontally, a spacing
// of 1.2 m reaches 0.15 m below it instead of 0.3 m; four times as
// conductive vertically, 0.6 m, past the bottom of the profile.
TEST(PostDivision, AnisotropyScalesTheDepthOfTheZone) {
    for (const double anis : {4.0, 0.25, 1.0}) {
        SCOPED_TRACE(anis);
        Column c;
        c.anis(1) = anis;
        const double zone = std::min(0.25 * 1.2 * std::sqrt(1.0 / anis), 0.45);
        const auto want = even_parts(10, 0.55, 0.55 + zone, 0.6);
        const auto q = divide(c, -0.55, {1.2}, {0.6}, {-1.0});
        for (int j = 0; j < 10; ++j)
            EXPECT_NEAR(q[0][static_cast<std::size_t>(j)], want[static_cast<std::size_t>(j)], 1e-12) << "node " << j + 1;
    }
}

// Below the deepest zone every system takes the transmissivity of the one
// before it times its own weight sum over the one before it, a weight being
// |flux x spacing| and a sum running from the system to the last one. Two
// systems of 10 m and 8 m draining 0.9 mm/d each: the 8 m system's zone
// holds 7.2 / (9 + 7.2) of the 0.45 m below the water table. Equal spacings
// keep the order of the systems: the first takes the whole profile.
TEST(PostDivision, LaterSystemsTakeTheirShareOfTheTransmissivity) {
    const Column c;
    struct Case {
        std::vector<double> spacing, flux;
    };
    for (const Case& k : {Case{{10.0, 8.0}, {0.9, 0.9}}, Case{{8.0, 8.0}, {0.9, 0.3}}, Case{{8.0, 10.0}, {0.3, 0.9}},
                          Case{{8.0, 8.0}, {0.3, 0.9}}}) {
        SCOPED_TRACE(std::to_string(k.spacing[0]) + " " + std::to_string(k.flux[0]));
        const std::size_t deep = k.spacing[1] > k.spacing[0] ? 1 : 0, other = 1 - deep;
        const double w_deep = k.flux[deep] * k.spacing[deep], w_other = k.flux[other] * k.spacing[other];
        const double t = 0.45 * w_other / (w_other + w_deep);
        const auto want_deep = even_parts(10, 0.55, 1.0, k.flux[deep]);
        const auto want_other = even_parts(10, 0.55, 0.55 + t, k.flux[other]);
        const auto q = divide(c, -0.55, k.spacing, k.flux, {-1.0, -1.0});
        for (std::size_t j = 0; j < 10; ++j) {
            EXPECT_NEAR(q[deep][j], want_deep[j], 1e-12) << "deep zone, node " << j + 1;
            EXPECT_NEAR(q[other][j], want_other[j], 1e-12) << "shallow zone, node " << j + 1;
        }
    }
}

// An infiltrating system's water enters with a density per metre that
// rises linearly from 0 at its water level to a peak at the water table and
// falls linearly to 0 at the bottom of its zone, here half a quarter of its
// 2.4 m spacing (0.3 m) below the water table; each node takes the integral
// of the density over its part. A water level inside the water table's node
// gives that node the whole share above the water table.
TEST(PostDivision, InfiltrationRisesToTheWaterTableAndFallsBelowIt) {
    const Column c;
    for (const double level : {-0.25, -0.52}) {
        SCOPED_TRACE(level);
        const double flux = -0.8, top = -level, gw = 0.55, bottom = gw + 0.5 * 0.25 * 2.4;
        const double peak = 2.0 * flux / (bottom - top);
        // The water entered between the surface and depth z.
        auto entered = [&](double z) {
            if (z <= top) return 0.0;
            if (z <= gw) return peak * (z - top) * (z - top) / (2.0 * (gw - top));
            const double below = std::min(z, bottom);
            return peak * (gw - top) / 2.0 +
                   peak * ((bottom - gw) * (bottom - gw) - (bottom - below) * (bottom - below)) / (2.0 * (bottom - gw));
        };
        const auto q = divide(c, -gw, {2.4}, {flux}, {level});
        for (int j = 0; j < 10; ++j)
            EXPECT_NEAR(q[0][static_cast<std::size_t>(j)], entered(0.1 * (j + 1)) - entered(0.1 * j), 1e-12)
                << "node " << j + 1;
    }
}

// An infiltrating system spreads its water from its level down to the
// bottom of its zone, most of it near the water table; nothing enters above
// its level. A level below the water table counts as at it, and a water
// table below the divided profile puts every flux into its last node:
// every node index stays within the profile.
TEST(PostDivision, InfiltrationAndLevelsOutsideTheProfile) {
    const Column c;
    const auto q = divide(c, -0.55, {10.0}, {-0.8}, {-0.25});
    EXPECT_NEAR(std::accumulate(q[0].begin(), q[0].end(), 0.0), -0.8, 1e-12);
    EXPECT_EQ(q[0][0], 0.0);
    EXPECT_EQ(q[0][1], 0.0);
    EXPECT_LT(q[0][5], q[0][2]) << "largest at the water table";
    for (int j = 2; j < 10; ++j) EXPECT_LE(q[0][static_cast<std::size_t>(j)], 0.0);

    const auto deep = divide(c, -0.55, {10.0}, {-0.8}, {-0.8});
    EXPECT_NEAR(std::accumulate(deep[0].begin(), deep[0].end(), 0.0), -0.8, 1e-12);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(deep[0][static_cast<std::size_t>(j)], 0.0) << "node " << j + 1;

    const auto below = divide(c, -1.4, {10.0, 10.0}, {0.9, -0.3}, {-1.0, -0.2});
    for (int s = 0; s < 2; ++s) {
        for (int j = 0; j < 9; ++j) EXPECT_EQ(below[static_cast<std::size_t>(s)][static_cast<std::size_t>(j)], 0.0);
    }
    EXPECT_NEAR(below[0][9], 0.9, 1e-12);
    EXPECT_NEAR(below[1][9], -0.3, 1e-12);
}

// Units are divided one after the other: a division gives the same parts
// whatever division came before it, a longer profile with more systems,
// infiltrating ones among them, or a shorter one.
TEST(PostDivision, EachDivisionIsItsOwnWhateverCameBefore) {
    struct Call {
        const char* what;
        int nc;
        double gwl;
        std::vector<double> spacing, flux, level;
    };
    const std::vector<Call> calls{
        {"two draining systems", 10, -0.55, {1.2, 10.0}, {0.6, 0.9}, {-1.0, -1.0}},
        {"a narrow draining system", 10, -0.55, {1.2}, {0.6}, {-1.0}},
        {"three infiltrating, a longer profile", 14, -0.35, {3.0, 25.0, 8.0}, {-0.4, -0.9, -0.2}, {-0.1, -0.2, -0.3}},
        {"draining and infiltrating", 10, -0.45, {6.0, 20.0}, {0.5, -0.7}, {-1.0, -0.15}},
        {"a short profile", 4, -0.15, {4.0}, {0.3}, {-1.0}},
    };
    auto run = [](const Call& k) {
        Column c;
        c.nc = k.nc;
        c.dz = D1(k.nc);
        c.dz.fill(0.1);
        c.lay = I1(k.nc);
        c.lay.fill(1);
        return divide(c, k.gwl, k.spacing, k.flux, k.level);
    };
    std::vector<std::vector<std::vector<double>>> first;
    for (const Call& k : calls) first.push_back(run(k));
    // Every call after every other, each way round.
    for (std::size_t a = 0; a < calls.size(); ++a)
        for (std::size_t b = 0; b < calls.size(); ++b) {
            if (a == b) continue;
            run(calls[a]);
            const auto again = run(calls[b]);
            for (std::size_t s = 0; s < again.size(); ++s)
                for (std::size_t j = 0; j < again[s].size(); ++j)
                    EXPECT_EQ(again[s][j], first[b][s][j])
                        << calls[b].what << " after " << calls[a].what << ": system " << s + 1 << " node " << j + 1;
        }
}

// The drainage amounts keep a place of their own for every unit, system and
// node, whatever the shape: an amount added to one never reaches another.
TEST(PostDivision, EveryUnitSystemAndNodeHasAnAmountOfItsOwn) {
    for (const auto& [units, nodes] : {std::pair{1, 1}, {3, 4}, {4, 3}, {2, 7}}) {
        SCOPED_TRACE(std::to_string(units) + " units, " + std::to_string(nodes) + " nodes");
        postvdx::UnitDrainage q;
        q.allocate(units, postvdx::kNSys, nodes);
        auto value = [](int i, int s, int c) { return 100.0 * i + 10.0 * s + c; };
        for (int i = 1; i <= units; ++i)
            for (int s = 1; s <= postvdx::kNSys; ++s)
                for (int c = 1; c <= nodes; ++c) q(i, s, c) += value(i, s, c);
        int wrong = 0;
        for (int i = 1; i <= units; ++i)
            for (int s = 1; s <= postvdx::kNSys; ++s)
                for (int c = 1; c <= nodes; ++c) wrong += q(i, s, c) != value(i, s, c) ? 1 : 0;
        EXPECT_EQ(wrong, 0);
        q.fill(0.0);
        EXPECT_EQ(q(units, postvdx::kNSys, nodes), 0.0);
    }
}

namespace {

// One unit of the model (number 3, local 1) with a post-processor profile of
// ten nodes of 0.1 m in one layer of 1 m/d, and its drainage systems.
class PostDivisionUnit : public PostDir {
protected:
    PostDivisionUnit() {
        auto& v = vdx::tvkvar();
        v.NUK = v.NXK = 1;
        v.NXKREC = 3;
        v.KMAP.allocate(3);
        v.KMAP.fill(0);
        v.KMAP(3) = 1;
        v.EK.allocate(1);
        v.EK(1) = 3;
        v.DRNVOLOUT.allocate(1, 5, 2);
        v.DRNVOLIN.allocate(1, 5, 2);
        auto& x = vdx::vdx1var();
        x.ISOILSV.allocate(1);
        x.ISOILSV(1) = 1;
        x.AREASV.allocate(1);
        x.AREASV(1) = 10000.0f;
        x.DPGWSV.allocate(1);
        x.DPGWSV(1) = 0.55f;
        x.SURFLSV.allocate(1);
        x.SURFLSV(1) = 5.0f;
        vdx::tvkctrl().DTGW = 0.5;
        auto& p = postvdx::postvdxvar();
        auto& sel = postvdx::pvdxselect();
        p.NUKP = 1;
        p.NNODE = 10;
        p.NCP = 1;
        p.NSOILU = 1;
        p.MXLP = 1;
        sel.NSVATMAX_P = 3;
        sel.EM.allocate(1);
        sel.EM(1) = 3;
        sel.ME.allocate(3);
        sel.ME.fill(0);
        sel.ME(3) = 1;
        sel.MISON.allocate(1);
        sel.MISON(1) = 1;
        p.DZNODE.allocate(10);
        p.DZNODE.fill(0.1f);
        p.NLAYSOIL.allocate(1);
        p.NLAYSOIL(1) = 1;
        p.FACLAY.allocate(1, 1);
        p.FACLAY(1, 1) = 1.0f;
        p.SPAR4LAY.allocate(1, 1);
        p.SPAR4LAY(1, 1) = 0.5;
        int ierr = 0;
        postvdx::POSTVDX1AL(ierr);
        EXPECT_EQ(ierr, 0);
        p.LAYNODE.fill(1);
        p.KSATFAC_M(1) = 2.0f;
        p.NUSY_M(1) = 5;
        p.DDRA_M.fill(-9999.0f);
        p.LDRA_M.fill(-9999.0f);
        p.DDRA_M(1, 1) = 1.0f;
        p.LDRA_M(1, 1) = 10.0f;
        p.DQSAT_M(1) = 1.0f;
        p.NODE_QSAT_M(1) = 11;
        postvdx::pvdxdriver().SETUP = true;
    }
};

}  // namespace

// The flow model's drainage of the step (m3/d over the unit's area, drained
// water negative) is divided over the nodes and added, times the step
// length, to the unit's accumulator; a system with flux but no
// DLdra_svat.inp record is reported in the model's log.
TEST_F(PostDivisionUnit, StepsAddTheirPartsToTheAccumulator) {
    auto& v = vdx::tvkvar();
    v.DRNVOLOUT(1, 1, 1) = -0.0009 * 10000.0;  // 0.9 mm/d drained by system 1
    v.DRNVOLOUT(1, 2, 1) = -0.0006 * 10000.0;  // and 0.6 mm/d by system 2, unrecorded
    postvdx::VDX2POSTVDXDIVDRA();
    postvdx::VDX2POSTVDXDIVDRA();
    const auto& p = postvdx::postvdxvar();
    const double part[10] = {0, 0, 0, 0, 0, 0.1, 0.2, 0.2, 0.2, 0.2};
    for (int j = 1; j <= 10; ++j)
        EXPECT_NEAR(p.QDRAAGG_M(1, 1, j), 2 * 0.5 * 0.001 * part[j - 1], 1e-9) << "node " << j;
    double sys2 = 0.0;
    for (int j = 1; j <= 10; ++j) sys2 += p.QDRAAGG_M(1, 2, j);
    EXPECT_NEAR(sys2, 2 * 0.5 * 0.0006, 1e-9);
    const std::string text = log();
    const std::string line = "Error DLdra: k=         1 sy=     2Ddra=  -9999.000 Fluxdr(sy)=   0.6000000E-03\n";
    const std::size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(line, first + 1), std::string::npos) << "once per step";
    // A unit that is not processed gets nothing.
    postvdx::pvdxselect().MISON(1) = 0;
    postvdx::VDX2POSTVDXDIVDRA();
    EXPECT_NEAR(p.QDRAAGG_M(1, 1, 6), 0.0001, 1e-9);
}

// A drain spacing below 1 m counts as 1 m: the zone of a spacing of 0.4 m
// reaches a quarter of 1 m below the water table, as that of 1 m does.
TEST_F(PostDivisionUnit, ASpacingBelowOneMetreCountsAsOne) {
    auto& v = vdx::tvkvar();
    auto& p = postvdx::postvdxvar();
    for (const float spacing : {0.4f, 1.0f, 1.6f}) {
        SCOPED_TRACE(spacing);
        p.QDRAAGG_M.fill(0.0);
        p.LDRA_M(1, 1) = spacing;
        v.DRNVOLOUT(1, 1, 1) = -0.0009 * 10000.0;  // 0.9 mm/d over a step of 0.5 d
        postvdx::VDX2POSTVDXDIVDRA();
        const double zone = 0.25 * std::max(spacing, 1.0f);
        const auto want = even_parts(10, 0.55, 0.55 + zone, 0.5 * 0.0009);
        for (int j = 1; j <= 10; ++j)
            EXPECT_NEAR(p.QDRAAGG_M(1, 1, j), want[static_cast<std::size_t>(j - 1)], 1e-9) << "node " << j;
    }
}

// The unit's balance takes back, as rates per node, what the steps added
// since it last did and leaves +0 behind. After steps without drainage it
// gives +0 rates; drainage added again, or an amount written by index,
// reaches the next balance all the same.
TEST_F(PostDivisionUnit, TheBalanceTakesBackWhatWasAddedSinceTheLastOne) {
    auto& v = vdx::tvkvar();
    auto& p = postvdx::postvdxvar();
    const auto& st = postvdx::pvdxstep();
    const postvdx::UnitDrainage& amounts = p.QDRAAGG_M;
    postvdx::pvdxdriver().DT = 2.0f;
    p.DZAGG.allocate({0, 1});
    p.DZAGG(1) = 1.0f;
    auto balance = [&](bool drained, const char* what) {
        SCOPED_TRACE(what);
        std::array<std::array<double, 10>, postvdx::kNSys> want{};
        double total = 0.0;
        for (int s = 1; s <= postvdx::kNSys; ++s)
            for (int j = 1; j <= 10; ++j) {
                const double a = amounts(1, s, j);
                want[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(j - 1)] = a / 2.0f;
                total += std::fabs(a);
            }
        EXPECT_EQ(total > 0.0, drained);
        postvdx::detail::unit_drainage_and_balance(1);
        double sum = 0.0;
        for (int j = 1; j <= 10; ++j)
            for (int s = 1; s <= postvdx::kNSys; ++s) {
                const double rate = p.QDRNODE_P(s, j);
                EXPECT_EQ(rate, want[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(j - 1)]) << s << " " << j;
                EXPECT_FALSE(std::signbit(rate)) << s << " " << j;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(amounts(1, s, j)), 0u) << s << " " << j;
                sum += rate;
            }
        EXPECT_NEAR(st.FLDTOT, sum, 1e-12);
    };
    // Drainage (mm/d) of systems 1 and 2.
    auto step = [&](double mm, double mm2 = 0.0) {
        v.DRNVOLOUT(1, 1, 1) = -0.001 * mm * 10000.0;
        v.DRNVOLOUT(1, 2, 1) = -0.001 * mm2 * 10000.0;
        postvdx::VDX2POSTVDXDIVDRA();
    };
    step(0.9);
    step(0.9);
    balance(true, "two steps of drainage");
    step(0.0);
    balance(false, "a step without drainage");
    balance(false, "no step");
    step(1.0e-8);
    balance(false, "a flux too small to divide");
    step(0.6);
    balance(true, "drainage again");
    step(0.0, 0.6);
    balance(true, "drainage of the second system only");
    p.QDRAAGG_M(1, 2, 7) = 0.004;
    balance(true, "an amount written by index");
}

// The flux sweeps take each balance's drainage: the per-system sums over a
// compartment are those of its nodes' rates, +0 after a step without
// drainage (the boundary fluxes then those of the water alone), and
// drainage after such a step reaches them again.
TEST_F(PostDivisionUnit, FluxSumsTakeEachBalancesDrainage) {
    auto& v = vdx::tvkvar();
    auto& p = postvdx::postvdxvar();
    auto& st = postvdx::pvdxstep();
    postvdx::pvdxdriver().DT = 2.0f;
    p.DZAGG.allocate({0, 1});
    p.DZAGG(1) = 1.0f;
    p.NODEAGGLIM(1, 1) = 1;
    p.NODEAGGLIM(1, 2) = 10;
    p.QROTNODE.fill(0.0);
    p.THETAAGG(1, 1) = p.THETAOLDAGG(1, 1) = 0.3;
    p.NODEAGG_QSAT_M(1) = 2;
    st.FLABHY = 0.001f;
    st.FLEVSO = 0.0f;
    auto step = [&](double mm, const char* what) {
        SCOPED_TRACE(what);
        v.DRNVOLOUT(1, 1, 1) = -0.001 * mm * 10000.0;
        postvdx::VDX2POSTVDXDIVDRA();
        postvdx::detail::unit_drainage_and_balance(1);
        double nodes = 0.0;
        for (int j = 1; j <= 10; ++j) nodes += p.QDRNODE_P(1, j);
        EXPECT_EQ(nodes != 0.0, mm != 0.0);
        postvdx::detail::unit_fluxes(1);
        EXPECT_EQ(p.SUMQDRA(1, 1), nodes);
        for (int s = 2; s <= postvdx::kNSys; ++s) EXPECT_EQ(std::bit_cast<std::uint64_t>(p.SUMQDRA(s, 1)), 0u) << s;
        if (mm == 0.0) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(p.SUMQDRA(1, 1)), 0u);
        }
        EXPECT_DOUBLE_EQ(p.SUMQ(1), static_cast<double>(st.FLABHY) - nodes);
    };
    step(0.9, "drainage");
    step(0.0, "a step without drainage");
    step(0.6, "drainage again");
}
