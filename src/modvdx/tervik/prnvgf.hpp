#pragma once
// Period rasters of the unsaturated-zone model: the output grid clipped to
// the cells that hold this process's SVATs, the per-cell SVAT areas and
// per-SVAT area shares, one folder per selected variable, and the rasters
// themselves (area rasters once at start-up, value and volume rasters per
// output period, crop-variable rasters at period ends that close a day).
#include <array>
#include <functional>
#include <string>

#include "keytab.hpp"
#include "vesk_array.hpp"

namespace vdx {

inline constexpr int NCROPVGF = 50;

struct PRNVGF_T {
    // Per external SVAT number 0..NXKREC: column and row in the clipped grid
    // (row 0: in no cell) and the crop-raster marker (non-zero: takes part).
    vesk::Array<int, 1> VGF_IXE, VGF_IYE, VGF_CRPE;
    // Per local SVAT: area share within its cell and coupling layer, over all
    // SVATs and over the crop-raster SVATs.
    vesk::Array<float, 1> VGF_FRAC, VGF_FRACC;
    // (column, row, layer -1..1)
    vesk::Array<float, 3> VGF_AREA, VGF_AREAC;
    vesk::Array<double, 3> VGF_VAR;
    // The plane handed to the raster library.
    vesk::Array<double, 2> VGF_X;
    // Per-SVAT values of one variable between the walk and PRNVGF.
    vesk::Array<float, 1> VGF_WORK;
    // Which layer rasters besides layer 1 are written: [0] layer -1.
    std::array<bool, 2> VGF_WRITELAY{false, true};
    std::array<int, MAXKEYVAR> VGF_BDG{};        // [k-1]: -1 water-balance variable
    std::array<std::string, MAXKEYVAR> VGF_DIR;  // [k-1]: folder of the variable
    std::array<std::string, NCROPVGF> VGF_DIRCRP;
    // Crop output selection per crop variable [m-1]; the crop model's
    // selection reader fills it.
    std::array<int, NCROPVGF> VGF_CRPSEL{};
    double VGF_PERLEN = 0.0;
};

PRNVGF_T& prnvgf();

// Name and unit text of crop output variable m (1..50).
const std::string& VGF_CROPNAME(int m);
const std::string& VGF_CROPUNIT(int m);

// Start-up of the raster output: reads vgf_svat.inp, clips the grid, forms
// areas and shares, creates the folders and writes the area rasters.
void PRNVGFKEY();
// Every cell to no-data, the planes fed by SVATs of a cell to 0.
void PRNVGFVARIXIYLYINIT();
// Area-weighted cell means of VALUES (one per local SVAT, 1..N) into the
// value grid, then the rasters of key K for selection value SEL.
void PRNVGF(int ITYPE, int K, int SEL, int N, const vesk::Array<float, 1>& VALUES);
// Writes the rasters of variable IVAR of kind KVAR (1 model variable, else
// crop variable) that IOPT asks for: 1 value, 2 volume, 3 both, 0 and
// negative the area raster into the value or the volume folder.
void PRNVGFWRITE(int KVAR, int IVAR, int IOPT);
// Period-end rasters of every selected model variable, then the crop rasters.
void PRNVGFPERBDA(bool VGF_DAYEND);

// The crop model's side of the crop rasters: whether local SVAT i runs the
// crop model (vegetation model above 1) and the value of crop variable m
// (2..50) for it as the crop registry holds it (variable 34 already the sum
// of its two entries). Not set: no crop rasters.
struct VGFCROPSOURCE {
    std::function<bool(int i)> active;
    std::function<float(int m, int i)> entry;
};
VGFCROPSOURCE& vgfcropsource();
// The crop section of the period-end output.
void PRNVGFCROP(bool VGF_DAYEND);

}  // namespace vdx
