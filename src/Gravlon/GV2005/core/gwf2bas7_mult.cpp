// Zone and multiplier arrays of a grid, including multiplier arrays
// calculated from earlier ones (the FUNCTION form).
#include <string>
#include <string_view>
#include <utility>

#include "listing_out.hpp"
#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7_out_internal.hpp"
#include "package_file.hpp"
#include "utl7.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using gwf2bas7_out::iw;
using gwf2bas7_out::iw_min;
using gwf2bas7_out::word_at;

// Name and expression lines are read whole into a line of this length.
constexpr std::size_t kBasMultLineLen = 200;


// Count line of the zone or multiplier file: comment lines echoed, the count
// as the first word.
int read_count(int IN, int IOUT) {
    std::string line(kBasMultLineLen, ' ');
    URDCOM(IN, IOUT, line);
    int lloc = 1;
    int istart = 0;
    int istop = 0;
    int n = 0;
    float r = 0.0f;
    URWORD(line, lloc, istart, istop, 2, n, r, IOUT, IN);
    return n;
}

// Number of zone or multiplier arrays in the file on unit IN; 0 when the
// file is not used. A negative count, or one beyond what the file can
// hold, is no number of arrays: the packages that name an array of the file
// would stop far from it, or the storage take the machine's memory.
int read_array_count(int IN, int IOUT, std::string_view option, int width, std::string_view arrays) {
    if (IN <= 0) return 0;
    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, std::string(option) + ", INPUT READ FROM UNIT " + iw(IN, 4));
    const int n = read_count(IN, IOUT);
    listing_out::line(IOUT, " " + iw_min(n, width) + std::string(arrays));
    const std::string what = "THE NUMBER OF" + std::string(arrays);
    if (n < 0) package_file::stop_in_file(IN, IOUT, what + " IS " + std::to_string(n) + ", BELOW 0");
    package_file::check_count_fits(n, IN, IOUT, what);
    return n;
}

// Names and values of n arrays of a layer each; one unused array when there
// are none, so that the arrays are always allocated.
template <class Names, class Values>
void allocate_arrays(Names& names, Values& values, int n, int ncol, int nrow) {
    if (n > 0) {
        names.allocate(n);
        values.allocate(ncol, nrow, n);
    } else {
        names.allocate(1);
        values.allocate(1, 1, 1);
    }
}

void read_whole_line(int IN, std::string& line) {
    if (!gwf2bas7_out::read_line(IN, line, kBasMultLineLen)) fio::fatal(IN, fio::IOS_EOF);
}

bool is_operator(const std::string& w) { return w == "+" || w == "-" || w == "*" || w == "/"; }

// Multiplier array M from the expression line that follows its name line.
void calculate_multiplier(GLOBAL::GLOBAL_DATA& G, int M, int INMULT) {
    auto& P = *PARAMMODULE::g;
    const int IOUT = G.IOUT;
    const std::string& name = P.MLTNMS(M);

    listing_out::line(IOUT, " ");
    listing_out::line(IOUT, " Calculated multiplier array: " + name);

    auto target = utl7::layer(P.RMULTS, M);
    for (float& v : target) v = 0.0f;

    std::string line(kBasMultLineLen, ' ');
    read_whole_line(INMULT, line);
    int lloc = 1;
    int istart = 0;
    int istop = 0;
    int n = 0;
    float r = 0.0f;
    char op = ' ';
    std::string word;
    for (;;) {
        URWORD(line, lloc, istart, istop, 0, n, r, IOUT, INMULT);
        const std::string operand = word_at(line, istart, istop);
        listing_out::line(IOUT, " " + std::string(24, ' ') + op + " ARRAY " + operand);

        int found = 0;
        for (int i = 1; i <= M; ++i) {
            if (gwf2bas7::same_array_name(P.MLTNMS(i), operand)) {
                found = i;
                break;
            }
        }
        if (found == 0) {
            listing_out::line(IOUT, " ARRAY OPERAND HAS NOT BEEN PREVIOUSLY DEFINED:" + operand);
            USTOP(" ");
        }

        const auto src = utl7::layer(std::as_const(P.RMULTS), found);
        if (op == '/') {
            // A zero divisor would leave infinities or NaNs in the multiplier
            // and from there in every parameter that uses it.
            for (std::size_t c = 0; c < src.size(); ++c) {
                if (src[c] == 0.0f) {
                    const int col = static_cast<int>(c % static_cast<std::size_t>(G.NUMCOL)) + 1;
                    const int row = static_cast<int>(c / static_cast<std::size_t>(G.NUMCOL)) + 1;
                    listing_out::line(IOUT, " DIVISION BY ZERO IN CALCULATED MULTIPLIER ARRAY " + name + ": ARRAY " + operand +
                                  " IS 0 AT COLUMN" + iw(col, 6) + ", ROW" + iw(row, 6));
                    USTOP("DIVISION BY ZERO IN CALCULATED MULTIPLIER ARRAY " + std::string(cfn::text(name)));
                }
            }
        }
        switch (op) {
            case '-':
                for (std::size_t c = 0; c < target.size(); ++c) target[c] -= src[c];
                break;
            case '*':
                for (std::size_t c = 0; c < target.size(); ++c) target[c] *= src[c];
                break;
            case '/':
                for (std::size_t c = 0; c < target.size(); ++c) target[c] /= src[c];
                break;
            default:
                for (std::size_t c = 0; c < target.size(); ++c) target[c] += src[c];
                break;
        }

        URWORD(line, lloc, istart, istop, 0, n, r, IOUT, INMULT);
        word = word_at(line, istart, istop);
        if (!is_operator(word)) break;
        op = word[0];
    }

    // The word after the last operand is the print code; a word of 20 or more
    // characters counts as 0.
    int iprn = 0;
    if (word.size() < 20) {
        const std::string field = std::string(20 - word.size(), ' ') + word;
        std::string err;
        if (fio::read_formatted(field, fio::cached_format("(I20)"), {&iprn}, &err) != 0) {
            fio::fatal(INMULT, "print code \"" + word + "\" of calculated multiplier array " +
                                   std::string(cfn::text(name)) + " is not an integer");
        }
    }
    if (iprn >= 0) {
        ULAPRWC(std::span<const float>(target.data(), target.size()), G.NUMCOL, G.NUMROW, 0, IOUT, iprn,
                " MULT. ARRAY: " + name);
    }
}

}  // namespace

void SGWF2BAS7ARMZ(int INZONE, int INMULT) {
    auto& G = *GLOBAL::g;
    auto& P = *PARAMMODULE::g;
    const int IOUT = G.IOUT;

    P.NZONE = read_array_count(INZONE, IOUT, " ZONE OPTION", 5, " ZONE ARRAYS");
    allocate_arrays(P.ZONNMS, P.IZONES, P.NZONE, G.NUMCOL, G.NUMROW);
    P.NMULT = read_array_count(INMULT, IOUT, " MULTIPLIER OPTION", 3, " MULTIPLIER ARRAYS");
    allocate_arrays(P.MLTNMS, P.RMULTS, P.NMULT, G.NUMCOL, G.NUMROW);
    P.ZONNMS.fill(std::string(10, ' '));
    P.MLTNMS.fill(std::string(10, ' '));

    std::string line(kBasMultLineLen, ' ');
    for (int m = 1; m <= P.NMULT; ++m) {
        read_whole_line(INMULT, line);
        int lloc = 1;
        int istart = 0;
        int istop = 0;
        int n = 0;
        float r = 0.0f;
        URWORD(line, lloc, istart, istop, 0, n, r, IOUT, INMULT);
        P.MLTNMS(m) = cfn::field(word_at(line, istart, istop), 10);
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, INMULT);
        if (word_at(line, istart, istop) == "FUNCTION") {
            calculate_multiplier(G, m, INMULT);
        } else {
            U2DREL(utl7::layer(P.RMULTS, m), " MULT. ARRAY: " + P.MLTNMS(m), G.NUMROW, G.NUMCOL, 0, INMULT, IOUT);
        }
    }

    for (int z = 1; z <= P.NZONE; ++z) {
        read_whole_line(INZONE, line);
        P.ZONNMS(z) = line.substr(0, 10);
        U2DINT(utl7::layer(P.IZONES, z), "  ZONE ARRAY: " + P.ZONNMS(z), G.NUMROW, G.NUMCOL, 0, INZONE, IOUT);
    }
}
