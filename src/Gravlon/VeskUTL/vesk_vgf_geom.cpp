// Edges, corners and areas of raster cells, and one cell's value in the
// raster's file.
#include <cstddef>
#include <span>

#include "fio_units.hpp"
#include "vesk_vgf_scale.hpp"

namespace VESK_VGF {

// An IEQ 1 raster returns at once because its edges are already its grid definition; refilling
// them from DX and DY, the smallest sizes, would destroy them. IEQ stays 0 after a fill, so
// VGFGETEDGE and VGFGETAREA go on using DX and DY.
bool VGFFILLSXSY(VGFOBJECT& VGF) {
    if (VGF.IEQ == 1) return true;
    // VGFALLOCATESXY releases the old edges and reports a failure itself.
    if (!VGFALLOCATESXY(VGF)) return false;
    if (VGF.NCOL >= 0) {
        VGF.SX(0) = VGF.XMIN;
        for (int i = 1; i <= VGF.NCOL; ++i) VGF.SX(i) = VGF.SX(i - 1) + VGF.DX;
    }
    if (VGF.NROW >= 0) {
        VGF.SY(0) = VGF.YMAX;
        for (int i = 1; i <= VGF.NROW; ++i) VGF.SY(i) = VGF.SY(i - 1) - VGF.DY;
    }
    return true;
}

// Rows count down from YMAX, so Y1 is the lower edge and Y2 the upper. For any other IEQ the four
// outputs keep their old values.
void VGFGETEDGE(const VGFOBJECT& VGF, int IROW, int ICOL, double& X1, double& Y1, double& X2, double& Y2) {
    if (VGF.IEQ == 0) {
        X1 = VGF.XMIN + static_cast<double>(ICOL - 1) * VGF.DX;
        X2 = X1 + VGF.DX;
        Y1 = VGF.YMAX - static_cast<double>(IROW) * VGF.DY;
        Y2 = Y1 + VGF.DY;
    } else if (VGF.IEQ == 1) {
        X1 = VGF.SX(ICOL - 1);
        X2 = VGF.SX(ICOL);
        Y1 = VGF.SY(IROW);
        Y2 = VGF.SY(IROW - 1);
    }
}

// Takes the column before the row, the reverse of the other cell routines here.
float VGFGETAREA(const VGFOBJECT& VGF, int ICOL, int IROW) {
    if (VGF.IEQ == 0) return static_cast<float>(VGF.DX * VGF.DY);
    return static_cast<float>((VGF.SX(ICOL) - VGF.SX(ICOL - 1)) * (VGF.SY(IROW - 1) - VGF.SY(IROW)));
}

std::int64_t VGFCELLRECORD(const VGFOBJECT& VGF, int IROW, int ICOL) {
    const std::int64_t ieq = VGF.IEQ;
    // The conditional is the absolute value of IEQ - 1: two records for DX and DY when IEQ is 0,
    // none when it is 1. With IEQ 0 and ITB 0, skip is 13 and cell (1,1) is record 14.
    const std::int64_t skip = 11 + 2 * ((ieq - 1 < 0 ? 1 - ieq : ieq - 1) + VGF.ITB) +
                              ieq * (static_cast<std::int64_t>(VGF.NCOL) + VGF.NROW);
    // Widened before multiplying, so a large raster does not overflow int.
    return skip + static_cast<std::int64_t>(IROW - 1) * VGF.NCOL + ICOL;
}

// A failed read looks like a NODATA cell; VGFGETVAL_CHECK tells them apart.
double VGFGETVAL(const VGFOBJECT& VGF, int IROW, int ICOL) {
    double v = 0.0;
    if (!VGFREADREAL(0, VGF.IU, VGF, VGFCELLRECORD(VGF, IROW, ICOL), v)) return VGF.NODATA;
    return v;
}

// Returns 0 or the I/O status; VAL changes only on success.
int VGFGETVAL_CHECK(const VGFOBJECT& VGF, int IROW, int ICOL, float& VAL) {
    fio::Unit* u = VGF.IU > 0 ? fio::find_unit(VGF.IU) : nullptr;
    if (u == nullptr) return fio::IOS_WRONG_ACCESS;
    const std::int64_t rec = VGFCELLRECORD(VGF, IROW, ICOL);
    if (VGF.IPREC == 8) {
        double d = 0.0;
        const int e = u->read_direct(rec, std::as_writable_bytes(std::span<double, 1>(&d, 1)));
        if (e == 0) VAL = static_cast<float>(d);
        return e;
    }
    float f = 0.0f;
    const int e = u->read_direct(rec, std::as_writable_bytes(std::span<float, 1>(&f, 1)));
    if (e == 0) VAL = f;
    return e;
}

// VMIN and VMAX in the header are not updated here.
void VGFPUTVAL(const VGFOBJECT& VGF, int IROW, int ICOL, double VAL) {
    // fio::unit stops the run when the raster has no open file.
    fio::Unit& u = fio::unit(VGF.IU);
    const std::int64_t rec = VGFCELLRECORD(VGF, IROW, ICOL);
    int e = 0;
    if (VGF.IPREC == 8) {
        e = u.write_direct(rec, std::as_bytes(std::span<const double, 1>(&VAL, 1)));
    } else {
        const float f = static_cast<float>(VAL);
        e = u.write_direct(rec, std::as_bytes(std::span<const float, 1>(&f, 1)));
    }
    if (e != 0) fio::fatal(VGF.IU, e);
}

}  // namespace VESK_VGF
