#include "cfn_eva.hpp"

#include <array>
#include <string>

#include "cfn_string.hpp"
#include "cfn_vcl.hpp"
#include "fio_format.hpp"

namespace {

constexpr int kNotSet = -1;
constexpr int kMaxEntryRecords = 127;

// Header and addressing of one set. Byte b (1-based) of the entry that starts
// at record e lies in record e + (b-1)/lrec at offset (b-1)%lrec.
struct SetView {
    int lrec = 0;
    int nrec = 0;
    int nused = 0;
    int maxname = 0;
};

int byte_at(std::string_view rec, int pos) { return static_cast<unsigned char>(rec[pos]); }

// Reads the header; false when the array is not a set: no "EVA", a header
// that does not fit the array, or records of different lengths.
bool read_header(std::span<const std::string> eva, SetView& v) {
    if (eva.empty()) return false;
    const std::string& h = eva[0];
    if (h.size() < 8 || h.compare(0, 3, "EVA") != 0) return false;
    v.lrec = static_cast<int>(h.size());
    v.nrec = byte_at(h, 3) * 256 + byte_at(h, 4);
    v.nused = byte_at(h, 5) * 256 + byte_at(h, 6);
    v.maxname = byte_at(h, 7);
    if (v.nrec < 1 || static_cast<std::size_t>(v.nrec) > eva.size()) return false;
    if (v.nused < 1 || v.nused > v.nrec) return false;
    for (int r = 1; r < v.nrec; ++r) {
        if (static_cast<int>(eva[r].size()) != v.lrec) return false;
    }
    return true;
}

void write_nused(std::span<std::string> eva, int nused) {
    eva[0][5] = static_cast<char>((nused >> 8) & 0xFF);
    eva[0][6] = static_cast<char>(nused & 0xFF);
}

// Byte b (1-based) of the entry at record e (1-based).
char& entry_byte(std::span<std::string> eva, int lrec, int e, int b) {
    return eva[e - 1 + (b - 1) / lrec][(b - 1) % lrec];
}
char entry_byte(std::span<const std::string> eva, int lrec, int e, int b) {
    return eva[e - 1 + (b - 1) / lrec][(b - 1) % lrec];
}

int entry_records(std::span<const std::string> eva, int e) {
    return static_cast<unsigned char>(eva[e - 1][0]);
}

// Checks a name and normalises it in a work string: left-adjusted, upper
// case, without trailing blanks and NULs. Returns its length or an error code.
int check_name(const SetView& v, std::string& name) {
    std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) first = name.size();
    name.erase(0, first);
    const int len = CFN_LENGTH(name);
    name.resize(static_cast<std::size_t>(len));
    if (len == 0) return -1;
    if (len > v.maxname) return -2;
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return -3;
    }
    if (name[0] < 'A' || name[0] > 'Z') return -4;
    return len;
}

// Index of the entry whose name equals the normalised name, 0 when none.
int find_entry(std::span<const std::string> eva, const SetView& v, const std::string& name) {
    const int len = static_cast<int>(name.size());
    int e = 2;
    while (e <= v.nused) {
        const int nr = entry_records(eva, e);
        if (nr < 1 || e + nr - 1 > v.nused) break;  // damaged set: stop, never read past it
        const int room = nr * v.lrec;
        if (len + 3 <= room) {
            bool same = entry_byte(eva, v.lrec, e, 3 + len) == '\0';
            for (int k = 0; same && k < len; ++k) {
                same = entry_byte(eva, v.lrec, e, 3 + k) == name[k];
            }
            if (same) return e;
        }
        e += nr;
    }
    return 0;
}

// True when ivar is the start record of an entry of the set.
bool is_entry(std::span<const std::string> eva, const SetView& v, int ivar) {
    int e = 2;
    while (e <= v.nused && e <= ivar) {
        const int nr = entry_records(eva, e);
        if (nr < 1 || e + nr - 1 > v.nused) return false;
        if (e == ivar) return true;
        e += nr;
    }
    return false;
}

// Position (1-based byte of the entry) of the NUL that ends the entry's name.
int name_end(std::span<const std::string> eva, const SetView& v, int e) {
    const int room = entry_records(eva, e) * v.lrec;
    for (int b = 3; b <= room; ++b) {
        if (entry_byte(eva, v.lrec, e, b) == '\0') return b;
    }
    return room + 1;
}

}  // namespace

int EVA_GET_SET(std::span<const std::string> EVA, int& LREC, int& NREC, int& MAXNAME, int& NUSED) {
    SetView v;
    if (!read_header(EVA, v)) return kNotSet;
    LREC = v.lrec;
    NREC = v.nrec;
    MAXNAME = v.maxname;
    NUSED = v.nused;
    return 0;
}

int EVA_CHK_VAR(std::span<const std::string> EVA, std::string& NAME) {
    SetView v;
    if (!read_header(EVA, v)) return kNotSet;
    std::string work = NAME;
    const int rc = check_name(v, work);
    if (rc < 0) return rc;
    // Back into the caller's field: left-adjusted, upper case, same size.
    std::string out(NAME.size(), ' ');
    out.replace(0, work.size(), work);
    NAME = out;
    return rc;
}

int EVA_FND_VAR(std::span<const std::string> EVA, std::string_view NAME) {
    SetView v;
    if (!read_header(EVA, v)) return kNotSet;
    std::string work(NAME);
    const int rc = check_name(v, work);
    if (rc < 0) return rc;
    if (v.nused < 2) return 0;
    return find_entry(EVA, v, work);
}

int EVA_DEF_VAR(std::span<std::string> EVA, std::string_view NAME, int LVAL) {
    SetView v;
    if (!read_header(EVA, v)) return kNotSet;
    if (CFN_LENGTH(NAME) > v.maxname) return -15;
    std::string work(NAME);
    const int len = check_name(v, work);
    if (len < 0) return len;
    const int lval = LVAL < 0 ? 0 : LVAL;
    const int found = find_entry(EVA, v, work);

    // Two leading bytes, the name, its NUL, the value and its NUL.
    const long long need = (static_cast<long long>(lval) + v.lrec + len + 3) / v.lrec;
    if (need > kMaxEntryRecords) return -11;
    const int nr = static_cast<int>(need);

    if (found == 0) {
        if (v.nrec - v.nused < nr) return -10;
        const int e = v.nused + 1;
        entry_byte(EVA, v.lrec, e, 1) = static_cast<char>(nr);
        entry_byte(EVA, v.lrec, e, 2) = '\0';
        for (int k = 0; k < len; ++k) entry_byte(EVA, v.lrec, e, 3 + k) = work[k];
        entry_byte(EVA, v.lrec, e, 3 + len) = '\0';
        entry_byte(EVA, v.lrec, e, 4 + len) = '\0';  // empty value
        write_nused(EVA, v.nused + nr);
        return e;
    }

    const int nr0 = entry_records(EVA, found);
    if (nr0 >= nr) return found;

    const int grow = nr - nr0;
    if (v.nrec - v.nused < grow) return -12;
    // Move the following entries up, the last record first, so nothing is
    // overwritten before it has moved. The records that the entry gains keep
    // stale bytes: they are filler until a value is stored.
    for (int r = v.nused; r >= found + nr0; --r) EVA[r - 1 + grow] = EVA[r - 1];
    EVA[found - 1][0] = static_cast<char>(nr);
    write_nused(EVA, v.nused + grow);
    return found;
}

int EVA_PUT_STR(std::span<std::string> EVA, int IVAR, std::string_view VALUE, int LVAL) {
    SetView v;
    if (!read_header(EVA, v)) return kNotSet;
    if (!is_entry(EVA, v, IVAR)) return 1;
    const int lval = LVAL < 0 ? 0 : LVAL;
    const int room = entry_records(EVA, IVAR) * v.lrec;
    const int start = name_end(EVA, v, IVAR) + 1;
    if (start + lval > room) return 1;  // the value and its closing NUL must fit
    for (int k = 0; k < lval; ++k) {
        const char c = static_cast<std::size_t>(k) < VALUE.size() ? VALUE[k] : ' ';
        entry_byte(EVA, v.lrec, IVAR, start + k) = c;
    }
    entry_byte(EVA, v.lrec, IVAR, start + lval) = '\0';
    return 0;
}

void EVA_PUT_C(std::span<std::string> EVA, std::string_view NAME, std::string_view VALUE, int& IERR) {
    const int lval = static_cast<int>(VALUE.size());
    const int ivar = EVA_DEF_VAR(EVA, NAME, lval);
    if (ivar < 0) {
        IERR = ivar;
        return;
    }
    IERR = EVA_PUT_STR(EVA, ivar, VALUE, lval);
}

void EVA_PUT_I(std::span<std::string> EVA, std::string_view NAME, int IVAL, int& IERR) {
    // Every int is stored in full (a fixed 10-column field would lose the
    // ones below -999999999 to asterisks).
    EVA_PUT_C(EVA, NAME, std::to_string(IVAL), IERR);
}

void EVA_PUT_R(std::span<std::string> EVA, std::string_view NAME, float RVAL, int& IERR) {
    std::string text = fio::format_string(fio::cached_format("(E15.7)"), {fio::FValue(RVAL)});
    text.erase(0, text.find_first_not_of(' '));
    EVA_PUT_C(EVA, NAME, text, IERR);
}

void CFN_VCL_EVA(int IVCL, std::span<std::string> EVA, bool LDEL) {
    int narg = 0;
    CFN_VCL_NARG(IVCL, narg);  // reports an invalid handle itself
    if (narg <= 0) return;

    int iarg = 1;
    while (iarg <= narg) {
        std::string arg;  // size 0: takes the argument whole
        int larg = 0;
        CFN_VCL_ARG(IVCL, iarg, arg, larg);
        std::array<int, 3> ib{};
        std::array<int, 3> ie{};
        const int n = CFN_ELEM_POS(3, "=", 1, arg, larg, ib, ie);
        if (n == 2) {
            const std::string_view a(arg);
            const std::string_view name = a.substr(ib[0] - 1, ie[0] - ib[0] + 1);
            const std::string_view value = a.substr(ib[1] - 1, ie[1] - ib[1] + 1);
            const int lval = static_cast<int>(value.size());
            const int ivar = EVA_DEF_VAR(EVA, name, lval);
            if (ivar > 0) EVA_PUT_STR(EVA, ivar, value, lval);
            if (LDEL) {
                std::string gone;
                int lgone = 0;
                CFN_VCL_ARG(IVCL, -iarg, gone, lgone);
                --narg;
                continue;  // the next argument now stands at iarg
            }
        }
        ++iarg;
    }
}

namespace cfn {

std::vector<std::string> eva_new_set(int nrec, int lrec, int maxname) {
    nrec = nrec < 1 ? 1 : (nrec > 65535 ? 65535 : nrec);
    lrec = lrec < 8 ? 8 : lrec;
    maxname = maxname < 0 ? 0 : (maxname > 255 ? 255 : maxname);
    std::vector<std::string> eva(static_cast<std::size_t>(nrec), std::string(static_cast<std::size_t>(lrec), ' '));
    std::string& h = eva[0];
    h.replace(0, 3, "EVA");
    h[3] = static_cast<char>((nrec >> 8) & 0xFF);
    h[4] = static_cast<char>(nrec & 0xFF);
    h[5] = '\0';
    h[6] = '\1';
    h[7] = static_cast<char>(maxname);
    return eva;
}

int eva_get_str(std::span<const std::string> eva, int ivar, std::string& value) {
    SetView v;
    if (!read_header(eva, v)) return kNotSet;
    if (!is_entry(eva, v, ivar)) return 1;
    const int room = entry_records(eva, ivar) * v.lrec;
    value.clear();
    for (int b = name_end(eva, v, ivar) + 1; b <= room; ++b) {
        const char c = entry_byte(eva, v.lrec, ivar, b);
        if (c == '\0') break;
        value.push_back(c);
    }
    return 0;
}

}  // namespace cfn
