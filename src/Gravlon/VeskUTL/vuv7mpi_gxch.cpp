/*
 * In a parallel run, combines per-process numbers into global results and stops runs that ask for
 * unsupported features. The plain reductions hand scratch copies or the caller's array to a
 * collective wrapper, while the convergence exchange gathers one fixed-width record from each
 * process and reduces the records locally, so it learns which process holds a maximum as well as
 * its value. The exchange buffers are shared and overwritten from call to call, so results must be
 * copied out before the next exchange. Processes must also agree on the element counts they pass.
 */
#include "vuv7mpi_gxch.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_stop.hpp"
#include "vuv7mpi_timer.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using namespace PKSMPI_ZOR;

bool gxch_parallel() { return MPIPAR != 0; }

// Scratch operands of the scalar reductions: a reduction never works on the
// caller's variable, so an argument that aliases another comes back whole.
double g_dscratch[2] = {0.0, 0.0};
float g_rscratch[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// Work space for the float sums; their results are read back from g_rscratch, not from here.
float g_rwork[4] = {0.0f, 0.0f, 0.0f, 0.0f};

using MpiTimer = vuv7mpi::ExchangeTimer;

// Global cell number of the local cell behind solver unknown `unknown`.
double global_cell_of(int unknown, const int* IMAP, int NOFF) {
    // Unknown 0 means there is no cell to report, and returning here keeps IMAP from being indexed
    // below its start.
    if (unknown < 1) return 0.0;
    int m = IMAP[unknown - 1];
    // With NOFF = 1000, an entry of -1025 becomes -25 and then cell 25, while an entry of -25
    // gives cell 25 directly.
    if (m < -NOFF) m += NOFF;
    const int n = std::abs(m);
    int c = 0;
    int r = 0;
    int l = 0;
    GETIRCL(n, c, r, l, PARTNCOL(MYPROC, 2), PARTNROW(MYPROC, 2));
    // Local column and row are shifted by the start of the box with overlap. With GNCOL = 10 and a
    // box starting at column 4, row 3, local column 2, row 1, layer 1 gives (3 + 1 - 2) * 10 + 4 +
    // 2 - 1 = 25, which is global column 5 of row 3.
    const long long g = static_cast<long long>(l - 1) * GNROW * GNCOL +
                        static_cast<long long>(PARTIR1(MYPROC, 2) + r - 2) * GNCOL + PARTIC1(MYPROC, 2) + c - 1;
    return static_cast<double>(g);
}

// The buffers only grow. Growing may move their storage, so call this before taking a pointer into
// them.
void ensure_dbuf(std::size_t n) {
    if (DSNDBUF.size() < n) DSNDBUF.resize(n);
    if (DRCVBUF.size() < n) DRCVBUF.resize(n);
}

// Gathers W values of every process into DRCVBUF, process after process;
// the counts and displacements are made once for each record width.
void gather_records(int w) {
    // Kept between calls and rebuilt when the process count or the width changes. Width 7 on three
    // processes gives displacements 0, 7 and 14. The caller must already have sized DRCVBUF for w
    // * NRPROC values.
    static std::vector<int> counts;
    static std::vector<int> displs;
    if (counts.size() != static_cast<std::size_t>(NRPROC) || counts[0] != w) {
        counts.assign(static_cast<std::size_t>(NRPROC), w);
        displs.resize(static_cast<std::size_t>(NRPROC));
        for (int p = 0; p < NRPROC; ++p) displs[static_cast<std::size_t>(p)] = w * p;
    }
    VUV7MPIWRPALLGATHERVD(DSNDBUF.data(), w, DRCVBUF.data(), counts.data(), displs.data());
}

// The sum of value K of the gathered records of width W, in rank order.
double sum_in_rank_order(int w, int k) {
    // Floating-point addition depends on order, so a plain loop over ranks, rather than a
    // reduction, fixes the result to the last bit.
    double s = 0.0;
    for (int p = 0; p < NRPROC; ++p) s += DRCVBUF[static_cast<std::size_t>(w * p + k)];
    return s;
}

}  // namespace

void VUV7MPIGXCHIP(double& A, double& B, int N) {
    if (!gxch_parallel() || N == 0) return;
    MpiTimer t("GLOBAL-vuv7mpigxchip");
    // Any nonzero N other than 2 is treated as 1, which leaves B unchanged.
    const int n = N == 2 ? 2 : 1;
    ensure_dbuf(2);
    DSNDBUF[0] = A;
    DSNDBUF[1] = B;
    VUV7MPIWRPALLSUMD(DSNDBUF.data(), DRCVBUF.data(), n);
    A = DRCVBUF[0];
    if (n == 2) B = DRCVBUF[1];
}

void VUV7MPIGXCHSUMD(double* X, int N) {
    if (!gxch_parallel() || N < 1) return;
    MpiTimer t("GLOBAL-vuv7mpigxchsumd");
    // The packages' tables can be larger than the exchange buffers of a
    // small box: the work array grows to them once.
    ensure_dbuf(static_cast<std::size_t>(N));
    VUV7MPIWRPALLSUMD(X, DRCVBUF.data(), N);
}

void VUV7MPIGXCHMAXD1(double& X) {
    if (!gxch_parallel()) return;
    MpiTimer t("GLOBAL-vuv7mpigxchmaxd1");
    g_dscratch[0] = X;
    VUV7MPIWRPALLMAXD(g_dscratch, 1);
    X = g_dscratch[0];
}

void VUV7MPIGXCHMAXD2(double& X, double& Y) {
    if (!gxch_parallel()) return;
    MpiTimer t("GLOBAL-vuv7mpigxchmaxd2");
    g_dscratch[0] = X;
    g_dscratch[1] = Y;
    VUV7MPIWRPALLMAXD(g_dscratch, 2);
    X = g_dscratch[0];
    Y = g_dscratch[1];
}

void VUV7MPIGXCHMAX(float* X, int N) {
    if (!gxch_parallel() || N < 1) return;
    MpiTimer t("GLOBAL-vuv7mpigxchmax");
    VUV7MPIWRPALLMAXR(X, N);
}

void VUV7MPIGXCHTIME(float& T) {
    if (!gxch_parallel()) return;
    MpiTimer t("GLOBAL-vuv7mpigxchtime");
    // The minimum is taken in double; widening a float is exact, so the winning T comes back
    // unchanged.
    g_dscratch[0] = static_cast<double>(T);
    VUV7MPIWRPALLMIND(g_dscratch, 1);
    T = static_cast<float>(g_dscratch[0]);
}

void VUV7MPIGXCHDIAG(bool& L) {
    if (!gxch_parallel()) return;
    g_rscratch[0] = L ? 1.0f : 0.0f;
    VUV7MPIWRPALLSUMR(g_rscratch, g_rwork, 1);
    // The sum counts the processes whose flag is true: with three of four true, 3 differs from 4
    // and L becomes false.
    L = static_cast<int>(g_rscratch[0]) == NRPROC;
}

void VUV7MPILGXCHMASS1(float* A) {
    if (!gxch_parallel()) return;
    MpiTimer t("GLOBAL-vuv7mpilgxchmass1");
    for (int i = 0; i < 4; ++i) g_rscratch[i] = A[i];
    VUV7MPIWRPALLSUMR(g_rscratch, g_rwork, 4);
    for (int i = 0; i < 4; ++i) A[i] = g_rscratch[i];
}

void VUV7MPILGXCHMASS2(float* A1, float* A2, int N) {
    if (!gxch_parallel() || N < 1) return;
    MpiTimer t("GLOBAL-vuv7mpilgxchmass2");
    // Each of the N columns contributes 4 values of A1 and 122 * 2 = 244 of A2, so N = 3 sends 744
    // values.
    const std::size_t count = static_cast<std::size_t>(248) * static_cast<std::size_t>(N);
    // The mass sums are the one reduction larger than the exchange buffers
    // may be on a small box; they grow them once rather than overrun them.
    if (RSNDBUF.size() < count) RSNDBUF.resize(count);
    if (RRCVBUF.size() < count) RRCVBUF.resize(count);
    auto a1 = [&](int i, int m) -> float& { return A1[(i - 1) + 12 * (m - 1)]; };
    auto a2 = [&](int j, int k, int m) -> float& { return A2[(j - 1) + 122 * ((k - 1) + 2 * (m - 1))]; };
    std::size_t p = 0;
    for (int i = 1; i <= 4; ++i)
        for (int m = 1; m <= N; ++m) RSNDBUF[p++] = a1(4 + i, m);
    for (int j = 1; j <= 122; ++j)
        for (int k = 1; k <= 2; ++k)
            for (int m = 1; m <= N; ++m) RSNDBUF[p++] = a2(j, k, m);
    VUV7MPIWRPALLSUMR(RSNDBUF.data(), RRCVBUF.data(), static_cast<int>(count));
    // Unpacking must follow the same loop order as packing, since position alone identifies a
    // value. The sums are read from RSNDBUF; RRCVBUF is only work space.
    p = 0;
    for (int i = 1; i <= 4; ++i)
        for (int m = 1; m <= N; ++m) a1(4 + i, m) = RSNDBUF[p++];
    for (int j = 1; j <= 122; ++j)
        for (int k = 1; k <= 2; ++k)
            for (int m = 1; m <= N; ++m) a2(j, k, m) = RSNDBUF[p++];
}

void VUV7MPIGXCHCNVG(double& HCHG, int& NHCHG, int& IPHCHG, double& RCHG, int& NRCHG, int& IPRCHG,
                     double& SSQ1, double& SSQ2, int /*IDUM*/, const int* IMAP, int NOFF, bool& LSSQ1,
                     double* SUM3) {
    if (!gxch_parallel()) return;
    MpiTimer t("GLOBAL-vuv7mpigxchcnvg");
    // One record of six values per process, seven when a sum rides along.
    const int w = SUM3 != nullptr ? 7 : 6;
    ensure_dbuf(static_cast<std::size_t>(w) * static_cast<std::size_t>(NRPROC));
    DSNDBUF[0] = HCHG;
    // Cell numbers travel as doubles so that one message carries the whole record.
    DSNDBUF[1] = global_cell_of(NHCHG, IMAP, NOFF);
    DSNDBUF[2] = RCHG;
    DSNDBUF[3] = global_cell_of(NRCHG, IMAP, NOFF);
    DSNDBUF[4] = SSQ1;
    DSNDBUF[5] = SSQ2;
    if (SUM3 != nullptr) DSNDBUF[6] = *SUM3;
    gather_records(w);

    double h = 0.0;
    double r = 0.0;
    int iph = -1;
    int ipr = -1;
    int nh = 0;
    int nr = 0;
    double s1 = 0.0;
    double s2 = 0.0;
    for (int p = 1; p <= NRPROC; ++p) {
        const double* rec = &DRCVBUF[static_cast<std::size_t>(w * (p - 1))];
        // The strict comparison gives a tie to the lowest rank: changes of 0.5, 0.9 and 0.9 make
        // process 2 the winner. With no value above zero, the cell stays 0 and the process -1.
        if (rec[0] > h) {
            h = rec[0];
            nh = static_cast<int>(rec[1]);
            iph = p;
        }
        if (rec[2] > r) {
            r = rec[2];
            nr = static_cast<int>(rec[3]);
            ipr = p;
        }
        s1 += rec[4];
        s2 += rec[5];
    }
    HCHG = h;
    NHCHG = nh;
    IPHCHG = iph;
    RCHG = r;
    NRCHG = nr;
    IPRCHG = ipr;
    // SSQ1 is in every record, whatever the flag, so the layout stays fixed; only its result
    // depends on LSSQ1. Local sums must arrive without a square root: 9 and 16 from two processes
    // give 5.
    if (LSSQ1) SSQ1 = std::sqrt(s1);
    LSSQ1 = false;
    SSQ2 = std::sqrt(s2);
    if (SUM3 != nullptr) *SUM3 = sum_in_rank_order(w, 6);
}

void VUV7MPIGXCHSUMINORDER(double& X) {
    if (!gxch_parallel()) return;
    // The rest of a convergence exchange, timed as one.
    MpiTimer t("GLOBAL-vuv7mpigxchcnvg");
    // Width 1 puts the value of rank p at index p, and the same summing loop as for SUM3 keeps the
    // order equal.
    ensure_dbuf(static_cast<std::size_t>(NRPROC));
    DSNDBUF[0] = X;
    gather_records(1);
    X = sum_in_rank_order(1, 0);
}

void VUV7MPISETRESIDUAL(double* R, const int* IMAP, int N) {
    if (!gxch_parallel()) return;
    for (int i = 0; i < N; ++i) {
        if (IMAP[i] < 0) R[i] = 0.0;
    }
}

void VUV7MPINOTSUPPORTED(const std::string& NAME) {
    if (!gxch_parallel()) return;
    // Trailing blanks are cut from the name; an all-blank name finds no last character and becomes
    // empty text.
    const std::size_t last = NAME.find_last_not_of(' ');
    vuv7mpi_stop::refuse(" Unsupported VUV feature : " + NAME.substr(0, last == std::string::npos ? 0 : last + 1));
}

void VUV7MPICHECK(std::string& PKGTYPE, int PKGUNIT) {
    if (!gxch_parallel()) return;
    UPCASE(PKGTYPE);
    const std::string t = PKGTYPE.substr(0, 3);
    // ADV is refused only with a unit of at least 1; the other three types are refused whatever
    // their unit.
    const bool adv = t == "ADV" && PKGUNIT >= 1;
    if (!(adv || t == "HSS" || t == "TOB" || t == "SIP")) return;
    vuv7mpi_stop::refuse(" Unsupported MPP feature: " + t + " package " + (adv ? "(MOC advection)" : " "));
}

void VUV7MPICHECKNINEPOINT(const std::string& FEATURE) {
    if (!gxch_parallel()) return;
    // VUV7MPIINI2 sets STENIMPSOL to 2 before reading the options, so this check must come after
    // that read to see the file's choice.
    if (STENIMPSOL != 2) {
        vuv7mpi_stop::refuse(" Error, 9-point stencil required for " + FEATURE + ".");
    }
}

void VUV7MPICHECKANI() { VUV7MPICHECKNINEPOINT("ANI"); }
