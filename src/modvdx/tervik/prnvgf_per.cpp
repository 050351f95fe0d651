// The rasters of a period of the unsaturated-zone model: one per selected
// key of the key table, in its order.
#include "prnvgf.hpp"
#include "prnvgf_cells.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "convt.hpp"
#include "crop_growth.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "mpi/vuv7mpi.hpp"
#include "osd_open.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_vgf_lib.hpp"
#include "vuv7mpi_part.hpp"

namespace vdx {

namespace {

using prnvgf_detail::SvatCells;
using prnvgf_detail::prnvgf_fill_nodata;

// The rasters of one period output, key by key: the counter steps for
// every key, selected or not; a selected key gets its rasters.
class PerKeys {
public:
    PerKeys(PRNVGF_T& g, const TVKCTRL_T& c, const VDX1VAR_T& x, const KEYTAB_T& t, int n, double P)
        : g_(g), c_(c), x_(x), t_(t), n_(n), P_(P) {}

    int count() const { return k_; }

    // The cell means of VAL(i).
    template <class F>
    void emit(F&& val) {
        ++k_;
        const int sel = sel_of(k_);
        if (sel <= 0) return;
        auto& w = g_.VGF_WORK;
        for (int i = 1; i <= n_; ++i) w(i) = static_cast<float>(val(i));
        PRNVGF(1, k_, sel, n_, w);
    }
    void skip() { ++k_; }

    // A state of the last SVAT of a cell and layer, not a mean (vegetation
    // height and leaf area are shown where there is vegetation).
    void last_of_cell(const vesk::Array<float, 1>& a) {
        ++k_;
        const int sel = sel_of(k_);
        if (sel <= 0) return;
        PRNVGFVARIXIYLYINIT();
        for (int i = 1; i <= n_; ++i) {
            int cc = 0, r = 0, l = 0;
            if (!cell_of_(i, cc, r, l) || x_.SLCV(i) <= 1e-6f) continue;
            g_.VGF_VAR(cc, r, l) = a(i);
        }
        PRNVGFWRITE(1, k_, sel);
    }

    // Meteorological period means, shown only when a model uses them.
    void mete(const vesk::Array<double, 1>& a, double factor, bool used) {
        ++k_;
        const int sel = sel_of(k_);
        if (sel <= 0) return;
        prnvgf_fill_nodata();
        if (used) {
            for (int i = 1; i <= n_; ++i) {
                int cc = 0, r = 0, l = 0;
                if (!cell_of_(i, cc, r, l)) continue;
                double& cell = g_.VGF_VAR(cc, r, l);
                if (std::abs(cell - c_.VGFNODATA) <= 1e-6) cell = 0.0;
                cell += static_cast<double>(g_.VGF_FRAC(i) * static_cast<float>(a(i) * factor / P_));
            }
            layer_one_open_below_layer_zero();
        }
        PRNVGFWRITE(1, k_, sel);
    }

    // Mean temperature over the SVATs of a cell that have one; a plane whose
    // SVATs all lack it keeps no-data.
    void temperature() {
        ++k_;
        const int sel = sel_of(k_);
        if (sel <= 0) return;
        const double P = P_;
        const int n = n_;
        prnvgf_fill_nodata();
        auto& share = g_.VGF_X;  // free until the writer fills it
        for (int i = 1; i <= n; ++i) {
            int cc = 0, r = 0, l = 0;
            if (!cell_of_(i, cc, r, l) || x_.TEMPCPER(i) <= -9998.0) continue;
            double& cell = g_.VGF_VAR(cc, r, l);
            if (std::abs(cell - c_.VGFNODATA) <= 1e-6) cell = 0.0;
            cell += static_cast<double>(g_.VGF_FRAC(i) * static_cast<float>(x_.TEMPCPER(i) / P));
        }
        // Renormalise by the share of the SVATs that carried a value.
        for (int l = -1; l <= 1; ++l) {
            std::fill_n(share.data(), share.size(), 0.0);
            for (int i = 1; i <= n; ++i) {
                int cc = 0, r = 0, li = 0;
                if (!cell_of_(i, cc, r, li) || li != l || x_.TEMPCPER(i) <= -9998.0) continue;
                share(cc, r) += g_.VGF_FRAC(i);
            }
            for (int r = 1; r <= c_.VGFNROW; ++r)
                for (int cc = 1; cc <= c_.VGFNCOL; ++cc)
                    if (share(cc, r) > 0.0) g_.VGF_VAR(cc, r, l) /= share(cc, r);
        }
        layer_one_open_below_layer_zero();
        PRNVGFWRITE(1, k_, sel);
    }

    // qsubikc: one raster at most, the cell sum of the SVATs' supplies.
    void subirrigation_supply(const vesk::Array<double, 1>& q) {
        ++k_;
        const int sel = std::min(sel_of(k_), 1);
        if (sel <= 0) return;
        auto& w = g_.VGF_WORK;
        for (int i = 1; i <= n_; ++i) w(i) = static_cast<float>(per_share(i, q(i) / P_));
        PRNVGF(1, k_, sel, n_, w);
    }

    double per_share(int i, double v) const { return g_.VGF_FRAC(i) > 0.001f ? v / g_.VGF_FRAC(i) : 0.0; }

private:
    // Layer 1 and 0 are summed by the writer: a cell fed by layer-0 SVATs
    // holds 0 in layer 1 as the other variables do, not the no-data value
    // that the sum would add to the cell's mean.
    void layer_one_open_below_layer_zero() {
        for (int i = 1; i <= n_; ++i) {
            int cc = 0, r = 0, l = 0;
            if (!cell_of_(i, cc, r, l) || l != 0) continue;
            if (std::abs(g_.VGF_VAR(cc, r, 1) - c_.VGFNODATA) <= 1e-6) g_.VGF_VAR(cc, r, 1) = 0.0;
        }
    }

    int sel_of(int key) const {
        return key >= 1 && key <= MAXKEYVAR ? t_.KEYSEL[static_cast<std::size_t>(key - 1)] : 0;
    }

    PRNVGF_T& g_;
    const TVKCTRL_T& c_;
    const VDX1VAR_T& x_;
    const KEYTAB_T& t_;
    int n_;
    double P_;
    int k_ = 0;
    const SvatCells cell_of_;
};

double vgf_drip(const VDX1VAR_T& x, int i) { return x.IRRTYPE(i) == 1 ? 1.0 : 0.0; }

// Decrease of storage, precipitation, supplies, evaporation terms and the
// exchange with groundwater and surface water.
void vgf_per_fluxes(PerKeys& p, const VDX1VAR_T& x, int nxb) {
    p.emit([&](int i) { return -x.DECSICPER(i); });
    p.emit([&](int i) { return -x.DECSPDMACPER(i); });
    p.emit([&](int i) { return -x.DECSPDMICPER(i); });
    for (int b = 1; b <= nxb; ++b) p.emit([&](int i) { return -x.DECSPER(b, i); });
    p.emit([&](int i) { return x.PMPER(i); });
    p.emit([&](int i) { return (1.0 - vgf_drip(x, i)) * x.PGWPER(i); });
    p.emit([&](int i) { return vgf_drip(x, i) * x.PGWPER(i); });
    p.emit([&](int i) { return (1.0 - vgf_drip(x, i)) * x.PSWPER(i); });
    p.emit([&](int i) { return vgf_drip(x, i) * x.PSWPER(i); });
    p.emit([&](int i) { return -x.ESPPER(i); });
    p.emit([&](int i) { return -x.EICPER(i); });
    p.emit([&](int i) { return -x.EPDPER(i); });
    p.emit([&](int i) { return -x.EBSPER(i); });
    p.emit([&](int i) { return -x.TACTPER(i); });
    p.emit([&](int i) { return x.QRUNPER(i); });
    p.emit([&](int i) { return x.QDRPER(i); });
    p.emit([&](int i) { return -x.QSPGWPER(i); });
    p.emit([&](int i) { return x.QGRVFPER(i); });
    p.emit([&](int i) { return x.VCRPER(i); });
    p.emit([&](int i) { return x.QGRVFBOTPER(i); });
    p.emit([&](int i) { return x.QSIMPER(i); });
    p.emit([&](int i) { return x.QSIMCORRGVPER(i); });
}

// Root zone and vegetation.
void vgf_per_vegetation(PerKeys& p, const VDX1VAR_T& x) {
    p.emit([&](int i) { return x.RZDACTSV(i); });
    p.emit([&](int i) { return x.RZDPRVSV(i); });
    p.last_of_cell(x.HTVG);
    p.last_of_cell(x.LAI);
    p.emit([&](int i) { return x.SLCV(i); });
    p.emit([&](int i) { return x.SICCAP(i); });
    p.emit([&](int i) { return x.FT(i); });
    p.emit([&](int i) { return x.FEIC(i); });
    p.emit([&](int i) { return x.FEBS(i); });
    p.emit([&](int i) { return x.FEPD(i); });
}

// Potential and relative evapotranspiration, demands and infiltration.
void vgf_per_evaporation(PerKeys& p, const VDX1VAR_T& x, int nxb, double P) {
    p.emit([&](int i) { return -x.ETREFPER(i); });
    p.emit([&](int i) { return -x.EBSPOTPER(i); });
    p.emit([&](int i) { return -x.TPOTPER(i); });
    p.emit([&](int i) { return x.TRELPER(i); });
    p.emit([&](int i) { return x.TRELDRYPER(i) / P; });
    p.emit([&](int i) { return x.TRELWETPER(i) / P; });
    p.emit([&](int i) { return x.TRELSALTPER(i) / P; });
    p.emit([&](int i) { return -x.ETACTPER(i); });
    p.emit([&](int i) { return x.PSSWDEMPER(i); });
    p.emit([&](int i) { return x.QINFPER(i); });
    p.emit([&](int i) { return x.QINFCCPER(i); });
    for (int b = 1; b <= nxb; ++b) {
        p.emit([&](int i) { return x.QMPER(b, i); });
        p.emit([&](int i) { return x.QMCCPER(b, i); });
    }
}

// Storages and pressure heads.
void vgf_per_storage(PerKeys& p, const VDX1VAR_T& x, const UNSATB_T& u, int nxb) {
    p.emit([&](int i) { return x.SIC(i); });
    p.emit([&](int i) { return x.SPDMAC(i); });
    p.emit([&](int i) { return x.SPDMIC(i); });
    p.emit([&](int i) {
        const int cp = x.CNPSV(i);
        const double sref = u.STOREF.allocated() && cp >= 1 && cp <= u.STOREF.size() ? u.STOREF(cp) : 0.0;
        return sref * x.USCLTHSV(i) + x.SRZ(i);
    });
    p.emit([&](int i) { return -x.SRZ(i); });
    for (int b = 2; b <= nxb; ++b) p.emit([&](int i) { return -x.SSD(b, i); });
    p.emit([&](int i) { return -x.SSDTOT(i); });
    p.emit([&](int i) { return -x.DECSTOTPER(i); });
    p.emit([&](int i) { return x.SUZ(i); });
    p.emit([&](int i) { return x.FPRZUNI(i); });
    p.emit([&](int i) { return x.PRZUNI(i); });
    p.emit([&](int i) { return x.PRZALPHA(i); });
    for (int b = 1; b <= nxb; ++b) p.emit([&](int i) { return x.PHRZ(b, i); });
}

// Ponding level and the groundwater, drainage and surface-water heads.
void vgf_per_heads(PerKeys& p, const VDX1VAR_T& x) {
    p.emit([&](int i) { return static_cast<double>(x.SURFLSV(i)) + x.SPDMIC(i) + x.SPDMAC(i); });
    p.emit([&](int i) { return x.HGW(i); });
    p.skip();  // dHgw
    p.emit([&](int i) { return x.SC1(i); });
    p.emit([&](int i) { return x.HGWGRVF(i); });
    p.skip();  // dHgwgrvf
    p.emit([&](int i) { return x.HFDTAR(i); });
    p.emit([&](int i) { return x.HFD(i); });
    p.emit([&](int i) { return x.H1D(i); });
    p.emit([&](int i) { return x.HSW(i); });
    p.skip();  // TempCmnday
    p.skip();  // TempCmxday
}

// Temperature, net radiation, the weather means and the drainage and
// subirrigation terms.
void vgf_per_weather_and_supply(PerKeys& p, const VDX1VAR_T& x, const TVKCTRL_T& c, double P) {
    p.temperature();
    if (c.EVAPOTRANSPIRATION_MDL >= 2 || c.VEGETATION_MDL >= 2)
        p.emit([&](int i) { return x.NRELPER(i) / P; });
    else
        p.skip();
    const bool met = c.EVAPOTRANSPIRATION_MDL >= 2 || c.VEGETATION_MDL >= 2;
    p.mete(x.RADPER, 0.001, met);
    p.mete(x.HUMPER, 1.0, met);
    p.mete(x.WINDPER, 1.0, met);
    p.mete(x.RNTPER, 0.001, c.EVAPOTRANSPIRATION_MDL >= 2);
    p.mete(x.HGPER, 0.001, c.EVAPOTRANSPIRATION_MDL >= 2);
    p.emit([&](int i) { return x.QDRMODPER(i); });
    p.emit([&](int i) { return x.QDRMODMAXPER(i); });
    p.emit([&](int i) { return x.QSUBKPER(i); });
    p.subirrigation_supply(x.QSUBIKCPER);
    p.emit([&](int i) { return p.per_share(i, x.GRV2RSKDEF(i)); });
}

}  // namespace

void PRNVGFPERBDA(bool VGF_DAYEND) {
    PRNVGF_T& g = prnvgf();
    const TVKCTRL_T& c = tvkctrl();
    const TVKVAR_T& tv = tvkvar();
    VDX1VAR_T& x = vdx1var();
    const KEYTAB_T& t = keytab();
    const UNSATB_T& u = unsatb();
    const int n = tv.NUK, nxb = u.NBOX;
    const double P = c.TIAC - c.TLASTPER;
    g.VGF_PERLEN = P;
    if (!g.VGF_WORK.allocated() || g.VGF_WORK.size() < n) g.VGF_WORK.allocate(std::max(n, 0));
    // The period arrays the key table shows as derived quantities are set
    // in place first, as the csv output and the later walk expect them.
    // The ratios may be -0, which the step sums that follow must see.
    x.PERSUMSPLUS = false;
    for (int i = 1; i <= n; ++i) {
        const bool pot = std::abs(x.TPOTPER(i)) > 1e-6;
        x.TRELPER(i) = pot ? x.TACTPER(i) / x.TPOTPER(i) : -0.01;
        if (std::abs(x.TPOTPER(i)) < 1e-6) {
            x.TRELDRYPER(i) = -0.01;
            x.TRELWETPER(i) = -0.01;
            x.TRELSALTPER(i) = -0.01;
        }
        x.ETACTPER(i) = x.ESPPER(i) + x.EICPER(i) + x.EPDPER(i) + x.EBSPER(i) + x.TACTPER(i);
        double d = x.DECSICPER(i) + x.DECSPDMACPER(i) + x.DECSPDMICPER(i) + x.DECSPER(1, i);
        for (int b = 2; b <= nxb; ++b) d += x.DECSPER(b, i);
        x.DECSTOTPER(i) = d;
    }

    PerKeys p(g, c, x, t, n, P);
    vgf_per_fluxes(p, x, nxb);
    vgf_per_vegetation(p, x);
    vgf_per_evaporation(p, x, nxb, P);
    vgf_per_storage(p, x, u, nxb);
    vgf_per_heads(p, x);
    vgf_per_weather_and_supply(p, x, c, P);

    if (p.count() != t.NKEYVAR) {
        con_line(" Number of keys incorrect, programming error");
        vesk::stop(1, " Number of keys incorrect, programming error");
    }
    PRNVGFCROP(VGF_DAYEND);
}

}  // namespace vdx
