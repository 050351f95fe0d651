// Per-unit profile files: the same records once as binary records (.bun)
// and once as text (.bfo), for use outside the program. A header describes
// the unit's compartments and soil; every output time adds the unit's water
// balance terms and its profiles of pressure head, moisture, root uptake,
// boundary fluxes, drainage per system, root zone and soil temperature.
#include <ctime>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "postvdx.hpp"
#include "pvdx_util.hpp"
#include "tervik.hpp"
#include "vesk_stop.hpp"

namespace postvdx {

namespace {

// One record in either encoding.
class ProfileRecords {
public:
    // Holds just the unit number; opening and closing the file stays with the caller, so a new
    // object can be made for every output time.
    explicit ProfileRecords(int unit, bool binary) : unit_(unit), binary_(binary) {}

    void text(const std::string& t) {
        std::string f = t;
        // Both encodings carry exactly 80 characters: shorter text is padded with blanks, longer
        // text is cut.
        f.resize(80, ' ');
        if (binary_) {
            fio::URecordWriter w;
            w.put_text(f, 80);
            w.write(unit_);
        } else {
            fio::write_line(unit_, f);
        }
    }
    void ints(std::string_view format, const std::vector<int>& v) {
        if (binary_) {
            fio::URecordWriter w;
            // The fixed 32-bit width keeps the binary record independent of the platform's int.
            for (int x : v) w.put(static_cast<std::int32_t>(x));
            w.write(unit_);
            return;
        }
        std::vector<fio::FValue> fv(v.begin(), v.end());
        lines(format, fv);
    }
    void reals(std::string_view format, const std::vector<float>& v) {
        if (binary_) {
            fio::URecordWriter w;
            for (float x : v) w.put(x);
            w.write(unit_);
            return;
        }
        std::vector<fio::FValue> fv(v.begin(), v.end());
        lines(format, fv);
    }
    // Record 7 mixes integers and reals.
    void mixed(int a, int b, float c, float d) {
        if (binary_) {
            fio::URecordWriter w;
            w.put(static_cast<std::int32_t>(a)).put(static_cast<std::int32_t>(b)).put(c).put(d);
            w.write(unit_);
            return;
        }
        lines("(1X,I8,1X,I8,1X,F8.0,1X,F8.0)", {a, b, c, d});
    }
    void flush() { fio::unit(unit_).flush(); }

private:
    // An empty list still gives one blank line, as the binary branch still writes a record without
    // values, so a reader can count records in either file.
    void lines(std::string_view format, const std::vector<fio::FValue>& v) {
        if (v.empty()) {
            fio::write_line(unit_, "");
            return;
        }
        detail::put_lines(unit_, detail::flines(format, v));
    }
    int unit_;
    bool binary_;
};

constexpr const char* kFix10_6 = "(8(1X,F10.6))";
constexpr const char* kFix15_8 = "(10(1X,F15.8))";

// NODEAGG_QSAT_M(k) itself is left out: a value of 13 gives 12 compartments. With a value of 1 the
// profile lists are empty.
int profile_count(int k) { return postvdxvar().NODEAGG_QSAT_M(k) - 1; }

std::string profile_date() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The C library counts years from 1900 and months from 0, so 124, 0 and 5 become 20240105.
    return detail::fline("(I4.4,I2.2,I2.2)", {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday});
}

// Writes the records in a fixed order that both encodings share; a change here changes the layout
// of both files. Only the file-content and file-name texts and the extra flushes depend on the
// encoding.
void profile_header(ProfileRecords& r, int k, int s, bool binary) {
    const POSTVDXVAR_T& p = postvdxvar();
    const POSTVDXSWITCH_T& sw = postvdxswitch();
    const PVDXDRIVER_T& d = pvdxdriver();
    const int n = profile_count(k);
    r.text("* Project       : KVL2WQ");
    r.text(binary ? "* File content  : Unformatted data" : "* File content  : Formatted data");
    r.text(binary ? "* File name     : HUMEX*.bun" : "* File name     : HUMEX*.bfo");
    r.text(std::string("* Model version : ") + std::string(vdx::kVadorexVersion).substr(0, 15));
    r.text("* Generated at  : " + profile_date());
    // The code 11 announces that SIC_M is present in the state record below and in the balance
    // record of each output time; with 1 it is left out.
    r.ints("(1X,I8)", {sw.SVAT_PER_SIC ? 11 : 1});
    r.mixed(d.IYSTART_P, sw.YR_END, d.TSTART_P, sw.DY_END);
    r.ints("(5(1X,I8))", {n, n, p.NUSY_M(k)});
    std::vector<int> idx;
    std::vector<float> sat, nod, dz, th, temp;
    for (int j = 1; j <= n; ++j) {
        idx.push_back(j);
        // The soil unit's saturated moisture is scaled with the unit's own factor, so two units on
        // the same soil can differ.
        sat.push_back(p.THETASAGG(s, j) * p.XI_THETA_M(k));
        // Filled with the no-data value and written twice below, which keeps two records in place
        // that have no values here.
        nod.push_back(-9999.0f);
        dz.push_back(p.DZAGG(j));
        th.push_back(static_cast<float>(p.THETAAGG(k, j)));
        temp.push_back(p.TEMPC(k, j));
    }
    r.ints("(5(1X,I8))", idx);
    r.reals(kFix10_6, sat);
    r.reals("(8(1X,F10.1))", nod);
    r.reals("(8(1X,F10.1))", nod);
    if (!binary) r.flush();
    r.reals(kFix10_6, dz);
    r.reals(kFix10_6, th);
    // Two values, or three with SIC_M in the middle, matching the code 11 or 1 written above.
    std::vector<float> st{p.DPGW_M(k)};
    if (sw.SVAT_PER_SIC) st.push_back(p.SIC_M(k));
    st.push_back(p.SPD_M(k));
    r.reals(kFix10_6, st);
    if (!binary) r.flush();
    r.reals("(1X,F10.6)", {0.0f});
    // The first compartment decides the format for all of them. The no-data value -9999 would need
    // twelve characters with six decimals and does not fit in F10.6, so it is written without
    // decimals.
    r.reals(p.TEMPC(k, 1) > -9998.0f ? kFix10_6 : "(8(1X,F10.0))", temp);
    r.flush();
}

// SUMQ, SUMQROT, SUMQDRA and the step values hold one unit at a time and are overwritten by the
// next, so this must run while unit k is still the one being processed.
void profile_time(ProfileRecords& r, int k) {
    const POSTVDXVAR_T& p = postvdxvar();
    const PVDXSTEP_T& st = pvdxstep();
    const PVDXDRIVER_T& d = pvdxdriver();
    const bool sic = postvdxswitch().SVAT_PER_SIC;
    const int n = profile_count(k);
    // The order must follow the format below: TCUM takes F12.6, the next thirteen values F9.6, and
    // DPGW_M as the fifteenth F9.5. Three values follow, or four with SIC_M, which the last group
    // of four has room for.
    std::vector<float> t1{d.TCUM,      d.DT,        st.QTOPNET_P, 0.0f,        st.QTOPSUM_P, st.FLEVIC, st.QTOPC_P,
                          0.0f,        st.FLEVSO,   st.FLEVPN,    st.QBUN11,   st.QTRPOT_P,  0.0f,      st.FLRU,
                          p.DPGW_M(k)};
    if (sic) t1.push_back(p.SIC_M(k));
    for (float x : {p.SPD_M(k), 0.0f, 0.0f}) t1.push_back(x);
    r.reals("(1X,F12.6,13(1X,F9.6),1X,F9.5,4(1X,F9.6))", t1);
    std::vector<float> h, th, rot, q, temp;
    for (int j = 1; j <= n; ++j) {
        // Heads are kept in metres and written in centimetres: -1.5 becomes -150.
        h.push_back(100.0f * p.HAGG(k, j));
        th.push_back(static_cast<float>(p.THETAAGG(k, j)));
        rot.push_back(static_cast<float>(p.SUMQROT(j)));
        temp.push_back(p.TEMPC(k, j));
    }
    // One value more than the profiles, since fluxes belong to boundaries. SUMQ is positive
    // upward, so the file's values are positive downward.
    for (int j = 1; j <= n + 1; ++j) q.push_back(static_cast<float>(-p.SUMQ(j)));
    r.reals("(8(1X,F9.3))", h);
    r.reals(kFix15_8, th);
    r.reals(kFix15_8, rot);
    r.reals(kFix15_8, q);
    // One record per drainage system of the unit, none for a unit without systems. The bound kNSys
    // keeps m within the rows of SUMQDRA.
    for (int m = 1; m <= std::min(p.NUSY_M(k), kNSys); ++m) {
        std::vector<float> dra;
        for (int j = 1; j <= n; ++j) dra.push_back(static_cast<float>(p.SUMQDRA(m, j)));
        r.reals(kFix15_8, dra);
    }
    r.reals("(4(1X,F10.4))", {0.0f, 0.0f, p.DPRZ_M(k), st.TRRATIO});
    r.reals("(1X,F7.2)", {0.0f});
    r.reals(p.TEMPC(k, 1) > -9998.0f ? kFix10_6 : "(8(1X,F10.0))", temp);
    r.flush();
}

// The name carries the value of SVAT_M, not the local index k, padded with zeros to ten digits: 42
// gives HUMEX_0000000042.bun.
std::string profile_name(int k, bool binary) {
    return std::string(binary ? ".\\post\\bun\\HUMEX_" : ".\\post\\bfo\\HUMEX_") +
           detail::fline("(I10.10)", {pvdxselect().SVAT_M(k)}) + (binary ? ".bun" : ".bfo");
}

}  // namespace

// Task 1 opens the file and writes the header, task 2 adds one output time, task 3 closes. Task 2
// uses AUN(K) without a check, so task 1 must have run for the unit. S, the soil unit, matters to
// task 1 alone.
void POSTVDX_BUN(int TASK, int K, int S) {
    POSTVDXVAR_T& p = postvdxvar();
    if (TASK == 1) {
        const int u = vdx::IGETUNIT(1001, 10000);
        const std::string name = profile_name(K, true);
        fio::OpenSpec spec;
        spec.status = fio::Status::Replace;
        spec.form = fio::Form::Unformatted;
        // When no unit number is free the open is not tried, and the made-up status 1 leads to the
        // same stop as a failed open.
        const int ios = u > 0 ? fio::open(u, name, spec) : 1;
        if (ios != 0) vesk::stop(2, "Error opening file " + name + ": " + fio::ios_text(ios));
        p.AUN(K) = u;
        ProfileRecords r(u, true);
        profile_header(r, K, S, true);
    } else if (TASK == 2) {
        ProfileRecords r(p.AUN(K), true);
        profile_time(r, K);
    } else if (TASK == 3) {
        if (p.AUN(K) > 0) fio::close(p.AUN(K));
    }
}

// Takes the same tasks as POSTVDX_BUN, but a file that cannot be created does not stop the run.
void POSTVDX_BFO(int TASK, int K, int S) {
    POSTVDXVAR_T& p = postvdxvar();
    if (TASK == 1) {
        const std::string name = profile_name(K, false);
        const int u = vdx::IGETUNIT(1001, 10000);
        p.AOUT(K) = u;
        // The unit number is tested first, so the open is never called with an invalid one.
        if (u <= 0 || OSD_OPEN2(u, 1, name, "REPLACE,FORMATTED,SEQUENTIAL") != 0) {
            // Without its file the unit's text profile is left out; the run
            // says so once.
            detail::pboth(" Cannot create the profile file " + name);
            // Zero marks the unit as having no file; tasks 2 and 3 test for it and do nothing.
            p.AOUT(K) = 0;
            return;
        }
        ProfileRecords r(u, false);
        profile_header(r, K, S, false);
    } else if (TASK == 2) {
        if (p.AOUT(K) <= 0) return;
        ProfileRecords r(p.AOUT(K), false);
        profile_time(r, K);
    } else if (TASK == 3) {
        if (p.AOUT(K) > 0) fio::close(p.AOUT(K));
    }
}

}  // namespace postvdx
