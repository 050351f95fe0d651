// The read-phase steps the compaction packages share.
#include "interbed_output.hpp"
#include "interbed_stress.hpp"
#include "listing_out.hpp"
#include "text_fields.hpp"
#include "utl7.hpp"
#include "vuv7mpiutl.hpp"

namespace interbed_stress {

// Stops at the first system whose layer lies outside the grid; with 3 layers, 0 and 4 both stop,
// and no systems at all pass. It has to run before check_thickness, which uses syslay(n) directly
// as a layer index.
void check_layers(const vesk::Array<int, 1>& syslay, int nsys, int nlay, int iout, const char* first,
                  const char* second) {
    for (int n = 1; n <= nsys; ++n) {
        if (syslay(n) >= 1 && syslay(n) <= nlay) continue;
        listing_out::line(iout, "");
        listing_out::line(iout, first);
        listing_out::line(iout, second);
        USTOP(" ");
    }
}

void read_gravities(vesk::Array<float, 3>& gstrs, vesk::Array<float, 2>& sgmoist, vesk::Array<float, 2>& sgsat,
                    const char* const (&labels)[3], int in, int iout) {
    const int nc = static_cast<int>(sgmoist.extent(1)), nr = static_cast<int>(sgmoist.extent(2));
    // Fills layer 0 alone. The geostatic routine starts from it in every later profile and
    // overwrites only the layers below, so this load must stay intact for the whole run.
    U2DREL(utl7::layer(gstrs, 0), labels[0], nr, nc, 1, in, iout);
    U2DREL(std::span<float>(sgmoist.data(), static_cast<std::size_t>(sgmoist.size())), labels[1], nr, nc, 1, in, iout);
    U2DREL(std::span<float>(sgsat.data(), static_cast<std::size_t>(sgsat.size())), labels[2], nr, nc, 1, in, iout);
}

void check_void_ratio(const vesk::Array<float, 3>& voids, int n, int k, int iout, const char* text,
                      const char* at, const vuv7mpi::Partition& part) {
    using text_fields::iw;
    // A void ratio below 0 is no soil: the storage terms would change sign
    // or divide by zero.
    for (int i = 1; i <= static_cast<int>(voids.extent(2)); ++i) {
        // Phrased as a pass test, so a NaN stops the run as well, while exactly 0 passes. Inactive
        // cells are tested too. The third index of voids is the system; k serves only the message.
        for (int j = 1; j <= static_cast<int>(voids.extent(1)); ++j) {
            if (voids(j, i, n) >= 0.0f) continue;
            listing_out::line(iout, text + iw(n, 4) + at + iw(part.grid_row(i), 5) + iw(part.grid_col(j), 5) +
                                        iw(k, 5));
            USTOP(" ");
        }
    }
}

void read_preconsolidation(vesk::Array<float, 3>& pcs, vesk::Array<float, 3>& offsets, bool offsets_read,
                           const char* label, int in, int iout) {
    // The grid size comes from pcs even when the offsets are read. In that case pcs is left alone
    // here and initial_state computes it.
    const int nc = static_cast<int>(pcs.extent(1)), nr = static_cast<int>(pcs.extent(2));
    for (int k = 1; k <= static_cast<int>(pcs.extent(3)); ++k) {
        U2DREL(offsets_read ? utl7::layer(offsets, k) : utl7::layer(pcs, k), label, nr, nc, k, in, iout);
    }
}

void read_output_control(int in, int iout, int nrec, std::span<const char* const> texts, vesk::Array<int, 1>& fmt,
                         vesk::Array<int, 1>& units, const vesk::Array<int, 1>& offsets, vesk::Array<int, 2>& flags) {
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    // Sized before the early return, so the step-count checks run even without records and flags
    // has at least one column. The 26 rows are a print and a save flag for each of 13 arrays.
    flags.allocate(26, std::max(interbed_output::total_steps(G, in, iout, 26), 1));
    if (nrec <= 0) return;
    // The formats line precedes the flag records in the input, so these two reads cannot be
    // swapped.
    interbed_output::read_formats(in, iout, texts, fmt, units);
    interbed_output::read_flag_records(in, iout, nrec, G, offsets, flags);
}

}  // namespace interbed_stress
