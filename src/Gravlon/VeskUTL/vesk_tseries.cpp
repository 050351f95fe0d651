// Measurement time series: reading the measurement point files and writing
// the computed heads at their points as series files (the end of a
// transient simulation merges them in vesk_tseries_merge.cpp).
#include "vesk_tseries.hpp"
#include "vesk_tseries_internal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_records.hpp"
#include "fio_units.hpp"
#include "tsvar.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpi_part.hpp"
#include "vesk_int.hpp"

std::string TSERIE_LOCFILE(const std::string& folder, int file, const std::string& id);
std::string TSERIE_POINTFILE(const std::string& folder, const std::string& vpfname);

namespace ts_detail {

bool ts_is_true(int v) { return (v & 1) != 0; }
std::string ts_trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}
void ts_say(const std::string& text) { VESK_UTL::VESK_UTL_PRINTTEXT(text, 0); }
[[noreturn]] void ts_error(const std::string& text) {
    VESK_UTL::VESK_UTL_PRINTTEXT(text, 2);
    throw std::logic_error("not reached");  // the error type stops the run
}
int ts_nfiles() { return std::min<int>(std::abs(TSVAR::IIPF), static_cast<int>(TSVAR::TS.size())); }
// One record of unit iu; a missing record is a fatal read error of the file.
std::string ts_read_line(int iu) {
    std::string line;
    if (const int ios = fio::unit(iu).read_record(line); ios != 0) fio::fatal(iu, ios);
    return line;
}
void ts_write(int iu, const std::string& text) {
    if (const int ios = fio::unit(iu).write_record(text); ios != 0) fio::fatal(iu, ios);
}
std::string ts_fmt(const char* format, const std::vector<fio::FValue>& values) {
    return fio::format_string(fio::cached_format(format), values);
}
std::string ts_suffix() {
    std::string s(3, ' ');
    VUV7MPIPARTSTR(s);
    return ts_trim(s);
}
// The folder part of FNAME, its separator included ("" without one).
std::string ts_dir(const std::string& fname) {
    std::string d = ts_trim(fname);
    const std::size_t cut = d.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : d.substr(0, cut + 1);
}
std::string ts_collect_name(const std::string& folder) {
    std::string name = folder + "/timeseries_collect" + ts_suffix() + ".txt";
    VESK_UTL::VESK_UTL_SWAPSLASH(name);
    return name;
}

}  // namespace ts_detail

using namespace ts_detail;

namespace {

using TSVAR::TSFILE;
using TSVAR::TSPOINT;

// The header of a steady-state point file is written once per simulation,
// however many steady periods end.
bool ts_steady_header_done = false;





std::string ts_type_name(int type) {
    if (type == 1) return "X,Y,Layer,Measure,Weight";
    if (type == 2 || type == 3) return "X,Y,Layer,IDentification,Weight";
    return "";
}




std::string ts_g(double v) { return ts_trim(VESK_UTL::VESK_UTL_DTOS(v, "G", 7)); }
std::string ts_f(double v, int ndec) { return ts_trim(VESK_UTL::VESK_UTL_DTOS(v, "F", ndec)); }
std::string ts_i(int v) { return ts_trim(VESK_UTL::VESK_UTL_ITOS(v)); }

// An integer of the first item of a header line (NUL and CR blanked first).
int ts_header_int(int iu) {
    std::string line = ts_read_line(iu);
    if (line.size() > 256) line.resize(256);
    VESK_UTL::VESK_UTL_STRING(line);
    int v = 0;
    fio::StringRecordSource src(line);
    if (const int ios = fio::read_list(src, {&v}); ios != 0) fio::fatal(iu, ios);
    return v;
}

// The name of column c (1-based), empty for 0 or a column the file lacks.
std::string ts_column(const std::vector<std::string>& names, int c) {
    if (c < 1 || c > static_cast<int>(names.size())) return "";
    return names[static_cast<std::size_t>(c - 1)];
}

// Fields of a point line. Blank-separated: the first n list-directed items
// (false when there are fewer). Comma-separated: cut at the commas, the last
// field taking the rest of the line; an empty field is reported and read as
// blank.
bool ts_split(const std::string& line, int n, int irec, std::vector<std::string>& fields) {
    fields.assign(static_cast<std::size_t>(std::max(n, 0)), std::string());
    if (n <= 0) return true;
    if (line.find(',') == std::string::npos) {
        std::vector<fio::FTarget> targets;
        for (std::string& f : fields) targets.emplace_back(&f);
        return fio::read_list(line, targets) == 0;
    }
    std::size_t pos = 0;
    for (int j = 1; j <= n; ++j) {
        std::string field;
        if (j < n) {
            const std::size_t comma = line.find(',', pos);
            if (comma != std::string::npos) {
                field = line.substr(pos, comma - pos);
                pos = comma + 1;
            }
        } else if (pos < line.size()) {
            field = line.substr(pos);
        }
        if (ts_trim(field).empty()) {
            ts_say("");
            ts_say(ts_fmt("('STOP ERROR READING VPF FILE AT LINE ',I10,' ITEM ',I10)", {irec, j}));
            ts_say(line);
            ts_say("");
        }
        fields[static_cast<std::size_t>(j - 1)] = field;
    }
    return true;
}

// The first list-directed item of a field's first 52 characters.
template <class T>
bool ts_item(const std::string& field, T& v) {
    return fio::read_list(field.substr(0, std::min<std::size_t>(field.size(), 52)), {&v}) == 0;
}

// The message names the point file and the field as written, too.
[[noreturn]] void ts_missing(const std::string& what, int irec, const TSFILE& t, const std::string& field) {
    ts_error("Missing proper column expressing the " + what + " in timeserie VPF (record:" + std::to_string(irec) +
             ") of " + ts_trim(t.VPFNAME) + ": \"" + ts_trim(field) + "\"");
}

// The header of one measurement file; the file stays open at its first point line.
void ts_read_header(TSFILE& t, bool LPEST, bool LSS) {
    ts_say("");
    ts_say("Reading VPF for saving TIMESERIES");
    ts_say(" Reading:  " + ts_trim(t.VPFNAME));
    ts_say(" VPF-type: (" + std::to_string(t.VPFTYPE) + ") " + ts_type_name(t.VPFTYPE));
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, t.VPFNAME, "R");
    t.IUVPF = iu;
    if (iu < 1) {
        ts_say("Can not open " + ts_trim(t.VPFNAME));
        ts_error("Could it be that this files has been double defined?");
    }
    t.NROWVPF = ts_header_int(iu);
    t.NCOLVPF = ts_header_int(iu);
    const int ncol = t.NCOLVPF;
    if (t.IMCOL > ncol) t.IMCOL = 0;
    t.IMCOL = std::abs(t.IMCOL);
    if (t.IVCOL > ncol) t.IVCOL = 0;
    if (t.IDCOL > ncol) t.IDCOL = 0;
    ts_say("");
    ts_say("Read NLINES:      " + std::to_string(t.NROWVPF));
    ts_say("Read NATTRIBUTES: " + std::to_string(ncol));
    // Each attribute name and each point is a record of its own: counts the
    // rest of the file cannot hold are refused before they size anything.
    if (fio::count_beyond_file(iu, ncol))
        ts_error("NATTRIBUTES (" + std::to_string(ncol) + ") exceeds what the file can hold: " + ts_trim(t.VPFNAME));
    if (fio::count_beyond_file(iu, static_cast<long long>(std::max(ncol, 0)) + std::max(t.NROWVPF, 0)))
        ts_error("NLINES (" + std::to_string(t.NROWVPF) + ") exceeds what the file can hold: " + ts_trim(t.VPFNAME));

    std::vector<std::string> names(static_cast<std::size_t>(std::max(ncol, 0)));
    for (std::string& name : names) {
        fio::UnitRecordSource src(iu);
        if (const int ios = fio::read_list(src, {&name}); ios != 0) fio::fatal(iu, ios);
        if (name.size() > 50) name.resize(50);
    }
    {
        fio::UnitRecordSource src(iu);
        std::string ext;
        if (const int ios = fio::read_list(src, {&t.IEXT, &ext}); ios != 0) fio::fatal(iu, ios);
        t.EXT = ext.substr(0, std::min<std::size_t>(ext.size(), 5));
    }
    if (LSS) t.IEXT = 0;

    if (t.IXCOL > ncol) ts_error("Column for X-Coordinate exceeds total number of columns");
    ts_say("X-Coordinate: " + ts_column(names, t.IXCOL));
    if (t.IYCOL > ncol) ts_error("Column for Y-Coordinate exceeds total number of columns");
    ts_say("Y-Coordinate: " + ts_column(names, t.IYCOL));
    if (t.ILCOL < 1) {
        ts_say("Modellayer fixed to: " + std::to_string(std::abs(t.ILCOL)));
    } else {
        if (t.ILCOL > ncol) ts_error("Column for Layer exceeds total number of columns");
        ts_say("Modellayer: " + ts_column(names, t.ILCOL));
    }
    if (t.IEXT == 0) {
        if (t.IMCOL > ncol) ts_error("Column for Measurements exceeds total number of columns");
        ts_say("Measurement   : " + ts_column(names, t.IMCOL));
    } else {
        ts_say("MeasurementID : " + ts_column(names, t.IEXT));
    }
    if (vesk::wide_abs(t.IVCOL) > ncol) ts_error("Column for Variance/Weigth values exceeds total number of columns");
    if (t.IVCOL == 0) {
        ts_say("Variance: 1.0");
    } else {
        ts_say("Variance: " + ts_column(names, std::abs(t.IVCOL)));
    }
    if (t.IDCOL != 0) {
        if (vesk::wide_abs(t.IDCOL) > ncol) {
            ts_error("Optional Column for Acceptable Diff. exceeds total number of columns");
        }
        ts_say("Acceptable Diff.: " + ts_column(names, std::abs(t.IDCOL)));
    }
    ts_say("");
    if (!LSS) {
        if (t.VPFTYPE != 2 && t.VPFTYPE != 3) ts_error("Error wrong vpftype given " + std::to_string(t.VPFTYPE));
        if (t.IEXT == 0 && LPEST) {
            ts_say("Error occured in VPF, syntax is at least: " + ts_type_name(2));
            ts_error("IEXT should be assigned to any column");
        }
    }
    // Coordinates outside the file's columns would be read from no field.
    if (t.IXCOL < 1 || t.IYCOL < 1) {
        ts_error("Columns for X- and Y-Coordinate must lie in 1 to " + std::to_string(ncol) + " in " +
                 ts_trim(t.VPFNAME));
    }
}

// The points of one measurement file; ipoint counts points over all files.
void ts_read_points(TSFILE& t, bool LSS, float HNOFLO, int& ipoint) {
    const int iu = t.IUVPF;
    t.PNT.assign(static_cast<std::size_t>(std::max(t.NROWVPF, 1)), TSPOINT{});
    std::vector<std::string> fields;
    std::vector<long long> records;
    int nread = 0;
    for (int i = 1; i <= t.NROWVPF; ++i) {
        std::string line;
        bool ok = fio::unit(iu).read_record(line) == 0;
        records.push_back(fio::unit(iu).record_number());
        if (line.size() > 2048) line.resize(2048);
        if (ok) ok = ts_split(line, t.NCOLVPF, i, fields);
        if (!ok) {
            if (!LSS) {
                ts_say("line " + std::to_string(i));
                std::string all;
                for (const std::string& f : fields) all += ts_trim(f) + " ";
                ts_say(all);
            }
            ts_error("Error occured in VPF, syntax is at least: " + ts_type_name(t.VPFTYPE));
        }
        // A column beyond the record's fields (a negative measurement column
        // of a series file, whose magnitude is taken) reads as a field that
        // is missing.
        auto field = [&](int c) -> const std::string& {
            static const std::string none;
            return c >= 1 && static_cast<std::size_t>(c) <= fields.size() ? fields[static_cast<std::size_t>(c - 1)]
                                                                          : none;
        };
        ++ipoint;
        TSPOINT& p = t.PNT[static_cast<std::size_t>(i - 1)];
        if (!ts_item(field(t.IXCOL), p.X)) ts_missing("X-coordinate", i, t, field(t.IXCOL));
        if (!ts_item(field(t.IYCOL), p.Y)) ts_missing("Y-coordinate", i, t, field(t.IYCOL));
        if (t.ILCOL < 1) {
            p.ILAY = std::abs(t.ILCOL);
        } else if (!ts_item(field(t.ILCOL), p.ILAY)) {
            ts_missing("LAYER identification", i, t, field(t.ILCOL));
        }
        p.WGHT = 1.0;
        if (t.IVCOL != 0 && !ts_item(field(std::abs(t.IVCOL)), p.WGHT)) ts_missing("WEIGHTING", i, t, field(std::abs(t.IVCOL)));
        p.ACC = 0.0;
        if (t.IDCOL > 0 && !ts_item(field(t.IDCOL), p.ACC)) ts_missing("ACCEPTABLE DIFFERENCE", i, t, field(t.IDCOL));
        p.MEAS = static_cast<double>(HNOFLO);
        p.ID = "Location_" + std::to_string(ipoint);
        if (t.IMCOL != 0) {
            const std::string& f = field(t.IMCOL);
            if (t.IEXT == 0 && t.VPFTYPE == 1) {
                if (!ts_item(f, p.MEAS)) ts_missing("MEASUREMENT", i, t, f);
            } else if (t.IEXT > 0 || t.VPFTYPE == 2 || t.VPFTYPE == 3) {
                // The identification names the point's files: a blank one
                // would name none.
                std::string first;
                if (!ts_item(f, first) || ts_trim(first).empty()) ts_missing("IDENTIFICATION", i, t, f);
                p.ID = first;
            }
        }
        // The point's measured series is read only when the series are
        // written, at the end of the run: a file that is not there must stop
        // the run before its first step, not after its last.
        if (t.IEXT > 0) {
            std::string sname = ts_dir(t.VPFNAME) + ts_trim(p.ID) + "." + ts_trim(t.EXT);
            VESK_UTL::VESK_UTL_SWAPSLASH(sname);
            if (!fio::exists(sname)) {
                ts_error(" Measurement file " + sname + " of point " + ts_trim(p.ID) + " (line " +
                         std::to_string(i) + " of the points of " + ts_trim(t.VPFNAME) + ") is missing");
            }
            ts_check_series(sname);
        }
        ++nread;
    }
    t.NROWVPF = nread;
    if (t.IEXT > 0 || (!LSS && (t.VPFTYPE == 2 || t.VPFTYPE == 3))) ts_check_ids(t, records);
    fio::close(iu);
}

// Folder of the series files. A blank result folder means the current one:
// a run without one must not write at the root of the file system.
std::string ts_folder(const std::string& RESULTDIR, const std::string& SUBMODEL) {
    std::string slash;
    VESK_UTL::VESK_UTL_GETSLASH(slash);
    std::string dir = ts_trim(RESULTDIR);
    const std::string sub = ts_trim(SUBMODEL);
    std::string folder;
    if (!dir.empty()) folder = dir + slash;
    if (!sub.empty()) folder += sub + slash;
    folder += "timeseries";
    VESK_UTL::VESK_UTL_SWAPSLASH(folder);
    return folder;
}


// FNAME without its folder and its last extension.
std::string ts_base(const std::string& fname) {
    std::string b = ts_trim(fname);
    const std::size_t cut = b.find_last_of("/\\");
    if (cut != std::string::npos) b = b.substr(cut + 1);
    const std::size_t dot = b.rfind('.');
    if (dot != std::string::npos) b = b.substr(0, dot);
    return b;
}


std::string ts_point_file(const std::string& folder, const TSFILE& t) { return TSERIE_POINTFILE(folder, t.VPFNAME); }

// A variance turns into the weight 1/standard deviation, in single precision
// like the measured data; a negative weight takes the point out.
void ts_convert_weight(const TSFILE& t, TSPOINT& p) {
    if (t.IVCOL >= 1 && p.WGHT > 0.0) {
        const float w = static_cast<float>(p.WGHT);
        const float sd = std::sqrt(w);
        p.WGHT = static_cast<double>(static_cast<float>(1.0 / static_cast<double>(sd)));
    }
    if (p.WGHT < 0.0) p.WGHT = 0.0;
}

int ts_active_count(const TSFILE& t) {
    int n = 0;
    for (int i = 0; i < t.NROWVPF; ++i) n += ts_is_true(t.PNT[static_cast<std::size_t>(i)].IACT) ? 1 : 0;
    return n;
}

const char* ts_weight_label(const TSFILE& t) { return t.IVCOL >= 1 ? "WEIGHT_CONVERTED_FROM_STDEV" : "WEIGHT"; }

void ts_steady_headers(const std::string& folder, bool parallel) {
    for (int f = 0; f < ts_nfiles(); ++f) {
        TSFILE& t = TSVAR::TS[static_cast<std::size_t>(f)];
        int iu = 0;
        VESK_UTL::VESK_UTL_OPENASC(iu, ts_point_file(folder, t), "W");
        t.IUVPF = iu;
        int nact = 0;
        for (int i = 0; i < t.NROWVPF; ++i) {
            TSPOINT& p = t.PNT[static_cast<std::size_t>(i)];
            if (!ts_is_true(p.IACT)) {
                p.WGHT = 0.0;
                continue;
            }
            ++nact;
            ts_convert_weight(t, p);
        }
        t.IDELETE = parallel && (nact == 0 || t.NROWVPF < 1);
        ts_write(iu, fio::list_record({nact}));
        ts_write(iu, fio::list_record({10}));
        for (const char* name : {"X-COORDINATE", "Y-COORDINATE", "MODELLAYER", "OBSERVATION"}) ts_write(iu, name);
        ts_write(iu, ts_weight_label(t));
        for (const char* name : {"COMPUTED_HEAD", "DIFFERENCE", "WEIGHTED_DIFFERENCE", "ACCEPTABLE_ERROR",
                                 "ORG_MEASUREMENT_NUMBER"}) {
            ts_write(iu, name);
        }
        ts_write(iu, "0,TXT");
    }
}

void ts_transient_point_files(const std::string& folder, bool parallel) {
    for (int f = 0; f < ts_nfiles(); ++f) {
        TSFILE& t = TSVAR::TS[static_cast<std::size_t>(f)];
        if (t.IUVPF == 0) continue;
        int iu = 0;
        VESK_UTL::VESK_UTL_OPENASC(iu, ts_point_file(folder, t), "W");
        const int nact = ts_active_count(t);
        t.IDELETE = parallel && (nact == 0 || t.NROWVPF < 1);
        ts_say("        * Assigned " + std::to_string(nact) + " locations from total of " +
               std::to_string(t.NROWVPF));
        ts_write(iu, fio::list_record({nact}));
        ts_write(iu, fio::list_record({7}));
        for (const char* name : {"X-COORDINATE", "Y-COORDINATE", "MODELLAYER", "IDENTIFICATION"}) ts_write(iu, name);
        ts_write(iu, ts_weight_label(t));
        ts_write(iu, "ACCEPTABLE_ERROR");
        ts_write(iu, "ORG_MEASUREMENT_NUMBER");
        ts_write(iu, "4,TXT");
        for (int i = 0; i < t.NROWVPF; ++i) {
            TSPOINT& p = t.PNT[static_cast<std::size_t>(i)];
            if (!ts_is_true(p.IACT)) continue;
            ts_convert_weight(t, p);
            ts_write(iu, ts_f(p.X, 3) + "," + ts_f(p.Y, 3) + "," + ts_i(p.ILAY) + ",'VPF" + ts_i(f + 1) + "_" +
                             ts_trim(p.ID) + "'," + ts_g(p.WGHT) + "," + ts_g(p.ACC) + "," + ts_i(i + 1));
        }
        if (t.IDELETE) {
            VESK_UTL::VESK_UTL_DELETE_BY_UNIT(iu);
        } else {
            fio::close(iu);
        }
        t.IUVPF = 0;
    }
}

bool ts_parallel() {
    bool par = false;
    VUV7MPIACTIVE(par);
    return par;
}


// Steady state, end of the simulation: one row per active point.
void ts_steady_rows(double HNOFLO) {
    // Without a finished period there is no point file to complete (the
    // units of the files read at the start may carry other files by now).
    if (!ts_steady_header_done) return;
    ts_say("");
    ts_say("Writing Computed Heads to VPF file ...");
    for (int f = 0; f < ts_nfiles(); ++f) {
        TSFILE& t = TSVAR::TS[static_cast<std::size_t>(f)];
        const int iu = t.IUVPF;
        if (iu <= 0 || !fio::is_open(iu)) continue;
        t.IUVPF = 0;
        for (int i = 0; i < t.NROWVPF; ++i) {
            TSPOINT& p = t.PNT[static_cast<std::size_t>(i)];
            if (!ts_is_true(p.IACT)) continue;
            double diff = 0.0;
            if (p.MEAS == HNOFLO || p.HCALC == HNOFLO) {
                p.WGHT = 0.0;
            } else {
                diff = p.HCALC - p.MEAS;
            }
            ts_write(iu, ts_f(p.X, 3) + "," + ts_f(p.Y, 3) + "," + ts_i(p.ILAY) + "," + ts_g(p.MEAS) + "," +
                             ts_g(p.WGHT) + "," + ts_g(p.HCALC) + "," + ts_g(diff) + "," + ts_g(p.WGHT * diff) +
                             "," + ts_g(p.ACC) + "," + ts_i(i + 1));
        }
        if (t.IDELETE) {
            VESK_UTL::VESK_UTL_DELETE_BY_UNIT(iu);
        } else {
            fio::close(iu);
        }
    }
    ts_steady_header_done = false;
}


}  // namespace

void TSERIE1INIT1(bool LPEST, bool LSS, float HNOFLO) {
    if (TSVAR::IIPF == 0) return;
    TSVAR::NCOLLECT = 0;
    ts_steady_header_done = false;
    VESK_UTL::VESK_UTL_OSSYSTEM();
    const int n = ts_nfiles();
    for (int f = 0; f < n; ++f) ts_read_header(TSVAR::TS[static_cast<std::size_t>(f)], LPEST, LSS);
    int ipoint = 0;
    for (int f = 0; f < n; ++f) ts_read_points(TSVAR::TS[static_cast<std::size_t>(f)], LSS, HNOFLO, ipoint);
}

void TSERIE1INIT2(bool LPEST, bool LSS, const std::string& RESULTDIR, const std::string& SUBMODEL) {
    if (TSVAR::IIPF == 0) return;
    if (LPEST) {
        int total = 0;
        for (int f = 0; f < ts_nfiles(); ++f) total += TSVAR::TS[static_cast<std::size_t>(f)].NROWVPF;
        if (ts_nfiles() == 0 || total < 1) ts_error("Should at least be some measurement points in area of interest!");
    }
    const bool parallel = ts_parallel();
    const std::string folder = ts_folder(RESULTDIR, SUBMODEL);
    VESK_UTL::VESK_UTL_CREATEDIR(folder);
    if (LSS) {
        // The header and the weight conversion belong to the simulation, not
        // to each steady period.
        if (!ts_steady_header_done) ts_steady_headers(folder, parallel);
        ts_steady_header_done = true;
    } else {
        if (TSVAR::IUCOLLECT == 0) VESK_UTL::VESK_UTL_OPENASC(TSVAR::IUCOLLECT, ts_collect_name(folder), "W");
        ts_transient_point_files(folder, parallel);
    }
    ts_say("");
    ts_say(" Finished VPF for saving TIMESERIES");
}

void TSERIE1WRITE(int IFLAG, bool LSS, double HNOFLO, const std::string& RESULTDIR, const std::string& SUBMODEL,
                  const std::string& FROMDATE, const std::string& TODATE) {
    if (TSVAR::IIPF == 0) return;
    if (LSS) {
        if (IFLAG != 0) ts_steady_rows(HNOFLO);
        return;
    }
    if (IFLAG == 0) {
        const int iu = TSVAR::IUCOLLECT;
        if (iu <= 0) return;  // no period has ended yet
        TSVAR::NCOLLECT += 1;
        auto word14 = [](const std::string& s) { return s.substr(0, std::min<std::size_t>(s.size(), 14)); };
        ts_write(iu, ts_fmt("(A14,1X,A14,1X)", {"FROM-DATE", "TO-DATE"}));
        ts_write(iu, ts_fmt("(A14,1X,A14,1X)", {word14(FROMDATE), word14(TODATE)}));
        ts_write(iu, ts_fmt("(A10,1X,A10,1X,A15,1X,A15,1X,A10)", {"VPF", "LOCATION", "HEAD", "WEIGHT", "ILAY"}));
        for (int f = 0; f < ts_nfiles(); ++f) {
            const TSFILE& t = TSVAR::TS[static_cast<std::size_t>(f)];
            for (int i = 0; i < t.NROWVPF; ++i) {
                const TSPOINT& p = t.PNT[static_cast<std::size_t>(i)];
                if (!ts_is_true(p.IACT)) continue;
                const double w = p.HCALC == HNOFLO ? 0.0 : p.WGHT;
                ts_write(iu, ts_fmt("(I10,1X,I10,1X,G15.7,1X,G15.7,1X,I10)", {f + 1, i + 1, p.HCALC, w, p.ILAY}));
            }
        }
        return;
    }
    // Nothing was collected when no period ended.
    if (TSVAR::IUCOLLECT <= 0) return;
    ts_merge(ts_folder(RESULTDIR, SUBMODEL), HNOFLO);
}

void TSERIE1CLOSE() {
    if (TSVAR::IIPF == 0) return;
    ts_say("");
    ts_say(" Finished writing timeseries...");
    for (TSFILE& t : TSVAR::TS) {
        t.PNT.clear();
        t.PNT.shrink_to_fit();
    }
}

std::string TSERIE_FOLDER(const std::string& RESULTDIR, const std::string& SUBMODEL) { return ts_folder(RESULTDIR, SUBMODEL); }

std::string TSERIE_POINTFILE(const std::string& folder, const std::string& vpfname) {
    std::string name = folder + "/" + ts_base(vpfname) + ts_suffix() + ".vpf";
    VESK_UTL::VESK_UTL_SWAPSLASH(name);
    return name;
}

std::string TSERIE_LOCFILE(const std::string& folder, int file, const std::string& id) {
    return folder + "/vpf" + ts_i(file) + "_" + ts_trim(id) + ".txt";
}
