#pragma once
// Where the arrays of the translated model files came from in the run file:
// a reader of a translated file that refuses an array's values names the
// run file's line that gave them (and the raster as the user wrote it),
// not the translated file the user never wrote.
#include <map>
#include <optional>
#include <string>

namespace rf2gv_origin {

struct Origin {
    std::string runfile;  // the run file as given
    int line = 0;         // its line of the entry
    std::string source;   // the raster (or other file) as the entry wrote it
};

// Notes that record RECORD of the translated file FILE (the name its unit
// was opened with) came from ORIGIN.
void note(const std::string& file, long long record, const Origin& origin);

// The origin of record RECORD of the file open as FILE; none for files the
// translator did not write.
std::optional<Origin> of(const std::string& file, long long record);

// Forgets every origin (a new translation begins).
void clear();

}  // namespace rf2gv_origin
