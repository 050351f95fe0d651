#pragma once
// Output side of the basic package: output control (which results a time step
// prints and saves), the end-of-step output (head, drawdown and IBOUND output,
// the volumetric budget table, the drawdown-reference reset), the multiplier
// and zone arrays and the parameter-value file. All routines work on the
// current grid's module data (gwf2bas7zor.hpp) unless they take a grid number.
#include <string>
#include <string_view>

#include "gwf2bas7zor.hpp"
#include "vesk_array.hpp"

// ---- output control --------------------------------------------------------

// Set-up, once per grid inside GWF2BAS7AR: allocates IOFLG (NLAY,5), BUDVAL
// (4,NBDENT) and BUDNAM (NBDENT), sets the output-control defaults and reads
// what the file form reads once. INOC is the output-control unit, 0 or less
// for the default output control.
void SGWF2BAS7I(int NLAY, int INOC, int IOUT, int IFREE, int NBDENT);

// What the output control on unit INOC asks to save over the run: the
// records from where the unit stands to the end of the file, read as the
// word form (WORDS) or the numeric form (fixed or free, IFREE) reads them;
// sets OCSAVEBUD, OCSAVEHEAD, OCSAVEDDN and OCSAVEIBD of the grid and leaves
// the unit where it stood. A record that does not read ends the search: the
// reading of the step refuses it when it comes there.
void SGWF2BAS7OCSAVES(int INOC, bool WORDS, int IFREE);

// Option lines of the word form, starting with the line in LINE (5120
// characters) whose first word lies at ISTART..ISTOP, up to and including the
// first "PERIOD" line.
void SGWF2BAS7J(int INOC, int IOUT, std::string& LINE, int& LLOC, int& ISTART, int& ISTOP);

// Print and save flags of time step KSTP of period KPER (ICNVG 0: the solver
// did not converge). INOC is IPKUNIT slot 12 of the grid.
void GWF2BAS7OC(int KSTP, int KPER, int ICNVG, int INOC, int IGRID);

// Applies the word-form block of the time step and reads ahead to the next
// "PERIOD" line.
void SGWF2BAS7N(int KPER, int KSTP, int INOC, int IOUT, int NLAY);

// Layer list of a word-form record: sets column IPOS of IOFLG for the layers
// named in LINE from LLOC on, or for every layer when none is named.
void SGWF2BAS7L(int IPOS, std::string& LINE, int& LLOC, vesk::Array<int, 2>& IOFLG, int NLAY, int IOUT,
                std::string_view LABEL, int INOC);

// Makes grid 1 current and returns its output-control unit (0 without one).
void GWF2BAS7_GETOC(int& IU);
// After a repeated time step has put the output-control file back to the
// start of the last line read before the step (state save), reads that line
// again: the word form takes the period and step of its PERIOD line; the
// numeric form reads no line ahead and needs nothing.
void GWF2BAS7_OCRESUME(int IGRID);
// Whether grid 1's output-control file is read in the word form, whose
// reader has read the PERIOD line of the next step at the end of a step.
bool GWF2BAS7_OCREADSAHEAD();

// ---- end-of-step output ----------------------------------------------------

// End of time step KSTP of period KPER of grid IGRID (ICNVG 0: not converged;
// ISA 0: no flow equation was solved). BUDPERC receives the rate discrepancy
// of the budget table in percent, or 1.0E30 when no table was due.
void GWF2BAS7OT(int KSTP, int KPER, int ICNVG, int ISA, int IGRID, float& BUDPERC);
namespace gwf2bas7_out {
// The output of a time step from the given heads; density: a
// variable-density run (own-fluid heads, a mass budget, and a failed step
// forces no head output).
void step_output(int KSTP, int KPER, int ICNVG, int ISA, int IGRID, float& BUDPERC,
                 const vesk::Array<double, 3>& heads, bool density);
void head_output(int KSTP, int KPER, int& IPFLG, int ISA, const vesk::Array<double, 3>& heads);
void drawdown_output(int KSTP, int KPER, int& IPFLG, int ISA, const vesk::Array<double, 3>& heads);
}  // namespace gwf2bas7_out

// Prints the budget table of entries 1..MSUM-1 and returns the rate
// discrepancy (0 when the table is empty). More entries than VBNM holds stop
// the run with a message.
void SGWF2BAS7V(int MSUM, const vesk::Array<std::string, 1>& VBNM, const vesk::Array<float, 2>& VBVL, int KSTP,
                int KPER, int IOUT, float& BUDPERC, bool mass = false);

// Head and drawdown output (IPFLG is set to 1 when an array is printed; ISA 0
// suppresses printing) and the IBOUND save of the current grid.
void SGWF2BAS7H(int KSTP, int KPER, int& IPFLG, int ISA);
void SGWF2BAS7D(int KSTP, int KPER, int& IPFLG, int ISA);
void SGWF2BAS7IB(int KSTP, int KPER);

// ---- multiplier and zone arrays, parameter-value file -----------------------

// Reads the zone file (unit INZONE) and the multiplier file (unit INMULT) of
// the current grid; a unit of 0 or less means no such file.
void SGWF2BAS7ARMZ(int INZONE, int INMULT);

// Reads the parameter-value file on unit IUPVAL (0 or less: none) and closes it.
void SGWF2BAS7ARPVAL(int IUPVAL);
// Stops the run when a parameter of the parameter-value file has not been
// defined by any package.
void SGWF2BAS7STPVAL();

namespace gwf2bas7 {

// Fills the next entry of the current grid's volumetric budget table as every
// package budget routine must: rates in rows 3 and 4, rate times DELT added to
// the cumulative rows 1 and 2, the name (16 characters), NBUDENT + 1. A
// table that is already full stops the run with a message. The rates are
// the sums over this process's own cells; in a partitioned run they are
// summed over all processes (in double precision, so that the table equals
// the serial one) before they are narrowed to the table's precision. Every
// process must therefore add the same entries in the same order.
void add_budget_entry(double RATIN, double RATOUT, std::string_view NAME);
// The same on the given table; a full table's message goes to IOUT.
void add_budget_entry(GWFBASMODULE::GWFBASMODULE_DATA& B, int IOUT, double RATIN, double RATOUT, std::string_view NAME);

// Stops the run on a result of the step that holds no finite number (an
// input value far outside its range: a coefficient of -2147483648, a rate of
// 1e308), WHAT naming the result and the step, instead of letting the run
// end normally on it; the stop goes to IOUT as well.
[[noreturn]] void stop_not_finite(int IOUT, const std::string& WHAT);

// Names of multiplier and zone arrays (and parameters) are the same when
// their first 10 characters agree without regard to case (blanks count).
bool same_array_name(std::string_view a, std::string_view b);

}  // namespace gwf2bas7
