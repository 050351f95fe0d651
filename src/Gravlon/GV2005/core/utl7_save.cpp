// Cell-by-cell budget files and layer-array savers.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "listing_out.hpp"
#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2met1.hpp"
#include "utl7.hpp"
#include "utl7_internal.hpp"

using utl7::detail::iw;

namespace {

// Width given to each label put into a record: the term name in H1, the auxiliary names and the
// array name in a ULASAV header. Listing messages and label lines pass the same width to field.
// Fields that follow a label in its record depend on this width, so changing it changes the layout
// of the saved files.
constexpr std::size_t kLabelLen = 16;

// The units saved to since the last write-through: few per step (a head
// file, a budget file or two), so a short list.
std::vector<int>& saved_units() {
    // One list for the whole run, made on first use. note_saved adds to it and write_through_saved
    // empties it.
    static std::vector<int> units;
    return units;
}

// The unit is noted only after the write succeeded; a nonzero code from the write goes to fatal
// with the unit number.
void utl_save_put(fio::URecordWriter& w, int unit) {
    if (int e = w.write(unit)) fio::fatal(unit, e);
    utl7::note_saved(unit);
}

// Writes the raw bytes of the array as one unformatted record, so the element type fixes the
// record length: 100 values take 400 bytes as float and 800 as double. A reader must know which of
// the two a saver uses.
template <class T>
void put_values(int unit, std::span<const T> values) {
    if (int e = fio::unit(unit).write_unformatted(std::as_bytes(values))) fio::fatal(unit, e);
    utl7::note_saved(unit);
}

// Header H1 of every budget term; the compact forms negate the layer count.
void header1(int unit, int kstp, int kper, const std::string& text, int ncol, int nrow, int nlay) {
    // The layer count is written as given, so the compact savers pass it already negated: a grid
    // of 3 layers appears as -3, the sign that an H2 record follows.
    fio::URecordWriter w;
    w.put<std::int32_t>(kstp).put<std::int32_t>(kper).put_text(text, kLabelLen);
    w.put<std::int32_t>(ncol).put<std::int32_t>(nrow).put<std::int32_t>(nlay);
    utl_save_put(w, unit);
}

// Header H2 of the compact forms.
void header2(int unit, int method, float delt, float pertim, float totim) {
    // The method number tells a reader which records come next: 1 a full array, 2 a plain list, 3
    // layer indicators and values, 4 one layer of values, 5 a list with auxiliary values.
    fio::URecordWriter w;
    w.put<std::int32_t>(method).put(delt).put(pertim).put(totim);
    utl_save_put(w, unit);
}

void put_int(int unit, int value) {
    fio::URecordWriter w;
    w.put<std::int32_t>(value);
    utl_save_put(w, unit);
}

void compact_message(const char* routine, const std::string& text, int unit, int kstp, int kper, int iout) {
    if (iout <= 0) return;
    listing_out::line(iout, std::string(" ") + routine + " SAVING \"" + vuv7mpiutl::field(text, kLabelLen) + "\" ON UNIT" +
                  iw(unit, 4) + " AT TIME STEP" + iw(kstp, 3) + ", STRESS PERIOD" + iw(kper, 4));
}

// One-based cell number, columns running fastest, then rows, then layers. With 10 columns and 5
// rows, column 3 of row 2 in layer 2 gives 1*50 + 1*10 + 3 = 63.
int cell_number(int ncol, int nrow, int j, int i, int k) { return (k - 1) * ncol * nrow + (i - 1) * ncol + j; }

// Single-precision copy of a double-precision array, kept between calls so
// that saving a term every time step does not allocate again.
std::span<const float> to_single(std::span<const double> values) {
    // The returned span points into this shared buffer, so it holds only until the next call.
    // Callers hand it straight to put_values.
    static std::vector<float> work;
    work.resize(values.size());
    std::transform(values.begin(), values.end(), work.begin(), [](double v) { return static_cast<float>(v); });
    return std::span<const float>(work.data(), work.size());
}

// Negative dimensions count as zero, since converting them to size_t would give a huge number. The
// product is formed in size_t, not int. Without a third argument it is the size of one layer.
std::size_t count(int a, int b, int c = 1) {
    return static_cast<std::size_t>(std::max(0, a)) * static_cast<std::size_t>(std::max(0, b)) *
           static_cast<std::size_t>(std::max(0, c));
}

}  // namespace

// Keeps each unit once, however many records a step writes to it.
void utl7::note_saved(int unit) {
    std::vector<int>& units = saved_units();
    if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
}

void utl7::write_through_saved() {
    std::vector<int>& units = saved_units();
    for (int u : units) {
        // A unit closed since (a package that closes its file) has written
        // its records already.
        if (!fio::is_open(u)) continue;
        if (int e = fio::unit(u).flush()) fio::fatal(u, e);
    }
    // Empties the list, closed units included; a unit comes back with its next save, so only units
    // written to since then are flushed.
    units.clear();
}

void UBUDSV(int KSTP, int KPER, const std::string& TEXT, int IBDCHN, std::span<const double> BUFF, int NCOL,
            int NROW, int NLAY, int IOUT) {
    const std::size_t n = count(NCOL, NROW, NLAY);
    // The size is checked before first(n) is taken, which is undefined for a span shorter than n.
    utl7::detail::require(BUFF.size(), static_cast<long long>(n), "UBUDSV");
    bool handled = false;
    // The MET1 hook gets the term first. When it reports the term as handled, neither the listing
    // line nor a record is written here.
    MET1UBUDSV(TEXT, IBDCHN, BUFF.first(n), NCOL, NROW, NLAY, IOUT, handled);
    if (handled) return;
    listing_out::line(IOUT, " UBUDSV SAVING \"" + vuv7mpiutl::field(TEXT, kLabelLen) + "\" ON UNIT" + iw(IBDCHN, 3) +
                  " AT TIME STEP" + iw(KSTP, 3) + ", STRESS PERIOD " + iw(KPER, 4));
    header1(IBDCHN, KSTP, KPER, TEXT, NCOL, NROW, NLAY);
    put_values(IBDCHN, to_single(BUFF.first(n)));
}

// Full array as method 1. Unlike UBUDSV, the values go out in double precision, as they are held.
void UBDSV1(int KSTP, int KPER, const std::string& TEXT, int IBDCHN, std::span<const double> BUFF, int NCOL,
            int NROW, int NLAY, int IOUT, float DELT, float PERTIM, float TOTIM) {
    const std::size_t n = count(NCOL, NROW, NLAY);
    utl7::detail::require(BUFF.size(), static_cast<long long>(n), "UBDSV1");
    compact_message("UBDSV1", TEXT, IBDCHN, KSTP, KPER, IOUT);
    header1(IBDCHN, KSTP, KPER, TEXT, NCOL, NROW, -NLAY);
    header2(IBDCHN, 1, DELT, PERTIM, TOTIM);
    put_values(IBDCHN, BUFF.first(n));
}

// Opens a list term. The entry count is written before any entry, so NLIST must equal the number
// of UBDSVA records that follow on the unit.
void UBDSV2(int KSTP, int KPER, const std::string& TEXT, int IBDCHN, int NCOL, int NROW, int NLAY, int NLIST,
            int IOUT, float DELT, float PERTIM, float TOTIM) {
    compact_message("UBDSV2", TEXT, IBDCHN, KSTP, KPER, IOUT);
    header1(IBDCHN, KSTP, KPER, TEXT, NCOL, NROW, -NLAY);
    header2(IBDCHN, 2, DELT, PERTIM, TOTIM);
    put_int(IBDCHN, NLIST);
}

void UBDSVA(int IBDCHN, int NCOL, int NROW, int J, int I, int K, float Q) {
    fio::URecordWriter w;
    w.put<std::int32_t>(cell_number(NCOL, NROW, J, I, K)).put(Q);
    utl_save_put(w, IBDCHN);
}

void UBDSV3(int KSTP, int KPER, const std::string& TEXT, int IBDCHN, std::span<const double> BUFF,
            std::span<const int> IBUFF, int NOPT, int NCOL, int NROW, int NLAY, int IOUT, float DELT, float PERTIM,
            float TOTIM) {
    const std::size_t nrc = count(NCOL, NROW);
    // With NOPT 1 a single layer of values is enough; otherwise BUFF must cover all layers,
    // because the indicator may pick from any of them.
    utl7::detail::require(BUFF.size(), static_cast<long long>(NOPT == 1 ? nrc : count(NCOL, NROW, NLAY)), "UBDSV3");
    compact_message("UBDSV3", TEXT, IBDCHN, KSTP, KPER, IOUT);
    header1(IBDCHN, KSTP, KPER, TEXT, NCOL, NROW, -NLAY);
    header2(IBDCHN, NOPT == 1 ? 4 : 3, DELT, PERTIM, TOTIM);
    if (NOPT == 1) {
        put_values(IBDCHN, BUFF.first(nrc));
        return;
    }
    utl7::detail::require(IBUFF.size(), static_cast<long long>(nrc), "UBDSV3");
    put_values(IBDCHN, IBUFF.first(nrc));
    // Gathers one value per row and column from the layer named in IBUFF. With 100 cells in a
    // layer, c = 5 and indicator 3 read BUFF at 2*100 + 5 = 205.
    std::vector<double> picked(nrc);
    for (std::size_t c = 0; c < nrc; ++c) {
        const int k = IBUFF[c];
        // A layer outside the grid would read beyond the term's values.
        if (k < 1 || k > NLAY) {
            vesk::stop(1, "Program error in UBDSV3: layer indicator " + std::to_string(k) + " outside 1 to " +
                              std::to_string(NLAY) + " for \"" + vuv7mpiutl::field(TEXT, kLabelLen) + "\"");
        }
        picked[c] = BUFF[static_cast<std::size_t>(k - 1) * nrc + c];
    }
    put_values(IBDCHN, std::span<const double>(picked));
}

void UBDSV4(int KSTP, int KPER, const std::string& TEXT, int NAUX, std::span<const std::string> AUXTXT, int IBDCHN,
            int NCOL, int NROW, int NLAY, int NLIST, int IOUT, float DELT, float PERTIM, float TOTIM) {
    compact_message("UBDSV4", TEXT, IBDCHN, KSTP, KPER, IOUT);
    header1(IBDCHN, KSTP, KPER, TEXT, NCOL, NROW, -NLAY);
    header2(IBDCHN, 5, DELT, PERTIM, TOTIM);
    // The count includes the flow itself: two auxiliary variables are written as 3, followed by
    // two names.
    put_int(IBDCHN, NAUX + 1);
    // Without auxiliary variables the names record is left out altogether, so a count of 1 is
    // followed directly by NLIST.
    if (NAUX > 0) {
        utl7::detail::require(AUXTXT.size(), NAUX, "UBDSV4");
        fio::URecordWriter w;
        for (int n = 0; n < NAUX; ++n) w.put_text(AUXTXT[static_cast<std::size_t>(n)], kLabelLen);
        utl_save_put(w, IBDCHN);
    }
    put_int(IBDCHN, NLIST);
}

void UBDSVB(int IBDCHN, int NCOL, int NROW, int J, int I, int K, float Q, std::span<const float> VAL, int NAUX,
            int LAUX) {
    fio::URecordWriter w;
    w.put<std::int32_t>(cell_number(NCOL, NROW, J, I, K)).put(Q);
    if (NAUX > 0) {
        // LAUX is the one-based position of the first auxiliary value in VAL. With LAUX 6 and NAUX
        // 2, elements 5 and 6 are taken, so VAL needs 6 - 1 + 2 = 7 values.
        utl7::detail::require(VAL.size(), static_cast<long long>(LAUX) - 1 + NAUX, "UBDSVB");
        w.put_array(VAL.data() + (LAUX - 1), static_cast<std::size_t>(NAUX));
    }
    utl_save_put(w, IBDCHN);
}

void ULASAV(std::span<const double> BUF, const std::string& TEXT, int KSTP, int KPER, float PERTIM, float TOTIM,
            int NCOL, int NROW, int ILAY, int ICHN) {
    const std::size_t n = count(NCOL, NROW);
    utl7::detail::require(BUF.size(), static_cast<long long>(n), "ULASAV");
    const int iout = GLOBAL::g != nullptr ? GLOBAL::g->IOUT : 0;
    (void)iout;
    bool handled = false;
    MET1ULASAV(TEXT, ICHN, BUF.first(n), NCOL, NROW, ILAY, handled);
    if (handled) return;
    // Tested only after the hook, which may therefore take the array even when no unit is given.
    if (ICHN < 1) return;
    fio::URecordWriter w;
    w.put<std::int32_t>(KSTP).put<std::int32_t>(KPER).put(PERTIM).put(TOTIM).put_text(TEXT, kLabelLen);
    w.put<std::int32_t>(NCOL).put<std::int32_t>(NROW).put<std::int32_t>(ILAY);
    utl_save_put(w, ICHN);
    put_values(ICHN, to_single(BUF.first(n)));
}

namespace {

void label_line(const std::string& text, int kstp, int kper, float pertim, float totim, int ncol, int nrow,
                int ilay, int ichn, const std::string& fmtout) {
    // Parsed once and kept. The label line ends with the format of the rows, so a reader can find
    // there how they were written.
    static const fio::Format kLabel("(1X,2I5,1P,2E15.6,1X,A,3I6,1X,A)");
    const std::vector<fio::FValue> items{kstp, kper, pertim, totim, vuv7mpiutl::field(text, kLabelLen),
                                         ncol, nrow, ilay, vuv7mpiutl::field(fmtout, 20)};
    for (const std::string& r : fio::format_records(kLabel, items)) fio::write_line(ichn, r);
}

template <class T>
void save_rows(std::span<const T> values, int ncol, int nrow, int ichn, const std::string& fmtout) {
    const fio::Format& fmt = fio::cached_format(utl7::detail::trim_right(fmtout));
    std::vector<std::string> recs;
    std::string err;
    for (int i = 0; i < nrow; ++i) {
        // Each row is formatted by itself and thus starts on a new line, even when the previous
        // row did not fill its last one.
        recs.clear();
        const auto row = values.subspan(static_cast<std::size_t>(i) * static_cast<std::size_t>(ncol),
                                        static_cast<std::size_t>(ncol));
        if (fio::write_formatted_array(fmt, row, recs, &err) != 0) fio::fatal(ichn, err);
        for (const std::string& r : recs) fio::write_line(ichn, r);
    }
}

}  // namespace

void ULASV2(std::span<const double> BUFF, const std::string& TEXT, int KSTP, int KPER, float PERTIM, float TOTIM,
            int NCOL, int NROW, int ILAY, int ICHN, const std::string& FMTOUT, int LBLSAV) {
    utl7::detail::require(BUFF.size(), static_cast<long long>(count(NCOL, NROW)), "ULASV2");
    if (LBLSAV != 0) label_line(TEXT, KSTP, KPER, PERTIM, TOTIM, NCOL, NROW, ILAY, ICHN, FMTOUT);
    save_rows(BUFF, NCOL, NROW, ICHN, FMTOUT);
    // Lines written with write_line are not noted on the way, unlike the unformatted records, so
    // the unit is noted here.
    utl7::note_saved(ICHN);
}

// Integer counterpart of ULASV2: same label and row layout, with FMTOUT having to suit integers.
void ULASV3(std::span<const int> IBUFF, const std::string& TEXT, int KSTP, int KPER, float PERTIM, float TOTIM,
            int NCOL, int NROW, int ILAY, int ICHN, const std::string& FMTOUT, int LBLSAV) {
    utl7::detail::require(IBUFF.size(), static_cast<long long>(count(NCOL, NROW)), "ULASV3");
    if (LBLSAV != 0) label_line(TEXT, KSTP, KPER, PERTIM, TOTIM, NCOL, NROW, ILAY, ICHN, FMTOUT);
    save_rows(IBUFF, NCOL, NROW, ICHN, FMTOUT);
    utl7::note_saved(ICHN);
}
