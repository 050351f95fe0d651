#pragma once
// Input files of the unsaturated zone's folder that several coupled cases
// share, each as name and text so that a case can add them to its own files
// (and replace or spoil one afterwards): the post-processor's switches and
// output compartments, and the crop model's input.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "model_case.hpp"

namespace uzinputs {

using Files = std::map<std::string, std::string>;

// The post-processor's input: its switches (para_post.inp) and the depths
// (m) of its output compartments (comp_post.csv).
inline Files post_input(const std::string& para_post, const std::vector<float>& comps) {
    std::string comp = "nr,dz\n";
    for (std::size_t k = 0; k < comps.size(); ++k) {
        char b[64];
        std::snprintf(b, sizeof b, "%zu,%.4f\n", k + 1, comps[k]);
        comp += b;
    }
    return {{"para_post.inp", para_post}, {"comp_post.csv", comp}};
}

// Output compartments that are the nodes of a soil profile (thicknesses in
// cm, the last node, below the profile, left out).
inline std::vector<float> node_compartments(const std::vector<float>& dzcm) {
    std::vector<float> comps;
    for (std::size_t j = 0; j + 1 < dzcm.size(); ++j) comps.push_back(0.01f * dzcm[j]);
    return comps;
}

// A crop file of the crop cases (tests/models/crop).
inline std::string crop_file(const std::string& name) {
    const std::string text = modeltest::read_file(modeltest::cases_dir() / "crop" / name);
    EXPECT_FALSE(text.empty()) << name;
    return text;
}

// hcrit_svat.inp records of the test database's soil (code ABC) for
// vegetation types 1 to nvg.
inline std::string crop_hcrit(int nvg) {
    std::string t;
    for (int vg = 1; vg <= nvg; ++vg) {
        char b[96];
        std::snprintf(b, sizeof b, "       ABC%10d%10.1f%10.1f%10.1f%10.1f%10.1f\n", vg, -90.0, -95.0, -80.0, -70.0,
                      -60.0);
        t += b;
    }
    return t;
}

// The crop model's input for vegetation types 1 to nvg (at most 4): type 1
// is table vegetation, 2 a crop by fixed tables, 3 an arable crop whose field
// work is simulated, 4 grassland, with their crop files and crop periods
// after the days of a short run; the critical heads of every type.
inline Files crop_input(int nvg) {
    static const char* const rows[] = {"2 'fixed.crp' 100.0 300.0 1 1\n", "3 'arable.crp' 100.0 300.0 2 2\n",
                                       "4 'grass.crp' 100.0 300.0 3 1\n"};
    static const char* const crops[] = {"fixed.crp", "arable.crp", "grass.crp"};
    Files f;
    std::string vg2crp;
    for (int vg = 2; vg <= nvg && vg <= 4; ++vg) {
        vg2crp += rows[vg - 2];
        f[crops[vg - 2]] = crop_file(crops[vg - 2]);
    }
    f["vg2crp_svat.inp"] = vg2crp;
    f["hcrit_svat.inp"] = crop_hcrit(nvg);
    return f;
}

}  // namespace uzinputs
