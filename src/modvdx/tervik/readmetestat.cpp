#include <cstdlib>
#include <string>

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
    // One unit and two layouts for every record.
    fio::Unit& in = fio::unit(u);
    const fio::Format& f_stat = fio::cached_format("(72X,I10,2F8.0)");
    std::string spill;
    std::string_view line;
    for (;;) {
        const int e = in.read_record_view(line, spill);
        if (e == fio::IOS_EOF) break;
        if (e != 0) {
            ERROR = true;
            break;
        }
        line = line.substr(0, 98);  // columns past the end of the record count as blanks
        const long long rec = in.record_number();
        int nr = 0, stat = 0;
        float pf = 0, ef = 0;
        // Text in a number field would otherwise read as a station or a
        // factor that nobody gave.
        auto bad = [&](const std::string& l) {
            con_line(l);
            log_line(l);
            log_flush();
            ERROR = true;
        };
        if (!fio::read_int_fields(line, 10, {&nr, 1})) {
            bad(record_fault("area_svat.inp", rec, line, "(I10)", {"SVAT number"}));
            break;
        }
        if (nr < 1 || nr > v.NXKREC || v.KMAP(nr) == 0) continue;
        const int k = std::abs(v.KMAP(nr));
        if (fio::read_formatted(line, f_stat, {&stat, &pf, &ef}) != 0) {
            bad(record_fault("area_svat.inp", rec, line, "(72X,I10,2F8.0)",
                             {"meteo station", "precipitation factor", "evaporation factor"}));
            break;
        }
        // The check names the record the station came from.
        if (CTRL_VAL("area_svat", static_cast<int>(rec), stat, "me", "r_nmmend", "meteo region number")) {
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
