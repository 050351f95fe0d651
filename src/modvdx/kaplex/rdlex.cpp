#include <array>
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace kaplex {

LexState& lexstate() {
    static LexState s = [] {
        LexState l;
        l.stack.resize(MAXSTACK);
        return l;
    }();
    return s;
}

}  // namespace kaplex

namespace {

using kaplex::LexState;
using kaplex::Token;

// Character classes of the automata.
enum Cls : unsigned char {
    kCtrl = 1, kEor, kBlank, kBang, kPunct, kDollar, kQuote, kLpar, kRpar, kStar, kPlus, kComma, kMinus, kPoint,
    kSlash, kDigit, kColon, kSemi, kEquals, kLetter, kExpo, kUnder
};

constexpr unsigned char kEorByte = 13;

constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = kCtrl;
    for (int b = 33; b <= 126; ++b) t[static_cast<std::size_t>(b)] = kPunct;
    t[kEorByte] = kEor;
    t[' '] = kBlank;
    t['!'] = kBang;
    t['$'] = kDollar;
    t['\''] = kQuote;
    t['('] = kLpar;
    t[')'] = kRpar;
    t['*'] = kStar;
    t['+'] = kPlus;
    t[','] = kComma;
    t['-'] = kMinus;
    t['.'] = kPoint;
    t['/'] = kSlash;
    for (int b = '0'; b <= '9'; ++b) t[static_cast<std::size_t>(b)] = kDigit;
    t[':'] = kColon;
    t[';'] = kSemi;
    t['='] = kEquals;
    for (int b = 'A'; b <= 'Z'; ++b) t[static_cast<std::size_t>(b)] = kLetter;
    for (int b = 'a'; b <= 'z'; ++b) t[static_cast<std::size_t>(b)] = kLetter;
    t['D'] = t['E'] = t['d'] = t['e'] = kExpo;
    t['_'] = kUnder;
    return t;
}
constexpr std::array<unsigned char, 256> kClasses = make_classes();

constexpr int kReject = 0;
constexpr int accept(int kind) { return -kind; }
constexpr bool letter(int c) { return c == kLetter || c == kExpo; }

// Separator moves shared by states 22 and 23.
int separator_move(int c) {
    switch (c) {
    case kBlank: return 23;
    case kBang: return 30;
    case kLpar: return 28;
    case kRpar: return 29;
    case kStar: return 27;
    case kComma: return 24;
    case kSlash: return 31;
    case kSemi: return 26;
    case kEquals: return 25;
    default: return kReject;
    }
}

// The transitions of the seven automata (states 1 to 43): the next state,
// kReject, or accept(kind) to end the token before this character.
int step(int s, int c) {
    const bool digit = c == kDigit;
    const bool dash = c == kMinus || c == kSlash;
    switch (s) {
    // A: date and time
    case 1: return digit ? 2 : kReject;
    case 2: return digit ? 2 : dash ? 3 : c == kColon ? 10 : kReject;
    case 3: return digit ? 4 : letter(c) ? 5 : kReject;
    case 4: return digit ? 4 : dash ? 6 : kReject;
    case 5: return letter(c) ? 5 : dash ? 6 : kReject;
    case 6: return digit ? 7 : kReject;
    case 7: return digit ? 7 : c == kUnder ? 8 : accept(3);
    case 8: return digit ? 9 : kReject;
    case 9: return digit ? 9 : c == kColon ? 10 : kReject;
    case 10: return digit ? 11 : kReject;
    case 11: return digit ? 11 : c == kColon ? 12 : accept(3);
    case 12: return digit ? 13 : kReject;
    case 13: return digit ? 13 : c == kPoint ? 14 : accept(3);
    case 14: return digit ? 14 : accept(3);
    // B: numbers
    case 15: return c == kPlus || c == kMinus ? 16 : c == kPoint ? 17 : digit ? 18 : kReject;
    case 16: return c == kPoint ? 17 : digit ? 18 : kReject;
    case 17: return digit ? 19 : kReject;
    case 18: return digit ? 18 : c == kPoint ? 19 : c == kExpo ? 20 : accept(4);
    case 19: return digit ? 19 : c == kExpo ? 20 : accept(5);
    case 20: return c == kPlus || c == kMinus || digit ? 21 : kReject;
    case 21: return digit ? 21 : accept(5);
    // C: separators
    case 22: return separator_move(c);
    case 23: {
        const int m = separator_move(c);
        return m != kReject ? m : accept(6);
    }
    case 24: return c == kBlank ? 24 : accept(7);
    case 25: return c == kBlank ? 25 : accept(8);
    case 26: return c == kBlank ? 26 : accept(9);
    case 27: return c == kBlank ? 27 : accept(10);
    case 28: return c == kBlank ? 28 : accept(11);
    case 29: return c == kBlank ? 29 : accept(12);
    case 30: return c == kEor ? accept(14) : 30;
    case 31: return c == kSlash ? 32 : kReject;
    case 32: return c == kBlank ? 32 : accept(13);
    // D: names
    case 33: return letter(c) ? 34 : kReject;
    case 34: return letter(c) || digit || c == kUnder || c == kDollar ? 34 : accept(15);
    // E: strings
    case 35: return c == kQuote ? 36 : kReject;
    case 36: return c == kCtrl || c == kEor || c == kQuote ? kReject : 37;
    case 37: return c == kQuote ? 38 : c == kCtrl || c == kEor ? kReject : 37;
    case 38: return accept(16);
    // F: logicals
    case 39: return c == kPoint ? 40 : kReject;
    case 40: return letter(c) ? 40 : c == kPoint ? 41 : kReject;
    case 41: return accept(17);
    // G: missing value
    case 42: return c == kMinus ? 43 : kReject;
    case 43: return accept(18);
    default: return kReject;
    }
}

// Runs one automaton from position s; the end of its token, or 0.
int run_automaton(const LexState& lx, int start, int s, int& kind) {
    int state = start;
    for (int k = s; k <= lx.reclen; ++k) {
        const int r = step(state, lx.cls[static_cast<std::size_t>(k)]);
        if (r == kReject) return 0;
        if (r < 0) {
            kind = -r;
            return k - 1 >= s ? k - 1 : 0;
        }
        state = r;
    }
    return 0;
}

char type_letter(int kind) {
    switch (kind) {
    case 3: return 'T';
    case 4: return 'I';
    case 5: return 'F';
    case 16: return 'C';
    case 17: return 'L';
    case 18: return '-';
    default: return ' ';
    }
}

void next_token(LexState& lx) {
    if (lx.readpos < lx.count) {
        lx.cur = lx.stack[static_cast<std::size_t>(lx.readpos++)];
        return;
    }
    if (lx.count >= kaplex::MAXSTACK)
        FATALERR("LEXPARSE", "Internal error, too many stack elements (file " + lx.file + ", line " +
                                 std::to_string(lx.lineno) + ")");
    Token t;
    const int s = lx.cur.end + 1;
    if (s >= lx.reclen) {
        t.start = t.end = s;
        t.kind = 2;
    } else {
        static constexpr std::array<int, 7> kStarts{1, 15, 22, 33, 35, 39, 42};
        int best = 0;
        for (int start : kStarts) {
            int kind = 0;
            const int end = run_automaton(lx, start, s, kind);
            if (end >= s && end >= best) {
                best = end;
                t.kind = kind;
            }
        }
        t.start = s;
        if (best == 0) {
            t.end = s;
            t.kind = 0;
        } else {
            t.end = best;
        }
    }
    t.type = type_letter(t.kind);
    // The decoders report at the token, so it is current while they work.
    lx.cur = t;
    switch (t.kind) {
    case 3: RDDECT(t.start, t.end); break;
    case 4: RDDECI(t.start, t.end); break;
    case 5: RDDECD(t.start, t.end); break;
    case 17: RDDECL(t.start, t.end); break;
    default: break;
    }
    lx.stack[static_cast<std::size_t>(lx.count++)] = lx.cur;
    lx.readpos = lx.count;
}

}  // namespace

void RDLEX(int ITASK) {
    LexState& lx = kaplex::lexstate();
    switch (ITASK) {
    case 1:
        lx.count = lx.readpos = 0;
        lx.cur = Token{};
        lx.cur.kind = -1;
        break;
    case 2:
        lx.reclen += 1;
        lx.rec[static_cast<std::size_t>(lx.reclen)] = static_cast<char>(kEorByte);
        for (int i = 1; i <= lx.reclen; ++i)
            lx.cls[static_cast<std::size_t>(i)] = kClasses[static_cast<unsigned char>(lx.rec[static_cast<std::size_t>(i)])];
        lx.cur = Token{};
        lx.cur.kind = 0;
        lx.count = lx.readpos = 0;
        break;
    case 3: next_token(lx); break;
    case 4:
        --lx.readpos;
        if (lx.readpos >= 1) {
            lx.cur = lx.stack[static_cast<std::size_t>(lx.readpos - 1)];
        } else if (lx.readpos == 0) {
            lx.cur = Token{};
            lx.cur.kind = 0;
        } else {
            FATALERR("RDLEX", "Internal error, empty stack");
        }
        break;
    case 5:
        lx.readpos = 0;
        lx.cur = Token{};
        lx.cur.kind = 0;
        break;
    default: FATALERR("RDLEX", "illegal ITASK value"); break;
    }
}
