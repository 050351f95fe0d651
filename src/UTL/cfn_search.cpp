/*
 * Searches sorted lists by bisection and builds sorted lists of distinct values in place. Each
 * search hands the shared bisection a test for "lies before the value" and then steps over
 * neighbouring entries to settle duplicates and ties. The distinct-value routines put one
 * count-and-position search to two uses: it tells whether a value is already listed and, if not,
 * where to insert it. Positions are 1-based while the spans are 0-based, hence the i - 1 in the
 * list accesses.
 */
#include "cfn_search.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "cfn_string.hpp"
#include "chf_compare.hpp"
#include "stop_exchange.hpp"

namespace {

int clamp_n(int n, std::size_t size) { return std::clamp(n, 0, static_cast<int>(size)); }

// Bisection over positions 1..n with a number of halvings fixed in advance
// (enough for the interval to shrink to one position and be taken once
// more). below(m) tells whether position m lies below the value searched
// for. Returns the m of the last halving: the first position that is not
// below, or n when every position is.
template <class Below>
int bisect(int n, Below below) {
    // Needs n >= 1, since the logarithm of 0 has no usable integer value; callers return early for
    // empty lists. 0.6931471 is ln 2, so n = 5 gives 2 + 2 = 4 halvings.
    const int halvings = static_cast<int>(std::log(static_cast<float>(n)) / 0.6931471f) + 2;
    int lo = 0;
    int hi = n;
    int m = n;
    for (int k = 0; k < halvings; ++k) {
        // Rounding up keeps m within 1..n, so below is never asked about position 0. For 1,3,5,7,9
        // and value 5, m runs 3, 2, 3, 3 and the result is 3.
        m = (lo + hi + 1) / 2;
        if (below(m)) {
            lo = m;
        } else {
            hi = m;
        }
    }
    return m;
}

// Position and count on an ascending list; lt(i): LIST(i) < VALUE, eq(i):
// LIST(i) == VALUE.
template <class Lt, class Eq>
int idx_get(int n, Lt lt, Eq eq, int& pos) {
    if (n < 1) {
        pos = 1;
        return 0;
    }
    // In 2,4,4,7 the value 4 gives count 2 and pos 2, the value 5 gives 0 and pos 4, and 9 gives 0
    // and pos 5.
    const int im = bisect(n, lt);
    int i = im;
    while (i > 1 && !lt(i - 1)) --i;
    int j = im;
    while (j < n && eq(j + 1)) ++j;
    if (eq(i)) {
        pos = i;
        return j - i + 1;
    }
    // bisect also returns n when every entry is below the value; only then does the insertion
    // point lie one further, at n + 1.
    pos = lt(i) ? i + 1 : i;
    return 0;
}

std::string real_text(float v) {
    char buf[32];
    // to_chars writes no terminating NUL, so the text's length comes from the returned pointer.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The real search reports a result that contradicts the list (which happens
// only when the list is not sorted).
void check_idx_r(float value, std::span<const float> list, int n, int pos) {
    // A consistent pos has an entry not less than value and a predecessor that is less. The three
    // tests look for a violation at the front, past the end and in between; the first two show the
    // last entry, the third the entry at pos.
    const char* msg = nullptr;
    int shown = n;  // position whose entry goes with the message
    if (pos < 1) {
        mpi_stop::hold(" ERROR cfn_idx_get_r: index " + std::to_string(pos) + '\n');
        return;
    }
    if (pos == 1 && value > list[0]) {
        msg = " ERROR cfn_idx_get_r: index,nid,sv,sid(nid) ";
    } else if (pos > n && value <= list[n - 1]) {
        msg = " ERROR cfn_idx_get_r: index,nid,sv,sid(nid) ";
    } else if (pos > 1 && pos <= n && (value > list[pos - 1] || value <= list[pos - 2])) {
        msg = " ERROR cfn_idx_get_r: index,nid,sv,sid(index) ";
        shown = pos;
    }
    if (msg == nullptr) return;
    mpi_stop::hold(msg + std::to_string(pos) + ' ' + std::to_string(n) + ' ' + real_text(value) + ' ' +
                   real_text(list[shown - 1]) + '\n');
}

// Insertion into a sorted front part of values, whose length d never exceeds the number of values
// read. With nodata 9, the input 5,3,5,9 grows as 5, then 3,5; the second 5 is found and the 9
// skipped, so 2 is returned.
template <class T>
int unique_numbers(std::span<T> values, int n, T nodata, int (*get)(T, std::span<const T>, int, int&)) {
    n = clamp_n(n, values.size());
    int d = 0;
    for (int k = 0; k < n; ++k) {
        const T v = values[k];
        if (v == nodata) continue;
        if (d == 0) {
            values[0] = v;
            d = 1;
            continue;
        }
        int pos = 0;
        if (get(v, std::span<const T>(values.data(), static_cast<std::size_t>(d)), d, pos) > 0) continue;
        // The list lives in front of the unread values: d <= k, so the shift
        // overwrites at most values[k], which is already taken.
        std::copy_backward(values.begin() + (pos - 1), values.begin() + d, values.begin() + d + 1);
        values[pos - 1] = v;
        ++d;
    }
    return d;
}

// Text of a field of len characters: without trailing blanks and NULs.
std::string_view field_text(std::string_view s, int len) {
    // The cut to len comes first, so trailing blanks are judged within the field and not in the
    // whole element.
    s = s.substr(0, static_cast<std::size_t>(std::max(0, std::min(len, static_cast<int>(s.size())))));
    return s.substr(0, static_cast<std::size_t>(CFN_LENGTH(s)));
}

// Folds the three flags of CHF_BOOL into -1, 0 or 1, so that the text searches can use the same lt
// and eq tests as the numeric ones.
int text_cmp(std::string_view a, std::string_view b) {
    bool lt = false;
    bool eq = false;
    bool gt = false;
    CHF_BOOL(a, static_cast<int>(a.size()), b, static_cast<int>(b.size()), lt, eq, gt);
    return lt ? -1 : (eq ? 0 : 1);
}

}  // namespace

int CFN_IDX_GET_I(int VALUE, std::span<const int> LIST, int N, int& POS) {
    const int n = clamp_n(N, LIST.size());
    return idx_get(
        n, [&](int i) { return LIST[i - 1] < VALUE; }, [&](int i) { return LIST[i - 1] == VALUE; }, POS);
}

int CFN_IDX_GET_R(float VALUE, std::span<const float> LIST, int N, int& POS) {
    const int n = clamp_n(N, LIST.size());
    const int count = idx_get(
        n, [&](int i) { return LIST[i - 1] < VALUE; }, [&](int i) { return LIST[i - 1] == VALUE; }, POS);
    // An empty list is left out because the check reads list[0] and list[n - 1].
    if (n >= 1) check_idx_r(VALUE, LIST, n, POS);
    return count;
}

int CFN_IDX_GET_D(double VALUE, std::span<const double> LIST, int N, int& POS) {
    const int n = clamp_n(N, LIST.size());
    return idx_get(
        n, [&](int i) { return LIST[i - 1] < VALUE; }, [&](int i) { return LIST[i - 1] == VALUE; }, POS);
}

int CFN_IDX_GET_C(std::string_view VALUE, int VALUELEN, std::span<const std::string> LIST, int LEN, int N,
                  int& POS) {
    const int n = clamp_n(N, LIST.size());
    const std::string_view v = field_text(VALUE, VALUELEN);
    return idx_get(
        n, [&](int i) { return text_cmp(field_text(LIST[i - 1], LEN), v) < 0; },
        [&](int i) { return text_cmp(field_text(LIST[i - 1], LEN), v) == 0; }, POS);
}

int CFN_UNIQUE_I(std::span<int> VALUES, int N, int NODATA) {
    return unique_numbers<int>(VALUES, N, NODATA, &CFN_IDX_GET_I);
}

int CFN_UNIQUE_R(std::span<float> VALUES, int N, float NODATA) {
    return unique_numbers<float>(VALUES, N, NODATA, &CFN_IDX_GET_R);
}

int CFN_UNIQUE_D(std::span<double> VALUES, int N, double NODATA) {
    return unique_numbers<double>(VALUES, N, NODATA, &CFN_IDX_GET_D);
}

int CFN_UNIQUE_C(std::span<std::string> VALUES, int LEN, int N, std::string_view NODATA, int NODATALEN) {
    const int n = clamp_n(N, VALUES.size());
    const std::size_t len = static_cast<std::size_t>(std::max(LEN, 0));
    const std::string_view nodata = field_text(NODATA, NODATALEN);
    std::string work;  // the element being taken; the shift may overwrite its slot
    int d = 0;
    for (int k = 0; k < n; ++k) {
        work.assign(field_text(VALUES[k], LEN));
        if (text_cmp(work, nodata) == 0) continue;
        // The first accepted text skips the search and goes straight to position 1.
        int pos = 1;
        if (d > 0) {
            std::span<const std::string> list(VALUES.data(), static_cast<std::size_t>(d));
            if (CFN_IDX_GET_C(work, static_cast<int>(work.size()), list, LEN, d, pos) > 0) continue;
            std::move_backward(VALUES.begin() + (pos - 1), VALUES.begin() + d, VALUES.begin() + d + 1);
        }
        // Stored blank-padded to LEN characters, whatever the length of the element it came from.
        VALUES[pos - 1] = cfn::field(work, len);
        ++d;
    }
    return d;
}

int CFN_FIDX_I(int VALUE, std::span<const int> LIST, int N) {
    const int n = clamp_n(N, LIST.size());
    if (n < 1) return 0;
    // The bisection only finds where VALUE would stand; the equality test on return turns a
    // missing value into 0.
    int i = bisect(n, [&](int m) { return LIST[m - 1] < VALUE; });
    while (i > 1 && !(LIST[i - 2] < VALUE)) --i;
    return LIST[i - 1] == VALUE ? i : 0;
}

int CFN_FIDX_R(float VALUE, std::span<const float> LIST, int N) {
    const int n = clamp_n(N, LIST.size());
    if (n < 1) return 0;
    int i = bisect(n, [&](int m) { return LIST[m - 1] < VALUE; });
    while (i > 1 && !(LIST[i - 2] < VALUE)) --i;
    return LIST[i - 1] == VALUE ? i : 0;
}

int CFN_FIDXLOW_R(float VALUE, std::span<const float> LIST, int N) {
    const int n = clamp_n(N, LIST.size());
    if (n < 1) return 0;
    int i = bisect(n, [&](int m) { return LIST[m - 1] < VALUE; });
    while (i > 1 && !(LIST[i - 2] < VALUE)) --i;
    // An entry still below VALUE means that the whole list is. In 1,3,5 the value 2 gives 2 and
    // the value 6 gives 0.
    return LIST[i - 1] < VALUE ? 0 : i;
}

int CFN_FIDXUPP_R(float VALUE, std::span<const float> LIST, int N) {
    const int n = clamp_n(N, LIST.size());
    if (n < 1) return 0;
    // The bisection ends on the first entry not less than VALUE, so the walk goes back over a
    // greater entry and then forward over equal ones. In 1,3,3,5 the value 3 gives 3, 4 also gives
    // 3, and 0 gives 0.
    int i = bisect(n, [&](int m) { return LIST[m - 1] < VALUE; });
    while (i > 1 && LIST[i - 1] > VALUE) --i;
    while (i < n && !(LIST[i] > VALUE)) ++i;
    return LIST[i - 1] > VALUE ? 0 : i;
}

int CFN_FIDXINT_R(float VALUE, std::span<const float> LIST, int N) {
    const int n = clamp_n(N, LIST.size());
    if (n < 1) return 0;
    // The backward walk leaves greater entries and repeated equals, the forward walk moves on
    // while the next entry is still less or is the first equal one. In 1,3,3,5 the value 3 gives
    // 2, 4 gives 3, and 9 gives 4.
    int i = bisect(n, [&](int m) { return LIST[m - 1] < VALUE; });
    while (i > 1 && (LIST[i - 1] > VALUE || LIST[i - 2] == VALUE)) --i;
    while (i < n && (LIST[i] < VALUE || (LIST[i - 1] < VALUE && LIST[i] == VALUE))) ++i;
    return LIST[i - 1] > VALUE ? 0 : i;
}

int CFN_FIDXNEAR_R(float VALUE, std::span<const float> LIST, int N) {
    const int n = clamp_n(N, LIST.size());
    if (n < 1) return 0;
    // Multiplying by -1 makes a descending list ascending, so one bisection serves both orders.
    const float s = LIST[0] <= LIST[n - 1] ? 1.0f : -1.0f;
    int i = bisect(n, [&](int m) { return s * LIST[m - 1] < s * VALUE; });
    float d = std::fabs(LIST[i - 1] - VALUE);
    // Going back accepts an equal distance while going forward needs a smaller one, which settles
    // ties on the lower position. In 1,3,5 the value 4 starts at position 3 and moves back to 2.
    while (i > 1 && std::fabs(LIST[i - 2] - VALUE) <= d) {
        d = std::fabs(LIST[i - 2] - VALUE);
        --i;
    }
    while (i < n && std::fabs(LIST[i] - VALUE) < d) {
        d = std::fabs(LIST[i] - VALUE);
        ++i;
    }
    return i;
}

int CFN_FIDXREV_R(float VALUE, std::span<const float> LIST, int N) {
    const int n = clamp_n(N, LIST.size());
    if (n < 1) return 0;
    // Descending: the bisection ends on the first entry not greater than VALUE.
    int i = bisect(n, [&](int m) { return LIST[m - 1] > VALUE; });
    while (i > 1 && !(LIST[i - 2] > VALUE)) --i;
    return LIST[i - 1] == VALUE ? i : 0;
}
