#include <algorithm>
#include <cmath>
#include <string>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1dfunsa.hpp"
#include "text_fields.hpp"

namespace vdx {

namespace {

int hzn_open_in(const std::string& name) {
    int iu = IGETUNIT(1001, 10000);
    if (iu < 0 || OSD_OPEN2(iu, 1, name, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) return -1;
    return iu;
}

// The first 20 characters with every blank taken out.
std::string packed_name(const std::string& line) {
    std::string n;
    for (char c : line.substr(0, std::min<std::size_t>(20, line.size())))
        if (c != ' ') n.push_back(c);
    n.resize(20, ' ');
    return n;
}

}  // namespace

bool read_horizon_tables(const std::string& DIR1, int LOGUNIT, int& IERR) {
    UNSATB_T& u = unsatb();
    const std::string dir = text_fields::rtrim(DIR1);

    // horizon list
    int iu = hzn_open_in(dir + "hznpar_humex.csv");
    u.NHZN = 0;
    u.HZNNAME.clear();
    if (iu > 0) {
        std::string line;
        auto& f = fio::unit(iu);
        if (f.read_record(line) == 0)
            while (f.read_record(line) == 0) u.HZNNAME.push_back(packed_name(line));
        fio::close(iu);
    }
    u.NHZN = static_cast<int>(u.HZNNAME.size());
    // Without a horizon no table file can be named; stop here rather than
    // look for a file called "_sptab.csv".
    if (u.NHZN == 0) {
        error_return(LOGUNIT, " No horizons in " + dir + "hznpar_humex.csv", IERR);
        return false;
    }
    auto table_name = [&](int k) { return dir + text_fields::rtrim(u.HZNNAME[static_cast<std::size_t>(k - 1)]) + "_sptab.csv"; };

    // rows of the first table file
    iu = hzn_open_in(table_name(1));
    if (iu < 0) {
        error_return(LOGUNIT, "For o2stress/new ebsmdl sptabs needed in unsa 1", IERR);
        return false;
    }
    u.NSPTAB = 0;
    {
        fio::UnitRecordSource src(iu);
        int label = 0;
        std::string err;
        int e = 0;
        while ((e = fio::read_list(src, {&label}, &err)) == 0) ++u.NSPTAB;
        // A row that does not read would end every table there: the rows
        // after it would be lost.
        if (e == fio::IOS_ERR_DATA) {
            const long long rec = fio::unit(iu).record_number();
            fio::close(iu);
            error_return(LOGUNIT, input_fault(table_name(1), rec, err), IERR);
            return false;
        }
    }
    fio::close(iu);
    // The functions interpolate between rows: a table that ends before its
    // second row (a first line that is no row, or a second) cannot be used,
    // and the reading stopped at the line to mend.
    if (u.NSPTAB < 2) {
        error_return(LOGUNIT,
                     " Error reading file " + table_name(1) + ", record " + std::to_string(u.NSPTAB + 1) +
                         ": a soil function table needs at least 2 rows",
                     IERR);
        return false;
    }

    u.SPTAB.allocate(5, u.NHZN, std::max(u.NSPTAB, 0));
    u.SPTAB.fill(0.0);
    u.SPTABIX.allocate({1, u.NHZN}, {0, NSPTABCLS});
    u.SPTABIX.fill(0);
    u.SPTABFILE.clear();
    for (int k = 1; k <= u.NHZN; ++k) {
        u.SPTABFILE.push_back(table_name(k));
        iu = hzn_open_in(table_name(k));
        if (iu < 0) {
            error_return(LOGUNIT, " File " + table_name(k) + " is not available", IERR);
            return false;
        }
        fio::UnitRecordSource src(iu);
        for (int r = 1; r <= u.NSPTAB; ++r) {
            int label = 0;
            std::string err;
            if (fio::read_list(src, {&label, &u.SPTAB(1, k, r), &u.SPTAB(2, k, r), &u.SPTAB(3, k, r),
                                     &u.SPTAB(4, k, r), &u.SPTAB(5, k, r)},
                               &err) != 0) {
                fio::close(iu);
                error_return(LOGUNIT,
                             " Error reading file " + table_name(k) + ", record " + std::to_string(r) +
                                 (err.empty() ? ": the table has fewer rows than the first table, " +
                                                    std::to_string(u.NSPTAB)
                                              : ": " + err),
                             IERR);
                return false;
            }
        }
        fio::close(iu);
        u.SPTABIX(k, 0) = u.NSPTAB;
        for (int r = 1; r <= u.NSPTAB; ++r) {
            float x = static_cast<float>(u.SPTAB(1, k, r));
            int n = 0;
            if (!(x > -0.1f)) {
                double cls = (static_cast<double>(std::log10(-x)) + 1.0) * 1000.0;
                // Heads of a billion or more would fall past the last class.
                if (!(cls < NSPTABCLS)) {
                    error_return(LOGUNIT, " Error in file " + table_name(k) + ", record " + std::to_string(r) +
                                      ": pressure head beyond the class index",
                         IERR);
                    return false;
                }
                n = static_cast<int>(cls) + 1;
            }
            u.SPTABIX(k, n) = r;
        }
        u.SPTABIX(k, 1) = 0;
        for (int n = NSPTABCLS - 1; n >= 2; --n)
            if (u.SPTABIX(k, n) == 0) u.SPTABIX(k, n) = u.SPTABIX(k, n + 1);
        u.SPTABIX(k, 1) = u.SPTABIX(k, 2);
    }

    u.HZNCEBS.allocate(u.NHZN);
    u.HZNCEBS.fill(-9999.0f);
    iu = hzn_open_in(dir + "hzncebs_humex.csv");
    if (iu > 0) {
        auto& f = fio::unit(iu);
        std::string line;
        if (f.read_record(line) == 0) {
            for (int i = 1; i <= u.NHZN; ++i) {
                if (f.read_record(line) != 0) break;
                std::string name;
                float v = 0.0f;
                std::string err;
                const int e = fio::read_list(std::string_view(line), {&name, &v}, &err);
                if (e == 0) {
                    u.HZNCEBS(i) = v;
                } else if (e == fio::IOS_ERR_DATA) {
                    // The horizon would keep no value of its own.
                    const long long rec = f.record_number();
                    fio::close(iu);
                    error_return(LOGUNIT, input_fault(dir + "hzncebs_humex.csv", rec, err), IERR);
                    return false;
                }
            }
        }
        fio::close(iu);
    }
    return true;
}

}  // namespace vdx
