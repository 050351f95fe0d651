// Compares the cells that the listings of a partitioned run name with those
// of the serial listing:
//
//   part_listing_compare SERIAL_LISTING TOL PARALLEL_LISTING...
//
// Every process's listing must name each cell as the serial listing does:
//  - entry echoes (lists, parameter instances, barriers, specified heads)
//    under a heading that names layer, row and column: the cell and values of
//    each echoed entry appear under the same heading in the serial listing
//    (the entry's number is not compared: a parameter's activation numbers
//    the entries this process keeps);
//  - printed cell rates ("LAYER k ROW i COL j RATE q" under a budget term's
//    heading): the same term prints that cell in the serial listing with a
//    rate within TOL (relative, at least TOL absolute);
//  - printed head arrays: the value printed at a layer, row and column
//    equals the serial one within two units of its last printed digit.
// Each kind must occur somewhere in the parallel listings, so that a case
// that prints none of them does not pass unseen.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using CellKey = std::tuple<std::string, int, int, int>;

struct ListingCells {
    std::set<std::string> entries;        // heading + entry fields after its number
    std::map<CellKey, double> rates;      // (term, layer, row, column) -> rate
    std::map<std::tuple<int, int, int>, std::string> heads;  // (layer, row, column) -> printed value
    int entry_count = 0;
    int rate_count = 0;
    int head_count = 0;
};

std::vector<std::string> read_lines(const std::string& path, bool& ok) {
    std::ifstream in(path);
    ok = static_cast<bool>(in);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> words_of(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x) w.push_back(x);
    return w;
}

bool is_int(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtol(s.c_str(), &end, 10);
    return *end == '\0';
}

bool is_number(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return *end == '\0';
}

std::string squeeze(const std::string& s) {
    std::string out;
    for (const std::string& w : words_of(s)) out += (out.empty() ? "" : " ") + w;
    return out;
}

bool names_cells(const std::string& heading) {
    return heading.find("LAYER") != std::string::npos &&
           (heading.find(" ROW") != std::string::npos || heading.find("IROW1") != std::string::npos);
}

ListingCells cells_of(const std::vector<std::string>& lines) {
    ListingCells c;
    std::string term;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        const std::vector<std::string> w = words_of(line);
        // An entry echo: heading, a line of dashes, then the entries.
        if (names_cells(line) && n + 1 < lines.size() && lines[n + 1].find("-----") != std::string::npos &&
            w.size() >= 4 && !is_int(w[0])) {
            const std::string heading = squeeze(line);
            std::size_t e = n + 2;
            for (; e < lines.size(); ++e) {
                const std::vector<std::string> f = words_of(lines[e]);
                if (f.size() < 4 || !is_int(f[0]) || !is_int(f[1]) || !is_int(f[2]) || !is_int(f[3])) break;
                std::string key = heading + " |";
                for (std::size_t k = 1; k < f.size(); ++k) key += " " + f[k];
                c.entries.insert(key);
                ++c.entry_count;
            }
            n = e - 1;
            continue;
        }
        // A budget term's heading and its cell rates.
        if (const std::size_t p = line.find("   PERIOD"); p != std::string::npos && line.find("STEP") != std::string::npos) {
            term = squeeze(line.substr(0, p));
            continue;
        }
        if (w.size() >= 8 && line.find(" RATE ") != std::string::npos) {
            for (std::size_t k = 0; k + 7 < w.size(); ++k) {
                if (w[k] == "LAYER" && w[k + 2] == "ROW" && w[k + 4] == "COL" && w[k + 6] == "RATE" &&
                    is_int(w[k + 1]) && is_int(w[k + 3]) && is_int(w[k + 5]) && is_number(w[k + 7])) {
                    c.rates[{term, std::atoi(w[k + 1].c_str()), std::atoi(w[k + 3].c_str()),
                             std::atoi(w[k + 5].c_str())}] = std::atof(w[k + 7].c_str());
                    ++c.rate_count;
                    break;
                }
            }
            continue;
        }
        // A printed head array: title, column numbers up to a line of dots,
        // then each row's number and values (continued on further lines).
        if (const std::size_t p = line.find("HEAD IN LAYER"); p != std::string::npos) {
            const int layer = std::atoi(line.c_str() + p + 13);
            std::vector<int> cols;
            std::size_t e = n + 2;
            for (; e < lines.size() && lines[e].find("....") == std::string::npos; ++e) {
                for (const std::string& x : words_of(lines[e])) {
                    if (is_int(x)) cols.push_back(std::atoi(x.c_str()));
                }
            }
            int row = 0;
            std::size_t at = 0;
            for (++e; e < lines.size(); ++e) {
                const std::string& r = lines[e];
                if (r.empty() || r[0] != ' ') break;
                const std::vector<std::string> f = words_of(r);
                if (f.empty()) break;
                std::size_t first = 0;
                if (r.size() > 4 && r.substr(1, 3) != "   ") {
                    row = std::atoi(r.substr(1, 3).c_str());
                    at = 0;
                    first = 1;
                }
                if (row == 0) break;
                bool numbers = true;
                for (std::size_t k = first; k < f.size(); ++k) numbers = numbers && is_number(f[k]);
                if (!numbers) break;
                for (std::size_t k = first; k < f.size() && at < cols.size(); ++k, ++at) {
                    c.heads[{layer, row, cols[at]}] = f[k];
                    ++c.head_count;
                }
            }
            n = e - 1;
        }
    }
    return c;
}

int decimals_of(const std::string& v) {
    const std::size_t dot = v.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(v.size() - dot - 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: part_listing_compare SERIAL_LISTING TOL PARALLEL_LISTING...\n");
        return 2;
    }
    bool ok = false;
    const ListingCells serial = cells_of(read_lines(argv[1], ok));
    if (!ok) return std::fprintf(stderr, "part_listing_compare: no serial listing %s\n", argv[1]), 1;
    const double tol = std::atof(argv[2]);
    int entries = 0;
    int rates = 0;
    int heads = 0;
    int bad = 0;
    for (int a = 3; a < argc; ++a) {
        const std::string path = argv[a];
        const ListingCells par = cells_of(read_lines(path, ok));
        if (!ok) return std::fprintf(stderr, "part_listing_compare: no listing %s\n", path.c_str()), 1;
        for (const std::string& e : par.entries) {
            if (serial.entries.count(e) == 0 && ++bad <= 20)
                std::fprintf(stderr, "%s: entry not in the serial listing: %s\n", path.c_str(), e.c_str());
        }
        for (const auto& [key, q] : par.rates) {
            const auto it = serial.rates.find(key);
            if (it == serial.rates.end()) {
                if (++bad <= 20)
                    std::fprintf(stderr, "%s: %s rate of layer %d row %d column %d not in the serial listing\n",
                                 path.c_str(), std::get<0>(key).c_str(), std::get<1>(key), std::get<2>(key),
                                 std::get<3>(key));
            } else if (std::fabs(it->second - q) > tol * std::max(1.0, std::fabs(it->second))) {
                if (++bad <= 20)
                    std::fprintf(stderr, "%s: %s rate of layer %d row %d column %d: serial %g, here %g\n",
                                 path.c_str(), std::get<0>(key).c_str(), std::get<1>(key), std::get<2>(key),
                                 std::get<3>(key), it->second, q);
            }
        }
        for (const auto& [key, v] : par.heads) {
            const auto it = serial.heads.find(key);
            const double unit = std::pow(10.0, -decimals_of(v));
            if (it == serial.heads.end() || std::fabs(std::atof(it->second.c_str()) - std::atof(v.c_str())) > 2.0 * unit) {
                if (++bad <= 20)
                    std::fprintf(stderr, "%s: head of layer %d row %d column %d printed %s, serial %s\n", path.c_str(),
                                 std::get<0>(key), std::get<1>(key), std::get<2>(key), v.c_str(),
                                 it == serial.heads.end() ? "none" : it->second.c_str());
            }
        }
        entries += par.entry_count;
        rates += par.rate_count;
        heads += par.head_count;
    }
    if (bad > 0) return std::fprintf(stderr, "part_listing_compare: %d cells named otherwise than serially\n", bad), 1;
    if (entries == 0 || rates == 0 || heads == 0) {
        std::fprintf(stderr, "part_listing_compare: the listings print %d entries, %d rates, %d heads: nothing to compare\n",
                     entries, rates, heads);
        return 1;
    }
    std::printf("part_listing_compare: %d entries, %d rates and %d heads name the serial listing's cells\n", entries,
                rates, heads);
    return 0;
}
