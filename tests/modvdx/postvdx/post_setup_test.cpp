// The post-processor's set-up: the switches of para_post.inp, the output
// compartments of comp_post.csv, their map onto the nodes and soil layers,
// and the lower boundary of each unit's profile from dqsat_svat.inp.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "post_fixture.hpp"
#include "pvdx_util.hpp"
#include "vesk_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using postvdx::postvdxswitch;
using postvdx::postvdxvar;
using postvdx::pvdxselect;

class PostReadpar : public PostDir {};

}  // namespace

TEST_F(PostReadpar, KeysSwitchTheProductsAndBadValuesStopTheSetup) {
    struct Case {
        const char* what;
        std::string file;  // para_post.inp, none when empty
        int ierr;
        std::function<void()> check;
        const char* says = nullptr;  // a line of the log or the console
    };
    const auto& s = postvdxswitch();
    const std::vector<Case> cases{
        {"no keys", "* only a comment\n", 0,
         [&] {
             EXPECT_FALSE(s.DOTEMPR || s.DODEKANTO || s.SVAT_PVDX_PER_CSV || s.VGF_THETA || s.VGF_PHEAD);
             EXPECT_EQ(s.FMOBILE_SALT, 1.0f);
             EXPECT_EQ(s.CRZ_OPT, 2);
             EXPECT_EQ(s.YR_END, 0);
         }},
        {"lowest grid layer above the highest", "vgf_theta_per = 5\nvgf_theta_per_lb = 9\n", 0,
         [&] {
             EXPECT_TRUE(s.VGF_THETA);
             EXPECT_EQ(s.VGF_THETA_PER, 5);
             EXPECT_EQ(s.VGF_THETA_PER_LB, 5);
         }},
        {"temperature csv turns the csv profiles on", "svat_tempr_per_csv = 1\nsvat_pvdx_per_csv = 0\n", 0,
         [&] { EXPECT_TRUE(s.SVAT_TEMPR_PER_CSV && s.SVAT_PVDX_PER_CSV); }, "write2file_csv_tempr = T"},
        {"grid layer 0", "vgf_theta_per = 0\n", -1, [] {}, "** I31  readpar  **      1 errors found in Tervik parameter input"},
        {"two keys out of range", "dotempr = 2\nyr_end = 4000\n", -1, [] {},
         "** I31  readpar  **      2 errors found in Tervik parameter input"},
        {"mobile fraction of salt above 1", "fmobile_salt = 2.0\n", -1, [] {},
         "** I31  readpar  **      1 errors found in Tervik parameter input"},
        {"the solute model with its grids and a mobile fraction",
         "dodekanto = 1\nvgf_solcon_per = 2\nfmobile_salt = 0.6\ncrz_opt = 1\n", 0,
         [&] {
             EXPECT_TRUE(s.DODEKANTO && s.VGF_SOLCON);
             EXPECT_EQ(s.VGF_SOLCON_PER, 2);
             EXPECT_EQ(s.FMOBILE_SALT, 0.6f);
             EXPECT_EQ(s.CRZ_OPT, 1);
         }},
        {"concentration grids", "vgf_solcon_per = 2\n", -1, [] {},
         " vgf_solcon_per in para_post.inp asks for concentration grids, which need the solute model (dodekanto = 1)"},
        {"a line without =", "dotempr 1\n", -1, [] {}, "** E19  readpar  **  Cannot open parameter file para_post.inp for read"},
        {"the line without =", "dodekanto = 1\n\n  dotempr 1  \n", -1, [] {},
         " Line 3 of para_post.inp holds no \"=\":   dotempr 1\n"},
        {"no file", "", -1, [] {}, "file para_post.inp is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        postvdx::POSTVDX_RESET();
        fio::close_all();
        int u = 2001;
        ASSERT_EQ(OSD_OPEN2(u, 1, "info_postvadorex.out", "REPLACE,FORMATTED,SEQUENTIAL"), 0);
        postvdx::pvdxdriver().IULOG_P = u;
        std::error_code ec;
        fs::remove(dir_.dir() / "para_post.inp", ec);
        if (!c.file.empty()) put("para_post.inp", c.file);
        vdx::partab() = vdx::PARTAB_T{};
        int ierr = 99;
        const vesk_test::StopOutcome r = vesk_test::run_captured([&] { postvdx::POSTVDXREADPAR(ierr); });
        EXPECT_FALSE(r.stopped) << r.message;
        EXPECT_EQ(ierr, c.ierr);
        c.check();
        if (c.says != nullptr) {
            EXPECT_TRUE(r.out.find(c.says) != std::string::npos || post_log().find(c.says) != std::string::npos)
                << r.out << post_log();
        }
        // The model's own key table is left as it was.
        EXPECT_EQ(vdx::partab().NPAR, 0);
    }
}

namespace {

// A soil table of N node thicknesses (cm in the database, m here) and one
// soil unit of two layers; the post-processor's profiles take nodes 1..N-1.
class PostProfile : public PostDir {
protected:
    void tables(const std::vector<float>& dz, int laybot1) {
        vdx::UNSATB_T& u = vdx::unsatb();
        u.NNODE = static_cast<int>(dz.size());
        u.DZNODE.allocate(u.NNODE);
        for (int j = 1; j <= u.NNODE; ++j) u.DZNODE(j) = dz[static_cast<std::size_t>(j - 1)];
        u.NSPU = 1;
        u.SPUNAME = {"loam"};
        u.NLAYSPU.allocate(1);
        u.NLAYSPU(1) = 2;
        u.LAYBOT.allocate(1, vdx::NLAYAXIS);
        u.LAYBOT(1, 1) = laybot1;
        u.LAYBOT(1, 2) = u.NNODE;
        u.LAYPAR.allocate(11, 1, vdx::NLAYAXIS);
        u.LAYPAR(2, 1, 1) = 0.40f;
        u.LAYPAR(2, 1, 2) = 0.30f;
        u.DPBOX2.allocate(1);
        u.DPGWTB.allocate({-2, vdx::MXGWROW});
    }
    // POSTVDX_UNSA, then the unit tables of local units with the numbers
    // given, then POSTVDX1AL; IERR of the first that fails.
    int setup(const std::vector<int>& units) {
        int ierr = 0, nnode = 0;
        postvdx::POSTVDX_UNSA(0.0f, nnode, ierr);
        if (ierr != 0) return ierr;
        auto& p = postvdxvar();
        auto& sel = pvdxselect();
        p.NNODE = nnode;
        p.NUKP = static_cast<int>(units.size());
        sel.NSVATMAX_P = 0;
        for (int n : units) sel.NSVATMAX_P = std::max(sel.NSVATMAX_P, n);
        sel.EM.allocate(p.NUKP);
        sel.ME.allocate(sel.NSVATMAX_P);
        sel.ME.fill(0);
        for (int i = 1; i <= p.NUKP; ++i) {
            sel.EM(i) = units[static_cast<std::size_t>(i - 1)];
            sel.ME(sel.EM(i)) = i;
        }
        postvdx::POSTVDX1AL(ierr);
        return ierr;
    }
    int nodes() {
        int ierr = 0;
        postvdx::POSTVDX_NODES(ierr, postvdxvar().NNODE);
        return ierr;
    }
};

}  // namespace

// Compartments of 0.1 and 0.2 m over nodes of 0.1 m: the second is the
// union of nodes 2 and 3 and takes the layer of its last node; its
// saturated moisture is the thickness-weighted mean over its nodes.
TEST_F(PostProfile, CompartmentsAreUnionsOfWholeNodes) {
    tables({0.1f, 0.1f, 0.1f, 0.5f}, 2);
    put("comp_post.csv", "nr,dz\n1,0.1\n2 0.2\n");
    ASSERT_EQ(setup({1}), 0);
    const auto& p = postvdxvar();
    EXPECT_EQ(p.NNODE, 3);
    EXPECT_EQ(p.NCP, 2);
    EXPECT_NEAR(p.DZCAGG(2), 0.15f, 1e-7f);
    ASSERT_EQ(nodes(), 0);
    EXPECT_EQ(p.NODEAGGLIM(1, 1), 1);
    EXPECT_EQ(p.NODEAGGLIM(1, 2), 1);
    EXPECT_EQ(p.NODEAGGLIM(2, 1), 2);
    EXPECT_EQ(p.NODEAGGLIM(2, 2), 3);
    EXPECT_EQ(p.LAYAGG(1, 2), 2);
    EXPECT_EQ(p.AGGLAY(1, 1), 1);
    EXPECT_NEAR(p.THETASAGG(1, 2), (0.40f * 0.1f + 0.30f * 0.1f) / 0.2f, 1e-6f);
    EXPECT_NEAR(p.ZAGG(2), 0.3f, 1e-7f);
    // Without dqsat_svat.inp (and without the solute model) every profile
    // reaches the bottom of the output profile.
    EXPECT_EQ(p.NODEAGG_QSAT_M(1), 3);
    EXPECT_EQ(p.NODE_QSAT_M(1), 4);
    EXPECT_NEAR(p.DQSAT_M(1), 0.3f, 1e-7f);
    // The key file shows the database as the model loaded it.
    const std::vector<std::string> key = vesk_test::read_lines(dir_.dir() / "PreVadorex_post.key");
    ASSERT_GE(key.size(), 4u);
    EXPECT_EQ(key[1], "        4");
    EXPECT_EQ(key[2], "    0.100    0.100    0.100    0.500");
}

TEST_F(PostProfile, CompartmentTablesThatDoNotFitStopTheSetup) {
    struct Case {
        const char* what;
        std::string comp;
        bool at_nodes;  // the fault shows in the map onto the nodes
        std::string says;
    };
    std::string many = "nr,dz\n";
    for (int k = 1; k <= 1501; ++k) many += std::to_string(k) + ",0.0002\n";
    const std::vector<Case> cases{
        {"a boundary inside a node", "h\n1,0.15\n2,0.15\n", true, "Agg compartments not aggregation of old ones"},
        {"a profile shorter than the nodes", "h\n1,0.1\n2,0.1\n", true, "Agg compartments not aggregation of old ones"},
        {"a profile deeper than the nodes", "h\n1,0.1\n2,0.3\n", true, "Agg compartments not aggregation of old ones"},
        {"a blank line", "h\n1,0.1\n\n2,0.2\n", false, " Error in file comp_post.csv, record 3: a blank line"},
        {"one value", "h\n1,0.1\n2\n", false,
         " Error in file comp_post.csv, record 3: two values expected (compartment number and thickness)"},
        {"more than 1500 compartments", many, false, " Error in file comp_post.csv, record 1502: more than 1500 compartments"},
        {"no file", "", false, " File comp_post.csv not in order, ios="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        postvdx::POSTVDX_RESET();
        postvdx::pvdxdriver().IULOG_P = 0;
        tables({0.1f, 0.1f, 0.1f, 0.5f}, 2);
        std::error_code ec;
        fs::remove(dir_.dir() / "comp_post.csv", ec);
        if (!c.comp.empty()) put("comp_post.csv", c.comp);
        int ierr = 0;
        const vesk_test::StopOutcome r = vesk_test::run_captured([&] {
            ierr = setup({1});
            if (ierr == 0) ierr = nodes();
        });
        EXPECT_FALSE(r.stopped) << r.message;
        EXPECT_EQ(ierr, -1);
        EXPECT_EQ(c.at_nodes, postvdxvar().NODEAGGLIM.allocated());
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

// The soil tables' nodes and layers are bounded like the compartments.
TEST_F(PostProfile, OverLongSoilTablesStopTheSetup) {
    tables(std::vector<float>(1502, 0.01f), 2);
    put("comp_post.csv", "h\n1,15.01\n");
    int ierr = 0;
    const vesk_test::StopOutcome r = vesk_test::run_captured([&] { ierr = setup({1}); });
    EXPECT_EQ(ierr, -1);
    EXPECT_NE(r.out.find(" The soil tables have 1501 nodes; the post-processor takes at most 1500"), std::string::npos)
        << r.out;
}

// dqsat_svat.inp gives the lower boundary of each unit's profile: a depth
// on a compartment bottom ends the profile there, one between bottoms takes
// the compartment below it, one below the profile its bottom. Records of
// units of other processes are read and skipped.
TEST_F(PostProfile, ProfileBottomsFromDqsat) {
    tables({0.1f, 0.1f, 0.1f, 0.1f, 0.5f}, 2);
    put("comp_post.csv", "h\n1,0.1\n2,0.1\n3,0.2\n");
    ASSERT_EQ(setup({2, 3, 4}), 0);
    put("dqsat_svat.inp", "1 0.1\n2 0.2\n3 0.25\n4 9.0\n");
    ASSERT_EQ(nodes(), 0);
    const auto& p = postvdxvar();
    EXPECT_EQ(p.NODEAGG_QSAT_M(1), 3) << "at the bottom of compartment 2";
    EXPECT_EQ(p.NODE_QSAT_M(1), 3);
    EXPECT_EQ(p.NODEAGG_QSAT_M(2), 4) << "inside compartment 3";
    EXPECT_EQ(p.NODEAGG_QSAT_M(3), 4) << "below the profile";
    EXPECT_NEAR(p.DQSAT_M(3), 0.4f, 1e-7f);
    EXPECT_EQ(p.NODE_QSAT_M(3), 5);

    // A record out of order stops the set-up, naming the unit it misses.
    put("dqsat_svat.inp", "1 0.1\n2 0.2\n4 0.25\n");
    int ierr = 0;
    const vesk_test::StopOutcome r = vesk_test::run_captured([&] { ierr = nodes(); });
    EXPECT_EQ(ierr, -1);
    EXPECT_NE(r.out.find(" Dqsat_svat.inp does not contain all svat-records, svat=         3"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Terminal error, see log file"), std::string::npos);
    // A file that ends early stops the run, naming the file.
    put("dqsat_svat.inp", "1 0.1\n2 0.2\n");
    const vesk_test::StopOutcome e = vesk_test::run_captured([&] { nodes(); });
    EXPECT_TRUE(e.stopped);
    EXPECT_EQ(e.status, 2);
    EXPECT_NE(e.message.find("dqsat_svat.inp"), std::string::npos) << e.message;
}

namespace {

// DLdra_svat.inp holds per unit number the depths of the five drainage
// systems, then their five spacings. The record of a unit of another process
// is passed over unread; one whose number is out of sequence stops the
// set-up, naming the number it misses.
TEST_F(PostProfile, DrainageDepthsThenSpacingsPerUnit) {
    tables({0.1f, 0.1f, 0.1f, 0.1f, 0.5f}, 2);
    put("comp_post.csv", "h\n1,0.1\n2,0.1\n3,0.2\n");
    ASSERT_EQ(setup({1, 3}), 0);
    put("DLdra_svat.inp", "1 1.1 1.2 1.3 1.4 1.5 10 20 30 40 50\n"
                          "2 not a record of this process\n"
                          "3 2.1 2.2 2.3 2.4 2.5 11 21 31 41 51\n");
    int ierr = 0;
    ASSERT_TRUE(postvdx::detail::read_drainage_systems(ierr));
    ASSERT_EQ(ierr, 0);
    const auto& p = postvdxvar();
    for (int s = 1; s <= 5; ++s) {
        SCOPED_TRACE(s);
        EXPECT_FLOAT_EQ(p.DDRA_M(1, s), 1.0f + 0.1f * static_cast<float>(s));
        EXPECT_FLOAT_EQ(p.LDRA_M(1, s), 10.0f * static_cast<float>(s));
        EXPECT_FLOAT_EQ(p.DDRA_M(2, s), 2.0f + 0.1f * static_cast<float>(s));
        EXPECT_FLOAT_EQ(p.LDRA_M(2, s), 10.0f * static_cast<float>(s) + 1.0f);
    }

    put("DLdra_svat.inp", "1 1.1 1.2 1.3 1.4 1.5 10 20 30 40 50\n"
                          "3 2.1 2.2 2.3 2.4 2.5 11 21 31 41 51\n");
    ASSERT_EQ(setup({1, 2}), 0);
    bool read = true;
    const vesk_test::StopOutcome r = vesk_test::run_captured([&] { read = postvdx::detail::read_drainage_systems(ierr); });
    EXPECT_FALSE(read);
    EXPECT_EQ(ierr, -1);
    EXPECT_NE(r.out.find(" Dldra_svat.inp does not contain all svat-records"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" k =          2"), std::string::npos) << r.out;
}

}  // namespace
