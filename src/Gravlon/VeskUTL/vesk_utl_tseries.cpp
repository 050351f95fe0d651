#include "vesk_utl_tseries.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"
#include "text_fields.hpp"

namespace VESK_UTL {

namespace {

// Closes the file on every way out, error stops included.
struct UnitCloser {
    int iu;
    ~UnitCloser() { fio::close(iu); }
};

[[noreturn]] void bad_record(int iu, int ios, const std::string& err) {
    fio::fatal(iu, err.empty() ? fio::ios_text(ios) : err);
}

// One record: the date, completed to yyyymmddhhmmss, and column 2 as a real.
struct Record {
    std::int64_t date = 0;
    float value = 0.0f;
};

class SeriesReader {
public:
    SeriesReader(int iu, int ncol) : iu_(iu), src_(iu), reader_(src_), items_(static_cast<std::size_t>(ncol - 1)) {
        targets_.emplace_back(&date_);
        for (std::string& s : items_) targets_.emplace_back(&s);
    }

    Record next() {
        std::string err;
        for (std::string& s : items_) s.clear();
        if (int ios = reader_.read(targets_, &err)) bad_record(iu_, ios, err);
        // Column items are kept as text of up to 52 characters; only column 2
        // is a number we use.
        std::string text = items_[0].substr(0, 52);
        Record r;
        if (int ios = fio::read_list(text, {&r.value}, &err)) bad_record(iu_, ios, err);
        r.date = date_ < 100000000 ? date_ * 1000000 : date_;
        return r;
    }

private:
    int iu_;
    fio::UnitRecordSource src_;
    fio::ListReader reader_;
    std::int64_t date_ = 0;
    std::vector<std::string> items_;
    std::vector<fio::FTarget> targets_;
};

}  // namespace

void VESK_UTL_READVPF(std::int64_t SDATE, std::int64_t EDATE, float& X, const std::string& FNAME, int ITYPE) {
    const std::string name = text_fields::rtrim_pad(FNAME);
    X = 0.0f;
    if (ITYPE != 1 && ITYPE != 2) {
        // Any other type would silently give 0 for a mean nobody computed.
        VESK_UTL_PRINTTEXT("Unknown type " + text_fields::rtrim_pad(ITOS(ITYPE)) + " of time-series mean for " + name +
                               " (1: mean of all records, 2: time-weighted mean)",
                           2);
    }
    const float ttime = ITYPE == 2 ? UTL_DIFFTIME(SDATE, EDATE) : 0.0f;

    const int iu = VESK_UTL_GETUNIT(20);
    if (int e = OSD_OPEN2(iu, 0, name, "OLD,FORMATTED,SEQUENTIAL,READONLY,SHARED"))
        vesk::stop(2, "Error opening file " + name + ": " + fio::ios_text(e));
    UnitCloser closer{iu};

    fio::UnitRecordSource src(iu);
    fio::ListReader header(src);
    int nrow = 0;
    if (header.read({&nrow}) != 0) VESK_UTL_PRINTTEXT("Can not read number of rows in " + name, 2);
    if (nrow <= 0) return;
    int ncol = 0;
    if (header.read({&ncol}) != 0) VESK_UTL_PRINTTEXT("Can not read number of columns in " + name, 2);
    // The mean is taken of column 2; a file without it has nothing to give.
    if (ncol < 2) VESK_UTL_PRINTTEXT("Can not read number of columns in " + name, 2);
    std::vector<float> nodata(static_cast<std::size_t>(ncol), 0.0f);
    for (int i = 1; i <= ncol; ++i) {
        std::string label;
        if (header.read({&label, &nodata[static_cast<std::size_t>(i - 1)]}) != 0)
            VESK_UTL_PRINTTEXT("Can not read attribute " + text_fields::rtrim_pad(VESK_UTL_ITOS(i)) + " in " + name, 2);
    }
    const float nodata2 = nodata[1];
    auto value_of = [nodata2](const Record& r) { return r.value == nodata2 ? 0.0f : r.value; };

    SeriesReader records(iu, ncol);
    if (ITYPE == 1) {
        for (int i = 1; i <= nrow; ++i) X += value_of(records.next());
        X /= static_cast<float>(nrow);
        return;
    }

    if (ttime == 0.0f) {
        // A period of no length has no time to weigh by: its mean is the value
        // in force at that moment, as a stress period of length 0 would see it.
        for (int i = 1; i <= nrow; ++i) {
            const Record r = records.next();
            if (r.date > SDATE) break;
            X = value_of(r);
        }
        return;
    }

    float v = 0.0f;
    std::int64_t dprev = SDATE;
    bool all_read = true;
    for (int i = 1; i <= nrow; ++i) {
        const Record r = records.next();
        std::int64_t d = r.date;
        if (d > SDATE) {
            // The previous value holds from its own date (at the earliest the
            // start of the period) up to this record.
            dprev = std::max(dprev, SDATE);
            d = std::min(d, EDATE);
            X += UTL_DIFFTIME(dprev, d) * v;
        }
        if (d > EDATE) {
            dprev = d;
            all_read = false;
            break;
        }
        v = value_of(r);
        dprev = d;
        if (d >= EDATE) {
            all_read = false;
            break;
        }
    }
    // The last value holds until the end of the period.
    if (all_read && v != 0.0f) X += std::min(UTL_DIFFTIME(dprev, EDATE), ttime) * v;
    X /= ttime;
}

void VESK_UTL_ST1CREATEVPF_GETTLP(int NLAY, std::span<float> TLP, std::span<const float> KH,
                                  std::span<const float> TOP, std::span<const float> BOT, float Z1, float Z2,
                                  float MINKD, int /*IDUMMY*/, std::string_view /*CDUMMY*/) {
    const std::size_t n = std::min({static_cast<std::size_t>(std::max(NLAY, 0)), TLP.size(), KH.size(), TOP.size(),
                                    BOT.size()});
    if (n == 0) return;
    auto sum = [&] {
        float s = 0.0f;
        for (std::size_t k = 0; k < n; ++k) s += TLP[k];
        return s;
    };
    auto divide_by_sum = [&] {
        const float s = sum();
        if (s > 0.0f) {
            for (std::size_t k = 0; k < n; ++k) TLP[k] /= s;
        }
    };
    std::fill(TLP.begin(), TLP.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);

    if (Z1 != Z2) {
        float lsum = 0.0f;
        for (std::size_t k = 0; k < n; ++k) {
            TLP[k] = std::max(0.0f, std::min(TOP[k], Z1) - std::max(BOT[k], Z2));
            lsum += TLP[k];
        }
        if (lsum > 0.0f) {
            float wsum = 0.0f;
            for (std::size_t k = 0; k < n; ++k) {
                TLP[k] *= KH[k];
                wsum += TLP[k];
            }
            // Weights that cancel out (or are all 0) give no shares.
            if (wsum != 0.0f) {
                for (std::size_t k = 0; k < n; ++k) TLP[k] /= wsum;
            } else {
                std::fill(TLP.begin(), TLP.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
            }
        } else {
            std::fill(TLP.begin(), TLP.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
        }
        // A screened part in the middle of its layer keeps its share, one at
        // the layer's top or bottom loses most of it.
        for (std::size_t k = 0; k < n; ++k) {
            if (TLP[k] <= 0.0f) continue;
            const float c = (TOP[k] + BOT[k]) / 2.0f;
            const float s = (std::min(TOP[k], Z1) + std::max(BOT[k], Z2)) / 2.0f;
            const float h = (TOP[k] - BOT[k]) / 2.0f;
            TLP[k] *= 1.0f - std::abs(c - s) / h;
        }
        divide_by_sum();
        if (MINKD > 0.0f) {
            const float sum0 = sum();
            for (std::size_t k = 0; k < n; ++k) {
                if ((TOP[k] - BOT[k]) * KH[k] < MINKD) TLP[k] = 0.0f;
            }
            const float rest = sum();
            if (rest > 0.0f) {
                for (std::size_t k = 0; k < n; ++k) TLP[k] *= sum0 / rest;
                divide_by_sum();
            }
        }
    } else {
        for (std::size_t k = 0; k < n; ++k) {
            if (BOT[k] <= Z1 && Z1 <= TOP[k]) {
                TLP[k] = 1.0f;
                break;
            }
        }
    }

    // A screen above the model goes to the top layer.
    if (sum() == 0.0f && Z1 >= TOP[0]) TLP[0] = 1.0f;
    if (!(sum() > 0.0f)) {
        std::fill(TLP.begin(), TLP.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
        // A screen wholly in the gap between two layers goes to the upper one.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (Z1 <= BOT[i] && Z2 >= TOP[i + 1]) {
                TLP[i] = 1.0f;
                break;
            }
        }
    }
}

}  // namespace VESK_UTL
