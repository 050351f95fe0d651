#pragma once
// Virtual command lines: argument lists held under an integer handle.
//
// A line is built once (CFN_VCL_SET) from a command string, or from the
// process arguments when the string is blank, and then queried: options by
// name ("*" in the name marks its shortest accepted abbreviation; case
// matters), values after an option, arguments by position. Lookups may
// consume what they find, so that the arguments nobody asked for can be
// listed at the end. Handles are 1, 2, ... in order of creation; lines are
// never released. An invalid handle is reported on standard output and the
// routine returns its failure value; nothing here stops the run, except a
// failed read of standard input in the typed-input routines (status 2).
//
// Text outputs (ARG, CVALS, CVAL) are fields: cut or blank-padded to their
// size, a size-0 field takes the text as it is (see cfn_string.hpp).
// Console prompts and refusals go to standard output; typed answers are read
// through the console reader (std::cin unless replaced by
// cfn::set_console_reader).
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Creates a line from STRING (blank: from the process arguments); IVCL its handle.
void CFN_VCL_SET(std::string_view STRING, int& IVCL);
// Number of arguments the line still holds; -1 for an invalid handle.
void CFN_VCL_NARG(int IVCL, int& NARG);
// ARG receives argument abs(IARG) and LARG its full length (0 when there is no
// such argument, -1 for an invalid handle); a negative IARG removes it.
void CFN_VCL_ARG(int IVCL, int IARG, std::string& ARG, int& LARG);
// IARG: number of the last argument matching OPTION, 0 if none, -1 for an
// invalid handle; LDEL removes it.
void CFN_VCL_FND(int IVCL, int& IARG, std::string_view OPTION, bool LDEL);
// Finds OPTION and reads NVAL values from the arguments after it (removing
// them too when LDEL). A missing or empty value argument leaves that value as
// it was (texts become blank). IARG: the option's number, 0 when not found or
// the handle is invalid, -1 when a value did not read as its type.
void CFN_VCL_FNDI(int IVCL, int& IARG, std::string_view OPTION, bool LDEL, std::span<int> IVALS,
                  int NVAL);
void CFN_VCL_FNDR(int IVCL, int& IARG, std::string_view OPTION, bool LDEL, std::span<float> RVALS,
                  int NVAL);
void CFN_VCL_FNDD(int IVCL, int& IARG, std::string_view OPTION, bool LDEL,
                  std::span<double> DVALS, int NVAL);
void CFN_VCL_FNDC(int IVCL, int& IARG, std::string_view OPTION, bool LDEL,
                  std::span<std::string> CVALS, int NVAL);
// NLEFT: arguments not consumed (-1 for an invalid handle); LPRINT lists them.
void CFN_VCL_ARGSLEFT(int IVCL, bool LPRINT, int& NLEFT);

// Typed input: the value comes from argument IARG of the line (a negative IARG
// removes it) or, when that is blank or refused, from the console. With
// LDEFAULT the current value is the default, shown in the question and kept
// on an empty answer. With NRANGE >= 1 the value must lie in one of the
// ranges VMIN(i)..VMAX(i).
void CFN_VCL_INPI(int IVCL, std::string_view PROMPT, int& IVAL, bool LDEFAULT,
                  std::span<const int> IMIN, std::span<const int> IMAX, int NRANGE, int IARG);
void CFN_VCL_INPR(int IVCL, std::string_view PROMPT, float& RVAL, bool LDEFAULT,
                  std::span<const float> RMIN, std::span<const float> RMAX, int NRANGE, int IARG);
void CFN_VCL_INPC(int IVCL, std::string_view PROMPT, std::string& CVAL, bool LDEFAULT,
                  std::span<const std::string> CMIN, std::span<const std::string> CMAX, int NRANGE,
                  int IARG);

// Reads a value from STRING and checks it against the ranges: LOK and the
// value stored when allowed, otherwise the refusal is written.
void SCFN_VCL_CHKI(std::string_view STRING, int& IVAL, std::span<const int> IMIN,
                   std::span<const int> IMAX, int NRANGE, bool& LOK);
void SCFN_VCL_CHKR(std::string_view STRING, float& RVAL, std::span<const float> RMIN,
                   std::span<const float> RMAX, int NRANGE, bool& LOK);
void SCFN_VCL_CHKC(std::string_view STRING, std::string& CVAL, std::span<const std::string> CMIN,
                   std::span<const std::string> CMAX, int NRANGE, bool& LOK);

// The table of lines.
namespace M_VCL {
// Number of lines (NVCL) and the table's current capacity.
int NVCL();
int capacity();
// Empties the table (tests only: the program never releases lines).
void clear_for_tests();
}  // namespace M_VCL

namespace cfn {
// Reads one typed line from the console into `line`; false when the read fails.
using ConsoleReader = std::function<bool(std::string& line)>;
// Replaces the console reader (an empty function restores std::cin); returns the previous one.
ConsoleReader set_console_reader(ConsoleReader reader);
}  // namespace cfn
