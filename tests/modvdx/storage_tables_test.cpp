// Storage and sigma tables read from the bulk records of a small database.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lusetb.hpp"
#include "soil_db_writer.hpp"
#include "unsatb.hpp"
#include "vdx1dfunsa.hpp"
#include "vdx1stor.hpp"
#include "vdx1var.hpp"
#include "vdx_fixture.hpp"

namespace {

class Storage : public VdxDir {
protected:
    Storage() {
        vdx::unsatb() = vdx::UNSATB_T{};
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        vdx::lusetb() = vdx::LUSETB_T{};
    }
    ~Storage() override {
        vdx::unsatb() = vdx::UNSATB_T{};
        fio::close_all();
    }

    // Flux tables of random values of both signs and ties, the box bottoms'
    // rows spread over the table, and two SVATs that scale storage and flux
    // differently (the second takes the downward flux alone).
    void random_flux_tables() {
        auto& u = vdx::unsatb();
        auto& v = vdx::vdx1var();
        ASSERT_GE(u.NBOX, 3);
        ASSERT_GE(u.NCNP, 2);
        unsigned seed = 12345u;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % 9u) - 5;  // -5 .. 3: ties and both signs
        };
        for (int c = 1; c <= u.NCNP; ++c)
            for (int p = u.IPMIN; p <= u.IPMAX; ++p)
                for (int g = -2; g <= u.IGMAX; ++g) {
                    const float q = 0.01f * static_cast<float>(next());
                    u.QSSTB(g, p, c) = q;
                    u.QNEGTB(g, p, c) = q < 0.0f ? q : 0.0f;
                    u.QPOSTB(g, p, c) = q < 0.0f ? 0.0f : q;
                    u.QSS2TB(g, p, c) = 0.001f * static_cast<float>(next());
                }
        for (int c = 1; c <= u.NCNP; ++c)
            for (int b = 1; b <= u.NBOX; ++b) u.BOXWORK(c, b) = (7 * b + 5 * c) % (u.IGMAX + 3);
        vdx::build_flux_rows();
        ASSERT_TRUE(u.QROWTB.allocated());
        v.USCLTHSV(1) = 1.1f;
        v.USCLKSV(1) = 0.9f;
        v.USCLDPSV(1) = 0.0f;
        v.DPGWSV(1) = 1.0f;
        v.USCLTHSV(2) = 0.7f;
        v.USCLKSV(2) = 1.3f;
        v.USCLDPSV(2) = 0.5f;  // above the groundwater: the downward flux alone
        v.DPGWSV(2) = 2.0f;
    }

    // Two units of two root-zone positions with 52 groundwater depths; the
    // profiles (unit, position) listed are the ones in use.
    void load(int igstep, int ipstep, const std::vector<std::pair<int, int>>& profiles, int postvdx = 0,
              const std::function<void()>& patch = {}) {
        soildb::Db db;
        db.nw = 64;
        for (auto& u : db.units) {
            u.gwcm.clear();
            for (int i = 0; i < 52; ++i) u.gwcm.push_back(-10.0f * static_cast<float>(i));
        }
        std::vector<std::vector<soildb::Rec>> bulk(2, soildb::bulk(2, 4, 10, {0.2f, 0.3f}));
        soildb::write("db", db, postvdx != 0 ? "unsa_post.bda" : "unsa_svat.bda", bulk);
        if (postvdx != 0) soildb::write("db", db, "unsa_svat.bda", bulk);
        if (patch) patch();
        int ierr = 9;
        vdx::VDX1DFUNSA(0, 1.0f, 0, 1, postvdx, 0, 0, igstep, ipstep, vdx::tvkctrl().LUNINFO, 1.0f, "db/", ierr);
        ASSERT_EQ(ierr, 0) << log();
        igstep_ = igstep;
        ipstep_ = ipstep;
        // one SVAT per profile, in profile order: a land use without daily
        // root-zone depths gives each SVAT the one profile of its own depth
        auto& tv = vdx::tvkvar();
        tv.NXK = tv.NUK = static_cast<int>(profiles.size());
        vdx::vdx1var().ISVACT.allocate(tv.NXK);
        vdx::vdx1var().ISVACT.fill(1);
        vdx::VDX1AL(0, ierr);
        ASSERT_EQ(ierr, 0);
        auto& lu = vdx::lusetb();
        lu.NVG = 1;
        lu.VXRZDVG.allocate(1, 366);
        lu.VXRZDVG.fill(-1.0f);
        auto& v = vdx::vdx1var();
        int k = 0;
        for (auto [s, rz] : profiles) {
            ++k;
            v.ISOILSV(k) = s;
            v.RZDSV(k) = vdx::unsatb().DPRZTB(rz);
            v.IVGKIND(k) = 1;
            v.VGSV(k) = 1;
        }
    }
    // the table pass
    int bulk(float dt, int postvdx = 0) {
        int ierr = 9;
        vdx::VDX1DFUNSA(1, dt, 0, 1, postvdx, 0, 0, igstep_, ipstep_, vdx::tvkctrl().LUNINFO, 1.0f, "db/", ierr);
        return ierr;
    }
    int igstep_ = 1, ipstep_ = 1;
};

TEST_F(Storage, RowsAndColumnsHoldTheSelectedClasses) {
    struct Case {
        int igstep, ipstep, igmax, ipmin, ipmax;
        std::vector<std::pair<int, int>> row_class, col_class;  // (row, class)
    };
    const std::vector<Case> cases{
        {1, 1, 51, -10, 42, {{0, 0}, {7, 7}, {51, 51}}, {{-10, -10}, {-9, -9}, {0, 0}, {42, 42}}},
        {2, 3, 26, -3, 14, {{0, 0}, {25, 50}, {26, 51}}, {{-3, -10}, {-2, -6}, {-1, -3}, {0, 0}, {1, 3}, {14, 42}}},
        {3, 6, 17, -2, 7, {{16, 48}, {17, 51}}, {{-2, -10}, {-1, -6}, {0, 0}, {7, 42}}},
        {1, 2, 51, -5, 21, {{3, 3}}, {{-5, -10}, {-4, -8}, {0, 0}, {21, 42}}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all("db");
        vdx::unsatb() = vdx::UNSATB_T{};
        open_log();
        load(c.igstep, c.ipstep, {{2, 2}, {1, 1}});
        ASSERT_EQ(bulk(1.0f), 0) << log();
        const auto& u = vdx::unsatb();
        ASSERT_EQ(u.IGMAX, c.igmax);
        ASSERT_EQ(u.IPMIN, c.ipmin);
        ASSERT_EQ(u.IPMAX, c.ipmax);
        for (auto [g, gc] : c.row_class)
            for (auto [p, pc] : c.col_class) {
                // profile 1 is unit 2, position 2; box 2 is not shifted
                EXPECT_NEAR(u.STORBTB(2, g, p, 1), soildb::stor(2, 2, gc, pc), 1e-3) << g << " " << p;
                EXPECT_NEAR(u.QSS2TB(g, p, 2), soildb::qss2(1, gc, pc), 1e-6);
                EXPECT_NEAR(u.VTOPTB(g, p, 2, 10), 10.0f + 0.5f * gc, 1e-5);
            }
    }
}

TEST_F(Storage, ReferenceStorageExtraRowsAndSigma) {
    load(1, 1, {{1, 2}});
    const float dt = 0.5f;
    ASSERT_EQ(bulk(dt), 0);
    const auto& u = vdx::unsatb();
    const float ref = soildb::stor(1, 2, 0, 0);
    EXPECT_FLOAT_EQ(u.STOREF(1), ref);
    EXPECT_NEAR(u.STORBTB(1, 5, 3, 1), soildb::stor(1, 2, 5, 3) - ref, 1e-3);
    // rows -1 and -2 copy row 0; box 1 of row -1 is shifted, of row -2 not
    EXPECT_NEAR(u.STORBTB(1, -1, 3, 1), soildb::stor(1, 2, 0, 3) - ref, 1e-3);
    EXPECT_NEAR(u.STORBTB(1, -2, 3, 1), soildb::stor(1, 2, 0, 3), 1e-3);
    EXPECT_NEAR(u.STORBTB(3, -2, 3, 1), soildb::stor(3, 2, 0, 3), 1e-3);
    // sigma = storage - dt * flux
    for (int g : {-1, 0, 20, 50})
        for (int p : {-10, 0, 42}) {
            EXPECT_NEAR(u.SIGMABTB(3, g, p, 1), u.STORBTB(3, g, p, 1) - dt * u.QSSTB(g, p, 1), 1e-4);
            EXPECT_NEAR(u.SIGMA12TB(g, p, 1), u.STORBTB(1, g, p, 1) + u.STORBTB(2, g, p, 1) - dt * u.QSSTB(g, p, 1),
                        1e-4);
        }
    // net, positive and negative parts; the last row keeps no upward flux
    const float q = soildb::qss(2, 51, 42) - soildb::qss2(2, 51, 42);
    EXPECT_GT(soildb::qss(2, 51, 42), 0.0f);
    EXPECT_EQ(u.QSSTB(51, 42, 1), 0.0f);
    EXPECT_NEAR(u.QNETTB(51, 42, 1), q, 1e-6);
    EXPECT_NEAR(u.QPOSTB(51, 42, 1), q, 1e-6);
    EXPECT_EQ(u.QNEGTB(51, 42, 1), 0.0f);
    EXPECT_NEAR(u.QNEGTB(51, -10, 1), soildb::qss(2, 51, -10) * 0.75f, 1e-6);
    // largest downward flux of unit 1: class (51, -10) of position 2
    EXPECT_NEAR(u.QPERCMX(1), -soildb::qss(2, 51, -10), 1e-6);
    EXPECT_EQ(u.QPERCMX(2), 0.0f);  // no block of unit 2 in use
    EXPECT_NE(get("percolmax.txt").find("     1   0.013"), std::string::npos) << get("percolmax.txt");
    EXPECT_EQ(get("percolmax.txt").find("     2"), std::string::npos);
    EXPECT_FLOAT_EQ(u.DPRZTB(2), 0.3f);

    // a new step length rebuilds both sigma tables from the same storage
    vdx::VDX1SIGMA(2.0f, 0);
    EXPECT_NEAR(u.SIGMABTB(2, 10, -4, 1), u.STORBTB(2, 10, -4, 1) - 2.0f * u.QSSTB(10, -4, 1), 1e-4);
    EXPECT_NEAR(u.SIGMA12TB(10, -4, 1), u.STORBTB(1, 10, -4, 1) + u.STORBTB(2, 10, -4, 1) - 2.0f * u.QSSTB(10, -4, 1),
                1e-4);
}

TEST_F(Storage, AxisTables) {
    load(1, 3, {{1, 1}});
    ASSERT_EQ(bulk(1.0f), 0);
    const auto& u = vdx::unsatb();
    EXPECT_FLOAT_EQ(u.DPGWTB(-2), -1000.0f);
    EXPECT_FLOAT_EQ(u.DPGWTB(-1), -0.1f);
    EXPECT_EQ(u.IGDLO, -10000);
    EXPECT_EQ(u.IGDHI, 51);
    EXPECT_EQ(u.IGDPTB(-10000), -2);
    EXPECT_EQ(u.IGDPTB(-2), -2);
    EXPECT_EQ(u.IGDPTB(-1), -1);
    EXPECT_EQ(u.IGDPTB(0), 0);
    EXPECT_EQ(u.IGDPTB(25), 25);
    EXPECT_EQ(u.IGDPTB(51), 51);
    const auto& v = vdx::vdx1var();
    const float ph[] = {1.0f, 0.6f, 0.3f, 0.0f};
    for (int p = -3; p <= 0; ++p) EXPECT_FLOAT_EQ(v.PHTB(p), ph[p + 3]);
    EXPECT_NEAR(v.PHTB(2), -0.01f * std::pow(10.0f, 0.6f), 1e-7);
}

TEST_F(Storage, NodeValuesOnlyWhereWanted) {
    load(1, 1, {{1, 1}});
    ASSERT_EQ(bulk(1.0f), 0);
    EXPECT_FALSE(vdx::unsatb().WNODTB.allocated());

    vdx::unsatb() = vdx::UNSATB_T{};
    std::filesystem::remove_all("db");
    load(1, 1, {{1, 1}}, 1);
    ASSERT_EQ(bulk(1.0f, 1), 0);
    const auto& u = vdx::unsatb();
    EXPECT_FLOAT_EQ(u.WNODTB(4, 0, 1, 9), 9004.0f);
    EXPECT_FLOAT_EQ(u.PNODTB(4, 3, 1, 2), -2003.0f);
}

TEST_F(Storage, MarkerValuesAndTruncatedBlocks) {
    // storage 9999 in box 3 of class (4, 0) of unit 1, position 1
    load(1, 1, {{1, 1}}, 0, [] {
        std::fstream f("db/1/unsa_svat.bda", std::ios::in | std::ios::out | std::ios::binary);
        std::int64_t rec = soildb::key_records(soildb::Db{}) + 92 + 1 + 4 * 53 + 10;  // unit block of 92 records
        f.seekp((rec - 1) * 64 * 4 + 5 * 4 + 2 * 4);
        float m = 9999.0f;
        f.write(reinterpret_cast<const char*>(&m), 4);
    });
    ASSERT_EQ(bulk(0.5f), 0);
    const auto& u = vdx::unsatb();
    EXPECT_EQ(u.STORBTB(3, 4, 0, 1), 0.0f);
    EXPECT_NEAR(u.SIGMABTB(3, 4, 0, 1), 9999.0f - 0.5f * u.QSSTB(4, 0, 1), 1e-2);
    vdx::VDX1SIGMA(1.0f, 0);
    EXPECT_NEAR(u.SIGMABTB(3, 4, 0, 1), -u.QSSTB(4, 0, 1), 1e-6);

    // a block cut short stops with the file and record named
    vdx::unsatb() = vdx::UNSATB_T{};
    std::filesystem::remove_all("db");
    open_log();
    load(1, 1, {{1, 2}}, 0, [] {
        std::filesystem::resize_file("db/1/unsa_svat.bda",
                                     (soildb::key_records(soildb::Db{}) + 92 + 2756 + 100) * 64 * 4);
    });
    EXPECT_EQ(bulk(1.0f), -1);
    EXPECT_NE(log().find("block of root-zone position 2 ends early"), std::string::npos) << log();
}

}  // namespace

namespace {

TEST_F(Storage, LookupsTakeTheMostDownwardFluxAboveTheBoxBottom) {
    load(1, 1, {{1, 2}});
    ASSERT_EQ(bulk(0.5f), 0);
    auto& u = vdx::unsatb();
    auto& v = vdx::vdx1var();
    v.USCLTHSV(1) = 1.1f;
    v.USCLKSV(1) = 0.9f;
    v.USCLDPSV(1) = 0.0f;
    v.DPGWSV(1) = 1.0f;
    // a strongly downward flux at row 7, above the SVAT's row 10
    u.QSSTB(7, -5, 1) = -1.0f;
    u.QNEGTB(7, -5, 1) = -0.8f;
    u.QPOSTB(7, -5, 1) = 0.1f;
    u.QSS2TB(7, -5, 1) = -0.2f;
    u.BOXWORK(1, 3) = 4;   // box 3 ends at row 4: rows 10..4 are searched
    u.BOXWORK(1, 2) = 12;  // boxes 1-2 end below the SVAT's row: row 10 itself
    vdx::build_flux_rows();
    const float s3 = u.STORBTB(3, 10, -5, 1);
    const float dt = 0.5f;

    EXPECT_NEAR(vdx::SIGMABTBFU(3, 1, 10, -5, 1, dt, false), s3 * 1.1f + 0.7f * dt * 0.9f, 1e-4);
    EXPECT_FLOAT_EQ(vdx::SIGMABTBFU(3, 1, 10, -5, 1, dt, true), u.SIGMABTB(3, 7, -5, 1));
    u.LUSCL = true;
    EXPECT_NEAR(vdx::SIGMABTBFU(3, 1, 10, -5, 1, dt, true), s3 * 1.1f + (0.7f * 0.9f + 0.2f) * dt, 1e-4);
    // a limit above the groundwater depth leaves only the downward part
    v.USCLDPSV(1) = 0.5f;
    EXPECT_NEAR(vdx::SIGMABTBFU(3, 1, 10, -5, 1, dt, false), s3 * 1.1f + 0.8f * dt * 0.9f, 1e-4);
    // the SVAT's row at or above the box bottom row
    u.BOXWORK(1, 3) = 10;
    vdx::build_flux_rows();
    v.USCLDPSV(1) = 0.0f;
    const float q10 = 0.75f * soildb::qss(2, 10, -5);
    EXPECT_NEAR(vdx::SIGMABTBFU(3, 1, 10, -5, 1, dt, false), s3 * 1.1f - q10 * dt * 0.9f, 1e-4);

    const float s12 = u.STORBTB(1, 10, -5, 1) + u.STORBTB(2, 10, -5, 1);
    u.LUSCL = false;
    EXPECT_NEAR(vdx::SIGMA12TBFU(1, 10, -5, 1, dt, false), s12 * 1.1f - q10 * dt * 0.9f, 1e-4);
    EXPECT_FLOAT_EQ(vdx::SIGMA12TBFU(1, 10, -5, 1, dt, true), u.SIGMA12TB(10, -5, 1));
    u.BOXWORK(1, 2) = 0;
    vdx::build_flux_rows();
    EXPECT_FLOAT_EQ(vdx::SIGMA12TBFU(1, 10, -5, 1, dt, true), u.SIGMA12TB(7, -5, 1));
}

// The flux rows made once with the tables and the lookups' own scan give the
// same value, bit for bit, at every row, column, box and profile, for every
// form of the lookup: fluxes that change sign and tie from row to row, box
// bottoms above, at and below the rows, SVATs with and without the downward
// flux alone.
TEST_F(Storage, LookupsByTheRowTableEqualTheScanEverywhere) {
    load(1, 1, {{1, 2}, {2, 1}});
    ASSERT_EQ(bulk(0.5f), 0);
    ASSERT_NO_FATAL_FAILURE(random_flux_tables());
    auto& u = vdx::unsatb();

    auto all = [&] {
        std::vector<float> r;
        for (bool scaled : {false, true}) {
            u.LUSCL = scaled;
            for (bool crack : {false, true})
                for (int k = 1; k <= 2; ++k)
                    for (int c = 1; c <= u.NCNP; ++c)
                        // The sigma tables start at row -1.
                        for (int g = crack && !scaled ? -1 : -2; g <= u.IGMAX; ++g)
                            for (int p = u.IPMIN; p <= u.IPMAX; ++p) {
                                for (int b = 1; b <= u.NBOX; ++b) r.push_back(vdx::SIGMABTBFU(b, k, g, p, c, 0.5f, crack));
                                r.push_back(vdx::SIGMA12TBFU(k, g, p, c, 0.5f, crack));
                            }
        }
        return r;
    };
    const std::vector<float> by_table = all();
    u.QROWTB.deallocate();
    const std::vector<float> by_scan = all();
    ASSERT_EQ(by_table.size(), by_scan.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < by_table.size(); ++i)
        if (std::memcmp(&by_table[i], &by_scan[i], sizeof(float)) != 0) ++differ;
    EXPECT_EQ(differ, 0u) << "of " << by_table.size();
}

// A value between two rows takes the same bits as the two rows' values
// taken one by one and interpolated: in every form of the sigma values,
// for single and joined boxes, by the row table and by the scan.
TEST_F(Storage, ValuesBetweenRowsAreTheInterpolatedRowValues) {
    load(1, 1, {{1, 2}, {2, 1}});
    ASSERT_EQ(bulk(0.5f), 0);
    ASSERT_NO_FATAL_FAILURE(random_flux_tables());
    auto& u = vdx::unsatb();
    std::size_t compared = 0;
    for (bool by_table : {true, false}) {
        if (!by_table) u.QROWTB.deallocate();
        for (bool scaled : {false, true}) {
            u.LUSCL = scaled;
            for (bool crack : {false, true})
                for (int k = 1; k <= 2; ++k)
                    for (int c = 1; c <= u.NCNP; ++c)
                        for (int b = 1; b <= u.NBOX + 1; ++b) {
                            const bool joined = b > u.NBOX;
                            const vdx::BoxSigma sig(joined ? 2 : b, joined, k, c, 0.5f, crack);
                            for (int g = crack && !scaled ? -1 : -2; g < u.IGMAX; ++g)
                                for (int p = u.IPMIN; p <= u.IPMAX; ++p)
                                    for (float f : {0.0f, 0.37f, 1.0f}) {
                                        const float f0 = sig(g, p), f1 = sig(g + 1, p);
                                        const float want = f0 + f * (f1 - f0), got = sig.between(g, f, p);
                                        ASSERT_EQ(std::memcmp(&want, &got, sizeof(float)), 0)
                                            << "box " << b << " row " << g << " position " << p << " k " << k
                                            << " crack " << crack << " scaled " << scaled << " table " << by_table;
                                        ++compared;
                                    }
                        }
        }
    }
    EXPECT_GT(compared, 0u);
}

}  // namespace

namespace {

class Profiles : public Storage {
protected:
    // Database of two units (the second named "clay"), three SVATs.
    void setup() {
        soildb::Db db;
        db.units[1].name = "clay";
        db.units[0].name = "clay";  // both named alike: the later unit wins
        for (auto& un : db.units)
            for (std::size_t i = 0; i < un.gwcm.size(); ++i) un.gwcm[i] = -10.0f * static_cast<float>(i);
        soildb::write("db", db);
        int ierr = 9;
        vdx::VDX1DFUNSA(0, 1.0f, 0, 1, 0, 0, 0, 1, 1, vdx::tvkctrl().LUNINFO, 1.0f, "db/", ierr);
        ASSERT_EQ(ierr, 0);
        auto& tv = vdx::tvkvar();
        tv.NXK = tv.NUK = 3;
        vdx::vdx1var().ISVACT.allocate(3);
        vdx::vdx1var().ISVACT.fill(1);
        vdx::VDX1AL(0, ierr);
        auto& lu = vdx::lusetb();
        lu.NVG = 2;
        lu.VXRZDVG.allocate(2, 366);
        lu.VXRZDVG.fill(-1.0f);
        auto& v = vdx::vdx1var();
        for (int k = 1; k <= 3; ++k) {
            v.ISOILSV(k) = 1;
            v.RZDSV(k) = 0.2f;
            v.IVGKIND(k) = 1;
            v.VGSV(k) = 1;
        }
    }
    // the table pass (the database has no bulk records)
    int profiles() {
        int ierr = 9;
        vdx::VDX1DFUNSA(1, 1.0f, 0, 1, 0, 0, 0, 1, 1, vdx::tvkctrl().LUNINFO, 1.0f, "db/", ierr);
        return ierr;
    }
};

TEST_F(Profiles, SoilNamesDailyDepthsAndDeepestTableDepth) {
    setup();
    auto& v = vdx::vdx1var();
    auto& lu = vdx::lusetb();
    v.ISOILSV(1) = -9999;
    v.SOILCODESV[0] = "clay                ";
    // vegetation 2 deepens its roots from 0.2 to 0.3 m over the year, with
    // equal consecutive days
    v.VGSV(2) = 2;
    for (int d = 1; d <= 366; ++d) lu.VXRZDVG(2, d) = d < 100 ? 0.2f : 0.3f;
    for (int d = 200; d <= 366; ++d) lu.VXRZDVG(2, d) = -1.0f;
    // kind 3: only the deepest table depth within its root zone
    v.IVGKIND(3) = 3;
    v.RZDSV(3) = 0.35f;
    ASSERT_EQ(profiles(), 0) << log();
    const auto& u = vdx::unsatb();
    EXPECT_EQ(v.ISOILSV(1), 2);
    EXPECT_TRUE(u.SPUUSED(2));
    // profiles: (2,1) of SVAT 1; (1,1) and (1,2) from SVAT 2's year
    ASSERT_EQ(u.NCNP, 3);
    EXPECT_EQ(u.CNPROF(2, 1), 1);
    EXPECT_EQ(u.CNPROF(1, 1), 2);
    EXPECT_EQ(u.CNPROF(1, 2), 3);
    EXPECT_EQ(u.CNPROF(2, 2), -9999);
    EXPECT_EQ(v.CNPSV(1), 1);
    EXPECT_EQ(v.CNPSV(3), 3);
    EXPECT_EQ(v.RZTPSV(2), 2);
    EXPECT_FLOAT_EQ(u.CNDPRZ(3), 0.3f);
    EXPECT_EQ(u.NCNPTB, 3);
    // box bottoms as groundwater rows (depth rows 0.1 m apart; a bottom on
    // a row boundary takes the deeper row): box 1 of profile 3 at 0.3 m,
    // box 2 0.22 m lower, box 3 at 1.0 m
    EXPECT_EQ(u.BOXWORK(3, 1), 4);
    EXPECT_EQ(u.BOXWORK(3, 2), 6);
    EXPECT_EQ(u.BOXWORK(3, 3), 11);
}

TEST_F(Profiles, BadSoilUnitsAndDepthsStop) {
    struct Case {
        const char* what;
        int isoil;
        float rzd;
        const char* message;
    };
    const std::vector<Case> cases{
        {"unit beyond the database", 3, 0.2f, " Soil phys. unit not in unsa,spu =         3"},
        {"depth beyond the table", 1, 0.302f, " Root zone depth beyond table, k=         1dprz=      0.30"},
    };
    for (const Case& c : cases) {
        vdx::unsatb() = vdx::UNSATB_T{};
        std::filesystem::remove_all("db");
        open_log();
        setup();
        auto& v = vdx::vdx1var();
        v.ISOILSV(1) = c.isoil;
        v.RZDSV(1) = c.rzd;
        EXPECT_EQ(profiles(), -1) << c.what;
        EXPECT_NE(log().find(c.message), std::string::npos) << c.what << "\n" << log();
    }
    // just within the deepest depth is accepted
    vdx::unsatb() = vdx::UNSATB_T{};
    std::filesystem::remove_all("db");
    open_log();
    setup();
    vdx::vdx1var().RZDSV(1) = 0.3005f;
    EXPECT_EQ(profiles(), 0);
}

}  // namespace

namespace {

class Modifiers : public Profiles {
protected:
    void setup_svats() {
        setup();
        auto& tv = vdx::tvkvar();
        tv.NXKREC = 4;
        tv.KMAP.allocate(4);
        tv.KMAP(1) = 1;
        tv.KMAP(2) = 0;  // another process's SVAT
        tv.KMAP(3) = -2;
        tv.KMAP(4) = 3;
    }
};

TEST_F(Modifiers, FilesAndDefaults) {
    setup_svats();
    put("uscl_svat.inp",
        "         1     1.1     0.9     1.2     0.5     2.0\n"
        "         2     abc\n"
        "         3     1.3     0.8     1.4     0.7\n"
        "         4     1.5     0.6     1.6\n");
    put("fprzuni_svat.inp", "         1       0.1       0.2       0.3\n         2       0.4       0.5       0.6\n");
    put("db/1/fprzuni_svat.inp", "         1       9.0       9.0       9.0\n         2       9.0       9.0       9.0\n");
    put("db/1/fbypass_svat.inp", "         1      0.25\n         2      0.75\n");
    put("dbot_svat.inp", "         1       5.0      0.25\n         2\n         3     100.0      0.30\n"
                         "         4      12.0      0.35\n");
    ASSERT_EQ(profiles(), 0) << log();
    const auto& u = vdx::unsatb();
    const auto& v = vdx::vdx1var();
    EXPECT_TRUE(u.LUSCL);
    EXPECT_FLOAT_EQ(v.USCLTHSV(1), 1.1f);
    EXPECT_FLOAT_EQ(v.USCLDPSV(1), 0.5f);
    EXPECT_FLOAT_EQ(v.USCL5SV(1), 2.0f);
    EXPECT_FLOAT_EQ(v.USCLDPSV(2), 0.7f);  // SVAT 3 is local 2
    EXPECT_FLOAT_EQ(v.USCL5SV(2), 1.0f);
    EXPECT_FLOAT_EQ(v.USCL3SV(3), 1.6f);
    EXPECT_FLOAT_EQ(v.USCLDPSV(3), -9999.0f);
    EXPECT_FLOAT_EQ(u.FPRZ50(2), 0.5f);  // the working folder wins
    EXPECT_FLOAT_EQ(u.FBYPASS(2), 0.75f);
    const float dmax = u.DPGWTB(u.IGMAX) - 1.0f;  // 0.1 m: every depth is raised to 10 m
    EXPECT_LT(dmax, 10.0f);
    EXPECT_FLOAT_EQ(v.DBOTSV(1), 10.0f);
    EXPECT_FLOAT_EQ(v.SCBOTSV(1), 0.25f);
    EXPECT_FLOAT_EQ(v.DBOTSV(2), 10.0f);
    EXPECT_FLOAT_EQ(v.SCBOTSV(3), 0.35f);
}

TEST_F(Modifiers, WithoutFilesAndRequiredFiles) {
    setup_svats();
    ASSERT_EQ(profiles(), 0);
    const auto& u = vdx::unsatb();
    const auto& v = vdx::vdx1var();
    EXPECT_FALSE(u.LUSCL);
    EXPECT_FLOAT_EQ(v.USCLKSV(2), 1.0f);
    EXPECT_FLOAT_EQ(v.USCLDPSV(2), -9999.0f);
    EXPECT_FLOAT_EQ(u.FPRZ100(1), 0.0f);
    EXPECT_FLOAT_EQ(v.DBOTSV(3), u.DPGWTB(u.IGMAX) - 1.0f);
    EXPECT_FLOAT_EQ(v.SCBOTSV(3), 0.18f);

    int ierr = 0;
    EXPECT_FALSE(vdx::VDX1SOILMOD(1, 0, 1, vdx::tvkctrl().LUNINFO, ierr));
    EXPECT_NE(log().find(" Missing file fksatga_svat.inp"), std::string::npos);
    open_log();
    EXPECT_FALSE(vdx::VDX1SOILMOD(2, 0, 0, vdx::tvkctrl().LUNINFO, ierr));
    EXPECT_NE(log().find("Missing file comp_post.csv for o2stress=2 & salt"), std::string::npos);

    // with the files: more soil units than SVATs still get their factor
    open_log();
    put("db/1/fksatga_svat.inp", "         1       1.5\n         2       2.5\n");
    put("comp_post.csv", "id,z\n1,0.1\n2,0.2\n3,0.3\n4,0.4\n5,0.5\n\n\n");
    vdx::tvkvar().NXK = 1;
    ierr = 0;
    EXPECT_TRUE(vdx::VDX1SOILMOD(1, 1, 1, vdx::tvkctrl().LUNINFO, ierr)) << log();
    EXPECT_FLOAT_EQ(v.FKSATGA(2), 2.5f);
    EXPECT_EQ(u.NCOMPPOST, 5);
    EXPECT_FLOAT_EQ(u.ZCOMPPOST(5), 0.5f);
    EXPECT_FLOAT_EQ(u.POSTCPF2(1, 5), 1.0f);
    EXPECT_EQ(u.POSTCP0.lbound(2), 0);
}

}  // namespace

namespace {

TEST_F(Storage, LayerFileAndSoilEvaporationParameter) {
    load(1, 1, {{1, 1}}, 0, [] { std::ofstream("db/1/beta2_svat.inp") << "0.1\n1 0.08\n"; });
    ASSERT_EQ(bulk(1.0f), 0) << log();
    const auto& u = vdx::unsatb();
    ASSERT_EQ(u.NTHLAY, 3);
    EXPECT_FLOAT_EQ(u.ZTHLAY(-1), -1000.0f);
    EXPECT_FLOAT_EQ(u.DZTHLAY(0), 1000.0f);
    EXPECT_FLOAT_EQ(u.ZTHLAY(2), 1.0f);
    // the last layer ends at the deepest groundwater row whatever the file says
    EXPECT_FLOAT_EQ(u.ZTHLAY(3), 5.1f);
    EXPECT_NEAR(u.DZTHLAY(3), 4.1f, 1e-6);
    EXPECT_NEAR(u.VTHCUM(1, 2), 0.35f, 1e-6);
    EXPECT_NEAR(u.VTHCUM(1, 3), 0.35f + 0.25f * 4.1f, 1e-5);
    EXPECT_FLOAT_EQ(u.VTHCUM(1, -1), -1000.0f);
    EXPECT_FLOAT_EQ(u.THSAT3(1, 2), 2.0f);
    EXPECT_FLOAT_EQ(u.BETA2SPU(1), 0.08f);

    // without the file, or with the newer evaporation model: the default,
    // times the factor
    int ierr = 0;
    std::filesystem::remove("db/1/beta2_svat.inp");
    ASSERT_TRUE(vdx::VDX1LAYFILES(1, 0, 2.0f, vdx::tvkctrl().LUNINFO, ierr));
    EXPECT_FLOAT_EQ(vdx::unsatb().BETA2SPU(1), 0.108f);
}

TEST_F(Storage, LayerFileOfAnotherDatabaseStops) {
    load(1, 1, {{1, 1}}, 0, [] { std::ofstream("db/1/thsat_svat.inp") << "0.2000000\n1\n1\n0.3\n0.1\n1\n"; });
    testing::internal::CaptureStdout();
    EXPECT_EQ(bulk(1.0f), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" - pincode of thsat_svat.inp :0.2000000"), std::string::npos) << out;
    EXPECT_NE(out.find(" Terminal error, see log file"), std::string::npos);
    EXPECT_NE(log().find(" that is not compatible with the unsa-database"), std::string::npos);
}

// A layer count far beyond the file once sized tables of 2147483647 layers
// (tens of gigabytes touched) before the values ran out.
TEST_F(Storage, LayerCountBeyondTheFileStops) {
    load(1, 1, {{1, 1}}, 0,
         [] { std::ofstream("db/1/thsat_svat.inp") << "0.1234567\n2147483647\n0.5 0.5 9.0\n0.30 0.25 0.20\n"; });
    testing::internal::CaptureStdout();
    EXPECT_EQ(bulk(1.0f), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string all = out + log();
    EXPECT_NE(all.find("thsat_svat.inp: 2147483647 layers, more than the file can hold"), std::string::npos) << all;
    EXPECT_FALSE(vdx::unsatb().DZTHLAY.allocated());
}

}  // namespace
