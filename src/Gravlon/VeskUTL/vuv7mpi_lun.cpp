// Files that the processes of a parallel run first open under one shared
// name and then reopen each under its own name.
#include <algorithm>
#include <string>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_stop.hpp"
#include "vuv7mpiutl.hpp"
#include "text_fields.hpp"

namespace {

using namespace PKSMPI_ZOR;

std::string upper(std::string s) {
    UPCASE(s);
    return s;
}

}  // namespace

void VUV7MPISTORELUN(int IU, int& NC, std::string& FNAME, const std::string& FORM, const std::string& ACCESS,
                     const std::string& STATUS, const std::string& ACTION, std::string& OPTION) {
    if (MPIPAR != 2) return;
    if (OPTION.find("MPPLOC") != std::string::npos) {
        std::string name = FNAME.substr(0, static_cast<std::size_t>(std::max(NC, 0)));
        int nc = NC;
        VUV7MPIFNAME(name, nc);
        if (fio::exists(name)) {
            FNAME = name;
            NC = nc;
        } else {
            vuv7mpi_stop::every_process("Warning, ignoring MPPLOC for " +
                                  FNAME.substr(0, static_cast<std::size_t>(std::max(NC, 0))));
            const std::size_t p = OPTION.find('(');
            if (p != std::string::npos) std::fill(OPTION.begin() + static_cast<std::ptrdiff_t>(p), OPTION.end(), ' ');
        }
    }
    // The table has a fixed capacity; a run that opens more such files is
    // stopped rather than losing one silently.
    if (static_cast<int>(LUNTAB.size()) >= MXLUN) {
        vuv7mpi_stop::console(fio::list_record({"STOP. more than", MXLUN, "per-process files."}));
        vuv7mpi_stop::error(" ");
    }
    LUNTAB.push_back({IU, NC, FNAME, FORM, upper(ACCESS), STATUS, ACTION, OPTION});
}

void VUV7MPICHKREAD(int IU, const std::string& TEXT, bool& FOUND) {
    FOUND = false;
    if (MPIPAR != 2) return;
    const std::string t = text_fields::rtrim(TEXT);
    for (const LunEntry& e : LUNTAB) {
        if (e.IU == IU && e.OPTION.find(t) != std::string::npos) {
            FOUND = true;
            return;
        }
    }
}

void VUV7MPIAPPENDDATA(int IU, int IOUT) {
    if (MPIPAR != 2) return;
    const auto it = std::find_if(LUNTAB.begin(), LUNTAB.end(), [&](const LunEntry& e) { return e.IU == IU; });
    if (it == LUNTAB.end()) return;
    const LunEntry e = *it;
    if (MYRANK != 0) fio::close(IU);
    VUV7MPIWRPBARRIER();
    if (MYRANK == 0) fio::close(IU, true);
    std::string name = text_fields::rtrim(e.FNAME.substr(0, static_cast<std::size_t>(std::max(e.NC, 0))));
    int nc = static_cast<int>(name.size());
    VUV7MPIFNAME(name, nc);
    const std::string action = upper(text_fields::rtrim(e.ACTION));
    const std::string words = text_fields::rtrim(e.FORM) + " " + text_fields::rtrim(e.ACCESS) + " " + text_fields::rtrim(e.STATUS) +
                              (action == "READ" ? " READONLY" : "") + " NOMPI";
    if (OSD_OPEN2(IU, 0, name, words) != 0) {
        const std::string block[] = {
            "",
            " *** ERROR OPENING FILE \"" + name + "\" ON UNIT " + fio::format_string(fio::cached_format("(I5)"), {IU}),
            "       SPECIFIED FILE STATUS: " + e.STATUS,
            "       SPECIFIED FILE FORMAT: " + e.FORM,
            "       SPECIFIED FILE ACCESS: " + e.ACCESS,
            "       SPECIFIED FILE ACTION: " + e.ACTION,
            "  -- STOP EXECUTION (vuv7mpiappenddata)",
        };
        // To the listing when there is one: the stop shows the report on
        // the console from there, so it is printed once.
        for (const std::string& l : block) vuv7mpiutl::listing_line(IOUT > 0 ? IOUT : 0, l);
        vuv7mpi_stop::error(" ");
    }
}
