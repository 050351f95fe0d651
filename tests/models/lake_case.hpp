#pragma once
// The lake tables of a listing file, read back for the lake cases.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace lakecase {

// The rows of one lake table of the listing ("LAKE  STAGE  VOLUME ..." or
// "... SURFACE AREA ..."), step by step: the numbers after the lake number.
// A column that a steady period leaves out ("N/A (SS)") reads as 0.
inline std::vector<std::vector<double>> lake_rows(const std::string& lst, const std::string& heading, int lake) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(lst);
    bool after = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find(heading) != std::string::npos) {
            after = true;
            continue;
        }
        if (!after) continue;
        std::istringstream f(line);
        int l = 0;
        if (!(f >> l)) continue;
        if (l != lake) continue;
        std::vector<double> v;
        std::string word;
        while (f >> word) {
            if (word != "(SS)") v.push_back(std::atof(word.c_str()));
        }
        rows.push_back(v);
        after = false;
    }
    return rows;
}

// Stage, volume, volume change, precipitation, evaporation, runoff (with the
// unsaturated zone: specified, computed and total runoff).
inline std::vector<std::vector<double>> stage_rows(const std::string& lst, int lake) {
    return lake_rows(lst, " LAKE    STAGE         VOLUME", lake);
}

// Connected-lake influx, surface area, stage change of the step and since
// the start, percent discrepancy.
inline std::vector<std::vector<double>> influx_rows(const std::string& lst, int lake) {
    return lake_rows(lst, " LAKE    INFLUX      SURFACE AREA", lake);
}

// Ground water in and out, surface water in and out, water use (and the
// unsaturated zone's infiltration) of a lake's budget, step by step.
inline std::vector<std::vector<double>> lake_flow_rows(const std::string& lst, int lake) {
    return lake_rows(lst, " LAKE    INFLOW     OUTFLOW      INFLOW     OUTFLOW       USE", lake);
}

}  // namespace lakecase
