#pragma once
// The river-segment file set as the gridding reads it: opening the eight
// files, the index records and the typed records of the seven direct-access
// companions in their 4-byte and 8-byte layouts. Every failed read ends the
// run with the file layer's I/O report (file and record named).
#include <array>
#include <memory>
#include <string>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vesk_vgf_lib.hpp"

namespace vsgfile {

// Slots of the set's units.
enum Slot { kIndex = 0, kVSP, kVSD1, kVSD2, kVSC1, kVSC2, kVST1, kVST2, kSlots };

struct FileSet {
    std::array<int, kSlots> IU{};  // 0: not open
    int IBYTE = 4;                 // value size of the companions
    std::string base;              // name up to its last "."
    std::unique_ptr<fio::UnitRecordSource> src;
    std::unique_ptr<fio::ListReader> index;
};

// Opens the set named by the index file FNAME: index, ".VSP" after probing its
// header word (which fixes IBYTE), then the other companions in file order.
void open_set(const std::string& FNAME, FileSet& S);
// Closes the units that are open.
void close_set(FileSet& S);
// Puts the index back to its start.
void rewind_index(FileSet& S);

// First value of the index's first line.
int read_nsegs(FileSet& S);

struct IndexRecord {
    std::string SEGNAME;  // at most 50 characters
    int IPNT = 0, NPNT = 0, ICLC = 0, NCLC = 0, ICRS = 0, NCRS = 0, IWEIR = 0, NWEIR = 0;
};
IndexRecord read_index_record(FileSet& S);

// Point REC of ".VSP".
void read_point(const FileSet& S, long long REC, double& X, double& Y);

// A node, structure or cross-section header record.
struct ItemHeader {
    int NREC = 0;
    int IREC = 0;
    double DISTANCE = 0.0;
    std::string XSNAME;  // cross-sections only (32 characters)
};
ItemHeader read_item_header(int IU, int IBYTE, long long REC);

// A dated record of ".VSD2" (NVAL 4) or ".VST2" (NVAL 2).
void read_series_record(int IU, int IBYTE, long long REC, int NVAL, int& IDATE, double* VALS);
// The date of a dated record only.
int read_series_date(int IU, long long REC);

// A ".VSC2" record in the plain layout (three reals).
void read_xs_plain(int IU, int IBYTE, long long REC, double& V1, double& V2, double& V3);
// A ".VSC2" record in the packed layout: centre, level IZM + IZCM/100
// (single precision) and cell code.
void read_xs_packed(int IU, int IBYTE, long long REC, double& XC, double& YC, double& Z, int& CODE);

}  // namespace vsgfile

namespace vsggrid {

// Gives R the model grid of the gridding (uniform with cell size CS, else
// the edges), no-data value 0, and allocates its values as 0. False when the
// values cannot be allocated.
bool define_model_raster(VESK_VGF::VGFOBJECT& R);

// Point arrays that hold at least NEED points (contents not kept).
void size_point_arrays(int NEED);
// Reads the index record's points into X and Y; NSEG = NPNT.
void read_points(const vsgfile::FileSet& S, const vsgfile::IndexRecord& r);
// Reads NREC of the segment's cross-section headers into XSHDR and sizes
// XSPNT; returns the sum of the positive counts (SIGN 1) or minus the sum of
// the negative ones (SIGN -1).
int read_xs_counts(const vsgfile::FileSet& S, const vsgfile::IndexRecord& r, int SIGN);

// The pass that lays the two-dimensional cross-sections of every segment
// onto the accumulation rasters (the index is read again from its start).
void apply_2d_cross_sections(vsgfile::FileSet& S);

}  // namespace vsggrid
