/*
 * Classifies words as integer, real, quoted or plain text and reads their values, converts numeric
 * arrays, looks up a character in a list, interpolates a percentile and groups fine cells into
 * coarser ones. The word functions share one state table that classify() walks; CFN_DETERM uses
 * the resulting type to choose between reading a number and removing quotes. Array copies cut
 * their count to the shorter span, and float/double conversions take four values at a time. No
 * function keeps state between calls.
 */
#include "cfn_numeric.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfn_string.hpp"
#include "vesk_int.hpp"

namespace {

// Transitions of the number recogniser: rows are states 0..7 (8 is final),
// columns the classes digit, sign, point, exponent letter.
constexpr int kNotNumber = 8;
// "1.5E3" passes through states 0, 2, 3, 4, 5, 7, while "E5" fails at once because row 0 rejects
// an exponent letter. classify() relies on the row order (0..2 integer, 3..7 real), so a state
// cannot be inserted without adapting its tests.
constexpr int kNext[8][4] = {
    {2, 1, 3, 8},  // 0 nothing read
    {2, 8, 3, 8},  // 1 sign
    {2, 8, 3, 5},  // 2 integer digits
    {4, 8, 8, 5},  // 3 point, no fraction digit yet
    {4, 8, 8, 5},  // 4 fraction digits
    {7, 6, 8, 8},  // 5 exponent letter
    {7, 8, 8, 8},  // 6 exponent sign
    {7, 8, 8, 8},  // 7 exponent digits
};

int char_class(char c) {
    if (c >= '0' && c <= '9') return 0;
    if (c == '+' || c == '-') return 1;
    if (c == '.') return 2;
    if (c == 'D' || c == 'E' || c == 'd' || c == 'e') return 3;
    return -1;
}

int classify(std::string_view word) {
    int state = 0;
    for (char c : word) {
        const int k = char_class(c);
        state = k < 0 ? kNotNumber : kNext[state][k];
        if (state == kNotNumber) break;
    }
    // Unfinished numbers count too: an empty word or a lone sign is an integer, and ".", "1E" and
    // "1E+" are reals.
    if (state <= 2) return CFN_TYPE_INTEGER;
    if (state <= 7) return CFN_TYPE_REAL;
    if (word.size() >= 1 && word.front() == '\'' && word.back() == '\'') return CFN_TYPE_QUOTED;
    return CFN_TYPE_TEXT;
}

int to_int(double v) { return vesk::int_saturated(v); }

// A word the recogniser accepted as a number, read as a double: the exponent
// letter may be D or E in either case; a mantissa without digits reads as 0
// and a missing exponent as 0.
double read_number(std::string_view word) {
    std::string s(word);
    for (char& c : s) {
        // strtod does not take D as an exponent letter: it would stop there and read "1D3" as 1
        // instead of 1000.
        if (c == 'D' || c == 'd') c = 'E';
    }
    const double v = std::strtod(s.c_str(), nullptr);
    return v;
}

template <class S, class D, class Conv>
void copy_with(std::span<const S> src, std::span<D> dst, int n, Conv conv) {
    // A negative N gives a negative n, so the loop below copies nothing.
    n = std::min({n, static_cast<int>(src.size()), static_cast<int>(dst.size())});
    for (int i = 0; i < n; ++i) dst[i] = conv(src[i]);
}

}  // namespace

int CFN_DETERM_TYPE(std::string_view STRING) {
    return classify(STRING.substr(0, static_cast<std::size_t>(CFN_LENGTH(STRING))));
}

int CFN_DETERM_TYPE2(std::string_view STRING, int N) {
    if (N <= 0) return classify({});
    if (static_cast<std::size_t>(N) <= STRING.size()) return classify(STRING.substr(0, static_cast<std::size_t>(N)));
    // Blanks count here, unlike in CFN_DETERM_TYPE: "12" with N = 3 is classified as "12 ", which
    // is text because a blank has no character class.
    std::string padded(STRING);
    padded.resize(static_cast<std::size_t>(N), ' ');
    return classify(padded);
}

void CFN_DETERM(std::string_view STRING, int& IVAL, float& RVAL, bool& ISNUM, std::string& CSTR, int& ITYPE) {
    const std::string_view word = STRING.substr(0, static_cast<std::size_t>(CFN_LENGTH(STRING)));
    ITYPE = classify(word);

    if (ITYPE == CFN_TYPE_INTEGER || ITYPE == CFN_TYPE_REAL) {
        ISNUM = true;
        CSTR.assign(word);
        // Covers the numeric words that may hold no digit: an empty word, a lone sign and a lone
        // point all give 0.
        if (word.size() <= 1) {
            const int v = (word.size() == 1 && word[0] >= '0' && word[0] <= '9') ? word[0] - '0' : 0;
            IVAL = v;
            RVAL = static_cast<float>(v);
        } else if (ITYPE == CFN_TYPE_INTEGER) {
            const double v = read_number(word);
            IVAL = to_int(v);
            RVAL = static_cast<float>(v);
        } else {
            RVAL = static_cast<float>(read_number(word));
            // Taken from the rounded float, not from the double: "16777217.0" has already become
            // 16777216 here, whereas the integer branch converts the double itself.
            IVAL = to_int(RVAL);
        }
        return;
    }

    ISNUM = false;
    IVAL = 0;
    RVAL = 0.0f;
    std::size_t first = word.find_first_not_of(' ');
    if (first == std::string_view::npos) first = word.size();
    const std::string_view text = word.substr(first);
    if (ITYPE == CFN_TYPE_TEXT) {
        CSTR.assign(text);
        return;
    }
    // Quoted: drop the enclosing quotes, a doubled quote inside becomes one.
    CSTR.clear();
    // A word that is just one quote character also has the quoted type, hence the size test. For
    // 'it''s' the inner text is it''s, CSTR becomes it's and IVAL its length, 4.
    const std::string_view inner = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view{};
    for (std::size_t i = 0; i < inner.size(); ++i) {
        CSTR.push_back(inner[i]);
        if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
    }
    IVAL = static_cast<int>(CSTR.size());
}

void CFN_CP_I2I(std::span<const int> SRC, std::span<int> DST, int N) {
    copy_with(SRC, DST, N, [](int v) { return v; });
}
void CFN_CP_I2R(std::span<const int> SRC, std::span<float> DST, int N) {
    copy_with(SRC, DST, N, [](int v) { return static_cast<float>(v); });
}
void CFN_CP_I2D(std::span<const int> SRC, std::span<double> DST, int N) {
    copy_with(SRC, DST, N, [](int v) { return static_cast<double>(v); });
}
void CFN_CP_R2I(std::span<const float> SRC, std::span<int> DST, int N) {
    copy_with(SRC, DST, N, [](float v) { return to_int(v); });
}
void CFN_CP_R2R(std::span<const float> SRC, std::span<float> DST, int N) {
    copy_with(SRC, DST, N, [](float v) { return v; });
}
void CFN_CP_R2D(std::span<const float> SRC, std::span<double> DST, int N) {
    const int n = std::min({N, static_cast<int>(SRC.size()), static_cast<int>(DST.size())});
    // first() needs a count within SRC, and a negative n would turn into a huge size_t, so the
    // call is made only for n > 0.
    if (n > 0) cfn::to_doubles(SRC.first(static_cast<std::size_t>(n)), DST);
}
void CFN_CP_D2I(std::span<const double> SRC, std::span<int> DST, int N) {
    copy_with(SRC, DST, N, [](double v) { return to_int(v); });
}
void CFN_CP_D2R(std::span<const double> SRC, std::span<float> DST, int N) {
    const int n = std::min({N, static_cast<int>(SRC.size()), static_cast<int>(DST.size())});
    if (n > 0) cfn::to_floats(SRC.first(static_cast<std::size_t>(n)), DST);
}

namespace {
// The first min(src.size(), dst.size()) values of src converted into dst,
// four at a time (the same values as a cast of each).
template <class From, class To>
void convert_by_fours(std::span<const From> src, std::span<To> dst) {
    // Both vector types have four elements, whatever their byte sizes, because
    // __builtin_convertvector needs equal element counts.
    typedef From from4 __attribute__((vector_size(4 * sizeof(From))));
    typedef To to4 __attribute__((vector_size(4 * sizeof(To))));
    const std::size_t n = std::min(src.size(), dst.size());
    const From* from = src.data();
    To* to = dst.data();
    std::size_t at = 0;
    for (; at + 4 <= n; at += 4) {
        from4 x;
        // memcpy puts no alignment demand on the spans, which a direct vector load would. With n =
        // 10 this loop converts 8 values and the one after it the last 2.
        std::memcpy(&x, from + at, sizeof x);
        const to4 v = __builtin_convertvector(x, to4);
        std::memcpy(to + at, &v, sizeof v);
    }
    for (; at < n; ++at) to[at] = static_cast<To>(from[at]);
}
}  // namespace

void cfn::to_floats(std::span<const double> src, std::span<float> dst) { convert_by_fours(src, dst); }
void cfn::to_doubles(std::span<const float> src, std::span<double> dst) { convert_by_fours(src, dst); }
void CFN_CP_D2D(std::span<const double> SRC, std::span<double> DST, int N) {
    copy_with(SRC, DST, N, [](double v) { return v; });
}

bool CFN_EEN_VAN(char CH, std::string_view CHARS, int N) {
    const int n = std::min(N, static_cast<int>(CHARS.size()));
    for (int i = 0; i < n; ++i) {
        if (CHARS[i] == CH) return true;
    }
    return false;
}

// Linear interpolation at 1-based position b; VALUES must already be in ascending order, as
// nothing is sorted here. With N = 5 and PERC = 30, b is 2.2, so the result lies 0.2 of the way
// from the second value to the third. At PERC = 100, k and k1 are both n, which keeps the read
// inside the array.
float CFN_PERC_R(std::span<const float> VALUES, int N, float PERC) {
    const int n = std::min(N, static_cast<int>(VALUES.size()));
    if (n < 1) return 0.0f;
    const float b = static_cast<float>(n - 1) * PERC / 100.0f + 1.0f;
    const int k = std::clamp(static_cast<int>(b), 1, n);
    const int k1 = std::min(k + 1, n);
    return VALUES[k - 1] + (b - static_cast<float>(k)) * (VALUES[k1 - 1] - VALUES[k - 1]);
}

void MODELLHS1(std::span<int> IDS, int NFINE, int& NCOARSE, int ILO, int IHI, int& JLO, int& JHI, float FINIT,
               double FCOEF, float FEXP, int NZONE, int NMAX, bool LBND) {
    const int nfine = std::min(NFINE, static_cast<int>(IDS.size()));
    // Must come before the clamps below: std::clamp is undefined when its upper bound is less than
    // its lower one.
    if (nfine < 1) {
        NCOARSE = 0;
        JLO = 0;
        JHI = 0;
        return;
    }
    const int nzone = std::max(NZONE, 1);
    const int nmax = std::max(NMAX, 1);
    const int ilo = std::clamp(ILO, 1, nfine);
    const int ihi = std::clamp(IHI, 1, nfine);
    auto id = [&](int cell) -> int& { return IDS[cell - 1]; };

    // The zone holds whole blocks of nzone cells, shifted down when it would
    // run past the last cell.
    int lo = std::min(ilo, ihi);
    // With cells 4 to 8 and nzone = 2 this gives hi = 3 + 2 * 3 = 9, three whole blocks. If nfine
    // is 8, the zone shifts to 3..8; where cell 1 stops the shift, the last block may be smaller.
    int hi = lo - 1 + nzone * ((std::max(ilo, ihi) - lo) / nzone + 1);
    if (hi > nfine) {
        lo = std::max(1, lo - (hi - nfine));
        hi = nfine;
    }
    for (int c = lo; c <= hi; ++c) id(c) = (c - lo) / nzone;

    // Blocks growing away from the zone on one side; step is -1 (towards
    // cell 1) or +1 (towards the last cell).
    auto grow = [&](int start, int number, int step) {
        double t = FINIT;
        double s = 0.0;
        bool capped = false;
        int c = start;
        while (c >= 1 && c <= nfine) {
            number += step;
            int size = nmax;
            if (!capped) {
                const double blocks = std::round(t);  // nearest, halves away from zero
                // The limit is applied as a double, before the cast, so a large t cannot overflow
                // the int.
                size = static_cast<int>(std::min(blocks * nzone, static_cast<double>(nmax)));
                // At least one cell per block, otherwise c would not advance and the outer loop
                // would not end.
                size = std::max(size, 1);
            }
            for (int k = 0; k < size && c >= 1 && c <= nfine; ++k, c += step) id(c) = number;
            if (size < nmax) {
                s += size;
                // s is the number of cells given to blocks on this side so far. With FINIT = 2,
                // FCOEF = 0, nzone = 1 and nmax = 5 the sizes run 2, 4, 5, 5, and so on; once nmax
                // is reached t is no longer updated.
                t *= FINIT + FCOEF * std::pow(static_cast<float>(s), FEXP);
            } else {
                capped = true;
            }
        }
    };
    // Numbering continues from the zone's end blocks, so the zone must be numbered first. Numbers
    // fall below 0 towards cell 1 until the shift at the end.
    grow(lo - 1, id(lo), -1);
    grow(hi + 1, id(hi), +1);

    // One fine cell for the outermost coarse cells.
    if (LBND && nfine >= 2) {
        if (id(1) == id(2)) id(1) = id(2) - 1;
        if (id(nfine) == id(nfine - 1)) id(nfine) = id(nfine - 1) + 1;
    }

    // Numbers rise by 0 or 1 from cell to cell, so once cell 1 holds 1 the last cell's number is
    // also the count of coarse cells.
    const int shift = 1 - id(1);
    for (int c = 1; c <= nfine; ++c) id(c) += shift;
    NCOARSE = id(nfine);
    JLO = id(ilo);
    JHI = id(ihi);
}
