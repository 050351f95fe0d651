#pragma once
// Typed console messages and the error stop of the model utilities, and the
// module data that steers messages and path handling.
#include <array>
#include <optional>
#include <string>

namespace VESK_UTL {

// Operating-system code: 1 = backslash names, 2 = slash names. This system
// runs on a slash platform, so 2 from the start; 1 stays supported by the
// path routines.
inline int IOSCODE = 2;
// Name of each operating-system mode, indexed by IOSCODE (1 and 2; entry 0 unused).
inline std::array<std::string, 3> OSNAME{};
// 1 = every error message waits for Enter before the stop; any other value = no wait.
inline int PAUSEFLAG = 0;

// Writes TXT (trailing blanks removed) according to ITYPE:
//   0, -1, other values  : console on every process; echo to IU when ITYPE <= 0
//   1                    : console on every process, no echo
//   3                    : console on the master only
//  -2                    : echo to IU only
//   2                    : error form on every process, then stop (status 1)
//  -3                    : error form on the master, echo to IU, then a stop
//                          every process meets together (status 1)
// The echo goes only to an open unit and is flushed at once.
void VESK_UTL_PRINTTEXT(const std::string& txt, int itype, std::optional<int> iu = std::nullopt);

// Selects the operating-system mode of this platform (slash names).
void VESK_UTL_OSSYSTEM();

}  // namespace VESK_UTL
