#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"
#include "kaplex_range.hpp"

namespace kaplex {

namespace {

void reader_line(const std::string& text) {
    const ErrState& s = errstate();
    if (s.toscr) screen_line(text);
    if (s.tolog) log_line(s.logunit, text);
}

template <class T>
void check_values(std::string_view who, std::string_view XNAME, const T* x, int n, T xmin, T xmax, T missing,
                  bool scalar, std::string (*edit)(T)) {
    for (int i = 0; i < n; ++i) {
        // Bounds in the wrong order only show once a value is there to test.
        if (xmax < xmin) range_not_valid(who, reader_name(XNAME));
        const T v = x[i];
        if (xmin <= v && v <= xmax) continue;
        if (v == missing) continue;
        range_error(who, reader_name(XNAME), scalar ? 0 : i + 1, edit(v), edit(xmin), edit(xmax));
    }
}

std::string edit_int(int v) { return iw(v, 8); }
std::string edit_double(double v) { return gw(v, 12, 5); }

// A program reads many data files with the same keys: say which one.
void data_file_line() {
    const EngineState& e = engine();
    if (e.active && !e.datfil.empty()) reader_line(std::string(18, ' ') + "in data file " + e.datfil);
}

}  // namespace

std::string reader_name(std::string_view XNAME) { return std::string(trimmed(XNAME.substr(0, NAMLEN))); }

void range_not_valid(std::string_view who, const std::string& name) {
    reader_line(" ERROR in " + std::string(who) + ": Range not valid of identifier '" + name + "'");
    data_file_line();
    FATALERR(" ", " ");
}

void range_error(std::string_view who, const std::string& name, int index, const std::string& value,
                 const std::string& xmin, const std::string& xmax) {
    const std::string id = index == 0 ? name : name + "(" + iw(index, 3) + ")";
    reader_line(" ERROR in " + std::string(who) + ": Range error of identifier '" + id + "',");
    reader_line(std::string(18, ' ') + "value =" + value + ", range = [" + xmin + "," + xmax + "]");
    data_file_line();
    FATALERR(" ", " ");
}

void check_range(std::string_view who, std::string_view XNAME, const int* x, int n, int xmin, int xmax, int missing,
                 bool scalar) {
    check_values<int>(who, XNAME, x, n, xmin, xmax, missing, scalar, edit_int);
}

void check_range(std::string_view who, std::string_view XNAME, const double* x, int n, double xmin, double xmax,
                 double missing, bool scalar) {
    check_values<double>(who, XNAME, x, n, xmin, xmax, missing, scalar, edit_double);
}

}  // namespace kaplex
