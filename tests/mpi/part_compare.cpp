// Compares a partitioned run with the serial run of the same model:
//
//   part_compare SERIAL_DIR PARALLEL_DIR NP HEADFILE LISTING TOL [BUDGET_REL]
//
// HEADFILE and LISTING are the names the name file gives. With NP 1 the
// parallel run must equal the serial one bit for bit (head file and budget
// tables). With NP > 1 every process's head file holds its box with overlap;
// each own cell must lie within TOL of the serial head, and the volumetric
// budget tables in the master's listing must read as the serial ones to
// printing precision (or within BUDGET_REL relative, for a model whose
// closure leaves larger differences in its flows). The boxes come from the
// partition table of the master's listing.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct LayerRecord {
    std::int32_t kstp = 0;
    std::int32_t kper = 0;
    std::string text;
    std::int32_t ncol = 0;
    std::int32_t nrow = 0;
    std::int32_t ilay = 0;
    std::vector<float> values;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fail(const std::string& what) {
    std::fprintf(stderr, "part_compare: %s\n", what.c_str());
    return false;
}

// Unformatted sequential records: 4-byte length, bytes, length again.
bool read_records(const std::string& path, std::vector<LayerRecord>& out) {
    const std::string b = slurp(path);
    if (b.empty()) return fail("no head file " + path);
    std::size_t p = 0;
    auto record = [&](std::string& rec) {
        if (p + 4 > b.size()) return false;
        std::int32_t n = 0;
        std::memcpy(&n, b.data() + p, 4);
        if (n < 0 || p + 8 + static_cast<std::size_t>(n) > b.size()) return false;
        rec.assign(b.data() + p + 4, static_cast<std::size_t>(n));
        p += 8 + static_cast<std::size_t>(n);
        return true;
    };
    std::string h;
    std::string d;
    while (p < b.size()) {
        if (!record(h) || h.size() != 44 || !record(d)) return fail("bad record in " + path);
        LayerRecord r;
        std::memcpy(&r.kstp, h.data(), 4);
        std::memcpy(&r.kper, h.data() + 4, 4);
        r.text = h.substr(16, 16);
        std::memcpy(&r.ncol, h.data() + 32, 4);
        std::memcpy(&r.nrow, h.data() + 36, 4);
        std::memcpy(&r.ilay, h.data() + 40, 4);
        if (d.size() != static_cast<std::size_t>(r.ncol) * static_cast<std::size_t>(r.nrow) * 4)
            return fail("data record of another size in " + path);
        r.values.resize(static_cast<std::size_t>(r.ncol) * static_cast<std::size_t>(r.nrow));
        std::memcpy(r.values.data(), d.data(), d.size());
        out.push_back(std::move(r));
    }
    return true;
}

// The lines of every volumetric budget table, from its title to its
// percent discrepancy.
std::vector<std::string> budget_lines(const std::string& listing) {
    std::vector<std::string> out;
    std::istringstream in(listing);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // Variable-density runs balance masses.
        if (line.find("VOLUMETRIC BUDGET FOR ENTIRE MODEL") != std::string::npos ||
            line.find("MASS BUDGET FOR ENTIRE MODEL") != std::string::npos) {
            inside = true;
        }
        if (!inside) continue;
        out.push_back(line);
        if (line.find("PERCENT DISCREPANCY") != std::string::npos) inside = false;
    }
    return out;
}

struct Box {
    int c1 = 0, c2 = 0, r1 = 0, r2 = 0;  // own box
    int oc1 = 0, or1 = 0;                // first column and row with overlap
};

// The boxes of the partition table: " pNNN : ncol nrow nodes c1 c2 r1 r2 | (the same with overlap)".
bool boxes_of(const std::string& listing, int np, std::vector<Box>& boxes) {
    boxes.assign(static_cast<std::size_t>(np), Box{});
    std::vector<bool> seen(static_cast<std::size_t>(np), false);
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        int p = -1;
        if (line.size() < 8 || std::sscanf(line.c_str(), " p%3d :", &p) != 1 || p < 0 || p >= np) continue;
        const std::size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        int v[7];
        int w[7];
        const std::string a = line.substr(line.find(':') + 1, bar - line.find(':') - 1);
        if (std::sscanf(a.c_str(), "%d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) != 7)
            continue;
        if (std::sscanf(line.c_str() + bar + 1, "%d %d %d %d %d %d %d", &w[0], &w[1], &w[2], &w[3], &w[4], &w[5],
                        &w[6]) != 7)
            continue;
        boxes[static_cast<std::size_t>(p)] = {v[3], v[4], v[5], v[6], w[3], w[5]};
        seen[static_cast<std::size_t>(p)] = true;
    }
    for (bool s : seen) {
        if (!s) return fail("partition table incomplete in the master's listing");
    }
    return true;
}

std::string per_process(const std::string& name, int rank) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%03d", rank);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* ext : {".vgf", ".txt", ".dat", ".list"}) {
        if (lower.find(ext) != std::string::npos) return name.substr(0, name.rfind('.')) + "_p" + suffix + ext;
    }
    return name + ".p" + suffix;
}

// Two budget lines agree to printing precision: the same words, and numbers
// that differ by at most one unit of their last printed digit or, where the
// value is larger than single precision can print to that digit, by a few
// units of its last bit (sums of single-precision cell rates taken in
// another order, from heads equal within the closure, may round the other
// way). exact: no difference at all.
// rel > 0 also admits that relative difference.
// residue: on an "IN - OUT" line, the largest total of the table. That line
// prints the difference of two single-precision totals, which sums taken in
// another order may each round by a unit of their last bit: its E-form
// values may then differ by a few units of the totals' last bit (or by
// the relative difference admitted, taken of the totals).
bool same_to_printing(const std::string& a, const std::string& b, bool exact, double rel, double residue = 0.0) {
    if (exact || a == b) return a == b;
    std::istringstream sa(a);
    std::istringstream sb(b);
    std::string x;
    std::string y;
    while (true) {
        const bool ga = static_cast<bool>(sa >> x);
        const bool gb = static_cast<bool>(sb >> y);
        if (ga != gb) return false;
        if (!ga) return true;
        if (x == y) continue;
        char* ex = nullptr;
        char* ey = nullptr;
        const double vx = std::strtod(x.c_str(), &ex);
        const double vy = std::strtod(y.c_str(), &ey);
        if (*ex != '\0' || *ey != '\0') return false;
        if (residue > 0.0 && std::fabs(vx - vy) <= std::max(8.0 * 1.1920929e-7, rel) * residue) continue;
        // An E-form value's last printed digit is that of its mantissa.
        const std::size_t e = x.find('E');
        const std::string mantissa = x.substr(0, e);
        const std::size_t dot = mantissa.find('.');
        int decimals = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
        if (e != std::string::npos) decimals -= std::atoi(x.c_str() + e + 1);
        // The table holds single-precision values: a few units of their
        // last bit are the finest difference it can show.
        const double ulps = std::max(4.0 * 1.1920929e-7, rel) * std::fabs(vx);
        if (std::fabs(vx - vy) > std::max(1.0001 * std::pow(10.0, -decimals), ulps)) return false;
    }
}

bool compare_budgets(const std::string& serial, const std::string& parallel, bool exact, double rel = 0.0) {
    const std::vector<std::string> a = budget_lines(serial);
    const std::vector<std::string> b = budget_lines(parallel);
    if (a.empty()) return fail("no budget table in the serial listing");
    if (a.size() != b.size()) return fail("budget tables differ in length");
    int differ = 0;
    double total = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].find("TOTAL IN") != std::string::npos || a[i].find("TOTAL OUT") != std::string::npos) {
            std::istringstream in(a[i]);
            std::string w;
            while (in >> w) {
                char* end = nullptr;
                const double v = std::strtod(w.c_str(), &end);
                if (*end == '\0' && !w.empty()) total = std::max(total, std::fabs(v));
            }
        }
        if (a[i].find("VOLUMETRIC BUDGET") != std::string::npos || a[i].find("MASS BUDGET") != std::string::npos) {
            total = 0.0;
        }
        const double residue = a[i].find("IN - OUT") != std::string::npos ? total : 0.0;
        if (!same_to_printing(a[i], b[i], exact, rel, residue))
            return fail("budget line differs:\n  serial:   " + a[i] + "\n  parallel: " + b[i]);
        if (a[i] != b[i]) ++differ;
    }
    if (differ > 0) std::printf("part_compare: %d budget lines differ in their last printed digit\n", differ);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: part_compare SERIAL_DIR PARALLEL_DIR NP HEADFILE LISTING TOL [BUDGET_REL]\n");
        return 2;
    }
    const std::string sdir = argv[1];
    const std::string pdir = argv[2];
    const int np = std::atoi(argv[3]);
    const std::string head = argv[4];
    const std::string lst = argv[5];
    const double tol = std::atof(argv[6]);
    const double budget_rel = argc == 8 ? std::atof(argv[7]) : 0.0;

    const std::string slst = slurp(sdir + "/" + lst);
    if (np == 1) {
        const std::string a = slurp(sdir + "/" + head);
        const std::string b = slurp(pdir + "/" + head);
        if (a.empty() || a != b) return fail("one-process head file differs from the serial one"), 1;
        if (!compare_budgets(slst, slurp(pdir + "/" + lst), true)) return 1;
        std::printf("part_compare: one process equals the serial run bit for bit\n");
        return 0;
    }

    const std::string mlst = slurp(pdir + "/" + per_process(lst, 0));
    if (mlst.empty()) return fail("no master listing " + per_process(lst, 0)), 1;
    if (!compare_budgets(slst, mlst, false, budget_rel)) return 1;
    std::vector<Box> boxes;
    if (!boxes_of(mlst, np, boxes)) return 1;

    std::vector<LayerRecord> serial;
    if (!read_records(sdir + "/" + head, serial)) return 1;
    double worst = 0.0;
    std::vector<int> covered(serial.empty() ? 0 : serial[0].values.size(), 0);
    for (int p = 0; p < np; ++p) {
        std::vector<LayerRecord> part;
        if (!read_records(pdir + "/" + per_process(head, p), part)) return 1;
        if (part.size() != serial.size()) return fail("process " + std::to_string(p) + " saved another number of layers"), 1;
        const Box& b = boxes[static_cast<std::size_t>(p)];
        for (std::size_t r = 0; r < serial.size(); ++r) {
            const LayerRecord& s = serial[r];
            const LayerRecord& q = part[r];
            if (s.kstp != q.kstp || s.kper != q.kper || s.ilay != q.ilay || s.text != q.text)
                return fail("record " + std::to_string(r + 1) + " of process " + std::to_string(p) + " is another one"), 1;
            for (int row = b.r1; row <= b.r2; ++row) {
                for (int col = b.c1; col <= b.c2; ++col) {
                    const int lc = col - b.oc1;
                    const int lr = row - b.or1;
                    if (lc < 0 || lr < 0 || lc >= q.ncol || lr >= q.nrow) return fail("own cell outside the saved box"), 1;
                    const float hs = s.values[static_cast<std::size_t>((row - 1) * s.ncol + col - 1)];
                    const float hp = q.values[static_cast<std::size_t>(lr * q.ncol + lc)];
                    const double d = std::fabs(static_cast<double>(hs) - static_cast<double>(hp));
                    if (!(d <= tol)) {
                        std::fprintf(stderr, "part_compare: layer %d row %d column %d: serial %.7g, process %d %.7g\n",
                                     s.ilay, row, col, hs, p, hp);
                        return 1;
                    }
                    if (d > worst) worst = d;
                    if (r == 0) ++covered[static_cast<std::size_t>((row - 1) * s.ncol + col - 1)];
                }
            }
        }
    }
    for (int c : covered) {
        if (c != 1) return fail("a cell is owned by " + std::to_string(c) + " processes"), 1;
    }
    std::printf("part_compare: %d processes, largest head difference %.3g, budgets equal\n", np, worst);
    return 0;
}
