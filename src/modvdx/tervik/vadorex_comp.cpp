// The component layer of the unsaturated-zone model: thin entries over the
// model's task codes and the moves between its coupling records and the
// driver's exchange arrays.
#include "vadorex_comp.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fio_format.hpp"
#include "timing.hpp"
#include "tervik.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vuv7mpi_ms.hpp"
#include "vuv_vesk_utl_iarmwp.hpp"
#include "vesk_utl_msg.hpp"

namespace {

// The model's missing value and the driver's no-data value.
constexpr float kVdxMissing = -9999.0f;

// One task of the model; a non-zero error ends the process.
double vdx_task(int task, int iter, double time, double dt) {
    int ierr = 0;
    vdx::TERVIK(task, iter, time, dt, ierr);
    if (ierr != 0) vdx::KILL_PROCESS(ierr);
    return time;
}

struct VdxTimer {
    std::string sec;
    explicit VdxTimer(std::string s) : sec(std::move(s)) { TIMING_TIC("VADOREX", sec); }
    ~VdxTimer() { TIMING_TOC("VADOREX", sec); }
    VdxTimer(const VdxTimer&) = delete;
    VdxTimer& operator=(const VdxTimer&) = delete;
};

void vdx_save() {
    int ierr = 0;
    vdx::TERVIK_SAVE(ierr);
    if (ierr != 0) vdx::KILL_PROCESS(ierr);
}

// The walk of a Get routine over the targets 1..N of a table: each target's
// sources in order; false at once for a source position below 1.
template <class F>
bool vdx_each_source(int N, const int* MAP, const int* OFF, const char* warning, F&& take) {
    for (int i = 1, first = 1; i <= N; ++i) {
        const int last = OFF[i - 1];
        if (last - first + 1 > 1) VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({warning}), 1);
        for (int k = first; k <= last; ++k) {
            const int p = MAP[k - 1];
            if (p < 1) return false;
            take(i, p);
        }
        first = last + 1;
    }
    return true;
}

}  // namespace

void VADOREX_INITCOMPONENT() { vdx::tvkctrl().LVADOREXCOMP = true; }

void VADOREX_INITSIMULATION(double TIME) {
    VdxTimer t("initSimulation");
    vdx_task(0, 0, TIME, 0.0);
}

void VADOREX_INITTIMESTEP(double DT) {
    VdxTimer t("initTimestep");
    vdx_task(101, 0, 0.0, DT);
    vdx_task(102, 0, 0.0, DT);
}

void VADOREX_PREPAREITER(int& ITER) { ++ITER; }

void VADOREX_PERFORMITER(int ITER) {
    VdxTimer t("performIter");
    vdx_task(2, ITER, 0.0, 0.0);
}

void VADOREX_FINISHITER(int ITER, bool& LCONVERGED) {
    VdxTimer t("finishIter");
    vdx_task(3, ITER, 0.0, 0.0);
    // The model has no convergence test of its own: the flow model decides.
    LCONVERGED = true;
}

void VADOREX_FINISHTIMESTEP(double TIME) {
    VdxTimer t("finishTimestep");
    vdx_task(4, 0, TIME, 0.0);
}

void VADOREX_FINISHSIMULATION() {
    VdxTimer t("finishSimulation");
    vdx_task(5, 0, 0.0, 0.0);
}

void VADOREX_SAVERESTORE(bool LSAVE, bool LRESTORE) {
    VdxTimer t("saveRestore");
    if (LRESTORE) {
        VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({"RESTORE STATE: Vadorex"}), 1);
        vdx_task(-1, 0, 0.0, 0.0);
    } else if (LSAVE) {
        VESK_UTL::VESK_UTL_PRINTTEXT(fio::list_record({"SAVE    STATE: Vadorex"}), 1);
        vdx_save();
    }
}

void VADOREX_PREPARETIMESTEP() {}

bool VADOREX_GETENDOFCURRENTTIMESTEP(double& TIME) {
    TIME = vdx_task(10, 0, TIME, 0.0);
    return true;
}

void VADOREX_SAVESTATE() { vdx_save(); }

void VADOREX_RESTORESTATE() { vdx_task(-1, 0, 0.0, 0.0); }

bool VADOREX_PUTGRVTVKNUMBEROFIDS(int& N) {
    N = vdx::tvkvar().NGRVREC;
    return true;
}

bool VADOREX_PUTGRVTVKIDS(int* IDS) {
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    for (int i = 1; i <= v.NGRVREC; ++i) IDS[i - 1] = v.GRV.NODE(i);
    return true;
}

bool VADOREX_GETHEADS(float* HEADS, int N, const int* MAP, const int* OFF, float NODATA) {
    VUV_VESK_UTL::VUV_VESK_UTL_IARMWP_XCH(HEADS, "h");
    vdx::TVKVAR_T& v = vdx::tvkvar();
    v.HEADNODATA = NODATA;
    // A table with more targets than the model has records belongs to
    // another set of records: taking it would write past them.
    if (N > v.NGRVREC) return false;
    // Record i's head at head[i - 1]: N is within the records.
    float* head = v.GRV.HEAD.data();
    if (!vdx_each_source(N, MAP, OFF, "Warning: svat received >1 heads",
                         [&](int i, int p) { head[i - 1] = HEADS[p - 1]; })) {
        return false;
    }
    return N == v.NGRVREC;
}

bool VADOREX_PUTGRVTVKUNSATURATEDZONEFLUX(float* VALUES, float NODATA) {
    (void)NODATA;
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    // Without a mask the records' nodes and SVATs are not read at all.
    const bool masking = VUV7MPIMSIARMWPMASKING();
    for (int i = 1; i <= v.NGRVREC; ++i) {
        float f = 1.0f;
        if (masking) VUV7MPIMSIARMWPMASK(v.GRV.NODE(i), v.GRV.SVAT(i), f);
        VALUES[i - 1] = v.GRV.QUNSA(i) * f;
    }
    return true;
}

bool VADOREX_PUTSTORAGEFACTOR(float* VALUES, float NODATA) {
    (void)NODATA;
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    for (int i = 1; i <= v.NGRVREC; ++i) VALUES[i - 1] = v.GRV.SC1(i);
    return true;
}

bool VADOREX_PUTTVKKRVUNSATURATEDZONEFLUX(float* VALUES) {
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    // A surface-water entry holds the SVAT's number, as every other reader
    // of the entries takes it: its flux is that of the SVAT's coupling
    // records, found through the SVAT map.
    auto local = [&](int s) { return s >= 1 && s <= v.NXKREC && s <= v.KMAP.size() ? std::abs(v.KMAP(s)) : 0; };
    std::vector<float> per_svat(static_cast<std::size_t>(std::max(v.NXK, 0)) + 1, 0.0f);
    for (int n = 1; n <= v.NGRVREC; ++n) {
        const int k = local(v.GRV.SVAT(n));
        if (k >= 1 && k < static_cast<int>(per_svat.size())) per_svat[static_cast<std::size_t>(k)] += v.GRV.QUNSA(n);
    }
    for (int i = 1; i <= v.NLSWK; ++i) {
        const int k = local(v.KRV.REC(i));
        VALUES[i - 1] = k >= 1 && k < static_cast<int>(per_svat.size()) ? per_svat[static_cast<std::size_t>(k)] : 0.0f;
    }
    return true;
}

// A process without surface-water records has nothing to hand over; that
// is no failure of the run.
bool VADOREX_PUTGRVKRVNUMBEROFIDS(int& N) {
    N = std::max(vdx::tvkvar().NLSWK, 0);
    return true;
}

bool VADOREX_PUTGRVKRVIDS(int* IDS) {
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    for (int i = 1; i <= v.NLSWK; ++i) IDS[i - 1] = v.KRV.LSWID(i);
    return true;
}

namespace {

template <class A>
bool vdx_put_cum(float* VALUES, float NODATA, const A& arr) {
    const vdx::TVKVAR_T& v = vdx::tvkvar();
    for (int i = 1; i <= v.NLSWK; ++i) VALUES[i - 1] = arr(i) == kVdxMissing ? NODATA : arr(i);
    return true;
}

}  // namespace

bool VADOREX_PUTCUMSWSPRINKLINGDEMANDFLUXES(float* VALUES, float NODATA) {
    return vdx_put_cum(VALUES, NODATA, vdx::tvkvar().KRV.SPRDEM);
}

bool VADOREX_PUTCUMRUNONFLUXES(float* VALUES, float NODATA) {
    return vdx_put_cum(VALUES, NODATA, vdx::tvkvar().KRV.RUNON);
}

bool VADOREX_GETFRACTIONS(const float* FRACTIONS, int N, const int* MAP, const int* OFF, float NODATA) {
    vdx::TVKVAR_T& v = vdx::tvkvar();
    if (N > v.NLSWK) return false;
    if (!vdx_each_source(N, MAP, OFF, "Warning: svat received >1 fractions", [&](int i, int p) {
            v.KRV.FRAC(i) = FRACTIONS[p - 1] == NODATA ? kVdxMissing : FRACTIONS[p - 1];
        })) {
        return false;
    }
    return N == v.NLSWK;
}
