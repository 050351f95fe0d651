// csv records of the selected SVATs and of the whole area, per output period
// and per flow-model step.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "printdb.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

// The record format of the per-SVAT files: the three repeat counts follow
// the number of boxes.
std::string csv_svat_format(int nxb, bool digits) {
    // The counts add up to the 5 * nxb + 77 values that csv_svat_values delivers: nxb + 24, 9, 3 *
    // nxb + 20, nxb + 8, 11 and 5. With 18 boxes they are 042, 074 and 026, and the record has 167
    // values after the SVAT number, time and year. A column added or moved there needs the
    // matching group changed here.
    const std::string a = fmt1("I3.3", nxb + 24), b = fmt1("I3.3", 3 * nxb + 20), c = fmt1("I3.3", nxb + 8);
    std::string f = "(I4,'-',I2.2,'-',I2.2,' ',I2.2,':',I2.2,':',I2.2,',',";
    if (!digits)
        f += "I17,',',F16.8,',',I16," + a + "(',',F16.2),9(',',F16.3)," + b + "(',',F16.2)," + c +
             "(',',F16.5),11(',',F16.2),5(',',F16.5))";
    else
        f += "I17,',',F16.8,',',I16," + a + "(',',F16.5),9(',',F16.3)," + b + "(',',F16.5)," + c +
             "(',',F16.8),11(',',F16.2),5(',',F16.8))";
    // Both variants have the same groups and field widths; only the decimals of the nxb-dependent
    // groups and of the last five fields differ, so the header fits either one.
    return f;
}

// The repeat count of 100 is an upper limit: the totals have NBOX + 27 values, so one line holds
// them up to 73 boxes.
constexpr const char* kCsvTotalsFmt =
    "(I4,'-',I2.2,'-',I2.2,' ',I2.2,':',I2.2,':',I2.2,',',2X,F15.2,',',10X,I6,100(',',1X,E15.8))";
// Layout of the transpiration-only record: the date stamp and one value.
constexpr const char* kCsvStampFmt = "(I4,'-',I2.2,'-',I2.2,' ',I2.2,':',I2.2,':',I2.2,',',6X,F10.7)";

std::vector<fio::FValue> csv_stamp() {
    const TVKCTRL_T& c = tvkctrl();
    return {c.IYEAROUT, c.IMONTH, c.IDAYMON, c.IHOUR, c.IMIN, c.ISEC};
}

// Time within the year of the present model time.
double csv_td(int& iy) {
    // CONVT gets a local copy of TIAC, so the shared model time stays untouched whatever happens
    // to the argument.
    double td = 0.0, t = tvkctrl().TIAC;
    CONVT(2, td, iy, t);
    return td;
}

// A unit of 0 or a closed one makes this a no-op, which lets callers pass the unit of an SVAT
// without a file. The flush after the record puts finished lines out before the model goes on.
void csv_write(int unit, const std::string& fmt, const std::vector<fio::FValue>& vals) {
    if (unit <= 0 || !fio::is_open(unit)) return;
    for (const auto& l : fio::format_records(fio::cached_format(fmt), vals)) fio::write_line(unit, l);
    fio::unit(unit).flush();
}

// The balance columns of SVAT k in file units, area to vcr (nxb + 19
// values), into out: PER the period's sums, else the step's amounts (dt the
// step length).
template <bool Per>
void csv_balance_values_of(const VDX1VAR_T& v, int k, int nxb, double dt, double* out) {
    // Depths go from m to mm.
    const double m = 1000.0;
    // Step fluxes are rates: their amount over the step.
    auto flux = [&](const vesk::Array<double, 1>& p, const vesk::Array<float, 1>& s) {
        // Decided at compile time, so the loop over the SVATs in csv_totals_of carries no test per
        // column. A period array already holds amounts and is taken as it is.
        if constexpr (Per) {
            return p(k);
        } else {
            // A rate of 0.002 m/d over a step of 0.5 d gives 0.001 m, which the factor m turns
            // into 1.0 mm.
            return dt * s(k);
        }
    };
    // For quantities that are amounts in the step arrays too, the storage terms and vcr:
    // multiplying these by dt would count the step length twice.
    auto pick = [&](const auto& p, const auto& s) -> double {
        if constexpr (Per) {
            return p(k);
        } else {
            return s(k);
        }
    };
    // Used as a switch, 0 or 1: the whole amount goes to one of two neighbouring columns and the
    // other gets 0, so their sum is unchanged. With 12 mm and IRRTYPE 1 the pair is 0 and 12.
    const double drip = v.IRRTYPE(k) == 1 ? 1.0 : 0.0;
    // The writes through r must come to exactly nxb + 19, the room both callers provide; nothing
    // checks the end of the buffer. The order counts as well, because the totals take their
    // columns from this same row.
    double* r = out;
    *r++ = v.AREASV(k);
    *r++ = -m * pick(v.DECSICPER, v.DECSICDTGW);
    *r++ = -m * pick(v.DECSPDMACPER, v.DECSPDMACDTGW);
    *r++ = -m * pick(v.DECSPDMICPER, v.DECSPDMICDTGW);
    // One column per box, which is what makes the later column positions depend on nxb.
    for (int b = 1; b <= nxb; ++b) {
        if constexpr (Per) {
            *r++ = -m * v.DECSPER(b, k);
        } else {
            *r++ = -m * v.DECSDTGW(b, k);
        }
    }
    *r++ = m * flux(v.PMPER, v.PMDTGW);
    const double pgw = m * flux(v.PGWPER, v.PGWDTGW);
    *r++ = pgw * (1.0 - drip);
    *r++ = pgw * drip;
    const double psw = m * flux(v.PSWPER, v.PSWDTGW);
    *r++ = psw * (1.0 - drip);
    *r++ = psw * drip;
    *r++ = -m * flux(v.ESPPER, v.ESPDTGW);
    *r++ = -m * flux(v.EICPER, v.EICDTGW);
    *r++ = -m * flux(v.EPDPER, v.EPDDTGW);
    *r++ = -m * flux(v.EBSPER, v.EBSDTGW);
    *r++ = -m * flux(v.TACTPER, v.TACTDTGW);
    *r++ = m * flux(v.QRUNPER, v.QRUNDTGW);
    *r++ = m * flux(v.QDRPER, v.QDRDTGW);
    *r++ = -m * flux(v.QSPGWPER, v.QSPGWDTGW);
    *r++ = m * flux(v.QGRVFPER, v.QGRVF);
    *r++ = m * pick(v.VCRPER, v.VCRDTGW);
}

// Turns the run-time choice into the compile-time one, so that the per-SVAT record and the totals
// share one definition of the balance columns.
void csv_balance_values(const VDX1VAR_T& v, int k, bool per, int nxb, double* out) {
    const double dt = tvkctrl().DTGW;
    if (per) {
        csv_balance_values_of<true>(v, k, nxb, dt, out);
    } else {
        csv_balance_values_of<false>(v, k, nxb, dt, out);
    }
}

// Values of SVAT k in file units, in the order of the column-name table
// after k, td and yr, into r (whose storage the caller keeps from SVAT to
// SVAT): PER the period record (L the period length in days), else the step
// record.
void csv_svat_values(int k, bool per, double L, std::vector<double>& r) {
    // Before this runs, csv_store_sums must have filled ETACT and DECSTOT of SVAT k for the same
    // kind of record; a step record also needs the four _OUT ratios that PRNSVATDTGWBDA sets.
    VDX1VAR_T& v = vdx1var();
    const TVKCTRL_T& c = tvkctrl();
    const int nxb = unsatb().NBOX;
    const double dt = c.DTGW, m = 1000.0;
    // Step fluxes are rates: their amount over the step.
    auto flux = [&](const vesk::Array<double, 1>& p, const vesk::Array<float, 1>& s) {
        return per ? p(k) : dt * s(k);
    };
    // Treats a tiny cover fraction as none; the same limit of 1e-6 is used where the ratios are
    // prepared.
    const bool bare = v.SLCV(k) <= 1e-6f;
    // Slightly more than the 5 * nxb + 77 values of a record, so the push_back calls below do not
    // reallocate.
    r.reserve(static_cast<std::size_t>(80 + 5 * nxb));
    // Makes room for the balance columns, which are written through the pointer; everything after
    // them is appended. A vector still holding the previous SVAT's record is cut back here, so its
    // old tail cannot remain.
    r.resize(static_cast<std::size_t>(nxb + 19));
    csv_balance_values(v, k, per, nxb, r.data());
    // The lower limit keeps a scaled marker readable: -9999 times 1000 would print as -9999000 and
    // is brought back to -9999.
    r.push_back(std::max(-9999.0, m * flux(v.QGRVFBOTPER, v.QGRVFBOTDTGW)));
    r.push_back(m * flux(v.QSIMPER, v.QSIMDTGW));
    // The storage correction is an amount of the step already (the period
    // sums it as it is): no factor of the step length.
    r.push_back(m * (per ? v.QSIMCORRGVPER(k) : static_cast<double>(v.QSIMCORRGVDTGW(k))));
    r.push_back(v.RZDACTSV(k));
    r.push_back(v.RZDPRVSV(k));
    r.push_back(bare ? 0.0 : v.HTVG(k));
    r.push_back(v.LAI(k));
    r.push_back(v.SLCV(k));
    r.push_back(std::max(m * v.SICCAP(k), -9999.0));
    // The order of the pointers is the order of the columns, here and in the similar loops below.
    for (const auto* a : {&v.FT, &v.FEIC, &v.FEBS, &v.FEPD}) r.push_back((*a)(k));
    r.push_back(-m * flux(v.ETREFPER, v.ETREFDTGW));
    r.push_back(-m * flux(v.EBSPOTPER, v.EBSPOTDTGW));
    r.push_back(-m * flux(v.TPOTPER, v.TPOTDTGW));
    if (per) {
        // The period arrays hold sums over time, so dividing by L gives the period mean; L must
        // not be 0.
        for (const auto* a : {&v.TRELPER, &v.TRELDRYPER, &v.TRELWETPER, &v.TRELSALTPER}) r.push_back((*a)(k) / L);
    } else {
        for (const auto* a : {&v.TREL_OUT, &v.TRELDRY_OUT, &v.TRELWET_OUT, &v.TRELSALT_OUT}) r.push_back((*a)(k));
    }
    r.push_back(-m * (per ? v.ETACTPER(k) : dt * v.ETACTDTGW(k)));
    r.push_back(m * flux(v.PSSWDEMPER, v.PSSWDEMDTGW));
    r.push_back(m * flux(v.QINFPER, v.QINFDTGW));
    r.push_back(m * (per ? static_cast<double>(v.QINFCCPER(k)) : dt * v.QINFCCDTGW(k)));
    // The two flows alternate per box: box 1 QM, box 1 QMCC, box 2 QM, and so on, 2 * nxb columns
    // in all.
    for (int b = 1; b <= nxb; ++b) {
        r.push_back(m * (per ? v.QMPER(b, k) : dt * v.QM(b, k)));
        r.push_back(m * (per ? v.QMCCPER(b, k) : dt * v.QMCC(b, k)));
    }
    r.push_back(m * v.SIC(k));
    r.push_back(m * v.SPDMAC(k));
    r.push_back(m * v.SPDMIC(k));
    const UNSATB_T& u = unsatb();
    const int cp = v.CNPSV(k);
    // The tests run from left to right, so the table is read only when it exists and cp lies
    // inside it. Otherwise the reference storage counts as 0 and the column shows SRZ alone.
    const double sref = u.STOREF.allocated() && cp >= 1 && cp <= u.STOREF.size() ? u.STOREF(cp) : 0.0;
    r.push_back(m * (sref * v.USCLTHSV(k) + v.SRZ(k)));
    // Takes the place of box 1 in the per-box group; the loop after it starts at box 2, so the two
    // together give nxb columns.
    r.push_back(-m * v.SRZ(k));
    for (int b = 2; b <= nxb; ++b) r.push_back(-m * v.SSD(b, k));
    r.push_back(-m * v.SSDTOT(k));
    r.push_back(-m * (per ? v.DECSTOTPER(k) : v.DECSTOTDTGW(k)));
    r.push_back(std::max(-9999.0, m * v.SUZ(k)));
    r.push_back(v.FPRZUNI(k));
    r.push_back(v.PRZUNI(k));
    r.push_back(v.PRZALPHA(k));
    for (int b = 1; b <= nxb; ++b) r.push_back(v.PHRZ(b, k));
    r.push_back(static_cast<double>(v.SURFLSV(k)) + v.SPDMIC(k) + v.SPDMAC(k));
    r.push_back(v.HGW(k));
    // The change over the step is only formed when both heads are above the no-data marker;
    // otherwise, and in a period record, the column is no data.
    r.push_back(!per && v.HGW(k) > -9999.0f && v.HGWOLD(k) > -9999.0f ? v.HGW(k) - v.HGWOLD(k) : -9999.0);
    r.push_back(v.SC1(k));
    r.push_back(v.HGWGRVF(k));
    r.push_back(per ? -9999.0 : v.HGWGRVF(k) - v.HGWGRVF_OLD(k));
    for (const auto* a : {&v.HFDTAR, &v.HFD, &v.H1D, &v.HSW}) r.push_back(std::max(-9999.0f, (*a)(k)));
    r.push_back(per ? -9999.0 : v.TMINDSV(k));
    r.push_back(per ? -9999.0 : v.TMAXDSV(k));
    // The marker is tested before the division: over a period of 10 days -9999 / 10 would print as
    // -999.9 and no longer be recognised as no data.
    r.push_back(per ? (v.TEMPCPER(k) == -9999.0 ? -9999.0 : v.TEMPCPER(k) / L) : v.TEMPGWSV(k));
    // Weather columns exist only where the forcing carries them.
    const bool met = c.EVAPOTRANSPIRATION_MDL > 1 || c.VEGETATION_MDL > 1, pm = c.EVAPOTRANSPIRATION_MDL > 1;
    // Mean over the period from the stored sum, or the step's own value; f is the unit factor, and
    // with on false the arrays are not read at all.
    auto ave = [&](const vesk::Array<double, 1>& p, const vesk::Array<float, 1>& s, double f, bool on) {
        return on ? (per ? f * p(k) / L : f * s(k)) : -9999.0;
    };
    // The single-precision 0.001 widened to double, which differs slightly from the double
    // constant 0.001; replacing it can change the last printed digits.
    const double kj = static_cast<double>(0.001f);
    r.push_back(ave(v.NRELPER, v.NRELGWSV, 1.0, met));
    r.push_back(ave(v.RADPER, v.RADGWSV, kj, met));
    r.push_back(ave(v.HUMPER, v.HUMGWSV, 1.0, met));
    r.push_back(ave(v.WINDPER, v.WINDGWSV, 1.0, met));
    r.push_back(ave(v.RNTPER, v.RNTGWSV, kj, pm));
    r.push_back(per ? (pm ? kj * v.HGPER(k) / L : -9999.0) : (pm ? kj * v.HGDTGW(k) : -9999.0));
    r.push_back(m * flux(v.QDRMODPER, v.QDRMODDTGW));
    r.push_back(m * flux(v.QDRMODMAXPER, v.QDRMODMAXDTGW));
    r.push_back(m * flux(v.QSUBKPER, v.QSUBKDTGW));
    r.push_back(per ? v.QSUBIKCPER(k) / L : v.QSUBIKCDTGW(k));
    r.push_back(per ? v.GRV2RSKDEFPER(k) : v.GRV2RSKDEF(k));
}

// The totals over the SVATs of the output key: the first NXB + 18 columns
// after yr, area-weighted in m3, then the nine closing volumes.
using d2 = double __attribute__((vector_size(16)));

// Adds to tot, which must arrive zeroed with NBOX + 27 elements.
template <bool Per>
void csv_totals_of(std::vector<double>& tot) {
    const VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    const int nxb = unsatb().NBOX;
    // The balance columns without the area, which stands first in the row and serves as the
    // weight.
    const std::size_t n = static_cast<std::size_t>(nxb) + 18;
    const double dtgw = tvkctrl().DTGW;
    // Allocated once and overwritten for each SVAT; the extra element is the area.
    std::vector<double> row(n + 1);
    double* r = row.data();
    double* s = tot.data();
    auto pick = [](const auto& p, const auto& q, int k) -> double {
        if constexpr (Per) {
            return p(k);
        } else {
            return q(k);
        }
    };
    for (int j = 1; j <= t.NSVATPER; ++j) {
        // The selection is read by absolute value, so a negative entry counts like a positive one.
        // The range is tested before ISVACT is indexed, and inactive SVATs add nothing.
        const int k = std::abs(t.SELSVATOUT(j));
        if (k < 1 || k > t.NUK || v.ISVACT(k) == 0) continue;
        csv_balance_values_of<Per>(v, k, nxb, dtgw, r);
        const double area = v.AREASV(k);
        // Columns decSic .. vcr of the per-SVAT record, back in m, times the
        // area: two columns at a time, each lane with its column's own
        // operations.
        const d2 a2 = {area, area}, m2 = {1000.0, 1000.0};
        // With 3 boxes n is 21: ten pairs go through the vector loop and one column is left for
        // the scalar loop. The offset of 1 in r skips the area.
        std::size_t i = 0;
        for (; i + 2 <= n; i += 2) {
            d2 x, t;
            // memcpy is used because r + i + 1 and s + i need not be aligned to 16 bytes.
            std::memcpy(&x, r + i + 1, sizeof x);
            std::memcpy(&t, s + i, sizeof t);
            t += a2 * x / m2;
            std::memcpy(s + i, &t, sizeof t);
        }
        // Same order of operations as in the pairs, multiply and then divide, so a column's result
        // does not depend on which loop handles it.
        for (; i < n; ++i) s[i] += area * r[i + 1] / 1000.0;
        if constexpr (Per) {
            s[n] += area * v.QSIMPER(k);
            s[n + 1] += area * v.QSIMCORRGVPER(k);
        } else {
            // A rate, hence the step length; the correction on the next line is an amount of the
            // step and gets the area only.
            s[n] += area * (dtgw * v.QSIMDTGW(k));
            s[n + 1] += area * static_cast<double>(v.QSIMCORRGVDTGW(k));
        }
        // Volumes that hold +0 only leave their sums, which start at +0, as
        // they are.
        if (!Per && !v.RSKVOLSET) continue;
        // These seven are added as they stand, without the area, because they are volumes already
        // and not depths.
        s[n + 2] += pick(v.TS2RSKPUTPER, v.TS2RSKPUT, k);
        s[n + 3] += pick(v.TS2RSKGETPER, v.TS2RSKGET, k);
        s[n + 4] += pick(v.GRV2RSKDEFPER, v.GRV2RSKDEF, k);
        s[n + 5] += pick(v.TS2RSKPUTSPPER, v.TS2RSKPUTSP, k);
        s[n + 6] += pick(v.TS2RSKGETSPPER, v.TS2RSKGETSP, k);
        s[n + 7] += pick(v.TS2RSKPUTSUBPER, v.TS2RSKPUTSUB, k);
        s[n + 8] += pick(v.TS2RSKGETSUBPER, v.TS2RSKGETSUB, k);
    }
}

std::vector<double> csv_totals(bool per) {
    // Must match the layout in csv_totals_of: NBOX + 18 balance columns followed by nine volumes,
    // starting from 0.
    std::vector<double> tot(static_cast<std::size_t>(unsatb().NBOX) + 18 + 9, 0.0);
    if (per) {
        csv_totals_of<true>(tot);
    } else {
        csv_totals_of<false>(tot);
    }
    return tot;
}

void csv_write_totals(int unit, bool per, double td) {
    // Leaves before the pass over the selected SVATs when there is no totals file; csv_write would
    // drop the line only after that work.
    if (unit <= 0) return;
    std::vector<fio::FValue> vals = csv_stamp();
    vals.emplace_back(td);
    vals.emplace_back(tvkctrl().IYEAROUT);
    for (double x : csv_totals(per)) vals.emplace_back(x);
    csv_write(unit, kCsvTotalsFmt, vals);
}

// The sums the period rasters and the step record read back.
void csv_store_sums(int k, bool per) {
    // Has to run before the record of SVAT k is built, since csv_svat_values reads both results
    // back instead of adding them up again.
    VDX1VAR_T& v = vdx1var();
    const int nxb = unsatb().NBOX;
    if (per) {
        v.ETACTPER(k) = v.ESPPER(k) + v.EICPER(k) + v.EPDPER(k) + v.EBSPER(k) + v.TACTPER(k);
        double d = v.DECSICPER(k) + v.DECSPDMACPER(k) + v.DECSPDMICPER(k);
        for (int b = 1; b <= nxb; ++b) d += v.DECSPER(b, k);
        v.DECSTOTPER(k) = d;
    } else {
        // Stays a rate, as its terms are, and is multiplied by the step length on output; the
        // storage sum below is an amount and is not.
        v.ETACTDTGW(k) = v.ESPDTGW(k) + v.EICDTGW(k) + v.EPDDTGW(k) + v.EBSDTGW(k) + v.TACTDTGW(k);
        // Accumulated in single precision, unlike the period sum above, so the order of the
        // additions can affect the last digits.
        float d = v.DECSICDTGW(k) + v.DECSPDMACDTGW(k) + v.DECSPDMICDTGW(k);
        for (int b = 1; b <= nxb; ++b) d += v.DECSDTGW(b, k);
        v.DECSTOTDTGW(k) = d;
    }
}

void csv_write_svat(int unit, int k, bool per, double td, double L) {
    // The stamp, SVAT number, time and year must come in this order to meet the leading fields of
    // csv_svat_format. L only matters for a period record.
    std::vector<fio::FValue> vals = csv_stamp();
    vals.emplace_back(tvkvar().EK(k));
    vals.emplace_back(td);
    vals.emplace_back(tvkctrl().IYEAROUT);
    std::vector<double> r;
    csv_svat_values(k, per, L, r);
    for (double x : r) vals.emplace_back(x);
    csv_write(unit, csv_svat_format(unsatb().NBOX, tvkctrl().SVAT_CSVDIGITS != 0), vals);
}

}  // namespace

// Writes the timer line first, then the records per SVAT, then the totals. The csv records follow
// the list SELSVATCSV, whereas the totals run over SELSVATOUT.
void PRNSVATPERBDA(int& IERR) {
    IERR = 0;
    const TVKCTRL_T& c = tvkctrl();
    const TVKVAR_T& t = tvkvar();
    PRNDB_T& d = prndb();
    VDX1VAR_T& v = vdx1var();
    int iy = 0;
    const double td = csv_td(iy);
    if (d.LUTIMPER > 0 && fio::is_open(d.LUTIMPER)) {
        fio::write_line(d.LUTIMPER, timer_record(td, iy));
        fio::unit(d.LUTIMPER).flush();
        // Raised only together with a written line, so the count equals the lines added; the
        // in-memory save keeps it to put the timer file back after a restore.
        ++d.NTIMPER;
    }
    // TLASTPER must still hold the end of the previous output period here. The difference is the
    // divisor of the period means.
    const double L = c.TIAC - c.TLASTPER;
    if (c.SVAT_PER_CSV == 1) {
        for (int i = 1; i <= t.NSVATCSV; ++i) {
            // Used directly as an index, without the sign and range handling of the totals, so the
            // entry must be a valid local SVAT number.
            const int k = t.SELSVATCSV(i);
            // Comes before the test for a file, because the sums are also read outside the csv
            // record.
            csv_store_sums(k, true);
            if (i > d.LUSVATPER.size()) continue;
            if (c.SVAT_PER_BAL_CSV == 1) {
                const double m = 1000.0;
                // The short balance record has no date stamp and does not split PGWPER and PSWPER
                // by irrigation type: three leading fields, then the area and 13 depths in mm for
                // the 14 F8.2 fields.
                csv_write(d.LUSVATPER(i), "( I7,',', F6.4,',', I4, 14(',', F8.2))",
                          {t.EK(k), td, c.IYEAROUT, v.AREASV(k), m * v.PMPER(k), m * v.PGWPER(k), m * v.PSWPER(k),
                           -m * v.ESPPER(k), -m * v.EICPER(k), -m * v.EPDPER(k), -m * v.EBSPER(k), -m * v.TACTPER(k),
                           m * v.QRUNPER(k), m * v.QDRPER(k), -m * v.QSPGWPER(k), m * v.QGRVFPER(k),
                           m * v.VCRPER(k)});
            } else {
                csv_write_svat(d.LUSVATPER(i), k, true, td, L);
            }
        }
    }
    // Depends on its own switch, so the totals can be written without any per-SVAT period file.
    if (c.VGF_PER > 0) csv_write_totals(d.LUTOTPER, true, td);
}

void PRNSVATDTGWBDA() {
    const TVKCTRL_T& c = tvkctrl();
    const TVKVAR_T& t = tvkvar();
    PRNDB_T& d = prndb();
    VDX1VAR_T& v = vdx1var();
    int iy = 0;
    const double td = csv_td(iy);
    for (int i = 1; i <= t.NSVATCSV; ++i) {
        const int k = t.SELSVATCSV(i);
        // Unit 0 stands for no file: csv_write then skips the line, but the ratios and sums of the
        // SVAT are still stored.
        const int unit = i <= d.LUSVATDTGW.size() ? d.LUSVATDTGW(i) : 0;
        if (c.SVAT_DTGW_CSV == 1) {
            // Without vegetation the ratios have no meaning: a marker value.
            const bool bare = v.SLCV(k) <= 1e-6f;
            // These four must be set before csv_write_svat, which prints the _OUT arrays. They are
            // refilled at each step record because the sub-step output overwrites two of them.
            v.TREL_OUT(k) = bare ? -0.01f : v.TREL(k);
            v.TRELDRY_OUT(k) = bare ? -0.01f : v.TRELDRY(k);
            v.TRELWET_OUT(k) = bare ? -0.01f : v.TRELWET(k);
            v.TRELSALT_OUT(k) = bare ? -0.01f : v.TRELSALT(k);
            csv_store_sums(k, false);
            // The period length of 1.0 is a filler; a step record does not use it.
            csv_write_svat(unit, k, false, td, 1.0);
        } else if (c.SVAT_DTGW_CSV == 2) {
            std::vector<fio::FValue> vals = csv_stamp();
            // Written as stored, a rate in model units, without the step length or the factor 1000
            // of the full record.
            vals.emplace_back(v.TACTDTGW(k));
            csv_write(unit, kCsvStampFmt, vals);
        }
    }
    // Written for the full records as well as for the transpiration-only ones.
    if (c.SVAT_DTGW_CSV > 0) csv_write_totals(d.LUTOTDTGW, false, td);
}

// Besides printing, this stores VCRDTSW and ETACTDTSW and overwrites TREL_OUT and TRELWET_OUT for
// the csv SVATs.
void PRNSVATDTSWCSV(int ISW) {
    const TVKCTRL_T& c = tvkctrl();
    const TVKVAR_T& t = tvkvar();
    // The sub-step files depend on the step output too: with SVAT_DTGW_CSV at 0 nothing is written
    // even if their own switch is on.
    if (c.SVAT_DTSW_CSV != 1 || t.NSVATCSV <= 0 || c.SVAT_DTGW_CSV <= 0) return;
    PRNDB_T& d = prndb();
    VDX1VAR_T& v = vdx1var();
    int iy = 0;
    // Called for the year only, its return value is dropped. The year belongs to TIAC, so the
    // sub-steps of one flow-model step share it.
    csv_td(iy);
    // TIAC is the end of the flow-model step, so the time is counted back and then forward: with
    // TIAC 10, a step of 1 and sub-steps of 0.25, sub-step 2 ends at 10 - 1 + 0.5 = 9.5.
    const float dtsw = static_cast<float>(c.DTSW), dtgw = static_cast<float>(c.DTGW);
    // The model time at the end of the sub-step, not restarted at new year.
    const double td = c.TIAC - static_cast<double>(dtgw) + static_cast<double>(static_cast<float>(ISW) * dtsw);
    // Every name of the header has its value: the sub-step's dry and salt
    // ratios stand under Treldry(-) and Trelsalt(-). The last group keeps one
    // field more than there are values, so each line ends with a comma.
    const std::string fmt = c.SVAT_CSVDIGITS != 0
                                ? "(I17,',',F16.8,',',I16,',',F16.3,44(',',F16.5),13(',',F16.5),14(',',F16.2))"
                                : "(I17,',',F16.8,',',I16,',',F16.3,44(',',F16.2),13(',',F16.5),14(',',F16.2))";
    const bool met = c.EVAPOTRANSPIRATION_MDL > 1 || c.VEGETATION_MDL > 1, pm = c.EVAPOTRANSPIRATION_MDL > 1;
    // dt is the single-precision sub-step length widened, the same value that enters VCRDTSW, so
    // the printed amounts and the closing term use one length.
    const double kj = static_cast<double>(0.001f), m = 1000.0, dt = dtsw;
    for (int i = 1; i <= t.NSVATCSV; ++i) {
        const int k = t.SELSVATCSV(i);
        const bool covered = v.SLCV(k) > 1e-6f;
        // A bare SVAT gets 0 here, not the -0.01 of the step records.
        v.TREL_OUT(k) = covered ? v.TREL_DTSW(k) : 0.0f;
        v.TRELWET_OUT(k) = covered ? v.TRELWET_DTSW(k) : 0.0f;
        // What the storage terms and fluxes leave unexplained, as an amount in m. With PSV 0.010,
        // QINFDTSW 0.008 and a sub-step of 0.25 the fluxes give 0.0005; a DECSICDTSW of 0.0005
        // then closes the balance at 0. EBSDTSW and TACTDTSW are not part of it.
        v.VCRDTSW(k) = -v.DECSICDTSW(k) - v.DECSPDMACDTSW(k) - v.DECSPDMICDTSW(k) +
                       dtsw * (v.PSV(k) + v.PGWDTSW(k) + v.PSWDTSW(k) - v.ESPDTSW(k) - v.EICDTSW(k) - v.EPDDTSW(k) +
                               v.QRUNDTSW(k) - v.QINFDTSW(k) - v.QINFCCDTSW(k));
        // Needed before the row is built, which prints it times dt; unlike the closing term it
        // does include EBSDTSW and TACTDTSW.
        v.ETACTDTSW(k) = v.ESPDTSW(k) + v.EICDTSW(k) + v.EPDDTSW(k) + v.EBSDTSW(k) + v.TACTDTSW(k);
        const double drip = v.IRRTYPE(k) == 1 ? 1.0 : 0.0;
        const double dry = covered ? v.TRELDRY_DTSW(k) : 0.0, salt = covered ? v.TRELSALT_DTSW(k) : 0.0;
        // The exchange volumes of the second surface-water model per
        // sub-step have no source in this model: their columns are 0.
        const double none = 0.0;
        // The row has 74 values: number, time, year and area, then 70 more. Their order must
        // follow the header names and the groups of 44, 13 and 14 fields, so a column without a
        // source is filled and not left out.
        std::vector<fio::FValue> r{t.EK(k),
                                   td,
                                   iy,
                                   v.AREASV(k),
                                   v.PSIWF(k),
                                   m * v.SDEF(k),
                                   m * v.SSAT(k),
                                   m * v.KEFF(k),
                                   m * v.KS(k),
                                   v.DTHETA(k),
                                   m * v.SINFDTSW(k),
                                   m * v.SINF(k),
                                   m * v.DINF(k),
                                   m * v.QINFSV(k),
                                   -m * v.DECSICDTSW(k),
                                   -m * v.DECSPDMACDTSW(k),
                                   -m * v.DECSPDMICDTSW(k),
                                   m * dt * v.PSV(k),
                                   m * dt * v.PGWDTSW(k) * (1.0 - drip),
                                   m * dt * v.PGWDTSW(k) * drip,
                                   m * dt * v.PSWDTSW(k) * (1.0 - drip),
                                   m * dt * v.PSWDTSW(k) * drip,
                                   -m * dt * v.ESPDTSW(k),
                                   -m * dt * v.EICDTSW(k),
                                   -m * dt * v.EPDDTSW(k),
                                   m * dt * v.QRUNDTSW(k),
                                   -m * dt * v.QINFDTSW(k),
                                   -m * dt * v.QINFCCDTSW(k),
                                   m * v.VCRDTSW(k),
                                   -m * dt * v.EBSDTSW(k),
                                   -m * dt * v.TACTDTSW(k),
                                   m * dt * v.QDRDTSW(k),
                                   std::max(m * v.SICCAP(k), -9999.0),
                                   -m * dt * v.ETREFSV(k),
                                   -m * dt * v.EBSPOTDTSW(k),
                                   -m * dt * v.TPOTDTSW(k),
                                   v.TREL_OUT(k),
                                   dry,
                                   v.TRELWET_OUT(k),
                                   salt,
                                   -m * dt * v.ETACTDTSW(k),
                                   m * v.SIC(k),
                                   m * v.SPDMAC(k),
                                   m * v.SPDMIC(k),
                                   static_cast<double>(v.SURFLSV(k)) + v.SPDMIC(k) + v.SPDMAC(k),
                                   v.HGW(k),
                                   std::max(-9999.0f, v.HFDTAR(k)),
                                   std::max(-9999.0f, v.HFD(k)),
                                   std::max(-9999.0f, v.H1D(k)),
                                   std::max(-9999.0f, v.HSW(k)),
                                   none,
                                   none,
                                   none,
                                   v.GRV2RSKDEF(k),
                                   none,
                                   none,
                                   none,
                                   none,
                                   // The runoff leaves the sub-step's old
                                   // ponding equal to the ponding after it:
                                   // these columns repeat spdmictp4/spdmactp4.
                                   m * v.SPDMICTP4(k),
                                   m * v.SPDMACTP4(k),
                                   m * v.SPDMICTP3(k),
                                   m * v.SPDMACTP3(k),
                                   m * v.SPDMACISWDTSW(k),
                                   m * v.SPDMICTP4(k),
                                   m * v.SPDMACTP4(k),
                                   v.TMINSV(k),
                                   v.TMAXSV(k),
                                   v.TEMPGWSV(k),
                                   met ? static_cast<double>(v.NRELGWSV(k)) : -9999.0,
                                   met ? kj * v.RADGWSV(k) : -9999.0,
                                   met ? static_cast<double>(v.HUMGWSV(k)) : -9999.0,
                                   met ? static_cast<double>(v.WINDGWSV(k)) : -9999.0,
                                   pm ? kj * v.RNTGWSV(k) : -9999.0,
                                   pm ? kj * v.HGDTGW(k) : -9999.0};
        // An SVAT beyond the list of units gets no line, but the values stored for it above
        // remain.
        if (i <= d.LUSVATDTSW.size()) csv_write(d.LUSVATDTSW(i), fmt, r);
    }
}

}  // namespace vdx
