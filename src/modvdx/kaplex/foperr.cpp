/*
 * Lists the arguments of a failed FOPENG on the console and stops the run. The caller has already
 * written the reason, so this adds just the details.
 */
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

void FOPERR(int IUNIT, std::string_view FILNAM, std::string_view STATUS, std::string_view TYPE, int IRECL,
            std::string_view PRIV, int IOS) {
    using kaplex::screen_line;
    std::string name(kaplex::trimmed(FILNAM));
    if (name.empty()) name = " ";
    screen_line("");
    screen_line(" Arguments of the CALL to FOPENG leading to this error:");
    screen_line("   Unit             = " + kaplex::iw(IUNIT, 5));
    screen_line("   File name        =    " + name);
    screen_line("   File status      =    " + std::string(STATUS));
    screen_line("   File type        =    " + std::string(TYPE));
    screen_line("   Record length    = " + kaplex::iw(IRECL, 4));
    screen_line("   Delete privilege =    " + std::string(PRIV));
    // A status of 0 means that no open had failed, so the line is left out.
    if (IOS != 0) screen_line("   IOSTAT           = " + kaplex::iw(IOS, 6) + " <-- system I/O status code");
    // Blank texts make FATALERR print its general closing line without a routine name.
    FATALERR(" ", " ");
}
