// Lake package: the conductance of each lake-aquifer interface, from the
// lakebed leakance and the aquifer's conductivity as the cells of the
// layer-flow package that runs (BCF, LPF or HUF) show it, with the notes on
// how each was formed.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gwf2bas7zor.hpp"
#include "gwf2lak7.hpp"
#include "gwf2lak7_internal.hpp"
#include "layer_cells.hpp"
#include "listing_out.hpp"

namespace {

// The closing words of the notes on how lakebed conductances were formed.
constexpr const char* kLakebedData = "LAKEBED SPECIFI" "CATION";

using GWFLAKMODULE::GWFLAKMODULE_DATA;

// Columns count from 1, so col must be at least 1. A short string is padded with blanks and text
// already at that place is overwritten: an empty string, column 10 and "C" give nine blanks and
// then C. Calls can therefore be nested to fill one line from several pieces.
std::string lak_at_column(std::string s, int col, std::string_view text) {
    const std::size_t p = static_cast<std::size_t>(col - 1);
    if (s.size() < p + text.size()) s.resize(p + text.size(), ' ');
    s.replace(p, text.size(), text);
    return s;
}

// The single letters spell LAYER, ROW, COLUMN, LAKE and TYPE downwards in columns 4, 7, 10, 13 and
// 16. Those are the last columns of the five I3 fields that conductance_line writes after its
// leading blank, so the heading and that format must change together.
void conductance_heading(int iout) {
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, lak_at_column(lak_at_column("", 10, "C"), 26, "INTERFACE CONDUCTANCES BETWEEN LAKE AND AQUIFER CELLS"));
    listing_out::line(iout, lak_at_column(lak_at_column(lak_at_column("", 4, "L"), 10, "O"), 21,
                        "(IF TYPE = 6, CONDUCTANCE (L^2/T) IS BETWEEN AQUIFER CELL AND OVERLYING LAKE CELL.)"));
    std::string l3 = lak_at_column(lak_at_column(lak_at_column(lak_at_column("", 4, "A"), 10, "L"), 13, "L"), 16, "T");
    listing_out::line(iout, lak_at_column(l3, 21, "(IF TYPE = 1 TO 4, CONDUCTANCES ARE PER UNIT SATURATED THICKNESS (L/T).)"));
    listing_out::line(iout, lak_at_column(lak_at_column(lak_at_column(lak_at_column(lak_at_column("", 4, "Y"), 7, "R"), 10, "U"), 13, "A"), 16, "Y"));
    std::string l5 = lak_at_column(lak_at_column(lak_at_column(lak_at_column(lak_at_column("", 4, "E"), 7, "O"), 10, "M"), 13, "K"), 16, "P");
    listing_out::line(iout, lak_at_column(lak_at_column(l5, 41, "LAKEBED"), 54, "C O N D U C T A N C E S"));
    std::string l6 = lak_at_column(lak_at_column(lak_at_column(lak_at_column(lak_at_column("", 4, "R"), 7, "W"), 10, "N"), 13, "E"), 16, "E");
    l6 = lak_at_column(lak_at_column(lak_at_column(l6, 22, "DELTA Y"), 32, "DELTA X"), 41, "LEAKANCE");
    listing_out::line(iout, lak_at_column(lak_at_column(lak_at_column(l6, 52, "LAKEBED"), 62, "AQUIFER"), 71, "COMBINED"));
    listing_out::line(iout, " " + std::string(79, '_'));
}

// A null ca means that no aquifer term was formed. The second format then skips ten columns in its
// place, which keeps the combined conductance under its own heading.
void conductance_line(const GWFLAKMODULE_DATA& D, int iout, int n, double w, double d, float b, float cb,
                      const float* ca, float cond) {
    std::vector<fio::FValue> v = {D.LKFACE(1, n), D.LKFACE(2, n), D.LKFACE(3, n), D.LKFACE(4, n), D.LKFACE(5, n),
                                  static_cast<float>(w), static_cast<float>(d), b, cb};
    if (ca != nullptr) {
        v.emplace_back(*ca);
        v.emplace_back(cond);
        listing_out::lines(iout, "(1X,5I3,2X,1P,5E10.2,E11.3)", v);
    } else {
        v.emplace_back(cond);
        listing_out::lines(iout, "(1X,5I3,2X,1P,4E10.2,10X,E11.3)", v);
    }
}

// Two conductances in series: 2 and 6 combine to 1 / (0.5 + 0.1667) = 1.5, less than either of
// them.
inline float lak_series(float ca, float cb) { return 1.0f / (1.0f / ca + 1.0f / cb); }

// Whether interface n is the bottom-layer case: a lake cell in the lowest
// layer with no aquifer below it.
inline bool lake_to_bottom(const GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, int n) {
    // LKFACE holds layer, row and column in that order, while LKARR takes column, row and layer,
    // hence the reversed subscripts below.
    const int k = D.LKFACE(1, n);
    return k == G.NLAY && D.LKARR(D.LKFACE(3, n), D.LKFACE(2, n), k) > 0;
}

}  // namespace

namespace gwf2lak7 {

// Fills FACECOND for every interface and lists each one as it goes. Side faces (class 1 or 2) get
// a value per unit saturated thickness, while class 0 faces get a full conductance over the cell
// area. The two flags only gather which notes to print after the table.
void bcf_conductances(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const layer_cells::Cells& F) {
    const int iout = G.IOUT;
    conductance_heading(iout);
    bool confined = false, vertical = false;
    for (int n = 1; n <= D.NLKFACE; ++n) {
        const int k = D.LKFACE(1, n), r = D.LKFACE(2, n), c = D.LKFACE(3, n);
        const int cls = gwf2lak7::face_class(D.LKFACE(5, n));
        const double w = G.DELC(r), d = G.DELR(c);
        const float b = D.FACELEAK(n);
        // Starting from zero lets the branches below simply leave a face alone when it has no
        // lakebed leakance, no aquifer conductivity or no aquifer cell beneath it.
        D.FACECOND(n) = 0.0f;
        if (cls != 0) {
            const float cb = static_cast<float>(cls == 1 ? b * w : b * d);
            // With LAYTHD zero the lakebed term alone is the conductance. The null pointer leaves
            // the aquifer column blank.
            if (G.LAYTHD(k) == 0) {
                D.FACECOND(n) = cb;
                confined = true;
                conductance_line(D, iout, n, w, d, b, cb, nullptr, cb);
                continue;
            }
            const double kh = F.hk(c, r, k);
            // The factor 2 comes from the flow path running over half the cell. For class 1 with w
            // = 100, d = 200, kh = 10 and b = 0.1, ca is 2 * 10 * 100 / 200 = 10 and cb is 10,
            // which combine to 5. Class 2 swaps the two widths and scales kh by the anisotropy.
            const float ca = static_cast<float>(cls == 1 ? 2.0 * kh * w / d : 2.0 * F.anisotropy(c, r, k) * kh * d / w);
            if (cb > 0.0f && ca > 0.0f) D.FACECOND(n) = lak_series(ca, cb);
            conductance_line(D, iout, n, w, d, b, cb, &ca, D.FACECOND(n));
            continue;
        }
        float cb = 0.0f;
        float ca = 0.0f;
        if (!lake_to_bottom(D, G, n) && b > 0.0f) {
            vertical = true;
            cb = static_cast<float>(b * d * w);
            if (!F.keeps_vertical_conductance()) {
                D.FACECOND(n) = cb;
            } else {
                // The stored value belongs to layers k - 1 and k, so layer 1 has none. Doubling it
                // gives the aquifer term: cv = 5 makes ca = 10, and with cb = 10 the result is 1 /
                // (0.1 + 0.1) = 5.
                const float cv = k >= 2 ? F.vertical_conductance(c, r, k - 1) : 0.0f;
                ca = 2.0f * cv;
                if (cv > 0.0f && cb > 0.0f) D.FACECOND(n) = 1.0f / (0.5f / cv + 1.0f / cb);
            }
        }
        const bool wetting = F.keeps_vertical_conductance();
        // Faces without lakebed leakance skipped the block above. Their aquifer term is fetched
        // here just for the listing, and FACECOND stays zero.
        if (!lake_to_bottom(D, G, n) && wetting && k >= 2) ca = 2.0f * F.vertical_conductance(c, r, k - 1);
        conductance_line(D, iout, n, w, d, b, cb, wetting ? &ca : nullptr, D.FACECOND(n));
    }
    if (!confined && !vertical) return;
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, "     NOTE: INFORMATION ABOUT CALCULATED LAKE/AQUIFER CONDUCTANCES WHEN USING BCF PACKAGE FOLLOWS: ");
    listing_out::line(iout, "");
    if (confined) {
        listing_out::line(iout, " NODE(S) ADJACENT TO LAKE IN CONFINED LAYER:");
        listing_out::line(iout, std::string(" LAKE/AQUIFER CONDUCTANCES BASED SOLELY ON ") + kLakebedData);
        listing_out::line(iout, "");
    }
    if (vertical) {
        listing_out::line(iout, " IF WETDRY FLAG NOT TURNED ON, VERTICAL LEAKANCES ARE NOT SAVED:");
        listing_out::line(iout, std::string(" THEREFORE, LAKE/AQUIFER CONDUCTANCES ARE BASED SOLELY ON ") + kLakebedData);
        listing_out::line(iout, "");
    }
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
}

// Differs from bcf_conductances in that side faces always combine lakebed and aquifer, whatever
// LAYTHD says, and that the vertical term is built here from conductivity and thickness instead of
// a stored conductance.
void lpf_conductances(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const layer_cells::Cells& F) {
    const int iout = G.IOUT;
    conductance_heading(iout);
    for (int n = 1; n <= D.NLKFACE; ++n) {
        const int k = D.LKFACE(1, n), r = D.LKFACE(2, n), c = D.LKFACE(3, n);
        const int cls = gwf2lak7::face_class(D.LKFACE(5, n));
        const double w = G.DELC(r), d = G.DELR(c);
        const float b = D.FACELEAK(n);
        D.FACECOND(n) = 0.0f;
        if (cls != 0) {
            float cb = 0.0f, ca = 0.0f;
            if (cls == 1) {
                cb = static_cast<float>(b * w);
                ca = static_cast<float>(2.0 * F.hk(c, r, k) * w / d);
            } else {
                const double kc = F.anisotropy(c, r, k) * F.hk(c, r, k);
                cb = static_cast<float>(b * d);
                ca = static_cast<float>(2.0 * kc * d / w);
            }
            if (cb > 0.0f && ca > 0.0f) D.FACECOND(n) = lak_series(ca, cb);
            conductance_line(D, iout, n, w, d, b, cb, &ca, D.FACECOND(n));
            continue;
        }
        float cb = 0.0f, ca = 0.0f;
        // Such a face is still listed, with zeros for the lakebed, aquifer and combined values.
        if (lake_to_bottom(D, G, n) || !(b > 0.0f)) {
            conductance_line(D, iout, n, w, d, b, cb, &ca, 0.0f);
            continue;
        }
        cb = static_cast<float>(b * d * w);
        const float kv = F.vk(c, r, k);
        // Without vertical conductivity the face keeps its zero conductance and gets no line in
        // the table. The same holds for a confining bed without conductivity further down.
        if (!(kv > 0.0f)) continue;
        // ZBOT is indexed by surface, not by model layer: LAYBOT(k) is the bottom of layer k and
        // the surface before it is the top of that layer. The two differ from k and k - 1 once
        // confining beds are present.
        const float top = G.ZBOT(c, r, G.LAYBOT(k) - 1);
        const float bot = G.ZBOT(c, r, G.LAYBOT(k));
        // Flow runs from the cell's top to its middle, hence half the thickness. With d = w = 100,
        // kv = 2 and a cell 10 thick, ca is 2 * 10000 / 5 = 4000.
        ca = static_cast<float>(kv * d * w / (0.5 * static_cast<double>(top - bot)));
        // A positive ICBDLAY of the layer above marks a confining bed between it and layer k, and
        // serves as the bed's index in bed_vk.
        const int bed = k >= 2 ? G.ICBDLAY(k - 1) : 0;
        if (bed > 0) {
            const float kb = F.bed_vk(c, r, bed);
            if (!(kb > 0.0f)) continue;
            // The bed reaches from the bottom of layer k - 1 down to the top of layer k, and water
            // crosses its full thickness, so there is no factor of one half.
            const float cbed = static_cast<float>(kb * d * w / static_cast<double>(G.ZBOT(c, r, G.LAYBOT(k - 1)) - top));
            ca = lak_series(ca, cbed);
        }
        // By now ca may already include the bed. With 4000 for the half cell and 4000 for the bed
        // it is 2000, and a lakebed term of 2000 brings the result to 1000.
        D.FACECOND(n) = lak_series(ca, cb);
        conductance_line(D, iout, n, w, d, b, cb, &ca, D.FACECOND(n));
    }
}

// No aquifer property enters here, which is why no cell source is passed in: FACECOND is the
// lakebed term alone, per unit saturated thickness for side faces and over the whole cell area for
// class 0.
void huf_conductances(GWFLAKMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
    const int iout = G.IOUT;
    conductance_heading(iout);
    for (int n = 1; n <= D.NLKFACE; ++n) {
        const int r = D.LKFACE(2, n), c = D.LKFACE(3, n);
        const int cls = gwf2lak7::face_class(D.LKFACE(5, n));
        const double w = G.DELC(r), d = G.DELR(c);
        const float b = D.FACELEAK(n);
        D.FACECOND(n) = 0.0f;
        float cb = 0.0f;
        if (cls == 1) {
            cb = static_cast<float>(b * w);
            D.FACECOND(n) = cb;
        } else if (cls == 2) {
            cb = static_cast<float>(b * d);
            D.FACECOND(n) = cb;
        } else if (!lake_to_bottom(D, G, n) && b > 0.0f) {
            cb = static_cast<float>(b * d * w);
            D.FACECOND(n) = cb;
        }
        conductance_line(D, iout, n, w, d, b, cb, nullptr, D.FACECOND(n));
    }
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, "     NOTE: INFORMATION ABOUT CALCULATED LAKE/AQUIFER CONDUCTANCES WHEN USING HUF PACKAGE FOLLOWS: ");
    listing_out::line(iout, "");
    listing_out::line(iout, " FOR ALL NODE(S) ADJACENT TO LAKE: ");
    // The offset 8 skips "LAKEBED " in the shared text, so the line ends in its second word only.
    // It must follow any change to the start of that constant.
    listing_out::line(iout, std::string(" COMBINED LAKE/AQUIFER CONDUCTANCES BASED SOLELY ON LAKEBED LEAKANCE ") + (kLakebedData + 8));
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
    listing_out::line(iout, "");
}

}  // namespace gwf2lak7
