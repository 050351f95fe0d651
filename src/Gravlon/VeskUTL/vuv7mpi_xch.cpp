// Overlap exchange: each process sends the values of its own cells that lie
// in the overlap of a neighbour and receives those of its own overlap, one
// message per neighbour holding every handled ring and array.
#include "vuv7mpi_xch.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_stop.hpp"
#include "vuv7mpi_timer.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using namespace PKSMPI_ZOR;

bool xch_parallel() { return MPIPAR != 0; }

// An exchange before the tables exist would post messages nobody answers.
void require_tables(const char* who) {
    if (!LXCHINIT) {
        vuv7mpi_stop::console(std::string(" Program error ") + who + ": exchange tables not built!");
        vuv7mpi_stop::error(" ");
    }
}

[[noreturn]] void bad_index(const char* who, const char* what, int m, int entry) {
    vuv7mpi_stop::console(fio::list_record({std::string("Program error ") + who + ": " + what + "!", MYRANK, m, NNB, entry}));
    vuv7mpi_stop::console(fio::list_record({"index ", entry}));
    vuv7mpi_stop::error(" ");
}

void rings_handled(int IFLG, bool dfamily, int& kb, int& ke) {
    if (dfamily) {
        kb = IFLG == 1 ? NOVLAPIMPSOL : 1;
        ke = NOVLAPIMPSOL;
    } else {
        kb = 1;
        ke = IFLG == 1 ? std::min(2, NOVLAPIMPSOL) : NOVLAPIMPSOL;
    }
}

int volume(const std::vector<RingList>& lev, int kb, int ke) {
    int v = 0;
    for (int k = kb; k <= ke; ++k) v += lev[static_cast<std::size_t>(k - 1)].NNODE;
    return v;
}

void irecv(double* b, int n, int src, int& req) { VUV7MPIWRPIRECVD(b, n, src, 0, PKSMPIWRP_ZOR::MPICOMM, req); }
void irecv(float* b, int n, int src, int& req) { VUV7MPIWRPIRECVR(b, n, src, 0, PKSMPIWRP_ZOR::MPICOMM, req); }
void irecv(int* b, int n, int src, int& req) { VUV7MPIWRPIRECVI(b, n, src, 0, PKSMPIWRP_ZOR::MPICOMM, req); }
void isend(const double* b, int n, int dst, int& req) { VUV7MPIWRPISENDD(b, n, dst, 0, PKSMPIWRP_ZOR::MPICOMM, req); }
void isend(const float* b, int n, int dst, int& req) { VUV7MPIWRPISENDR(b, n, dst, 0, PKSMPIWRP_ZOR::MPICOMM, req); }
void isend(const int* b, int n, int dst, int& req) { VUV7MPIWRPISENDI(b, n, dst, 0, PKSMPIWRP_ZOR::MPICOMM, req); }

// The exchange steps shared by the grid-array family and the solver vector:
// FILL(sbuf) writes every value to send, TAKE(rbuf) reads every value
// received, both in the tables' order (neighbour by neighbour, ring by ring,
// array by array, cell by cell).
template <class T, class Fill, class Take>
void exchange_all(std::vector<T>& sbuf, std::vector<T>& rbuf, int kb, int ke, int narr, Fill fill, Take take) {
    int P = 0;
    for (int m = 0; m < NNB; ++m) {
        NeighbourXch& nb = NBXCH[static_cast<std::size_t>(m)];
        nb.IRCVPOS = P;
        const int L = narr * volume(nb.RCVLEV, kb, ke);
        irecv(rbuf.data() + P, L, nb.IRANK, IRCVREQ[static_cast<std::size_t>(m)]);
        P += L;
    }
    fill(sbuf.data());
    P = 0;
    for (int m = 0; m < NNB; ++m) {
        const NeighbourXch& nb = NBXCH[static_cast<std::size_t>(m)];
        const int L = narr * volume(nb.SNDLEV, kb, ke);
        isend(sbuf.data() + P, L, nb.IRANK, ISNDREQ[static_cast<std::size_t>(m)]);
        P += L;
    }
    VUV7MPIWRPWAITALL(NNB, IRCVREQ.data());
    take(static_cast<const T*>(rbuf.data()));
    VUV7MPIWRPWAITALL(NNB, ISNDREQ.data());
}

// The same cell by cell: GET(l, n) gives the value of array l of local cell
// n to send, PUT(l, n, v) stores a received value there.
template <class T, class Get, class Put>
void exchange(std::vector<T>& sbuf, std::vector<T>& rbuf, int kb, int ke, int narr, const char* who, Get get,
              Put put) {
    exchange_all(
        sbuf, rbuf, kb, ke, narr,
        [&](T* out) {
            std::size_t J = 0;
            for (int m = 0; m < NNB; ++m) {
                const NeighbourXch& nb = NBXCH[static_cast<std::size_t>(m)];
                for (int k = kb; k <= ke; ++k) {
                    const RingList& rl = nb.SNDLEV[static_cast<std::size_t>(k - 1)];
                    for (int l = 0; l < narr; ++l) {
                        for (int n : rl.NODES) {
                            if (n < 1) bad_index(who, "pckidx", m + 1, n);
                            out[J++] = get(l, n);
                        }
                    }
                }
            }
        },
        [&](const T* in) {
            for (int m = 0; m < NNB; ++m) {
                const NeighbourXch& nb = NBXCH[static_cast<std::size_t>(m)];
                std::size_t p = static_cast<std::size_t>(nb.IRCVPOS);
                for (int k = kb; k <= ke; ++k) {
                    const RingList& rl = nb.RCVLEV[static_cast<std::size_t>(k - 1)];
                    for (int l = 0; l < narr; ++l) {
                        for (int n : rl.NODES) {
                            if (n < 1) bad_index(who, "upkidx", m + 1, n);
                            put(l, n, in[p++]);
                        }
                    }
                }
            }
        });
}

// Both directions must fit the buffers before anything is posted: a partial
// exchange would leave the neighbours waiting.
void check_length(int kb, int ke, int narr, const char* who) {
    long long rcv = 0;
    long long snd = 0;
    for (int m = 0; m < NNB; ++m) {
        rcv += volume(NBXCH[static_cast<std::size_t>(m)].RCVLEV, kb, ke);
        snd += volume(NBXCH[static_cast<std::size_t>(m)].SNDLEV, kb, ke);
    }
    if (narr * rcv > LENBUF || narr * snd > LENBUF) {
        vuv7mpi_stop::console(std::string(" Program error ") + who + ": lenbuf!");
        vuv7mpi_stop::error(" ");
    }
}

template <class T>
void grid_exchange(T* X, const int* IOFF, int NARR, int IFLG, bool dfamily, std::vector<T>& sbuf,
                   std::vector<T>& rbuf, const char* who, const char* timer) {
    if (!xch_parallel()) return;
    require_tables(who);
    const vuv7mpi::ExchangeTimer t(timer);
    int kb = 0;
    int ke = 0;
    rings_handled(IFLG, dfamily, kb, ke);
    check_length(kb, ke, NARR, who);
    exchange(
        sbuf, rbuf, kb, ke, NARR, who, [&](int l, int n) { return X[IOFF[l] + n - 2]; },
        [&](int l, int n, T v) { X[IOFF[l] + n - 2] = v; });
}

// Local cells of the global cells of one ring that pass the box test.
void fill_ring(RingList& rl, const int* list, int nmax, int n, int c1, int c2, int r1, int r2) {
    std::vector<int> cells;
    for (int i = 0; i < n; ++i) {
        const int c = std::abs(list[i]);
        const int r = std::abs(list[nmax + i]);
        if (VUV7MPIGNODEINPART(c, r, c1, c2, r1, r2)) {
            cells.push_back(c);
            cells.push_back(r);
        }
    }
    const int ncell = static_cast<int>(cells.size() / 2);
    rl.NNODE = ncell * GNLAY;
    rl.NODES.clear();
    rl.NODES.reserve(static_cast<std::size_t>(rl.NNODE));
    for (int l = 1; l <= GNLAY; ++l) {
        for (int i = 0; i < ncell; ++i) {
            rl.NODES.push_back(VUV7MPIG2LNODE(cells[static_cast<std::size_t>(2 * i)],
                                              cells[static_cast<std::size_t>(2 * i + 1)], l));
        }
    }
}

}  // namespace


void VUV7MPILXCHINI() {
    if (!xch_parallel()) return;
    if (STENIMPSOL != 1 && STENIMPSOL != 2) {
        vuv7mpi_stop::vuv_option_error(fio::list_record({"STOP. invalid stencil:", STENIMPSOL}), "STENIMPSOL",
                                       STENIMPSOL, VUVLINE.STENIMPSOL);
    }
    NNB = 0;
    NBXCH.assign(static_cast<std::size_t>(std::max(NRPROC - 1, 0)), NeighbourXch{});
    for (int p = 1; p <= NRPROC; ++p) {
        // Either side's view makes a pair: both must post the same messages.
        if (p != MYPROC && (NBMAT(MYPROC, p) > 0 || NBMAT(p, MYPROC) > 0)) {
            NBXCH[static_cast<std::size_t>(NNB)].IRANK = p - 1;
            NNB += 1;
        }
    }
    const int nmax = 2 * (GNCOL + GNROW);
    std::vector<int> list(static_cast<std::size_t>(2 * nmax));
    std::array<int, 8> iside{};
    int n = 0;
    long long totsnd = 0;
    long long totrcv = 0;
    for (int m = 0; m < NNB; ++m) {
        NeighbourXch& nb = NBXCH[static_cast<std::size_t>(m)];
        const int q = nb.IRANK + 1;
        nb.SNDLEV.assign(static_cast<std::size_t>(NOVL), RingList{});
        nb.RCVLEV.assign(static_cast<std::size_t>(NOVL), RingList{});
        for (int k = 1; k <= NOVL; ++k) {
            RingList& rcv = nb.RCVLEV[static_cast<std::size_t>(k - 1)];
            VUV7MPIGETOVERLAP(PARTIC1(MYPROC, 1), PARTIC2(MYPROC, 1), PARTIR1(MYPROC, 1), PARTIR2(MYPROC, 1),
                              vuv7mpi_ring_stencil(k), k, list.data(), nmax, n, iside);
            fill_ring(rcv, list.data(), nmax, n, PARTIC1(q, 1), PARTIC2(q, 1), PARTIR1(q, 1), PARTIR2(q, 1));
            if (rcv.NNODE == 0) vuv7mpi_stop::every_process(fio::list_record({"WARNING: no communication", MYRANK, "<--", q - 1}));
            RingList& snd = nb.SNDLEV[static_cast<std::size_t>(k - 1)];
            VUV7MPIGETOVERLAP(PARTIC1(q, 1), PARTIC2(q, 1), PARTIR1(q, 1), PARTIR2(q, 1), vuv7mpi_ring_stencil(k), k,
                              list.data(), nmax, n, iside);
            fill_ring(snd, list.data(), nmax, n, PARTIC1(MYPROC, 1), PARTIC2(MYPROC, 1), PARTIR1(MYPROC, 1),
                      PARTIR2(MYPROC, 1));
            if (snd.NNODE == 0) vuv7mpi_stop::every_process(fio::list_record({"WARNING: no communication", MYRANK, "-->", q - 1}));
            totsnd += snd.NNODE;
            totrcv += rcv.NNODE;
        }
    }
    // The usual bound covers a box's own rings twice over; boxes of very
    // different sizes can send more than that (a small neighbour's ring
    // reaches around its corners into this box), so one array of the whole
    // exchange always fits.
    const long long formula = vuv7mpi_exchange_buffer_length(PARTNCOL(MYPROC, 1), PARTNROW(MYPROC, 1));
    LENBUF = static_cast<int>(std::max({formula, totsnd, totrcv, 6LL * NRPROC}));
    const auto len = static_cast<std::size_t>(LENBUF);
    ISNDBUF.assign(len, 0);
    IRCVBUF.assign(len, 0);
    RSNDBUF.assign(len, 0.0f);
    RRCVBUF.assign(len, 0.0f);
    DSNDBUF.assign(len, 0.0);
    DRCVBUF.assign(len, 0.0);
    IRCVREQ.assign(static_cast<std::size_t>(std::max(NNB, 1)), 0);
    ISNDREQ.assign(static_cast<std::size_t>(std::max(NNB, 1)), 0);
    LXCHINIT = true;
}

long long vuv7mpi_exchange_buffer_length(int ncol, int nrow) {
    const long double v = 2.0L * GNLAY * NOVL * (2.0L * (static_cast<long double>(ncol) + nrow) + 4.0L * NOVL);
    if (v >= static_cast<long double>(std::numeric_limits<long long>::max())) {
        return std::numeric_limits<long long>::max();
    }
    return 2LL * GNLAY * NOVL * (2LL * (static_cast<long long>(ncol) + nrow) + 4LL * NOVL);
}

void VUV7MPILXCHD(double* X, const int* IOFF, int NARR, int IFLG) {
    grid_exchange(X, IOFF, NARR, IFLG, true, DSNDBUF, DRCVBUF, "vuv7mpilxchd", "LOCAL-vuv7mpilxchd");
}

void VUV7MPILXCHR(float* X, const int* IOFF, int NARR, int IFLG) {
    grid_exchange(X, IOFF, NARR, IFLG, false, RSNDBUF, RRCVBUF, "vuv7mpilxchr", "LOCAL-vuv7mpilxchr");
}

void VUV7MPILXCHI(int* X, const int* IOFF, int NARR, int IFLG) {
    grid_exchange(X, IOFF, NARR, IFLG, false, ISNDBUF, IRCVBUF, "vuv7mpilxchi", "LOCAL-vuv7mpilxchi");
}

void VUV7MPILXCHDUNS(double* V, const int* IXMAP) {
    if (!xch_parallel()) return;
    require_tables("vuv7mpilxchd");
    const vuv7mpi::ExchangeTimer t("LOCAL-vuv7mpilxchduns");
    // A cell without an unknown on the sending side travels as this marker
    // and is dropped on arrival; a receiver that has an unknown there keeps
    // its own value, so the marker never reaches a solver vector. NaN cannot
    // be confused with a value a solver vector holds.
    const double kNoUnknown = std::numeric_limits<double>::quiet_NaN();
    exchange(
        DSNDBUF, DRCVBUF, 1, NOVLAPIMPSOL, 1, "vuv7mpilxchd",
        [&](int, int n) {
            const int e = IXMAP[n - 1];
            return e >= 1 ? V[e - 1] : kNoUnknown;
        },
        [&](int, int n, double v) {
            const int e = IXMAP[n - 1];
            if (e >= 1 && !std::isnan(v)) V[e - 1] = v;
        });
}

void VUV7MPILXCHDUNSBY(const std::function<void(double*)>& FILL, const std::function<void(const double*)>& TAKE) {
    if (!xch_parallel()) return;
    require_tables("vuv7mpilxchd");
    const vuv7mpi::ExchangeTimer t("LOCAL-vuv7mpilxchduns");
    exchange_all(DSNDBUF, DRCVBUF, 1, NOVLAPIMPSOL, 1, FILL, TAKE);
}

void VUV7MPILXCHDUNSORDER(std::vector<int>& SEND, std::vector<int>& RECV) {
    SEND.clear();
    RECV.clear();
    if (!xch_parallel()) return;
    require_tables("vuv7mpilxchdunsorder");
    for (int m = 0; m < NNB; ++m) {
        const NeighbourXch& nb = NBXCH[static_cast<std::size_t>(m)];
        for (int k = 1; k <= NOVLAPIMPSOL; ++k) {
            const auto& snd = nb.SNDLEV[static_cast<std::size_t>(k - 1)].NODES;
            const auto& rcv = nb.RCVLEV[static_cast<std::size_t>(k - 1)].NODES;
            SEND.insert(SEND.end(), snd.begin(), snd.end());
            RECV.insert(RECV.end(), rcv.begin(), rcv.end());
        }
    }
}

void VUV7MPILXCHDUNSCELLS(std::vector<int>& SEND, std::vector<int>& RECV) {
    VUV7MPILXCHDUNSORDER(SEND, RECV);
    for (std::vector<int>* v : {&SEND, &RECV}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
}

void VUV7MPIMASKBOUND(double& MASK, int IC, int IR, int IL, int NCOL, int NROW) {
    if (!xch_parallel()) {
        MASK = 1.0;
        return;
    }
    const int gc = IC + PARTIC1(MYPROC, 2) - 1;
    const int gr = IR + PARTIR1(MYPROC, 2) - 1;
    MASK = VUV7MPIGNODEINPART(gc, gr, PARTIC1(MYPROC, 1), PARTIC2(MYPROC, 1), PARTIR1(MYPROC, 1), PARTIR2(MYPROC, 1))
               ? 1.0
               : 0.0;
    const long long n = IC + static_cast<long long>(IR + (IL - 1) * NROW - 1) * NCOL;
    if (n >= 1 && n <= static_cast<long long>(IRINGMARK.size()) && IRINGMARK[static_cast<std::size_t>(n - 1)] != 0) {
        MASK = -1.0;
    }
}
