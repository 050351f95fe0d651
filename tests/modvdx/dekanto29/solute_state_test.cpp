// The solute state written at the end of a run, which the next run starts
// from.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "dekanto_data.hpp"
#include "postvdx_data.hpp"
#include "pvdx_util.hpp"
#include "vesk_test_support.hpp"

namespace {

// Per unit its number and each compartment's concentration as 1PE12.4,
// whatever the units before it held in the same compartment: the same
// value, another value of the same text, the other zero, NaN.
TEST(SoluteState, EachUnitsConcentrationsAsTheirOwnFields) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<float>> conc = {
        {0.0f, 1.0f, 0.5f, 0.0f},
        {0.0f, 1.0f, 0.25f, -0.0f},
        {0.0f, 1.00000012f, 0.25f, -0.0f},
        {nan, 1.0f, 3.0e-20f, 0.0f},
        {nan, -2.5f, 3.0e-20f, 0.0f},
    };
    const int n = static_cast<int>(conc.size()), last = 3;
    vesk_test::ScratchDir dir("solstate");
    vesk_test::CurrentDir cd(dir.dir());
    std::filesystem::create_directories("dekanto/init");
    postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    dekanto::DEKANTOVAR_T& v = dekanto::dekantovar();
    p.NUKP = n;
    p.NCP = last;
    p.ZAGG.allocate({0, last});
    p.DZAGG.allocate({0, last});
    sel.EM.allocate(n);
    v.NUCP = last;
    v.COLIII_M.allocate(n, {0, last + 1});
    for (int k = 1; k <= n; ++k) {
        sel.EM(k) = 100 + k;
        for (int i = 0; i <= last; ++i) v.COLIII_M(k, i) = conc[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i)];
        v.COLIII_M(k, last + 1) = 7.0f;  // the groundwater below is not part of the state
    }
    int ierr = 0;
    dekanto::PUTSOLUTE(3, n, 0, false, 2000, 1, 1, 0, 0, 0, ierr);
    EXPECT_EQ(ierr, 0);
    std::istringstream got(dir.get("dekanto/init/solute_coliii.csv.out"));
    std::string line;
    std::getline(got, line);
    EXPECT_EQ(line, "       5");
    std::getline(got, line);  // the depths
    for (int k = 1; k <= n; ++k) {
        std::vector<fio::FValue> values = {100 + k};
        for (const float c : conc[static_cast<std::size_t>(k - 1)]) values.emplace_back(c);
        ASSERT_TRUE(std::getline(got, line));
        EXPECT_EQ(line, postvdx::detail::fline("(I8,4(',',1PE12.4))", values)) << "unit " << k;
    }
    EXPECT_FALSE(std::getline(got, line));
    p = postvdx::POSTVDXVAR_T{};
    sel = postvdx::PVDXSELECT_T{};
    v = dekanto::DEKANTOVAR_T{};
}

}  // namespace
