#pragma once
// What the fuzz targets that run a model share: the check that keeps the
// damaged file's names inside the scratch folder and the clock that never
// waits.
#include <cctype>
#include <string_view>

#include "vesk_clock.hpp"
#include "vesk_stop.hpp"

namespace fuzz {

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
