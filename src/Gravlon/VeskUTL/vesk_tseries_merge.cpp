// The end of a transient simulation: the computed heads of every transient
// point, collected while the model ran, merged with the point's measured
// series into one location file per point.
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

using namespace ts_detail;

namespace {

using TSVAR::TSFILE;
using TSVAR::TSPOINT;

// A date word as a 64-bit integer; false when it is no integer.
bool ts_date(const std::string& word, std::int64_t& v) {
    const std::string w = ts_trim(word);
    if (w.empty()) return false;
    std::int64_t x = 0;
    if (fio::read_list(w, {&x}) != 0) return false;
    v = x;
    return true;
}

std::int64_t ts_full_date(std::int64_t d) { return d < 100000000 ? d * 1000000 : d; }

struct TsLocation {
    int file = 0;       // 1-based
    int point = 0;      // 1-based
    int iu = 0;         // location text file
    int ius = 0;        // associated series file, 0 none
    std::int64_t date = 0;
    double value = 0.0;
    double nodata = 0.0;
    bool ended = false;
};

// Reads the next series row of a location; false at its end or at a row that
// does not read.
bool ts_next_series_row(TsLocation& L) {
    std::string line;
    // Blank lines are no records (the check of the series passed over them
    // too).
    do {
        if (fio::unit(L.ius).read_record(line) != 0) return false;
    } while (line.find_first_not_of(" \t,") == std::string::npos);
    std::int64_t d = 0;
    double v = 0.0;
    if (fio::read_list(line, {&d, &v}) != 0) return false;
    L.date = ts_full_date(d);
    L.value = v;
    return true;
}

}  // namespace

namespace ts_detail {

void ts_merge(const std::string& folder, double HNOFLO) {
    ts_say("");
    ts_say(" Writing Timeseries to VPF file ...");
    const std::string cname = TSVAR::IUCOLLECT > 0 ? fio::unit_name(TSVAR::IUCOLLECT) : ts_collect_name(folder);
    if (TSVAR::IUCOLLECT > 0) fio::close(TSVAR::IUCOLLECT);
    TSVAR::IUCOLLECT = 0;
    int iuc = 0;
    VESK_UTL::VESK_UTL_OPENASC(iuc, cname, "R");

    std::vector<TsLocation> locs;
    for (int f = 0; f < ts_nfiles(); ++f) {
        const TSFILE& t = TSVAR::TS[static_cast<std::size_t>(f)];
        for (int i = 0; i < t.NROWVPF; ++i) {
            if (ts_is_true(t.PNT[static_cast<std::size_t>(i)].IACT)) locs.push_back(TsLocation{f + 1, i + 1});
        }
    }
    const int nact = static_cast<int>(locs.size());
    auto block_head = [&](std::string& from, std::string& to) {
        std::string line;
        if (fio::unit(iuc).read_record(line) != 0) ts_error("Error reading header date block:" + cname);
        // The two words stand in the columns they were written in: a period
        // without dates (a steady-state one) leaves them blank, which is a
        // block without a row, not a damaged file.
        if (fio::unit(iuc).read_record(line) != 0) ts_error("Error reading dates from:" + cname);
        line.resize(std::max<std::size_t>(line.size(), 29), ' ');
        from = ts_trim(line.substr(0, 14));
        to = ts_trim(line.substr(15, 14));
    };
    auto data_head = [&] {
        std::string line;
        if (fio::unit(iuc).read_record(line) != 0) ts_error("Error reading header data block:" + cname);
    };
    auto skip_rows = [&] {
        std::string line;
        for (int k = 0; k < nact; ++k) (void)fio::unit(iuc).read_record(line);
    };

    int nvalid = 0;
    for (int b = 0; b < TSVAR::NCOLLECT; ++b) {
        std::string from, to;
        block_head(from, to);
        std::int64_t d = 0;
        if (ts_date(from, d)) ++nvalid;
        data_head();
        skip_rows();
    }
    fio::unit(iuc).rewind();

    for (TsLocation& L : locs) {
        const TSFILE& t = TSVAR::TS[static_cast<std::size_t>(L.file - 1)];
        const TSPOINT& p = t.PNT[static_cast<std::size_t>(L.point - 1)];
        std::string name = TSERIE_LOCFILE(folder, L.file, p.ID);
        VESK_UTL::VESK_UTL_SWAPSLASH(name);
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(fio::normalize_path(name)).parent_path(), ec);
        VESK_UTL::VESK_UTL_OPENASC(L.iu, name, "W");
        ts_write(L.iu, ts_fmt("(I10)", {nvalid}));
        ts_write(L.iu, ts_fmt("(I1)", {3}));
        ts_write(L.iu, "Date,-999");
        // A series without associated measurements carries the no-flow head
        // as its no-data value: its mean column then says "no value".
        L.nodata = HNOFLO;
        if (t.IEXT > 0) {
            std::string sname = ts_dir(t.VPFNAME) + ts_trim(p.ID) + "." + ts_trim(t.EXT);
            VESK_UTL::VESK_UTL_SWAPSLASH(sname);
            if (!fio::exists(sname)) ts_error(" Cannot create file " + sname);
            VESK_UTL::VESK_UTL_OPENASC(L.ius, sname, "R");
            std::string line;
            (void)ts_read_line(L.ius);
            int ncol = 0;
            {
                fio::UnitRecordSource src(L.ius);
                if (const int ios = fio::read_list(src, {&ncol}); ios != 0) fio::fatal(L.ius, ios);
            }
            for (int c = 1; c <= ncol; ++c) {
                std::string cname_c;
                double nod = 0.0;
                fio::UnitRecordSource src(L.ius);
                if (const int ios = fio::read_list(src, {&cname_c, &nod}); ios != 0) fio::fatal(L.ius, ios);
                if (c == 2) L.nodata = nod;
            }
            ts_write(L.iu, "Measure," + ts_fmt("(G15.7)", {L.nodata}));
        }
        ts_write(L.iu, "Computed_Head," + ts_fmt("(G15.7)", {HNOFLO}));
    }

    for (int b = 0; b < TSVAR::NCOLLECT; ++b) {
        std::string fromw, tow;
        block_head(fromw, tow);
        std::int64_t from = 0;
        std::int64_t to = 0;
        if (!ts_date(fromw, from)) {
            data_head();
            skip_rows();
            continue;
        }
        if (!ts_date(tow, to)) ts_error("Error reading dates from:" + cname);
        from = ts_full_date(from);
        to = ts_full_date(to);
        data_head();
        for (TsLocation& L : locs) {
            std::string line;
            int f = 0;
            int pnum = 0;
            double h = 0.0;
            double w = 0.0;
            int lay = 0;
            if (fio::unit(iuc).read_record(line) != 0 || fio::read_list(line, {&f, &pnum, &h, &w, &lay}) != 0) {
                continue;
            }
            if (h == L.nodata) h = HNOFLO;
            if (f != L.file) ts_error(" Position of VPF number does not match in timeseries_collect");
            if (pnum != L.point) ts_error(" Position of record in VPF does not match in timeseries_collect");
            const TSFILE& t = TSVAR::TS[static_cast<std::size_t>(L.file - 1)];
            double sum = 0.0;
            int n = 0;
            if (t.IEXT > 0 && L.ius > 0 && !L.ended && L.date <= to) {
                const std::int64_t upto = std::max(from, to);
                do {
                    // A row that holds the series' no-data value is a
                    // measurement that is missing: it takes no part in the
                    // period's mean.
                    if (L.date > from && L.date <= to && L.value != L.nodata) {
                        sum += L.value;
                        ++n;
                    }
                    if (!ts_next_series_row(L)) {
                        L.ended = true;
                        break;
                    }
                } while (L.date <= upto);
            }
            const double mean = n > 0 ? sum / n : L.nodata;
            ts_write(L.iu, ts_fmt("(I15,1X,G15.7,1X,G15.7)", {to, mean, h}));
        }
    }
    for (TsLocation& L : locs) {
        fio::close(L.iu);
        if (L.ius > 0) fio::close(L.ius);
    }
    VESK_UTL::VESK_UTL_PRINTTEXT("", 3);
    ts_say(" Finished Writing Timeseries to VPF file ...");
    fio::close(iuc);
}

}  // namespace ts_detail
