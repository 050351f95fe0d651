#pragma once
// The parallel Krylov solver of the flow model: options (VUV file), the
// solver data of one grid (PKSMODULE), the matrix structure and ordering, the
// solve of one outer iteration with conjugate gradients, BiCGSTAB or
// restarted GMRES and a Jacobi, MIC0, MILU0 or MILUT preconditioner.
//
// Calling order: VUV7AR once per grid at simulation set-up; VUV7PNT before
// every solve of a grid, then VUV7AP; VUV7DA at the end.
//
// Arrays of the solver are 1-based as their values are: a vector of n
// entries is held in n+1 elements, element 0 unused, so a position stored in
// IAROW or PCIA indexes the array directly. The inner iterations see the same
// storage from element 1 on as plain 0-based vectors.
#include <cstddef>
#include <string>
#include <vector>

#include "grid_store.hpp"
#include "krylov_kernel.hpp"
#include "gwf2bas7zor.hpp"
#include "vesk_array.hpp"

namespace PKSMODULE {

template <class T>
using Vec = vesk::LargeVector<T>;

// A member whose values are those of another member's storage: the working
// matrix is the assembled one (natural order) or the reordered one, and its
// own copy would only repeat them. It refers to that storage (its 1-based
// layout included) and is set by the set-up.
template <class T>
class Shared {
public:
    Shared() = default;
    explicit Shared(Vec<T>& v) : p_(v.data()), n_(v.size()) {}
    T* data() const { return p_; }
    std::size_t size() const { return n_; }
    T* begin() const { return p_; }
    T* end() const { return p_ + n_; }
    T& operator[](std::size_t i) const { return p_[i]; }

private:
    T* p_ = nullptr;
    std::size_t n_ = 0;
};

struct PKSMODULE_DATA {
    // Options (VUV file).
    int ISOLVER = 1;
    int INNERIT = 50;
    int NPC = 2;
    int NOPT = 1;
    int NCORESM = 1;
    int NCORESV = 1;
    int NRPROC = 1;
    int ICNVGOPT = 0;
    int INEXACT = 1;
    int NITERTS = 0;
    int NNZ = 0;
    int NIAC = 0;
    int NIABCGS = 0;
    int NIAGMRES = 0;
    int GMRES_RESTART = 30;
    int NPCIA = 0;
    int NPCJA = 0;
    int NPCVAL = 0;
    int NPCIA0 = 0;
    int NPCJA0 = 0;
    int NPCIW = 0;
    int NPCW = 0;
    float HCLOSEPKS = 0.001f;
    float RCLOSEPKS = 0.1f;
    int NHOLD = 1;
    float DAMP = 1.0f;
    float DAMPT = 1.0f;
    float RELAX = 1.0f;
    int RESIDUAL_UPDATE = -999;
    Vec<double> HOLDPKS;  // (NHOLD)
    int IFILL = 0;
    int NMILUTLEV = 0;
    float DROPTOL = 0.0f;
    int IORD = 0;
    int NIAPERM = 1;
    int NNZPERM = 1;
    Vec<int> IPERMRCM;  // (NIAPERM)
    Vec<int> IPERMINV;  // (NIAPERM)
    Vec<int> IAROWP;    // (NIAPERM+1)
    Vec<int> JACOLP;    // (NNZPERM)
    Vec<double> AVALSP; // (NNZPERM)
    int NPKSCALL = 0;
    int NINNERTOT = 0;
    float TSOLVE = 0.0f;
    float TPCUPD = 0.0f;
    float TPCAPPL = 0.0f;
    int IPRPKS = 1;
    int MUTPKS = 1;
    int IUNITPKS = 0;
    int MXHIST = 0;
    Vec<int> IFIRSTHIST;          // (MXHIST)
    vesk::Array<int, 2> LHCHHIST; // (3,MXHIST)
    Vec<float> HCHGHIST;          // (MXHIST)
    vesk::Array<int, 2> LRESHIST; // (3,MXHIST)
    Vec<float> RESHIST;           // (MXHIST)
    Vec<float> L2HIST;            // (MXHIST)
    Vec<float> RL2HIST;           // (MXHIST)
    vesk::Array<int, 3> ICELLEQ;  // (NUMCOL,NUMROW,NLAY)
    // ICELLEQ in the natural numbering while a reordered partitioned solve
    // holds ICELLEQ in the reordered one (the overlap exchange of solver
    // vectors finds each cell's unknown through it).
    Vec<int> celleq_natural;
    Vec<double> BRHS;             // (NIAC)
    Vec<double> XSOL;             // (NIAC)
    Vec<double> AVALS;            // (NNZ)
    Vec<int> IAROW;               // (NIAC+1)
    Vec<int> JACOL;               // (NNZ)
    Vec<int> IEQCELL;             // (NIAC)
    Vec<double> PCVAL;            // (NPCVAL)
    Vec<int> PCIA;                // (NPCIA+1)
    Vec<int> PCJA;                // (NPCJA)
    Vec<int> PCIA0;               // (NPCIA0+1)
    Vec<int> PCJA0;               // (NPCJA0)
    Vec<int> PCIW;                // (NPCIW)
    Vec<double> PCW;              // (NPCW)
    Vec<double> RVEC, ZVEC, PVEC, QVEC;                  // (NIAC)
    Vec<double> BCGVEC1, BCGVEC2, BCGVEC3, BCGVEC4;      // (NIABCGS)
    Vec<double> CSGMRES;          // (GMRES_RESTART)
    Vec<double> SNGMRES;          // (GMRES_RESTART)
    Vec<double> SGMRES;           // (GMRES_RESTART+1)
    Vec<double> YGMRES;           // (GMRES_RESTART+1)
    vesk::Array<double, 2> HGMRES;  // (GMRES_RESTART+1,GMRES_RESTART)
    vesk::Array<double, 2> VGMRES;  // (NIAGMRES,GMRES_RESTART+1)
    int ISCL = 0;
    Vec<double> DSCALE;    // (NIAC)
    Vec<double> DUNSCALE;  // (NIAC)
    // The working matrix: AVALS, IAROW, JACOL in natural order, AVALSP,
    // IAROWP, JACOLP when reordered. Scaling scales it in place: the
    // assembled values are not read again before the next assembly.
    Shared<double> AVALSW;  // (NNZ)
    Shared<int> IAROWW;     // (NIAC+1)
    Shared<int> JACOLW;     // (NNZ)
    bool EXPLINSYS = false;

    // How far past its own equation a row of the working matrix reaches
    // (largest column minus row), for natural order and for the ordering:
    // the conjugate-gradient pass updates the direction that far ahead of
    // the product. Derived from the structure at set-up.
    long long reach_natural = 0;
    long long reach_ordered = 0;

    // The working matrix in bands, for the passes of the inner iterations.
    // When every row's neighbours lie at the same few distances from it (a
    // box of cells in natural order), no distance is the sum of two others
    // (so MIC0 keeps the matrix's own neighbour entries, only scaled by the
    // pivots) and the matrix is symmetric with neighbour entries that single
    // precision holds exactly (the conductances, unscaled), each distance
    // keeps one value per row and the product and the MIC0 sweeps read no
    // column numbers and no factor entries: the same numbers, fewer bytes.
    // A zero value stands where the matrix has no entry, and its term is
    // left out (in a partitioned run, the other row may be an overlap
    // equation that no process refreshes, whose value drifts without bound).
    // band_dist is found at set-up (empty when the structure does not
    // qualify); the values are refilled with each solve, and band_rows is
    // NIAC while they hold, else 0.
    std::vector<int> band_dist;      // distances past the diagonal, ascending
    Vec<double> band_diag;           // (NIAC) diagonal, 0-based rows
    Vec<float> band_up;              // (NIAC * distances) entry of row i at
                                     // i + band_dist[k], at k * NIAC + i; 0
                                     // where there is none
    int band_rows = 0;
    // Where inactive cells or held cells make the distances uneven (most
    // regional grids), the same values by kind of neighbour instead: the
    // next equation, the next one in the layer, the next one in another
    // layer (the kinds the grid has, in that order). For kind k and 0-based
    // row i, link_up[k * NIAC + i] is the row of that neighbour after i and
    // link_dn[k * NIAC + i] that before i (-1 where there is none);
    // band_up holds the entry of row i with its neighbour after it. Used
    // where band_dist is empty and link_up is not, on the same conditions.
    Vec<int> link_up;
    Vec<int> link_dn;
    bool link_next = false;  // kind 0 is the next equation
    // The kind (band or link) of every neighbour entry of the structure, at
    // its position in JACOL, found with the bands or links: the assembly and
    // the fill of each solve put a row's entries without classifying them.
    // Empty without bands and links.
    std::vector<unsigned char> entry_kind;
    // Where every entry of the structure in one of a cell's six neighbour
    // places (layer before, row before, column before, column after, row
    // after, layer after) has the same kind, that kind by place: the
    // assembly then puts a row into the bands from the neighbours it visits
    // and reads neither JACOL nor entry_kind. Found with the structure, from
    // the variable-head cells it was built from.
    unsigned char place_kind[6] = {0, 0, 0, 0, 0, 0};
    bool kinds_by_place = false;
    // Whether any equation is held fixed (IEQCELL below -NCELLS): set with
    // the structure, kept by every reordering. Without one, the pivots of
    // each solve need not read IEQCELL.
    bool fixed_eqs = false;

    // The bands (or links) are the only store of the matrix's values: the
    // solve assembles into them, AVALS and the row-compressed factor are not
    // held (the MIC0 and MILU0 pivots and the Jacobi inverses come from the
    // bands). Set at set-up where the structure has bands or links, the
    // preconditioner is Jacobi, MIC0 or MILU0 and the system is neither exported,
    // reordered nor scaled. A solve whose values the bands cannot hold
    // (an unequal pair of entries, a value that is no number) forms the
    // rows and clears it for the rest of the run.
    bool held_only = false;

    // The equations of this process's own cells in a partitioned run, as
    // ascending 0-based ranges (the overlap equations lie between them);
    // empty on one process. Made for the numbering of each solve (an
    // ordering moves the equations), and kept while the numbering stays.
    std::vector<krylov::Range> own_ranges;
    // For the overlap exchange of the conjugate-gradient direction, made
    // and kept the same way: the equations (0-based, ascending) whose
    // values come from other processes, and the values received, one per
    // entry of halo_recv; in the exchange's order, the equation of each
    // value sent and the entry of halo_recv of each value received (-1 for
    // a cell without an equation).
    std::vector<int> halo_recv;
    std::vector<int> halo_give;
    std::vector<int> halo_take;
    std::vector<double> halo_work;
    // What those lists were made from: NIAC, IEQCELL(1:NIAC), ICELLEQ and
    // the cells of the exchange in its order (lists_made false before the
    // first solve). A solve whose inputs equal these keeps the lists; the
    // order is fetched into lists_send_now and lists_recv_now to compare.
    bool lists_made = false;
    int lists_niac = 0;
    std::vector<int> lists_ieqcell;
    std::vector<int> lists_celleq;
    std::vector<int> lists_send;
    std::vector<int> lists_recv;
    std::vector<int> lists_send_now;
    std::vector<int> lists_recv_now;
};

inline PKSMODULE_DATA* g = nullptr;

// The equations this process answers for in the solve's sums and maxima:
// all of them on one process, else those of own_ranges (none at all where
// the box holds no variable-head cell of its own).
inline krylov::OwnCells own_cells(const PKSMODULE_DATA& D) {
    return D.NRPROC <= 1 ? krylov::OwnCells{} : krylov::own_ranges(D.own_ranges);
}

}  // namespace PKSMODULE

// Allocate and read: the solver options on unit IN (keyword lines up to
// "END"), their checks and echo, then the matrix structure, the ordering and
// the preconditioner structure of the current grid (GLOBAL). MXITER receives
// the outer-iteration limit. The record is saved as grid IGRID.
void VUV7AR(int IN, int& MXITER, int IGRID);
void VUV7PSV(int IGRID);
void VUV7PNT(int IGRID);
void VUV7DA(int IGRID);

// One outer iteration of the current grid's record on the current grid's
// cell equations; ICONVIT becomes 1 when the closure criteria are met.
void VUV7AP(GLOBAL::GLOBAL_DATA& G, PKSMODULE::PKSMODULE_DATA& D, int& ICONVIT, int KSTEPN, int IPERIOD,
            int ITERNO, float HNOFLO);

namespace vuv7 {

// The names the listing gives the method of ISOLVER (1 to 3) and the
// preconditioner of NPC (0 to 3).
const char* method_name(int ISOLVER);
const char* preconditioner_name(int NPC);

// The first stage of VUV7AR alone: options, checks, echo (tests use it).
void read_options(PKSMODULE::PKSMODULE_DATA& D, int IN, int& MXITER, int IOUT);

// Sets N integers of IARR (from index 1) to IVAL in NCORES chunks; nothing
// when NCORES < 1.
void SPKS_ISET(int NCORES, int N, int IVAL, int* IARR1);

// Preconditioner structure from a matrix row structure (1-based IA, JA).
void SPKS_PCCRS(int NIAC, int NNZ, const int* IA, const int* JA, int* PCIA, int* PCJA);

// The preconditioner of the working matrix (1-based arrays, element 0
// unused), with diagonal-shift retries.
void SPKS_PCU(PKSMODULE::PKSMODULE_DATA& D, int NCELLS, int IOUT);

// z = M^-1 r with the factor in storage; r and z are 0-based views of NIAC.
void SPKS_PCA(const PKSMODULE::PKSMODULE_DATA& D, const double* r, double* z);
// The same, returning this process's share of r.z (taken along the last
// sweep where the preconditioner allows; on more than one process over
// own_ranges, which the solve has made).
double SPKS_PCA_DOT(const PKSMODULE::PKSMODULE_DATA& D, const double* r, double* z);

// MIC0 in two stages, for conjugate gradients: the forward substitution of
// the 0-based rows [lo, hi), whose earlier rows are done (it rides along the
// residual update block by block), then the rest of z once every row is
// through. The two returns add up to this process's share of r.z.
double SPKS_MIC0_FWD(const PKSMODULE::PKSMODULE_DATA& D, const double* r, double* z, int lo, int hi);
double SPKS_MIC0_BWD(const PKSMODULE::PKSMODULE_DATA& D, const double* r, double* z);

// The bands (or links) of the working matrix: their distances from the
// structure in natural order (at set-up; the links need the cells per layer
// and the cell count of the grid), their values from the working matrix (each
// solve; false, and band_rows 0, when the matrix does not qualify), and the
// product q = A p on the 0-based rows [lo, hi) from them, returning s plus
// the sum of p*q over those rows when sum is set (in two lanes, rows lo,
// lo+2, ... in one, as the row-compressed product takes it). The product
// gives the same numbers as the row-compressed one.
void band_structure(PKSMODULE::PKSMODULE_DATA& D, long long cells_per_layer, long long ncells);
bool band_fill(PKSMODULE::PKSMODULE_DATA& D);
// The kind count of the bands or links (0 without either).
std::size_t held_kinds(const PKSMODULE::PKSMODULE_DATA& D);
// Where the bands alone hold the values (held_only): the first `rows`
// rows of the working matrix into AVALS from the bands, the row-compressed
// preconditioner storage allocated, and held_only cleared. With rows NIAC
// the whole matrix.
void form_rows(PKSMODULE::PKSMODULE_DATA& D, int rows);
// The preconditioner storage in rows (PCVAL, PCIA, PCJA and the rest) at
// its full size, its structure built, where it is not yet.
void factor_storage(PKSMODULE::PKSMODULE_DATA& D);
// The kinds of neighbour the links hold (0 without links).
inline std::size_t link_kinds(const PKSMODULE::PKSMODULE_DATA& D) {
    return D.NIAC > 0 ? D.link_up.size() / static_cast<std::size_t>(D.NIAC) : 0;
}
double band_product(const PKSMODULE::PKSMODULE_DATA& D, long long lo, long long hi, const double* p, double* q,
                    bool sum, double s);
// q = A p from the bands on all rows, with the sums of q*w (and with square,
// of q*q) over them added to sums[0] (sums[1]) row by row in ascending
// order: the dot products BiCGSTAB takes of a product, in the pass that
// writes it. False, with nothing done, where the bands do not hold the
// matrix.
bool band_product_dot(const PKSMODULE::PKSMODULE_DATA& D, const double* p, double* q, const double* w, bool square,
                      double* sums);

// Jacobi for conjugate gradients in the same way: z on the 0-based rows
// [lo, hi) while they are in cache, returning s plus this process's share of
// r.z over them (the sum runs on from s, so block after block it equals one
// pass over all rows).
double SPKS_JACOBI_FWD(const PKSMODULE::PKSMODULE_DATA& D, const double* r, double* z, int lo, int hi, double s);

// Partial quick-split: the c values of largest magnitude to the front
// (1-based a and ind of n entries).
void SPKS_MILUT_QSPLIT(double* a, int* ind, int n, int c);

// The ranges of this process's own equations and the lists of the
// direction's overlap exchange (own_ranges, halo_recv, halo_give,
// halo_take, halo_work) for the numbering of this solve; true when they
// were made anew, false when the numbering and the exchange are those they
// were last made for and they stand.
bool partition_lists(PKSMODULE::PKSMODULE_DATA& D);

// Convergence test; sets the inner flag and ICONVIT.
void SPKS_TESTCNVG(int ICNVGOPT, int ITERNO, int MXITER, int ITER, int& INNERFLAG, int& ICONVIT, double RNORM0,
                   double EPSREL, double DXMAX, double RES, double HCLOSE, double RCLOSE);

// The convergence tables of the time step to IUNITPKS.
void SPKS_PCNVG(PKSMODULE::PKSMODULE_DATA& D, int NUMCOL, int NUMROW, int NCELLS);

// Symmetric diagonal scaling of the working system (MODE 1) and its undoing
// on XSOL (MODE 0).
void SPKS_SCL(int MODE, PKSMODULE::PKSMODULE_DATA& D);

// Matrix permutation B(perm(i),perm(j)) = A(i,j) (1-based arrays).
void DPERM(int n, const double* a, const int* ja, const int* ia, double* ao, int* jao, int* iao, int* perm,
           const int* qperm, int job);
// x_new(perm(i)) = x_old(i) in place (1-based; perm is restored).
void VPERM(int n, double* x, int* perm);
void IVPERM(int n, int* x, int* perm);

// The linear system to three text files "<base>_PPP_SSS_III.<ext>".
void EXPORT_SYSTEM(int n, const double* x, const double* b, const double* a, const int* ia, const int* ja,
                   const std::string& amat, const std::string& xvec, const std::string& bvec, const std::string& ext,
                   int kper, int kstp, int kiter);

// How the inner iterations ended: normally (nonfinite_inner 0), or in the
// inner iteration nonfinite_inner, in which a value that is no number or
// infinite appeared (the last history entry and progress line show it);
// start_nonfinite when the initial residual already was (the equations
// themselves were). Every process gets the same answer.
struct MethodEnd {
    int nonfinite_inner = 0;
    bool start_nonfinite = false;
};

// The summary of a time step's solves in the listing (the last inner
// iteration's measures and the solver's seconds).
void step_summary(const GLOBAL::GLOBAL_DATA& G, const PKSMODULE::PKSMODULE_DATA& D, int KSTEPN, int IPERIOD,
                  int ITERNO);

// The inner iterations went non-finite (END tells how): the report of the
// time step so far, the reason on the listing and the console, and the stop
// with status 99 that every process reaches together.
[[noreturn]] void nonfinite_stop(const GLOBAL::GLOBAL_DATA& G, PKSMODULE::PKSMODULE_DATA& D, const MethodEnd& end,
                                 int KSTEPN, int IPERIOD, int ITERNO);

// The inner iterations of one outer iteration (CG, BiCGSTAB or GMRES by
// ISOLVER) on the working system; updates XSOL, the histories and ICONVIT.
// RHSSQ is this process's share of the squared norm of the unscaled
// right-hand side, the base of the relative L2 norm.
MethodEnd run_method(PKSMODULE::PKSMODULE_DATA& D, int& ICONVIT, int MXITER, int ITERNO, double RNORM0,
                     double RHSSQ, double EPSREL, int NCELLS);

}  // namespace vuv7
