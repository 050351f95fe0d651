// Roles, barrier and the collective and point-to-point wrappers on two ranks.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vesk_main_guard.hpp"
#include "vesk_test_support.hpp"
#include "vuv7mpi.hpp"

namespace {

namespace fs = std::filesystem;

void check_roles(int me) {
    bool lpar = false;
    VUV7MPIACTIVE(lpar);
    MPI_CHECK(lpar);
    MPI_CHECK(PKSMPI_ZOR::MPIPAR == 2);
    MPI_CHECK(PKSMPI_ZOR::NRPROC == 2);
    MPI_CHECK(me == 0 || me == 1);
    MPI_CHECK(PKSMPI_ZOR::MYPROC == me + 1);
    int n = 0;
    int r = -1;
    VUV7MPIGETNRPROC(n);
    VUV7MPIGETMYRANK(r);
    MPI_CHECK(n == 2);
    MPI_CHECK(r == me);
    MPI_CHECK(VUV7MPIMASTERWRITE() == (me == 0));
    MPI_CHECK(VUV7MPIMASTER() == (me == 0));
    MPI_CHECK(VUV7MPIMASTERWRITEOBS());
    MPI_CHECK(VUV7MPIWRPCOMM_SIZE(PKSMPIWRP_ZOR::MPICOMM) == 2);
    MPI_CHECK(VUV7MPIWRPCOMM_RANK(PKSMPIWRP_ZOR::MPICOMM) == me);
    std::string host;
    VUV7MPIWRPGET_PROCESSOR_NAME(host);
    MPI_CHECK(!host.empty());

    // The serial-answer flag makes the queries answer as one process; the
    // master test is not affected.
    VUV7MPISETSERFLG(true);
    VUV7MPIGETNRPROC(n);
    VUV7MPIGETMYRANK(r);
    MPI_CHECK(n == 1);
    MPI_CHECK(r == 0);
    MPI_CHECK(VUV7MPIMASTERWRITE() == (me == 0));
    VUV7MPISETSERFLG(false);
    VUV7MPIGETNRPROC(n);
    MPI_CHECK(n == 2);

    std::string name = "heads_l1.vgf";
    int nlen = 12;
    VUV7MPIFNAME(name, nlen);
    MPI_CHECK(name == (me == 0 ? "heads_l1_p000.vgf" : "heads_l1_p001.vgf"));
    MPI_CHECK(nlen == 17);
}

// Rank 1 writes a file before the barrier; rank 0 looks for it after.
void check_barrier(int me) {
    const vesk_test::SharedScratch scratch("vesk_barrier");
    const fs::path flag = scratch.dir() / "flag";
    if (me == 1) std::ofstream(flag) << "here\n";
    VUV7MPIBARRIER();
    if (me == 0) {
        MPI_CHECK(fs::exists(flag));
    }
    VUV7MPIBARRIER();
}

void check_gathers(int me) {
    // Timer gather: three singles per process, displacements 0, 3.
    const float times[3] = {10.0f * me + 1, 10.0f * me + 2, 10.0f * me + 3};
    float all[6] = {-1, -1, -1, -1, -1, -1};
    const int counts[2] = {3, 3};
    const int displs[2] = {0, 3};
    VUV7MPIWRPGATHERVR(times, 3, all, counts, displs, 0);
    if (me == 0) {
        const float expected[6] = {1, 2, 3, 11, 12, 13};
        for (int i = 0; i < 6; ++i) MPI_CHECK(all[i] == expected[i]);
    }

    // Uneven counts: rank p sends p+1 integers, placed from the back.
    std::vector<int> mine(static_cast<std::size_t>(me + 1), 100 + me);
    int ib[4] = {-1, -1, -1, -1};
    const int icounts[2] = {1, 2};
    const int idispls[2] = {3, 0};
    VUV7MPIWRPGATHERVI(mine.data(), me + 1, ib, icounts, idispls, 0);
    if (me == 0) {
        MPI_CHECK(ib[0] == 101 && ib[1] == 101 && ib[2] == -1 && ib[3] == 100);
    }

    double six[2] = {me + 0.5, me + 0.25};
    double every[4] = {};
    const int dcounts[2] = {2, 2};
    const int ddispls[2] = {0, 2};
    VUV7MPIWRPALLGATHERVD(six, 2, every, dcounts, ddispls);
    MPI_CHECK(every[0] == 0.5 && every[1] == 0.25 && every[2] == 1.5 && every[3] == 1.25);
}

void check_reductions(int me) {
    int imin[2] = {5 - me, me};
    VUV7MPIWRPALLMINI(imin, 2);
    MPI_CHECK(imin[0] == 4 && imin[1] == 0);
    int imax[2] = {5 - me, me};
    VUV7MPIWRPALLMAXI(imax, 2);
    MPI_CHECK(imax[0] == 5 && imax[1] == 1);
    double dmin[1] = {me == 0 ? 2.5 : -7.0};
    VUV7MPIWRPALLMIND(dmin, 1);
    MPI_CHECK(dmin[0] == -7.0);
    double dmax[2] = {me * 1.5, -me * 1.5};
    VUV7MPIWRPALLMAXD(dmax, 2);
    MPI_CHECK(dmax[0] == 1.5 && dmax[1] == 0.0);
    float rmax[1] = {me == 0 ? 3.0f : 2.0f};
    VUV7MPIWRPALLMAXR(rmax, 1);
    MPI_CHECK(rmax[0] == 3.0f);

    float rs[2] = {1.0f + me, 0.5f};
    float rw[2] = {};
    VUV7MPIWRPALLSUMR(rs, rw, 2);
    MPI_CHECK(rs[0] == 3.0f && rs[1] == 1.0f && rw[0] == 3.0f);
    double ds[1] = {0.1 * (me + 1)};
    double dw[1] = {};
    VUV7MPIWRPALLSUMD(ds, dw, 1);
    MPI_CHECK(std::abs(ds[0] - 0.3) < 1e-12);

    // Timers are reported as the slowest process's values.
    float timers[2] = {1.0f + me, 5.0f - me};
    VUV7MPILGXCHTIMING(timers, 2);
    MPI_CHECK(timers[0] == 2.0f && timers[1] == 5.0f);

    const float part[2] = {1.0f + me, 10.0f * me};
    float sum[2] = {-1, -1};
    float max[2] = {-1, -1};
    VUV7MPIWRPREDUCERSUM(part, sum, 2, 0);
    VUV7MPIWRPREDUCERMAX(part, max, 2, 0);
    if (me == 0) {
        MPI_CHECK(sum[0] == 3.0f && sum[1] == 10.0f);
        MPI_CHECK(max[0] == 2.0f && max[1] == 10.0f);
    }
}

// 65 sends and 65 receives waited for in one call: three chunks of at most 64.
void check_point_to_point(int me) {
    constexpr int kMsgs = 65;
    const int other = 1 - me;
    std::vector<int> out(kMsgs);
    std::vector<int> in(kMsgs, -1);
    std::vector<int> req(2 * kMsgs);
    for (int t = 0; t < kMsgs; ++t) {
        out[static_cast<std::size_t>(t)] = 1000 * me + t;
        VUV7MPIWRPIRECVI(&in[static_cast<std::size_t>(t)], 1, other, t, PKSMPIWRP_ZOR::MPICOMM,
                         req[static_cast<std::size_t>(t)]);
    }
    for (int t = 0; t < kMsgs; ++t) {
        VUV7MPIWRPISENDI(&out[static_cast<std::size_t>(t)], 1, other, t, PKSMPIWRP_ZOR::MPICOMM,
                         req[static_cast<std::size_t>(kMsgs + t)]);
    }
    VUV7MPIWRPWAITALL(2 * kMsgs, req.data());
    bool all_arrived = true;
    for (int t = 0; t < kMsgs; ++t) all_arrived = all_arrived && in[static_cast<std::size_t>(t)] == 1000 * other + t;
    MPI_CHECK(all_arrived);
    // Waiting again on completed (null) requests returns at once.
    VUV7MPIWRPWAITALL(2 * kMsgs, req.data());

    float rs[3] = {1.5f * me, 2.5f, 3.5f};
    float rr[3] = {};
    double ds[2] = {me + 0.125, -1.0};
    double dr[2] = {};
    int two[4];
    VUV7MPIWRPIRECVR(rr, 3, other, 7, PKSMPIWRP_ZOR::MPICOMM, two[0]);
    VUV7MPIWRPIRECVD(dr, 2, other, 8, PKSMPIWRP_ZOR::MPICOMM, two[1]);
    VUV7MPIWRPISENDR(rs, 3, other, 7, PKSMPIWRP_ZOR::MPICOMM, two[2]);
    VUV7MPIWRPISENDD(ds, 2, other, 8, PKSMPIWRP_ZOR::MPICOMM, two[3]);
    VUV7MPIWRPWAITALL(4, two);
    MPI_CHECK(rr[0] == 1.5f * other && rr[2] == 3.5f);
    MPI_CHECK(dr[0] == other + 0.125 && dr[1] == -1.0);
}

}  // namespace

int main() {
    return vesk_run_guarded([] {
        const int me = vesk_test::start_parallel();
        check_roles(me);
        check_barrier(me);
        check_gathers(me);
        check_reductions(me);
        check_point_to_point(me);
        return vesk_test::mpi_result();
    });
}
