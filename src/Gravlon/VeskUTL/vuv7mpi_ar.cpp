// The partition and load table of a parallel run in the listing, and the
// debug dump of a vector.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using namespace PKSMPI_ZOR;

std::string edit(const char* fmt, const std::vector<fio::FValue>& v) {
    return fio::format_string(fio::cached_format(fmt), v);
}

// A format's slash becomes a line break in the edited text, and each piece goes to the listing as
// its own line. Empty pieces count too, so the three leading slashes of the title give three blank
// lines, and text without a break gives one line.
void lines(int iout, const std::string& text) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        vuv7mpiutl::listing_line(iout, text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
}

}  // namespace

void VUV7MPIAR(int IOUT, const int* IBOUND, int NCELLS) {
    if (MPIPAR == 0) return;
    lines(IOUT, edit("(/,/,/,47X,'solution by massive parallel processing',' method',/,47X,53('-'))", {}));
    // Runs on every rank, ahead of the rank 0 branch that reads PLOAD.
    VUV7MPILOADEST(IBOUND, NCELLS);
    if (MYRANK == 0) {
        lines(IOUT, edit("(1X,'Number of MPI processes:',1X,I3)", {NRPROC}));
        lines(IOUT, edit("(1X,A,':',1X,'overlap of',1X,I2,1X,'cells using a ',1X,A,'-point communication stencil')",
                         {"implicit solver", NOVLAPIMPSOL, STENIMPSOL == 1 ? "5" : "9"}));
        lines(IOUT, edit("(83X,'load',2X,'load opt')", {}));
        // Loads are percentages, so an even share is 100 / NRPROC. The imbalance sums absolute
        // deviations and counts a shifted load twice: two processes at 60 and 40 against 50 give
        // 20.
        const float even = 100.0f / static_cast<float>(NRPROC);
        float imbalance = 0.0f;
        for (int p = 1; p <= NRPROC; ++p) {
            const float load = PLOAD[static_cast<std::size_t>(p - 1)];
            imbalance += std::fabs(load - even);
            // The order must match the edit descriptors below: the zero-based rank, seven integers
            // for each k, then the two reals, 17 values in all.
            std::vector<fio::FValue> v{p - 1};
            for (int k = 1; k <= 2; ++k) {
                for (int x : {PARTNCOL(p, k), PARTNROW(p, k), PARTNODES(p, k), PARTIC1(p, k), PARTIC2(p, k),
                              PARTIR1(p, k), PARTIR2(p, k)}) {
                    v.emplace_back(x);
                }
            }
            v.emplace_back(load);
            v.emplace_back(even);
            lines(IOUT, edit("(1X,'p',I3.3,1X,':',1X,2(I3,1X),I7,4(1X,I4),1X,'|',1X,2(I3,1X),I7,4(1X,I4),1X,2F7.2)", v));
        }
        lines(IOUT, edit("(1X,A,1X,F7.2,1X,A)", {"Load inbalance:", imbalance, "%"}));
    }
    // The table is already written by now. Only rank 0 reports, but every rank must reach the
    // planned end.
    if (PARTOPT < 0) {
        if (MYRANK == 0) {
            const std::string t = " STOP. partopt < 0, running in load-balancing mode";
            vuv7mpi_stop::console(t);
            if (IOUT > 0) vuv7mpiutl::listing_line(IOUT, t);
        }
        vuv7mpi_stop::planned_end();
    }
}

// V must hold N values. The file gets N first, then one record per value; N = 0 leaves just the
// count.
void VUV7MPIWRITEDBG(const double* V, int N) {
    std::string name = "dval";
    int nc = 4;
    VUV7MPIFNAME(name, nc);
    char rank[8];
    std::snprintf(rank, sizeof rank, "%03d", MYRANK);
    vuv7mpi_stop::every_process(std::string(" p") + rank + ": writing " + name);
    constexpr int kUnit = 99;
    fio::OpenSpec spec;
    spec.action = fio::Action::Write;
    if (int e = fio::open(kUnit, name, spec)) fio::fatal(kUnit, e);
    fio::write_line(kUnit, fio::list_record({N}));
    // Without a partition the one-based position itself is written as the index.
    const bool part = MPIPAR != 0 && PARTNODES.allocated();
    for (int i = 1; i <= N; ++i) fio::write_line(kUnit, fio::list_record({part ? VUV7MPILGNOD(i) : i, V[i - 1]}));
    fio::close_or_stop(kUnit);
}
