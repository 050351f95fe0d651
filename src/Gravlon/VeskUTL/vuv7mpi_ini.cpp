// Partition options of the VUV file. Every process reads the whole file
// itself; the solver reads the same file afterwards, so each pass leaves it
// rewound.
#include <cstdlib>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vesk_array.hpp"
#include "vesk_console.hpp"
#include "vuv7mpi_part.hpp"
#include "vuv7mpi_stop.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using namespace PKSMPI_ZOR;

constexpr std::size_t kLine = 200;

// Skips comment and blank lines, then reads one line of the file. The end
// of the file comes before the END line of every pass: the stop names the
// file.
std::string next_line(int IN, int IOUT, bool skip_comments = true) {
    if (skip_comments && !vuv7mpiutl::skip_comment_lines(IN)) vuv7mpi_stop::vuv_file_ended(IN);
    std::string line(kLine, ' ');
    URDCOM(IN, IOUT, line);
    return line;
}

// The line just read.
long long line_read(int IN) { return fio::unit(IN).record_number(); }

// An option with its value on the keyword's line: the value, and the line.
void option_value(vuv7mpiutl::Words& w, int IN, int& value, long long& line) {
    value = w.next_int();
    line = line_read(IN);
}

using vuv7mpiutl::Words;

void rewind(int IN) { fio::unit(IN).rewind(); }

// The widths and heights of the whole grid are as many as GNCOL and GNROW
// say; a layer of GNCOL x GNROW cells that no cell number or no memory of
// this machine can hold belongs to no model and must not size them.
void refuse_grid_beyond_memory(int IN) {
    if (vesk::cells_fit_machine(static_cast<long long>(GNCOL) * GNROW)) return;
    if (MYRANK == 0) {
        vuv7mpi_stop::console(" STOP. a layer of gncol x gnrow = " + std::to_string(GNCOL) + " x " +
                              std::to_string(GNROW) + " cells in file " + fio::unit_name(IN) +
                              " needs more memory than this machine has");
    }
    vuv7mpi_stop::error(" ");
}

void read_reals(int IN, std::vector<float>& v, const char* what) {
    std::vector<fio::FTarget> t;
    t.reserve(v.size());
    for (float& x : v) t.emplace_back(&x);
    fio::UnitRecordSource src(IN);
    if (fio::read_list(src, t) != 0) {
        vuv7mpi_stop::console(std::string(" ") + what);
        vuv7mpi_stop::error(" ");
    }
}

// The options of pass 1 the run cannot take. Every process reads the same
// file and stops alike; the stop names the line of the file and its value
// (the file has been rewound: the record read last says nothing). NOVL
// takes the overlap here.
void check_scalar_options() {
    if (PARTOPT < -5 || PARTOPT > 5) {
        vuv7mpi_stop::vuv_option_error(MYRANK == 0 ? " STOP. wrong partopt." : " ", "PARTOPT", PARTOPT,
                                       VUVLINE.PARTOPT);
    }
    // Options 4 and 5 have no partition method behind them: refused here,
    // before anything is read for them.
    if (PARTOPT < -3 || PARTOPT > 3) {
        vuv7mpi_stop::vuv_option_error(
            MYRANK == 0 ? " STOP. wrong partopt: 4 and 5 have no partition method (0 to 3, negative to end after "
                          "the load report)."
                        : " ",
            "PARTOPT", PARTOPT, VUVLINE.PARTOPT);
    }
    NOVL = NOVLAPIMPSOL;
    if (NOVL < 1) {
        vuv7mpi_stop::vuv_option_error(MYRANK == 0 ? fio::list_record({"STOP. wrong overlap:", NOVL}) : " ",
                                       "NOVLAPIMPSOL", NOVLAPIMPSOL, VUVLINE.NOVLAPIMPSOL);
    }
    if (VERBOSE != 0 && VERBOSE != 1) {
        vuv7mpi_stop::vuv_option_error(MYRANK == 0 ? " STOP. wrong verbose option (0/1)." : " ", "VERBOSE", VERBOSE,
                                       VUVLINE.VERBOSE);
    }
}

}  // namespace

void VUV7MPIINI2(int IN, int IOUT) {
    PARTOPT = 0;
    NOVLAPIMPSOL = 1;
    STENIMPSOL = 2;
    VERBOSE = 0;
    GNCOL = 0;
    GNROW = 0;
    VUVFILE = fio::unit_name(IN);
    VUVLINE = VuvLines{};

    // Pass 1: scalar options.
    for (;;) {
        std::string line = next_line(IN, IOUT);
        Words w{line, IOUT, IN};
        const std::string key = w.next(1);
        if (key == "END") break;
        if (key == "PARTOPT") {
            option_value(w, IN, PARTOPT, VUVLINE.PARTOPT);
        } else if (key == "NOVLAPIMPSOL") {
            option_value(w, IN, NOVLAPIMPSOL, VUVLINE.NOVLAPIMPSOL);
        } else if (key == "STENIMPSOL") {
            option_value(w, IN, STENIMPSOL, VUVLINE.STENIMPSOL);
        } else if (key == "VERBOSE") {
            option_value(w, IN, VERBOSE, VUVLINE.VERBOSE);
        } else if (key == "GNCOL") {
            option_value(w, IN, GNCOL, VUVLINE.GNCOL);
        } else if (key == "GNROW") {
            option_value(w, IN, GNROW, VUVLINE.GNROW);
        } else if (key == "PRESSAKEY") {
            if (MYRANK == 0 && vesk::console_is_interactive()) vesk::wait_for_enter(" Press a key...");
            if (MPIPAR != 0) VUV7MPIWRPBARRIER();
        }
    }
    rewind(IN);
    VUVGNCOL = GNCOL;
    VUVGNROW = GNROW;

    check_scalar_options();

    // Pass 2: the partition data block.
    const int nproc = std::max(NRPROC, 1);
    for (;;) {
        std::string line = next_line(IN, IOUT);
        Words w{line, IOUT, IN};
        const std::string key = w.next(1);
        if (key == "END") break;
        if (key != "PARTDATA") continue;
        std::string data = next_line(IN, IOUT);
        Words d{data, IOUT, IN};
        const int opt = std::abs(PARTOPT);
        if (opt == 1 || opt == 2) {
            NRPROC_NCOL = d.next_int();
            NRPROC_NROW = d.next_int();
            if (NRPROC_NCOL < 1 || NRPROC_NROW < 1 || NRPROC_NCOL * NRPROC_NROW != nproc) {
                vuv7mpi_stop::console(" STOP. wrong nrproc_ncol and/or nrproc_nrow.");
                vuv7mpi_stop::error(" ");
            }
            NRPROC_COL.assign(static_cast<std::size_t>(NRPROC_NCOL) + 1, 0);
            NRPROC_ROW.assign(static_cast<std::size_t>(NRPROC_NROW) + 1, 0);
            if (opt == 1) {
                std::string l2 = next_line(IN, IOUT);
                Words w2{l2, IOUT, IN};
                for (int k = 0; k < NRPROC_NCOL; ++k) NRPROC_COL[static_cast<std::size_t>(k)] = w2.next_int();
                std::string l3 = next_line(IN, IOUT);
                Words w3{l3, IOUT, IN};
                for (int k = 0; k < NRPROC_NROW; ++k) NRPROC_ROW[static_cast<std::size_t>(k)] = w3.next_int();
                if (MYRANK == 0) {
                    vuv7mpi_stop::console(" partop = 1:");
                    std::vector<fio::FValue> c{"nrproc_col:"};
                    for (int k = 0; k < NRPROC_NCOL; ++k) c.emplace_back(NRPROC_COL[static_cast<std::size_t>(k)]);
                    vuv7mpi_stop::console(fio::list_record(c));
                    std::vector<fio::FValue> r{"nrproc_row:"};
                    for (int k = 0; k < NRPROC_NROW; ++k) r.emplace_back(NRPROC_ROW[static_cast<std::size_t>(k)]);
                    vuv7mpi_stop::console(fio::list_record(r));
                }
            }
        } else if (opt == 3) {
            PARTBOX.allocate(4, nproc);
            const int count = d.next_int();
            if (count != nproc) {
                vuv7mpi_stop::console(fio::list_record({"STOP. nrproc (", nproc, ") does not match for paropt 3."}));
                vuv7mpi_stop::error(" ");
            }
            for (int p = 1; p <= nproc; ++p) {
                std::string b = next_line(IN, IOUT);
                Words wb{b, IOUT, IN};
                for (int i = 1; i <= 4; ++i) PARTBOX(i, p) = wb.next_int();
            }
        }
    }
    rewind(IN);

    // Pass 3: global column widths and row heights.
    if (GNROW > 0 && GNCOL > 0) {
        refuse_grid_beyond_memory(IN);
        for (;;) {
            std::string line = next_line(IN, IOUT);
            Words w{line, IOUT, IN};
            const std::string key = w.next(1);
            if (key == "END") break;
            // The line of a width is that of its value, or of the keyword
            // of a list.
            if (key == "GDELR") {
                std::string v = next_line(IN, IOUT, false);
                Words wv{v, IOUT, IN};
                GDELR.assign(1, wv.next_real());
                VUVLINE.GDELR = line_read(IN);
            } else if (key == "GDELRS") {
                VUVLINE.GDELR = line_read(IN);
                GDELR.assign(static_cast<std::size_t>(GNCOL), 0.0f);
                read_reals(IN, GDELR, "error reading gdelr");
            } else if (key == "GDELC") {
                std::string v = next_line(IN, IOUT);
                Words wv{v, IOUT, IN};
                GDELC.assign(1, wv.next_real());
                VUVLINE.GDELC = line_read(IN);
            } else if (key == "GDELCS") {
                VUVLINE.GDELC = line_read(IN);
                GDELC.assign(static_cast<std::size_t>(GNROW), 0.0f);
                read_reals(IN, GDELC, "error reading gdelc");
            }
        }
        rewind(IN);
    }
}
