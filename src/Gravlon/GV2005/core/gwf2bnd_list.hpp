#pragma once
// Pieces shared by the boundary list packages (rivers, drains, general
// heads, wells, drain returns, time-variant specified heads): the capacity
// and option line of the package file with the options that name auxiliary
// variables, the list-parameter definitions, the stress-period input (count
// line, reuse, capacity check, entries, parameter activation), the stop of
// an input error naming its file, and the saving mode and labels of the
// budget. The formulate and budget loops are in gwf2bnd_loop.hpp.
//
// Entries of a list are columns of a single-precision array (values, slots):
// values 1-3 are layer, row and column stored as reals, truncated toward
// zero when used as indices.
#include <array>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "text_fields.hpp"
#include "vesk_array.hpp"
#include "vesk_int.hpp"

namespace GLOBAL {
struct GLOBAL_DATA;
}

namespace bnd {

inline constexpr int kMaxAux = 20;
inline constexpr std::size_t kNameLen = 16;

// Auxiliary-variable names of a package, 16 characters each, blank-padded.
using AuxNames = std::array<std::string, kMaxAux>;
AuxNames blank_aux_names();

// ------------------------------------------------------------ text output

using text_fields::iw;
// A real in the edit descriptor 1PG15.6.
std::string g15_6(float v);
// Text blank-padded or cut to n characters.
std::string field(std::string_view text, std::size_t n);

// ------------------------------------------------------------ input

// Reads the first values.size() integers of a capacity line: fixed form
// (IFREE 0) from fields of ten columns, free form as words. Returns the
// column where the option words begin.
int read_leading_ints(std::string& line, std::span<int> values, int ifree, int iout, int in);

// The package's words in the option loop.
struct OptionWords {
    std::string aux_message;      // "AUXILIARY RIVER VARIABLE: "
    std::string noprint_message;  // printed by NOPRINT
    int max_aux = kMaxAux;        // names beyond it are read and dropped
    // A word of the package's own options: returns true when it was one
    // (and has read what follows it from line at lloc).
    std::function<bool(const std::string& word, std::string& line, int& lloc)> own;
};

struct OptionResult {
    int naux = 0;
    bool noprint = false;
};

// The option loop: AUXILIARY/AUX names, NOPRINT and the package's own words,
// until a word that is none of them. Names are upper case, 16 characters.
OptionResult read_options(std::string& line, int lloc, int iout, int in, const OptionWords& words,
                          AuxNames& auxnames);

// The next word of line from lloc, upper-cased and cut or padded to 16
// characters (the name after AUX, RFACT, DSUBSYS...).
std::string next_name(std::string& line, int& lloc, int iout, int in);

// Position (1-based) of the last auxiliary name equal to name, 0 when none.
int find_aux(const AuxNames& auxnames, int naux, const std::string& name);

// The column of an option that names an auxiliary variable (RFACT,
// DSUBSYS...): the last auxiliary name equal to name, plus offset. Prints
// "<word> variabel <name><used_as>"; a name that is no auxiliary name prints
// "ERROR <word> variable <name> not defined as an auxiliary variable." and
// stops the run.
int aux_option_column(const AuxNames& auxnames, int naux, const std::string& name, std::string_view word,
                      std::string_view used_as, int offset, int iout);

// The lines on the cell-by-cell flag of a package: printed when ibud < 0,
// saved on unit ibud when ibud > 0. When the output control saves budgets,
// a unit that no entry of the name file opens for output is refused at
// once, naming the package file on unit IN and the flag's NAME ("IRIVCB"):
// the first budget saved would stop the run only after the first step was
// solved.
void report_budget_flag(int iout, int ibud, int in, const char* name);

// Reads the definitions of np list parameters of a package from in: each
// definition line (UPARLSTRP, parameter type ptype, the package named pack)
// reserves slots of the list from first_slot on, up to capacity; the
// entries of each instance (its name line first when there are instances,
// echoed when echo_instances) are read by read_entries(first slot, count).
void read_list_parameters(int in, int iout, int np, int first_slot, int capacity, const std::string& pack,
                          const std::string& ptype, int echo_instances,
                          const std::function<void(int first, int count)>& read_entries);

// Stops the run after the message lines of an input error, with a last line
// naming the file the input came from: "<what> READ FROM FILE <name>".
[[noreturn]] void stop_reading(int iout, int in, std::string_view what);

// Slots of a list: the declared maximum of active entries plus the slots of
// the list parameters, counted in 64 bits. A list that cannot be indexed by
// an int, or whose ncol single-precision values per slot need more memory
// than the machine has, stops the run naming the file (status 1).
int list_capacity(int iout, int in, long long maxact, long long mxpar, int ncol);

// A table whose size counts read from a package file give: the product of
// `extents` values of value_bytes each. A product beyond the machine's
// memory (or a negative extent) prints " Error: <what> need more memory
// than this machine has" and stops naming the file, with `record` the input
// the counts came from. The product is formed without overflow.
void check_table_size(int iout, int in, std::initializer_list<long long> extents, int value_bytes,
                      std::string_view what, std::string_view record);

// The period's count of non-parameter entries against the package's maximum:
// a larger count prints "THE NUMBER OF ACTIVE <what> (n) IS GREATER THAN
// <cap_name>(max)" and the name of the file, and stops the run before any
// entry is read.
void check_period_count(int iout, int in, std::string_view what, std::string_view cap_name, int n, int max);

// ------------------------------------------------------------ package header

// The start of a package file as every list package reads it.
struct Header {
    std::string line;  // the capacity line
    int lloc = 1;      // column where its option words begin
    int npar = 0;      // list parameters
    int mxpar = 0;     // their entries at the most
};

// Comment lines, the list-parameter line (when there is one) and the
// leading integers of the capacity line into values.
Header read_header(int in, int iout, int ifree, std::span<int> values);

// ------------------------------------------------------------ period input

// The words and values of a list package's stress-period input.
struct ListInput {
    std::string pack;              // package name in the parameter messages ("RIV")
    std::string ptype;             // parameter type ("RIV"; "Q" for the wells)
    std::string reuse_message;     // when a period keeps the previous entries
    std::string counted;           // what the overflow message counts ("REACHES")
    std::string cap_name;          // the maximum's name in that message ("MXACTR")
    std::string period_label;      // heading of the period's entries
    std::string activation_label;  // heading of the entries copied from parameters
    int first_scaled = 0;          // values the scale factor and the parameter value multiply
    int last_scaled = 0;
    int trailing = 1;              // values per entry the package fills itself (the stored rate)
    bool limit52 = true;           // a free-format count line without parameters: its first 52 characters
    std::string param_label;       // heading of the parameters' entries (the scaled value a "STRESS FACTOR")
    std::string parameters_text;   // after the count of parameters (" River parameters")
};

// The period line (parameters to activate when with_params) and, unless the
// period keeps the previous entries, the period's entries into slots 1 on:
// nlst becomes the period's count, checked against maxact before anything
// is read. A derived block with more entries than maxact grows a list that
// has no parameter slots, and maxact becomes the grown list's size. Returns
// the number of parameters to activate; fresh tells whether new entries
// were read (the estimation multipliers act on those only).
int read_period_list(const ListInput& spec, const GLOBAL::GLOBAL_DATA& G, int in, int iout, bool with_params,
                     vesk::Array<float, 2>& list, int ncol, int& maxact, const AuxNames& aux, int naux, int iprt,
                     vesk::Array<int, 1>& subid, int& nlst, bool& fresh);

// A package's list as its period input sees it.
struct PeriodSlots {
    vesk::Array<float, 2>& list;
    int ncol;    // values per entry
    int ncap;    // slots of the list
    int maxact;  // slots of the period's own entries
    const AuxNames& aux;
    int naux;
    int iprt;  // list echo
    vesk::Array<int, 1>& subid;
    int subcol = 0;  // value holding the entry's subsystem number (0: none)
    int faccol = 0;  // value holding the river infiltration factor (0: none)
};

// A line in the listing for each of the entries first..last of list (layer,
// row and column in values 1-3) that lies in a corner cell the anisotropy
// package made inactive: the entry has no effect there.
void report_entries_in_inactive_corners(const std::string& pack, const GLOBAL::GLOBAL_DATA& G, int iout,
                                        const vesk::Array<float, 2>& list, int first, int last);

// The period's list (read_period_list) followed by the entries of the
// parameters the period activates: nlst becomes the count of the period's
// own entries, nact that of all active entries. Returns whether new entries
// were read. When a derived block has grown the list, s.maxact and s.ncap
// hold its new size: the package keeps them, or the next period's block
// would find a list larger than its maximum and take the slots beyond for
// parameter entries.
bool read_period(const ListInput& spec, const GLOBAL::GLOBAL_DATA& G, int in, int iout, bool with_params,
                 PeriodSlots& s, int& nlst, int& nact);

// Prints the number of parameters of the package file and reads their
// definitions and entries into the slots from maxact + 1 on.
void read_parameters(const ListInput& spec, const GLOBAL::GLOBAL_DATA& G, int in, int iout, int npar,
                     const PeriodSlots& s);

// Clears the in-use marks of the package's parameters, then activates the
// nparper parameters named on the next lines, appending their entries after
// the nact active ones (at most maxact in all). iprt 0 keeps the copied
// entries out of the listing.
void activate_list_parameters(const ListInput& spec, int in, int iout, int nparper, vesk::Array<float, 2>& list,
                              int ncol, int ncap, int maxact, const AuxNames& aux, int naux, int iprt, int& nact);

// The stress-period count line. Without parameters only NLSTPER: fixed form
// columns 1-10; free form list-directed from the line's first 52 characters
// when limit52, else from the file. With parameters NLSTPER and NPARPER:
// fixed form columns 1-10 and 11-20; free form list-directed (going on to
// the next line when one value is missing). NPARPER is 0 without
// parameters. A line that cannot be read ends the run (status 2).
void read_period_counts(int in, int ifree, bool with_params, bool limit52, int& nlstper, int& nparper);

// ------------------------------------------------------------ budgets

enum class Save { None, List, Full, Compact };
// The saving mode of a budget: ibud < 0 and ICBCFL not 0 list mode; ibud > 0
// full (ICBCFL 1) or compact (ICBCFL 2); otherwise none.
Save saving_mode(int ibud, int icbcfl);

// A subsystem's 16-character label: prefix in characters 1-13 and the
// number right-aligned in characters 14-16 (*** when it does not fit).
std::string numbered_label(std::string_view prefix, int id);

// A blank line, then the budget label, the period and the step, printed
// before the first rate line of a budget call.
void rate_header(int iout, const std::string& label, int kper, int kstp);
// "   LAYER kkk   ROW iiiii   COL jjjjj" of a rate line.
std::string cell_text(int k, int i, int j);

// Layer, row and column of an entry, truncated toward zero. An index read
// as a number that no int holds is echoed before the range check refuses it:
// held at the end of the int range, it lies outside every grid.
inline int cell_index(float v) { return vesk::int_saturated(v); }

}  // namespace bnd
