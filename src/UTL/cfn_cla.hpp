#pragma once
// Option lookups on the process command line (the arguments stored with
// OSD_SET_ARGS, see osd.hpp).
//
//  - CFN_CLA_*: read the process arguments directly and never change them;
//  - CFN_CLAS_*: work on a copy of the command line held as one 2048-character
//    string, arguments separated by blanks or commas (single quotes protect);
//    what a value lookup reads successfully is removed from the string;
//  - CFN_SCLA_*: CFN_CLA_GTI / CFN_CLA_GTR as procedures with a found flag.
// Option words match arguments without regard to case (a-z only), over their
// text lengths, compared as 256-character fields; no abbreviation.
//
// Status of the value lookups: 0 done; -1 option not found; -2 a value did not
// read as its type (that value keeps its old content, the others are still
// read); -3 fewer arguments follow the option than values asked for.
// Messages go to standard output; nothing here stops the run.
// Text values (CVALS, ARG) are output fields: cut or blank-padded to their
// size, a size-0 field takes the text as it is (see cfn_string.hpp).
#include <span>
#include <string>
#include <string_view>

// ---- process arguments ----------------------------------------------------
// Number (1..n) of the last process argument that matches OPTION; -1 if none.
int CFN_CLA_FND(std::string_view OPTION);
int CFN_CLA_GTI(std::string_view OPTION, std::span<int> IVALS, int NVAL);
int CFN_CLA_GTR(std::string_view OPTION, std::span<float> RVALS, int NVAL);
int CFN_CLA_GTD(std::string_view OPTION, std::span<double> DVALS, int NVAL);
int CFN_CLA_GTC(std::string_view OPTION, std::span<std::string> CVALS, int NVAL);

// ---- command-line string --------------------------------------------------
// (Re)builds the string from the process arguments; returns its length.
int CFN_CLAS_INI();
// Number of arguments the string still holds (0 before CFN_CLAS_INI).
int CFN_CLAS_IARGC();
// Number (1..NCLAS) of the last argument that matches OPTION; -1 if none.
int CFN_CLAS_FND(std::string_view OPTION);
// ARG receives argument I (0: the program name; an empty argument gives the
// NUL marker; I out of range gives blanks); an argument I >= 1 is then removed.
void CFN_CLAS_GETARG(int I, std::string& ARG);
// Removes arguments I1..I2 (clamped to 1..NCLAS).
void CFN_CLAS_CLR(int I1, int I2);
int CFN_CLAS_GTI(std::string_view OPTION, std::span<int> IVALS, int NVAL);
int CFN_CLAS_GTR(std::string_view OPTION, std::span<float> RVALS, int NVAL);
int CFN_CLAS_GTC(std::string_view OPTION, std::span<std::string> CVALS, int NVAL);

// ---- found-flag forms -----------------------------------------------------
// LFOUND: status 0. IERR: 0 for status 0 or -1, 2 for -2, 3 for -3.
void CFN_SCLA_GTI(std::string_view OPTION, std::span<int> IVALS, int NVAL, bool& LFOUND,
                  int& IERR);
void CFN_SCLA_GTR(std::string_view OPTION, std::span<float> RVALS, int NVAL, bool& LFOUND,
                  int& IERR);

namespace cfn {
// The command-line string as it stands (2048 characters), for inspection.
const std::string& clas_string();
}  // namespace cfn
