#include "chf_compare.hpp"

#include <algorithm>

namespace {

// Length actually usable: negative counts are 0, counts beyond the data stop at its end.
int usable(std::string_view s, int n) {
    if (n < 0) return 0;
    return std::min(n, static_cast<int>(s.size()));
}

unsigned char byte(std::string_view s, int i) { return static_cast<unsigned char>(s[i]); }

// -1, 0, +1 as S1 orders before, equal to, after S2. Past the common length
// only a non-NUL character of the longer text decides.
int compare(std::string_view s1, int n1, std::string_view s2, int n2) {
    n1 = usable(s1, n1);
    n2 = usable(s2, n2);
    const int n = std::min(n1, n2);
    for (int p = 0; p < n; ++p) {
        const unsigned char a = byte(s1, p);
        const unsigned char b = byte(s2, p);
        if (a != b) return a < b ? -1 : 1;
    }
    for (int p = n; p < n1; ++p) {
        if (s1[p] != '\0') return 1;
    }
    for (int p = n; p < n2; ++p) {
        if (s2[p] != '\0') return -1;
    }
    return 0;
}

// Pattern character c matches string character s ("?" matches anything).
bool one(char c, char s) { return c == '?' || c == s; }

// P[p0..p0+len) matches S[s0..s0+len) position by position.
bool segment_at(std::string_view p, int p0, int len, std::string_view s, int s0) {
    for (int k = 0; k < len; ++k) {
        if (!one(p[p0 + k], s[s0 + k])) return false;
    }
    return true;
}

}  // namespace

bool CHF_EQ(std::string_view S1, int N1, std::string_view S2, int N2) { return compare(S1, N1, S2, N2) == 0; }
bool CHF_NE(std::string_view S1, int N1, std::string_view S2, int N2) { return compare(S1, N1, S2, N2) != 0; }
bool CHF_LT(std::string_view S1, int N1, std::string_view S2, int N2) { return compare(S1, N1, S2, N2) < 0; }
bool CHF_LE(std::string_view S1, int N1, std::string_view S2, int N2) { return compare(S1, N1, S2, N2) <= 0; }
bool CHF_GT(std::string_view S1, int N1, std::string_view S2, int N2) { return compare(S1, N1, S2, N2) > 0; }
bool CHF_GE(std::string_view S1, int N1, std::string_view S2, int N2) { return compare(S1, N1, S2, N2) >= 0; }

void CHF_BOOL(std::string_view S1, int N1, std::string_view S2, int N2, bool& LT, bool& EQ, bool& GT) {
    const int c = compare(S1, N1, S2, N2);
    LT = c < 0;
    EQ = c == 0;
    GT = c > 0;
}

bool CHF_LK(std::string_view P, int NP, std::string_view S, int NS) {
    NP = usable(P, NP);
    NS = usable(S, NS);
    if (NP == 0) return false;

    // 0-based: d the first and i the last pattern position that is not "*".
    int d = 0;
    while (d < NP && P[d] == '*') ++d;
    if (d == NP) return true;  // only stars
    int i = NP - 1;
    while (P[i] == '*') --i;

    const bool lead_star = P[0] == '*';
    const bool trail_star = P[NP - 1] == '*';
    if (!lead_star && !trail_star && P.substr(0, NP).find('*') == std::string_view::npos) {
        return NS == NP && segment_at(P, 0, NP, S, 0);
    }

    int g = 0;       // next free string position
    int pstart = d;  // first pattern position still to place
    if (!lead_star) {
        int l = 0;
        while (P[l] != '*') ++l;  // leading segment P[0..l)
        if (NS < l || !segment_at(P, 0, l, S, 0)) return false;
        g = l;
        pstart = l;
    }

    int send = NS;   // usable end of the string (exclusive)
    int pend = i + 1;  // end of the pattern part still to place (exclusive)
    if (!trail_star) {
        int l2 = i;
        while (P[l2 - 1] != '*') --l2;  // last segment P[l2..i]; a star precedes it
        const int len = i - l2 + 1;
        const int at = NS - len;
        if (at < g || !segment_at(P, l2, len, S, at)) return false;
        send = at;
        pend = l2;
    }

    // Middle segments, each at the leftmost place from g where it fits.
    int p = pstart;
    while (p < pend) {
        if (P[p] == '*') {
            ++p;
            continue;
        }
        int q = p;
        while (q < pend && P[q] != '*') ++q;
        const int len = q - p;
        int at = g;
        while (at + len <= send && !segment_at(P, p, len, S, at)) ++at;
        if (at + len > send) return false;
        g = at + len;
        p = q;
    }
    return true;
}

bool CHF_LK0(std::string_view P, int NP, std::string_view S, int NS) {
    NP = usable(P, NP);
    NS = usable(S, NS);

    // Strip the wildcards at the end of the pattern: each "?" takes the last
    // character of the string, a "*" allows anything after what is left.
    int pe = NP;
    int se = NS;
    bool tstar = false;
    while (pe > 0 && (P[pe - 1] == '*' || P[pe - 1] == '?')) {
        if (P[pe - 1] == '?') {
            --se;
        } else {
            tstar = true;
        }
        --pe;
    }
    if (pe == 0) {
        if (se < 0) return false;
        if (se == 0) return true;
        return tstar;
    }
    if (se <= 0) return false;

    // Without a trailing star the pattern's final literals are anchored at the end.
    if (!tstar) {
        while (pe > 0 && se > 0 && P[pe - 1] != '*' && P[pe - 1] != '?') {
            if (P[pe - 1] != S[se - 1]) return false;
            --pe;
            --se;
        }
        if (pe == 0) return se == 0;
        if (se == 0) {
            for (int k = 0; k < pe; ++k) {
                if (P[k] != '*') return false;
            }
            return true;
        }
    }

    // Forward match with one backtrack point: the most recent "*".
    int pi = 0;
    int si = 0;
    int bp = -1;
    int bs = -1;
    while (si < se) {
        if (pi < pe && P[pi] == '*') {
            ++pi;
            bp = pi;
            bs = si;
            continue;
        }
        if (pi < pe && one(P[pi], S[si])) {
            ++pi;
            ++si;
            continue;
        }
        if (pi == pe && tstar) return true;
        if (bp < 0) return false;
        ++bs;  // the last "*" takes one more character
        pi = bp;
        si = bs;
    }
    while (pi < pe && P[pi] == '*') ++pi;
    return pi == pe;
}

bool CHF_LK_BLK(std::string_view P, int P1, int P2, std::string_view S, int S1, int S2, char WILD) {
    if (S2 - S1 < P2 - P1) return false;
    if (P2 < P1) return true;
    for (int k = 0; k <= P2 - P1; ++k) {
        const int pp = P1 + k - 1;
        const int sp = S1 + k - 1;
        if (pp < 0 || sp < 0 || pp >= static_cast<int>(P.size()) || sp >= static_cast<int>(S.size())) {
            return false;  // a block outside its text matches nothing
        }
        if (P[pp] != S[sp] && P[pp] != WILD) return false;
    }
    return true;
}

bool CHF_COPY(std::string_view SRC, int NSRC, std::string& DST, int NDST) {
    if (NDST <= 0) return false;
    if (static_cast<int>(DST.size()) < NDST) DST.resize(static_cast<std::size_t>(NDST), ' ');
    const int k = std::min(usable(SRC, NSRC), NDST);
    std::copy_n(SRC.begin(), k, DST.begin());
    std::fill(DST.begin() + k, DST.begin() + NDST, ' ');
    return false;
}

bool CHF_APPEND(std::string& DST, int POS, int LEN, std::string_view SRC, int N) {
    const int k = std::min(usable(SRC, N), LEN - POS);
    if (k <= 0 || POS < 0) return true;
    if (static_cast<int>(DST.size()) < LEN) DST.resize(static_cast<std::size_t>(LEN), ' ');
    std::copy_n(SRC.begin(), k, DST.begin() + POS);
    std::fill(DST.begin() + POS + k, DST.begin() + LEN, ' ');
    return false;
}
