/*
 * Decodes a link file, in its binary or its text form, into one File that tests search by label
 * and step or compare with another. For the binary form, the bytes are first cut into records, and
 * the size and label of each group header then choose how the records after it are decoded. The
 * text form is cut into items instead, and the label alone chooses the layout. Failed checks use
 * EXPECT, which does not stop the reading, so a File can come back incomplete from a test that has
 * already failed.
 */
#pragma once
// A reader of the unformatted transport link file as the transport model
// reads it: the header, then group after group, each shaped by its group
// header (array groups, areal groups of a layer and a flux record, and list
// groups whose entries are 16, 20 or 24 bytes). Damaged record markers and
// groups that do not add up fail the test.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "model_case.hpp"

namespace linkfile {

namespace fs = std::filesystem;

// The records of an unformatted sequential file; a damaged marker fails.
inline std::vector<std::string> read_records(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> recs;
    std::size_t p = 0;
    while (p < all.size()) {
        std::int32_t n = 0, m = 0;
        EXPECT_LE(p + 4, all.size());
        std::memcpy(&n, all.data() + p, 4);
        EXPECT_LE(p + 8 + static_cast<std::size_t>(n), all.size());
        // EXPECT only notes the failure, so this break is what keeps the marker copy and the
        // substr below inside the buffer. The records before the damage are still returned.
        if (n < 0 || p + 8 + static_cast<std::size_t>(n) > all.size()) break;
        std::memcpy(&m, all.data() + p + 4 + n, 4);
        EXPECT_EQ(n, m) << "record markers at byte " << p << " of " << file;
        recs.push_back(all.substr(p + 4, static_cast<std::size_t>(n)));
        // Each record is a 4-byte length, the payload and the length again: a payload of 95 bytes
        // moves p on by 103.
        p += 8 + static_cast<std::size_t>(n);
    }
    return recs;
}

// Copies the bytes instead of casting a pointer, since fields lie at unaligned offsets such as 11.
// A field that would run past the record gives 0 without a failure, so the record sizes are
// checked apart from this.
template <class T>
T at(const std::string& r, std::size_t off) {
    T v{};
    if (off + sizeof(T) <= r.size()) std::memcpy(&v, r.data() + off, sizeof(T));
    return v;
}

struct Entry {
    int k = 0, i = 0, j = 0;
    double q = 0.0;
    int n = 0;  // six-item entries: the integer item
    // Holds references into the entry, so it must not outlive it. The flow q stays out: places and
    // integer items must match exactly, flows only within a tolerance.
    auto key() const { return std::tie(k, i, j, n); }
    bool operator<(const Entry& o) const { return key() < o.key(); }
};

struct Group {
    int kper = 0, kstp = 0, nc = 0, nr = 0, nl = 0;
    std::string label;           // trimmed
    // Stays -1 for array and areal groups, which keeps them apart from a list group with no
    // entries, whose count is 0.
    int count = -1;              // list groups
    int entry_bytes = 0;         // 16, 20 or 24
    std::vector<double> values;  // array groups (column fastest), areal flux
    std::vector<int> layers;     // areal groups
    std::vector<Entry> entries;  // list groups, in file order
    // Takes column, row, layer, each from 1, without a range check. With nc = 8 and nr = 6, at(4,
    // 2, 2) reads index (1 * 6 + 1) * 8 + 3 = 59. Areal groups hold a single plane, so k must stay
    // 1 for them.
    double at(int j, int i = 1, int k = 1) const {
        return values[static_cast<std::size_t>(((k - 1) * nr + i - 1) * nc + j - 1)];
    }
};

struct File {
    std::vector<int> header;  // the 21 integers after "MT3D4.00.00"
    std::vector<Group> groups;
    // The group of a label at a step; null when there is none.
    const Group* find(const std::string& label, int kper, int kstp) const {
        // The first match wins. The pointer leads into groups and is good only while this File
        // lives and its groups are not changed.
        for (const Group& g : groups) {
            if (g.label == label && g.kper == kper && g.kstp == kstp) return &g;
        }
        return nullptr;
    }
};

inline bool areal(const std::string& label) { return label == "RCH" || label == "EVT" || label == "ETS"; }

inline File read(const fs::path& file) {
    File f;
    const auto recs = read_records(file);
    EXPECT_FALSE(recs.empty()) << file;
    if (recs.empty()) return f;
    EXPECT_EQ(recs[0].size(), 95u);
    EXPECT_EQ(recs[0].substr(0, 11), "MT3D4.00.00");
    // The integers follow the 11 characters without padding: 11 + 21 * 4 = 95, the record size
    // checked above.
    for (int k = 0; k < 21; ++k) f.header.push_back(at<std::int32_t>(recs[0], 11 + 4 * k));
    std::size_t n = 1;
    // Shares n with the loop below, so each record taken here is skipped there. Null means the
    // records ran out.
    const auto next = [&]() -> const std::string* {
        EXPECT_LT(n, recs.size()) << "a group runs past the end of " << file;
        return n < recs.size() ? &recs[n++] : nullptr;
    };
    while (n < recs.size()) {
        const std::string& h = recs[n++];
        EXPECT_TRUE(h.size() == 36 || h.size() == 40) << "group header of " << h.size() << " bytes in " << file;
        // 36 bytes are five integers and a 16-character label; 40 add the entry count of a list
        // group. After any other size the start of the next group is unknown, so reading stops.
        if (h.size() != 36 && h.size() != 40) break;
        Group g;
        g.kper = at<std::int32_t>(h, 0);
        g.kstp = at<std::int32_t>(h, 4);
        g.nc = at<std::int32_t>(h, 8);
        g.nr = at<std::int32_t>(h, 12);
        g.nl = at<std::int32_t>(h, 16);
        g.label = modeltest::trim(h.substr(20, 16));
        const std::size_t plane = static_cast<std::size_t>(g.nc) * g.nr;
        if (h.size() == 40) {
            g.count = at<std::int32_t>(h, 36);
            for (int e = 0; e < g.count; ++e) {
                const std::string* r = next();
                // Leaves only the entry loop: the short group is still stored, with fewer entries
                // than its count.
                if (!r) break;
                Entry x;
                x.k = at<std::int32_t>(*r, 0);
                x.i = at<std::int32_t>(*r, 4);
                x.j = at<std::int32_t>(*r, 8);
                // The indices take 12 bytes, so the record size tells the type of the flow: 20
                // leaves room for an 8-byte real, 16 for a 4-byte one, and 24 for a 4-byte real,
                // an integer and a last real expected to be 0.
                if (r->size() == 20) {
                    x.q = at<double>(*r, 12);
                } else {
                    x.q = at<float>(*r, 12);
                    if (r->size() == 24) {
                        x.n = at<std::int32_t>(*r, 16);
                        EXPECT_EQ(at<float>(*r, 20), 0.0f);
                    }
                }
                EXPECT_TRUE(r->size() == 16 || r->size() == 20 || r->size() == 24) << g.label;
                // The first entry sets the size the rest must share; an empty group keeps 0.
                if (g.entry_bytes == 0) g.entry_bytes = static_cast<int>(r->size());
                EXPECT_EQ(g.entry_bytes, static_cast<int>(r->size())) << g.label;
                g.entries.push_back(x);
            }
        } else if (areal(g.label)) {
            const std::string* l = next();
            const std::string* q = next();
            // Unlike the break in the entry loop, this one ends the whole reading, and the
            // incomplete group is not stored.
            if (!l || !q) break;
            EXPECT_EQ(l->size(), 4 * plane) << g.label;
            EXPECT_EQ(q->size(), 8 * plane) << g.label;
            // Sized from the record, not from plane, so the copy stays within both buffers even
            // when the size check above has failed.
            g.layers.resize(l->size() / 4);
            std::memcpy(g.layers.data(), l->data(), g.layers.size() * 4);
            g.values.resize(q->size() / 8);
            std::memcpy(g.values.data(), q->data(), g.values.size() * 8);
        } else {
            const std::string* a = next();
            if (!a) break;
            EXPECT_EQ(a->size(), 8 * plane * g.nl) << g.label;
            g.values.resize(a->size() / 8);
            std::memcpy(g.values.data(), a->data(), g.values.size() * 8);
        }
        f.groups.push_back(std::move(g));
    }
    return f;
}

// The formatted link file as a free-format reader takes it: items in
// order regardless of line ends, a character item between apostrophes.
inline File read_formatted(const fs::path& file) {
    File f;
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> items;
    for (std::size_t p = 0; p < all.size();) {
        if (std::isspace(static_cast<unsigned char>(all[p]))) {
            ++p;
        } else if (all[p] == '\'') {
            // Blanks between the apostrophes are kept, so a label stays one item of 16 characters.
            const std::size_t q = all.find('\'', p + 1);
            EXPECT_NE(q, std::string::npos) << "an unclosed character item in " << file;
            if (q == std::string::npos) break;
            items.push_back(all.substr(p + 1, q - p - 1));
            p = q + 1;
        } else {
            const std::size_t q = all.find_first_of(" \t\r\n", p);
            items.push_back(all.substr(p, q == std::string::npos ? std::string::npos : q - p));
            p = q == std::string::npos ? all.size() : q;
        }
    }
    std::size_t n = 0;
    bool ok = true;
    // Past the last item this gives "0" and clears ok. The numeric readers still get a number, the
    // group is filled up with zeros and stored, the outer loop ends, and the check after it
    // reports the failure.
    const auto word = [&]() -> std::string {
        if (n >= items.size()) {
            ok = false;
            return "0";
        }
        return items[n++];
    };
    // std::stoi and std::stod throw on an item with no leading number, such as a label met where
    // an integer is due.
    const auto integer = [&] { return std::stoi(word()); };
    const auto real = [&] { return std::stod(word()); };
    EXPECT_EQ(word(), "MT3D4.00.00");
    for (int k = 0; k < 21; ++k) f.header.push_back(integer());
    while (ok && n < items.size()) {
        Group g;
        g.kper = integer();
        g.kstp = integer();
        g.nc = integer();
        g.nr = integer();
        g.nl = integer();
        const std::string label = word();
        EXPECT_EQ(label.size(), 16u) << label;
        g.label = modeltest::trim(label);
        const std::size_t plane = static_cast<std::size_t>(g.nc) * g.nr;
        // Text has no record sizes to go by, so any label not named here or in areal is read as a
        // list. A new array label has to be added, or its first value would be taken for an entry
        // count.
        if (g.label == "THKSAT" || g.label == "QXX" || g.label == "QYY" || g.label == "QZZ" || g.label == "STO") {
            for (std::size_t c = 0; c < plane * g.nl; ++c) g.values.push_back(real());
        } else if (areal(g.label)) {
            for (std::size_t c = 0; c < plane; ++c) g.layers.push_back(integer());
            for (std::size_t c = 0; c < plane; ++c) g.values.push_back(real());
        } else {
            g.count = integer();
            const bool six = g.label == "MNW" || g.label == "DRT";
            // Set from the label to the size the binary record would have, even for an empty list,
            // where read leaves 0; expect_same does not compare it.
            g.entry_bytes = g.label == "CNH" ? 20 : (six ? 24 : 16);
            for (int e = 0; e < g.count; ++e) {
                Entry x;
                x.k = integer();
                x.i = integer();
                x.j = integer();
                // A boundary entry's flow is a 4-byte real; a constant-head
                // cell's an 8-byte one.
                x.q = g.label == "CNH" ? real() : static_cast<float>(real());
                if (six) {
                    x.n = integer();
                    EXPECT_EQ(real(), 0.0);
                }
                g.entries.push_back(x);
            }
        }
        f.groups.push_back(std::move(g));
    }
    EXPECT_TRUE(ok) << "the items of " << file << " end inside a group";
    return f;
}

// Values agree to the relative tolerance, or absolutely near 0.
inline bool close(double a, double b, double rel, double abs_tol) {
    // With rel 5e-4 and abs_tol 1e-3, 100 and 100.04 agree, as 0.04 is below 0.05; under a
    // magnitude of 2 the absolute bound takes over. With both tolerances 0 the values must be
    // equal, and a NaN never agrees.
    return std::fabs(a - b) <= std::max(abs_tol, rel * std::max(std::fabs(a), std::fabs(b)));
}

// Two link files hold the same groups in the same order with the same
// entries, their numbers within the tolerances.
inline void expect_same(const File& a, const File& b, double rel, double abs_tol, const std::string& what) {
    SCOPED_TRACE(what);
    // The sizes must match before b is indexed by a's positions. ASSERT leaves only this function,
    // so the caller carries on. The file headers are not compared here.
    ASSERT_EQ(a.groups.size(), b.groups.size());
    for (std::size_t n = 0; n < a.groups.size(); ++n) {
        const Group& x = a.groups[n];
        const Group& y = b.groups[n];
        SCOPED_TRACE(x.label + " period " + std::to_string(x.kper) + " step " + std::to_string(x.kstp));
        ASSERT_EQ(x.label, y.label);
        EXPECT_EQ(std::tie(x.kper, x.kstp, x.nc, x.nr, x.nl, x.count), std::tie(y.kper, y.kstp, y.nc, y.nr, y.nl, y.count));
        EXPECT_EQ(x.layers, y.layers);
        ASSERT_EQ(x.values.size(), y.values.size());
        for (std::size_t c = 0; c < x.values.size(); ++c) {
            EXPECT_TRUE(close(x.values[c], y.values[c], rel, abs_tol)) << "cell " << c << ": " << x.values[c] << " against "
                                                                       << y.values[c];
        }
        ASSERT_EQ(x.entries.size(), y.entries.size());
        for (std::size_t e = 0; e < x.entries.size(); ++e) {
            EXPECT_EQ(x.entries[e].key(), y.entries[e].key()) << "entry " << e;
            EXPECT_TRUE(close(x.entries[e].q, y.entries[e].q, rel, abs_tol))
                << "entry " << e << ": " << x.entries[e].q << " against " << y.entries[e].q;
        }
    }
}

}  // namespace linkfile
