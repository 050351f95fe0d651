#include "pvdx_util.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "convt.hpp"
#include "fio_fmt_internal.hpp"
#include "fio_units.hpp"
#include "postvdx_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vuv7mpi.hpp"

namespace postvdx::detail {

namespace {

// A number of a table record at p: [sign]digits[.digits] or [sign].digits,
// its digits as one integer, at most 18 of them, and how many follow the
// point. Where it ends, or null when p holds no such number.
const char* plain_decimal(const char* p, const char* e, std::uint64_t& m, int& after_point, bool& neg) {
    neg = p < e && *p == '-';
    if (p < e && (*p == '-' || *p == '+')) ++p;
    m = 0;
    after_point = 0;
    int digits = 0;
    for (; p < e && static_cast<unsigned>(*p - '0') < 10u; ++p, ++digits) m = m * 10 + static_cast<unsigned>(*p - '0');
    if (p < e && *p == '.')
        for (++p; p < e && static_cast<unsigned>(*p - '0') < 10u; ++p, ++digits, ++after_point)
            m = m * 10 + static_cast<unsigned>(*p - '0');
    return digits == 0 || digits > 18 ? nullptr : p;
}

bool table_blank(char c) { return c == ' ' || c == '\t'; }

// The last record read in one pass: what follows its unit number and the
// values that gave. The tables often hold one record again and again but
// for its unit number (the units of one soil or one drainage class): such a
// record takes the same values without reading its numbers once more.
struct LastRecord {
    std::string rest;
    std::size_t count = 0;
    float values[64];
};

LastRecord& last_record() {
    static LastRecord last;
    return last;
}

}  // namespace

bool read_table_record(std::string_view line, int& n, std::span<float> values) {
    const char* p = line.data();
    const char* const e = p + line.size();
    while (p < e && table_blank(*p)) ++p;
    // The unit number: [sign]digits, at most nine.
    const bool neg_unit = p < e && *p == '-';
    if (p < e && (*p == '-' || *p == '+')) ++p;
    const char* const first = p;
    int unit = 0;
    // Digits past the ninth are not summed: the record is refused for them.
    for (; p < e && static_cast<unsigned>(*p - '0') < 10u; ++p)
        if (p - first < 9) unit = unit * 10 + (*p - '0');
    if (p == first || p - first > 9 || p == e) return false;
    if (neg_unit) unit = -unit;
    // The record's separator, one comma or blanks, the same throughout.
    const bool comma = *p == ',';
    // Digits that a float holds exactly, divided by a power of ten it holds
    // exactly, are one correctly rounded division (the text layer's
    // exact_real): the value the list-directed read gives them. The record
    // may go on past the last value after a separator, as the read ignores
    // it.
    float got[64];
    if (values.size() > std::size(got)) return false;
    const std::string_view rest(p, static_cast<std::size_t>(e - p));
    LastRecord& last = last_record();
    if (last.count == values.size() && rest == last.rest) {
        n = unit;
        std::copy(last.values, last.values + last.count, values.begin());
        return true;
    }
    std::uint64_t m = 0;
    int after_point = 0;
    bool neg = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (comma) {
            if (p == e || *p != ',') return false;
            ++p;
        } else {
            if (p == e || !table_blank(*p)) return false;
            while (p < e && table_blank(*p)) ++p;
        }
        p = plain_decimal(p, e, m, after_point, neg);
        if (p == nullptr || !fio::detail::exact_real(m, -after_point, neg, got[i])) return false;
    }
    if (p != e && !table_blank(*p) && *p != ',' && *p != '/') return false;
    n = unit;
    std::copy(got, got + values.size(), values.begin());
    last.rest.assign(rest);
    last.count = values.size();
    std::copy(got, got + values.size(), last.values);
    return true;
}

int read_table_record(fio::ListReader& reader, int u, std::string& line, int& n, std::span<float> values,
                      const std::vector<fio::FTarget>& targets, std::string* error) {
    fio::Unit& f = fio::unit(u);
    const int e = f.read_record(line);
    if (e == 0 && read_table_record(line, n, values)) {
        if (error) error->clear();
        return 0;
    }
    // The list-directed read takes the record from its start; at the end
    // of the file it meets the end again.
    if (e == 0) f.backspace();
    return reader.read(targets, error);
}

void plog(std::string_view line) {
    const int u = pvdxdriver().IULOG_P;
    if (u > 0 && fio::is_open(u)) fio::write_line(u, line);
}

void plog_flush() {
    const int u = pvdxdriver().IULOG_P;
    if (u > 0 && fio::is_open(u)) fio::unit(u).flush();
}

void plog_close() {
    int& u = pvdxdriver().IULOG_P;
    if (u > 0 && fio::is_open(u)) fio::close(u);
}

void pcon(std::string_view line) { vdx::master_line(line); }
void pcon_all(std::string_view line) { vdx::con_line(line); }

void pboth(std::string_view line) {
    plog(line);
    pcon(line);
}

std::vector<std::string> flines(std::string_view format, const std::vector<fio::FValue>& values) {
    return fio::format_records(fio::cached_format(format), values);
}

std::string fline(std::string_view format, const std::vector<fio::FValue>& values) {
    return fio::format_string(fio::cached_format(format), values);
}

void put_lines(int unit, const std::vector<std::string>& lines) {
    for (const std::string& l : lines) fio::write_line(unit, l);
}

std::string stamp(int year, int month, int day, int hour, int minute, int second) {
    return fline("(I4,'-',I2.2,'-',I2.2,1X,I2.2,':',I2.2,':',I2.2)", {year, month, day, hour, minute, second});
}

std::string process_name(const std::string& name) {
    std::string n = name;
    int len = static_cast<int>(n.size());
    VUV7MPIFNAME(n, len);
    return n.substr(0, static_cast<std::size_t>(len));
}

int table_profile(int S, int Z) {
    const vdx::UNSATB_T& u = vdx::unsatb();
    if (!u.CNPROF.allocated() || S < 1 || S > u.CNPROF.ubound(1) || Z < 1 || Z > u.CNPROF.ubound(2)) return 0;
    const int p = u.CNPROF(S, Z);
    return p >= 1 && p <= u.NCNPTB ? p : 0;
}

}  // namespace postvdx::detail

namespace postvdx::detail {

std::string read_thickness_table(int u, const std::string& file, bool third, bool positive, int max_rows,
                                 std::vector<float>& dz) {
    auto bad = [&](long long rec, const std::string& what) {
        fio::close(u);
        return " Error in file " + file + ", record " + std::to_string(rec) + ": " + what;
    };
    std::string line;
    if (fio::unit(u).read_record(line) != 0) return bad(1, "no header line");
    dz.clear();
    long long rec = 1;
    for (;;) {
        const int e = fio::unit(u).read_record(line);
        if (e == fio::IOS_EOF) break;
        ++rec;
        if (e != 0) return bad(rec, fio::ios_text(e));
        // A blank line would count as a layer of no thickness.
        if (line.find_first_not_of(" \t,") == std::string::npos) return bad(rec, "a blank line");
        double number = 0.0, thk = 0.0, extra = 0.0;
        std::vector<fio::FTarget> targets = {&number, &thk};
        if (third) targets.emplace_back(&extra);
        if (fio::read_list(line, targets) != 0) {
            return bad(rec, third ? "three values expected (layer number, thickness, bottom)"
                                  : "two values expected (compartment number and thickness)");
        }
        if (positive && !(thk > 0.0)) return bad(rec, "a compartment thickness of " + vdx::fmt1("G12.5", thk) + " m");
        dz.push_back(static_cast<float>(thk));
        if (max_rows > 0 && static_cast<int>(dz.size()) > max_rows) {
            return bad(rec, "more than " + std::to_string(max_rows) + " compartments");
        }
    }
    fio::close(u);
    return {};
}

}  // namespace postvdx::detail
