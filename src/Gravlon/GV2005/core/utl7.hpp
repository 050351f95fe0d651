#pragma once
// Array input and output of the flow model: the array readers with their
// array control records, the array printers of the listing file, and the
// savers of cell-by-cell budget terms and layer arrays.
//
// Arrays are passed as spans over contiguous storage, column index fastest
// (a layer of a cell array: utl7::layer(GLOBAL::g->STRT, k)). A span must
// hold at least the number of values the dimensions ask for.
//
// Array control record (one line before each array):
//   CONSTANT c                       every element is c
//   INTERNAL c fmt iprn              values follow in the same file
//   EXTERNAL unit c fmt iprn         values on a unit the name file opened
//   OPEN/CLOSE name c fmt iprn [SCALING up down]
//                                    values in the named file (unit 99)
//   anything else: columns 1-10 unit, 11-20 c, 21-40 fmt, 41-50 iprn
// fmt is "(FREE)", "(BINARY)" (2-D readers) or an edit list for one row (one
// list for 1-D arrays); values are multiplied by c unless c is 0; iprn below
// 0 suppresses the echo to the listing file. After an OPEN/CLOSE name with
// the extension vgf, vpf or gen, the word in c's place may hold the file
// operators FCT=, IMP=, POW=, DIV= joined by "_".
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vesk_array.hpp"
#include "vuv7mpiutl.hpp"

namespace utl7 {

// Layer k of a cell array (column, row, layer) as one contiguous span.
template <class T>
std::span<T> layer(vesk::Array<T, 3>& a, vesk::index_t k) {
    const auto n = static_cast<std::size_t>(a.extent(1) * a.extent(2));
    return std::span<T>(&a(a.lbound(1), a.lbound(2), k), n);
}
template <class T>
std::span<const T> layer(const vesk::Array<T, 3>& a, vesk::index_t k) {
    const auto n = static_cast<std::size_t>(a.extent(1) * a.extent(2));
    return std::span<const T>(&a(a.lbound(1), a.lbound(2), k), n);
}

// Unit of every OPEN/CLOSE file of array control records and list blocks.
inline constexpr int kOpenCloseUnit = 99;

// The savers below note each unit they write to; at the end of every time
// step that saved something, write_through_saved() writes the noted units'
// buffered records to their files, so that a run killed or crashed later
// keeps every completed step. A failed write stops the run as an I/O error
// naming the file.
void note_saved(int unit);
void write_through_saved();

}  // namespace utl7

// ---------------------------------------------------------------- readers

// Reads a 2-D layer array of II rows and JJ columns into A (JJ x II values).
// ANAME names the array in the listing file (written with its full length);
// K is the layer (0 none, below 0 a cross-section model).
void U2DREL(std::span<float> A, const std::string& ANAME, int II, int JJ, int K, int IN, int IOUT);
// The same for integers; ANAME is written as 24 characters.
void U2DINT(std::span<int> IA, const std::string& ANAME, int II, int JJ, int K, int IN, int IOUT);
// Reads a 1-D list of JJ double-precision values; ANAME as 24 characters.
// The fixed form treats a unit of 0 or below as a constant list.
void U1DREL(std::span<double> A, const std::string& ANAME, int JJ, int IN, int IOUT);

// The file operators of WORD in slot order 1 FCT= (multiply), 2 IMP= of 0 or
// more (add), 3 IMP= below 0 (add), 4 DIV= (divide, skipped for 0), 5 POW=
// (power): flags true when present, values 1 when absent. The real form is
// type "r", the integer form type "i" (numbers truncated toward zero). A
// number that cannot be read, or for the integer form a number that no
// integer holds, stops the run with status 1; FNAME, the file the word
// belongs to, is named in that message when given.
void GETARITHOPER(std::string_view WORD, std::array<bool, 5>& OPFLAGS, std::array<float, 5>& OPVALUES);
void GETARITHOPER(std::string_view WORD, std::array<bool, 5>& OPFLAGS, std::array<int, 5>& OPVALUES,
                  std::string_view FNAME = {});

// ---------------------------------------------------------------- printers

// Print codes 1 to 21 select the layouts of the listing file; any other code
// prints as 12. K: above 0 a layer (page mark and title), 0 no title, below 0
// a cross-section model.

// Rows of BUF (NCOL x NROW), long rows wrapped onto continuation lines.
void ULAPRW(std::span<const double> BUF, const std::string& TEXT, int KSTP, int KPER, int NCOL, int NROW,
            int ILAY, int IPRN, int IOUT);
// The same layouts in strips of columns, each row on one line.
void ULAPRS(std::span<const double> BUF, const std::string& TEXT, int KSTP, int KPER, int NCOL, int NROW,
            int ILAY, int IPRN, int IOUT);
// By an output print code: ULAPRW for a code of 0 or above, ULAPRS with the
// code's magnitude below 0 (the most negative code, which has no 32-bit
// opposite, prints as any code beyond the table does).
void ULAPRCODE(std::span<const double> BUF, const std::string& TEXT, int KSTP, int KPER, int NCOL, int NROW,
               int ILAY, int IPRN, int IOUT);
// An input array: one line when all values are equal, else a heading and the
// rows as ULAPRW (no values for IPRN below 0).
void ULAPRWC(std::span<const float> A, int NCOL, int NROW, int ILAY, int IOUT, int IPRN,
             const std::string& ANAME);
// Column numbers NLBL1 to NLBL2 over a printed array and a line of dots.
void UCOLNO(int NLBL1, int NLBL2, int NSPACE, int NCPL, int NDIG, int IOUT);

// ---------------------------------------------------------------- savers

// Budget labels and auxiliary names are 16 characters (cut or padded).

// Full budget term: values rounded to single precision, NCOL x NROW x NLAY.
void UBUDSV(int KSTP, int KPER, const std::string& TEXT, int IBDCHN, std::span<const double> BUFF, int NCOL,
            int NROW, int NLAY, int IOUT);
// Compact term, method 1: the 3-D array in double precision.
void UBDSV1(int KSTP, int KPER, const std::string& TEXT, int IBDCHN, std::span<const double> BUFF, int NCOL,
            int NROW, int NLAY, int IOUT, float DELT, float PERTIM, float TOTIM);
// Compact term, method 2: headers and the entry count; then one UBDSVA per entry.
void UBDSV2(int KSTP, int KPER, const std::string& TEXT, int IBDCHN, int NCOL, int NROW, int NLAY, int NLIST,
            int IOUT, float DELT, float PERTIM, float TOTIM);
void UBDSVA(int IBDCHN, int NCOL, int NROW, int J, int I, int K, float Q);
// Compact term, method 3 (one layer array picked by the layer indicator
// IBUFF, NCOL x NROW) or, with NOPT 1, method 4 (layer 1 only).
void UBDSV3(int KSTP, int KPER, const std::string& TEXT, int IBDCHN, std::span<const double> BUFF,
            std::span<const int> IBUFF, int NOPT, int NCOL, int NROW, int NLAY, int IOUT, float DELT, float PERTIM,
            float TOTIM);
// Compact term, method 5: headers, auxiliary names, the entry count; then one
// UBDSVB per entry.
void UBDSV4(int KSTP, int KPER, const std::string& TEXT, int NAUX, std::span<const std::string> AUXTXT, int IBDCHN,
            int NCOL, int NROW, int NLAY, int NLIST, int IOUT, float DELT, float PERTIM, float TOTIM);
// One list entry with the NAUX auxiliary values VAL(LAUX) onwards (LAUX
// counted from 1 in the entry's values VAL).
void UBDSVB(int IBDCHN, int NCOL, int NROW, int J, int I, int K, float Q, std::span<const float> VAL, int NAUX,
            int LAUX);

// Binary layer array: a header record and NCOL x NROW single-precision
// values. A unit below 1 writes nothing.
void ULASAV(std::span<const double> BUF, const std::string& TEXT, int KSTP, int KPER, float PERTIM, float TOTIM,
            int NCOL, int NROW, int ILAY, int ICHN);
// Formatted layer arrays: an optional header line (LBLSAV not 0), then each
// row with the save format FMTOUT.
void ULASV2(std::span<const double> BUFF, const std::string& TEXT, int KSTP, int KPER, float PERTIM, float TOTIM,
            int NCOL, int NROW, int ILAY, int ICHN, const std::string& FMTOUT, int LBLSAV);
void ULASV3(std::span<const int> IBUFF, const std::string& TEXT, int KSTP, int KPER, float PERTIM, float TOTIM,
            int NCOL, int NROW, int ILAY, int ICHN, const std::string& FMTOUT, int LBLSAV);
