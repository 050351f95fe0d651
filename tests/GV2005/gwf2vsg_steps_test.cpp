// The steps of the river-segment gridding on their own: the file layouts,
// nodes and structures on the polyline, period values of dated series,
// choice of cross-section, wetted width and perimeter, the point at a
// distance, the grid description and the bathymetry raster's extent.
#include <gtest/gtest.h>

#include <cmath>

#include "gv2005_comp.hpp"
#include "gwf2vsg.hpp"
#include "gwf2vsg_internal.hpp"
#include "vesk_test_support.hpp"
#include "vesk_utl_date.hpp"
#include "vsg_set_writer.hpp"

using ZOR_VSGVAR::NODATA;
using ZOR_VSGVAR::vsg;
using vsgtest::Node;
using vsgtest::Segment;
using vsgtest::SetWriter;
using vsgtest::XSec;

namespace {

class VsgSteps : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    void TearDown() override {
        vsgfile::close_set(S);
        VSGFINALIZE();
    }
    // Writes and opens a set of one segment.
    void open_one(const Segment& s, int ibyte = 4) {
        const std::string f = SetWriter(ibyte).write(path("set"), {s});
        vsgfile::open_set(f, S);
    }
    void points(std::vector<std::pair<double, double>> p, int cap) {
        vsg.X.allocate(cap);
        vsg.Y.allocate(cap);
        vsg.DIST.allocate(cap);
        vsg.IPOS.allocate(cap);
        vsg.MAXPNT = cap;
        vsg.NSEG = static_cast<int>(p.size());
        for (int k = 1; k <= vsg.NSEG; ++k) {
            vsg.X(k) = p[static_cast<std::size_t>(k - 1)].first;
            vsg.Y(k) = p[static_cast<std::size_t>(k - 1)].second;
        }
    }
    vsgfile::FileSet S;
};

Node vsg_steps_at(double dist) {
    Node n;
    n.dist = dist;
    n.recs.push_back({20000101, {1, 1, 1, 1}});
    return n;
}

TEST_F(VsgSteps, HeaderWordFixesTheValueSize) {
    struct Case {
        int word;
        int ibyte;
    } cases[] = {{4343, 8}, {2295, 4}, {256 * 12 + 247, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        vsgfile::close_set(S);
        Segment s;
        s.pts = {{1.0, 2.0}};
        SetWriter(c.ibyte).write(path("set"), {s}, c.word);
        vsgfile::open_set(path("set.vsg"), S);
        EXPECT_EQ(S.IBYTE, c.ibyte);
        double x = 0, y = 0;
        vsgfile::read_point(S, 2, x, y);
        EXPECT_EQ(x, 1.0);
        EXPECT_EQ(y, 2.0);
    }
}

TEST_F(VsgSteps, IndexRecordsAndRecordLayouts) {
    Segment s;
    s.name = std::string(60, 'n');
    s.pts = {{1.0, 2.0}, {3.0, 4.0}};
    Node n = vsg_steps_at(7.5);
    n.recs = {{20010203, {1.5, 2.5, 3.5, 4.5}}};
    s.nodes = {n};
    XSec xs;
    xs.kind = 2;
    xs.dist = 12.0;
    xs.name = "pool";
    xs.plain = {{-1.0, -1.0, 3.0}};
    xs.packed = {{10.0, 20.0, 12, -35, -2}};
    s.xsecs = {xs};
    for (int ibyte : {4, 8}) {
        SCOPED_TRACE(ibyte);
        vsgfile::close_set(S);
        open_one(s, ibyte);
        EXPECT_EQ(vsgfile::read_nsegs(S), 1);
        const vsgfile::IndexRecord r = vsgfile::read_index_record(S);
        EXPECT_EQ(r.SEGNAME, std::string(50, 'n'));
        EXPECT_EQ(r.IPNT, 1);  // the first item of a file has offset 1 (record 2)
        EXPECT_EQ(r.NPNT, 2);
        EXPECT_EQ(r.NCRS, 1);
        const auto h = vsgfile::read_item_header(S.IU[vsgfile::kVSD1], ibyte, r.ICLC + 1);
        EXPECT_EQ(h.NREC, 1);
        EXPECT_EQ(h.DISTANCE, 7.5);
        int date = 0;
        double v[4];
        vsgfile::read_series_record(S.IU[vsgfile::kVSD2], ibyte, h.IREC + 1, 4, date, v);
        EXPECT_EQ(date, 20010203);
        EXPECT_EQ(v[0], 1.5);
        EXPECT_EQ(v[3], 4.5);
        const auto c = vsgfile::read_item_header(S.IU[vsgfile::kVSC1], ibyte, r.ICRS + 1);
        EXPECT_EQ(c.NREC, -2);
        EXPECT_EQ(c.XSNAME.substr(0, 4), "pool");
        double xc = 0, yc = 0, z = 0;
        int code = 0;
        vsgfile::read_xs_packed(S.IU[vsgfile::kVSC2], ibyte, c.IREC + 2, xc, yc, z, code);
        EXPECT_EQ(xc, 10.0);
        EXPECT_EQ(yc, 20.0);
        EXPECT_NEAR(z, 11.65, 1e-6);
        EXPECT_EQ(code, -2);
        // A record beyond the file ends the run naming the file.
        auto stop = vesk_test::catch_stop([&] { vsgfile::read_point(S, 9, xc, yc); });
        EXPECT_EQ(stop.status, 2);
        EXPECT_NE(stop.message.find("set.VSP"), std::string::npos) << stop.message;
    }
}

TEST_F(VsgSteps, NodesAndStructuresBecomePoints) {
    // Polyline 0-10-20 along x. Nodes at 0, 10 (an existing point), 15
    // (inserted) and again 15 on the inserted point.
    Segment s;
    s.nodes = {vsg_steps_at(0.0), vsg_steps_at(10.0), vsg_steps_at(15.0), vsg_steps_at(15.0)};
    s.weirs = {vsg_steps_at(5.0)};
    open_one(s);
    points({{0, 0}, {10, 0}, {20, 0}}, 12);
    for (int k = 1; k <= 12; ++k) vsg.IPOS(k) = 0;
    PCK7RPVSG(1, S.IU[vsgfile::kVSD1], 4, vsg.MAXPNT, vsg.NSEG, vsg.X, vsg.Y, vsg.DIST, vsg.IPOS, 1, 4);
    ASSERT_EQ(vsg.NSEG, 4);
    EXPECT_EQ(vsg.IPOS(1), 1);
    EXPECT_EQ(vsg.IPOS(2), 2);
    EXPECT_EQ(vsg.X(3), 15.0);
    EXPECT_EQ(vsg.IPOS(3), 4);  // the second node at the same place wins
    EXPECT_EQ(vsg.IPOS(4), 4);  // the plain last point takes the last node
    PCK7RPVSG(1, S.IU[vsgfile::kVST1], 1, vsg.MAXPNT, vsg.NSEG, vsg.X, vsg.Y, vsg.DIST, vsg.IPOS, -1, 4);
    ASSERT_EQ(vsg.NSEG, 6);
    EXPECT_EQ(vsg.X(2), 5.0);
    EXPECT_EQ(vsg.X(3), 5.0);
    EXPECT_EQ(vsg.IPOS(2), -1);
    EXPECT_EQ(vsg.IPOS(3), -1);
    EXPECT_EQ(vsg.IPOS(4), 2);
    PCK5RPVSG(vsg.X, vsg.Y, vsg.DIST, vsg.MAXPNT, vsg.NSEG);
    EXPECT_EQ(vsg.DIST(6), 20.0);
    EXPECT_EQ(vsg.DIST(3), 5.0);
}

TEST_F(VsgSteps, PeriodValuesOfSeries) {
    vesk::Array<double, 2> days;
    std::array<double, 4> cnt{};
    auto run = [&](const std::vector<Node::Rec>& recs, int iss, int jd1, int ndays, int kind = 1) {
        vsgfile::close_set(S);
        Segment s;
        Node n;
        n.recs = recs;
        if (kind == 1) s.nodes = {n};
        else s.weirs = {n};
        open_one(s);
        vsg.ISS = iss;
        days.allocate(ndays, 4);
        std::array<double, 4> v{NODATA, NODATA, NODATA, NODATA};
        const int head = kind == 1 ? vsgfile::kVSD1 : vsgfile::kVST1;
        const auto h = vsgfile::read_item_header(S.IU[head], 4, 2);
        PCK2RPVSG(jd1, jd1 + ndays, ndays, days, cnt, S.IU[head + 1], 4, v, h.NREC, h.IREC, 1, kind, NODATA, 4);
        return v;
    };
    const int d1 = VESK_UTL::IDATETOJDATE(20000301);

    // Steady state: the mean of the values given, dates ignored.
    auto v = run({{19990101, {1.0, -9999, 5, 5}}, {20200101, {-9999, -9999, 5, 5}}, {20000101, {3.0, -9999, 5, 5}}},
                 1, 0, 1);
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(v[1], NODATA);
    // A structure's two missing values count as 0.
    v = run({{20000101, {4.0, 3.0}}}, 1, 0, 1, -1);
    EXPECT_EQ(v[0], 4.0);
    EXPECT_EQ(v[1], 3.0);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EQ(v[3], 0.0);

    // Transient: median of the days of the period.
    v = run({{20000301, {1, 1, 1, 1}}, {20000304, {2, 2, 2, 2}}}, 2, d1, 10);
    EXPECT_EQ(v[0], 2.0);
    v = run({{20000225, {7, 7, 7, 7}}}, 2, d1, 4);
    EXPECT_EQ(v[0], 7.0);
    v = run({{20000301, {1, 1, 1, 1}}, {20000304, {3, 3, 3, 3}}, {20000320, {9, 9, 9, 9}}}, 2, d1, 6);
    EXPECT_EQ(v[0], 2.0);  // days 1-3 give 1, 4-6 give 3: the mean of the middle two

    // A long daily series read with the jump ahead equals the plain reading:
    // 30 records from 1 February, period of 3 days from 1 March.
    std::vector<Node::Rec> daily;
    for (int d = 0; d < 30; ++d) daily.push_back({d < 29 ? 20000201 + d : 20000301, {static_cast<double>(d), 0, 0, 0}});
    v = run(daily, 2, d1, 3);
    EXPECT_EQ(v[0], 29.0);  // 1 March onwards: the last record
    daily.back().date = 20000229;
    daily.push_back({20000302, {100, 0, 0, 0}});
    daily.push_back({20000303, {200, 0, 0, 0}});
    v = run(daily, 2, d1, 3);
    EXPECT_EQ(v[0], 100.0);  // days: 29 (leap day record), 100, 200

    // A period without any data stops the run.
    auto stop = vesk_test::run_captured([&] { run({{20000401, {1, 1, 1, 1}}}, 2, d1, 5); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_NE((stop.out + stop.message).find("No data found for current stress period in VSG file!"),
              std::string::npos);
}

TEST_F(VsgSteps, CrossSectionChoiceAndWettedPerimeter) {
    vsg.XSHDR.allocate(3);
    vsg.XSHDR(1) = {100.0, 3};
    vsg.XSHDR(2) = {300.0, 3};
    vsg.XSHDR(3) = {150.0, -4};  // two-dimensional: never a profile
    struct Case {
        int ncrs;
        double d;
        int want;
    } cases[] = {{2, 200.0, 1}, {2, 50.0, 1}, {2, 300.0, 2}, {2, 1e6, 2}, {3, 160.0, 1}, {1, 5000.0, 1}};
    for (const Case& c : cases) {
        int ixs = -1;
        PCK6RPVSG(ixs, c.ncrs, c.d);
        EXPECT_EQ(ixs, c.want) << c.ncrs << " " << c.d;
    }
    vsg.XSHDR(1).DISTANCE = 300.0;  // a tie goes to the later one
    int ixs = 0;
    PCK6RPVSG(ixs, 2, 310.0);
    EXPECT_EQ(ixs, 2);
    vsg.XSHDR(1).NREC = 0;
    vsg.XSHDR(2).NREC = 0;
    PCK6RPVSG(ixs, 2, 310.0);
    EXPECT_EQ(ixs, 0);

    // V profile, water 1 deep: width 5, perimeter 2 * sqrt(2.5^2 + 1).
    vsg.XSHDR(1).NREC = 3;
    vsg.XSPNT.allocate(1, 3);
    vsg.XSPNT(1, 1).V1 = 0.0;
    vsg.XSPNT(1, 1).V2 = 2.0;
    vsg.XSPNT(1, 2).V1 = 5.0;
    vsg.XSPNT(1, 2).V2 = 0.0;
    vsg.XSPNT(1, 3).V1 = 10.0;
    vsg.XSPNT(1, 3).V2 = 2.0;
    double w = 0, wp = 0;
    PCK4RPVSG(1, 3.0, 4.0, w, wp);
    EXPECT_NEAR(w, 5.0, 1e-12);
    EXPECT_NEAR(wp, 2.0 * std::sqrt(2.5 * 2.5 + 1.0), 1e-12);
    PCK4RPVSG(0, 3.0, 4.5, w, wp);
    EXPECT_EQ(w, 5.0);
    EXPECT_EQ(wp, 6.5);
    vsg.XSHDR(1).NREC = 1;
    PCK4RPVSG(1, 3.0, 4.0, w, wp);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(wp, 0.0);
}

TEST_F(VsgSteps, PointAtADistanceAlongTheSegment) {
    points({{0, 0}, {0, 10}, {10, 10}}, 3);
    vsg.XSHDR.allocate(1);
    struct Case {
        double d, x, y;
    } cases[] = {{0.0, 0.0, 0.0}, {10.0, 0.0, 10.0}, {15.0, 5.0, 10.0}, {30.0, 20.0, 10.0}};
    for (const Case& c : cases) {
        vsg.XSHDR(1).DISTANCE = c.d;
        VSGADJUSTCOMPUTEXY(1);
        EXPECT_NEAR(vsg.XPNT, c.x, 1e-12) << c.d;
        EXPECT_NEAR(vsg.YPNT, c.y, 1e-12) << c.d;
    }
}

TEST_F(VsgSteps, BathymetryRasterExtent) {
    vsg.XSHDR.allocate(1);
    vsg.XSHDR(1).NREC = -4;
    vsg.XSPNT.allocate(1, 4);
    vsg.XSPNT(1, 1) = {-10.0, 0.0, 5.0, 0.0, false};
    for (int k = 2; k <= 4; ++k) vsg.XSPNT(1, k) = {10.0 * (k - 2), 1.0, 100.0, 0.0, false};
    VESK_VGF::VGFOBJECT r;
    ASSERT_TRUE(VSGATTRIBUTES_2DCROSS_VGFDIM(r, 1));
    EXPECT_EQ(r.XMIN, -5.0);
    EXPECT_EQ(r.XMAX, 25.0);
    EXPECT_EQ(r.NCOL, 3);
    EXPECT_EQ(r.YMIN, 97.5);
    EXPECT_EQ(r.NROW, 1);
    vsg.XSPNT(1, 1).V2 = 0.0;
    EXPECT_FALSE(VSGATTRIBUTES_2DCROSS_VGFDIM(r, 1));
}

}  // namespace
