#pragma once
// Opening a file on a unit from a short list of option words, e.g.
// "OLD,FORMATTED,SEQUENTIAL,SHARED" or "REPLACE,UNFORMATTED,DIRECT".
//
// Words (blank or comma separated, any case; the last word of a group wins,
// flags stay on once given; unknown and over-long words are ignored):
//   status          NEW | OLD | UNKNOWN              (default UNKNOWN)
//   form            FORMATTED | UNFORMATTED          (default FORMATTED)
//   access          SEQUENTIAL | APPEND | DIRECT     (default SEQUENTIAL)
//   carriage ctrl   LIST | NONE | FORTRAN            (default LIST, NONE when unformatted)
//   flags           REPLACE (delete an existing file first), READONLY, SHARED
//   per-process     MPI | NOMPI: the first of the two decides; without either
//                   the name is made per-process for NEW or REPLACE.
// Share and deny modes are accepted and ignored on this platform.
#include <string_view>

#include "fio_units.hpp"

// Opens FNAME on unit IU. RECL (bytes) counts for DIRECT access only; for an
// unformatted direct file it is rounded down to a multiple of 4. Returns 0, or
// the file layer's positive error number of the failed open; prints nothing.
// A failure while deleting the file for REPLACE stops the run (status 2).
int OSD_OPEN2(int IU, int RECL, std::string_view FNAME, std::string_view OPTIONS);

namespace osd_detail {

// What a list of option words asks for, before the name is made per-process.
struct OpenRequest {
    fio::OpenSpec spec;
    bool replace = false;
    bool per_process = false;
};

// The option words of OPTIONS turned into an open request; RECL as OSD_OPEN2.
OpenRequest parse_open_options(std::string_view OPTIONS, int RECL);

}  // namespace osd_detail
