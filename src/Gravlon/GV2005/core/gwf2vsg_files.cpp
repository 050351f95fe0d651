// The river-segment file set: opening and the record layouts.
#include <cstdint>
#include <cstring>
#include <vector>

#include "gwf2vsg_internal.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_utl_vgfcell.hpp"

namespace vsgfile {

namespace {

// Ties a slot of the file set to its extension and to the record length used for opening in each
// value size. The lengths follow from the readers below: an item header is 4 + 4 + 4 + 32 = 44
// bytes, or 48 when its real takes 8.
struct Companion {
    Slot slot;
    const char* ext;
    int recl4;
    int recl8;
};

// Extensions and record lengths (bytes) of the 4-byte and the 8-byte set.
constexpr Companion kCompanions[] = {
    {kVSD1, ".VSD1", 44, 48}, {kVSD2, ".VSD2", 20, 44}, {kVSC1, ".VSC1", 44, 48},
    {kVSC2, ".VSC2", 12, 24}, {kVST1, ".VST1", 44, 48}, {kVST2, ".VST2", 12, 28},
};

std::string set_name(const std::string& base, const char* ext) {
    std::string name = base + ext;
    VESK_UTL::VESK_UTL_FILENAME(name);
    return name;
}

// Reads the first bytes of record REC; any failure (no such record, a short
// record) ends the run naming the file and record.
void vsg_files_read_record(int IU, long long REC, void* out, std::size_t n) {
    fio::Unit& u = fio::unit(IU);
    // Records count from 1, so a zero or negative number computed from an index or header offset
    // stops here before any read.
    if (REC < 1) fio::fatal(IU, "record " + std::to_string(REC) + " does not exist");
    if (int e = u.read_direct(REC, std::span<std::byte>(static_cast<std::byte*>(out), n))) fio::fatal(IU, e);
}

// Copies through memcpy because fields in a byte buffer need not be aligned for T. It advances the
// caller's pointer, so the order of calls must match the field order of the record.
template <class T>
T take(const std::byte*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

double take_real(const std::byte*& p, int IBYTE) {
    if (IBYTE == 8) return take<double>(p);
    return static_cast<double>(take<float>(p));
}

// The reader's own message wins; the status text is used only when there is none, as after a
// failed rewind.
void index_failure(FileSet& S, int e, const std::string& msg) {
    fio::fatal(S.IU[kIndex], msg.empty() ? fio::ios_text(e) : msg);
}

}  // namespace

void open_set(const std::string& FNAME, FileSet& S) {
    std::string name = FNAME;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    // Only the last extension is cut, so "a.b.vsg" gives the base "a.b".
    const std::size_t dot = name.find_last_of('.');
    S.base = dot == std::string::npos ? name : name.substr(0, dot);

    // Zero marks a slot as not open, which close_set relies on.
    S.IU.fill(0);
    VESK_UTL::VESK_UTL_OPENASC(S.IU[kIndex], set_name(S.base, ".VSG"), "R");
    S.src = std::make_unique<fio::UnitRecordSource>(S.IU[kIndex]);
    S.index = std::make_unique<fio::ListReader>(*S.src);

    // The header word of the points file decides the value size of the set.
    const std::string vsp = set_name(S.base, ".VSP");
    const int rl = VESK_UTL::UTL_GETRECORDLENGTH(vsp);
    // A record of 16 bytes holds two doubles; any other length selects the 4-byte set. This must
    // be settled before the loop, which picks its record lengths by it.
    S.IBYTE = rl == 16 ? 8 : 4;
    VESK_UTL::VESK_UTL_OPENVGF(S.IU[kVSP], vsp, "R", S.IBYTE == 8 ? 16 : 8);
    for (const Companion& c : kCompanions) {
        S.IU[c.slot] = 0;
        VESK_UTL::VESK_UTL_OPENVGF(S.IU[c.slot], set_name(S.base, c.ext), "R", S.IBYTE == 8 ? c.recl8 : c.recl4);
    }
}

// The list reader goes before the source it was built on, and both before their unit is closed.
// Zeroed slots make a second call do nothing.
void close_set(FileSet& S) {
    S.index.reset();
    S.src.reset();
    for (int& iu : S.IU) {
        if (iu > 0) fio::close(iu);
        iu = 0;
    }
}

// Puts the index back at its start, so read_nsegs has to come before the segment records again.
void rewind_index(FileSet& S) {
    if (int e = fio::unit(S.IU[kIndex]).rewind()) index_failure(S, e, {});
    S.index = std::make_unique<fio::ListReader>(*S.src);
}

int read_nsegs(FileSet& S) {
    int n = 0;
    std::string msg;
    if (int e = S.index->read({&n}, &msg)) index_failure(S, e, msg);
    return n;
}

// Records come strictly in file order, so a caller must read one per segment even if it then skips
// that segment. The start values are offsets: with IPNT 10 and NPNT 3, read_points fetches records
// 11 to 13.
IndexRecord read_index_record(FileSet& S) {
    IndexRecord r;
    std::string msg;
    if (int e = S.index->read({&r.SEGNAME, &r.IPNT, &r.NPNT, &r.ICLC, &r.NCLC, &r.ICRS, &r.NCRS, &r.IWEIR, &r.NWEIR},
                              &msg))
        index_failure(S, e, msg);
    if (r.SEGNAME.size() > 50) r.SEGNAME.resize(50);
    return r;
}

void read_point(const FileSet& S, long long REC, double& X, double& Y) {
    std::byte buf[16];
    vsg_files_read_record(S.IU[kVSP], REC, buf, S.IBYTE == 8 ? 16 : 8);
    const std::byte* p = buf;
    X = take_real(p, S.IBYTE);
    Y = take_real(p, S.IBYTE);
}

ItemHeader read_item_header(int IU, int IBYTE, long long REC) {
    std::byte buf[48];
    const std::size_t n = IBYTE == 8 ? 48 : 44;
    vsg_files_read_record(IU, REC, buf, n);
    const std::byte* p = buf;
    ItemHeader h;
    h.NREC = take<std::int32_t>(p);
    h.IREC = take<std::int32_t>(p);
    h.DISTANCE = take_real(p, IBYTE);
    // The name keeps all 32 characters, trailing blanks included.
    h.XSNAME.assign(reinterpret_cast<const char*>(p), 32);
    return h;
}

void read_series_record(int IU, int IBYTE, long long REC, int NVAL, int& IDATE, double* VALS) {
    // 4-byte: date and four reals (20 bytes); 8-byte: date, an 8-character
    // text that the gridding does not use, and four doubles (44 bytes).
    std::byte buf[44];
    // NVAL may be at most 4: 12 + 4 * 8 = 44 bytes fills the buffer exactly.
    const std::size_t head = IBYTE == 8 ? 12 : 4;
    vsg_files_read_record(IU, REC, buf, head + static_cast<std::size_t>(NVAL) * static_cast<std::size_t>(IBYTE));
    const std::byte* p = buf;
    IDATE = take<std::int32_t>(p);
    p = buf + head;
    for (int k = 0; k < NVAL; ++k) VALS[k] = take_real(p, IBYTE);
}

int read_series_date(int IU, long long REC) {
    std::byte buf[4];
    vsg_files_read_record(IU, REC, buf, 4);
    const std::byte* p = buf;
    return take<std::int32_t>(p);
}

void read_xs_plain(int IU, int IBYTE, long long REC, double& V1, double& V2, double& V3) {
    std::byte buf[24];
    vsg_files_read_record(IU, REC, buf, static_cast<std::size_t>(3 * IBYTE));
    const std::byte* p = buf;
    V1 = take_real(p, IBYTE);
    V2 = take_real(p, IBYTE);
    V3 = take_real(p, IBYTE);
}

// Shares the record length of the plain layout: 2 * 4 + 4 = 12 bytes fills the short record, while
// 2 * 8 + 4 = 20 leaves the last 4 of 24 unread.
void read_xs_packed(int IU, int IBYTE, long long REC, double& XC, double& YC, double& Z, int& CODE) {
    std::byte buf[20];
    vsg_files_read_record(IU, REC, buf, static_cast<std::size_t>(2 * IBYTE + 4));
    const std::byte* p = buf;
    XC = take_real(p, IBYTE);
    YC = take_real(p, IBYTE);
    // The level is split into a whole part and signed hundredths that are added: 12 and 34 give
    // 12.34, -3 and -25 give -3.25, but -3 and 25 give -2.75.
    const auto izm = take<std::int16_t>(p);
    const auto izcm = take<std::int8_t>(p);
    const auto code = take<std::int8_t>(p);
    // The level is formed in single precision, as the files' writers did.
    const float z = static_cast<float>(izm) + static_cast<float>(izcm) / 100.0f;
    Z = static_cast<double>(z);
    CODE = code;
}

}  // namespace vsgfile
