#pragma once
// The key = value parameter files of the unsaturated-zone model, the typed
// value parsers, the range checks with their numbered messages, the station
// lookup and the opening of optional input files.
#include <string>
#include <string_view>

namespace vdx {

// Loads FNAME into PARTAB; false when it cannot be opened or read, or a
// non-blank, non-comment line has no "=".
bool READPARAMETERFILE(const std::string& FNAME);
// For a refusal that says why: the console line naming the line of FNAME
// without "=" that failed the last READPARAMETERFILE; empty when it failed
// otherwise or did not fail.
std::string parameter_file_fault_line(const std::string& FNAME);
// Value (256 characters) of the first key equal to NAME; blanks when none.
std::string GETPARAMETERVALUE(std::string_view NAME);
// Typed parsers of a value: the first blank-delimited token of the first 80
// characters. Empty: W12 (when MSGPRINT) and the default. A character the
// type does not admit, or a token that is no number: E17 and the stop.
int RD_INT(std::string_view NAME, std::string_view STR, int IDEF);
float RD_REA(std::string_view NAME, std::string_view STR, float RDEF);
double RD_DBL(std::string_view NAME, std::string_view STR, double DDEF);
// Range checks; ACTION 1 clamps, 2 keeps with a warning, 3 is an error
// (result false). LINE 0 selects the parameter-file form of the errors.
bool CTRL_INT(std::string_view FILE, int LINE, int& VALUE, int VMIN, int VMAX, int ACTION,
              std::string_view VARNAME, std::string_view DESCR);
bool CTRL_REAL(std::string_view FILE, int LINE, float& VALUE, float VMIN, float VMAX, int ACTION,
               std::string_view VARNAME, std::string_view DESCR);
// Kind "me": VALUE becomes its position in MSTATNR(1..NMSTAT); false with E15
// when it is not there.
bool CTRL_VAL(std::string_view FILE, int LINE, int& VALUE, std::string_view KIND, std::string_view VARNAME,
              std::string_view DESCR);
// Opens FNAME for reading on a free unit when it exists (and can be opened).
void OPENFILE(int& IUNIT, const std::string& FNAME, bool& EXISTS);

}  // namespace vdx
