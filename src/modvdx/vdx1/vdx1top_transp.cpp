// The transpiration pass of the columns' top: each column's uptake over its
// root compartments, reduced by dry and wet conditions, lack of oxygen and
// salt.
#include "vdx1top_internal.hpp"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "afgen.hpp"
#include "fio_units.hpp"
#include "tvk_msg.hpp"
#include "vdx1crpsoil.hpp"
#include "vdx1lanes.hpp"
#include "vdx1o2stress.hpp"
#include "vdx1topcrop.hpp"
#include "vdx1uzio.hpp"

namespace vdx::top_detail {

namespace {

// What a column of 1..NUK without transpiration is given. The arrays are
// held as one pointer each (Sweep): the sweep over the columns keeps them
// on the stack, where a view takes two words to read and recombine.
struct NoTranspiration {
    NoTranspiration(VDX1VAR_T& v, int nuk) {
        if (nuk < 1) return;
        const Sweep at{1, nuk};
        PRZALPHA = at(v.PRZALPHA), TRELDRY = at(v.TRELDRY_DTSW), TREL = at(v.TREL_DTSW),
        TRELWET = at(v.TRELWET_DTSW), TRELSALT = at(v.TRELSALT_DTSW);
    }
    void operator()(int k) const {
        const std::ptrdiff_t i = k - 1;
        PRZALPHA[i] = -9999.0f;
        TRELDRY[i] = TREL[i] = TRELWET[i] = TRELSALT[i] = 0.0f;
    }
    float *PRZALPHA = nullptr, *TRELDRY = nullptr, *TREL = nullptr, *TRELWET = nullptr, *TRELSALT = nullptr;
};

// Transpiration of one column and its reduction over the root
// compartments: by dry and wet conditions from the compartments' pressure
// heads, by lack of oxygen and by salt for a growing crop, each weighted by
// the compartment's root fraction.
class ColumnTranspiration {
public:
    ColumnTranspiration(VDX1VAR_T& v, const UNSATB_T& u, const LUSETB_T& l, CROPSIDE_T& crop, const TopStep& st,
                        int nuk)
        : v_(v), u_(u), l_(l), crop_(crop), st_(st), nuk_(nuk),
          o2day_(static_cast<float>(st.NSTEPGW) * st.DTGW >= 1.0001f) {}

    // False with IERR set on an error that ends the sub-step. Kept out of
    // the sweep, whose columns without a soil cover never come here.
    [[gnu::noinline]] bool run(int k, int& IERR) {
        k_ = k;
        if (!start(IERR)) return false;
        if (tpot_ <= 0.0f) {
            NoTranspiration{v_, nuk_}(k);
            return true;
        }
        wilting_heads();
        if (!compartments_ready(IERR)) return false;
        Sums sums;
        for (int i = 1; i <= nc_; ++i)
            if (!compartment(i, sums, IERR)) return false;
        finish(sums);
        return true;
    }

private:
    struct Sums {
        double fsum = 0.0, sdry = 0.0, swet = 0.0, ssalt = 0.0, phroot = 0.0;
    };

    // The column's vegetation, the crop's hand-over of a growing crop and
    // the potential transpiration of the wet canopy's dry part.
    bool start(int& IERR) {
        const int k = k_;
        lu_ = top_land_use(k);
        vg_ = v_.VGSV(k);
        ctype_ = crop_.type_of(vg_);
        slot_ = crop_.slot_of(k);
        // A crop SVAT whose crop does not grow has no compartments of its
        // own: it takes those of table vegetation.
        grow_ = v_.IVGKIND(k) > 1 && crop_.growing(slot_);
        irskip_ = 0;
        if (grow_) {
            if (crop_.PROF == nullptr || !crop_.has_slot(slot_)) {
                top_error("No soil profile or crop slot for the crop model", k, st_.LUMSG);
                IERR = -1;
                return false;
            }
            VDX1TOHUMEXCRPVAR(k, *crop_.PROF, crop_.slot_entry(slot_), crop_.O2, irskip_, IERR);
            if (IERR != 0) return false;
            if (tvkctrl().LPVDXEND && crop_.MAXRESPFACTOR != nullptr)
                crop_.O2.MAXRESPF = crop_.MAXRESPFACTOR(vg_, slot_, crop_.O2.TAVAIR);
        }
        tpot_ = v_.SLCV(k) > 0.0f ? (1.0f - v_.FWETIC(k)) * v_.TPOTSV(k) : 0.0f;
        v_.TPOTDTSW(k) = tpot_;
        raised_ = v_.SLCV(k) > 0.0f && tpot_ < 1e-6f;
        if (raised_) tpot_ = 1e-4f;
        const auto level = table_level(v_.IGW, v_.FIGW, u_.IGMAX, k);
        g_ = level.first;
        fg_ = level.second;
        return true;
    }

    // Pressure heads below which the uptake drops (h3, by the potential
    // transpiration) and stops (h4).
    void wilting_heads() {
        const int lu = lu_;
        const float scl = v_.USCL3SV(k_);
        if (tpot_ < l_.TPOTLLU(lu)) h3_ = l_.H3LLU(lu) * scl;
        else if (tpot_ >= l_.TPOTHLU(lu)) h3_ = l_.H3HLU(lu) * scl;
        else
            h3_ = (l_.H3LLU(lu) +
                   (tpot_ - l_.TPOTLLU(lu)) / (l_.TPOTHLU(lu) - l_.TPOTLLU(lu)) * (l_.H3HLU(lu) - l_.H3LLU(lu))) *
                  scl;
        h4_ = l_.H4LU(lu) * scl;
        dry_span_ = h3_ - h4_;
        h1_ = l_.H1LU(lu);
        h2_ = l_.H2LU(lu);
        wet_span_ = h1_ - h2_;
        // No wet stress at all, or the oxygen model takes the wet side.
        wet_none_ = st_.OXYGENSTRESS_MDL == 0 || (st_.OXYGENSTRESS_MDL > 1 && ctype_ > 1);
        wet_step_ = std::fabs(wet_span_) < 1e-6f;
    }

    // The compartments, their tables, the salt and oxygen stress set-up.
    bool compartments_ready(int& IERR) {
        const int k = k_;
        col_ = &humexcrpvar().COL;
        nc_ = grow_ ? col_->NUMNOD : 10;
        if (grow_) {
            if (crop_.RDTB.size() < 202) top_table_stop("No root-density table of the crop", k);
        } else if (l_.RDTBLU.size() < 202) {
            top_table_stop("No root-density table of table vegetation", k);
        }
        ts_ = v_.CNPSV(k);
        if (!grow_ && (ts_ < 1 || ts_ > u_.NCNPTB))
            top_table_stop("Profile " + std::to_string(ts_) + " not in the tables", k);
        // Salt stress of a growing crop: the solute compartments are taken
        // from the surface down, each into the root compartment it starts in.
        salt_ = st_.SALTSTRESS_MDL == 1 && grow_;
        zcpsalt_ = 0.0;
        cpsalt_ = 0.0;
        zir_ = 0;
        if (salt_ && (crop_.PROF->DZAGG.empty() || !crop_.CSALTK.allocated() || crop_.CSALTK.ubound(1) < k ||
                      crop_.CSALTK.ubound(2) < static_cast<int>(crop_.PROF->DZAGG.size()))) {
            top_error("No solute concentrations for the salt stress", k, st_.LUMSG);
            IERR = -1;
            return false;
        }
        // Oxygen stress of a growing crop that the oxygen model covers; a
        // new factor in the first sub-step of an oxygen step, the kept one
        // in the others; none on the first day.
        o2_ = st_.OXYGENSTRESS_MDL >= 2 && ctype_ >= 2 && grow_ && o2day_;
        o2new_ = o2_ && st_.IDTSW == 1 && st_.LO2STEP;
        alfa_ = nullptr;
        if (o2_) {
            if (crop_.ALFARBWETK.size() < static_cast<std::size_t>(nuk_))
                crop_.ALFARBWETK.resize(static_cast<std::size_t>(nuk_));
            alfa_ = &crop_.ALFARBWETK[static_cast<std::size_t>(k - 1)];
            if (alfa_->size() < static_cast<std::size_t>(nc_ + 5)) alfa_->resize(static_cast<std::size_t>(nc_ + 5), 1.0f);
        }
        rzcm_ = 100.0 * v_.RZDPRVSV(k);
        dzt_ = rzcm_ / 10.0;
        // A head the same in every compartment: none without a table level,
        // the uniform root-zone head where the column has one. Otherwise
        // a head below h3 keeps part of itself and takes part of that head.
        head_fixed_ = g_ < 0 || (v_.LPRZUNI.size() >= k && v_.LPRZUNI(k) != 0);
        head_ = g_ < 0 ? 0.0f : head_fixed_ ? v_.PHRZ(1, k) : 0.0f;
        if (!head_fixed_) {
            const float f = v_.FPRZUNI(k);
            head_keep_ = 1.0f - f;
            head_taken_ = v_.PRZUNI(k) * f;
        }
        // The lookups of a root-density table go on from the last column
        // on the same table. The crop's is that of its vegetation type,
        // recalled before the type's columns.
        if (grow_ && vg_ != crop_vg_) {
            crop_spans_ = {};
            crop_vg_ = vg_;
        }
        (grow_ ? crop_spans_ : table_spans_).column();
        return true;
    }

    // Pressure head of compartment i: from the crop's nodes, or from the
    // table's profile at the column's position; the uniform root-zone head
    // takes its share of a head below h3.
    float compartment_head(int i) {
        const int k = k_;
        if (head_fixed_) return head_;
        float h;
        if (grow_) {
            h = static_cast<float>(col_->HNOD[static_cast<std::size_t>(i - 1)] * 0.01);
        } else {
            const int ip = v_.IPRZ(1, k);
            const float fp = v_.FIPRZ(1, k);
            const int g = g_, ts = ts_;
            const float fg = fg_;
            auto at = [&](int p) {
                const float a = u_.VTOPTB(g, p, ts, i), b = u_.VTOPTB(g + 1, p, ts, i);
                return a + fg * (b - a);
            };
            h = at(ip) + fp * (at(ip + 1) - at(ip));
        }
        if (h < h3_) h = h * head_keep_ + head_taken_;
        return h;
    }

    // Reduction factors for dry and for wet conditions at pressure head h.
    void dry_wet(float h, float& dry, float& wet) const {
        dry = 1.0f;
        wet = 1.0f;
        if (h < h2_) {
            if (!(h > h3_)) dry = h > h4_ ? (h - h4_) / dry_span_ : 0.0f;
        } else if (!wet_none_) {
            wet = h >= h1_ || wet_step_ ? 0.0f : (h1_ - h) / wet_span_;
        }
    }

    // Oxygen-stress factor of compartment i; false on a factor outside 0..1.
    bool oxygen(int i, float& ao2, int& IERR) {
        const int k = k_, nc = nc_;
        ao2 = 1.0f;
        if (!o2_) return true;
        std::vector<float>& alfa = *alfa_;
        if (o2new_) {
            if (irskip_ == nc) {
                ao2 = 1.0f;
            } else if (v_.SURFLSV(k) - 0.01f > v_.HGW(k)) {
                VDX1OXYGENSTRESS(k, i, crop_.O2, ao2);
            } else {
                ao2 = 0.0f;  // groundwater within a centimetre of the surface
            }
            alfa[static_cast<std::size_t>(i - 1)] = ao2;
            if (i == nc)
                for (int j = nc + 1; j <= nc + 5; ++j) alfa[static_cast<std::size_t>(j - 1)] = ao2;
        } else {
            ao2 = alfa[static_cast<std::size_t>(i - 1)];
        }
        if (ao2 > 1.0001f || ao2 < 0.0f) {
            const std::string l2 = fio::list_record({"alfaRBwet = ", ao2});
            con_line(l2);
            log_line(l2);
            log_close();
            IERR = -1;
            return false;
        }
        // The crop model reads back how long its roots lack oxygen.
        if (crop_.LANAERDUR && i == crop_.IAERCOMP) {
            CropArray& dur = crop_.anaer_duration();
            if (ao2 < 1e-4f && crop_.slot_entry(slot_).DVS > crop_.DVSANAER) dur.set_r(slot_, dur.r(slot_) + st_.DTSW);
            else dur.set_r(slot_, 0.0f);
        }
        if (crop_.LANAERFLAG && i == nc) crop_.anaer_flag().set_l(slot_, ao2 < 1e-4f);
        return true;
    }

    // Salt-stress factor of the compartment of thickness dzi below the last.
    float salt(double dzi) {
        if (!salt_) return 1.0f;
        const double bottom = zcpsalt_ - dzi;
        const auto& dz = crop_.PROF->DZAGG;
        double sum = 0.0;
        while (zir_ < dz.size() && cpsalt_ > bottom + 1e-6) {
            ++zir_;
            sum += static_cast<double>(crop_.CSALTK(k_, static_cast<int>(zir_))) * dz[zir_ - 1];
            cpsalt_ -= 100.0 * dz[zir_ - 1];
        }
        zcpsalt_ = bottom;
        const double conc = 100.0 * sum / dzi;
        if (!(conc < crop_.SALTTHRESH))
            return static_cast<float>(std::max(0.0, 1.0 - (conc - crop_.SALTTHRESH) * crop_.SALTSLOPE));
        return 1.0f;
    }

    // Root fraction of compartment i (centre zi, thickness dzi). The
    // lookups of each compartment's top and bottom go on from where those
    // of the same compartment of the last column stopped.
    double root_fraction(int i, double zi, double dzi) {
        const auto row = static_cast<std::size_t>(i - 1);
        if (grow_) {
            const double ztop = std::fabs((zi + 0.5 * dzi) / rzcm_);
            const double zbot = std::fabs((zi - 0.5 * dzi) / rzcm_);
            return crop_spans_(crop_.RDTB.data(), crop_.RDTB.size(), 202, row, ztop, zbot);
        }
        return table_spans_(l_.RDTBLU.data(), l_.RDTBLU.size(), 202, row, static_cast<double>(i - 1) / nc_,
                            static_cast<double>(i) / nc_);
    }

    bool compartment(int i, Sums& s, int& IERR) {
        const double dzi = grow_ ? col_->DZ[static_cast<std::size_t>(i - 1)] : dzt_;
        const double zi = grow_ ? col_->ZCENT[static_cast<std::size_t>(i - 1)] : -(i - 0.5) * dzt_;
        float ao2 = 1.0f;
        if (!oxygen(i, ao2, IERR)) return false;
        const float as = salt(dzi);
        const double fi = root_fraction(i, zi, dzi);
        // The head and its factors after the calls above, which neither
        // read nor change them: fewer values are held across the calls.
        const float h = compartment_head(i);
        float dry = 1.0f, wet = 1.0f;
        dry_wet(h, dry, wet);
        const float tpot = tpot_;
        s.fsum += fi;
        s.sdry += dry * tpot * fi;
        s.swet += wet * ao2 * tpot * fi;
        s.ssalt += as * tpot * fi;
        s.phroot += h * fi;
        return true;
    }

    // The relative transpirations of the sub-step from the weighted sums.
    void finish(const Sums& s) {
        const int k = k_, lu = lu_;
        const float tpot = tpot_;
        v_.PRZALPHA(k) = static_cast<float>(s.phroot);
        if (std::fabs(s.fsum - 1.0) > 0.001) {
            fmt_unit(st_.LUMSG, "(A15,I8,A3,F15.7)", {" sumffrd(", k, ")=", s.fsum}, true);
        }
        v_.TRELSALT_DTSW(k) = static_cast<float>(s.ssalt / tpot);
        v_.TRELWETNC_DTSW(k) = v_.TRELWET_DTSW(k) = static_cast<float>(s.swet / tpot);
        v_.TRELDRY_DTSW(k) = static_cast<float>(s.sdry / tpot);
        if (std::fabs(l_.ALPHAWETCRITLU(lu) - 1.0f) > 1e-6f && v_.TRELWET_DTSW(k) < 0.999999f)
            v_.TRELWET_DTSW(k) =
                static_cast<float>(s.swet / std::max(v_.TRELWET_DTSW(k), l_.ALPHAWETCRITLU(lu)) / tpot);
        if (std::fabs(l_.ALPHADRYCRITLU(lu) - 1.0f) > 1e-6f && v_.TRELDRY_DTSW(k) < 0.999999f)
            v_.TRELDRY_DTSW(k) =
                static_cast<float>(s.sdry / std::max(v_.TRELDRY_DTSW(k), l_.ALPHADRYCRITLU(lu)) / tpot);
        v_.TREL_DTSW(k) = v_.TRELWET_DTSW(k) * v_.TRELDRY_DTSW(k) * v_.TRELSALT_DTSW(k);
        if (raised_) v_.TPOTDTSW(k) = 0.0f;
    }

    VDX1VAR_T& v_;
    const UNSATB_T& u_;
    const LUSETB_T& l_;
    CROPSIDE_T& crop_;
    const TopStep& st_;
    const int nuk_;
    const bool o2day_;
    // The column being treated.
    int k_ = 0, lu_ = 0, vg_ = 0, ctype_ = 0, slot_ = 0, irskip_ = 0, g_ = 0, ts_ = 0, nc_ = 0;
    bool grow_ = false, raised_ = false, salt_ = false, o2_ = false, o2new_ = false;
    bool wet_none_ = false, wet_step_ = false, head_fixed_ = false;
    float tpot_ = 0.0f, fg_ = 0.0f, h3_ = 0.0f, h4_ = 0.0f, dry_span_ = 0.0f, h1_ = 0.0f, h2_ = 0.0f, wet_span_ = 0.0f;
    float head_ = 0.0f, head_keep_ = 0.0f, head_taken_ = 0.0f;
    double rzcm_ = 0.0, dzt_ = 0.0, zcpsalt_ = 0.0, cpsalt_ = 0.0;
    std::size_t zir_ = 0;
    AfgenSpans crop_spans_, table_spans_;
    int crop_vg_ = 0;  // the vegetation type whose root table crop_spans_ looks up
    const O2COLUMN_T* col_ = nullptr;
    std::vector<float>* alfa_ = nullptr;
};

}  // namespace

bool top_transpiration(VDX1VAR_T& v, const UNSATB_T& u, const LUSETB_T& l, const TopStep& st, int nuk, int& IERR) {
    CROPSIDE_T& crop = cropside();
    ColumnTranspiration tr(v, u, l, crop, st, nuk);
    // Table vegetation without a soil cover has nothing to transpire: such
    // a column is settled in the sweep, without a full column's set-up.
    const NoTranspiration none(v, nuk);
    const auto kind = v.IVGKIND.view();
    const auto slcv = v.SLCV.view(), tpot = v.TPOTDTSW.view();
    auto run = [&](int k) {
        if (kind(k) <= 1 && !(slcv(k) > 0.0f)) {
            top_land_use(k);
            tpot(k) = 0.0f;
            none(k);
            return true;
        }
        return tr.run(k, IERR);
    };
    if (st.VEGETATION_MDL == 3 && crop.CORVALVGVARRCL != nullptr) {
        for (int vg = 1; vg <= l.NVG; ++vg) {
            if (crop.type_of(vg) > 0) crop.CORVALVGVARRCL(vg);
            for (int k = 1; k <= nuk; ++k)
                if (v.ISVACT(k) > 0 && v.VGSV(k) == vg && !run(k)) return false;
        }
        // SVATs of a vegetation type outside the tables keep the parameters
        // last recalled.
        for (int k = 1; k <= nuk; ++k)
            if (v.ISVACT(k) > 0 && (v.VGSV(k) < 1 || v.VGSV(k) > l.NVG) && !run(k)) return false;
    } else {
        for (int k = 1; k <= nuk; ++k)
            if (v.ISVACT(k) > 0 && !run(k)) return false;
    }
    return true;
}

}  // namespace vdx::top_detail
