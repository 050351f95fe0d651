// The list reader: one list block of a river-like package (layer, row,
// column and three values, one auxiliary variable) on a 5 x 4 x 2 grid, in
// free or fixed form, with the count of byte 0 and room for 6 entries.
//   byte 0: count (0..7), bit 3: free form; the rest: the package file.
#include <array>
#include <string>

#include "fuzz_support.hpp"
#include "utl7_list.hpp"

namespace {
constexpr int kIn = 20;
constexpr int kList = 21;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    if (fuzz::names_a_device(fuzz::as_text(data, size))) return 0;
    if (size < 1) return 0;
    fuzz::write_file("pkg.txt", fuzz::as_text(data + 1, size - 1));
    fuzz::write_file("list.txt", fuzz::as_text(data + 1, size - 1));
    int nlist = data[0] % 8;
    const int ifrefm = (data[0] >> 3) & 1;
    fuzz::run([&] {
        fio::OpenSpec in;
        in.status = fio::Status::Old;
        in.action = fio::Action::Read;
        if (fio::open(kIn, "pkg.txt", in) != 0) std::abort();
        fio::OpenSpec out;
        out.status = fio::Status::Replace;
        out.action = fio::Action::Write;
        if (fio::open(kList, "lst.txt", out) != 0) std::abort();
        constexpr int ldim = 8;
        constexpr int mxlist = 6;
        vesk::Array<float, 2> rlist;
        rlist.allocate(ldim, mxlist);
        rlist.fill(0.0f);
        const std::array<std::string, 1> aux = {"RFCT            "};
        vesk::Array<int, 1> isubs;
        ULSTRD(nlist, rlist, 1, ldim, mxlist, 1, kIn, kList,
               "REACH NO.  LAYER   ROW   COL     STAGE      CONDUCTANCE     BOTTOM EL.", aux, 1, ifrefm, 5, 4, 2, 4,
               5, 1, isubs);
    });
    return 0;
}
