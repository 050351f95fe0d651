// ASCII grids: six header lines of a key word and a number, then the values
// row by row from the top, read into a raster object.
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vesk_utl_date.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_vgf_extra.hpp"
#include "vesk_vgf_internal.hpp"

namespace VESK_VGF {

namespace {

using vgf_detail::print_line;
using vgf_detail::trim;

// Only the first 16 characters of a key count, compared in upper case.
std::string key_of(const std::string& word) {
    std::string k = word.substr(0, 16);
    VESK_UTL::VESK_UTL_S_CAP(k, "U");
    return trim(k);
}

// A key is a word: a number in its place means a header line is missing and
// the values have begun.
bool is_word(const std::string& word) {
    double d = 0.0;
    return !word.empty() && fio::read_list(word, {&d}) != 0;
}

template <class T>
bool read_pair(fio::ListReader& reader, std::string& key, T& value) {
    std::string word;
    if (reader.read({&word, &value}) != 0) return false;
    if (!is_word(word)) return false;
    key = key_of(word);
    return true;
}

// Steps after the unit check: header, extent, values.
bool read_grid(VGFOBJECT& VGF) {
    fio::UnitRecordSource src(VGF.IU);
    fio::ListReader reader(src);
    std::string kcol;
    std::string krow;
    std::string kx;
    std::string ky;
    std::string kcs;
    std::string knd;
    double x = 0.0;
    double y = 0.0;
    // Every line is read even after a failure, as the status of each read is
    // kept and judged together.
    bool ok = read_pair(reader, kcol, VGF.NCOL);
    ok = read_pair(reader, krow, VGF.NROW) && ok;
    ok = read_pair(reader, kx, x) && ok;
    ok = read_pair(reader, ky, y) && ok;
    ok = read_pair(reader, kcs, VGF.DX) && ok;
    ok = read_pair(reader, knd, VGF.NODATA) && ok;
    // A grid without cells or with cells of no size is not a grid.
    if (ok && (VGF.NCOL < 1 || VGF.NROW < 1 || !(VGF.DX > 0.0))) ok = false;
    if (!ok) {
        print_line("Error reading header of ascii file!");
        return false;
    }

    VGF.XMIN = kx == "XLLCENTER" ? x - VGF.DX / 2.0 : x;
    VGF.YMIN = ky == "YLLCENTER" ? y - VGF.DX / 2.0 : y;
    VGF.DY = VGF.DX;
    VGF.IEQ = 0;
    VGF.ITB = 0;
    VGF.IXV = 0;
    VGF.XMAX = VGF.XMIN + VGF.NCOL * VGF.DX;
    VGF.YMAX = VGF.YMIN + VGF.NROW * VGF.DX;

    // Every value takes at least one character and a separator, so a header
    // that promises more values than the file can hold is damaged; it must not
    // make us allocate the memory first.
    const std::int64_t n = static_cast<std::int64_t>(VGF.NCOL) * VGF.NROW;
    if (fio::Unit* u = fio::find_unit(VGF.IU)) {
        std::int64_t size = 0;
        const std::int64_t pos = u->tell();
        if (u->size(size) == 0 && pos >= 0 && (size - pos + 1) / 2 < n) {
            print_line("Error reading data block of ascii file!");
            return false;
        }
    }

    if (!VGFALLOCATEX(VGF)) {
        VGFDEALLOCATEX(VGF);
        print_line("Error, Vesk can not allocate enough memory to read the ascii file!");
        return false;
    }
    if (reader.read_array(std::span<double>(VGF.X.data(), static_cast<std::size_t>(n))) != 0) {
        print_line("Error reading data block of ascii file!");
        return false;
    }
    return true;
}

}  // namespace

bool ASCREADDATA(VGFOBJECT& VGF) {
    if (VGF.IU <= 0 || fio::find_unit(VGF.IU) == nullptr) return false;
    return read_grid(VGF);
}

bool ASCREAD(VGFOBJECT& VGF, const std::string& FNAME) {
    const std::string name = trim(FNAME);
    const int iu = VESK_UTL::GETUNIT();
    bool ok = false;
    if (iu >= 1) {
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.form = fio::Form::Formatted;
        spec.access = fio::Access::Sequential;
        spec.action = fio::Action::Read;
        if (fio::open(iu, name, spec) != 0) {
            print_line("Can not open " + name);
            return false;
        }
        VGF.IU = iu;
        VGFNULLIFY(VGF);
        ok = read_grid(VGF);
    }
    if (ok) {
        VGF.VGFNAME = name.substr(0, 256);
        const int idate = VESK_UTL::UTL_VGFGETDATE(name, &VGF.DAYFRACTION, &VGF.IYR, &VGF.IMH, &VGF.IDY, &VGF.IHR,
                                                   &VGF.IMT, &VGF.ISEC);
        VGF.JULDATE = idate != 0 ? VESK_UTL::IDATETOJDATE(idate) : 0;
        VGFGETILAY(VGF, name);
    } else {
        print_line("Error occured reading DATA from ASC\r" + name);
    }
    if (iu >= 1) fio::close(iu);
    VGF.IU = 0;
    return ok;
}

}  // namespace VESK_VGF
