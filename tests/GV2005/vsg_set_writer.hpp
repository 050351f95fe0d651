/*
 * Builds the binary files in memory as strings of fixed-length records, then writes them out with
 * the index. SetWriter::write() appends the records of each Segment and notes in the index where
 * each of its lists starts; item headers point in the same way to their data records in a second
 * file. Offsets come from the current length of a string, so each must be taken before the records
 * it points to are added.
 */
#pragma once
// Writes river-segment file sets for tests: the text index and the seven
// direct-access companions in the 4-byte or the 8-byte layout, each with a
// header record 1 and its items from record 2 on (item offset = record - 1).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vesk_test_support.hpp"

namespace vsgtest {

// Also used for weirs, of which only v[0] and v[1] are written.
struct Node {
    double dist = 0.0;
    // Dated records: date yyyymmdd and four values (structures: two).
    struct Rec {
        int date = 20000101;
        double v[4] = {0, 0, 0, 0};
    };
    std::vector<Rec> recs;
};

struct XSec {
    double dist = 0.0;
    // Profile (kind 1): points (y, z, w). Two-dimensional (kind 2): records
    // of the plain layout (v1, v2, v3) and, after a switch, packed records.
    int kind = 1;
    std::string name = "xs";
    struct Plain {
        double v1, v2, v3;
    };
    struct Packed {
        double xc, yc;
        std::int16_t izm;
        std::int8_t izcm;
        std::int8_t code;
    };
    std::vector<Plain> plain;    // first records
    std::vector<Packed> packed;  // then these, packed
    // Changes the header alone: the data records are all still written, so the two can be made to
    // disagree.
    int nrec_override = 0;       // non-zero: NREC written as this
};

struct Segment {
    std::string name = "seg";
    std::vector<std::pair<double, double>> pts;
    std::vector<Node> nodes;
    std::vector<Node> weirs;
    std::vector<XSec> xsecs;
    // Negative means the real number of points, so 0 can be forced here.
    int npnt_override = -1;
};

class SetWriter {
public:
    // Only 8 selects the 8-byte layout; any other value gives 4-byte reals.
    explicit SetWriter(int ibyte) : ib_(ibyte) {}

    // Writes base + ".VSG" and the companions; returns the index name.
    std::string write(const std::string& base, const std::vector<Segment>& segs, int header_word = 0) {
        std::vector<std::string> files(7);  // VSP VSD1 VSD2 VSC1 VSC2 VST1 VST2
        // Lengths are the sums of the fields. An item header holds two integers, a real and 32
        // characters: 4 + 4 + 8 + 32 = 48, or 44 with a 4-byte real. A node's data record holds a
        // date, a time in the 8-byte layout only, and four reals: 4 + 8 + 32 = 44, or 4 + 16 = 20.
        const int recl[7] = {ib_ == 8 ? 16 : 8, ib_ == 8 ? 48 : 44, ib_ == 8 ? 44 : 20, ib_ == 8 ? 48 : 44,
                             ib_ == 8 ? 24 : 12, ib_ == 8 ? 48 : 44, ib_ == 8 ? 28 : 12};
        // The header record makes count() start at 1, the offset of record 2.
        for (int f = 0; f < 7; ++f) files[f].assign(static_cast<std::size_t>(recl[f]), '\0');
        // By default 256 x 16 + 247 = 4343 or 256 x 8 + 247 = 2295, so the word depends on the
        // layout.
        const int word = header_word != 0 ? header_word : 256 * recl[0] + 247;
        std::memcpy(files[0].data(), &word, 4);

        std::string index = std::to_string(segs.size()) + " segments\n";
        for (const Segment& s : segs) {
            // With 3 points in the first segment, its offset is 1 and the second segment's is 4.
            const int ipnt = count(files[0], recl[0]);
            for (auto [x, y] : s.pts) {
                std::string r;
                real(r, x);
                real(r, y);
                add(files[0], r, recl[0]);
            }
            const int iclc = count(files[1], recl[1]);
            for (const Node& n : s.nodes) add_item(files[1], files[2], recl[1], recl[2], n, 4);
            const int iweir = count(files[5], recl[5]);
            for (const Node& n : s.weirs) add_item(files[5], files[6], recl[5], recl[6], n, 2);
            const int icrs = count(files[3], recl[3]);
            for (const XSec& xs : s.xsecs) add_xs(files[3], files[4], recl[3], recl[4], xs);
            const int npnt = s.npnt_override >= 0 ? s.npnt_override : static_cast<int>(s.pts.size());
            // A first segment with 2 points and one node gives 1 2, 1 1 after its name and 1 0 1 0
            // on the next line: an empty list still gets the offset its first item would have.
            index += "'" + s.name + "' " + std::to_string(ipnt) + " " + std::to_string(npnt) + ", " +
                     std::to_string(iclc) + " " + std::to_string(s.nodes.size()) + "\n   " + std::to_string(icrs) +
                     " " + std::to_string(s.xsecs.size()) + " " + std::to_string(iweir) + " " +
                     std::to_string(s.weirs.size()) + " rest ignored\n";
        }
        const char* ext[7] = {".VSP", ".VSD1", ".VSD2", ".VSC1", ".VSC2", ".VST1", ".VST2"};
        for (int f = 0; f < 7; ++f) vesk_test::write_file(base + ext[f], files[f]);
        vesk_test::write_file(base + ".VSG", index);
        return base + ".vsg";
    }

private:
    int ib_;

    static int count(const std::string& f, int recl) { return static_cast<int>(f.size()) / recl; }
    void real(std::string& r, double v) const {
        if (ib_ == 8) {
            r.append(reinterpret_cast<const char*>(&v), 8);
        } else {
            const float f = static_cast<float>(v);
            r.append(reinterpret_cast<const char*>(&f), 4);
        }
    }
    static void i4(std::string& r, int v) { r.append(reinterpret_cast<const char*>(&v), 4); }
    static void add(std::string& f, std::string r, int recl) {
        // Pads short records with zero bytes but also cuts long ones, so a new field needs a
        // larger record length.
        r.resize(static_cast<std::size_t>(recl), '\0');
        f += r;
    }
    void add_item(std::string& head, std::string& data, int rh, int rd, const Node& n, int nval) {
        std::string h;
        i4(h, static_cast<int>(n.recs.size()));
        i4(h, count(data, rd));
        real(h, n.dist);
        h += std::string(32, 'x');
        add(head, h, rh);
        for (const Node::Rec& rec : n.recs) {
            std::string d;
            i4(d, rec.date);
            if (ib_ == 8) d += "12:00:00";
            for (int k = 0; k < nval; ++k) real(d, rec.v[k]);
            add(data, d, rd);
        }
    }
    void add_xs(std::string& head, std::string& data, int rh, int rd, const XSec& xs) {
        const int total = static_cast<int>(xs.plain.size() + xs.packed.size());
        std::string h;
        // The sign carries the kind: three records give 3 for kind 1 and -3 otherwise. An override
        // is written with its own sign.
        const int nrec = xs.nrec_override != 0 ? xs.nrec_override : (xs.kind == 1 ? total : -total);
        i4(h, nrec);
        i4(h, count(data, rd));
        real(h, xs.dist);
        std::string name = xs.name;
        name.resize(32, ' ');
        h += name;
        add(head, h, rh);
        for (const XSec::Plain& p : xs.plain) {
            std::string d;
            real(d, p.v1);
            real(d, p.v2);
            real(d, p.v3);
            add(data, d, rd);
        }
        for (const XSec::Packed& p : xs.packed) {
            std::string d;
            real(d, p.xc);
            real(d, p.yc);
            // These three fields take 4 bytes. With 4-byte reals the record fills its 12 bytes;
            // with 8-byte reals it uses 20 of 24 and add() pads the rest.
            d.append(reinterpret_cast<const char*>(&p.izm), 2);
            d.append(reinterpret_cast<const char*>(&p.izcm), 1);
            d.append(reinterpret_cast<const char*>(&p.code), 1);
            add(data, d, rd);
        }
    }
};

}  // namespace vsgtest
