#pragma once
// The salt balance that the solute model books for every soil column of a
// coupled run, read back from its daily files
// (vdx/dekanto/csv/svat_solbal_per_<unit>.csv; under mpiexec each process
// writes those of its own columns, with its own suffix). A column's salt
// closes when on every day what came in (amtp, aminru, ambtin) less what
// went out (amtr, amdrru, ambtou) is what it stored (amstorinc), so that
// amcreate is 0; the files hold five digits, so over a run the three sums
// close to a part in a thousand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model_case.hpp"

namespace saltbal {

namespace fs = std::filesystem;

// One day of a column (kg/m2).
struct Day {
    double in = 0.0, out = 0.0, stored = 0.0, created = 0.0;
    std::map<std::string, double> term;  // every column of the record by its name less the unit
};

// Every column's days, by unit number.
inline std::map<int, std::vector<Day>> column_days(const fs::path& dir) {
    std::map<int, std::vector<Day>> cols;
    const fs::path folder = dir / "vdx" / "dekanto" / "csv";
    if (!fs::exists(folder)) return cols;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        const std::string stem = "svat_solbal_per_";
        if (name.rfind(stem, 0) != 0) continue;
        const std::vector<std::string> lines = vesk_test::read_lines(e.path());
        if (lines.empty()) continue;
        std::vector<std::string> head;
        {
            std::stringstream in(lines[0]);
            for (std::string f; std::getline(in, f, ',');) head.push_back(f.substr(0, f.find('_')));
        }
        std::vector<Day>& days = cols[std::atoi(name.c_str() + stem.size())];
        for (std::size_t l = 1; l < lines.size(); ++l) {
            Day d;
            std::stringstream in(lines[l]);
            std::size_t i = 0;
            for (std::string f; std::getline(in, f, ',') && i < head.size(); ++i)
                if (i > 0) d.term[head[i]] = std::atof(f.c_str());
            d.in = d.term["amtp"] + d.term["aminru"] + d.term["ambtin"];
            d.out = d.term["amtr"] + d.term["amdrru"] + d.term["ambtou"];
            d.stored = d.term["amstorinc"];
            d.created = d.term["amcreate"];
            days.push_back(std::move(d));
        }
    }
    return cols;
}

// What a column booked over the run.
struct Run {
    double in = 0.0, out = 0.0, stored = 0.0, created = 0.0, worst_day = 0.0;
    double residual() const { return in - out - stored; }
};
inline Run run_of(const std::vector<Day>& days) {
    Run r;
    for (const Day& d : days) {
        r.in += d.in;
        r.out += d.out;
        r.stored += d.stored;
        r.created += d.created;
        r.worst_day = std::max(r.worst_day, std::fabs(d.created));
    }
    return r;
}

// Every column of the run keeps its salt: at most 1e-6 kg/m2 created on any
// day, and over the run in less out less stored within 0.1 % of in plus out
// (or within the files' digits, 1e-8 kg/m2 a day, where almost nothing
// moves). COLUMNS, when given, is how many columns must have booked.
inline void expect_salt_closes(const fs::path& dir, const std::string& what, std::size_t columns = 0) {
    const std::map<int, std::vector<Day>> cols = column_days(dir);
    ASSERT_FALSE(cols.empty()) << what << ": no salt balance in " << dir;
    if (columns > 0) { ASSERT_EQ(cols.size(), columns) << what; }
    for (const auto& [unit, days] : cols) {
        ASSERT_FALSE(days.empty()) << what << " column " << unit;
        for (std::size_t d = 0; d < days.size(); ++d)
            ASSERT_LE(std::fabs(days[d].created), 1e-6) << what << " column " << unit << " day " << d + 1;
        const Run r = run_of(days);
        EXPECT_LE(std::fabs(r.residual()),
                  std::max(1e-3 * (r.in + r.out), 1e-8 * static_cast<double>(days.size())))
            << what << " column " << unit << ": in " << r.in << ", out " << r.out << ", stored " << r.stored;
    }
}

}  // namespace saltbal
