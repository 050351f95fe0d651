// Output control: the set-up of the three modes (default, numeric form, word
// form) and the per-time-step decision of what is printed and saved.
#include <string>
#include <string_view>
#include <vector>

#include "listing_out.hpp"
#include "package_file.hpp"
#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "gwf2bas7.hpp"
#include "gwf2bas7_out.hpp"
#include "gwf2bas7_out_internal.hpp"
#include "rdrs_fsplit.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using gwf2bas7_out::iw;
using gwf2bas7_out::word_at;

// Lines of the word form are read into a buffer of this length.
constexpr std::size_t kBasOcLineLen = 5120;
// A free-format record of the numeric form is read from its first 52 columns.
constexpr std::size_t kFreeCols = 52;


// Word parsing on the current output-control line.
struct Parser {
    std::string& line;
    int& lloc;
    int IOUT;
    int IN;
    int istart = 0;
    int istop = 0;

    // Next word upper-cased (in the line itself).
    std::string upper() {
        int n = 0;
        float r = 0.0f;
        URWORD(line, lloc, istart, istop, 1, n, r, IOUT, IN);
        return word_at(line, istart, istop);
    }
    // Next word as it is.
    std::string plain() {
        int n = 0;
        float r = 0.0f;
        URWORD(line, lloc, istart, istop, 0, n, r, IOUT, IN);
        return word_at(line, istart, istop);
    }
    int integer() {
        int n = 0;
        float r = 0.0f;
        URWORD(line, lloc, istart, istop, 2, n, r, IOUT, IN);
        return n;
    }
};

[[noreturn]] void grammar_error(int IOUT, const std::string& LINE) {
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " ERROR READING OUTPUT CONTROL INPUT DATA:");
    listing_out::line(IOUT, " " + LINE.substr(0, std::min<std::size_t>(80, LINE.size())));
    USTOP(" ");
}

// Next line of the word form that is not entirely blank; false at the end of
// the file.
bool next_record_line(int IN, std::string& LINE) {
    while (gwf2bas7_out::read_line(IN, LINE, kBasOcLineLen)) {
        if (!gwf2bas7_out::is_blank(LINE)) return true;
    }
    return false;
}

// One record of four integers of the numeric form: four 10-column fields, or
// with free format four numbers among the first 52 columns.
void read_four(int IN, int IFREE, int (&v)[4]) {
    std::string rec;
    const int ios = fio::unit(IN).read_record(rec);
    if (ios != 0) fio::fatal(IN, ios);
    std::string err;
    int rc = 0;
    if (IFREE != 0) {
        rc = fio::read_list(std::string_view(rec).substr(0, std::min(kFreeCols, rec.size())),
                            {&v[0], &v[1], &v[2], &v[3]}, &err);
    } else {
        v[0] = v[1] = v[2] = v[3] = 0;
        rc = fio::read_formatted(rec, fio::cached_format("(4I10)"), {&v[0], &v[1], &v[2], &v[3]}, &err);
    }
    if (rc == fio::IOS_EOF) fio::fatal(IN, "fewer than four numbers in an output-control record");
    if (rc != 0) fio::fatal(IN, err.empty() ? fio::ios_text(rc) : err);
}

// The "p STEP s" after the first word of a PERIOD line. A period or step
// below 1 is none: held as the period of the output control, a negative one
// would switch the reading to the numeric form, whose first record is the
// next line of words, and the refusal would name that line.
void read_period_line(Parser& p, GWFBASMODULE::GWFBASMODULE_DATA& B) {
    const int kper = p.integer();
    if (p.upper() != "STEP") grammar_error(p.IOUT, p.line);
    const int kstp = p.integer();
    if (kper < 1 || kstp < 1) {
        std::string shown = p.line.substr(0, std::min<std::size_t>(80, p.line.size()));
        shown.erase(shown.find_last_not_of(' ') + 1);
        listing_out::line(p.IOUT, "");
        listing_out::line(p.IOUT, " ERROR READING OUTPUT CONTROL INPUT DATA:");
        listing_out::line(p.IOUT, " " + shown);
        listing_out::line(p.IOUT, std::string(" THE ") + (kper < 1 ? "STRESS PERIOD " + std::to_string(kper)
                                                                   : "TIME STEP " + std::to_string(kstp)) +
                                      " OF RECORD " + std::to_string(fio::unit(p.IN).record_number()) + " OF FILE " +
                                      fio::unit_name(p.IN) + " IS NONE: PERIODS AND STEPS COUNT FROM 1");
        USTOP(" ");
    }
    B.KPEROC = kper;
    B.KSTPOC = kstp;
}

// The save units of the output control: a unit that no entry of the name
// file opens for output would stop the run at the first save, after the
// first step was solved. Refused with the header of the file.
void check_save_units(const GWFBASMODULE::GWFBASMODULE_DATA& B, int INOC, int IOUT) {
    package_file::check_save_unit(B.OCSAVEHEAD, B.IHSVUN, INOC, IOUT, "THE HEAD SAVE UNIT (IHEDUN)");
    package_file::check_save_unit(B.OCSAVEDDN, B.IDSVUN, INOC, IOUT, "THE DRAWDOWN SAVE UNIT (IDDNUN)");
}

void numeric_setup(int INOC, int IOUT, int IFREE, std::string& LINE) {
    auto& B = *GWFBASMODULE::g;
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " OUTPUT CONTROL IS SPECIFIED EVERY TIME STEP");
    if (IFREE != 0) {
        int lloc = 1;
        Parser p{LINE, lloc, IOUT, INOC};
        B.IHPRFM = p.integer();
        B.IDPRFM = p.integer();
        B.IHSVUN = p.integer();
        B.IDSVUN = p.integer();
    } else {
        int v[4] = {0, 0, 0, 0};
        std::string err;
        const int rc = fio::read_formatted(LINE, fio::cached_format("(4I10)"), {&v[0], &v[1], &v[2], &v[3]}, &err);
        if (rc != 0) fio::fatal(INOC, err.empty() ? fio::ios_text(rc) : err);
        B.IHPRFM = v[0];
        B.IDPRFM = v[1];
        B.IHSVUN = v[2];
        B.IDSVUN = v[3];
    }
    listing_out::line(IOUT, " HEAD PRINT FORMAT CODE IS" + iw(B.IHPRFM, 4) + "    DRAWDOWN PRINT FORMAT CODE IS" + iw(B.IDPRFM, 4));
    listing_out::line(IOUT, " HEADS WILL BE SAVED ON UNIT " + iw(B.IHSVUN, 4) + "    DRAWDOWNS WILL BE SAVED ON UNIT " +
                  iw(B.IDSVUN, 4));
    check_save_units(B, INOC, IOUT);
    B.KPEROC = -1;
    B.KSTPOC = -1;
}

// Numeric form at a time step: flags, then the layer flags as the code asks.
void numeric_step(GLOBAL::GLOBAL_DATA& G, int INOC, int IOUT) {
    auto& B = *GWFBASMODULE::g;
    int v[4];
    read_four(INOC, G.IFREE, v);
    const int incode = v[0];
    B.IHDOUT = v[1];
    B.IPRBUD = v[2];
    B.ICBCFL = v[3];
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " HEAD/DRAWDOWN PRINTOUT FLAG =" + iw(B.IHDOUT, 2) + "     TOTAL BUDGET PRINTOUT FLAG =" +
                  iw(B.IPRBUD, 2));
    listing_out::line(IOUT, " CELL-BY-CELL FLOW TERM FLAG =" + iw(B.ICBCFL, 2));
    if (B.ICBCFL != 0) B.ICBCFL = B.IBUDOPT;

    auto& IOFLG = B.IOFLG;
    if (incode < 0) {
        listing_out::line(IOUT, " REUSING PREVIOUS VALUES OF IOFLG");
    } else if (incode == 0) {
        read_four(INOC, G.IFREE, v);
        for (int c = 1; c <= 4; ++c) IOFLG(1, c) = v[c - 1];
        IOFLG(1, 5) = 0;
        for (int k = 2; k <= G.NLAY; ++k) {
            for (int c = 1; c <= 5; ++c) IOFLG(k, c) = IOFLG(1, c);
        }
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " OUTPUT FLAGS FOR ALL LAYERS ARE THE SAME:");
        listing_out::line(IOUT, "   HEAD    DRAWDOWN  HEAD  DRAWDOWN");
        listing_out::line(IOUT, " PRINTOUT  PRINTOUT  SAVE    SAVE");
        listing_out::line(IOUT, " " + std::string(34, '-'));
        listing_out::line(IOUT, " " + iw(IOFLG(1, 1), 5) + iw(IOFLG(1, 2), 10) + iw(IOFLG(1, 3), 8) + iw(IOFLG(1, 4), 8));
    } else if (G.ICROSS == 0) {
        for (int k = 1; k <= G.NLAY; ++k) {
            read_four(INOC, G.IFREE, v);
            for (int c = 1; c <= 4; ++c) IOFLG(k, c) = v[c - 1];
            IOFLG(k, 5) = 0;
        }
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " OUTPUT FLAGS FOR EACH LAYER:");
        listing_out::line(IOUT, "          HEAD    DRAWDOWN  HEAD  DRAWDOWN");
        listing_out::line(IOUT, " LAYER  PRINTOUT  PRINTOUT  SAVE    SAVE");
        listing_out::line(IOUT, " " + std::string(41, '-'));
        for (int k = 1; k <= G.NLAY; ++k) {
            listing_out::line(IOUT, " " + iw(k, 4) + iw(IOFLG(k, 1), 8) + iw(IOFLG(k, 2), 10) + iw(IOFLG(k, 3), 8) +
                          iw(IOFLG(k, 4), 8));
        }
    } else {
        read_four(INOC, G.IFREE, v);
        for (int c = 1; c <= 4; ++c) IOFLG(1, c) = v[c - 1];
        IOFLG(1, 5) = 0;
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " OUTPUT FLAGS FOR CROSS SECTION:");
        listing_out::line(IOUT, "          HEAD    DRAWDOWN  HEAD  DRAWDOWN");
        listing_out::line(IOUT, "        PRINTOUT  PRINTOUT  SAVE    SAVE");
        listing_out::line(IOUT, " " + std::string(41, '-'));
        listing_out::line(IOUT, " " + iw(IOFLG(1, 1), 12) + iw(IOFLG(1, 2), 10) + iw(IOFLG(1, 3), 8) + iw(IOFLG(1, 4), 8));
    }
}

// Option lines of the word form that name a save format: the format word,
// then an optional LABEL.
void format_option(Parser& p, std::string& member, int& label, const char* what, const char* labeled) {
    member = cfn::field(p.plain(), 20);
    listing_out::line(p.IOUT, std::string(" ") + what + member);
    if (p.upper() == "LABEL") {
        label = 1;
        listing_out::line(p.IOUT, std::string(" ") + labeled);
    }
}

}  // namespace

void SGWF2BAS7I(int NLAY, int INOC, int IOUT, int IFREE, int NBDENT) {
    auto& B = *GWFBASMODULE::g;
    B.IOFLG.allocate(NLAY, 5);
    B.BUDVAL.allocate(4, NBDENT);
    B.BUDNAM.allocate(NBDENT);
    B.BUDNAM.fill(std::string(16, ' '));
    B.IDDRST = 0;
    B.IDDRNEW = 0;
    B.CHSVFM = std::string(20, ' ');
    B.CDSVFM = std::string(20, ' ');
    B.CBSVFM = cfn::field("(20I4)", 20);
    B.IHPRFM = 0;
    B.IDPRFM = 0;
    B.IHSVUN = 0;
    B.IDSVUN = 0;
    B.IBSVUN = 0;
    B.IBUDOPT = 1;
    B.LHSVLB = 0;
    B.LDSVLB = 0;
    B.LBSVLB = 0;
    B.ISVAUX = 0;

    if (INOC <= 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " DEFAULT OUTPUT CONTROL");
        listing_out::line(IOUT, " THE FOLLOWING OUTPUT COMES AT THE END OF EACH STRESS PERIOD:");
        listing_out::line(IOUT, " TOTAL VOLUMETRIC BUDGET");
        listing_out::line(IOUT, "           HEAD");
        for (int k = 1; k <= NLAY; ++k) {
            B.IOFLG(k, 1) = 1;
            for (int c = 2; c <= 5; ++c) B.IOFLG(k, c) = 0;
        }
        return;
    }

    std::string LINE(kBasOcLineLen, ' ');
    URDCOM(INOC, IOUT, LINE);
    int lloc = 1;
    Parser p{LINE, lloc, IOUT, INOC};
    const std::string first = p.upper();
    const bool words =
        first == "PERIOD" || first == "HEAD" || first == "DRAWDOWN" || first == "COMPACT" || first == "IBOUND";
    SGWF2BAS7OCSAVES(INOC, words, IFREE);
    if (words) {
        SGWF2BAS7J(INOC, IOUT, LINE, lloc, p.istart, p.istop);
    } else {
        numeric_setup(INOC, IOUT, IFREE, LINE);
    }
}

void SGWF2BAS7J(int INOC, int IOUT, std::string& LINE, int& LLOC, int& ISTART, int& ISTOP) {
    auto& B = *GWFBASMODULE::g;
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " OUTPUT CONTROL IS SPECIFIED ONLY AT TIME STEPS FOR WHICH OUTPUT IS DESIRED");
    B.KPEROC = 9999;
    B.KSTPOC = 9999;

    Parser p{LINE, LLOC, IOUT, INOC, ISTART, ISTOP};
    std::string word = word_at(LINE, ISTART, ISTOP);
    while (word != "PERIOD") {
        if (word == "HEAD") {
            const std::string w2 = p.upper();
            if (w2 == "PRINT") {
                if (p.upper() != "FORMAT") grammar_error(IOUT, LINE);
                B.IHPRFM = p.integer();
            } else if (w2 == "SAVE") {
                const std::string w3 = p.upper();
                if (w3 == "UNIT") {
                    B.IHSVUN = p.integer();
                    package_file::check_save_unit(B.OCSAVEHEAD, B.IHSVUN, INOC, IOUT, "THE HEAD SAVE UNIT (IHEDUN)");
                } else if (w3 == "FORMAT") {
                    format_option(p, B.CHSVFM, B.LHSVLB, "HEADS WILL BE SAVED WITH FORMAT: ",
                                  "SAVED HEADS WILL BE LABELED");
                } else {
                    grammar_error(IOUT, LINE);
                }
            } else {
                grammar_error(IOUT, LINE);
            }
        } else if (word == "DRAWDOWN") {
            const std::string w2 = p.upper();
            if (w2 == "PRINT") {
                if (p.upper() != "FORMAT") grammar_error(IOUT, LINE);
                B.IDPRFM = p.integer();
            } else if (w2 == "SAVE") {
                const std::string w3 = p.upper();
                if (w3 == "UNIT") {
                    B.IDSVUN = p.integer();
                    package_file::check_save_unit(B.OCSAVEDDN, B.IDSVUN, INOC, IOUT, "THE DRAWDOWN SAVE UNIT (IDDNUN)");
                } else if (w3 == "FORMAT") {
                    format_option(p, B.CDSVFM, B.LDSVLB, "DRAWDOWN WILL BE SAVED WITH FORMAT: ",
                                  "SAVED DRAWDOWN WILL BE LABELED");
                } else {
                    grammar_error(IOUT, LINE);
                }
            } else {
                grammar_error(IOUT, LINE);
            }
        } else if (word == "COMPACT") {
            if (p.upper() != "BUDGET") grammar_error(IOUT, LINE);
            B.IBUDOPT = 2;
            listing_out::line(IOUT, " COMPACT CELL-BY-CELL BUDGET FILES WILL BE WRITTEN");
            const std::string w3 = p.upper();
            if (w3 == "AUXILIARY" || w3 == "AUX") {
                B.ISVAUX = 1;
                listing_out::line(IOUT, " AUXILIARY DATA WILL BE SAVED IN CELL-BY-CELL BUDGET FILES");
            }
        } else if (word == "IBOUND") {
            if (p.upper() != "SAVE") grammar_error(IOUT, LINE);
            const std::string w3 = p.upper();
            if (w3 == "UNIT") {
                B.IBSVUN = p.integer();
                package_file::check_save_unit(B.OCSAVEIBD, B.IBSVUN, INOC, IOUT, "THE IBOUND SAVE UNIT");
                listing_out::line(IOUT, " IBOUND WILL BE SAVED ON UNIT " + iw(B.IBSVUN, 4));
            } else if (w3 == "FORMAT") {
                format_option(p, B.CBSVFM, B.LBSVLB, "IBOUND WILL BE SAVED WITH FORMAT: ",
                              "SAVED IBOUND WILL BE LABELED");
            } else {
                grammar_error(IOUT, LINE);
            }
        } else {
            grammar_error(IOUT, LINE);
        }

        if (!next_record_line(INOC, LINE)) {
            ISTART = p.istart;
            ISTOP = p.istop;
            return;
        }
        LLOC = 1;
        word = p.upper();
    }

    read_period_line(p, B);
    listing_out::line(IOUT, " HEAD PRINT FORMAT CODE IS" + iw(B.IHPRFM, 4) + "    DRAWDOWN PRINT FORMAT CODE IS" + iw(B.IDPRFM, 4));
    listing_out::line(IOUT, " HEADS WILL BE SAVED ON UNIT " + iw(B.IHSVUN, 4) + "    DRAWDOWNS WILL BE SAVED ON UNIT " +
                  iw(B.IDSVUN, 4));
    B.IDDRNEW = p.upper() == "DDREFERENCE" ? 1 : 0;
    ISTART = p.istart;
    ISTOP = p.istop;
}

void GWF2BAS7OC(int KSTP, int KPER, int ICNVG, int INOC, int IGRID) {
    SGWF2BAS7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const auto last_step = [&] { return KSTP == GLOBAL::g->NTSTEP(KPER); };

    if (INOC <= 0) {
        B.IHDOUT = (ICNVG == 0 || last_step()) ? 1 : 0;
        B.IPRBUD = B.IHDOUT;
        B.ICBCFL = 0;
        return;
    }

    if (B.KPEROC < 0) {
        numeric_step(G, INOC, G.IOUT);
    } else {
        SGWF2BAS7N(KPER, KSTP, INOC, G.IOUT, G.NLAY);
    }

    // The budget table is due at the end of every stress period and whenever
    // the solver failed, whatever the file asked for.
    if (ICNVG == 0 || last_step()) GWFBASMODULE::g->IPRBUD = 1;
}

void SGWF2BAS7N(int KPER, int KSTP, int INOC, int IOUT, int NLAY) {
    auto* B = GWFBASMODULE::g;
    if (B->KPEROC < KPER || (B->KPEROC == KPER && B->KSTPOC < KSTP)) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " OUTPUT CONTROL WAS SPECIFIED FOR A NONEXISTENT TIME STEP");
        listing_out::line(IOUT, " OR OUTPUT CONTROL DATA ARE NOT ENTERED IN ASCENDING ORDER");
        listing_out::line(IOUT, " OUTPUT CONTROL STRESS PERIOD " + iw(B->KPEROC, 4) + "   TIME STEP " + iw(B->KSTPOC, 3));
        listing_out::line(IOUT, " MODEL STRESS PERIOD " + iw(KPER, 4) + "   TIME STEP " + iw(KSTP, 3));
        listing_out::line(IOUT, " APPLYING THE SPECIFIED OUTPUT CONTROL TO THE CURRENT TIME STEP");
        B->KPEROC = KPER;
        B->KSTPOC = KSTP;
    }

    B->IHDOUT = 0;
    B->IPRBUD = 0;
    B->ICBCFL = 0;
    B->IOFLG.fill(0);

    if (B->KPEROC != KPER || B->KSTPOC != KSTP) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " NO OUTPUT CONTROL FOR STRESS PERIOD " + iw(KPER, 4) + "   TIME STEP " + iw(KSTP, 3));
        return;
    }

    B->IDDRST = B->IDDRNEW;
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " OUTPUT CONTROL FOR STRESS PERIOD " + iw(B->KPEROC, 4) + "   TIME STEP " + iw(B->KSTPOC, 3));
    if (B->IDDRNEW != 0) listing_out::line(IOUT, " Drawdown Reference will be reset at the end of this time step");

    std::string LINE(kBasOcLineLen, ' ');
    int lloc = 1;
    Parser p{LINE, lloc, IOUT, INOC};
    for (;;) {
        if (!next_record_line(INOC, LINE)) {
            B->KPEROC = 9999;
            B->KSTPOC = 9999;
            return;
        }
        lloc = 1;
        const std::string word = p.upper();
        if (word == "PERIOD") {
            read_period_line(p, *B);
            B->IDDRNEW = p.upper() == "DDREFERENCE" ? 1 : 0;
            return;
        }
        if (word == "PRINT") {
            const std::string w2 = p.upper();
            if (w2 == "BUDGET") {
                B->IPRBUD = 1;
                listing_out::line(IOUT, "    PRINT BUDGET");
            } else if (w2 == "HEAD") {
                SGWF2BAS7L(1, LINE, lloc, B->IOFLG, NLAY, IOUT, "PRINT HEAD", INOC);
                B->IHDOUT = 1;
            } else if (w2 == "DRAWDOWN") {
                SGWF2BAS7L(2, LINE, lloc, B->IOFLG, NLAY, IOUT, "PRINT DRAWDOWN", INOC);
                B->IHDOUT = 1;
            } else {
                grammar_error(IOUT, LINE);
            }
        } else if (word == "SAVE") {
            const std::string w2 = p.upper();
            if (w2 == "BUDGET") {
                SPLITBUDGET(0, LINE, lloc, NLAY, IOUT, 0, INOC, 1);
                listing_out::line(IOUT, "    SAVE BUDGET");
                B->ICBCFL = B->IBUDOPT;
            } else if (w2 == "HEAD") {
                // The save-head selection of raster output works on grid 1,
                // which it makes current.
                SPLITBUDGET(0, LINE, lloc, NLAY, IOUT, 0, INOC, 2);
                B = GWFBASMODULE::g;
                SGWF2BAS7L(3, LINE, lloc, B->IOFLG, NLAY, IOUT, "SAVE HEAD", INOC);
                B->IHDOUT = 1;
            } else if (w2 == "DRAWDOWN") {
                SGWF2BAS7L(4, LINE, lloc, B->IOFLG, NLAY, IOUT, "SAVE DRAWDOWN", INOC);
                B->IHDOUT = 1;
            } else if (w2 == "IBOUND") {
                SGWF2BAS7L(5, LINE, lloc, B->IOFLG, NLAY, IOUT, "SAVE IBOUND", INOC);
                B->IHDOUT = 1;
            } else {
                grammar_error(IOUT, LINE);
            }
        } else {
            grammar_error(IOUT, LINE);
        }
    }
}

void SGWF2BAS7L(int IPOS, std::string& LINE, int& LLOC, vesk::Array<int, 2>& IOFLG, int NLAY, int IOUT,
                std::string_view LABEL, int INOC) {
    std::vector<int> layers;
    for (;;) {
        int istart = 0;
        int istop = 0;
        int n = 0;
        float r = 0.0f;
        URWORD(LINE, LLOC, istart, istop, 2, n, r, -1, INOC);
        if (n < 1 || n > NLAY) break;
        IOFLG(n, IPOS) = 1;
        layers.push_back(n);
    }

    if (layers.empty()) {
        for (int k = 1; k <= NLAY; ++k) IOFLG(k, IPOS) = 1;
        listing_out::line(IOUT, "    " + std::string(LABEL) + " FOR ALL LAYERS");
        return;
    }
    std::string line = "    " + std::string(LABEL) + " FOR LAYERS:";
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (i > 0 && i % 15 == 0) {
            listing_out::line(IOUT, line);
            line.clear();
        }
        if (i % 15 == 0) line += ' ';
        line += iw(layers[i], 3);
    }
    listing_out::line(IOUT, line);
}

void GWF2BAS7_GETOC(int& IU) {
    SGWF2BAS7PNT(1);
    IU = GLOBAL::g->IPKUNIT(M_GV2005_IU::IUOC);
}

void GWF2BAS7_OCRESUME(int IGRID) {
    SGWF2BAS7PNT(IGRID);
    auto& G = *GLOBAL::g;
    auto& B = *GWFBASMODULE::g;
    const int INOC = G.IPKUNIT(M_GV2005_IU::IUOC);
    if (INOC <= 0 || !fio::is_open(INOC)) return;
    // The numeric form reads no line ahead: its position is exact.
    if (B.KPEROC < 0) return;
    std::string LINE(kBasOcLineLen, ' ');
    if (!next_record_line(INOC, LINE)) {
        B.KPEROC = 9999;
        B.KSTPOC = 9999;
        return;
    }
    int lloc = 1;
    Parser p{LINE, lloc, G.IOUT, INOC};
    if (p.upper() != "PERIOD") return;
    read_period_line(p, B);
    B.IDDRNEW = p.upper() == "DDREFERENCE" ? 1 : 0;
}

bool GWF2BAS7_OCREADSAHEAD() {
    SGWF2BAS7PNT(1);
    return GWFBASMODULE::g != nullptr && GWFBASMODULE::g->KPEROC >= 0;
}
