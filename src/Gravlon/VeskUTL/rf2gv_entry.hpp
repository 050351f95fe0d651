#pragma once
// The checks of the entry lines of a run file's module and package blocks:
// a line refused where it stands, naming its value as written, and the
// layers a module's block must give.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rf2gv_zor.hpp"

namespace ZOR_RF2GV {

// The items of a run-file line as list-directed input separates them:
// blanks and commas, a quoted item kept whole; nothing between two commas is
// an item too (a null value).
std::vector<std::string> run_file_items(const std::string& line);

// A number of a message as the user writes it (%g).
std::string run_file_number(double v);

// The leading items of the entry LINE (LEADING of them, the first the
// layer when LAYER_FIRST, then factor and addition) did not read: the run
// stops naming the first that does not, or the one that is missing.
void refuse_leading_items(const std::string& line, int leading, bool layer_first, int IKIND, int J);

// The checks of the parsed line E of an active module or package: NEED
// items, a factor and an addition the model's single-precision numbers
// hold, a constant that is such a number (an integer for boundary codes),
// and a value word that is no number naming a file of values (FILES_TYPED:
// a raster, point or line file; a segment file may have any name).
void check_entry(const std::string& line, std::size_t need, bool files_typed, int IKIND, int J, const Entry& e);

// The lines of a module block that gave each layer of each topic: a second
// line for a layer of a per-layer module would replace the first, and most
// likely stands where another layer was meant. Refused naming both lines.
class ModuleLayers {
public:
    void take(int J, int topic, int ilay, int line);

private:
    std::map<std::pair<int, int>, int> at_;
};

// After the last stress period: every layer the flow model's files take a
// line for is given by the block of its active module (boundaries, starting
// heads, transmissivities, resistances, storage of a transient model, tops
// and bottoms, conductivities); the refusal names the block's line.
void check_layers_given();

// ---- stress-period headings (rf2gv_periods.cpp) ------------------------------

// A LINE that did not read as a stress-period heading but stands where the
// heading of period KPER belongs (three to five items, the first KPER, the
// third a date or a name, not a number of an entry line, none a key in
// brackets): the run stops naming the item that does not read, the length
// of the period say, or the save switch it lacks.
void refuse_broken_heading(const std::string& line, int kper);

// The date of transient stress period KPER: a calendar date yyyymmdd,
// optionally followed by the time hhmmss, later than LAST, the date of the
// dated transient period LAST_PER before it (none when LAST_PER is 0); both
// are then this period's. A later period than the FIRST transient one may
// give a name that does not begin with a digit instead, which is left alone.
void check_period_date(const std::string& cdate, int kper, std::string& last, int& last_per, bool first);

// After the last stress period: the rest of the run file holds the heading
// of period NPER + 1, whose blocks would go unread. A warning, not a stop:
// a run file may keep periods for a longer run.
void warn_periods_beyond();

}  // namespace ZOR_RF2GV
