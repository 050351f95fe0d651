#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_units.hpp"
#include "printdb.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1lanes.hpp"
#include "vdx1var.hpp"
#include "vesk_clock.hpp"

namespace vdx {

namespace {

// Values one 4-byte record each from record rec.
int write_reals(fio::Unit& u, std::int64_t rec, std::span<const float> values) {
    const auto b = std::as_bytes(values);
    if (u.recl() == 4) return u.write_direct_records(rec, b);
    // Longer records: each value at the start of its own, padded.
    int failed = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (const int e = u.write_direct(rec + static_cast<std::int64_t>(i), b.subspan(4 * i, 4))) failed = e;
    return failed;
}

// The SVATs' records follow one another: they go out a run of SVATs at a
// time, not one write per SVAT.
class RecordRun {
public:
    explicit RecordRun(fio::Unit& u) : u_(u) { values_.reserve(kValues); }
    void add(std::int64_t rec, const float (&values)[8]) {
        if (values_.empty()) first_ = rec;
        values_.insert(values_.end(), values, values + 8);
        if (values_.size() >= kValues) write();
    }
    // What waits, out; true when every write so far succeeded.
    bool write() {
        if (!values_.empty() && write_reals(u_, first_, values_) != 0) failed_ = true;
        values_.clear();
        return !failed_;
    }

private:
    static constexpr std::size_t kValues = 8 * 512;
    fio::Unit& u_;
    std::int64_t first_ = 0;
    std::vector<float> values_;
    bool failed_ = false;
};

}  // namespace

void PRNSVAT2GWDTGWBDA(int& IERR) {
    IERR = 0;
    const TVKCTRL_T& c = tvkctrl();
    if (c.SVAT2GW_DTGW != 1) return;
    PRNDB_T& d = prndb();
    const TVKVAR_T& v = tvkvar();
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& x = vdx1var();
    const std::int64_t entry = d.IRECS2G;
    double wait = 30.0;
    fio::Unit& bda = fio::unit(d.LUBDAS2G);
    // The SVATs' arrays one pointer each (Sweep, element ik = k - 1 of SVAT k):
    // through the arrays every selected SVAT read their descriptors again.
    const Sweep svat{1, v.NXK};
    const auto isvact = svat(x.ISVACT), laysv = svat(x.LAYSV), idpcp = svat(x.IDPCP), isoilsv = svat(x.ISOILSV);
    const auto dpgwsv = svat(x.DPGWSV), dpgw_old = svat(x.DPGW_OLD), sgw = svat(x.SGW), sgw_old = svat(x.SGW_OLD),
               hgw = svat(x.HGW), hgwold = svat(x.HGWOLD), musatk = svat(x.MUSAT), qgrvf = svat(x.QGRVF),
               qdrdtgw = svat(x.QDRDTGW), qspgwdtgw = svat(x.QSPGWDTGW), vcrdtgw = svat(x.VCRDTGW),
               hgwgrvf = svat(x.HGWGRVF);
    for (int attempt = 1;; ++attempt) {
        RecordRun run(bda);
        for (int j = 1; j <= v.NSVATPER; ++j) {
            const int k = v.SELSVATOUT(j);
            const std::ptrdiff_t ik = k - 1;
            if (isvact[ik] == 0) continue;
            // Without a coupling to the flow model's layers the SVAT has no
            // saturated-zone balance: those three values are no data.
            float qsat = -9999.0f, qrecha = -9999.0f, musat = -9999.0f;
            if (laysv[ik] >= 1) {
                const float dp = dpgwsv[ik];
                const int step = dpgw_old[ik] < dp ? 1 : -1;
                int i = idpcp[ik];
                for (;;) {
                    if (i < -1 || i > u.NTHLAY - 1) {
                        run.write();
                        con_line("Error dpcptb search dpcptb");
                        IERR = -1;
                        return;
                    }
                    if (u.ZTHLAY(i) <= dp && dp <= u.ZTHLAY(i + 1)) break;
                    i += step;
                }
                const int s = isoilsv[ik];
                if (s < 1 || s > u.NSPU) {
                    run.write();
                    con_line("Error soil unit of SVAT " + std::to_string(k) + " out of the soil tables");
                    IERR = -1;
                    return;
                }
                idpcp[ik] = i;
                const float fcp = (dp - u.ZTHLAY(i)) / (u.ZTHLAY(i + 1) - u.ZTHLAY(i));
                sgw[ik] = u.VTHCUM(s, i) + fcp * (u.VTHCUM(s, i + 1) - u.VTHCUM(s, i));
                if (std::fabs(hgw[ik] - hgwold[ik]) > 1.0e-4f) {
                    musatk[ik] = -(sgw[ik] - sgw_old[ik]) / (hgw[ik] - hgwold[ik]);
                }
                musat = musatk[ik];
                const double qs = static_cast<double>(qgrvf[ik]) + qdrdtgw[ik] - qspgwdtgw[ik];
                // The water created is an amount of the step, not a rate:
                // as a rate it closes decSgw + qsat + qrecha + vcr = 0 for
                // every step length.
                const double qr =
                    (-(static_cast<double>(sgw[ik]) - sgw_old[ik]) - static_cast<double>(vcrdtgw[ik])) / c.DTGW - qs;
                qsat = static_cast<float>(qs * c.DTGW);
                qrecha = static_cast<float>(qr * c.DTGW);
            }
            const float vals[8] = {sgw[ik] - sgw_old[ik], qsat,      qrecha, vcrdtgw[ik], hgw[ik],
                                   hgw[ik] - hgwold[ik],   musat,     hgwgrvf[ik]};
            run.add(d.IRECS2G + 1, vals);
            d.IRECS2G += 8;
        }
        bool failed = !run.write();
        // The records wait in the unit's buffer: a full disk shows here.
        if (bda.flush() != 0) failed = true;
        if (!failed) break;
        if (attempt == 10) {
            const std::string l = "Write to svat2gw_dtgw.bda failed 10 times";
            log_line(l);
            con_line(l);
            log_close();
            IERR = -1;
            return;
        }
        const std::string l = "Write to svat2gw_dtgw.bda failed, will try again";
        log_line(l);
        log_flush();
        con_line(l);
        d.IRECS2G = entry;
        vesk::clock().sleep_seconds(wait);
        wait += 30.0;
    }
    double td = 0.0, tiac = c.TIAC;
    int iy = 0;
    CONVT(2, td, iy, tiac);
    ++d.NTIMS2G;
    fio::write_line(d.LUTIMS2G, timer_record(td, iy));
    fio::unit(d.LUTIMS2G).flush();
}

}  // namespace vdx
