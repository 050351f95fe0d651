// Allocate-and-read step of the basic package: initialises one grid of the
// flow model from its name file.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "listing_out.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_util.hpp"
#include "gwf2met1.hpp"
#include "package_file.hpp"
#include "rdrs_zor.hpp"
#include "text_fields.hpp"
#include "rdrs_fsplit.hpp"
#include "utl7.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpiutl.hpp"

using gwf2bas7_util::word;

namespace {

constexpr int kBasArLine = 200;
constexpr int kHeading = 80;

std::string bas_ar_read_line(int iu) {
    std::string rec;
    const int ios = fio::unit(iu).read_record(rec);
    if (ios != 0) fio::fatal(iu, ios);
    return rec;
}

// Heading lines ("#" in column 1) of the basic-package file, then the options
// line.
void read_headings(int in, int iout, std::array<std::string, 2>& headng, std::string& line) {
    std::string rec = bas_ar_read_line(in);
    if (!rec.empty() && rec[0] == '#') {
        headng[0] = vuv7mpiutl::field(rec, kHeading);
        listing_out::line(iout, " " + gwf2bas7_util::rtrim(headng[0]));
        rec = bas_ar_read_line(in);
        if (!rec.empty() && rec[0] == '#') {
            headng[1] = vuv7mpiutl::field(rec, kHeading);
            listing_out::line(iout, " " + gwf2bas7_util::rtrim(headng[1]));
            URDCOM(in, iout, line);
            return;
        }
    }
    line = vuv7mpiutl::field(rec, kBasArLine);
}

// Lowers bottoms that lie above their tops and tops of the next layer that
// lie above the bottom of the layer over them, for cells that take part.
void top_bottom_check(GLOBAL::GLOBAL_DATA& G) {
    long long naq = 0;
    long long nat = 0;
    if (G.NUMCOL <= 0 || G.NUMROW <= 0) return;
    // Surfaces and layers are whole planes in memory, cells in the same
    // order in each; the surface below a layer may be the next layer's top.
    const auto npl = static_cast<std::size_t>(G.NUMCOL) * static_cast<std::size_t>(G.NUMROW);
    for (int K = 1; K <= G.NLAY; ++K) {
        const int ktop = G.LAYBOT(K) - 1;
        const int kbot = G.LAYBOT(K);
        const int knext = K < G.NLAY ? G.LAYBOT(K + 1) - 1 : -1;
        const int* ib = &G.IBOUND(1, 1, K);
        const float* top = &G.ZBOT(1, 1, ktop);
        float* bot = &G.ZBOT(1, 1, kbot);
        float* next = knext >= 0 ? &G.ZBOT(1, 1, knext) : nullptr;
        for (std::size_t c = 0; c < npl; ++c) {
            if (ib[c] == 0) continue;
            if (top[c] < bot[c]) {
                bot[c] = top[c];
                ++naq;
            }
            if (next != nullptr && bot[c] < next[c]) {
                next[c] = bot[c];
                ++nat;
            }
        }
    }
    if (naq > 0 || nat > 0) {
        listing_out::line(0, listing_out::edit("(1X,'Top/bot consistency check applied',I10,' cells adjusted for aquifers and ',"
                                "I10,' for aquitards')",
                                {naq, nat}));
    }
}

// Cell arrays of the grid just read.
void bas_ar_cell_arrays(GLOBAL::GLOBAL_DATA& G) {
    G.NCELLS = G.NUMCOL * G.NUMROW * G.NLAY;
    const vesk::Extent nc(G.NUMCOL);
    const vesk::Extent nr(G.NUMROW);
    const vesk::Extent nl(G.NLAY);
    G.HNEW.allocate_for_overwrite(nc, nr, nl);  // set cell by cell with the starting heads
    G.HPREV.allocate(nc, nr, nl);
    G.IBOUND.allocate(nc, nr, nl);
    if (G.IPKUNIT(M_GV2005_IU::IUVUV) > 0) G.IVHEAD.allocate_for_overwrite(nc, nr, nl);  // and the mask with them
    G.CONDR.allocate(nc, nr, nl);
    G.CONDC.allocate(nc, nr, nl);
    G.TCELL.allocate(nc, nr, nl);
    G.CONDV.allocate(nc, nr, nl);
    G.HCOEF.allocate(nc, nr, nl);
    G.RSIDE.allocate(nc, nr, nl);
    G.BUFCEL.allocate(nc, nr, nl);
    G.STRT.allocate(nc, nr, nl);
    G.HREFDD = &G.STRT;
    G.LAYTHD.allocate(nl);
    G.LAYSHD.allocate(nl);
    G.LAYTHD.fill(-1);
    G.LAYSHD.fill(-1);
    G.LAYVFC.allocate(nl);
    G.LAYVFC.fill(0);
}

// The options on the line after the headings.
void bas_ar_options(GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B, std::string& LINE, int IN,
                    int IOUT) {
    G.ICROSS = 0;
    B.ICHTOCH = 0;
    G.IFREE = 0;
    B.IPRTIME = 0;
    B.STOPERR = 0.0f;
    int LLOC = 1;
    int ISTART = 0;
    int ISTOP = 0;
    int N = 0;
    float R = 0.0f;
    while (LLOC < kBasArLine) {
        URWORD(LINE, LLOC, ISTART, ISTOP, 1, N, R, IOUT, IN);
        if (ISTART == kBasArLine) break;
        const std::string w = word(LINE, ISTART, ISTOP);
        if (w == "XSECTION") {
            G.ICROSS = 1;
        } else if (w == "CHTOCH") {
            B.ICHTOCH = 1;
        } else if (w == "FREE") {
            G.IFREE = 1;
            listing_out::line(IOUT, " THE FREE FORMAT OPTION HAS BEEN SELECTED");
        } else if (w == "PRINTTIME") {
            B.IPRTIME = 1;
            listing_out::line(IOUT, " THE PRINTTIME OPTION HAS BEEN SELECTED");
        } else if (w == "STOPERROR") {
            URWORD(LINE, LLOC, ISTART, ISTOP, 3, N, B.STOPERR, IOUT, IN);
            listing_out::line(IOUT, " When solver convergence criteria are not met,");
            listing_out::line(IOUT, " execution will continue unless the budget percent");
            listing_out::lines(IOUT, "(1X,'discrepancy is greater than:',F10.4)", {B.STOPERR});
        }
    }
    if (G.ICROSS != 0) listing_out::line(IOUT, " CROSS SECTION OPTION IS SPECIFIED");
    if (B.ICHTOCH != 0) listing_out::line(IOUT, " CALCULATE FLOW BETWEEN ADJACENT CONSTANT-HEAD CELLS");
    B.TOTIM = 0.0f;
}

// The anisotropy package leaves the four corner cells of every layer out
// of the grid. A corner that held a fixed head loses it, and a boundary
// entry placed there later has no effect: each such corner gets a line in
// the listing (the list packages write theirs when they read an entry
// there), and the corners made inactive are kept for them.
void inactivate_corners(GLOBAL::GLOBAL_DATA& G, int IOUT) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    // A grid of one row or one column has fewer than four corners.
    std::vector<std::array<int, 2>> corners;
    for (const std::array<int, 2>& c : {std::array<int, 2>{1, 1}, {nc, 1}, {1, nr}, {nc, nr}}) {
        if (std::find(corners.begin(), corners.end(), c) == corners.end()) corners.push_back(c);
    }
    std::vector<int> before;
    for (int K = 1; K <= G.NLAY; ++K) {
        for (const auto& c : corners) before.push_back(G.IBOUND(c[0], c[1], K));
    }
    if (gwf2bas7_util::parallel_run()) {
        // Only the corners of the whole grid, where this process owns them.
        VUV7MPIANICLEAN(G.IBOUND.data(), nc, nr, G.NLAY);
    } else {
        for (int K = 1; K <= G.NLAY; ++K) {
            for (const auto& c : corners) G.IBOUND(c[0], c[1], K) = 0;
        }
    }
    G.ANICORNERS.clear();
    std::size_t n = 0;
    for (int K = 1; K <= G.NLAY; ++K) {
        for (const auto& c : corners) {
            const int was = before[n++];
            if (was == 0 || G.IBOUND(c[0], c[1], K) != 0) continue;
            G.ANICORNERS.push_back({c[0], c[1], K});
            if (was < 0) {
                listing_out::line(IOUT, " CORNER CELL (" + text_fields::iw(K, 3) + "," +
                                            text_fields::iw(gwf2bas7_util::global_row(c[1]), 5) + "," +
                                            text_fields::iw(gwf2bas7_util::global_col(c[0]), 5) +
                                            ") HELD A FIXED HEAD: THE ANISOTROPY PACKAGE MAKES IT INACTIVE");
            }
        }
    }
}

// A variable-head or fixed-head cell whose starting head a raster left
// without data would start from (or be held at) the no-data value itself:
// the run stops naming the raster and the first such cell.
void refuse_starting_heads_without_data(const GLOBAL::GLOBAL_DATA& G, const std::vector<std::string>& raster,
                                        int IOUT) {
    int count = 0;
    int fk = 0, fi = 0, fj = 0;
    for (int K = 1; K <= G.NLAY; ++K) {
        if (raster[static_cast<std::size_t>(K - 1)].empty()) continue;
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, K) == 0 || G.STRT(j, i, K) != RDRSMODULE::RDRSNODATA) continue;
                if (count++ == 0) {
                    fk = K;
                    fi = i;
                    fj = j;
                }
            }
        }
    }
    if (count == 0) return;
    const std::string msg = "THE STARTING HEAD OF " + std::string(G.IBOUND(fj, fi, fk) < 0 ? "FIXED-HEAD" : "ACTIVE") +
                            " CELL (" + std::to_string(fk) + "," + std::to_string(gwf2bas7_util::global_row(fi)) +
                            "," + std::to_string(gwf2bas7_util::global_col(fj)) + ") IS NO DATA IN RASTER " +
                            raster[static_cast<std::size_t>(fk - 1)];
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, " " + msg);
    listing_out::line(IOUT, " " + std::to_string(count) +
                                " ACTIVE OR FIXED-HEAD CELLS HAVE NO STARTING HEAD -- STOP EXECUTION (GWF2BAS7AR)");
    USTOP(msg);
}

// The boundary array, the no-flow head and the starting heads; then the
// mask of unknowns and the heads the run starts from.
void bas_ar_boundary_and_heads(GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B, int IN, int IOUT,
                               int IGRID, bool TBCHECK) {
    using namespace M_GV2005_IU;
    // IBOUND.
    if (G.ICROSS == 0) {
        for (int K = 1; K <= G.NLAY; ++K) {
            U2DINT(utl7::layer(G.IBOUND, K), "          BOUNDARY ARRAY", G.NUMROW, G.NUMCOL, K, IN, IOUT);
        }
    } else {
        U2DINT(std::span<int>(G.IBOUND.data(), static_cast<std::size_t>(G.IBOUND.size())),
               "          BOUNDARY ARRAY", G.NLAY, G.NUMCOL, -1, IN, IOUT);
    }

    if (G.IPKUNIT(IUMET) > 0) GWF2MET1IBOUND(G.IBOUND, G.NUMCOL, G.NUMROW, G.NLAY, IGRID);

    // No-flow head.
    {
        fio::UnitRecordSource src(IN);
        std::string err;
        const int ios = G.IFREE == 0 ? fio::read_formatted(src, fio::cached_format("(F10.0)"), {&B.HNOFLO}, &err)
                                     : fio::read_list(src, {&B.HNOFLO}, &err);
        if (ios != 0) fio::fatal(IN, err.empty() ? fio::ios_text(ios) : err);
    }
    listing_out::line(IOUT, "");
    listing_out::lines(IOUT, "(1X,'AQUIFER HEAD WILL BE SET TO ',1PG12.5,' AT ALL NO-FLOW NODES (IBOUND=0).')", {B.HNOFLO});

    // Starting heads, with the raster each layer came from (none for
    // constants and arrays of the package file).
    std::vector<std::string> strt_raster(static_cast<std::size_t>(G.NLAY));
    if (G.ICROSS == 0) {
        for (int K = 1; K <= G.NLAY; ++K) {
            RDRSMODULE::RDRSLASTRASTER.clear();
            U2DREL(utl7::layer(G.STRT, K), "            INITIAL HEAD", G.NUMROW, G.NUMCOL, K, IN, IOUT);
            strt_raster[static_cast<std::size_t>(K - 1)] = RDRSMODULE::RDRSLASTRASTER;
        }
    } else {
        RDRSMODULE::RDRSLASTRASTER.clear();
        U2DREL(std::span<float>(G.STRT.data(), static_cast<std::size_t>(G.STRT.size())), "            INITIAL HEAD",
               G.NLAY, G.NUMCOL, -1, IN, IOUT);
        for (std::string& r : strt_raster) r = RDRSMODULE::RDRSLASTRASTER;
    }

    if (TBCHECK) top_bottom_check(G);

    // Mask of unknowns; the anisotropy package leaves the grid corners out.
    if (G.IPKUNIT(IUANI) > 0) inactivate_corners(G, IOUT);
    refuse_starting_heads_without_data(G, strt_raster, IOUT);
    {
        const int* ib = G.IBOUND.data();
        const float* st = G.STRT.data();
        double* hn = G.HNEW.data();
        const double hnoflo = B.HNOFLO;
        for (vesk::index_t c = 0; c < G.IBOUND.size(); ++c) {
            hn[c] = ib[c] == 0 ? hnoflo : static_cast<double>(st[c]);
        }
        if (G.IVHEAD.allocated()) {
            int* iv = G.IVHEAD.data();
            for (vesk::index_t c = 0; c < G.IBOUND.size(); ++c) iv[c] = ib[c] > 0 ? 1 : 0;
        }
    }
}

}  // namespace

void GWF2BAS7AR(int INUNIT, std::span<const std::string> CUNIT, const std::string& VERSION, int IUDIS,
                int IUZON, int IUMLT, int& MAXUNIT, int IGRID, int IUOC, std::array<std::string, 2>& HEADNG,
                int IUPVAL, const std::string& MFVNAM) {
    using namespace M_GV2005_IU;

    // Fresh storage of the three modules for this grid, made current; no
    // save unit of an earlier reading waits for its refusal.
    gwf2bas7::create_grid(IGRID);
    package_file::pending_units().clear();
    GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    GWFBASMODULE::GWFBASMODULE_DATA& B = *GWFBASMODULE::g;
    PARAMMODULE::PARAMMODULE_DATA& P = *PARAMMODULE::g;

    G.MXITER = 1;
    G.IPKUNIT.allocate(NIUNIT);

    // The parameter tables start small and grow as parameters are defined
    // (reserve_params and its kin); new slots come with the defaults below.
    P.reserve_params(1);
    P.reserve_clusters(1);
    P.reserve_instances(1);

    B.CHSVFM = std::string(20, ' ');
    B.CDSVFM = std::string(20, ' ');
    B.CBSVFM = std::string(20, ' ');
    B.HDRYC = 1.0e30f;
    B.STOPERR = 0.0f;

    FSPLITNULL(IGRID);
    SGWF2BAS7OPEN(INUNIT, G.IOUT, G.IPKUNIT, CUNIT, NIUNIT, VERSION, G.IBASUN, MAXUNIT, MFVNAM);
    FSPLITPSV(IGRID);
    const int IOUT = G.IOUT;

    // Packages that a partitioned run cannot handle are refused before
    // anything is read; a serial run takes them all.
    if (gwf2bas7::services.check_packages != nullptr) gwf2bas7::services.check_packages(G.IPKUNIT, IOUT);

    listing_out::line(IOUT, "");
    listing_out::lines(IOUT, "(1X,'BAS -- BASIC PACKAGE OF THE GRAVLON FLOW MODEL, VERSION 7.0, 2024-06-01',"
               "' INPUT READ FROM UNIT ',I4)",
         {G.IBASUN});

    P.NPARDEF = 0;
    P.NCLUSED = 0;
    P.INSTNXT = 1;
    P.PNAME.fill(std::string(10, ' '));
    P.PTYPE.fill(std::string(4, ' '));
    for (vesk::index_t i = 1; i <= P.IPLIST.extent(2); ++i) {
        P.IPLIST(1, i) = 0;
        P.IPLIST(2, i) = 0;
    }
    P.IPACTV.fill(0);

    if (G.IPKUNIT(IUMET) > 0) GWF2MET1AR(G.IPKUNIT(IUMET), IGRID, IOUT);

    bool TBCHECK = false;
    SGWF2BAS7ARDIS(IUDIS, IOUT, IGRID, TBCHECK);

    bas_ar_cell_arrays(G);

    // Basic-package file: headings and options.
    const int IN = G.IBASUN;
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    HEADNG[0] = std::string(kHeading, ' ');
    HEADNG[1] = std::string(kHeading, ' ');
    std::string LINE(kBasArLine, ' ');
    read_headings(IN, IOUT, HEADNG, LINE);

    bas_ar_options(G, B, LINE, IN, IOUT);

    // A cross section is one row read as layers by columns; more rows would
    // be read into the wrong cells.
    if (G.ICROSS != 0 && G.NUMROW != 1) {
        const std::string msg = "XSECTION OPTION NEEDS A GRID OF ONE ROW, BUT THE DISCRETIZATION HAS " +
                                std::to_string(G.NUMROW) + " ROWS (BASIC PACKAGE FILE " + fio::unit_name(IN) + ")";
        listing_out::line(IOUT, " ");
        listing_out::line(IOUT, " " + msg);
        listing_out::line(IOUT, " -- STOP EXECUTION (GWF2BAS7AR)");
        USTOP(msg);
    }

    bas_ar_boundary_and_heads(G, B, IN, IOUT, IGRID, TBCHECK);

    // Output control (allocates IOFLG, BUDVAL and BUDNAM), then a clean
    // budget table.
    SGWF2BAS7I(G.NLAY, IUOC > 0 ? G.IPKUNIT(IUOC) : 0, IOUT, G.IFREE, GWFBASMODULE::NBUDMAX);
    B.BUDVAL.fill(0.0f);

    SGWF2BAS7ARMZ(IUZON > 0 ? G.IPKUNIT(IUZON) : 0, IUMLT > 0 ? G.IPKUNIT(IUMLT) : 0);

    if (IUPVAL > 0 && G.IPKUNIT(IUPVAL) > 0) {
        SGWF2BAS7ARPVAL(G.IPKUNIT(IUPVAL));
    } else {
        P.NPVAL = 0;
    }

    SGWF2BAS7PSV(IGRID);
}
