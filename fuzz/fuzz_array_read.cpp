// The array readers (real and integer layer arrays, 1-D lists) on a package
// file that starts with a control record of any form: CONSTANT, INTERNAL,
// EXTERNAL 30 (formatted) or 31 (unformatted), OPEN/CLOSE of data.txt or
// data.bin with (FREE), a format or (BINARY), or the fixed columns. The
// bytes after the control record are also the contents of the data files.
//   byte 0: reader (0 U2DREL, 1 U2DINT, 2 U1DREL); bytes 1 and 2: rows and
//   columns (1..8); the rest: the package file.
#include <span>
#include <vector>

#include "fuzz_support.hpp"
#include "utl7.hpp"

namespace {
constexpr int kIn = 20;
constexpr int kList = 21;
constexpr int kExtText = 30;
constexpr int kExtBinary = 31;

void open_unit(int unit, const char* name, fio::Form form, fio::Action action, fio::Status status) {
    fio::OpenSpec spec;
    spec.form = form;
    spec.action = action;
    spec.status = status;
    if (fio::open(unit, name, spec) != 0) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    if (fuzz::names_a_device(fuzz::as_text(data, size))) return 0;
    if (size < 3) return 0;
    const int reader = data[0] % 3;
    const int nrow = data[1] % 8 + 1;
    const int ncol = data[2] % 8 + 1;
    const std::string_view pkg = fuzz::as_text(data + 3, size - 3);
    const std::size_t eol = pkg.find('\n');
    const std::string_view rest = eol == std::string_view::npos ? std::string_view() : pkg.substr(eol + 1);
    fuzz::write_file("pkg.txt", pkg);
    fuzz::write_file("data.txt", rest);
    fuzz::write_file("data.bin", rest);
    fuzz::run([&] {
        open_unit(kIn, "pkg.txt", fio::Form::Formatted, fio::Action::Read, fio::Status::Old);
        open_unit(kList, "lst.txt", fio::Form::Formatted, fio::Action::Write, fio::Status::Replace);
        open_unit(kExtText, "data.txt", fio::Form::Formatted, fio::Action::Read, fio::Status::Old);
        open_unit(kExtBinary, "data.bin", fio::Form::Unformatted, fio::Action::Read, fio::Status::Old);
        if (reader == 0) {
            std::vector<float> a(static_cast<std::size_t>(nrow * ncol));
            U2DREL(a, "ARRAY", nrow, ncol, 1, kIn, kList);
        } else if (reader == 1) {
            std::vector<int> a(static_cast<std::size_t>(nrow * ncol));
            U2DINT(a, "ARRAY", nrow, ncol, 0, kIn, kList);
        } else {
            std::vector<double> a(static_cast<std::size_t>(ncol));
            U1DREL(a, "LIST", ncol, kIn, kList);
        }
    });
    return 0;
}
