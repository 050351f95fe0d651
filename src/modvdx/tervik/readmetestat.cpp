#include <cstdlib>
#include <string>

#include "area_svat_records.hpp"
#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "partab.hpp"
#include "readsel.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"

namespace vdx {

void READMETESTAT(bool& EXISTS, bool& ERROR) {
    METEVAR_T& m = metevar();
    const TVKVAR_T& v = tvkvar();
    m.MSTATSV.fill(1);
    int u = 0;
    OPENFILE(u, "area_svat.inp", EXISTS);
    if (!EXISTS) return;
    // The records as READNX read them, and one layout for every record.
    const AreaSvatRecords& r = area_svat_records(fio::unit(u));
    const fio::Format& f_stat = fio::cached_format("(72X,I10,2F8.0)");
    std::string line;
    for (std::size_t i = 0;; ++i) {
        if (i == r.size() && !r.bad_svat) {
            if (r.end != fio::IOS_EOF) ERROR = true;
            break;
        }
        const long long rec = static_cast<long long>(i) + 1;
        int stat = 0;
        float pf = 0, ef = 0;
        // Text in a number field would otherwise read as a station or a
        // factor that nobody gave.
        auto bad = [&](const std::string& what) {
            const std::string l = " Error reading area_svat.inp, record " + std::to_string(rec) + ", " + what;
            con_line(l);
            log_line(l);
            log_flush();
            ERROR = true;
        };
        if (i == r.size()) {
            bad("SVAT number");
            break;
        }
        const int nr = r.svat[i];
        if (nr < 1 || nr > v.NXKREC || v.KMAP(nr) == 0) continue;
        const int k = std::abs(v.KMAP(nr));
        r.text_of(i, 98, line);
        if (fio::read_formatted(line, f_stat, {&stat, &pf, &ef}) != 0) {
            bad("SVAT " + std::to_string(nr));
            break;
        }
        if (CTRL_VAL("area_svat", 9999, stat, "me", "r_nmmend", "meteo region number")) {
            m.MSTATSV(k) = stat;
        } else if (m.METEGRID == 0) {
            ERROR = true;
        }
        m.PFACSV(k) = ISBL(line, 83, 90) || pf < 0.0f ? 1.0f : pf;
        m.ETFACSV(k) = ISBL(line, 91, 98) || ef < 0.0f ? 1.0f : ef;
    }
    fio::close(u);
}

}  // namespace vdx
