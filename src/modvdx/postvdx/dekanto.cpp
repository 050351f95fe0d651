// The solute model's driver: routes the post-processor's task codes to the
// solute model's routines in a fixed order and passes their error code back.
// The solute model lies above the post-processor and fills its side when the
// coupled run connects the models; a task issued while the side is empty
// fails with a message.
#include <string>

#include "convt.hpp"
#include "dekanto.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "postvdx.hpp"
#include "pvdx_util.hpp"

namespace postvdx {

DEKANTOSIDE& dekantoside() {
    static DEKANTOSIDE s;
    return s;
}

int& DEKANTO_NUCP() {
    static int n = 0;
    return n;
}

namespace {

bool dekanto_missing(int& IERR) {
    detail::pboth(" The solute model Dekanto is not available in this version");
    detail::plog_flush();
    IERR = -1;
    return true;
}

// solute_param_ranges.inp: its first free-format value is the number of
// compartments of the solute model.
bool dekanto_ranges(int& IERR, long long& RECORD) {
    const std::string file = "solute_param_ranges.inp";
    const int u = vdx::IGETUNIT(1001, 10000);
    if (u <= 0 || OSD_OPEN2(u, 1, file, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) {
        detail::pboth(" Cannot open " + file + ", needed for Dekanto");
        detail::plog_flush();
        IERR = -1;
        return false;
    }
    fio::UnitRecordSource src(u);
    int n = 0;
    std::string err;
    const int e = fio::read_list(src, {&n}, &err);
    const long long rec = src.record_number();
    fio::close(u);
    if (e != 0 || n < 1) {
        detail::pboth(" Error in file " + file + ", record " + std::to_string(rec) +
                      ": the number of solute compartments (a positive integer) expected");
        detail::plog_flush();
        IERR = -1;
        return false;
    }
    DEKANTO_NUCP() = n;
    RECORD = rec;
    return true;
}

// The solute model takes its compartments from the output compartments of
// comp_post.csv: more cannot be computed, and are refused before the
// per-unit profiles of that many compartments are made.
bool dekanto_fits(long long rec, int& IERR) {
    const int n = DEKANTO_NUCP();
    if (n <= postvdxvar().NCP) return true;
    detail::pboth(" Error in file solute_param_ranges.inp, record " + std::to_string(rec) + ": " + std::to_string(n) +
                  " solute compartments, but comp_post.csv has " + std::to_string(postvdxvar().NCP));
    detail::plog_flush();
    IERR = -1;
    return false;
}

}  // namespace

void DEKANTO(int TASK, int A, int B, bool DKTCOMP, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE, int SECOND,
             int& IERR) {
    IERR = 0;
    const DEKANTOSIDE& d = dekantoside();
    const int nsvat = postvdxvar().NUKP;
    switch (TASK) {
        case 1: {
            long long rec = 0;
            if (!dekanto_ranges(IERR, rec)) return;
            if (!d.allocate || !d.vdx2dekanto || !d.getsolute || !d.putsolute) {
                dekanto_missing(IERR);
                return;
            }
            if (!dekanto_fits(rec, IERR)) return;
            d.allocate(nsvat, DEKANTO_NUCP(), IERR);
            if (IERR == 0) d.vdx2dekanto(1, -9999, -9999, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, IERR);
            if (IERR == 0) d.getsolute(1, nsvat, DKTCOMP, YEAR, MONTH, DAY, IERR);
            if (IERR == 0) d.putsolute(1, nsvat, -9999, DKTCOMP, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, IERR);
            return;
        }
        case 20:
            if (!d.getsolute) {
                dekanto_missing(IERR);
                return;
            }
            d.getsolute(2, nsvat, DKTCOMP, YEAR, MONTH, DAY, IERR);
            return;
        case 21:
            if (!d.vdx2dekanto || !d.step) {
                dekanto_missing(IERR);
                return;
            }
            d.vdx2dekanto(2, A, B, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, IERR);
            if (IERR == 0) d.step(2, A, B);
            return;
        case 22:
            if (!d.putsolute) {
                dekanto_missing(IERR);
                return;
            }
            d.putsolute(2, nsvat, -9999, DKTCOMP, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, IERR);
            return;
        case 3:
            if (!d.vdx2dekanto || !d.putsolute) {
                dekanto_missing(IERR);
                return;
            }
            d.vdx2dekanto(3, -9999, B, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, IERR);
            if (IERR == 0) d.putsolute(3, nsvat, -9999, DKTCOMP, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, IERR);
            return;
        case -1:
            // Without the solute model there is nothing to put back.
            if (d.step) d.step(-1, -9999, -9999);
            return;
        default:
            return;
    }
}

}  // namespace postvdx
