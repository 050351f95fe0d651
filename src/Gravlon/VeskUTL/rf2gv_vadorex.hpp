#pragma once
// The unsaturated-zone input of a run file: the per-cell parameter maps, the
// land units (SVATs) formed from them, their input files, the coupling-cell
// table that ties every unit to flow-model cells, and the converted
// parameter, meteorological grid-list and unit-to-grid files.
#include <array>
#include <string>
#include <vector>

#include "vesk_array.hpp"
#include "vesk_vgf_lib.hpp"

namespace ZOR_VADOREX {

// The 22 parameter entries of the block, in block order.
inline constexpr int kEntries = 22;

// One model cell: the parameter maps laid on the grid.
struct VDXCELLREC {
    int BND = 0, LGN = 0, MET = 0, ARL = 0, ART = 0, SFU = 0;
    double ARC = 0, WTA = 0, UBA = 0, RTZ = 0, SEV = 0, PWT = 0, CFC = 0, SFC = 0, PDU = 0, PDR = 0, OFU = 0,
           OFR = 0, ONU = 0, ONR = 0, QIU = 0, QIR = 0;
};

// Module data of one generator call: the cells row by row from the north,
// column by column from the west.
inline std::vector<VDXCELLREC> VDXCELL;
inline int VDXNCOL = 0;
inline VDXCELLREC& vdxcell(int ICOL, int IROW) {
    return VDXCELL[static_cast<std::size_t>(IROW - 1) * static_cast<std::size_t>(VDXNCOL) +
                   static_cast<std::size_t>(ICOL - 1)];
}

// One well point of the artificial-recharge point file (IARMWP 1).
struct ARTPNTREC {
    int ILAY = 0;
    double X = 0.0, Y = 0.0, CAP = 0.0;
    bool GIVEN = false;
};

// What the unit builder needs besides the cells: the grid, the window of
// interest and the switches of the run file.
struct UnitGrid {
    int NCOL = 0, NROW = 0, NLAY = 0;
    std::vector<double> XEDGE, YEDGE;  // 0..NCOL west to east, 0..NROW north to south
    double XMIN = 0, YMIN = 0, XMAX = 0, YMAX = 0;
    int IARMWP = 0;
    int PWTACT = 0;               // activity of the perched water-table module
    double PWTNODATA = -999.99;   // no-data value of the perched water-table entry
    std::string VPFFILE;          // point file of entry 8 when IARMWP is 1
};

// Units of the open unit files, in the order the generator opens them.
struct UnitFiles {
    int ROFF = 0, AREA = 0, SCAP = 0, GRV2SVAT = 0, DXC = 0, GRVTVK = 0, SEL = 0, INFI = 0, VGF = 0, USCL = 0;
};

// Numbers of the marked cells of IDXC (NCOL, NROW, NLAY) in layer, row,
// column order; the count in NDXC.
void GENIDDXC(vesk::Array<int, 3>& IDXC, int NCOL, int NROW, int NLAY, int& NDXC);
// IPASS 2: ID = IDXC(ICOL, IROW, ILAY); otherwise marks that cell.
void STOREDXC(vesk::Array<int, 3>& IDXC, int NCOL, int NROW, int NLAY, int ILAY, int IROW, int ICOL, int& ID,
              int IPASS);
// Fills the data-exchange entries of the name file and writes the whole
// coupling-cell table on IU, then closes IU.
void WRITEDXC(int IU, const vesk::Array<int, 3>& IDXC, int NCOL, int NROW, int NLAY, int NDXC, int IVDXOPT);

// The unit builder over VDXCELL: writes every unit record and the table.
void VADOREX_EXPORT4(const UnitGrid& G, const UnitFiles& F, int IVDXOPT, const std::string& TMPDIR);

// The model's parameter file from the user's: soil folder made absolute, the
// user's suite-output switch dropped, the output-raster block appended.
void VADOREX_PARASIM(const std::string& SOURCE, const std::string& TARGET);
// The model's meteorological grid list from the user's.
void VADOREX_METEGRID1(const std::string& SOURCE, const std::string& TARGET);
// The two unit-to-grid maps, when FOLDER holds "mete_grid.inp".
void VADOREX_METEGRID2(const std::string& FOLDER);
// One unit-to-grid map from the header of a meteorological grid file.
void VADOREX_METEGRID_INP(const std::string& GRIDFILE, const std::string& MAPFILE);
// One parameter map as a debug raster on the model grid.
bool VADOREX_DEBUG(const std::vector<float>& ARRAY, VESK_VGF::VGFOBJECT& GRID, const std::string& NAME);

// The generator: reads the block's lines from the run file, writes the unit
// input, and gives back the path of the data-exchange table.
void RF2GV_VADOREX(std::string& DXCFILE, VESK_VGF::VGFOBJECT& GRID, int IVDXOPT);

// The cell of the window of interest: first and last column and row.
void window_of_interest(const std::vector<double>& XEDGE, const std::vector<double>& YEDGE, int NCOL, int NROW,
                        double XMIN, double YMIN, double XMAX, double YMAX, int& ICOL1, int& ICOL2, int& IROW1,
                        int& IROW2);

}  // namespace ZOR_VADOREX
