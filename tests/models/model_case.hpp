#pragma once
// Runs the veskflux executable on a copy of a model case and reads its
// results back on its own: the binary head file, the cell-by-cell budget file
// and the budget tables of the listing file. Nothing of the program is linked
// here, so a fault in the program's writers cannot hide a fault in its
// results.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vesk_test_support.hpp"

namespace modeltest {

namespace fs = std::filesystem;

// True when TEXT has LINE as one of its lines, exactly.
inline bool has_line(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (l == line) return true;
    }
    return false;
}

// How many lines of TEXT are LINE, exactly.
inline std::size_t count_lines(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string l; std::getline(in, l);) n += l == line ? 1 : 0;
    return n;
}

// The input files of the cases live beside this header.
inline fs::path cases_dir() { return fs::path(VESK_TEST_DATA_DIR).parent_path(); }

using vesk_test::read_file;

inline std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

struct RunResult {
    int status = -1;
    std::string console;
    fs::path dir;
    std::string text(const std::string& name) const { return read_file(dir / name); }
};

// The scratch folders of this process: removed when it ends with every test
// passed, kept for a look otherwise.
struct ScratchFolders {
    std::vector<fs::path> dirs;
    ~ScratchFolders() {
        if (!::testing::UnitTest::GetInstance()->Passed()) return;
        std::error_code ec;
        for (const fs::path& d : dirs) fs::remove_all(d, ec);
    }
};
inline ScratchFolders& scratch_folders() {
    static ScratchFolders folders;
    return folders;
}

// A fresh scratch folder named after the running test and process, holding
// a copy of the case's files. The process id keeps test programs of several
// build folders that run at the same time out of each other's way.
inline fs::path scratch(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const fs::path dir =
        fs::temp_directory_path() / ("vesk_models_" + tag + "_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    scratch_folders().dirs.push_back(dir);
    return dir;
}

// Runs `veskflux args` in dir with no console input; returns the exit status
// and the console output.
inline RunResult run_in(const fs::path& dir, const std::string& args) {
    vesk_test::ProgramRun run = vesk_test::run_program(dir, VESK_EXE, args);
    RunResult r;
    r.status = run.status;
    r.console = std::move(run.console);
    r.dir = dir;
    return r;
}

// Copies case `name` into a scratch folder and runs the name file there.
inline RunResult run_case(const std::string& name, const std::string& namfile = "model.nam") {
    const fs::path dir = scratch(name);
    for (const auto& e : fs::directory_iterator(cases_dir() / name)) {
        fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
    }
    return run_in(dir, namfile);
}

// Copies case `name` into a scratch folder named after tag, replaces the
// first `from` in its file `file` by `to` (a failed expectation when the
// text is not there) and runs the name file there.
// A copy of case NAME in a scratch folder of its own.
inline fs::path copy_case(const std::string& name, const std::string& tag) {
    const fs::path dir = scratch(tag);
    for (const auto& e : fs::directory_iterator(cases_dir() / name)) {
        fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
    }
    return dir;
}

// Replaces the first FROM in FILE of DIR by TO; a file without FROM fails
// the test and is left as it was.
inline void edit_file(const fs::path& dir, const std::string& file, const std::string& from, const std::string& to) {
    std::string text = read_file(dir / file);
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << file << " lacks \"" << from << "\"";
    if (at != std::string::npos) text.replace(at, from.size(), to);
    vesk_test::write_file(dir / file, text);
}

inline RunResult run_edited(const std::string& name, const std::string& tag, const std::string& namfile,
                            const std::string& file, const std::string& from, const std::string& to) {
    const fs::path dir = copy_case(name, tag);
    edit_file(dir, file, from, to);
    return run_in(dir, namfile);
}

// ---- refused input -----------------------------------------------------------

// What a run that refuses its input shows: its exit status, the reason in
// its listing file (and on the console, where given), and no time step
// solved.
struct Refusal {
    int status = 1;
    std::string listing;  // text the listing file holds
    std::string console;  // text the console holds; not checked when empty
};

// Checks the run r against the refusal; listing names the run's listing file.
inline void expect_refused(const RunResult& r, const std::string& listing, const Refusal& want) {
    EXPECT_EQ(r.status, want.status) << r.console;
    const std::string lst = r.text(listing);
    EXPECT_NE(lst.find(want.listing), std::string::npos) << listing << " lacks \"" << want.listing << "\"";
    if (!want.console.empty()) {
        EXPECT_NE(r.console.find(want.console), std::string::npos) << "the console lacks \"" << want.console << "\"\n"
                                                                   << r.console;
    }
    EXPECT_EQ(r.console.find("Solving:"), std::string::npos) << "a time step was solved\n" << r.console;
    EXPECT_EQ(lst.find("VOLUMETRIC BUDGET FOR ENTIRE MODEL"), std::string::npos) << "a budget was made";
}

// ---- unformatted sequential records ----------------------------------------

class Records {
public:
    explicit Records(const fs::path& p) : bytes_(read_file(p)) {}
    bool more() const { return pos_ < bytes_.size(); }
    // The payload of the next record; the two length markers must agree.
    std::string next() {
        const std::uint32_t n = word(pos_);
        std::string payload = bytes_.substr(pos_ + 4, n);
        EXPECT_EQ(word(pos_ + 4 + n), n) << "damaged record";
        pos_ += 8 + n;
        return payload;
    }

private:
    std::uint32_t word(std::size_t at) const {
        std::uint32_t v = 0;
        if (at + 4 <= bytes_.size()) std::memcpy(&v, bytes_.data() + at, 4);
        return v;
    }
    std::string bytes_;
    std::size_t pos_ = 0;
};

template <class T>
T item(const std::string& rec, std::size_t at) {
    T v{};
    std::memcpy(&v, rec.data() + at, sizeof(T));
    return v;
}

inline std::vector<float> floats(const std::string& rec) {
    std::vector<float> v(rec.size() / 4);
    std::memcpy(v.data(), rec.data(), v.size() * 4);
    return v;
}

// A layer of a binary head file.
struct HeadLayer {
    int kstp = 0, kper = 0, ncol = 0, nrow = 0, ilay = 0;
    float pertim = 0, totim = 0;
    std::string text;
    std::vector<float> h;  // column fastest
    float at(int col, int row = 1) const { return h[static_cast<std::size_t>((row - 1) * ncol + col - 1)]; }
};

inline std::vector<HeadLayer> read_heads(const fs::path& p) {
    std::vector<HeadLayer> out;
    Records r(p);
    while (r.more()) {
        const std::string head = r.next();
        HeadLayer l;
        l.kstp = item<std::int32_t>(head, 0);
        l.kper = item<std::int32_t>(head, 4);
        l.pertim = item<float>(head, 8);
        l.totim = item<float>(head, 12);
        l.text = head.substr(16, 16);
        l.ncol = item<std::int32_t>(head, 32);
        l.nrow = item<std::int32_t>(head, 36);
        l.ilay = item<std::int32_t>(head, 40);
        l.h = floats(r.next());
        out.push_back(std::move(l));
    }
    return out;
}

// One term of a full cell-by-cell budget file.
struct BudgetTerm {
    int kstp = 0, kper = 0, ncol = 0, nrow = 0, nlay = 0;
    std::string text;
    std::vector<float> q;
    float at(int col, int row = 1, int lay = 1) const {
        return q[static_cast<std::size_t>(((lay - 1) * nrow + row - 1) * ncol + col - 1)];
    }
};

inline std::vector<BudgetTerm> read_budget_file(const fs::path& p) {
    std::vector<BudgetTerm> out;
    Records r(p);
    while (r.more()) {
        const std::string head = r.next();
        BudgetTerm t;
        t.kstp = item<std::int32_t>(head, 0);
        t.kper = item<std::int32_t>(head, 4);
        t.text = head.substr(8, 16);
        t.ncol = item<std::int32_t>(head, 24);
        t.nrow = item<std::int32_t>(head, 28);
        t.nlay = item<std::int32_t>(head, 32);
        EXPECT_GT(t.nlay, 0) << "only full budget records are expected";
        t.q = floats(r.next());
        out.push_back(std::move(t));
    }
    return out;
}

inline const BudgetTerm* find_term(const std::vector<BudgetTerm>& terms, const std::string& text, int kstp,
                                   int kper) {
    for (const BudgetTerm& t : terms) {
        if (t.text.find(text) != std::string::npos && t.kstp == kstp && t.kper == kper) return &t;
    }
    return nullptr;
}

// ---- volumetric budget tables of the listing file --------------------------

// The rate column of one budget table, and the cumulative volumes beside it.
struct BudgetTable {
    int kstp = 0, kper = 0;
    std::map<std::string, double> in, out;  // rates by term name (trimmed)
    std::map<std::string, double> cum_in, cum_out;  // cumulative volumes
    double total_in = 0, total_out = 0, in_minus_out = 0;
    // Rate discrepancy in percent from the printed totals and difference.
    double discrepancy() const {
        const double avg = 0.5 * (total_in + total_out);
        return avg == 0.0 ? 0.0 : 100.0 * in_minus_out / avg;
    }
};

inline std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

inline std::vector<BudgetTable> read_budget_tables(const fs::path& listing) {
    std::vector<BudgetTable> out;
    std::istringstream in(read_file(listing));
    BudgetTable* t = nullptr;
    bool in_section = true;
    for (std::string line; std::getline(in, line);) {
        // A variable-density run prints a mass budget in the same layout.
        const std::string kSuffix = " BUDGET FOR ENTIRE MODEL AT END OF TIME STEP";
        const auto sfx = line.find(kSuffix);
        const bool title = sfx != std::string::npos && (line.find("VOLUMETRIC" + kSuffix) != std::string::npos ||
                                                        line.find("MASS" + kSuffix) != std::string::npos);
        if (title) {
            out.emplace_back();
            t = &out.back();
            std::sscanf(line.c_str() + sfx + kSuffix.size(), "%d IN STRESS PERIOD %d", &t->kstp, &t->kper);
            in_section = true;
            continue;
        }
        if (t == nullptr) continue;
        if (line.find("OUT:") != std::string::npos) in_section = false;
        const auto eq2 = line.rfind(" =");
        if (eq2 == std::string::npos || eq2 < 40) continue;
        const double rate = std::atof(line.c_str() + eq2 + 2);
        const std::string name = trim(line.substr(45, eq2 - 45));
        if (name == "TOTAL IN") {
            t->total_in = rate;
        } else if (name == "TOTAL OUT") {
            t->total_out = rate;
        } else if (name == "IN - OUT") {
            t->in_minus_out = rate;
        } else if (name.find("DISCREPANCY") != std::string::npos) {
            t = nullptr;
        } else if (!name.empty()) {
            (in_section ? t->in : t->out)[name] = rate;
            const auto eq1 = line.find(" =");
            if (eq1 != std::string::npos && eq1 < 40) {
                (in_section ? t->cum_in : t->cum_out)[trim(line.substr(0, eq1))] = std::atof(line.c_str() + eq1 + 2);
            }
        }
    }
    return out;
}

// The per-column input of a coupled case's unsaturated zone, a line per
// column: its area, land surface at 10 m, land use and 0.2 m root zone
// (area_svat.inp), its link to a cell (grv2svat.inp), infiltration,
// selections, drains, and the solute model's starting concentration 1 and
// clean rain and groundwater. FILES names them below the case folder.
struct ColumnFiles {
    std::map<std::string, std::string> files{{"vdx/solute_coliii.csv.inp", "6\nsvat,concentrations\n"},
                                             {"vdx/solute_bnd.csv.inp", "6\nsvat,conpr,congw\n"}};
    void add(int k, double area, int node, int land_use) {
        char b[256];
        std::snprintf(b, sizeof b, "%10d%10.1f%8.2f    0.00     1                     %d    0.20         1\n", k, area,
                      10.0, land_use);
        files["vdx/area_svat.inp"] += b;
        std::snprintf(b, sizeof b, "%10d  %10d%5d\n", node, k, 1);
        files["vdx/grv2svat.inp"] += b;
        std::snprintf(b, sizeof b, "%10d   0.100 -9999.0 -9999.0    -1.0 -9999.0\n", k);
        files["vdx/infi_svat.inp"] += b;
        const std::string n = std::to_string(k);
        files["vdx/sel_svat_csv.inp"] += n + "\n";
        files["vdx/DLdra_svat.inp"] += n + " 1 1 1 1 1 10 10 10 10 10\n";
        files["vdx/solute_coliii.csv.inp"] += n + ",0.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000\n";
        files["vdx/solute_bnd.csv.inp"] += n + ",0.000000,0.000000\n";
        files["vdx/dqsat_svat.inp"] += n + " 0.5000\n";
    }
};

}  // namespace modeltest
