#pragma once
// Helpers the sources of the unsaturated-zone flow package share (not a
// public interface of the library).
#include <cmath>
#include <span>
#include <string>

#include "fio_input_place.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2uzf1.hpp"
#include "listing_out.hpp"
#include "vesk_stop.hpp"

namespace gwf2uzf1 {

// A two-dimensional member as the array readers take it.
template <class T>
std::span<T> uzf_plane(vesk::Array<T, 2>& a) {
    return std::span<T>(a.data(), static_cast<std::size_t>(a.size()));
}

inline void say(int iout, const std::string& s) { listing_out::line(iout, s); }

// A stop about the input: the message in the listing and on the console,
// with the file and record it is about.
[[noreturn]] inline void input_stop(int iout, const std::string& text, const fio::InputPlace& at) {
    std::string msg = " " + text;
    if (!at.file.empty()) msg += "\n STOPPED AFTER READING RECORD " + std::to_string(at.record) + " OF FILE " + at.file;
    say(iout, msg);
    vesk::stop(1, msg, {at.file, at.record});
}

// The warning that sets a column inactive: its text, the row and column,
// and the tail that says so.
inline const std::string kSatK = "SATURATED VERTICAL K FOR CELL AT ROW ";
inline const std::string kOff = " IS LESS THAN OR EQUAL TO ZERO-- SETTING UNSATURATED FLOW IN CELL TO INACTIVE";

// Step totals over the columns of the budget step.
struct StepTotals {
    float rech = 0.0f;
    float gwet = 0.0f;
    float seep = 0.0f;
    float inf = 0.0f;
    float gwetsum = 0.0f;
};

// The gage records of the budget step.
void write_gages(GWFUZFMODULE::GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G,
                 const GWFBASMODULE::GWFBASMODULE_DATA& B, const StepTotals& t);

// Set-up steps of the package's allocate-and-read phase, in the order it
// takes them: the soil arrays and the residual water content (after the
// areal extent), the gage records, and the saturated vertical conductivity
// taken from the layer-flow packages.
void read_areal_arrays(GWFUZFMODULE::GWFUZFMODULE_DATA& U, int IN, const layer_cells::Cells& FLOW);
void read_gages(GWFUZFMODULE::GWFUZFMODULE_DATA& U, int IN);
void SGWF2UZF1VKS(GWFUZFMODULE::GWFUZFMODULE_DATA& U, const layer_cells::Cells& FLOW);

// The layer that takes the water of column (c, r) in the formulate and
// budget steps, 0 for none.
int receiving_layer(const GWFUZFMODULE::GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G, int c, int r);
// Whether column (c, r), receiving in layer l, lies beneath a lake: a lake
// cell in layer l - 1 (kf), whose lake's stage stands above that cell's
// bottom (wf). False, leaving kf and wf alone, when the lakes give no cells
// or l < 2.
bool lake_above(const GLOBAL::GLOBAL_DATA& G, const water_link::Lakes& lakes, int c, int r, int l, bool& kf, bool& wf);
// The top of the column's unsaturated zone and its thickness down to the
// bottom of the receiving layer l (m: the top layer of the column).
void column_top(const GWFUZFMODULE::GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G, int c, int r, int l, int m,
                float& top, float& thick);

// Walks the package's columns in list order, calling body(c, r, v, k, f):
// the column and row, the extent code v, the wave-list index k (counting
// the columns with v > 0) and the infiltration f the column takes (none
// outside the extent).
template <class Body>
void each_column(const GWFUZFMODULE::GWFUZFMODULE_DATA& U, Body&& body) {
    int k = 0;
    for (int i = 1; i <= U.NUZCELL; ++i) {
        const int r = U.IUZCELL(1, i);
        const int c = U.IUZCELL(2, i);
        const int v = U.IUZEXT(c, r);
        if (v > 0) ++k;
        body(c, r, v, k, v != 0 ? U.UZFLBOT(c, r) : 0.0f);
    }
}

// The head of the column's receiving cell at the end of the last step; a
// cell that was dry then counts with the head it has now.
inline double old_head(const GWFUZFMODULE::GWFUZFMODULE_DATA& U, const GWFBASMODULE::GWFBASMODULE_DATA& B, int c,
                       int r, double h) {
    double ho = U.UZWTOLD(c, r);
    if (std::fabs(static_cast<float>(U.UZWTOLD(c, r) - B.HDRYC)) < 1.0e-15f) ho = h;
    return ho;
}

// The receiving cell of column (c, r) in layer l (m: the column's top
// layer): its area, its head now and at the end of the last step, and the
// top and thickness of the column's unsaturated zone.
struct ColumnCell {
    double a, h, ho;
    float top, thick;
};
inline ColumnCell column_cell(const GWFUZFMODULE::GWFUZFMODULE_DATA& U, const GLOBAL::GLOBAL_DATA& G,
                              const GWFBASMODULE::GWFBASMODULE_DATA& B, int c, int r, int l, int m) {
    ColumnCell x{G.DELR(c) * G.DELC(r), G.HNEW(c, r, l), 0.0, 0.0f, 0.0f};
    x.ho = old_head(U, B, c, r, x.h);
    column_top(U, G, c, r, l, m, x.top, x.thick);
    return x;
}

// The evapotranspiration asked of column (c, r): none beneath a lake that
// covers it (wf) or without the option; extwc is the extinction water
// content the routing may raise.
inline EtInput et_input(const GWFUZFMODULE::GWFUZFMODULE_DATA& U, int c, int r, bool wf, float* extwc) {
    EtInput et;
    if (U.IETOPT >= 1 && !wf) {
        et.etdemand = U.UZEXTDEP(c, r) < 1.0e-15f ? 0.0 : static_cast<double>(U.UZETDEM(c, r) / U.UZEXTDEP(c, r));
        et.extwc = extwc;
        et.extdepth = U.UZEXTDEP(c, r);
    }
    return et;
}

// What the sub-steps of a routing gave: the depth delivered to the water
// table, the depth evapotranspiration took, and the inflow the last
// sub-step ended with.
struct SubStepSums {
    double rsum = 0.0;
    double e = 0.0;
    double last_influx = 0.0;
};

// Routes list w of column (c, r), list index k, over nsub sub-steps of
// length len, each taking influx0 at the top. The flux at the top before a
// sub-step is topold for the first; with top_follows_influx the later ones
// take the inflow the sub-step before ended with, else topold again.
inline void route_sub_steps(int k, double influx0, double wtdepth, double wtold, const WaveList& w, int& nw,
                            const Soil& soil, double topold, bool top_follows_influx, const EtInput& et, double len,
                            int nsub, int c, int r, SubStepSums& sums) {
    double top = topold;
    for (int s = 1; s <= nsub; ++s) {
        double influx = influx0;
        double deliv = 0.0;
        double etout = 0.0;
        double top_old = top;
        const double wt_now = wtdepth;
        UZFLOW2(k, influx, wtdepth, wtold, w, deliv, nw, soil, top_old, et, etout, len, c, r);
        wtold = wt_now;
        if (top_follows_influx) top = influx;
        sums.last_influx = influx;
        sums.rsum += deliv;
        sums.e += etout;
    }
}

// The wave list stored for list index k.
inline WaveList stored_list(GWFUZFMODULE::GWFUZFMODULE_DATA& U, int k) {
    return {&U.UZWDEPTH(1, k), &U.UZWTHETA(1, k), &U.UZWFLUX(1, k), &U.UZWSPEED(1, k), &U.UZWTRAILN(1, k),
            &U.UZWTRAILF(1, k)};
}

// Number of evapotranspiration sub-steps of a step and their length.
inline void sub_steps(int ietopt, int itmuni, float delt, int& n, float& len) {
    n = 1;
    len = delt;
    if (ietopt < 1) return;
    double f = 1.0;
    switch (itmuni) {
        case 1:
            f = 86400.0;
            break;
        case 2:
            f = 1440.0;
            break;
        case 3:
            f = 24.0;
            break;
        case 5:
            f = 1.0 / 365.0;
            break;
        default:
            break;
    }
    n = static_cast<int>(static_cast<double>(delt) / f);
    if (n < 1) {
        n = 1;
        len = delt;
    } else {
        len = delt / static_cast<float>(n);
    }
    if (len > delt) {
        n = 1;
        len = delt;
    }
}

}  // namespace gwf2uzf1
