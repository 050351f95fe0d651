#include "vdx1dfunsa.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <initializer_list>
#include <string>
#include <vector>

#include "afgen.hpp"
#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1stor.hpp"
#include "vuv7mpi.hpp"
#include "text_fields.hpp"

namespace vdx {

std::string SPUFOLDER(const std::string& P, int I) {
    std::string p = P;
    while (!p.empty() && p.back() == ' ') p.pop_back();
    for (char& ch : p) {
        if (ch == '\\') ch = '/';
    }
    return p + std::to_string(I) + "/";
}

bool VDX1DISTTB() {
    UNSATB_T& u = unsatb();
    u.DISTSM.allocate(202);
    u.DISTCU.allocate(202);
    const double* tb = u.DISTTB.size() > 0 ? &u.DISTTB(1) : nullptr;
    std::size_t ntb = static_cast<std::size_t>(u.DISTTB.size());
    for (int k = 0; k <= 100; ++k) {
        double x = k * 0.01;
        u.DISTSM(2 * k + 1) = x;
        u.DISTSM(2 * k + 2) = tb ? AFGEN(tb, ntb, 22, x) : 0.0;
    }
    u.DISTCU(1) = u.DISTSM(1);
    u.DISTCU(2) = 0.0;
    for (int k = 1; k <= 100; ++k) {
        u.DISTCU(2 * k + 1) = u.DISTSM(2 * k + 1);
        u.DISTCU(2 * k + 2) = u.DISTCU(2 * k) + 0.5 * (u.DISTSM(2 * k) + u.DISTSM(2 * k + 2)) *
                                                     (u.DISTSM(2 * k + 1) - u.DISTSM(2 * k - 1));
    }
    double total = u.DISTCU(202);
    // A density without weight leaves nothing to scale by; the sub-step
    // shares would all come out as NaN.
    if (!(total > 0.0) || !std::isfinite(total)) return false;
    for (int k = 0; k <= 100; ++k) u.DISTCU(2 * k + 2) /= total;
    return true;
}

namespace {

// Reports an error of the database set-up: console (master), log, closes the
// log, error code -1.
void dfunsa_fail(int LOGUNIT, std::initializer_list<std::string> lines, int& IERR) {
    for (const auto& l : lines) master_line(l);
    for (const auto& l : lines) unit_line(LOGUNIT, l);
    if (LOGUNIT > 0 && fio::is_open(LOGUNIT)) fio::close(LOGUNIT);
    IERR = -1;
}

std::vector<std::string> fmt(std::string_view f, const std::vector<fio::FValue>& v) {
    return fio::format_records(fio::cached_format(f), v);
}

// The key file is an echo: when it could not be opened the lines are dropped.
void key_lines(int ku, std::string_view f, const std::vector<fio::FValue>& v) {
    if (ku <= 0) return;
    for (const auto& r : fmt(f, v)) fio::write_line(ku, r);
}

template <class T>
void key_array(int ku, std::string_view f, const std::vector<T>& v) {
    std::vector<fio::FValue> fv(v.begin(), v.end());
    key_lines(ku, f, fv);
}

// One open database file read record by record.
struct DbFile {
    int unit = 0;
    std::string name;
    std::int64_t rec = 0;  // last record read
    fio::URecordReader r;

    // Reads record n; false when it cannot be read.
    bool at(std::int64_t n) {
        rec = n;
        return r.read_direct(unit, n) == 0;
    }
    bool next() { return at(rec + 1); }
    template <class T>
    bool next_value(T& v) {
        return next() && r.get(v) == 0;
    }
};

int db_open(int recl, const std::string& name) {
    int iu = IGETUNIT(1001, 10000);
    if (iu < 0) return -1;
    if (OSD_OPEN2(iu, recl, name, "OLD,UNFORMATTED,DIRECT,NONE,SHARED") != 0) return -1;
    return iu;
}

std::string read_error(const DbFile& f) {
    return " Error reading file " + text_fields::rtrim(f.name) + ", record " + std::to_string(f.rec);
}

// Fixed-width text field: cut or blank-padded to n characters.
std::string fixed(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// spu_humex.csv: the three characters after the last "star" in columns 1-50
// of line 2 give the unit's code for the crop model.
std::string read_spucode(const std::string& folder) {
    std::string code = "   ";
    int iu = IGETUNIT(1001, 10000);
    if (iu < 0) return code;
    std::string fname = folder + "spu_humex.csv";
    if (OSD_OPEN2(iu, 1, fname, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) return code;
    std::string line;
    auto& f = fio::unit(iu);
    if (f.read_record(line) == 0 && f.read_record(line) == 0) {
        line = fixed(line, 54);
        for (std::size_t j = 0; j < 50; ++j)
            if (line.compare(j, 4, "star") == 0) code = line.substr(j + 4, 3);
    }
    fio::close(iu);
    return code;
}

// Reads the unit block of one soil unit record by record from its database
// file. Each step reads one item of the block, keeps it in the unsaturated
// zone's tables and echoes it to the key file; a step returns false after a
// reported error.
struct SoilUnitReader {
    UNSATB_T& u;
    int isp, ku, LOGUNIT;
    int& IERR;
    DbFile f;

    bool bad() {
        dfunsa_fail(LOGUNIT, {read_error(f)}, IERR);
        return false;
    }

    // The tables below are sized by the first unit; a unit with other counts
    // would be read past their ends.
    bool same_count(int v, int first, const char* what) {
        if (isp == 1 || v == first) return true;
        dfunsa_fail(LOGUNIT,
                    {" Error in file " + text_fields::rtrim(f.name) + ", record " + std::to_string(f.rec) + ": " +
                     what + " = " + std::to_string(v) + " differs from soil unit 1 (" + std::to_string(first) + ")"},
                    IERR);
        return false;
    }

    // First record: name, 12 unused characters, four reals.
    bool name_record() {
        std::string name;
        float q2 = 0, rq2 = 0, dpccin = 0, dpcc = 0;
        if (!f.next() || f.r.get_text(name, 20) != 0 || f.r.skip(12) != 0 || f.r.get(q2) != 0 || f.r.get(rq2) != 0 ||
            f.r.get(dpccin) != 0 || f.r.get(dpcc) != 0) {
            key_lines(ku, "(I9,79X,A)", {isp});
            return bad();
        }
        if (text_fields::rtrim(name).empty()) name = std::string(20, 'X');
        u.SPUNAME[static_cast<std::size_t>(isp - 1)] = fixed(name, 20);
        u.DPCCIN(isp) = dpccin;
        u.DPCC(isp) = dpcc;
        key_lines(ku, "(I9,2X,A20,4F10.3,17X,A)", {isp, fixed(name, 20), q2, rq2, dpccin, dpcc});
        return true;
    }

    // The number of soil layers and the bottom node of each.
    bool layer_bottoms() {
        int nlay = 0;
        if (!f.next_value(nlay)) return bad();
        if (nlay > MXLAYSPU || nlay < 0) {
            con_line("Error dimensioning, contact Velmara");
            IERR = -1;
            return false;
        }
        u.NLAYSPU(isp) = nlay;
        key_lines(ku, "(I9,79X,A)", {nlay});
        std::vector<int> laybot;
        for (int j = 1; j <= nlay; ++j) {
            int v = 0;
            if (!f.next_value(v)) return bad();
            // Node indexes out of the profile would write past the node tables.
            if (v < 1 || v > u.NNODE || (j > 1 && v <= u.LAYBOT(isp, j - 1))) {
                dfunsa_fail(LOGUNIT,
                            {" Error in file " + text_fields::rtrim(f.name) + ", record " + std::to_string(f.rec) +
                             ": bottom node of layer " + std::to_string(j) + " out of order or beyond NNODE"},
                            IERR);
                return false;
            }
            u.LAYBOT(isp, j) = v;
            laybot.push_back(v);
        }
        key_array(ku, "(8(I9))", laybot);
        return true;
    }

    // Eleven parameters of each layer, the last ten with the name of the
    // horizon they belong to.
    bool layer_parameters() {
        for (int i = 1; i <= u.NLAYSPU(isp); ++i) {
            float p1 = 0;
            if (!f.next_value(p1)) return bad();
            u.LAYPAR1(isp, i) = p1;
            for (int j = 2; j <= 11; ++j) {
                float pj = 0;
                std::string lname;
                if (!f.next() || f.r.get(pj) != 0 || f.r.get_text(lname, 20) != 0) return bad();
                u.LAYPAR(j, isp, i) = pj;
                u.LAYNAME[static_cast<std::size_t>(i - 1)] = lname;
                for (int h = 1; h <= u.NHZN; ++h)
                    if (u.HZNNAME[static_cast<std::size_t>(h - 1)] == lname) u.LAYHZN(isp, i) = h;
            }
            u.LAYPAR(1, isp, i) = u.LAYPAR1(isp, i);
            u.LAYPAR2(isp, i) = u.LAYPAR(2, isp, i);
            std::vector<fio::FValue> v;
            for (int j = 1; j <= 11; ++j) v.emplace_back(u.LAYPAR(j, isp, i));
            v.emplace_back(u.LAYNAME[static_cast<std::size_t>(i - 1)]);
            key_lines(ku, "(7(F9.4),3X,4(F5.1),2X,A20)", v);
        }
        return true;
    }

    // The root-zone depths of the tables, in cm on file and in m kept.
    bool root_zone_depths() {
        int ndprz = 0;
        if (!f.next_value(ndprz)) return bad();
        if (!same_count(ndprz, u.NDPRZTB, "number of root-zone depths")) return false;
        key_lines(ku, "(I9,79X,A)", {ndprz});
        if (isp == 1) {
            u.NDPRZTB = ndprz;
            u.DPRZTB.allocate(std::max(ndprz, 0));
        }
        std::vector<float> depths;
        for (int k = 1; k <= ndprz; ++k) {
            float v = 0;
            if (!f.next_value(v)) return bad();
            depths.push_back(v);
        }
        key_array(ku, "(8(F9.1))", depths);
        for (int k = 1; k <= ndprz; ++k) u.DPRZTB(k) = depths[static_cast<std::size_t>(k - 1)] * 0.01f;
        return true;
    }

    // The groundwater depths of the tables: every IGSTEP-th of the m on file
    // (and the last), with the steps of the groundwater and pressure axes.
    bool groundwater_depths(int IGSTEP, int IPSTEP) {
        int m = 0;
        if (!f.next_value(m)) return bad();
        key_lines(ku, "(I9,79X,A)", {m});
        if (IGSTEP < 1 || m < 1) {
            dfunsa_fail(LOGUNIT,
                        {" Error in file " + text_fields::rtrim(f.name) + ", record " + std::to_string(f.rec) +
                         ": no groundwater depths or igstep below 1"},
                        IERR);
            return false;
        }
        u.IGSTEPU = IGSTEP;
        u.IPSTEPU = IPSTEP;
        int igmax = static_cast<int>(static_cast<float>(m - 1) / static_cast<float>(IGSTEP));
        if (m - IGSTEP * igmax - 1 > 0) igmax += 1;
        if (igmax > MXGWROW) {
            dfunsa_fail(LOGUNIT,
                        {" Error in file " + text_fields::rtrim(f.name) + ": " + std::to_string(igmax) +
                         " groundwater rows, at most " + std::to_string(MXGWROW)},
                        IERR);
            return false;
        }
        if (!same_count(igmax, u.IGMAX, "number of groundwater rows")) return false;
        u.IGMAX = igmax;
        u.IGMIN = -1;
        int ips = IPSTEP > 0 ? IPSTEP : 1;
        u.IPMIN = ips == 6 ? -2 : (ips == 3 ? -3 : -10 / ips);
        u.IPMAX = 42 / ips;
        u.DGWSTEP = static_cast<float>(u.IGSTEPU) * 0.1f;
        u.DPSTEP = static_cast<float>(u.IPSTEPU) * 0.1f;
        if (isp == 1) {
            u.DPGWTB.allocate({-2, MXGWROW});
            u.DPGWTB.fill(0.0f);
            u.GWDBTB.allocate({0, MXGWROW});
            u.GWDBTB.fill(0.0f);
        }
        std::int64_t gw0 = f.rec + 1;  // position 0
        std::vector<float> gw;
        for (int r = 0; r <= igmax; ++r) {
            int pos = std::min(r * IGSTEP, m - 1);
            float v = 0;
            if (!f.at(gw0 + pos) || f.r.get(v) != 0) return bad();
            u.GWDBTB(r) = v;
            gw.push_back(v);
        }
        f.rec = gw0 + m - 1;
        key_array(ku, "(8(F9.1))", gw);
        u.DPGWTB(0) = 0.0f;
        for (int r = 1; r <= igmax; ++r) u.DPGWTB(r) = -u.GWDBTB(r) * 0.01f;
        return true;
    }

    // A counted list of values, echoed in the given edit list.
    bool value_list(vesk::Array<float, 1>& list, std::string_view form) {
        int n = 0;
        if (!f.next_value(n)) return bad();
        if (!same_count(std::max(n, 0), static_cast<int>(list.size()), "length of a value list")) return false;
        key_lines(ku, "(I9,79X,A)", {n});
        if (isp == 1) list.allocate(std::max(n, 0));
        std::vector<float> v;
        for (int i = 1; i <= n; ++i) {
            float x = 0;
            if (!f.next_value(x)) return bad();
            list(i) = x;
            v.push_back(x);
        }
        key_array(ku, form, v);
        return true;
    }

    // The number of boxes and the depths of the second and further boxes;
    // the record after the count is not read. The unit's bulk data start
    // after the last record read here.
    bool boxes() {
        int nbox = 0;
        if (!f.next_value(nbox)) return bad();
        if (!same_count(nbox, u.NBOX, "number of boxes")) return false;
        key_lines(ku, "(I9,79X,A)", {nbox});
        if (isp == 1) {
            u.NBOX = nbox;
            u.DPBOX2.allocate(u.NSPU);
            u.DPBOX2.fill(0.0f);
            u.DPBOXTB.allocate({1, u.NSPU}, {0, std::max(nbox, 0)});
            u.DPBOXTB.fill(0.0f);
        }
        f.rec += 1;  // one record not read
        float dpbox2 = 0;
        if (!f.next_value(dpbox2)) return bad();
        u.DPBOX2(isp) = dpbox2;
        std::vector<fio::FValue> line14{isp, dpbox2};
        for (int c = 3; c <= nbox; ++c) {
            float v = 0;
            if (!f.next_value(v)) return bad();
            u.DPBOXTB(isp, c) = v;
            line14.emplace_back(v);
        }
        u.IRECSPU(isp) = f.rec;
        key_lines(ku, "(I9,500F9.2)", line14);
        return true;
    }
};

// Reads the unit block of soil unit isp (its database file is left open).
// Returns false after a reported error.
bool read_unit(int isp, int ku, int POSTVDX_OPT, int IGSTEP, int IPSTEP, std::int64_t firstrec, int LOGUNIT,
               int& IERR) {
    UNSATB_T& u = unsatb();
    const std::string& dir = u.SPUDIR[static_cast<std::size_t>(isp - 1)];
    u.SPUCODE[static_cast<std::size_t>(isp - 1)] = read_spucode(dir);

    SoilUnitReader rd{u, isp, ku, LOGUNIT, IERR, {}};
    DbFile& f = rd.f;
    f.name = dir + (POSTVDX_OPT != 0 ? "unsa_post.bda" : "unsa_svat.bda");
    f.unit = db_open(4 * u.NW, f.name);
    if (f.unit < 0) {
        dfunsa_fail(LOGUNIT, {"", " File " + text_fields::rtrim(f.name) + " is via given path not available"}, IERR);
        return false;
    }
    u.IUNSPU(isp) = f.unit;
    f.rec = firstrec - 1;
    return rd.name_record() && rd.layer_bottoms() && rd.layer_parameters() && rd.root_zone_depths() &&
           rd.groundwater_depths(IGSTEP, IPSTEP) && rd.value_list(u.AUXLIST1, "(8(F9.2))") &&
           rd.value_list(u.AUXLIST2, "(8(F9.3))") && rd.boxes();
}

// The echo of the database's key information, PreVadorex.key. Writing to a
// key file that failed to open would stop the run; the key file is an echo,
// so it is skipped instead.
struct KeyEcho {
    int ku = -1;

    void open() {
        ku = IGETUNIT(1001, 10000);
        if (ku > 0 && OSD_OPEN2(ku, 1, "PreVadorex.key", "REPLACE,FORMATTED,SEQUENTIAL") != 0) ku = -1;
    }
    void lines(std::string_view f, const std::vector<fio::FValue>& v) const {
        if (ku > 0) key_lines(ku, f, v);
    }
    void close() const {
        if (ku > 0 && fio::is_open(ku)) fio::close(ku);
    }
};

// The soil units are the numbered folders under PATH that hold a database,
// counted from 1 up to the first one missing.
bool count_soil_units(const std::string& PATH, int LOGUNIT, int& IERR, const KeyEcho& key) {
    UNSATB_T& u = unsatb();
    u.NSPU = 0;
    for (int i = 1; i <= 9999; ++i) {
        if (!fio::exists(SPUFOLDER(PATH, i) + "unsa_svat.bda")) break;
        u.NSPU = i;
    }
    if (u.NSPU == 0) {
        key.close();
        dfunsa_fail(LOGUNIT, {"", "", " Unsa database is via given path not available"}, IERR);
        return false;
    }
    u.IRECSPU.allocate(u.NSPU);
    u.SPUDIR.assign(static_cast<std::size_t>(u.NSPU), "");
    master_line("Reading file unsa_svat.bda key-info");
    unit_line(LOGUNIT, "Reading file unsa_svat.bda key-info");
    if (LOGUNIT > 0 && fio::is_open(LOGUNIT)) fio::unit(LOGUNIT).flush();
    return true;
}

// Opens the first unit's database with its record length, the word count
// its first record holds; f is left before record 2.
bool open_key_database(DbFile& f, const std::string& PATH, int POSTVDX_OPT, int LOGUNIT, int& IERR,
                       const KeyEcho& key) {
    UNSATB_T& u = unsatb();
    f.name = SPUFOLDER(PATH, 1) + (POSTVDX_OPT != 0 ? "unsa_post.bda" : "unsa_svat.bda");
    f.unit = db_open(4, f.name);
    int nw = 0;
    if (f.unit < 0 || !f.at(1) || f.r.get(nw) != 0) {
        if (f.unit > 0) fio::close(f.unit);
        key.close();
        dfunsa_fail(LOGUNIT, {"", "", " File unsa_svat.bda is via given path not available"}, IERR);
        return false;
    }
    // Record 1 is itself a record of NW words, so the file holds at least
    // that many bytes; a word that is no count (the bits of Inf or NaN read
    // as an integer) fails this before it sizes anything.
    {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(fio::unit(f.unit).name(), ec);
        const std::int64_t recl = 4 * static_cast<std::int64_t>(nw);
        if (nw < 1 || ec || recl > static_cast<std::int64_t>(bytes) || recl > std::numeric_limits<int>::max()) {
            const std::string name = text_fields::rtrim(f.name);
            fio::close(f.unit);
            key.close();
            dfunsa_fail(LOGUNIT,
                        {" Error in file " + name + ", record 1: the record length " + std::to_string(nw) +
                         " is no count of 4-byte words of this file of " + std::to_string(ec ? 0 : bytes) +
                         " bytes"},
                        IERR);
            return false;
        }
    }
    fio::close(f.unit);
    u.NW = nw;
    f.unit = db_open(4 * nw, f.name);
    f.rec = 1;
    return true;
}

// The key information after the record length: the pin code, the nodes and
// their thicknesses, the header values, the distribution table and the
// number of units of the database. firstrec is the record where the first
// unit block starts; the file is closed after it.
bool read_key_info(DbFile& f, int LOGUNIT, int& IERR, const KeyEcho& key, std::int64_t& firstrec) {
    UNSATB_T& u = unsatb();
    auto bad = [&]() {
        if (f.unit > 0) fio::close(f.unit);
        key.close();
        dfunsa_fail(LOGUNIT, {read_error(f)}, IERR);
        return false;
    };
    if (f.unit < 0 || !f.next_value(u.PINCODE)) return bad();
    key.lines("(F9.7)", {u.PINCODE});
    if (!f.next_value(u.NNODE) || u.NNODE < 0) return bad();
    key.lines("(I9)", {u.NNODE});
    u.DZNODE.allocate(u.NNODE);
    std::vector<fio::FValue> dz;
    for (int n = 1; n <= u.NNODE; ++n) {
        if (!f.next_value(u.DZNODE(n))) return bad();
        dz.emplace_back(u.DZNODE(n));
    }
    key.lines("(8F9.3)", dz);
    std::vector<fio::FValue> hdr;
    for (int i = 0; i < 8; ++i) {
        if (!f.next_value(u.KEYHDR[static_cast<std::size_t>(i)])) return bad();
        hdr.emplace_back(u.KEYHDR[static_cast<std::size_t>(i)]);
    }
    key.lines("(8F9.1)", hdr);
    int n2 = 0;
    if (!f.next_value(n2)) return bad();
    key.lines("(I9)", {n2});
    u.DISTTB.allocate(std::max(2 * n2, 0));
    std::vector<fio::FValue> dv;
    for (int i = 1; i <= 2 * n2; ++i) {
        float v = 0;
        if (!f.next_value(v)) return bad();
        u.DISTTB(i) = v;
        dv.emplace_back(v);
    }
    key.lines("(8F9.1)", dv);
    if (!VDX1DISTTB()) {
        fio::close(f.unit);
        key.close();
        dfunsa_fail(LOGUNIT,
                    {" Error in file " + text_fields::rtrim(f.name) + ": the distribution table has no weight on 0 to 1"},
                    IERR);
        return false;
    }
    if (!f.next_value(u.NSPUDB)) return bad();
    firstrec = f.rec + 1;
    fio::close(f.unit);
    key.lines("(I9)", {u.NSPU});
    return true;
}

// The tables the unit blocks fill, sized by the number of units, emptied.
void allocate_unit_tables() {
    UNSATB_T& u = unsatb();
    const int ns = u.NSPU;
    u.SPUNAME.assign(static_cast<std::size_t>(ns), std::string(20, ' '));
    u.NLAYSPU.allocate(ns);
    u.NLAYSPU.fill(0);
    u.LAYPAR.allocate(11, ns, NLAYAXIS);
    u.LAYPAR.fill(0.0f);
    u.LAYBOT.allocate(ns, NLAYAXIS);
    u.LAYBOT.fill(0);
    u.LAYNAME.assign(NLAYAXIS, std::string(20, ' '));
    u.LAYHZN.allocate(ns, NLAYAXIS);
    u.LAYHZN.fill(0);
    u.LAYPAR1.allocate(ns, NLAYAXIS);
    u.LAYPAR1.fill(0.0f);
    u.LAYPAR2.allocate(ns, NLAYAXIS);
    u.LAYPAR2.fill(0.0f);
    u.NODLAY.allocate(ns, u.NNODE);
    u.DPCCIN.allocate(ns);
    u.DPCCIN.fill(0.0f);
    u.DPCC.allocate(ns);
    u.DPCC.fill(0.0f);
    u.IUNSPU.allocate(ns);
    u.IUNSPU.fill(0);
    u.SPUCODE.assign(static_cast<std::size_t>(ns), "   ");
    u.NHZN = 0;
    u.HZNNAME.clear();
}

// The key information of the database: the units present, the shared key
// records of the first unit, then every unit's block and the box tables.
void task0(int OXYGENSTRESS_MDL, int SOILEVAPORATION_MDL, int INFILTRATION_MDL, int POSTVDX_OPT, int IGSTEP, int IPSTEP, int LOGUNIT,
           const std::string& PATH, int& IERR) {
    UNSATB_T& u = unsatb();
    u.UNSAPATH = PATH;
    KeyEcho key;
    key.open();
    DbFile f;
    std::int64_t firstrec = 0;
    if (!count_soil_units(PATH, LOGUNIT, IERR, key) || !open_key_database(f, PATH, POSTVDX_OPT, LOGUNIT, IERR, key) ||
        !read_key_info(f, LOGUNIT, IERR, key, firstrec))
        return;
    allocate_unit_tables();
    for (int isp = 1; isp <= u.NSPU; ++isp) {
        u.SPUDIR[static_cast<std::size_t>(isp - 1)] = SPUFOLDER(PATH, isp);
        // The wetting front of the infiltration takes its soil's saturated
        // content and conductivity from the same tabulated functions.
        if (isp == 1 && (OXYGENSTRESS_MDL >= 2 || SOILEVAPORATION_MDL == 1 || INFILTRATION_MDL == 1) &&
            !read_horizon_tables(u.SPUDIR[0], LOGUNIT, IERR)) {
            key.close();
            return;
        }
        if (!read_unit(isp, key.ku > 0 ? key.ku : -1, POSTVDX_OPT, IGSTEP, IPSTEP, firstrec, LOGUNIT, IERR)) {
            key.close();
            return;
        }
    }
    key.close();
    build_box_tables(LOGUNIT, IERR);
}

void task1_start(int LOGUNIT) {
    UNSATB_T& u = unsatb();
    master_line("Reading file unsa_svat.bda bulk data BEGIN");
    unit_line(LOGUNIT, "Reading file unsa_svat.bda bulk data BEGIN");
    if (LOGUNIT > 0 && fio::is_open(LOGUNIT)) fio::unit(LOGUNIT).flush();
    u.IUNUNSAASC = 0;
    if (fio::exists("write_unsa_asc.txt")) {
        int iu = IGETUNIT(1001, 10000);
        if (iu > 0 && OSD_OPEN2(iu, 1, "unsa_svat.txt", "REPLACE,FORMATTED,SEQUENTIAL") == 0) u.IUNUNSAASC = iu;
    }
    const int ns = u.NSPU, nrz = u.NDPRZTB;
    u.QPERCMX.allocate(ns);
    u.QPERCMX.fill(0.0f);
    u.BETA2SPU.allocate(ns);
    u.BETA2SPU.fill(0.0f);
    u.SPUUSED.allocate(ns);
    u.SPUUSED.fill(0);
    u.CNUSED.allocate(ns, nrz);
    u.CNUSED.fill(0);
    u.CNSPU.allocate(std::max(ns * nrz, 0));
    u.CNRZ.allocate(std::max(ns * nrz, 0));
    u.CNPROF.allocate(ns, nrz);
    u.CNPROF.fill(0);
    u.CNDPRZ.allocate(std::max(ns * nrz, 0));
}

}  // namespace

void VDX1DFUNSA(int ITASK, float DTGW, int SOILEVAPORATION_MDL, int OXYGENSTRESS_MDL, int POSTVDX_OPT,
                int SALTSTRESS_MDL, int INFILTRATION_MDL, int IGSTEP, int IPSTEP, int LOGUNIT, float FACT_BETA2,
                const std::string& PATH, int& IERR) {
    IERR = 0;
    if (!fio::exists(SPUFOLDER(PATH, 1) + "unsa_svat.bda")) {
        dfunsa_fail(LOGUNIT, {"This version requires a distributed unsa database", " or else the directory path is wrong"},
             IERR);
        return;
    }
    if (ITASK == 0)
        task0(OXYGENSTRESS_MDL, SOILEVAPORATION_MDL, INFILTRATION_MDL, POSTVDX_OPT, IGSTEP, IPSTEP, LOGUNIT, PATH, IERR);
    else if (ITASK == 1) {
        task1_start(LOGUNIT);
        if (VDX1PROFILES(POSTVDX_OPT, LOGUNIT, IERR))
            VDX1BULK(DTGW, POSTVDX_OPT, SOILEVAPORATION_MDL, FACT_BETA2, LOGUNIT, IERR);
        if (IERR == 0) VDX1SOILMOD(OXYGENSTRESS_MDL, SALTSTRESS_MDL, INFILTRATION_MDL, LOGUNIT, IERR);
    }
}

}  // namespace vdx
