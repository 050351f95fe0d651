#pragma once
// What the targets that start from a whole model share: the model's command
// line, the copy of its folder into the scratch folder, the guard against
// names that leave the scratch folder, and a clock under which no wait for
// another program's file can last.
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vesk_clock.hpp"
#include "vesk_stop.hpp"

namespace fuzz {

// The program's name and the blank-separated words of ARGS.
inline std::vector<std::string> command_line(const char* args) {
    std::vector<std::string> out{"veskflux"};
    std::istringstream words(args);
    for (std::string w; words >> w;) out.push_back(w);
    return out;
}

// Copies the model's files and subfolders into the current folder, once.
inline void copy_model_once(const char* model) {
    static const bool done = [model] {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(model, ec))
            fs::copy(e.path(), e.path().filename(), fs::copy_options::overwrite_existing | fs::copy_options::recursive,
                     ec);
        return true;
    }();
    (void)done;
}

// Every name the damaged file gives must stay inside the scratch folder: a
// name that starts at the root or climbs out of the folder could read a
// device or write anywhere on the machine, which no run of a model in its
// own folder does. Names into a subfolder ("db/", ".\\ibound.vgf") are what
// the inputs hold, so a separator after a name's character or a dot passes,
// and so does the one that starts the value of a components file's "-wd".
inline bool stays_inside(std::string_view text) {
    if (text.find("..") != std::string_view::npos) return false;
    for (std::size_t i = text.find_first_of("/\\"); i != std::string_view::npos; i = text.find_first_of("/\\", i + 1)) {
        const unsigned char before = i == 0 ? ' ' : static_cast<unsigned char>(text[i - 1]);
        if (std::isalnum(before) || before == '_' || before == '-' || before == '.') continue;
        // A components file's "-wd /vdx" continues the model's folder.
        std::size_t b = i;
        while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
        if (b < i && b >= 3 && text.substr(b - 3, 3) == "-wd") continue;
        return false;
    }
    return true;
}

// A raster or file that another program is still to write is waited for
// without end; inside the fuzzer no other program writes, so the first
// sleep of such a wait ends the run as a refusal would.
class NoWaitClock final : public vesk::Clock {
public:
    double now_seconds() override { return 0.0; }
    void sleep_seconds(double) override { throw vesk::VeskStop(1, "a wait for a file no program writes"); }
};

}  // namespace fuzz
