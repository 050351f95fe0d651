#pragma once
// Line and word parsing of every text input of the flow model, the comment
// readers, cell numbers, and the two stops of the flow model.
//
// Line variables: a line is a blank-padded field whose size() is its declared
// length L (package readers use 200, 300 or 512). The word parser uses column
// L as a sentinel: it blanks it on every call and puts "E" there after a
// silent conversion error. Routines that read a record into a line keep the
// line's size (the record is cut or blank-padded to it); a line of size 0 has
// no declared length yet and takes the record plus one blank, so that the
// sentinel never holds data.
//
// Units: a listing unit above 0 is a file unit and 0 (or below, where nothing
// else is said) the console; an input unit of 0 or below means the keyboard.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vuv7mpiutl {
// Declared length of the line buffers of the comment skipper and of the
// skipping array reader.
inline constexpr std::size_t kShortLine = 200;
// The text cut or blank-padded to a field of len characters.
std::string field(std::string_view text, std::size_t len);
// Writes a line to the listing unit, or to the console when iout <= 0.
void listing_line(int iout, std::string_view text);
// The console has said something since the listing's last lines: a stop
// with a blank message must not show those lines again as its reason.
void forget_listing_block();
// A console line of an error report that a stop follows: once on the console
// of a partitioned run, however many processes meet the error (see
// stop_exchange.hpp).
void report_line(std::string_view text);
// A console line this process writes at once, whatever the others write.
void console_line(std::string_view text);
}  // namespace vuv7mpiutl

// Finds the next word of LINE from column ICOL (1-based) and returns its first
// and last column in ISTART and ISTOP; ICOL moves past the word. Words are
// separated by blanks, commas or tabs; a word in single quotes keeps its
// separators. No word (or an empty quoted one) gives ISTART = ISTOP = L.
// NCODE 1 upper-cases the word in LINE; 2 converts it to N, 3 to R (blank
// converts to 0); other codes return the word as it is. A word that cannot be
// converted: with IOUT < 0, N = 0, R = 0 and LINE(L) = "E" (nothing printed);
// otherwise the error message goes to IOUT (the console for 0) and the run
// stops with status 1.
void URWORD(std::string& LINE, int& ICOL, int& ISTART, int& ISTOP, int NCODE, int& N, float& R,
            int IOUT, int IN);

namespace vuv7mpiutl {
// The words of one line, taken one after the other with URWORD. Conversion
// errors are reported on iout (silently, giving 0, when iout < 0).
struct Words {
    std::string& line;
    int iout;
    int in;
    int icol = 1;
    int istart = 0;
    int istop = 0;

    // Code 0 locates the word, 1 upper-cases it in the line.
    std::string next(int code = 0) {
        int n = 0;
        float r = 0.0f;
        URWORD(line, icol, istart, istop, code, n, r, iout, in);
        return text();
    }
    int next_int() {
        int n = 0;
        float r = 0.0f;
        URWORD(line, icol, istart, istop, 2, n, r, iout, in);
        return n;
    }
    float next_real() {
        int n = 0;
        float r = 0.0f;
        URWORD(line, icol, istart, istop, 3, n, r, iout, in);
        return r;
    }
    // The last word; a line without a word left gives one blank.
    std::string text() const {
        if (istart < 1 || istop < istart || static_cast<std::size_t>(istop) > line.size()) return " ";
        return line.substr(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1));
    }
    bool blank() const { return text().find_first_not_of(' ') == std::string::npos; }
};
}  // namespace vuv7mpiutl

// Reads the next line of unit IN that does not start with "#" into LINE;
// comment lines are echoed to IOUT (when above 0) as a blank and the line.
// The end of the file or a read error stops the run (status 2).
void URDCOM(int IN, int IOUT, std::string& LINE);

// Skips blank lines and lines starting (after leading blanks) with "#", "!"
// or "//", then backspaces IU so that the next read returns the data line as
// it is. A read error or the end of the file: "COULD NOT READ FROM UNIT Iu"
// on the console and a stop with status 1.
void SSWR_RD_COMM(int IU);
namespace vuv7mpiutl {
// The skipping of SSWR_RD_COMM without its stop: false at the end of the
// file or on a read error, for a reader that names its file then.
bool skip_comment_lines(int IU);
}  // namespace vuv7mpiutl

// The letters a to z of TEXT become upper case; other bytes stay.
void UPCASE(std::string& TEXT);

// Cell number N (layer by layer, row by row, column fastest) to column J,
// row I and layer K of a grid of NCOL columns and NROW rows.
void GETIRCL(int N, int& J, int& I, int& K, int NCOL, int NROW);

// An empty line, then a blank and TEXT1 followed directly by TEXT2.
void UMESPR(const std::string& TEXT1, const std::string& TEXT2, int IOUT);

// The fatal stop of the flow model: STOPMESS (when not blank) on the console,
// a wait for Enter on an interactive console, exit status 99. The caller has
// written its own message to the listing file first. Both stops here end in
// vesk::stop, naming the input read last (file and record) when there is one.
[[noreturn]] void USTOP(const std::string& STOPMESS);

// The plain stop of the parallel-solver side: STOPMESS (when not blank) on
// the console, then the end of the process with ISTATUS. The plain stop ends
// with 0; error stops pass 1.
[[noreturn]] void PKSSTOP(const std::string& STOPMESS, int ISTATUS = 0);

// Reads the array control record of a 1-D array of JJ values from IN and the
// values that follow it, and discards them (the MPI layer reads the
// discretization for its own purposes). Conversion errors go to the console.
// Prints nothing on success. VALUES, when given, receives the JJ values as
// the array holds them (the constant, or those read times the multiplier).
void U1DRELDUM(int IN, int JJ, std::vector<double>* VALUES = nullptr);
