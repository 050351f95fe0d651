/*
 * Treats strings as fixed-length, blank-padded fields and splits, trims, converts and unquotes
 * them. One walker holds the rule for splitting at separators, and counting, locating and
 * extracting elements all go through it. The field operations are written once on a raw buffer and
 * a length; thin wrappers then apply them to a copy, to the first N characters, or in place.
 * Stripping words off a line combines both halves: it locates the first element, copies it out and
 * shifts the rest of the line forward. A NUL serves as marker for an absent or empty element and
 * for the end of a text inside its field.
 */
#include "cfn_string.hpp"

#include <algorithm>

namespace {

constexpr char kBlank = ' ';
constexpr char kNul = '\0';
constexpr char kQuote = '\'';

// Clamps a working length to what the field really holds.
int clamp_len(std::string_view s, int n) {
    // Lengths of zero or less mean an empty field, and longer ones stop at the real size, so the
    // loops below need no further bounds.
    if (n <= 0) return 0;
    return std::min(n, static_cast<int>(s.size()));
}

std::string_view seps_of(std::string_view seps, int nsep) {
    // With no separators the set is empty, and the whole text forms a single element.
    if (nsep <= 0) return {};
    return seps.substr(0, std::min(static_cast<std::size_t>(nsep), seps.size()));
}

// Walks the elements of s(1..L) by the splitting rule and hands each one's
// begin and end (1-based) to emit, which returns false to stop the walk.
template <class Emit>
void walk_elements(std::string_view seps, std::string_view s, int L, Emit&& emit) {
    if (L <= 0) return;
    // A blank in first place switches to word splitting: runs of blanks count as one separator and
    // may surround another one. With separators blank and comma, "a , b" has two elements. With
    // the comma alone, "a,,b" has three, the middle one empty with begin 3 and end 2.
    const bool blank_mode = !seps.empty() && seps[0] == kBlank;
    auto at = [&](int p) { return s[static_cast<std::size_t>(p - 1)]; };
    auto is_sep = [&](char c) { return seps.find(c) != std::string_view::npos; };

    int p = 1;
    for (;;) {
        // The skip stops at L, so at(p) remains a valid access even when the text is all blanks.
        if (blank_mode)
            while (p < L && at(p) == kBlank) ++p;
        const int ib = p;
        int ie = 0;
        bool last = false;
        for (;;) {
            // Reaching the end closes the element at L and ends the walk after it has been handed
            // out.
            if (p > L) {
                ie = L;
                last = true;
                break;
            }
            const char c = at(p);
            // Separators are tested before quotes, so a quote that is itself a separator splits
            // and opens no quoted section.
            if (is_sep(c)) {
                ie = p - 1;
                break;
            }
            // Separators inside a quoted section do not split, and the section may begin in the
            // middle of an element. Without a closing quote it runs to L and ends the walk.
            if (c == kQuote) {
                // Quoted section: a doubled quote stays inside it.
                int q = p + 1;
                for (;;) {
                    while (q <= L && at(q) != kQuote) ++q;
                    if (q > L) break;
                    if (q + 1 <= L && at(q + 1) == kQuote) {
                        q += 2;
                        continue;
                    }
                    break;
                }
                if (q > L) {
                    ie = L;
                    last = true;
                    break;
                }
                p = q + 1;
                continue;
            }
            ++p;
        }
        if (!emit(ib, ie) || last) return;
        // p is at the separator that ended the element.
        if (blank_mode)
            while (p < L && at(p) == kBlank) ++p;
        // After a run of blanks p may already be on the next word, which must not be skipped; only
        // a real separator is passed. Once p is beyond L the walk ends, so "a," split at commas
        // yields one element here.
        if (is_sep(at(p))) ++p;
        if (p > L) return;
    }
}

// Only blanks are shifted out, so a NUL in front stays where it is. The forward copy is valid on
// the overlapping ranges because the target lies before the source.
void left_adjust(char* s, int L) {
    if (L <= 1) return;
    int b = 1;
    while (b <= L - 1 && s[b - 1] == kBlank) ++b;
    if (b == 1) return;
    const int n = L - b + 1;
    std::copy(s + b - 1, s + L, s);
    std::fill(s + n, s + L, kBlank);
}

void upcase(char* s, int L) {
    for (int i = 0; i < L; ++i)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 32);
}

void lowcase(char* s, int L) {
    for (int i = 0; i < L; ++i)
        if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] + 32);
}

bool is_pad(char c) { return c == kBlank || c == kNul; }

// Each run of blanks and NULs shrinks to its first character, and a leading run disappears because
// prev_sep starts out true. The write position never passes the read position, so the work can be
// done in place.
void compress(char* s, int L) {
    int out = 0;
    bool prev_sep = true;
    for (int i = 0; i < L; ++i) {
        const char c = s[i];
        if (!is_pad(c)) {
            s[out++] = c;
            prev_sep = false;
        } else if (!prev_sep) {
            s[out++] = c;
            prev_sep = true;
        }
    }
    std::fill(s + out, s + L, kBlank);
}

void collapse(char* s, int L) {
    int out = 0;
    for (int i = 0; i < L; ++i)
        if (!is_pad(s[i])) s[out++] = s[i];
    std::fill(s + out, s + L, kBlank);
}

int length_of(const char* s, int L) {
    while (L > 0 && is_pad(s[L - 1])) --L;
    return L;
}

// The text is shifted left before the quotes are looked for, and stays shifted when there are
// none. The returned length leaves out trailing blanks, even those that stood inside the quotes.
int unquote(char* s, int L) {
    if (L <= 0) return 0;
    left_adjust(s, L);
    const int d = length_of(s, L);
    // A lone quote is both the first and the last character and ends up as empty text.
    if (d >= 1 && s[0] == kQuote && s[d - 1] == kQuote) {
        // 1-based read position r, write position w. Every doubled quote
        // inside the text becomes one, also one right after the opening quote.
        int r = 2;
        int w = 1;
        while (r < d) {
            // The test r + 1 < d keeps the closing quote from being taken as the second half of a
            // pair. For 'it''s' d is 7: r runs 2, 3, 4, 6 and the result is it's, length 4.
            const bool doubled = s[r - 1] == kQuote && r + 1 < d && s[r] == kQuote;
            s[w - 1] = s[r - 1];
            ++w;
            r += doubled ? 2 : 1;
        }
        std::fill(s + w - 1, s + d, kBlank);
    }
    return length_of(s, L);
}

// A field of N characters holding STRING(1..N), blank-padded.
std::string head_field(std::string_view s, int n) {
    if (n <= 0) return {};
    return cfn::field(s.substr(0, std::min(static_cast<std::size_t>(n), s.size())),
                      static_cast<std::size_t>(n));
}

// Returns a 1-based position, or 0 when there is no hit or sub is empty. In "aaaa" the text "aaa"
// is found at 1 and 2, so the result is 2.
int last_index(std::string_view s, std::string_view sub) {
    if (sub.empty()) return 0;
    // Repeated forward search from just after each hit, so overlapping
    // occurrences count.
    int last = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t hit = s.find(sub, from);
        if (hit == std::string_view::npos) break;
        last = static_cast<int>(hit) + 1;
        from = hit + 1;
    }
    return last;
}

}  // namespace

namespace cfn {

std::string field(std::string_view text, std::size_t len) {
    std::string f(len, kBlank);
    std::copy_n(text.begin(), std::min(len, text.size()), f.begin());
    return f;
}

// The size of out acts as its declared length: a non-empty string keeps its size, and value is cut
// or padded to fit. An empty string has no declared length and takes value as it is.
void assign_field(std::string& out, std::string_view value) {
    if (out.empty())
        out.assign(value);
    else
        out = field(value, out.size());
}

}  // namespace cfn

// ---- elements ---------------------------------------------------------------

void CFN_ELEM_BE(int IELEM, std::string_view SEPS, int NSEP, std::string_view STRING, int LSTR,
                 int& IB, int& IE) {
    IB = 0;
    IE = 0;
    const int L = clamp_len(STRING, LSTR);
    const int want = std::max(IELEM, 1);
    // A text of L characters has at most L elements, since each further one begins at least one
    // character later; a higher number needs no walk. IB and IE then stay 0, whereas an empty
    // element that exists gives IE = IB - 1.
    if (L <= 0 || want > L) return;
    int k = 0;
    walk_elements(seps_of(SEPS, NSEP), STRING, L, [&](int ib, int ie) {
        if (++k < want) return true;
        IB = ib;
        IE = ie;
        return false;
    });
}

int CFN_N_ELEM2(std::string_view SEPS, int NSEP, std::string_view STRING, int LSTR) {
    int n = 0;
    walk_elements(seps_of(SEPS, NSEP), STRING, clamp_len(STRING, LSTR), [&](int, int) {
        ++n;
        return true;
    });
    return n;
}

int CFN_N_ELEM(std::string_view SEPS, int NSEP, std::string_view STRING) {
    // Counts only up to the last character that is neither blank nor NUL, so trailing blanks add
    // no element.
    return CFN_N_ELEM2(SEPS, NSEP, STRING, CFN_LENGTH(STRING));
}

int CFN_ELEM_POS(int NMAX, std::string_view SEPS, int NSEP, std::string_view STRING, int LSTR,
                 std::span<int> IB, std::span<int> IE) {
    const int L = clamp_len(STRING, LSTR);
    // The smaller of the two spans also limits the count, which keeps both writes in range.
    const int nmax = std::min({NMAX, static_cast<int>(IB.size()), static_cast<int>(IE.size())});
    if (L <= 0 || nmax < 1) return 0;
    const std::string_view seps = seps_of(SEPS, NSEP);
    int n = 0;
    walk_elements(seps, STRING, L, [&](int ib, int ie) {
        IB[static_cast<std::size_t>(n)] = ib;
        IE[static_cast<std::size_t>(n)] = ie;
        return ++n < nmax;
    });
    // A separator in the last position ends one more, empty, element.
    if (n < nmax && seps.find(STRING[static_cast<std::size_t>(L - 1)]) != std::string_view::npos) {
        IB[static_cast<std::size_t>(n)] = L + 1;
        IE[static_cast<std::size_t>(n)] = L;
        ++n;
    }
    return n;
}

namespace {

std::string_view element_text(int IELEM, std::string_view SEPS, int NSEP, std::string_view STRING,
                              int LSTR) {
    int ib = 0, ie = 0;
    CFN_ELEM_BE(IELEM, SEPS, NSEP, STRING, LSTR, ib, ie);
    // Missing and empty elements look the same to the caller: both become a single NUL. The
    // explicit length 1 is needed because a plain literal would end before it.
    if (ib < 1 || ie < ib) return std::string_view("\0", 1);
    return STRING.substr(static_cast<std::size_t>(ib - 1), static_cast<std::size_t>(ie - ib + 1));
}

}  // namespace

std::string CFN_ELEM(int IELEM, std::string_view SEPS, int NSEP, std::string_view STRING,
                     std::size_t LEN) {
    return CFN_ELEM2(IELEM, SEPS, NSEP, STRING, static_cast<int>(STRING.size()), LEN);
}

std::string CFN_ELEM2(int IELEM, std::string_view SEPS, int NSEP, std::string_view STRING,
                      int LSTR, std::size_t LEN) {
    // Creating the field first gives the result its length. With LEN 0 it is empty, and the
    // element comes back at its own size.
    std::string out(LEN, kBlank);
    cfn::assign_field(out, element_text(IELEM, SEPS, NSEP, STRING, LSTR));
    return out;
}

void CFN_S_ELEM(int IELEM, std::string_view SEPS, int NSEP, std::string_view STRING,
                std::string& ELEM) {
    cfn::assign_field(ELEM,
                      element_text(IELEM, SEPS, NSEP, STRING, static_cast<int>(STRING.size())));
}

void CFN_S_ELEM2(int IELEM, std::string_view SEPS, int NSEP, std::string_view STRING, int LSTR,
                 std::string& ELEM) {
    cfn::assign_field(ELEM, element_text(IELEM, SEPS, NSEP, STRING, LSTR));
}

// ---- lengths ----------------------------------------------------------------

int CFN_LENGTH(std::string_view STRING) {
    return length_of(STRING.data(), static_cast<int>(STRING.size()));
}

int CFN_LENGTH2(std::string_view STRING, int N) {
    return length_of(STRING.data(), clamp_len(STRING, N));
}

int CFN_LENGTH0(std::string_view STRING, int N) {
    // A length of zero or less is handed back unchanged, so the result can be negative.
    if (N <= 0) return N;
    int n = clamp_len(STRING, N);
    while (n > 0 && STRING[static_cast<std::size_t>(n - 1)] == kNul) --n;
    return n;
}

// Stops at the first NUL and not at the last text character: for "ab", a NUL and "cd" it gives 2,
// where CFN_LENGTH gives 5.
int CFN_LENGTH10(std::string_view STRING, int N) {
    const int L = clamp_len(STRING, N);
    int n = 0;
    while (n < L && STRING[static_cast<std::size_t>(n)] != kNul) ++n;
    return n;
}

int CFN_LINDEX(std::string_view STRING, std::string_view SUBSTRING) {
    return last_index(STRING, SUBSTRING);
}

// ---- field operations -------------------------------------------------------

namespace {

// The three wrappers differ in what they leave behind: whole keeps the length of its argument,
// first_n returns exactly n characters even from a shorter text, and in_place does not touch
// anything after the first n.
template <class Op>
std::string whole(std::string_view s, Op op) {
    std::string r(s);
    op(r.data(), static_cast<int>(r.size()));
    return r;
}

template <class Op>
std::string first_n(std::string_view s, int n, Op op) {
    std::string r = head_field(s, n);
    op(r.data(), static_cast<int>(r.size()));
    return r;
}

template <class Op>
void in_place(std::string& s, int n, Op op) {
    op(s.data(), clamp_len(s, n));
}

}  // namespace

std::string CFN_TRIM(std::string_view STRING) { return whole(STRING, left_adjust); }
std::string CFN_TRIM2(std::string_view STRING, int N) { return first_n(STRING, N, left_adjust); }
void CFN_S_TRIM(std::string& STRING) { left_adjust(STRING.data(), static_cast<int>(STRING.size())); }
void CFN_S_TRIM2(std::string& STRING, int N) { in_place(STRING, N, left_adjust); }
void CFN_TRIM2S(std::string& STRING, int N) { CFN_S_TRIM2(STRING, N); }

std::string CFN_UPCASE(std::string_view STRING) { return whole(STRING, upcase); }
std::string CFN_UPCASE2(std::string_view STRING, int N) { return first_n(STRING, N, upcase); }
void CFN_S_UPCASE(std::string& STRING) { upcase(STRING.data(), static_cast<int>(STRING.size())); }
void CFN_S_UPCASE2(std::string& STRING, int N) { in_place(STRING, N, upcase); }

// Converts the whole argument: a fixed work field would silently blank
// everything past its length.
std::string CFN_LOWCASE(std::string_view STRING) { return whole(STRING, lowcase); }
std::string CFN_LOWCASE2(std::string_view STRING, int N) { return first_n(STRING, N, lowcase); }
void CFN_S_LOWCASE(std::string& STRING) { lowcase(STRING.data(), static_cast<int>(STRING.size())); }
void CFN_S_LOWCASE2(std::string& STRING, int N) { in_place(STRING, N, lowcase); }

std::string CFN_COMPRESS(std::string_view STRING) { return whole(STRING, compress); }
std::string CFN_COMPRESS2(std::string_view STRING, int N) { return first_n(STRING, N, compress); }
void CFN_S_COMPRESS(std::string& STRING, int N) { in_place(STRING, N, compress); }

std::string CFN_COLLAPSE(std::string_view STRING) { return whole(STRING, collapse); }
std::string CFN_COLLAPSE2(std::string_view STRING, int N) { return first_n(STRING, N, collapse); }
void CFN_S_COLLAPSE2(std::string& STRING, int N) { in_place(STRING, N, collapse); }

int CFN_UNQUOTE(std::string& STRING) {
    return unquote(STRING.data(), static_cast<int>(STRING.size()));
}

int CFN_UNQUOTE2(std::string& STRING, int N) { return unquote(STRING.data(), clamp_len(STRING, N)); }

// Applies the operations in the order of the letters, and that order matters: for ' a' in its
// quotes, QT gives a while TQ keeps the leading blank. Other letters are ignored, and STRING keeps
// its size.
void CFN_TOKEN(std::string& STRING, std::string_view CODES) {
    // The working length is measured once and changes only through Q; when it drops to 0 the
    // remaining codes are skipped.
    int n = CFN_LENGTH(STRING);
    const int m = CFN_LENGTH(CODES);
    char* s = STRING.data();
    for (int i = 0; i < m && n > 0; ++i) {
        switch (CODES[static_cast<std::size_t>(i)]) {
            case 'C': case 'c': collapse(s, n); break;
            case 'L': case 'l': lowcase(s, n); break;
            case 'P': case 'p': compress(s, n); break;
            case 'Q': case 'q': n = unquote(s, n); break;
            case 'T': case 't': left_adjust(s, n); break;
            case 'U': case 'u': upcase(s, n); break;
            default: break;
        }
    }
}

// ---- first word off a line --------------------------------------------------

void CFN_PAR_EXT(std::string& WORD, std::string& LINE, std::string_view SEPS, int NSEP,
                 char& SEPFOUND) {
    CFN_PAR_EXT2(WORD, static_cast<int>(WORD.size()), LINE, static_cast<int>(LINE.size()), SEPS,
                 NSEP, SEPFOUND);
}

void CFN_PAR_EXT2(std::string& WORD, int NWORD, std::string& LINE, int NLINE,
                  std::string_view SEPS, int NSEP, char& SEPFOUND) {
    const std::string_view seps = seps_of(SEPS, NSEP);
    const int n = std::max(NLINE, 0);
    // The line is grown before its buffer pointer is taken, because resizing may move the buffer.
    if (static_cast<int>(LINE.size()) < n) LINE.resize(static_cast<std::size_t>(n), kBlank);
    char* line = LINE.data();

    // Leading blanks go first, even when the blank is not a separator.
    left_adjust(line, n);
    int ib = 0, ie = 0;
    CFN_ELEM_BE(1, seps, NSEP, LINE, n, ib, ie);
    // An empty first element has ie below ib and gives a word length of 0.
    const int wlen = (ib >= 1 && ie >= ib) ? ie - ib + 1 : 0;
    // This view points into LINE, so the word has to be copied out before the line is shifted
    // below.
    const std::string_view word =
        std::string_view(LINE).substr(static_cast<std::size_t>(std::max(ib, 1) - 1),
                                      static_cast<std::size_t>(wlen));

    if (NWORD <= 0 && WORD.empty()) {
        // No declared length: the word as it is, the NUL marker when empty.
        WORD = wlen > 0 ? std::string(word) : std::string(1, kNul);
    } else {
        const int nw = std::max(NWORD, 0);
        if (static_cast<int>(WORD.size()) < nw) WORD.resize(static_cast<std::size_t>(nw), kBlank);
        // A word longer than the field is cut, and a word that fills it gets no NUL; a shorter one
        // is closed by a NUL and padded with blanks.
        const int ncopy = std::min(wlen, nw);
        std::copy_n(word.begin(), ncopy, WORD.begin());
        if (ncopy < nw) {
            WORD[static_cast<std::size_t>(ncopy)] = kNul;
            std::fill(WORD.begin() + ncopy + 1, WORD.begin() + nw, kBlank);
        }
    }

    if (n == 0) {
        SEPFOUND = kNul;
        return;
    }
    // The rest moves forward together with the separator that ended the word, so line[0] then
    // holds that separator. If the word reached the end of the line, a NUL takes its place.
    if (ie < n) {
        const int moved = n - std::max(ie, 0);
        std::copy(line + std::max(ie, 0), line + n, line);
        if (moved < n) {
            line[moved] = kNul;
            std::fill(line + moved + 1, line + n, kBlank);
        }
    } else {
        line[0] = kNul;
        std::fill(line + 1, line + n, kBlank);
    }
    SEPFOUND = line[0];
    // Blanks may precede the real separator. For "a , b" with separators blank and comma, SEPFOUND
    // is first the blank; after the shift the comma is in front, replaces it and is removed. For
    // "a b" the b comes to the front and SEPFOUND stays blank.
    if (!seps.empty() && seps[0] == kBlank) left_adjust(line, n);
    if (seps.find(line[0]) != std::string_view::npos) {
        SEPFOUND = line[0];
        std::copy(line + 1, line + n, line);
        line[n - 1] = kBlank;
    }
}
