// Hand-over of the post-processor's water results to the solute model: the
// compartment geometry at set-up, each unit's water contents and fluxes of
// the step into the column work area, and for the csv-selected units the
// drainage and infiltration per compartment and system, per step and as
// averages over the run.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "convt.hpp"
#include "dekanto_data.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "postvdx_data.hpp"
#include "pvdx_util.hpp"

namespace dekanto {

namespace {

using postvdx::detail::fline;

struct DrainCsv {
    std::vector<int> IUSVQDRSYS;
    // (selected unit, compartment, system) flattened; m/d and m
    std::vector<double> QDRSTEPCSV, QINSTEPCSV, QDRCUMCSV, QINCUMCSV;
    // Summed step lengths of each selected unit and the length of its
    // latest step, which a repeated step call replaces.
    std::vector<double> SUMDT, LASTDT;
    int nucp = 0;
    std::size_t at(int j, int c, int s) const {
        return (static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(nucp) + static_cast<std::size_t>(c - 1)) * 5 +
               static_cast<std::size_t>(s - 1);
    }
};

DrainCsv& drain_csv() {
    static DrainCsv d;
    return d;
}

std::string v2d_sci(double x) { return fline("(1PE11.4)", {static_cast<float>(x)}); }

std::string v2d_name(const char* prefix, int unit) { return std::string(prefix) + fline("(I10.10)", {unit}) + ".csv"; }

// Task 1: the compartments of the solute model against the post-processor's
// and the drainage csv files of the selected units.
void dekanto_start(int& IERR) {
    DEKANTOVAR_T& v = dekantovar();
    DEKANTOCOL_T& c = dekantocol();
    const postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    const postvdx::PVDXDRIVER_T& d = postvdx::pvdxdriver();
    const postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    const bool csv = postvdx::postvdxswitch().SVAT_DEKANTO_PER_CSV;
    DrainCsv& dc = drain_csv();
    const int nucp = v.NUCP;
    c.MSGUNIT = d.IULOG_P;
    // Fewer solute compartments than output compartments is a column of the
    // upper ones: every compartment of it takes its fluxes from the
    // post-processor, whose balance per compartment holds, and the run goes
    // on. Only more of them than there are output compartments cannot be
    // handed over; the fatal-level report then comes before the stop below.
    if (nucp > p.NCP) {
        ERRHANDL(c.MSGUNIT, 1, 3, "vdx2dekanto", "deviation in water balance per compartment",
                 {"yrstart", static_cast<float>(d.IYSTART_P), "(-)"},
                 {"numnodeAgg", static_cast<float>(p.NCP), "(-)"}, {"nucp", static_cast<float>(nucp), "(-) "});
    }
    // The hand-over reads the post-processor's compartments 1..NUCP and
    // the column work area holds 1499: a larger model cannot run.
    if (nucp > p.NCP || nucp > kMaxNucp || nucp < 1) {
        const std::string l = " Error in file solute_param_ranges.inp: " + std::to_string(nucp) +
                              " solute compartments, but comp_post.csv has " + std::to_string(p.NCP) +
                              " (and at most " + std::to_string(kMaxNucp) + " can be computed)";
        postvdx::detail::plog(l);
        postvdx::detail::plog_flush();
        postvdx::detail::pcon_all(l);
        IERR = -1;
        return;
    }
    for (int j = 1; j <= nucp; ++j) c.DZ[static_cast<std::size_t>(j)] = p.DZAGG(j);
    if (p.DQSAT_M.allocated())
        v.DQSAT_M = p.DQSAT_M;
    else
        v.DQSAT_M.deallocate();
    dc = DrainCsv{};
    dc.nucp = nucp;
    if (csv) {
        const int ns = sel.NSELCSV;
        dc.IUSVQDRSYS.assign(static_cast<std::size_t>(std::max(ns, 0)), 0);
        for (int j = 1; j <= ns; ++j) {
            const int u = vdx::IGETUNIT(1001, 10000);
            dc.IUSVQDRSYS[static_cast<std::size_t>(j - 1)] = u;
            if (u > 0 &&
                OSD_OPEN2(u, 1, v2d_name(".\\post\\csv\\svat_qdrsys_per_", sel.EM(sel.MSELCSV(j))),
                          "REPLACE,FORMATTED,SEQUENTIAL") == 0) {
                fio::write_line(u,
                                "TimeStamp,svat,ticu,zbot,qdrsys1(m3/m2/m),qdrsys2(m3/m2/m),qdrsys3(m3/m2/m),"
                                "qdrsys4(m3/m2/m),qdrsys5(m3/m2/m),qinsys1(m3/m2/m),qinsys2(m3/m2/m),"
                                "qinsys3(m3/m2/m),qinsys4(m3/m2/m),qinsys5(m3/m2/m)");
                fio::unit(u).flush();
            }
        }
        const std::size_t size = static_cast<std::size_t>(std::max(ns, 0)) * static_cast<std::size_t>(nucp) * 5;
        for (std::vector<double>* a : {&dc.QDRSTEPCSV, &dc.QDRCUMCSV, &dc.QINSTEPCSV, &dc.QINCUMCSV})
            a->assign(size, 0.0);
        dc.SUMDT.assign(static_cast<std::size_t>(std::max(ns, 0)), 0.0);
        dc.LASTDT.assign(static_cast<std::size_t>(std::max(ns, 0)), 0.0);
    }
}

// Task 2: the water state and fluxes of unit K for the solute step, and
// the unit's drainage per system in its csv file.
void dekanto_hand_over(int K, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE, int SECOND) {
    DEKANTOVAR_T& v = dekantovar();
    DEKANTOCOL_T& c = dekantocol();
    const postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    const postvdx::PVDXDRIVER_T& d = postvdx::pvdxdriver();
    const postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    const bool csv = postvdx::postvdxswitch().SVAT_DEKANTO_PER_CSV;
    DrainCsv& dc = drain_csv();
    const int nucp = v.NUCP;
    const postvdx::PVDXSTEP_T& st = postvdx::pvdxstep();
    auto r4 = [](double x) { return static_cast<float>(x); };
    // Bit s-1 set: system s has a flux other than +0 somewhere.
    std::uint32_t carried = 0;
    for (int ic = 1; ic <= nucp; ++ic) {
        const std::size_t i = static_cast<std::size_t>(ic);
        c.THETAI[i] = r4(p.THETAOLDAGG(K, ic));
        c.THETAT[i] = r4(p.THETAAGG(K, ic));
        c.FLABHY[i] = r4(-p.SUMQ(ic));
        c.FLTR[i] = r4(p.SUMQROT(ic));
        for (int s = 1; s <= 5; ++s) {
            const float F = s <= p.NUSY_M(K) ? r4(p.SUMQDRA(s, ic)) : 0.0f;
            c.FLD[static_cast<std::size_t>(s - 1)][i] = F;
            if (std::bit_cast<std::uint32_t>(F) != 0u) carried |= 1u << (s - 1);
        }
    }
    c.NSYSIDLE = 5 - std::bit_width(carried);
    c.FLABHY[static_cast<std::size_t>(nucp + 1)] = r4(-p.SUMQ(nucp + 1));
    c.DT = d.DT;
    c.TITO = d.TCUM;
    c.FLPR = st.QTOPNET_P + st.QTOPSUM_P;
    c.FLINPR = st.QTOPNET_P;
    c.FLINSW = st.QTOPB_P;
    c.FLINGW = st.QTOPA_P;
    c.FLEVIC = st.FLEVIC + st.QTOPC_P;
    c.FLEVSO = st.FLEVSO;
    c.FLEVPN = st.FLEVPN;
    c.FLRU = st.FLRU;
    c.WAPNII = p.SPDOLD_M(K);
    c.WAPNTT = p.SPD_M(K);
    c.ZROOTCOL = p.DPRZ_M(K);
    if (!csv || sel.NSELCSV < 1 || !sel.IMSELCSV.allocated()) return;
    const int j = sel.IMSELCSV(K);
    if (j < 1) return;
    const std::size_t jj = static_cast<std::size_t>(j - 1);
    const int u = dc.IUSVQDRSYS[jj];
    const bool open = u > 0 && fio::is_open(u);
    const double dt = d.DT;
    if (d.LSAMET_P) dc.SUMDT[jj] -= dc.LASTDT[jj];
    const double lastdt = dc.LASTDT[jj];
    dc.SUMDT[jj] += dt;
    dc.LASTDT[jj] = dt;
    const std::string head = postvdx::detail::stamp(YEAR, MONTH, DAY, HOUR, MINUTE, SECOND) + "," +
                             fline("(I8)", {sel.EM(K)}) + "," + fline("(F8.1)", {c.TITO});
    for (int ic = 1; ic <= nucp && ic < v.NODEQSAT_M(K); ++ic) {
        const std::size_t i = static_cast<std::size_t>(ic);
        if (open) {
            std::string l = head + "," + fline("(F9.3)", {-p.ZAGG(ic)});
            for (int s = 0; s < 5; ++s) l += "," + v2d_sci(c.FLD[static_cast<std::size_t>(s)][i] / p.DZAGG(ic));
            for (int s = 0; s < 5; ++s)
                l += "," + v2d_sci(-std::min(c.FLD[static_cast<std::size_t>(s)][i] / p.DZAGG(ic), 0.0f));
            fio::write_line(u, l);
            fio::unit(u).flush();
        }
        for (int s = 1; s <= 5; ++s) {
            const std::size_t a = dc.at(j, ic, s);
            if (d.LSAMET_P) {
                dc.QDRCUMCSV[a] -= lastdt * dc.QDRSTEPCSV[a];
                dc.QINCUMCSV[a] -= lastdt * dc.QINSTEPCSV[a];
            }
            const float F = c.FLD[static_cast<std::size_t>(s - 1)][i];
            dc.QDRSTEPCSV[a] = F;
            dc.QINSTEPCSV[a] = -std::min(F, 0.0f);
            dc.QDRCUMCSV[a] += static_cast<double>(F) * dt;
            dc.QINCUMCSV[a] += dc.QINSTEPCSV[a] * dt;
        }
    }
}

// Task 3: the mean drainage and infiltration per system and node of every
// selected unit over the time it was handed over.
void dekanto_averages() {
    DEKANTOVAR_T& v = dekantovar();
    const postvdx::POSTVDXVAR_T& p = postvdx::postvdxvar();
    const postvdx::PVDXSELECT_T& sel = postvdx::pvdxselect();
    const bool csv = postvdx::postvdxswitch().SVAT_DEKANTO_PER_CSV;
    DrainCsv& dc = drain_csv();
    const int nucp = v.NUCP;
    if (!csv) return;
    for (int j = 1; j <= sel.NSELCSV; ++j) {
        const std::size_t jj = static_cast<std::size_t>(j - 1);
        const int i = sel.MSELCSV(j);
        if (jj < dc.IUSVQDRSYS.size() && dc.IUSVQDRSYS[jj] > 0 && fio::is_open(dc.IUSVQDRSYS[jj]))
            fio::close(dc.IUSVQDRSYS[jj]);
        const int u = vdx::IGETUNIT(1001, 10000);
        if (u <= 0 || OSD_OPEN2(u, 1, v2d_name(".\\post\\csv\\svat_qdrsysave_per_", sel.EM(i)),
                                "REPLACE,FORMATTED,SEQUENTIAL") != 0)
            continue;
        fio::write_line(u,
                        "svat,zbot,qdrsys1(m3/m2/m/d),qdrsys2(m3/m2/m/d),qdrsys3(m3/m2/m/d),qdrsys4(m3/m2/m/d),"
                        "qdrsys5(m3/m2/m/d),qinsys1(m3/m2/m/d),qinsys2(m3/m2/m/d),qinsys3(m3/m2/m/d),"
                        "qinsys4(m3/m2/m/d),qinsys5(m3/m2/m/d),qdrsys1(m3/m2/m/d),qdrsys12(m3/m2/m/d),"
                        "qdrsys123(m3/m2/m/d),qdrsys1234(m3/m2/m/d),qdrsys12345(m3/m2/m/d)");
        // Averages over the time the unit was handed over; a run without a
        // step has none.
        const double span = jj < dc.SUMDT.size() ? dc.SUMDT[jj] : 0.0;
        for (int ic = 1; ic <= v.NODEQSAT_M(i) - 1 && ic <= nucp; ++ic) {
            std::string l = fline("(I10)", {sel.EM(i)}) + "," + fline("(F9.3)", {-p.ZAGG(ic)});
            double a[5], b[5];
            for (int s = 1; s <= 5; ++s) {
                const double div = static_cast<double>(p.DZAGG(ic)) * span;
                a[s - 1] = div > 0.0 ? dc.QDRCUMCSV[dc.at(j, ic, s)] / div : static_cast<double>(kNoData);
                b[s - 1] = div > 0.0 ? dc.QINCUMCSV[dc.at(j, ic, s)] / div : static_cast<double>(kNoData);
            }
            for (double x : a) l += "," + v2d_sci(x);
            for (double x : b) l += "," + v2d_sci(x);
            double run = 0.0;
            for (double x : a) {
                run += x;
                l += "," + v2d_sci(run);
            }
            fio::write_line(u, l);
        }
        fio::close(u);
    }
}

}  // namespace

void VDX2DEKANTO(int TASK, int K, int UNIT, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE, int SECOND,
                 int& IERR) {
    (void)UNIT;
    IERR = 0;
    if (TASK == 1) {
        dekanto_start(IERR);
    } else if (TASK == 2) {
        dekanto_hand_over(K, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND);
    } else if (TASK == 3) {
        dekanto_averages();
    }
}

}  // namespace dekanto
