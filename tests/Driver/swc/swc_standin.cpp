// Stand-in for the surface-water model: plays its side of the file protocol
// against a running veskflux in the same folder.
//
//   swc_standin FOLDER UNITS STEP...
//
// Each STEP is PHASE:YYYYMMDD:DAYS (phase D or A). Per step it writes the
// levels, fractions and salt files (the levels of step n are those of the
// file levels_<n>.kvx in the folder when there is one), then the signal
// under a temporary name renamed into place (the input is complete before
// the signal exists), waits for the answer signal, and checks that the
// signal was taken away, that the answer is an empty file and that the
// result file of the phase is complete when the answer appears: the header
// of the phase and UNITS lines in the fixed layout. Each result file is
// kept as result_<n>.kvx. After the last step it writes the finished file.
// Exit status 0 when every check held; 2 for bad arguments, 3 when no
// answer came within a minute, 4 for a failed check, 5 when the file
// host.status (written by the test once veskflux has ended) appears while
// an answer is awaited. A temporary answer name left from an earlier run is
// put in place first: the other side has to replace it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

[[noreturn]] void fail(int status, const std::string& why) {
    std::fprintf(stderr, "stand-in: %s\n", why.c_str());
    std::exit(status);
}

void write_now(const std::string& name, const std::string& text) {
    std::ofstream(g_dir / name, std::ios::binary) << text;
}

// Written under another name and renamed, so the reader never sees half.
void write_complete(const std::string& name, const std::string& text) {
    write_now(name + ".part", text);
    fs::rename(g_dir / (name + ".part"), g_dir / name);
}

std::vector<std::string> lines_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct Step {
    char phase = 'D';
    std::string date;
    std::string days;
};

Step parse_step(const std::string& arg) {
    const std::size_t a = arg.find(':');
    const std::size_t b = arg.find(':', a + 1);
    if (a != 1 || b == std::string::npos) fail(2, "bad step " + arg);
    return {arg[0], arg.substr(2, b - 2), arg.substr(b + 1)};
}

// A data line: the id in 10 columns, then N fields of a comma and 12 columns.
bool layout_ok(const std::string& line, int fields) {
    if (line.size() != static_cast<std::size_t>(10 + 13 * fields)) return false;
    for (int k = 0; k < fields; ++k) {
        if (line[static_cast<std::size_t>(10 + 13 * k)] != ',') return false;
        const std::string f = line.substr(static_cast<std::size_t>(11 + 13 * k), 12);
        if (f.find('E') == std::string::npos) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) fail(2, "usage: swc_standin FOLDER UNITS STEP...");
    g_dir = argv[1];
    const int units = std::stoi(argv[2]);
    std::vector<Step> steps;
    for (int i = 3; i < argc; ++i) steps.push_back(parse_step(argv[i]));

    write_now("sig.outtmp", "left from an earlier run\n");

    int n = 0;
    for (const Step& s : steps) {
        ++n;
        const fs::path own_levels = g_dir / ("levels_" + std::to_string(n) + ".kvx");
        if (fs::exists(own_levels)) {
            std::ifstream in(own_levels, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            write_complete("levels.kvx", text.str());
        } else {
            write_complete("levels.kvx", "lsw,pv,level\n5,0,3.5\n6,0,4.0\n6,7,2.5\n");
        }
        write_complete("fractions.kvx", "lsw,fraction\n5,0.25\n6,0.5\n");
        write_complete("salt.kvx", "lsw,salt\n5,1500\n6,1000\n");
        write_complete("sig.in", std::string(1, s.phase) + " " + s.date + " " + s.days + "\n");

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(g_dir / "sig.out")) {
            if (std::chrono::steady_clock::now() > deadline) fail(3, "no answer to step " + std::to_string(n));
            if (fs::exists(g_dir / "host.status")) fail(5, "veskflux ended without answering step " + std::to_string(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fs::exists(g_dir / "sig.in")) fail(4, "the signal of step " + std::to_string(n) + " was not taken away");
        if (fs::file_size(g_dir / "sig.out") != 0) fail(4, "the answer is not empty");
        if (fs::exists(g_dir / "sig.outtmp")) fail(4, "the temporary answer name is still there");

        const bool demand = s.phase == 'D' || s.phase == 'd';
        const std::vector<std::string> res = lines_of(g_dir / (demand ? "demand.kvx" : "answer.kvx"));
        const std::string header = demand ? " ixLSW,cufldr,cuflif,cufldr2,cuflif2,cuflroff,cuflron,cuflsp,cuNaCl,cuNaCl2"
                                          : " ixLSW,cufldr,cuflif,cufldr2,cuflif2,cuflroff,cuflron,cuNaCl,cuNaCl2";
        if (res.empty() || res[0] != header) fail(4, "step " + std::to_string(n) + ": header missing or wrong");
        if (res.size() != static_cast<std::size_t>(units) + 1) {
            fail(4, "step " + std::to_string(n) + ": " + std::to_string(res.size() - 1) + " unit lines instead of " +
                        std::to_string(units));
        }
        for (std::size_t k = 1; k < res.size(); ++k) {
            if (!layout_ok(res[k], demand ? 9 : 8)) fail(4, "step " + std::to_string(n) + ": bad line " + res[k]);
        }
        fs::copy_file(g_dir / (demand ? "demand.kvx" : "answer.kvx"), g_dir / ("result_" + std::to_string(n) + ".kvx"),
                      fs::copy_options::overwrite_existing);
        fs::remove(g_dir / "sig.out");
    }
    write_now("finished", "");
    return 0;
}
