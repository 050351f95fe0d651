// Compares the observation output of a partitioned run with the serial run:
//
//   part_obs_compare SERIAL_DIR PARALLEL_DIR NP TOL LISTING KIND:FILE...
//
// KIND is "text" (observation save files), "bin" (the hydrograph file of
// unformatted records: two header records, then values) or "rst" (restart
// records: a count, then values). LISTING "-" compares no tables (a model
// without observations). Every file must exist once, under its plain name, in
// the parallel folder (the master writes it; no process keeps a file of its
// own beside it). With NP 1 the files equal the serial ones byte for byte;
// with more processes every number lies within TOL (relative, absolute below
// 1) of the serial one and everything else is equal. The observation tables
// of the master's listing (LISTING, or LISTING.p000 in a parallel run) are
// compared the same way with the serial listing's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string obs_slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool obs_fail(const std::string& what) {
    std::fprintf(stderr, "part_obs_compare: %s\n", what.c_str());
    return false;
}

bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * std::max(1.0, std::fabs(a)); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

bool number(const std::string& w, double& x) {
    char* end = nullptr;
    x = std::strtod(w.c_str(), &end);
    return end != w.c_str() && *end == '\0' && std::isfinite(x);
}

// Word by word: numbers within the tolerance, other words equal.
bool same_lines(const std::vector<std::string>& a, const std::vector<std::string>& b, double tol,
                const std::string& what) {
    if (a.size() != b.size()) {
        return obs_fail(what + ": " + std::to_string(b.size()) + " lines, serial " + std::to_string(a.size()));
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::istringstream sa(a[i]);
        std::istringstream sb(b[i]);
        std::vector<std::string> wa{std::istream_iterator<std::string>(sa), {}};
        std::vector<std::string> wb{std::istream_iterator<std::string>(sb), {}};
        bool ok = wa.size() == wb.size();
        for (std::size_t k = 0; ok && k < wa.size(); ++k) {
            double x = 0.0;
            double y = 0.0;
            ok = (number(wa[k], x) && number(wb[k], y)) ? near(x, y, tol) : wa[k] == wb[k];
        }
        if (!ok) return obs_fail(what + " line " + std::to_string(i + 1) + ":\n  serial:   " + a[i] + "\n  parallel: " + b[i]);
    }
    return true;
}

struct ObsRecord {
    std::string bytes;
};

bool records(const std::string& b, std::vector<ObsRecord>& out, const std::string& what) {
    std::size_t p = 0;
    while (p < b.size()) {
        std::int32_t n = 0;
        if (p + 4 > b.size()) return obs_fail(what + ": cut record marker");
        std::memcpy(&n, b.data() + p, 4);
        if (n < 0 || p + 8 + static_cast<std::size_t>(n) > b.size()) return obs_fail(what + ": damaged record");
        out.push_back({b.substr(p + 4, static_cast<std::size_t>(n))});
        p += 8 + static_cast<std::size_t>(n);
    }
    return true;
}

// The first `headers` records (counts, labels) equal; the value records as
// reals.
bool same_hydrographs(const std::string& a, const std::string& b, double tol, const std::string& what,
                      std::size_t headers = 2) {
    std::vector<ObsRecord> ra;
    std::vector<ObsRecord> rb;
    if (!records(a, ra, what + " (serial)") || !records(b, rb, what)) return false;
    if (ra.size() != rb.size()) return obs_fail(what + ": record count differs");
    for (std::size_t i = 0; i < ra.size(); ++i) {
        if (ra[i].bytes.size() != rb[i].bytes.size()) return obs_fail(what + ": record length differs");
        if (i < headers) {
            if (ra[i].bytes != rb[i].bytes) return obs_fail(what + ": header record differs");
            continue;
        }
        for (std::size_t k = 0; k + 4 <= ra[i].bytes.size(); k += 4) {
            float x = 0.0f;
            float y = 0.0f;
            std::memcpy(&x, ra[i].bytes.data() + k, 4);
            std::memcpy(&y, rb[i].bytes.data() + k, 4);
            if (!near(x, y, tol)) {
                return obs_fail(what + ": record " + std::to_string(i + 1) + " value " + std::to_string(k / 4 + 1) +
                                ": serial " + std::to_string(x) + ", parallel " + std::to_string(y));
            }
        }
    }
    return true;
}

// The observation tables of a listing: from each table title to its sum of
// squared differences.
std::vector<std::string> obs_tables(const std::string& listing) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : lines_of(listing)) {
        for (const char* title : {" HEAD AND DRAWDOWN OBSERVATIONS", " DRAIN FLOW OBSERVATIONS", " RIVER FLOW OBSERVATIONS",
                                  " GHB FLOW OBSERVATIONS", " STREAMFLOW OBSERVATIONS",
                                  " CONSTANT HEAD FLOW OBSERVATIONS"}) {
            if (l == title) in = true;
        }
        if (in) out.push_back(l);
        if (in && l.find("SUM OF SQUARED DIFFERENCE:") != std::string::npos) in = false;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: part_obs_compare SERIAL PARALLEL NP TOL LISTING KIND:FILE...\n");
        return 2;
    }
    const std::string sdir = argv[1];
    const std::string pdir = argv[2];
    const int np = std::atoi(argv[3]);
    const double tol = std::atof(argv[4]);
    const std::string listing = argv[5];
    bool ok = true;
    for (int i = 6; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t colon = arg.find(':');
        const std::string kind = arg.substr(0, colon);
        const std::string name = arg.substr(colon + 1);
        const std::string a = obs_slurp(sdir + "/" + name);
        const std::string b = obs_slurp(pdir + "/" + name);
        if (a.empty()) ok = obs_fail("serial run wrote no " + name) && ok;
        if (b.empty()) ok = obs_fail(std::to_string(np) + " processes wrote no " + name) && ok;
        for (int r = 0; r < np; ++r) {
            std::string suffix = std::to_string(r);
            suffix = ".p" + std::string(3 - std::min<std::size_t>(3, suffix.size()), '0') + suffix;
            if (std::filesystem::exists(pdir + "/" + name + suffix)) {
                ok = obs_fail("a process kept its own file " + name + suffix) && ok;
            }
        }
        if (a.empty() || b.empty()) continue;
        if (np == 1) {
            if (a != b) ok = obs_fail(name + " differs from the serial run's") && ok;
        } else if (kind == "bin") {
            ok = same_hydrographs(a, b, tol, name) && ok;
        } else if (kind == "rst") {
            ok = same_hydrographs(a, b, tol, name, 1) && ok;
        } else {
            ok = same_lines(lines_of(a), lines_of(b), tol, name) && ok;
        }
    }
    if (listing == "-") {
        if (ok) std::printf("part_obs_compare: %d processes: output equals the serial run's\n", np);
        return ok ? 0 : 1;
    }
    const std::vector<std::string> ta = obs_tables(obs_slurp(sdir + "/" + listing));
    const std::vector<std::string> tb = obs_tables(obs_slurp(pdir + "/" + listing + (np > 1 ? ".p000" : "")));
    if (ta.empty()) ok = obs_fail("no observation table in the serial listing") && ok;
    ok = same_lines(ta, tb, tol, "observation tables of the listing") && ok;
    if (ok) std::printf("part_obs_compare: %d processes: observation output equals the serial run's\n", np);
    return ok ? 0 : 1;
}
