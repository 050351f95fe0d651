#include "readnx.hpp"
#include "vuv7mpi_ms.hpp"
#include "vdx1var.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "mete.hpp"
#include "partab.hpp"
#include "tvk_msg.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

void READNX(int& IERR) {
    auto& v = tvkvar();
    IERR = 0;
    int u = 0;
    bool ex = false;
    OPENFILE(u, "area_svat.inp", ex);
    if (!ex) return;
    fio::Unit& in = fio::unit(u);
    in.rewind();
    // The SVAT numbers are kept for the selection of this process's SVATs,
    // which would otherwise read the file once more.
    std::vector<int> svats;
    std::string spill;
    std::string_view line;
    int n = 0;
    for (;;) {
        int s = 0;
        int e = in.read_record_view(line, spill);
        if (e == fio::IOS_EOF) break;
        if (e == 0 && !fio::read_int_fields(line, 10, {&s, 1})) e = fio::IOS_ERR_DATA;
        if (e != 0) {
            log_line("Reading of area_svat.inp not successful, unknown problem");
            const std::string why = e == fio::IOS_ERR_DATA
                                        ? record_fault("area_svat.inp", n + 1, line, "(I10)", {"SVAT number"})
                                        : std::string();
            stop_reason(why.empty() ? input_fault("area_svat.inp", n + 1, fio::ios_text(e)) : why);
            log_close();
            IERR = -1;
            return;
        }
        svats.push_back(s);
        ++n;
    }
    v.NXKREC = n;
    v.KMAP.allocate(n);
    // Which SVATs this process simulates: all of them without a partition.
    VUV7MPIMSG2LSVAT(svats, v.KMAP.data(), n);
    fio::close(u);
    v.NXK = 0;
    for (int k = 1; k <= n; ++k)
        if (v.KMAP(k) > 0) ++v.NXK;
}

void READNDSB(bool& LEXIST, int& IERR) {
    const auto& v = tvkvar();
    VDX1VAR_T& d = vdx1var();
    const float dtsw = static_cast<float>(tvkctrl().DTSW);
    IERR = 0;
    int u = 0;
    OPENFILE(u, "svat2swnr_roff.inp", LEXIST);
    for (int k = 1; k <= v.NXK; ++k) {
        d.VXMU(k) = 0.0f;
        d.CRUNOFF(k) = dtsw;
        d.CRUNON(k) = dtsw;
        d.CRSW3(k) = dtsw;
    }
    if (!LEXIST) return;
    fio::Unit& in = fio::unit(u);
    const fio::Format& layout = fio::cached_format("(2I10,5F8.0)");
    const bool partitioned = v.NXK < v.NXKREC;
    std::string spill;
    std::string_view line;
    int nr = 0;
    while (in.read_record_view(line, spill) == 0) {
        ++nr;
        // The columns the layout reads; those past the end of the record
        // count as blanks.
        line = line.substr(0, 60);
        if (line.size() < 10 || line[0] == '*' || line[1] == '*' || line[9] == ' ') continue;
        int svat = 0, swnr = 0;
        // Under a partition most records belong to the SVATs of other
        // processes: those are passed over on their SVAT number alone.
        if (partitioned && fio::read_int_fields(line, 10, {&svat, 1}) && svat >= 1 && svat <= v.NXKREC &&
            v.KMAP(svat) == 0)
            continue;
        float vxmu = 0, roff = 0, ron = 0, tex = 0, slope = 0;
        if (fio::read_formatted(line, layout,
                                {&svat, &swnr, &vxmu, &roff, &ron, &tex, &slope}) != 0 ||
            svat < 1 || svat > v.NXKREC) {
            log_line(ld("Error reading svat2swnr_roff.inp, line " + std::to_string(nr)));
            std::string why = record_fault("svat2swnr_roff.inp", nr, line, "(2I10,5F8.0)",
                                           {"SVAT number", "surface-water number", "micro storage capacity",
                                            "runoff resistance", "runon resistance", "texture", "slope"});
            if (why.empty())
                why = input_fault("svat2swnr_roff.inp", nr,
                                  "the SVAT number " + std::to_string(svat) + " is not one of the " +
                                      std::to_string(v.NXKREC) + " SVATs of area_svat.inp");
            stop_reason(why);
            fio::close(u);
            IERR = -1;
            return;
        }
        int k = std::abs(v.KMAP(svat));
        if (k == 0) continue;
        CTRL_REAL("svat2swnr_roff", nr, vxmu, 0.0f, 1000000.0f, 2, "r_vxmu", "micro storage capacity (m)");
        d.VXMU(k) = vxmu;
        d.CRUNOFF(k) = std::max(roff, dtsw);
        d.CRUNON(k) = ron > 0.0f ? std::max(ron, dtsw) : d.CRUNOFF(k);
        d.TEXTURE(k) = tex;
        d.SLOPE(k) = slope;
        // The sub-step divides by these resistances.
        if (!(d.CRUNOFF(k) > 0.0f) || !(d.CRUNON(k) > 0.0f)) {
            log_line(ld("Resistance of zero or less in svat2swnr_roff.inp, line " + std::to_string(nr)));
            // Only a value that is no number gets here: the sub-step's length
            // is the least resistance.
            const std::string_view given = line.size() > 28 ? line.substr(28, 16) : std::string_view();
            stop_reason(input_fault("svat2swnr_roff.inp", nr,
                                    "the runoff and runon resistances [" + std::string(given) +
                                        "] in columns 29-44 are no numbers above 0"));
            fio::close(u);
            IERR = -1;
            return;
        }
    }
    fio::close(u);
}

void TVKALLOC(int NXK, int NXKREC, int& IERR) {
    auto& v = tvkvar();
    auto& c = tvkctrl();
    IERR = 0;
    const int nx = std::max(NXK, 0), nr = std::max(NXKREC, 0), ng = std::max(v.NGRVREC, 0),
              nl = std::max(v.NLSWK, 0);
    v.NDHGW = std::max(NXK, 2 * v.NGRVREC) + 2;
    // In pages of their own, as the per-SVAT tables: what the options of a
    // run leave unwritten costs no memory.
    v.KRV.REC.allocate_in_pages(nl);
    v.KRV.LSWID.allocate_in_pages(nl);
    v.KRV.SPRDEM.allocate_in_pages(nl);
    v.KRV.RUNON.allocate_in_pages(nl);
    v.KRV.FRAC.allocate_in_pages(nl);
    v.GRV.NODE.allocate_in_pages(ng);
    v.GRV.SVAT.allocate_in_pages(ng);
    v.GRV.LAY.allocate_in_pages(ng);
    v.GRV.HEAD.allocate_in_pages(ng);
    v.GRV.QUNSA.allocate_in_pages(ng);
    v.GRV.SC1.allocate_in_pages(ng);
    v.GRV.QSEEP.allocate_in_pages(ng);
    v.GRV.QRIV.allocate_in_pages(ng, 5);
    v.GRV.SRIV.allocate_in_pages(ng, 5);
    v.DHGWMM.allocate_in_pages(v.NDHGW);
    v.DHGWIDX.allocate_in_pages(v.NDHGW);
    v.DHGWSORT.allocate_in_pages(v.NDHGW);
    for (auto* a : {&v.QSPSWMAX, &v.QSPGWMAX}) a->allocate_in_pages(nx);
    for (auto* a : {&v.SPGWLAY, &v.SPGWSVAT, &v.NNAB, &v.NLAB}) a->allocate_in_pages(nx);
    METEALLOC(nx, nr);
    // Per SVAT and drainage system; the last extent is one, as every step,
    // sum and hand-over reads and writes its first plane only (two planes
    // would double these eight arrays for nothing).
    for (auto* a : {&v.DRNVOLOUT, &v.DRNVOLIN, &v.DRNCUMOUT, &v.DRNCUMIN, &v.DRNCUMOUTSAV, &v.DRNCUMINSAV,
                    &v.DRNPVDXOUT, &v.DRNPVDXIN})
        a->allocate_in_pages(nx, 5, 1);
    v.DRNVOLSET = false;
    for (auto* a : {&v.QSPSWDTSW, &v.VSPSWSUP, &v.QSPGWDTGW, &v.VSPSWDEM, &v.VSPSWAVL, &v.FSPSWSUP})
        a->allocate_in_pages(nx);
    v.SELSVATOUT.allocate_in_pages(nx);
    v.SELSVATCSV.allocate_in_pages(nx);
    vdx1var().VSPSWSUPST.allocate_in_pages(nx);
    // Start values: no-data where the flow model or the surface-water model
    // has not delivered yet, zero elsewhere (allocation zeroes).
    for (auto* a : {&v.GRV.QSEEP, &v.KRV.FRAC, &v.KRV.RUNON, &v.KRV.SPRDEM})
        for (auto& e : *a) e = -9999.0f;
    for (auto& e : v.GRV.QRIV) e = -9999.0f;
    for (auto& e : v.GRV.SRIV) e = -9999.0f;
    c.LINITDONE = false;
    c.LPVDXEND = true;
    c.LFRACNEW = true;
    c.LPVDXINIT = false;
}

}  // namespace vdx
