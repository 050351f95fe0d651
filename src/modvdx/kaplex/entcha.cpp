/*
 * Prompts on unit 6 and reads one answer from unit 5, stopping the run through VeskStop at end of
 * input or at a second failed read.
 */
#include <string>

#include "fio_units.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"
#include "vesk_stop.hpp"

void ENTCHA(std::string_view QUEST, std::string& X) {
    // The cut to 50 keeps the padding count on the next line from going below zero.
    std::string q(kaplex::trimmed(QUEST).substr(0, 50));
    q = std::string(50 - q.size(), ' ') + q + ": ";
    bool failed_before = false;
    for (;;) {
        fio::Unit& out = fio::unit(6);
        out.write_text(q);
        // The prompt has no line end, so it is flushed before the read waits.
        out.flush();
        std::string line;
        const int ios = fio::unit(5).read_record(line);
        if (ios == 0) {
            X = line;
            return;
        }
        // End of input stops at once; another read error earns one more try after the hint.
        if (ios == fio::IOS_EOF) throw vesk::VeskStop(1, " End_Of_File detected ; program STOP");
        // A console that fails again would be asked for ever.
        if (failed_before) throw vesk::VeskStop(1, " Console input cannot be read ; program STOP");
        failed_before = true;
        kaplex::screen_line("");
        kaplex::screen_line(" Enter a CHARACTER string !!");
        kaplex::screen_line(" Use <CTRL> Z  to STOP (<Command>. on Mac)");
        kaplex::screen_line("");
    }
}
