#pragma once
// A scratch folder made current (the library writes its temporary files in
// the current folder), the library's module data as at the start of a run,
// and no console input, so that the waits of the fatal stop go on at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"
#include "vesk_test_support.hpp"

namespace kaplex_test {

using vesk_test::run_captured;
using vesk_test::StopOutcome;

// The lines of text joined with a line end of choice.
inline std::string joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string s;
    for (const std::string& l : lines) s += l + end;
    return s;
}

// The lines of console output.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t b = 0;
    while (b < text.size()) {
        const std::size_t e = text.find('\n', b);
        out.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    return out;
}

inline bool has_line(const std::string& text, const std::string& line) {
    for (const std::string& l : lines_of(text))
        if (l == line) return true;
    return false;
}

class KaplexTest : public ::testing::Test, public vesk_test::ScratchDir {
protected:
    KaplexTest() : ScratchDir("kaplex"), here_(dir()) { fresh_library(); }
    ~KaplexTest() override {
        // Files are opened under names relative to the scratch folder, which
        // is current only until the members go.
        forget_swap_arrays();
        fresh_library();
    }

    static void forget_swap_arrays() {
        for (auto& a : kaplex::swaparrays())
            if (!a.name.empty()) fio::close(a.unit);
        kaplex::swaparrays() = {};
    }
    // As at the start of a run: every unit closed as the end of a run
    // would close them, the library's module data fresh.
    static void fresh_library() {
        for (int u = 7; u < 10000; ++u) {
            const fio::Unit* unit = fio::find_unit(u);
            if (unit != nullptr && !unit->is_console()) fio::close(u);
        }
        kaplex::engine() = kaplex::EngineState{};
        kaplex::errstate() = kaplex::ErrState{};
    }

    // Makes NAME the active data file as the crop readers do; returns the
    // temporary file's unit.
    int init(const std::string& name, int log_unit = 0) {
        const int u = GETUN2(10, 90, 2);
        RDINIT(u, log_unit, name);
        return u;
    }

private:
    vesk_test::CurrentDir here_;
    vesk_test::StdinSwap no_console_;
};

}  // namespace kaplex_test
