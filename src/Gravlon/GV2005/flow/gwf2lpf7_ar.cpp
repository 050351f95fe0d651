// Allocate-and-read step of the LPF package: options and layer table, the
// property arrays (from the file or from parameters), the storage
// capacities, the cell checks and the conductances of confined layers.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2bcf7.hpp"
#include "gwf2bnd_list.hpp"
#include "gwf2flow7_internal.hpp"
#include "gwf2lpf7.hpp"
#include "gwf2lpf7_internal.hpp"
#include "listing_out.hpp"
#include "parutl7.hpp"
#include "utl7.hpp"
#include "vesk_pest.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace {

constexpr std::size_t kLpfArLine = 200;
constexpr const char* kLpfArVersionDate = "15/01/2025";

using gwf2flow7::check_read;
using gwf2flow7::minimum_option;
using gwf2flow7::word_of;

// One free-format read of n values starting on a new record.
template <class T>
void lpf_ar_read_free(int in, std::span<T> values) {
    fio::UnitRecordSource src(in);
    fio::ListReader rd(src);
    std::string err;
    check_read(in, rd.read_array(values, &err), err);
}

template <class T>
std::span<T> lpf_ar_layers(vesk::Array<T, 1>& a) {
    return std::span<T>(a.data(), static_cast<std::size_t>(a.size()));
}

std::span<float> lpf_ar_first_values(vesk::Array<float, 3>& a, long long n) {
    return std::span<float>(a.data(), static_cast<std::size_t>(std::clamp<long long>(n, 0, a.size())));
}

struct Labels {
    static constexpr const char* HK = "   HYD. COND. ALONG ROWS";
    static constexpr const char* HANI = "  HORIZ. ANI. (COL./ROW)";
    static constexpr const char* VK = "     VERTICAL HYD. COND.";
    static constexpr const char* VANI = " HORIZ. TO VERTICAL ANI.";
    static constexpr const char* VKCB = "QUASI3D VERT. HYD. COND.";
    static constexpr const char* SS = "        SPECIFIC STORAGE";
    static constexpr const char* SC = "     STORAGE COEFFICIENT";
    static constexpr const char* SY = "          SPECIFIC YIELD";
    static constexpr const char* WETDRY = "        WETDRY PARAMETER";
};

// Storage input to capacities: coefficient (or specific storage times the
// full cell thickness) times the cell area; 0 in inactive cells.
void storage_to_capacity(const GLOBAL::GLOBAL_DATA& G, std::span<float> a, int K, bool times_thickness) {
    const int nc = G.NUMCOL;
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= nc; ++j) {
            float& v = a[static_cast<std::size_t>((i - 1) * nc + (j - 1))];
            if (G.IBOUND(j, i, K) == 0) {
                v = 0.0f;
                continue;
            }
            float x = v;
            if (times_thickness) {
                const float thick = G.ZBOT(j, i, G.LAYBOT(K) - 1) - G.ZBOT(j, i, G.LAYBOT(K));
                x = x * thick;
            }
            v = static_cast<float>(static_cast<double>(x) * G.DELR(j) * G.DELC(i));
        }
    }
}

// VK parameters may only describe layers whose VKA holds conductivities,
// VANI parameters only layers whose VKA holds ratios.
void SGWF2LPF7CK(const GWFLPFMODULE::GWFLPFMODULE_DATA& D, int IOUT, int NP, const std::string& PTYP) {
    const auto& P = *PARAMMODULE::g;
    const bool vk = PTYP == "VK  ";
    for (int ic = P.IPLIST(1, NP); ic <= P.IPLIST(2, NP); ++ic) {
        const int l = P.ICLSTR(1, ic);
        // A layer the grid does not have has no LAYVKA to check: the cluster
        // applies to no layer, and the check of the definitions refuses the
        // layer it leaves without the parameter.
        if (l < 1 || l > D.LAYVKA.ubound(1)) continue;
        if (vk ? D.LAYVKA(l) == 0 : D.LAYVKA(l) != 0) continue;
        listing_out::line(IOUT, "");
        listing_out::lines(IOUT, "('LAYVKA entered for layer ',I3,' is: ',I3,'; however, layer ',I3,' is')",
                           {l, D.LAYVKA(l), l});
        listing_out::line(IOUT, std::string(" listed in a cluster for parameter \"") + P.PNAME(NP) + "\" of type " +
                                    (vk ? "VK" : "VANI") + " and");
        if (vk) {
            listing_out::line(IOUT, "parameters of type VK can apply only to layers for which");
            listing_out::line(IOUT, " LAYVKA is specified as zero -- STOP EXECUTION (SGWF2LPF7CK)");
        } else {
            listing_out::line(IOUT, "parameters of type VANI can apply only to layers for which");
            listing_out::line(IOUT, " LAYVKA is not specified as zero -- STOP EXECUTION (SGWF2LPF7CK)");
        }
        USTOP(" ");
    }
}

using LpfData = GWFLPFMODULE::GWFLPFMODULE_DATA;

// Which property arrays are given by parameters rather than read as arrays.
struct LpfParamTypes {
    bool hk = false, hani = false, vk = false, vkcb = false, ss = false, sy = false;
};

// Counts of the layers that carry optional arrays.
struct LpfLayerCounts {
    int nconv = 0;
    int nhani = 0;
    int nwet = 0;
};

// First line: budget unit, dry head, parameter count and the options.
// Returns the parameter count; *ss_label names the storage input.
int lpf_ar_options(int IN, int IOUT, LpfData& D, GWFBASMODULE::GWFBASMODULE_DATA& B, const char** ss_label) {
    std::string LINE(kLpfArLine, ' ');
    URDCOM(IN, IOUT, LINE);
    const int L = static_cast<int>(LINE.size());
    int lloc = 1;
    int istart = 0;
    int istop = 0;
    int NPLPF = 0;
    {
        float r = 0.0f;
        int n = 0;
        URWORD(LINE, lloc, istart, istop, 2, D.LPFCBUNIT, r, IOUT, IN);
        URWORD(LINE, lloc, istart, istop, 3, n, B.HDRYC, IOUT, IN);
        URWORD(LINE, lloc, istart, istop, 2, NPLPF, r, IOUT, IN);
    }
    if (D.LPFCBUNIT < 0) {
        listing_out::line(IOUT, " CONSTANT-HEAD CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL IS NOT 0");
    } else if (D.LPFCBUNIT > 0) {
        listing_out::lines(IOUT, "(1X,'CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT ',I4)", {D.LPFCBUNIT});
    }
    listing_out::lines(IOUT, "(1X,'HEAD AT CELLS THAT CONVERT TO DRY=',1PG13.5)", {B.HDRYC});
    if (NPLPF >= 1) {
        listing_out::lines(IOUT, "(1X,I5,' Named Parameters     ')", {NPLPF});
    } else {
        NPLPF = 0;
        listing_out::line(IOUT, " No named parameters");
    }

    *ss_label = Labels::SS;
    while (lloc < L) {
        int n = 0;
        float r = 0.0f;
        URWORD(LINE, lloc, istart, istop, 1, n, r, IOUT, IN);
        if (istart >= L) break;
        const std::string w = word_of(LINE, istart, istop);
        if (w == "STORAGECOEFFICIENT") {
            D.ICOEFSTOR = 1;
            *ss_label = Labels::SC;
            listing_out::line(IOUT, " STORAGECOEFFICIENT OPTION:");
            listing_out::line(IOUT, " Read storage coefficient rather than specific storage");
        } else if (w == "CONSTANTCV") {
            D.ICONSTCV = 1;
            listing_out::line(IOUT, " CONSTANTCV OPTION:");
            listing_out::line(IOUT, " Constant vertical conductance for convertible layers");
        } else if (w == "THICKSTRT") {
            D.ITHICKSTRT = 1;
            listing_out::line(IOUT, " THICKSTRT OPTION:");
            listing_out::line(IOUT, " Negative LAYTYP indicates confined layer with thickness computed from STRT-BOT");
        } else if (w == "NOCVCORRECTION") {
            D.INOCVCORR = 1;
            listing_out::line(IOUT, " NOCVCORRECTION OPTION:");
            listing_out::line(IOUT, " Do not adjust vertical conductance when applying the vertical flow correction");
        } else if (w == "NOVFC") {
            D.INOVFC = 1;
            D.INOCVCORR = 1;
            listing_out::line(IOUT, " NOVFC OPTION:");
            listing_out::line(IOUT, " Do not apply the vertical flow correction");
        } else {
            minimum_option(w, LINE, lloc, IN, IOUT, D);
        }
    }
    return NPLPF;
}

// The layer table: the five flag lines, the confined-by-THICKSTRT layers,
// the numbering of convertible, variable-anisotropy and wettable layers,
// and the wetting line when any layer is wettable.
LpfLayerCounts lpf_ar_layer_table(int IN, int IOUT, GLOBAL::GLOBAL_DATA& G, LpfData& D) {
    const int nl = G.NLAY;
    D.LAYTYP.allocate(nl);
    D.LAYAVG.allocate(nl);
    D.CHANI.allocate(nl);
    D.LAYVKA.allocate(nl);
    D.LAYWET.allocate(nl);
    D.LAYTHKSTRT.allocate(nl);
    lpf_ar_read_free(IN, lpf_ar_layers(D.LAYTYP));
    lpf_ar_read_free(IN, lpf_ar_layers(D.LAYAVG));
    lpf_ar_read_free(IN, lpf_ar_layers(D.CHANI));
    lpf_ar_read_free(IN, lpf_ar_layers(D.LAYVKA));
    lpf_ar_read_free(IN, lpf_ar_layers(D.LAYWET));

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "   LAYER FLAGS:");
    listing_out::line(IOUT, " LAYER       LAYTYP        LAYAVG         CHANI        LAYVKA        LAYWET");
    listing_out::line(IOUT, " " + std::string(75, '-'));
    for (int k = 1; k <= nl; ++k) {
        listing_out::lines(IOUT, "(1X,I4,2I14,1PE14.3,2I14)",
                           {k, D.LAYTYP(k), D.LAYAVG(k), D.CHANI(k), D.LAYVKA(k), D.LAYWET(k)});
        const int flag = D.LAYTYP(k) != 0 ? 1 : 0;
        G.LAYTHD(k) = flag;
        G.LAYSHD(k) = flag;
    }

    for (int k = 1; k <= nl; ++k) {
        D.LAYTHKSTRT(k) = 0;
        if (D.LAYTYP(k) < 0 && D.ITHICKSTRT == 1) {
            D.LAYTHKSTRT(k) = 1;
            D.LAYTYP(k) = 0;
            G.LAYTHD(k) = 0;
            G.LAYSHD(k) = 0;
            listing_out::lines(IOUT, "(1X,'Layer',I5,' is confined because LAYTYP<0 and THICKSTRT option is active')",
                               {k});
        }
        G.LAYVFC(k) = gwf2lpf7::detail::flow_at_top(D, k) ? 1 : 0;
    }

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "   INTERPRETATION OF LAYER FLAGS:");
    listing_out::line(IOUT, "                        INTERBLOCK     HORIZONTAL    DATA IN");
    listing_out::line(IOUT, "         LAYER TYPE   TRANSMISSIVITY   ANISOTROPY   ARRAY VKA   WETTABILITY");
    listing_out::line(IOUT, " LAYER      (LAYTYP)      (LAYAVG)       (CHANI)      (LAYVKA)      (LAYWET)");
    listing_out::line(IOUT, " " + std::string(75, '-'));
    LpfLayerCounts n;
    for (int k = 1; k <= nl; ++k) {
        if (D.LAYTYP(k) != 0) D.LAYTYP(k) = ++n.nconv;
        if (D.CHANI(k) <= 0.0f) D.CHANI(k) = -static_cast<float>(++n.nhani);
        if (D.LAYWET(k) != 0) {
            if (D.LAYTYP(k) == 0) {
                listing_out::line(IOUT, fio::list_record({" LAYWET is not 0 and LAYTYP is 0 for layer:", k}));
                listing_out::line(IOUT, fio::list_record({" LAYWET must be 0 if LAYTYP is 0"}));
                bnd::stop_reading(IOUT, IN, "LAYER TABLE");
            }
            D.LAYWET(k) = ++n.nwet;
        }
        if (D.LAYAVG(k) < 0 || D.LAYAVG(k) > 2) {
            listing_out::lines(IOUT, "(1X,I8,' IS AN INVALID LAYAVG VALUE -- MUST BE 0, 1, or 2')", {D.LAYAVG(k)});
            bnd::stop_reading(IOUT, IN, "LAYER TABLE");
        }
        static const char* const kAvg[] = {"HARMONIC", "LOGARITHMIC", "LOG-ARITH"};
        const std::string chani = D.CHANI(k) > 0.0f ? listing_out::edit("(1PE14.3)", {D.CHANI(k)})
                                                     : listing_out::edit("(A14)", {"VARIABLE"});
        listing_out::line(IOUT, listing_out::edit("(1X,I4,2A14)", {k, D.LAYTYP(k) != 0 ? "CONVERTIBLE" : "CONFINED",
                                                                  kAvg[D.LAYAVG(k)]}) +
                                    chani +
                                    listing_out::edit("(2A14)", {D.LAYVKA(k) == 0 ? "VERTICAL K" : "ANISOTROPY",
                                                                 D.LAYWET(k) == 0 ? "NON-WETTABLE" : "WETTABLE"}));
    }

    if (n.nwet == 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " WETTING CAPABILITY IS NOT ACTIVE IN ANY LAYER");
    } else {
        listing_out::line(IOUT, "");
        listing_out::lines(IOUT, "(1X,'WETTING CAPABILITY IS ACTIVE IN',I4,' LAYERS')", {n.nwet});
        fio::UnitRecordSource src(IN);
        std::string err;
        check_read(IN, fio::read_list(src, {&D.WETFACTOR, &D.IWETINTV, &D.IHDWET}, &err), err);
        if (D.IWETINTV < 1) D.IWETINTV = 1;
        listing_out::line(IOUT, fio::list_record({" WETTING FACTOR=", D.WETFACTOR}));
        listing_out::line(IOUT, fio::list_record({" WETTING ITERATION INTERVAL=", D.IWETINTV}));
        listing_out::line(IOUT, fio::list_record({" IHDWET=", D.IHDWET}));
    }
    return n;
}

// Arrays a model does not need still exist, with extents 1.
void lpf_ar_allocate(const GLOBAL::GLOBAL_DATA& G, LpfData& D, const LpfLayerCounts& n) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const bool transient = G.ISIMTYP != 0;
    D.IPRPAR.allocate(6, nl);
    D.HK.allocate(nc, nr, nl);
    D.VKA.allocate(nc, nr, nl);
    if (G.NUMCBD > 0) {
        D.VKCB.allocate(nc, nr, G.NUMCBD);
    } else {
        D.VKCB.allocate(1, 1, 1);
    }
    if (transient) {
        D.SS.allocate(nc, nr, nl);
    } else {
        D.SS.allocate(1, 1, 1);
    }
    if (transient && n.nconv > 0) {
        D.SY.allocate(nc, nr, n.nconv);
    } else {
        D.SY.allocate(1, 1, 1);
    }
    if (n.nhani > 0) {
        D.HANI.allocate(nc, nr, n.nhani);
    } else {
        D.HANI.allocate(1, 1, 1);
    }
    if (n.nwet > 0) {
        D.WETDRY.allocate(nc, nr, n.nwet);
    } else {
        D.WETDRY.allocate(1, 1, 1);
    }
}

// The parameter definitions, checked against the layer table.
LpfParamTypes lpf_ar_parameters(int IN, int IOUT, const LpfData& D, int nl, int NPLPF) {
    LpfParamTypes par;
    if (NPLPF <= 0) return par;
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " PARAMETERS DEFINED IN THE LPF PACKAGE");
    for (int n = 1; n <= NPLPF; ++n) {
        int np = 0;
        std::string ptyp;
        UPARARRRP(IN, IOUT, np, 1, ptyp, 1, 0, -1);
        ptyp.resize(4, ' ');
        if (ptyp == "HK  ") {
            par.hk = true;
        } else if (ptyp == "HANI") {
            for (int k = 1; k <= nl; ++k) {
                if (D.CHANI(k) > 0.0f) {
                    listing_out::line(IOUT, "");
                    listing_out::line(IOUT, " ERROR: WHEN A HANI PARAMETER IS USED, CHANI FOR ALL LAYERS");
                    listing_out::line(IOUT, " MUST BE LESS THAN OR EQUAL TO 0.0 -- STOP EXECUTION (GWF2LPF7AR)");
                    bnd::stop_reading(IOUT, IN, "PARAMETER");
                }
            }
            par.hani = true;
        } else if (ptyp == "VKCB") {
            par.vkcb = true;
        } else if (ptyp == "VK  " || ptyp == "VANI") {
            par.vk = true;
            SGWF2LPF7CK(D, IOUT, np, ptyp);
        } else if (ptyp == "SS  ") {
            par.ss = true;
        } else if (ptyp == "SY  ") {
            par.sy = true;
        } else {
            listing_out::line(IOUT, fio::list_record({" Invalid parameter type for LPF Package"}));
            bnd::stop_reading(IOUT, IN, "PARAMETER");
        }
    }
    return par;
}

// The property arrays layer by layer, each from parameters or as an array;
// storage input becomes capacities as soon as it is read.
void lpf_ar_layer_arrays(int IN, int IOUT, GLOBAL::GLOBAL_DATA& G, LpfData& D, const LpfParamTypes& par,
                         const char* ss_label) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const long long ncell = static_cast<long long>(nc) * nr;
    const bool transient = G.ISIMTYP != 0;
    const auto terms = GLOBAL::take_cell_terms(G, "GWF2LPF7AR");
    std::span<double> buff((*terms).data(), static_cast<std::size_t>(ncell));
    std::span<const int> ibound(G.IBOUND.data(), static_cast<std::size_t>(G.IBOUND.size()));
    // An item either from parameters (a print-flag line) or as an array.
    auto item = [&](bool by_params, std::span<float> slice, const char* label, int row, int k,
                    const std::string& ptyp) {
        if (!by_params) {
            U2DREL(slice, label, nr, nc, k, IN, IOUT);
            return;
        }
        int flag = 0;
        {
            fio::UnitRecordSource src(IN);
            std::string err;
            check_read(IN, fio::read_list(src, {&flag}, &err), err);
        }
        D.IPRPAR(row, k) = flag;
        listing_out::line(IOUT, "");
        listing_out::lines(IOUT, "(1X,A,' FOR LAYER',I4,' WILL BE DEFINED BY PARAMETERS')", {label, k});
        listing_out::lines(IOUT, "(1X,'(PRINT FLAG=',I4,')')", {flag});
        std::string t2 = ptyp;
        while (!t2.empty() && t2.back() == ' ') t2.pop_back();
        UPARARRSUB1(slice, nc, nr, k, t2, IOUT, label, flag);
        UPARARRCK(buff, ibound, IOUT, k, nc, nl, nr, ptyp);
    };
    for (int k = 1; k <= nl; ++k) {
        item(par.hk, utl7::layer(D.HK, k), Labels::HK, 1, k, "HK  ");
        if (D.CHANI(k) <= 0.0f) {
            item(par.hani, utl7::layer(D.HANI, static_cast<int>(-D.CHANI(k))), Labels::HANI, 6, k, "HANI");
        }
        if (D.LAYVKA(k) == 0) {
            item(par.vk, utl7::layer(D.VKA, k), Labels::VK, 2, k, "VK  ");
        } else {
            item(par.vk, utl7::layer(D.VKA, k), Labels::VANI, 2, k, "VANI");
        }
        if (transient) {
            item(par.ss, utl7::layer(D.SS, k), ss_label, 3, k, "SS  ");
            gwf2flow7::refuse_negative_storage(IN, IOUT, G, utl7::layer(D.SS, k), k,
                                    D.ICOEFSTOR == 0 ? "SPECIFIC STORAGE" : "STORAGE COEFFICIENT");
            storage_to_capacity(G, utl7::layer(D.SS, k), k, D.ICOEFSTOR == 0);
            if (D.LAYTYP(k) != 0) {
                item(par.sy, utl7::layer(D.SY, D.LAYTYP(k)), Labels::SY, 4, k, "SY  ");
                gwf2flow7::refuse_negative_storage(IN, IOUT, G, utl7::layer(D.SY, D.LAYTYP(k)), k, "SPECIFIC YIELD");
                storage_to_capacity(G, utl7::layer(D.SY, D.LAYTYP(k)), k, false);
            }
        }
        if (G.ICBDLAY(k) != 0) item(par.vkcb, utl7::layer(D.VKCB, G.ICBDLAY(k)), Labels::VKCB, 5, k, "VKCB");
        if (D.LAYWET(k) != 0) U2DREL(utl7::layer(D.WETDRY, D.LAYWET(k)), Labels::WETDRY, nr, nc, k, IN, IOUT);
    }
}

// Parameter-estimation factors on the finished arrays.
void lpf_ar_pest_factors(int IOUT, const GLOBAL::GLOBAL_DATA& G, LpfData& D, int nconv) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    const long long ncell = static_cast<long long>(nc) * nr;
    PEST1ALPHA_GRID("KH", lpf_ar_first_values(D.HK, ncell * nl), nr, nc, nl, IOUT);
    PEST1ALPHA_GRID("VA", lpf_ar_first_values(D.VKA, ncell * nl), nr, nc, nl, IOUT);
    // The factors of the beds are given per bed; only beds that exist can
    // take them.
    if (G.NUMCBD > 0) PEST1ALPHA_GRID("KV", lpf_ar_first_values(D.VKCB, ncell * G.NUMCBD), nr, nc, G.NUMCBD, IOUT);
    if (G.ISIMTYP != 0) {
        PEST1ALPHA_GRID("SC", lpf_ar_first_values(D.SS, ncell * nl), nr, nc, nl, IOUT);
        if (nconv > 0) {
            if (nconv != nl && (VPESTRUN & 1) != 0) {
                vesk::stop(1, "Number of unconfined layers need to be equal to nlay in ombination with (v)pest");
            }
            PEST1ALPHA_GRID("SY", lpf_ar_first_values(D.SY, ncell * nconv), nr, nc, nconv, IOUT);
        }
    }
}

float lpf_ar_thickness(const GLOBAL::GLOBAL_DATA& G, int j, int i, int k) {
    return G.ZBOT(j, i, G.LAYBOT(k) - 1) - G.ZBOT(j, i, G.LAYBOT(k));
}

// Cells below the deepest one that carries water in a column are taken out;
// the bed above a removed cell no longer connects it. Then the cell
// transmissivities, with the minimum transmissivity where it is asked for.
void lpf_ar_bottom_cells_and_transmissivity(int IOUT, GLOBAL::GLOBAL_DATA& G, LpfData& D) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    for (int i = 1; i <= nr; ++i) {
        for (int j = 1; j <= nc; ++j) {
            for (int k = nl; k >= 1; --k) {
                if (G.IBOUND(j, i, k) == 0) continue;
                if (lpf_ar_thickness(G, j, i, k) * D.HK(j, i, k) > 0.0f) break;
                if (k > 1 && G.ICBDLAY(k - 1) != 0) D.VKCB(j, i, G.ICBDLAY(k - 1)) = 0.0f;
                D.HK(j, i, k) = 0.0f;
                G.IBOUND(j, i, k) = 0;
            }
        }
    }
    for (int k = 1; G.IVHEAD.allocated() && k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) G.IVHEAD(j, i, k) = G.IBOUND(j, i, k) > 0 ? 1 : 0;
        }
    }
    int ncorr = 0;
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (G.IBOUND(j, i, k) == 0) {
                    G.TCELL(j, i, k) = 0.0f;
                    continue;
                }
                const float d = std::max(lpf_ar_thickness(G, j, i, k), 0.0f);
                if (D.IMINKD == 1 && d * D.HK(j, i, k) < D.MINKD) {
                    D.HK(j, i, k) = d > 0.0f ? D.MINKD / d : D.MINKD;
                    ++ncorr;
                }
                G.TCELL(j, i, k) = std::max(d * D.HK(j, i, k), D.MINKD);
            }
        }
    }
    if (ncorr > 0) {
        listing_out::line(IOUT, " Corrections caused by minimal Transmissivity");
        listing_out::lines(IOUT, "(1X,'No. of corrections ',I8)", {ncorr});
    }
}

// Cells that no conductance can ever reach would make the equations
// singular: take them out.
void lpf_ar_isolated_cells(int IOUT, GLOBAL::GLOBAL_DATA& G, LpfData& D, float hnoflo) {
    const int nc = G.NUMCOL;
    const int nr = G.NUMROW;
    const int nl = G.NLAY;
    for (int k = 1; k <= nl; ++k) {
        for (int i = 1; i <= nr; ++i) {
            for (int j = 1; j <= nc; ++j) {
                if (D.HK(j, i, k) != 0.0f) continue;
                const bool wettable = D.LAYWET(k) != 0 && D.WETDRY(j, i, D.LAYWET(k)) != 0.0f;
                if (G.IBOUND(j, i, k) == 0 && !wettable) continue;
                bool isolated = nl < 2 || D.VKA(j, i, k) == 0.0f;
                if (!isolated) {
                    const bool below = k == nl || D.VKA(j, i, k + 1) == 0.0f ||
                                       (G.ICBDLAY(k) != 0 && D.VKCB(j, i, G.ICBDLAY(k)) == 0.0f);
                    const bool above = k == 1 || D.VKA(j, i, k - 1) == 0.0f ||
                                       (G.ICBDLAY(k - 1) != 0 && D.VKCB(j, i, G.ICBDLAY(k - 1)) == 0.0f);
                    isolated = below && above;
                }
                if (!isolated) continue;
                G.IBOUND(j, i, k) = 0;
                G.HNEW(j, i, k) = hnoflo;
                if (D.LAYWET(k) != 0) {
                    D.WETDRY(j, i, D.LAYWET(k)) = 0.0f;
                } else if (G.IVHEAD.allocated()) {
                    G.IVHEAD(j, i, k) = 0;
                }
                listing_out::lines(IOUT, "(1X,'NODE (LAYER,ROW,COL) ',I3,2(1X,I5),' ELIMINATED BECAUSE ALL HYDRAULIC')",
                                   {k, gwf2bas7_util::global_row(i), gwf2bas7_util::global_col(j)});
                listing_out::line(IOUT, " CONDUCTIVITIES TO NODE ARE 0");
            }
        }
    }
}

// Confined layers and pairs of them keep these conductances for the run.
void lpf_ar_confined_conductances(GLOBAL::GLOBAL_DATA& G, LpfData& D, float hdry) {
    const int nl = G.NLAY;
    for (int k = 1; k <= nl; ++k) {
        if (D.LAYTYP(k) == 0) gwf2lpf7::detail::hcond(G, D, hdry, k, 0, 0, 0);
    }
    for (int k = 1; k <= nl - 1; ++k) {
        if (D.LAYTYP(k) == 0 && D.LAYTYP(k + 1) == 0) gwf2lpf7::detail::vcond(G, D, k);
    }

    // The anisotropy and perched-water corrections assume vertical
    // conductances that are not negative.
    if (G.IPKUNIT(M_GV2005_IU::IUANI) > 0 || G.IPKUNIT(M_GV2005_IU::IUPWT) > 0) {
        for (int k = 1; k <= nl - 1; ++k) {
            for (float& c : utl7::layer(G.CONDV, k)) {
                if (c < 0.0f) c = 0.0f;
            }
        }
    }
}

}  // namespace

void GWF2LPF7AR(int IN, int IGRID) {
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    auto& D = gwf2lpf7::detail::fresh_grid(IGRID);
    const int IOUT = G.IOUT;

    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(" LPF -- LAYER-PROPERTY FLOW PACKAGE, VERSION 7, ") + kLpfArVersionDate);
    listing_out::lines(IOUT, "(9X,'INPUT READ FROM UNIT ',I4)", {IN});


    const char* ss_label = Labels::SS;
    const int NPLPF = lpf_ar_options(IN, IOUT, D, B, &ss_label);
    const LpfLayerCounts counts = lpf_ar_layer_table(IN, IOUT, G, D);
    lpf_ar_allocate(G, D, counts);
    const LpfParamTypes par = lpf_ar_parameters(IN, IOUT, D, G.NLAY, NPLPF);
    lpf_ar_layer_arrays(IN, IOUT, G, D, par, ss_label);
    lpf_ar_pest_factors(IOUT, G, D, counts.nconv);
    lpf_ar_bottom_cells_and_transmissivity(IOUT, G, D);
    lpf_ar_isolated_cells(IOUT, G, D, B.HNOFLO);
    lpf_ar_confined_conductances(G, D, B.HDRYC);

    GWF2LPF7PSV(IGRID);
    SGWF2BAS7PSV(IGRID);
}
