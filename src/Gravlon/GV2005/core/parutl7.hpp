#pragma once
// Named parameters of package input, kept in PARAMMODULE of the current grid.
//
// Array parameters define a layer array as a sum of clusters (layer,
// multiplier array, zone array, zone numbers), each contributing the
// parameter's value times the multiplier to the cells of its zones. List
// parameters are blocks of list entries held in reserved slots of a
// package's list and copied into the active part of the list, with some
// values multiplied by the parameter's value, in the periods that name them.
// Either kind may have instances: alternative sets, one of which a period
// selects.
//
// Package-file lines read here (words separated by blanks or commas):
//   PARAMETER np [nlst]                       optional, before the package's data
//   name type value nclu|nent [INSTANCES ni]  header of a definition
//   instname                                  before each instance's lines
//   [layer] mltarr|NONE zonarr|ALL z1 z2 ...  cluster line (up to 10 zones, 0 ends)
//   name [instname] [iprn]                    a parameter used in a period
// Names of parameters, instances, multiplier and zone arrays are compared in
// upper case over their first 10 characters; types over 4 characters.
//
// Every error writes its message to the listing unit and stops the run
// through USTOP (status 99); number words that cannot be converted stop in
// URWORD.
#include <span>
#include <string>

#include "vesk_array.hpp"

// ---------------------------------------------------------------- array parameters

// LINE is the package file's current line. When IN > 0: NP = 0, and a line
// whose first word is PARAMETER gives NP from its second word and is replaced
// by the file's next line (the first word of LINE is upper-cased in place
// either way). Reports NP (" No named parameters" when below 1, NP then 0).
void UPARARRAL(int IN, int IOUT, std::string& LINE, int& NP);

// Reads one array-parameter definition: header, instance names and cluster
// lines. NP receives the parameter's slot and PTYP its type (upper case, 4
// characters). ILFLG not 0: cluster lines begin with a layer. IDEFN 1
// defines the parameter; another value reads the lines again without
// entering clusters. INSTOK >= 1 allows INSTANCES. IACT is the initial
// activity stored in IPACTV (-1 always in use, 0 until a period uses it).
void UPARARRRP(int IN, int IOUT, int& NP, int ILFLG, std::string& PTYP, int IDEFN, int INSTOK, int IACT);

// Reads the name of instance I of the parameter in slot IP from the next line
// of IN; IPRT 1 echoes it. A name used by an earlier instance stops the run.
void UINSRP(int I, int IN, int IOUT, int IP, int IPRT);

// Adds parameter IP's contribution to the layer array ZZ (NCOL x NROW): its
// clusters of layer ILAY (0 for packages without layers in their clusters;
// the active instance when it has two or more). INIT not 0 clears ZZ first.
// NSUB returns the number of cell contributions made.
void USUB2D(std::span<float> ZZ, int NCOL, int NROW, int IP, int ILAY, int INIT, int& NSUB);

// Builds layer ILAY of ZZ from every parameter of type PTYP, lists the
// contributing parameters and prints the array (ULAPRWC) under ANAME. A type
// without parameters leaves ZZ as it was.
void UPARARRSUB1(std::span<float> ZZ, int NCOL, int NROW, int ILAY, const std::string& PTYP, int IOUT,
                 const std::string& ANAME, int IPRN);

// Reads NP stress-period parameter lines (name, instance name when the
// parameter has instances, optional print code), activates each parameter,
// clears ZZ at the first one and adds their contributions for layer ILAY;
// then prints ZZ with the print code IPRN (which a line's code replaces).
// PACK names the package file in messages ("RCH").
void UPARARRSUB2(std::span<float> ZZ, int NCOL, int NROW, int ILAY, int NP, int IN, int IOUT,
                 const std::string& PTYP, const std::string& ANAME, const std::string& PACK, int& IPRN);

// Checks that the parameters of type PTYP define every active cell of layer
// LAY (IBOUND of the whole grid, NCOL x NROW x NLAY); BUFF is a work array of
// NCOL x NROW values. Reports each undefined active cell, then stops.
void UPARARRCK(std::span<double> BUFF, std::span<const int> IBOUND, int IOUT, int LAY, int NCOL, int NLAY,
               int NROW, const std::string& PTYP);

// Finds parameter PN (any slot) and checks that its type is PTYP; IP
// receives its slot. A blank, undefined or mistyped name stops the run.
void UPARFIND(const std::string& PN, const std::string& PTYP, const std::string& PACK, int& IP, int IOUT);

// ---------------------------------------------------------------- list parameters

// LINE is the package file's current line. NP and MXL start at 0; a line
// whose first word is PARAMETER gives the number of list parameters NP and
// the number of list slots MXL they need (negative values become 0) and is
// replaced by the file's next line. The first word of LINE is upper-cased in
// place either way.
void UPARLSTAL(int IN, int IOUT, std::string& LINE, int& NP, int& MXL);

// Reads one list-parameter header and reserves its slots from LSTSUM on
// (entries times instances, at least once); LSTSUM moves past them. MXLST
// is the last slot of the package's list. IP receives the slot of the
// parameter, NUMINST its number of instances (0 without). PACK is the
// package's name in messages, PTYPX the type its parameters must have; IDEFINE 1
// defines the parameter (callers pass 1). The package then reads the entries
// itself: per instance UINSRP and ULSTRD.
void UPARLSTRP(int& LSTSUM, int MXLST, int IN, int IOUT, int& IP, const std::string& PACK,
               const std::string& PTYPX, int IDEFINE, int& NUMINST);

// Reads a period's parameter line (name, instance name when the parameter has
// instances), activates the parameter and appends its entries after the NTOT
// active entries of RLIST (NTOT grows). NREAD values of each entry are
// copied; values IPVL1..IPVL2 are multiplied by the parameter's value (none
// when IPVL2 < IPVL1). MXLST is the largest number of active entries.
// IOUTU < 0 suppresses the echo of the copied entries (|IOUTU| is the
// listing unit); the echo heading is LABEL with the auxiliary names.
void UPARLSTSUB(int IN, const std::string& PACK, int IOUTU, const std::string& PTYP, vesk::Array<float, 2>& RLIST,
                int LSTVL, int LSTDIM, int NREAD, int MXLST, int& NTOT, int IPVL1, int IPVL2,
                const std::string& LABEL, std::span<const std::string> CAUX, int NAUX);

// Marks every parameter of type PTYP not in use (the start of a period).
void PRESET(const std::string& PTYP);

// As UPARLSTSUB, but copies nothing: returns the first and last slot of the
// selected instance's entries and the parameter's value.
void UPARLSTLOC(int IN, const std::string& PACK, int IOUT, const std::string& PTYP, int& IBEG, int& IEND,
                float& PV);

namespace parutl7 {

// The entries a stress period takes from a list parameter: the first slot
// and the number of entries of the selected instance, and the value.
struct ListSelection {
    int first = 0;
    int count = 0;
    float value = 0.0f;
};

// Reads a period's parameter line from IN (name, and instance name when the
// parameter has instances), checks and reports it as UPARLSTSUB does, marks
// the parameter active and returns what it selects. ROUTINE ends the message
// of a parameter already active this period; BLANK_LINE writes an empty line
// before the parameter's name. Every refused line stops the run with a
// message naming the file.
ListSelection select_list_parameter(int IN, int IOUT, const std::string& PACK, const std::string& PTYP,
                                    const char* ROUTINE, bool BLANK_LINE);

}  // namespace parutl7
