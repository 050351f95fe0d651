// Stress profile of the compaction packages.
#include <algorithm>

#include "interbed_stress.hpp"

#include "listing_out.hpp"
#include "text_fields.hpp"
#include "vuv7mpiutl.hpp"

namespace interbed_stress {

void centres(const GLOBAL::GLOBAL_DATA& G, vesk::Array<float, 3>& zctr) {
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // The head is narrowed to single precision first, so it is compared with the layer
                // surfaces in their own precision.
                const float h = static_cast<float>(G.HNEW(j, i, k));
                const float top = G.ZBOT(j, i, k - 1);
                const float bot = G.ZBOT(j, i, k);
                // With top 10 and bottom 0, a head of 6 gives a centre of 3. Heads of 12 or -1, or
                // an inactive cell, give the midpoint 5.
                zctr(j, i, k) = (G.IBOUND(j, i, k) != 0 && h > bot && h < top) ? (bot + h) * 0.5f : (top + bot) * 0.5f;
            }
        }
    }
}

void geostatic(const GLOBAL::GLOBAL_DATA& G, vesk::Array<float, 3>& gstrs, const vesk::Array<float, 2>& sgmoist,
               const vesk::Array<float, 2>& sgsat) {
    for (int i = 1; i <= G.NUMROW; ++i) {
        for (int j = 1; j <= G.NUMCOL; ++j) {
            // Layers must run downward, because each takes the stress at the bottom of the layer
            // above as its load g.
            for (int k = 1; k <= G.NLAY; ++k) {
                const float g = gstrs(j, i, k - 1);
                const float h = static_cast<float>(G.HNEW(j, i, k));
                const float top = G.ZBOT(j, i, k - 1);
                const float bot = G.ZBOT(j, i, k);
                // Inactive cells are caught first, so their head never affects the weight.
                // Constant-head cells, with a negative IBOUND, are weighed by their head like
                // variable-head ones.
                if (G.IBOUND(j, i, k) == 0 || h <= bot) {
                    gstrs(j, i, k) = (top - bot) * sgmoist(j, i) + g;
                } else if (h >= top) {
                    gstrs(j, i, k) = (top - bot) * sgsat(j, i) + g;
                } else {
                    // With top 10, bottom 0, head 6, gravities 1.7 moist and 2.0 saturated and no
                    // load above, this is 4 * 1.7 + 6 * 2.0 = 18.8.
                    gstrs(j, i, k) = ((top - h) * sgmoist(j, i) + g) + (h - bot) * sgsat(j, i);
                }
            }
        }
    }
}

void effective(const GLOBAL::GLOBAL_DATA& G, const vesk::Array<float, 3>& gstrs, vesk::Array<float, 3>& estrs,
               const Wording& w, const vuv7mpi::Partition& part) {
    using text_fields::iw;
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) == 0) {
                    // A defined value is needed here because initial_state copies every cell,
                    // inactive ones included, into the references.
                    estrs(j, i, k) = 0.0f;
                    continue;
                }
                const float h = static_cast<float>(G.HNEW(j, i, k));
                // Subtracts the pressure head at the layer bottom, h - bottom, from the geostatic
                // stress: 18.8 with head 6 and bottom 0 leaves 12.8. Requires gstrs to be computed
                // for the same heads. A result of exactly 0 is accepted.
                estrs(j, i, k) = (gstrs(j, i, k) - h) + G.ZBOT(j, i, k);
                if (estrs(j, i, k) < 0.0f) {
                    listing_out::line(G.IOUT, std::string(w.text) + iw(part.grid_row(i), 5) +
                                                  iw(part.grid_col(j), 5) + iw(k, 5));
                    listing_out::line(G.IOUT, w.abort);
                    USTOP(" ");
                }
            }
        }
    }
}

}  // namespace interbed_stress

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "interbed_output.hpp"

namespace interbed_stress {

void allocate_state(StressState& s, int nc, int nr, int nlay) {
    for (auto* a : {&s.zctr, &s.estrs, &s.prev, &s.pcs, &s.pcs0, &s.es0}) a->allocate(nc, nr, nlay);
    if (s.offsets_read) {
        s.offsets.allocate(nc, nr, nlay);
    } else {
        // A one-cell placeholder; nothing may index the offsets by grid cell unless offsets_read
        // is set.
        s.offsets.allocate(1, 1, 1);
    }
    // The layer index starts at 0 so that the geostatic sum can read layer k - 1 when k is 1.
    s.gstrs.allocate(nc, nr, {0, nlay});
    s.gs0.allocate(nc, nr, {0, nlay});
    s.sgmoist.allocate(nc, nr);
    s.sgsat.allocate(nc, nr);
}

void initial_state(const GLOBAL::GLOBAL_DATA& G, StressState& s, const Wording& w, const vuv7mpi::Partition& part) {
    // Needs the gravities, layer 0 of gstrs and either pcs or the offsets to be read already. The
    // profile comes first because the preconsolidation stress below is built on estrs.
    profile(G, s.zctr, s.gstrs, s.estrs, s.sgmoist, s.sgsat, w, part);
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                // With offsets, pcs was never read, so it is cleared in every cell and stays 0
                // where the head is not variable.
                if (s.offsets_read) s.pcs(j, i, k) = 0.0f;
                if (G.IBOUND(j, i, k) > 0) {
                    // For an effective stress of 12.8, an offset of 5 gives 17.8. Without offsets,
                    // a read value of 10 is raised to 12.8 and one of 15 is kept.
                    s.pcs(j, i, k) = s.offsets_read ? s.estrs(j, i, k) + s.offsets(j, i, k)
                                                    : std::max(s.estrs(j, i, k), s.pcs(j, i, k));
                    s.prev(j, i, k) = s.estrs(j, i, k);
                }
            }
        }
    }
    // The references are copied in a second pass, after pcs has its final starting values, so that
    // later changes are measured from the raised stress and not from the input.
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                s.es0(j, i, k) = s.estrs(j, i, k);
                s.pcs0(j, i, k) = s.pcs(j, i, k);
                s.gs0(j, i, k) = s.gstrs(j, i, k);
            }
        }
    }
}

void end_of_step(const GLOBAL::GLOBAL_DATA& G, StressState& s, const Wording& w, const vuv7mpi::Partition& part) {
    profile(G, s.zctr, s.gstrs, s.estrs, s.sgmoist, s.sgsat, w, part);
    for (int k = 1; k <= G.NLAY; ++k) {
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) <= 0) continue;
                // The preconsolidation stress can only grow: if the effective stress goes from 14
                // to 13, pcs stays at 14 while prev becomes 13. Since prev is overwritten here,
                // anything that needs the stress at the start of the finished step must use it
                // before this call.
                s.pcs(j, i, k) = std::max(s.estrs(j, i, k), s.pcs(j, i, k));
                s.prev(j, i, k) = s.estrs(j, i, k);
            }
        }
    }
}

std::string next_line(int in, int iout) {
    std::string line(200, ' ');
    URDCOM(in, iout, line);
    return line;
}

void read_ints(int in, int iout, std::initializer_list<int*> vars) {
    std::string line = next_line(in, iout);
    vuv7mpiutl::Words w{line, iout, in};
    for (int* v : vars) *v = w.next_int();
}

void read_layers(int in, int iout, int n, vesk::Array<int, 1>& out) {
    const std::string line = next_line(in, iout);
    std::vector<fio::FTarget> t;
    // The targets point straight into out, so it must already hold at least n elements and must
    // not be reallocated before the read.
    for (int s = 1; s <= n; ++s) t.emplace_back(&out(s));
    std::string err;
    // Any nonzero status is fatal; the reader's own message is preferred, with the general text
    // for the status as fallback.
    if (const int ios = fio::read_list(line, t, &err)) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
    // For n = 30 this writes two lines, systems 1 to 25 and 26 to 30.
    for (int first = 1; first <= n; first += 25) {
        std::string l = " ";
        for (int s = first; s <= std::min(n, first + 24); ++s) l += text_fields::iw(out(s), 4);
        listing_out::line(iout, l);
    }
}

void check_grid(const GLOBAL::GLOBAL_DATA& G, const char* steady1, const char* steady2, const char* beds1,
                const char* beds2) {
    // Starts at period 2, so a steady first period is accepted.
    for (int k = 2; k <= G.NPER; ++k) {
        if (G.ISSPER(k) != 0) {
            listing_out::line(G.IOUT, steady1);
            listing_out::line(G.IOUT, steady2);
            USTOP(" ");
        }
    }
    if (G.NUMCBD > 0) {
        listing_out::line(G.IOUT, beds1);
        listing_out::line(G.IOUT, beds2);
        USTOP(" ");
    }
}

void check_thickness(const GLOBAL::GLOBAL_DATA& G, const vesk::Array<int, 1>& syslay, int nsys, const char* first,
                     const char* second, const char* third, const vuv7mpi::Partition& part) {
    using text_fields::iw;
    for (int n = 1; n <= nsys; ++n) {
        // Used as an index without a range test, so check_layers must have passed.
        const int k = syslay(n);
        for (int i = 1; i <= G.NUMROW; ++i) {
            for (int j = 1; j <= G.NUMCOL; ++j) {
                if (G.IBOUND(j, i, k) <= 0) continue;
                // Zero thickness is refused along with negative, since saturated_fraction divides
                // by top - bottom. A NaN thickness fails this test and stops too.
                if (G.ZBOT(j, i, k - 1) - G.ZBOT(j, i, k) > 0.0f) continue;
                listing_out::line(G.IOUT, first);
                listing_out::line(G.IOUT, std::string(second) + iw(part.grid_row(i), 5) + iw(part.grid_col(j), 5) +
                                              iw(k, 5));
                listing_out::line(G.IOUT, third);
                USTOP(" ");
            }
        }
    }
}

void print_calculated(const GLOBAL::GLOBAL_DATA& G, const std::string& heading, std::span<const CalculatedArray> arrays) {
    // Both factors are widened before multiplying, so a large grid cannot overflow int.
    const auto nrc = static_cast<std::size_t>(G.NUMCOL) * static_cast<std::size_t>(G.NUMROW);
    for (const CalculatedArray& a : arrays) {
        if (a.flag <= 0) continue;
        for (int k = 1; k <= G.NLAY; ++k) {
            listing_out::line(G.IOUT, "");
            listing_out::line(G.IOUT, heading);
            // The span starts at the first cell of layer k and runs over nrc values, which relies
            // on a layer being contiguous in storage. Its offset is therefore 0, not a multiple of
            // nrc.
            const auto v = interbed_output::widened(std::span<const float>(&(*a.values)(1, 1, k), nrc), 0, nrc);
            interbed_output::print_array(v, a.label, 1, 1, k, a.fmt, G);
        }
    }
}

}  // namespace interbed_stress
