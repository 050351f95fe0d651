// Cross-process couplings of land units to flow-model cells: the tables the
// translator writes per process and the pairwise exchange of their values.
#include "vuv_vesk_utl_iarmwp.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cfn_search.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_units.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpiutl.hpp"
#include "vuv7mpiwrp.hpp"

namespace VUV_VESK_UTL {

using namespace VUV_IARMWP;

namespace {

bool iarmwp_parallel() {
    bool par = false;
    VUV7MPIACTIVE(par);
    return par;
}

int iarmwp_nrproc() {
    int n = 1;
    VUV7MPIGETNRPROC(n);
    return n;
}

// Joins the integers with single blanks and none at either end, so {3, 12} gives "3 12"; this is
// the record form the table reader splits again.
std::string iarmwp_line(std::initializer_list<int> v) {
    std::string t;
    for (int x : v) {
        if (!t.empty()) t += ' ';
        t += std::to_string(x);
    }
    return t;
}

// The record carries this process's rank, the neighbour's position in the table counted from 1,
// the number of neighbours and the offending entry. It does not return, so callers need no exit of
// their own after it.
[[noreturn]] void iarmwp_program_error(const std::string& what, int i, int e) {
    VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({"Program error vuv_vesk_utl_iarmwp_xch: " + what + "!",
                                                   PKSMPI_ZOR::MYRANK, i, NXCHNB, e}),
                                 1);
    PKSSTOP("", 1);
}

}  // namespace

// RANK counts from 0 and is padded to three digits: rank 7 gives "vuv_xch_iarmwp.p007". FOLDER is
// put directly before the name and must end in its own separator. Writer and reader both build the
// name here, which keeps them in step.
std::string iarmwp_table_name(const std::string& FOLDER, int RANK) {
    char num[8];
    std::snprintf(num, sizeof num, "%03d", RANK);
    std::string name = FOLDER + "vuv_xch_iarmwp.p" + num;
    OSD_S_FILENAME(name);
    return name;
}

// Only ever switches the flag on: a call with another IARMWP leaves an earlier setting as it is,
// and clearing it takes the disable call.
void VUV_VESK_UTL_IARMWP_XCH_INIT(int IARMWP) {
    if (iarmwp_parallel() && IARMWP == 1) LIARMWPXCH = true;
}

void VUV_VESK_UTL_IARMWP_XCH_DISABLE() { LIARMWPXCH = false; }

// Records one coupling of a land unit at (ICOLU, IROWU) to a flow cell. The caller must run over
// the same couplings twice: pass 1 only counts per pair of processes, pass 2 stores the ids in
// lists sized by those counts. The write routine then turns the result into one table per process.
void VUV_VESK_UTL_IARMWP_XCH_STORE(int IROWU, int ICOLU, int ILAYC, int IROWC, int ICOLC,
                                   const vesk::Array<int, 3>& IDXC, int NCOL, int NROW, int NLAY, int IPASS) {
    (void)NLAY;
    if (!iarmwp_parallel()) return;
    const int np = iarmwp_nrproc();
    const auto& box = RF2GV_MODULE::M().VUV.BOX;
    // The first call, or the first after a write has emptied the table, builds a record for each
    // ordered pair of processes.
    if (XCHPROC.empty()) {
        XCHPROC.assign(static_cast<std::size_t>(np), XCHPROCREC{});
        for (XCHPROCREC& p : XCHPROC) {
            p.NBFLAG.assign(static_cast<std::size_t>(np), 0);
            p.NB.assign(static_cast<std::size_t>(np), XCHNBREC{});
        }
        LXCHFIRST = true;
    }
    // Runs once, at the first coupling of pass 2. The counts of pass 1 become the list sizes and
    // are then reset, because NBN serves from here on as the fill position.
    if (IPASS == 2 && LXCHFIRST) {
        LXCHFIRST = false;
        for (XCHPROCREC& p : XCHPROC) {
            for (XCHNBREC& q : p.NB) {
                if (q.NBN > 0) q.NBID.assign(static_cast<std::size_t>(q.NBN), 0);
                q.NBN = 0;
            }
            std::fill(p.NBFLAG.begin(), p.NBFLAG.end(), 0);
        }
    }
    // A partition table shorter than the process count would leave processes
    // without a box: they hold nothing.
    const int nbox = std::min(np, static_cast<int>(box.size()));
    std::vector<char> inu(static_cast<std::size_t>(np), 0), inc(static_cast<std::size_t>(np), 0);
    int ownu = 0, ownc = 0;
    for (int i = 1; i <= nbox; ++i) {
        const auto& b = box[static_cast<std::size_t>(i - 1)];
        // A box holds first column, last column, first row and last row, counted from 1.
        const int c1 = b[0], c2 = b[1], r1 = b[2], r2 = b[3];
        // The box grown by one cell on each side and cut to the grid: columns 1 to 10 of 20 become
        // 1 to 11. It decides what a process sees; ownership below uses the box itself.
        const int ec1 = std::max(c1 - 1, 1), ec2 = std::min(c2 + 1, NCOL);
        const int er1 = std::max(r1 - 1, 1), er2 = std::min(r2 + 1, NROW);
        auto in = [](int c, int r, int a1, int a2, int b1, int b2) { return c >= a1 && c <= a2 && r >= b1 && r <= b2; };
        inu[static_cast<std::size_t>(i - 1)] = in(ICOLU, IROWU, ec1, ec2, er1, er2);
        inc[static_cast<std::size_t>(i - 1)] = in(ICOLC, IROWC, ec1, ec2, er1, er2);
        if (in(ICOLU, IROWU, c1, c2, r1, r2)) ownu = i;
        if (in(ICOLC, IROWC, c1, c2, r1, r2)) ownc = i;
    }
    // A coupling needs an owner on both sides to be recorded. When neither side lies in a box it
    // is dropped without a warning.
    if (ownc == 0) {
        if (ownu > 0) {
            VESK_UTL::VESK_UTL_PRINTTEXT(
                fio::list_record({"Warning IARMWP=1, Gravlon cell does not belong to any partition!", ICOLC, IROWC}), 1);
        }
        return;
    }
    if (ownu == 0) {
        VESK_UTL::VESK_UTL_PRINTTEXT(
            fio::list_record({"Warning IARMWP=1, Vadorex svat does not belong to any partition!", ICOLU, IROWU}), 1);
        return;
    }
    // The sign of an IDXC entry is ignored here and in the write routine, so that both speak of
    // the same id.
    const int id = std::abs(IDXC(ICOLC, IROWC, ILAYC));
    // Takes process numbers from 1. The same id may be added repeatedly for one pair; the write
    // routine removes the repetitions.
    auto add = [&](int a, int b) {
        XCHPROCREC& p = XCHPROC[static_cast<std::size_t>(a - 1)];
        p.NBFLAG[static_cast<std::size_t>(b - 1)] = 1;
        XCHNBREC& q = p.NB[static_cast<std::size_t>(b - 1)];
        q.NBN += 1;
        if (IPASS == 2) {
            // The first pass sized the list; a second pass that meets more
            // couplings than the first would write past it.
            if (static_cast<int>(q.NBID.size()) < q.NBN) q.NBID.resize(static_cast<std::size_t>(q.NBN), 0);
            q.NBID[static_cast<std::size_t>(q.NBN - 1)] = id;
        }
    };
    // A process needs an exchange when it sees exactly one side of the coupling; its partner is
    // the owner of the side it misses. With columns 1-10 and 11-20 for processes 1 and 2, a unit
    // in column 10 and a cell in column 12 of the same row: process 1 sees only the unit and pairs
    // with 2, while process 2 sees both (10 to 20) and is skipped.
    for (int j = 1; j <= nbox; ++j) {
        const bool u = inu[static_cast<std::size_t>(j - 1)] != 0;
        const bool c = inc[static_cast<std::size_t>(j - 1)] != 0;
        if (u == c) continue;
        const int k = u ? ownc : ownu;
        if (j == k) continue;
        // Entered in both directions, so that the two tables list the same ids; the reader refuses
        // tables whose counts differ.
        add(j, k);
        add(k, j);
    }
}

// Inverts IDXC into a location per id, then writes for each process the number of its neighbours
// and, per neighbour, its rank and id count followed by lines of id, layer, row and column. IDXC
// must be the array the couplings were stored with, since the ids are looked up in it.
void VUV_VESK_UTL_IARMWP_XCH_WRITE(const vesk::Array<int, 3>& IDXC, int NCOL, int NROW, int NLAY, int NID,
                                   const std::string& FOLDER) {
    if (!iarmwp_parallel()) return;
    const int np = iarmwp_nrproc();
    std::vector<std::array<int, 3>> loc(static_cast<std::size_t>(std::max(NID, 1)), std::array<int, 3>{0, 0, 0});
    for (int l = 1; l <= NLAY; ++l) {
        for (int r = 1; r <= NROW; ++r) {
            for (int c = 1; c <= NCOL; ++c) {
                const int v = std::abs(IDXC(c, r, l));
                if (v == 0) continue;
                // An id above NID would be written past the end of the location list.
                if (v > NID) {
                    VESK_UTL::VESK_UTL_PRINTTEXT("Program error, stopping", 1);
                    PKSSTOP("", 1);
                }
                loc[static_cast<std::size_t>(v - 1)] = {l, r, c};
            }
        }
    }
    // Without any stored coupling each process still gets a table, holding just 0, because the
    // reader opens its own table regardless. The neighbour records can stay unset, as no flag is
    // 1.
    if (XCHPROC.empty()) {
        XCHPROC.assign(static_cast<std::size_t>(np), XCHPROCREC{});
        for (XCHPROCREC& p : XCHPROC) p.NBFLAG.assign(static_cast<std::size_t>(np), 0);
    }
    for (int p = 1; p <= np; ++p) {
        XCHPROCREC& rec = XCHPROC[static_cast<std::size_t>(p - 1)];
        rec.NNB = 0;
        for (int q = 1; q <= np; ++q) {
            if (rec.NBFLAG[static_cast<std::size_t>(q - 1)] != 1) continue;
            ++rec.NNB;
            XCHNBREC& nb = rec.NB[static_cast<std::size_t>(q - 1)];
            // Cut to what pass 2 filled before sorting; unused zeros at the tail would otherwise
            // move to the front and push real ids out.
            nb.NBID.resize(static_cast<std::size_t>(nb.NBN));
            // Sorted first, so that reducing to distinct ids (0 is no id)
            // never has to shift the list it builds.
            std::sort(nb.NBID.begin(), nb.NBID.end());
            // Ids 7, 3, 7, 0 arrive sorted as 0, 3, 7, 7 and leave as 3, 7 with NBN 2.
            nb.NBN = CFN_UNIQUE_I(nb.NBID, nb.NBN, 0);
            nb.NBID.resize(static_cast<std::size_t>(nb.NBN));
        }
        const std::string name = iarmwp_table_name(FOLDER, p - 1);
        VESK_UTL::VESK_UTL_PRINTTEXT("Writing " + name + "...", 1);
        int iu = 0;
        VESK_UTL::VESK_UTL_OPENASC(iu, name, "W");
        fio::write_line(iu, std::to_string(rec.NNB));
        for (int q = 1; q <= np; ++q) {
            if (rec.NBFLAG[static_cast<std::size_t>(q - 1)] != 1) continue;
            const XCHNBREC& nb = rec.NB[static_cast<std::size_t>(q - 1)];
            // Ranks are written from 0, as the exchange and the table names use them.
            fio::write_line(iu, iarmwp_line({q - 1, nb.NBN}));
            for (int id : nb.NBID) {
                const auto& xyz = loc[static_cast<std::size_t>(id - 1)];
                fio::write_line(iu, iarmwp_line({id, xyz[0], xyz[1], xyz[2]}));
            }
        }
        fio::close_or_stop(iu);
    }
    XCHPROC.clear();
}

// Loads this process's table, checks it against the run and sizes the exchange buffers. It must be
// called by all processes together, because the check includes a reduction. NBLOC is left at 0 and
// has to be filled before the first exchange, which stops on a 0.
void VUV_VESK_UTL_IARMWP_XCH_READ(const std::string& FOLDER) {
    if (!iarmwp_parallel() || !LIARMWPXCH) return;
    int rank = 0;
    VUV7MPIGETMYRANK(rank);
    std::string folder = FOLDER;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    const std::string name = iarmwp_table_name(folder + "/", rank);
    VESK_UTL::VESK_UTL_PRINTTEXT("Reading " + name + "...", 1);
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, name, "R");
    XCHNB.clear();
    NXCHNB = 0;
    // Each call consumes one record; the end of the file or an unreadable value ends the run, so
    // the loops below need no error path.
    auto read = [&](const std::vector<fio::FTarget>& t) {
        std::string line;
        const int ios = fio::unit(iu).read_record(line);
        if (ios != 0) fio::fatal(iu, "end of file");
        if (fio::read_list(line, t) != 0) fio::fatal(iu, "cannot read [" + line + "]");
    };
    read({&NXCHNB});
    XCHNB.assign(static_cast<std::size_t>(std::max(NXCHNB, 1)), XCHNBREC{});
    int total = 0;
    for (int i = 0; i < NXCHNB; ++i) {
        XCHNBREC& nb = XCHNB[static_cast<std::size_t>(i)];
        read({&nb.NBRANK, &nb.NBN});
        nb.NBN = std::max(nb.NBN, 0);
        nb.NBLOC.assign(static_cast<std::size_t>(nb.NBN), 0);
        nb.NBID.assign(static_cast<std::size_t>(nb.NBN), 0);
        nb.NBIJK.assign(static_cast<std::size_t>(nb.NBN), std::array<int, 3>{0, 0, 0});
        for (int l = 0; l < nb.NBN; ++l) {
            auto& ijk = nb.NBIJK[static_cast<std::size_t>(l)];
            read({&nb.NBID[static_cast<std::size_t>(l)], &ijk[0], &ijk[1], &ijk[2]});
        }
        total += nb.NBN;
    }
    fio::close(iu);
    // A table of another process, or of another partition, would pair
    // values with the wrong ids without any error: the neighbours must be
    // other ranks of this run, the ids positive and ascending, and each pair
    // must agree on how many ids it shares.
    const int np = iarmwp_nrproc();
    auto refuse = [&](const std::string& why) {
        VESK_UTL::VESK_UTL_PRINTTEXT("Error in " + name + ": " + why, 1);
        PKSSTOP("", 1);
    };
    for (int i = 0; i < NXCHNB; ++i) {
        const XCHNBREC& nb = XCHNB[static_cast<std::size_t>(i)];
        if (nb.NBRANK < 0 || nb.NBRANK >= np || nb.NBRANK == rank) {
            refuse("neighbour rank " + std::to_string(nb.NBRANK) + " is not another process of this run");
        }
        for (int l = 0; l < nb.NBN; ++l) {
            const int id = nb.NBID[static_cast<std::size_t>(l)];
            // Strictly ascending, so a repeated id is refused too. The exchange sends values
            // without their ids: the n-th value belongs to the n-th id on both sides.
            if (id < 1 || (l > 0 && id <= nb.NBID[static_cast<std::size_t>(l - 1)])) {
                refuse("coupling id " + std::to_string(id) + " is not positive and ascending");
            }
        }
    }
    // Every process puts its counts in its own row of a table of all pairs;
    // one reduction gives each the other side of its pairs. A pairwise
    // message would wait forever for a neighbour whose table does not list
    // this process.
    if (PKSMPIWRP_ZOR::WRPNRPROC == np) {
        const auto n = static_cast<std::size_t>(np);
        // Row is the process, column its neighbour, and -1 means not listed. As the others leave a
        // row at -1, the maximum keeps its owner's counts. With 3 processes, rank 0 compares
        // element 2 (its count for rank 2) with element 6 (rank 2's count for it).
        std::vector<int> pairs(n * n, -1);
        for (int i = 0; i < NXCHNB; ++i) {
            const XCHNBREC& nb = XCHNB[static_cast<std::size_t>(i)];
            pairs[static_cast<std::size_t>(rank) * n + static_cast<std::size_t>(nb.NBRANK)] = nb.NBN;
        }
        VUV7MPIWRPALLMAXI(pairs.data(), np * np);
        for (int q = 0; q < np; ++q) {
            const int here = pairs[static_cast<std::size_t>(rank) * n + static_cast<std::size_t>(q)];
            const int there = pairs[static_cast<std::size_t>(q) * n + static_cast<std::size_t>(rank)];
            // A pair listed with 0 ids on one side and not at all on the other also differs, 0
            // against -1, and is refused.
            if (here != there) {
                refuse("this table shares " + std::to_string(std::max(here, 0)) + " ids with process " +
                       std::to_string(q) + ", whose table shares " + std::to_string(std::max(there, 0)));
            }
        }
    }
    // One size serves both directions, since a pair sends as many values as it receives. The
    // minimum of 1 keeps the buffers from being empty.
    NXCHBUF = std::max(total, 1);
    XCHSBUF.assign(static_cast<std::size_t>(NXCHBUF), 0.0f);
    XCHRBUF.assign(static_cast<std::size_t>(NXCHBUF), 0.0f);
    XCHRREQ.assign(static_cast<std::size_t>(std::max(NXCHNB, 1)), 0);
    XCHSREQ.assign(static_cast<std::size_t>(std::max(NXCHNB, 1)), 0);
}

// Swaps the values of X at the shared ids with every neighbour and changes X in place. The first
// letter of KIND, in either case, chooses the effect: q adds what arrives, h replaces, and
// anything else leaves X alone. All processes of the pairs must call it, or the waits do not end.
void VUV_VESK_UTL_IARMWP_XCH(float* X, const std::string& KIND) {
    if (!iarmwp_parallel()) return;
    if (NXCHNB <= 0) return;
    int total = 0;
    for (int i = 0; i < NXCHNB; ++i) total += XCHNB[static_cast<std::size_t>(i)].NBN;
    if (total > NXCHBUF || XCHRREQ.size() < static_cast<std::size_t>(NXCHNB)) {
        VESK_UTL::VESK_UTL_PRINTTEXT("Program error vuv_vesk_utl_iarmwp_xch: lenb!", 1);
        PKSSTOP("", 1);
    }
    const int comm = PKSMPIWRP_ZOR::MPICOMM;
    int p = 0;
    for (int i = 0; i < NXCHNB; ++i) {
        XCHNBREC& nb = XCHNB[static_cast<std::size_t>(i)];
        // Start of this neighbour's slice in the receive buffer, kept for unpacking: counts 4, 2,
        // 3 give offsets 0, 4, 6.
        nb.NBOFF = p;
        VUV7MPIWRPIRECVR(XCHRBUF.data() + p, nb.NBN, nb.NBRANK, 0, comm, XCHRREQ[static_cast<std::size_t>(i)]);
        p += nb.NBN;
    }
    int s = 0;
    for (int i = 0; i < NXCHNB; ++i) {
        const XCHNBREC& nb = XCHNB[static_cast<std::size_t>(i)];
        for (int l = 0; l < nb.NBN; ++l) {
            // An entry is a position in X counted from 1, and its sign matters only when
            // unpacking: -5 sends X[4] just as 5 does.
            const int e = nb.NBLOC[static_cast<std::size_t>(l)];
            if (e == 0) {
                VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({"index ", e}), 1);
                iarmwp_program_error("packing", i + 1, e);
            }
            // Everything is packed before anything is unpacked, so neighbours get this process's
            // own values and not sums that already hold received ones.
            XCHSBUF[static_cast<std::size_t>(s++)] = X[std::abs(e) - 1];
        }
    }
    // Walks the neighbours in the packing order, which is what makes each slice start where its
    // values were put.
    p = 0;
    for (int i = 0; i < NXCHNB; ++i) {
        const XCHNBREC& nb = XCHNB[static_cast<std::size_t>(i)];
        VUV7MPIWRPISENDR(XCHSBUF.data() + p, nb.NBN, nb.NBRANK, 0, comm, XCHSREQ[static_cast<std::size_t>(i)]);
        p += nb.NBN;
    }
    // The receive buffer may be read only after this wait.
    VUV7MPIWRPWAITALL(NXCHNB, XCHRREQ.data());
    const char k = KIND.empty() ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(KIND[0])));
    for (int i = 0; i < NXCHNB; ++i) {
        const XCHNBREC& nb = XCHNB[static_cast<std::size_t>(i)];
        for (int l = 0; l < nb.NBN; ++l) {
            const int e = nb.NBLOC[static_cast<std::size_t>(l)];
            if (e == 0) iarmwp_program_error("unpacking", i + 1, e);
            const float v = XCHRBUF[static_cast<std::size_t>(nb.NBOFF + l)];
            // Contributions of several neighbours to one position add up, whatever the sign of the
            // entry. For h only a positive entry is overwritten: with -5 the process has sent X[4]
            // but keeps its own value.
            if (k == 'q') {
                X[std::abs(e) - 1] += v;
            } else if (k == 'h' && e > 0) {
                X[e - 1] = v;
            }
        }
    }
    // The send buffer must stay untouched until the sends are complete; without this wait the next
    // call could overwrite values still under way.
    VUV7MPIWRPWAITALL(NXCHNB, XCHSREQ.data());
}

}  // namespace VUV_VESK_UTL
