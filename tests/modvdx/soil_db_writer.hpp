#pragma once
// Writes small soil physical databases for the tests: numbered unit folders
// below a database folder, each with its direct-access database file (key
// information, the unit's own key records, then any bulk records the test
// appends) and its spu_humex.csv. Records are written byte by byte here,
// independent of the reader's file layer, so a layout slip on either side
// shows up as a mismatch.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace soildb {

struct Unit {
    std::string name = "loam";
    float q2 = 1.5f, rq2 = 2.5f, dpccin = 0.75f, dpcc = 1.25f;
    std::vector<int> laybot{4, 10};
    // eleven parameters per layer; parameter j of layer i at [i][j-1]
    std::vector<std::vector<float>> laypar{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                           {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}};
    std::vector<std::string> layname{"topsoil", "subsoil"};
    std::vector<float> rzcm{20, 30};
    std::vector<float> gwcm{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
    std::vector<float> aux1{0.5f, 1.5f}, aux2{2.25f};
    int nbox = 4;
    float dpbox2 = 0.22f;
    std::vector<float> dpboxtb{-1.0f, -3.0f};  // boxes 3..nbox
    std::string humex_line2 = "x;starABC;y";
    int nlay_override = -1;  // written as the layer count instead of laybot.size() when >= 0
};

struct Db {
    int nw = 16;
    float pincode = 0.1234567f;
    std::vector<float> dzcm{10, 10, 10, 10, 10, 20, 20, 20, 50, 50};
    std::vector<float> keyhdr{1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<float> dist{0, 1, 1, 1};  // x1, f1, x2, f2, ...
    int nspudb = 2;
    std::vector<Unit> units{Unit{}, Unit{}};
    bool write_thsat = true;  // thsat_svat.inp with the database's code
};

// One record of nw words: the items first, then zero padding.
class Rec {
public:
    Rec& i(std::int32_t v) { return raw(&v, 4); }
    Rec& r(float v) { return raw(&v, 4); }
    Rec& t(const std::string& s, std::size_t n) {
        std::string f = s;
        f.resize(n, ' ');
        return raw(f.data(), n);
    }
    std::vector<char> bytes;

private:
    Rec& raw(const void* p, std::size_t n) {
        const char* c = static_cast<const char*>(p);
        bytes.insert(bytes.end(), c, c + n);
        return *this;
    }
};

inline std::vector<Rec> records(const Db& db, const Unit& u) {
    std::vector<Rec> v;
    auto one_i = [&](int x) { v.push_back(Rec().i(x)); };
    auto one_r = [&](float x) { v.push_back(Rec().r(x)); };
    one_i(db.nw);
    one_r(db.pincode);
    one_i(static_cast<int>(db.dzcm.size()));
    for (float x : db.dzcm) one_r(x);
    for (float x : db.keyhdr) one_r(x);
    one_i(static_cast<int>(db.dist.size() / 2));
    for (float x : db.dist) one_r(x);
    one_i(db.nspudb);
    v.push_back(Rec().t(u.name, 20).t("ignored12chr", 12).r(u.q2).r(u.rq2).r(u.dpccin).r(u.dpcc));
    one_i(u.nlay_override >= 0 ? u.nlay_override : static_cast<int>(u.laybot.size()));
    for (int b : u.laybot) one_i(b);
    for (std::size_t l = 0; l < u.laypar.size(); ++l) {
        one_r(u.laypar[l][0]);
        for (int j = 2; j <= 11; ++j) v.push_back(Rec().r(u.laypar[l][static_cast<std::size_t>(j - 1)]).t(u.layname[l], 20));
    }
    one_i(static_cast<int>(u.rzcm.size()));
    for (float x : u.rzcm) one_r(x);
    one_i(static_cast<int>(u.gwcm.size()));
    for (float x : u.gwcm) one_r(x);
    one_i(static_cast<int>(u.aux1.size()));
    for (float x : u.aux1) one_r(x);
    one_i(static_cast<int>(u.aux2.size()));
    for (float x : u.aux2) one_r(x);
    one_i(u.nbox);
    one_i(-777);  // the record the reader skips
    one_r(u.dpbox2);
    for (float x : u.dpboxtb) one_r(x);
    return v;
}

// Number of records of the key information (they precede the unit block).
inline int key_records(const Db& db) {
    return 3 + static_cast<int>(db.dzcm.size()) + 8 + 1 + static_cast<int>(db.dist.size()) + 1;
}

inline void write_file(const std::filesystem::path& p, int nw, const std::vector<Rec>& recs) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    for (const Rec& r : recs) {
        std::vector<char> b = r.bytes;
        b.resize(static_cast<std::size_t>(nw) * 4, '\0');
        out.write(b.data(), static_cast<std::streamsize>(b.size()));
    }
}

// Writes every unit of db below folder dir (dir/1, dir/2, ...). file is the
// database file name; extra records (bulk data) may be appended per unit.
inline void write(const std::filesystem::path& dir, const Db& db, const std::string& file = "unsa_svat.bda",
                  const std::vector<std::vector<Rec>>& bulk = {}) {
    for (std::size_t i = 0; i < db.units.size(); ++i) {
        std::filesystem::path f = dir / std::to_string(i + 1);
        std::filesystem::create_directories(f);
        std::vector<Rec> recs = records(db, db.units[i]);
        if (i < bulk.size()) recs.insert(recs.end(), bulk[i].begin(), bulk[i].end());
        write_file(f / file, db.nw, recs);
        std::ofstream(f / "spu_humex.csv") << "header\n" << db.units[i].humex_line2 << "\n";
        if (db.write_thsat)
            std::ofstream(f / "thsat_svat.inp") << "0.1234567\n3\n0.5 0.5 9.0\n0.30 0.25 0.20\n0.10 0.05 0.05\n"
                                                  "1 2 3\n";
    }
}

}  // namespace soildb

namespace soildb {

// Values of the bulk record of root-zone position rz, groundwater class g
// and pressure class p, made distinct so a misplaced record shows.
inline float stor(int b, int rz, int g, int p) { return 100.0f * rz + 10.0f * b + 0.1f * g + 0.001f * (p + 10); }
inline float qss(int rz, int g, int p) { return 0.001f * p - 0.0001f * g + 0.001f * rz; }
inline float qss2(int rz, int g, int p) { return 0.25f * qss(rz, g, p); }

// The bulk blocks of one unit, one per root-zone position 1..nrz of depth
// rzm[rz-1]: a record per groundwater row g 0..51 and pressure position p
// -10..42, each starting with its key; values(r, rz, g, p) writes the rest.
template <class Values>
std::vector<Rec> bulk_blocks(int nrz, const std::vector<float>& rzm, Values values) {
    std::vector<Rec> v;
    for (int rz = 1; rz <= nrz; ++rz)
        for (int g = 0; g <= 51; ++g)
            for (int p = -10; p <= 42; ++p) {
                Rec r;
                r.i(7).i(rz).r(rzm[static_cast<std::size_t>(rz - 1)]).i(g).i(p);
                values(r, rz, g, p);
                v.push_back(r);
            }
    return v;
}

// The bulk blocks of one unit, one per root-zone position 1..nrz; each
// record has nbox storages, ten top values and nnode-1 node values twice.
inline std::vector<Rec> bulk(int nrz, int nbox, int nnode, const std::vector<float>& rzm) {
    return bulk_blocks(nrz, rzm, [&](Rec& r, int rz, int g, int p) {
        for (int b = 1; b <= nbox; ++b) r.r(stor(b, rz, g, p));
        r.r(qss(rz, g, p)).r(qss2(rz, g, p));
        for (int j = 1; j <= 10; ++j) r.r(static_cast<float>(j) + 0.5f * g);
        r.i(0);
        for (int j = 1; j < nnode; ++j) r.r(static_cast<float>(1000 * j + g));
        for (int j = 1; j < nnode; ++j) r.r(static_cast<float>(-1000 * j - p));
    });
}

// Deficit of box b of a soil that behaves: it grows with the depth of the
// groundwater (row g, 0.1 m apart) and with the dryness of the pressure
// position p.
inline float physical_deficit(int b, int g, int p) {
    return -0.01f * static_cast<float>(b * g) * (1.0f + 0.01f * static_cast<float>(p + 10));
}
// What follows the steady fluxes in a record of a soil that behaves: the
// root compartments at the root-zone head and nodes holding a moisture of
// 0.3.
inline void physical_tail(Rec& r, int nnode, int g) {
    for (int j = 1; j <= 10; ++j) r.r(-0.05f * static_cast<float>(g));
    r.i(0);
    for (int j = 1; j < nnode; ++j) r.r(0.3f);
    for (int j = 1; j < nnode; ++j) r.r(-0.1f * static_cast<float>(g));
}

// Storage records of a soil that behaves: each box holds physical_deficit;
// the steady flux turns from seepage into rise as the groundwater deepens.
inline std::vector<Rec> physical_bulk(int nrz, int nbox, int nnode, const std::vector<float>& rzm) {
    return bulk_blocks(nrz, rzm, [&](Rec& r, int, int g, int p) {
        for (int b = 1; b <= nbox; ++b) r.r(physical_deficit(b, g, p));
        r.r(-0.0002f * static_cast<float>(g) + 0.00001f * static_cast<float>(p)).r(0.0f);
        physical_tail(r, nnode, g);
    });
}

// The storages of physical_bulk, saturated (0) in the boxes that lie in the
// groundwater, with a steady flux that vanishes where the root zone stands
// in equilibrium with the groundwater: upward (positive) from a root zone
// drier than that, downward from a wetter one, in proportion to the
// distance in pressure positions. Positions run in tenths of a log10 cm of
// suction, so the zero lies where the model interpolates the equilibrium
// head. The box tops follow the Unit defaults (box 2 0.22 m thick, boxes 3
// and 4 down to 1 m and 3 m).
inline std::vector<Rec> equilibrium_bulk(int nrz, int nbox, int nnode, const std::vector<float>& rzm) {
    return bulk_blocks(nrz, rzm, [&](Rec& r, int rz, int g, int p) {
        const double drz = rzm[static_cast<std::size_t>(rz - 1)];
        const double heq = 0.5 * drz - 0.1 * g;  // m
        const double peq = heq < -0.01 ? 10.0 * std::log10(-100.0 * heq) : 0.0;
        const double tops[5] = {0.0, drz, drz + 0.22, 1.0, 3.0};
        for (int b = 1; b <= nbox; ++b) {
            const bool under = tops[std::min(b, 5) - 1] >= 0.1 * g - 1e-9;
            r.r(under ? 0.0f : physical_deficit(b, g, p));
        }
        r.r(static_cast<float>(0.0001 * (p - peq))).r(0.0f);
        physical_tail(r, nnode, g);
    });
}

}  // namespace soildb
