#include "pvdx_util.hpp"
#include "convt.hpp"

#include "fio_units.hpp"
#include "postvdx_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vuv7mpi.hpp"

namespace postvdx::detail {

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
