// The surface-water component: signal protocol, id lists, step input, result
// files, and the Put and Get routines of the exchange.
#include "korvel_comp.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cfn_date.hpp"
#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "timing.hpp"
#include "vesk_clock.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpiwrp.hpp"
#include "text_fields.hpp"

using namespace KORVELMOD;

namespace {

// Couples the run to a surface-water model through files: a signal file announces a step, step
// files bring levels, fractions and salt, and a result file plus an outgoing signal answer it. The
// records stand in tables indexed by id, while the id lists fix the order in which the Put and Get
// routines see them. Names are set first, then the id lists are read, and only then can steps run:
// wait for the signal, clear and read the step input, exchange values, sum the results over the
// processes and write them. A field equal to kMissing has received no value, which is kept apart
// from zero throughout.
constexpr int kTenNames = 10;
// Further attempts to open a signal file that exists but cannot be opened yet.
constexpr int kOpenRetries = 11;

// "kv: " lines come from every process: each polls and reads on its own.
void say(const std::string& text) { VESK_UTL::VESK_UTL_PRINTTEXT(text, 1); }

// A stop raised on one rank ends every rank, so a failure on a single
// process never leaves the others waiting in a barrier or a reduction.
[[noreturn]] void stop(const std::string& text) {
    say(text);
    vesk::stop(1);
}

int free_unit() { return CFN_GETLUN(10, 9999); }

// Returns the unit of an existing file, which the caller has to close. Status Old makes a missing
// file an error instead of creating an empty one, and the open is shared because the processes
// read the same files independently. A failed open does not return.
int open_input(const std::string& name) {
    const int iu = free_unit();
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.action = fio::Action::Read;
    spec.shared = true;
    const int ios = fio::open(iu, name, spec);
    if (ios != 0) stop("kv: error, cannot open file " + name + ": " + fio::ios_text(ios));
    return iu;
}

// The first value of a line as an id; false when the line does not start
// with an integer.
bool leading_int(const std::string& line, int& id) {
    // Read into a local first, so that id keeps its value when the line is refused.
    int v = 0;
    if (fio::read_list(line, {fio::FTarget(&v)}) != 0) return false;
    id = v;
    return true;
}

// Reads an id list: one id per line, its first value, up to the first line
// that does not start with an integer. Ids index their table, so an id
// outside the table stops the run instead of writing past it.
void read_ids(const std::string& file, const char* what, const char* errname, int& n, std::vector<int>& ids,
              auto& table) {
    const std::string name = text_fields::rtrim(file);
    say(std::string("kv: reading ") + what + " file (" + name + ")");
    if (!fio::exists(name)) stop("kv: error, file " + name + " does not exist");
    const int iu = open_input(name);
    std::vector<int> found;
    std::string line;
    while (fio::unit(iu).read_record(line) == 0) {
        int id = 0;
        // Whatever follows the refused line is ignored. If it is the very first line, a text
        // header for instance, the list stays empty and the run stops below.
        if (!leading_int(line, id)) break;
        if (id < 1 || id > kMaxId) {
            fio::close(iu);
            stop("kv: error, id " + std::to_string(id) + " in " + name + " outside 1 ... " +
                 std::to_string(kMaxId));
        }
        // A repeated id is kept: it takes a second place in the list, but both places lead to the
        // same table record.
        found.push_back(id);
    }
    fio::close(iu);
    if (found.empty()) stop(std::string("Error reading ") + errname);
    n = static_cast<int>(found.size());
    ids = std::move(found);
    // One entry more than kMaxId lets an id be its own index, with entry 0 unused. The assignment
    // also drops the records of an earlier simulation, and an ID of 0 then marks the entries whose
    // id is not in the list.
    table.assign(static_cast<std::size_t>(kMaxId) + 1, {});
    for (auto& r : table) r.ID = 0;
    for (const int id : ids) table[static_cast<std::size_t>(id)].ID = id;
}

// The data lines of a step file after its header: the leading values of
// each line, read list-directed.
template <class F>
void each_data_line(const std::string& name, F&& fn) {
    const int iu = open_input(name);
    std::string line;
    fio::unit(iu).read_record(line);  // header
    while (fio::unit(iu).read_record(line) == 0) {
        // A blank line would fail in the readers behind fn, which stop the run on a line they
        // cannot read.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        fn(line);
    }
    fio::close(iu);
}

// Null when the id is out of range, when the table has not been filled yet, or when the id is not
// in the list. Step files may therefore name ids this run does not use; the readers pass over
// them.
KVLSWREC* lsw_of(int id) {
    if (id < 1 || id > kMaxId || KVLSWTAB.empty()) return nullptr;
    KVLSWREC& r = KVLSWTAB[static_cast<std::size_t>(id)];
    return r.ID != 0 ? &r : nullptr;
}

// Called before adding to a field: without it the sum would start from the marker's own value.
void zero_if_missing(float& f) {
    if (f == kMissing) f = 0.0f;
}

// Target i of a coupling table gets each of its source values that is not
// NODATA.
template <class F>
void each_source(const float* values, int ntarget, const int* idx, const int* off, float nodata, F&& fn) {
    // Offsets are running totals, so a target's sources start where those of the target before
    // end. With off = {2, 2, 5}, the first target takes entries 0 and 1 of idx, the second none
    // and the third entries 2 to 4. The entries of idx are 1-based positions in values, and target
    // i is the i-th id of KVLSWIDS, which is why the loop also ends at KVNLSW.
    int first = 0;
    for (int i = 0; i < ntarget && i < KVNLSW; ++i) {
        const int last = off[i];
        KVLSWREC& r = KVLSWTAB[static_cast<std::size_t>(KVLSWIDS[static_cast<std::size_t>(i)])];
        for (int k = first; k < last; ++k) {
            const float v = values[idx[k] - 1];
            if (v != nodata) fn(r, v);
        }
        first = last;
    }
}

// Lets an exchange start afresh: a record that then gets no source value stays missing instead of
// keeping an old sum or turning into zero.
void reset_field(float KVLSWREC::*field) {
    for (auto& r : KVLSWTAB) r.*field = kMissing;
}

// The fields summed over the processes in KORVEL_REDUCE_LSW, which packs and unpacks them in this
// order. A result field left out here would reach the result file with only the share of rank 0.
// Level, fraction and salt input are absent because every process reads them itself, and summing
// would multiply them.
constexpr std::array<float KVLSWREC::*, 8> kResultFields = {
    &KVLSWREC::DRAIN1,     &KVLSWREC::DRAIN2,   &KVLSWREC::INFIL1,   &KVLSWREC::INFIL2,
    &KVLSWREC::RUNOFF,     &KVLSWREC::SPRINKLING, &KVLSWREC::SALTLOAD, &KVLSWREC::SALTFLUX,
};

}  // namespace

// ------------------------------------------------------------ protocol

void KORVEL_INITCOMPONENT(const std::string& RECORD) {
    say("kv: *** initialization ***");
    say("kv: reading command line arguments");
    const std::string rec = text_fields::rtrim(RECORD);
    if (CFN_N_ELEM(" ", 1, rec) == 0) stop("kv: error, korvel commandline arguments not found!");
    std::vector<std::string> words;
    std::size_t p = 0;
    while (words.size() < static_cast<std::size_t>(kTenNames)) {
        p = rec.find_first_not_of(' ', p);
        if (p == std::string::npos) break;
        std::size_t e = rec.find(' ', p);
        if (e == std::string::npos) e = rec.size();
        words.push_back(rec.substr(p, e - p));
        p = e;
    }
    if (words.size() < static_cast<std::size_t>(kTenNames)) {
        stop("kv: error, korvel commandline holds " + std::to_string(words.size()) + " of its 10 file names");
    }
    // A name cut to its field would name another file: refuse it instead.
    for (const std::string& w : words) {
        if (w.size() > kNameLen) {
            stop("kv: error, file name " + w + " is longer than " + std::to_string(kNameLen) + " characters");
        }
    }
    // The position in this array is the position of the word on the command line, so reordering it
    // changes which file is used for what. Words after the tenth are not read.
    std::string* names[kTenNames] = {&KVSIGNALIN,   &KVSIGNALOUT,     &KVFINISHED, &KVLSWFILE,     &KVPVFILE,
                                     &KVLEVELSFILE, &KVFRACTIONSFILE, &KVSALTFILE, &KVRESULTFILED, &KVRESULTFILEA};
    for (int i = 0; i < kTenNames; ++i) *names[i] = words[static_cast<std::size_t>(i)];
    // Each simulation starts its own exchange: its first signal opens no new
    // period, whatever an earlier simulation of the process has read.
    KVFIRSTSIGNAL = true;
}

// Needs the file names from KORVEL_INITCOMPONENT and has to run before the first step, since the
// tables get their size here.
void KORVEL_INITSIMULATION() {
    TIMING_TIC("KORVEL", "initSimulation");
    READ_LSW();
    READ_PV();
    TIMING_TOC("KORVEL", "initSimulation");
}

// Blocks until one of the two files exists, then sets the step's start and end time from the
// signal. Every process has to call it, because it contains a barrier. When FINISHED comes back
// true, NEWPERIOD and both times are left as they were.
void KORVEL_PREPARETIMESTEP(bool& FINISHED, bool& NEWPERIOD, double /*TIME*/) {
    TIMING_TIC("KORVEL", "prepareTimeStep");
    const std::string sig = text_fields::rtrim(KVSIGNALIN);
    const std::string fin = text_fields::rtrim(KVFINISHED);
    say("kv: waiting for signal from korvel " + sig + " or " + fin + " to be found ...");
    bool lsig = fio::exists(sig);
    bool lfin = fio::exists(fin);
    while (!lsig && !lfin) {
        vesk::clock().sleep_seconds(1.0);
        lsig = fio::exists(sig);
        lfin = fio::exists(fin);
    }
    FINISHED = false;
    // Before the first signal of a simulation the surface-water model cannot
    // have finished this run: the file is left from an earlier one, and
    // taking it would end the run at once as if it had succeeded.
    if (lfin && KVFIRSTSIGNAL) {
        stop("kv: error, finished file " + fin + " exists before the first signal; it is left from an earlier run: " +
             "remove it before starting");
    }
    // With both files present the finished file wins, and the signal is neither read nor deleted.
    if (lfin) {
        say("kv: found " + fin);
        say("kv: korvel finished simulation");
        FINISHED = true;
        TIMING_TOC("KORVEL", "prepareTimeStep");
        return;
    }
    say("kv: found " + sig + " and reading");
    const int iu = free_unit();
    fio::OpenSpec spec;
    spec.status = fio::Status::Old;
    spec.shared = true;
    int ios = fio::open(iu, sig, spec);
    // One attempt above and up to 11 here make 12 in all, with a pause of one second before each
    // repeat.
    for (int attempt = 0; ios != 0 && attempt < kOpenRetries; ++attempt) {
        say("Error opening file, retrying...");
        vesk::clock().sleep_seconds(1.0);
        ios = fio::open(iu, sig, spec);
    }
    if (ios != 0) stop("Error opening file");

    std::string phase, date;
    double delt = 0.0;
    fio::UnitRecordSource src(iu);
    std::string err;
    ios = fio::read_list(src, {fio::FTarget(&phase), fio::FTarget(&date), fio::FTarget(&delt)}, &err);
    if (ios != 0) {
        fio::close(iu);
        stop("kv: error, cannot read signal file " + sig + (err.empty() ? std::string() : ": " + err));
    }
    // Only the first letter of the phase counts, so a word such as "Demand" acts as "D".
    phase = phase.substr(0, 1);
    date = date.substr(0, 15);
    say(fio::list_record({"kv: read from signal file: ", phase, date, delt}));

    // Every process reads the same signal; it disappears only after all have.
    if (PKSMPI_ZOR::MYRANK != 0) fio::close(iu);
    // The other ranks have closed the file before they reach the barrier, so rank 0 deletes it
    // when none of them still holds it open.
    VUV7MPIBARRIER();
    // The deletion also keeps the next call from finding the same signal again and repeating the
    // step.
    if (PKSMPI_ZOR::MYRANK == 0) fio::close(iu, /*delete_file=*/true);

    int y = 0, m = 0, d = 0;
    std::string first8 = date.substr(0, std::min<std::size_t>(8, date.size()));
    first8.resize(8, ' ');
    if (fio::read_formatted(first8, fio::cached_format("(I4,2I2)"), {&y, &m, &d}) != 0) {
        stop("kv: error, date " + date + " of signal file " + sig + " is not yyyymmdd");
    }
    // Only the first eight characters of the date are used, so a step starts at midnight:
    // "20240315" gives y = 2024, m = 3 and d = 15, which are joined again to 20240315.
    CFN_DATEHMS2MJD(y * 10000 + m * 100 + d, 0, 0, 0, KVTIME);
    // The step length of the signal file is in days, like KVTIME.
    KVENDTIME = KVTIME + delt;

    if (KVFIRSTSIGNAL) {
        NEWPERIOD = false;
        KVFIRSTSIGNAL = false;
    } else {
        // For the phases D, A, D, A of a simulation NEWPERIOD is false, false, true, false: the
        // first D falls under the first-signal case above, and an A continues the period its D has
        // opened.
        NEWPERIOD = phase == "D" || phase == "d";
    }
    TIMING_TOC("KORVEL", "prepareTimeStep");
}

void KORVEL_GETCURRENTTIME(double& TIME) { TIME = KVTIME; }
void KORVEL_GETENDOFCURRENTTIMESTEP(double& TIME) { TIME = KVENDTIME; }

// The records are cleared first because that wipes the input fields too; done after the readers it
// would erase what they had just stored. Fractions are read for STEP 2 only.
void KORVEL_INITTIMESTEP(int STEP) {
    TIMING_TIC("KORVEL", "initTimeStep");
    KORVEL_INIT_LSW();
    KORVEL_READ_LEVELS();
    if (STEP == 2) {
        KORVEL_READ_FRACTIONS();
    } else {
        for (auto& r : KVLSWTAB) r.FRACTION = -9999.0f;
    }
    KORVEL_READ_SALT();
    TIMING_TOC("KORVEL", "initTimeStep");
}

// Every process has to call it, since the reduction and the barrier wait for all of them, but only
// rank 0 writes. STEP 1 gives the demand file and STEP 2 the other one.
void KORVEL_FINISHTIMESTEP(int STEP, double DELT, bool LSOLUTE) {
    TIMING_TIC("KORVEL", "finishTimeStep");
    KORVEL_REDUCE_LSW();
    if (PKSMPI_ZOR::MYRANK == 0) {
        if (STEP != 1 && STEP != 2) stop("Error korvel_finishTimeStep");
        KORVEL_WRITE_KVX(DELT, STEP == 1 ? "d" : "a", LSOLUTE);
        // The signal goes out after the result file is closed, so whoever reacts to it finds
        // complete results.
        KORVEL_WRITE_SIG();
    }
    VUV7MPIBARRIER();
    TIMING_TOC("KORVEL", "finishTimeStep");
}

void KORVEL_WRITE_SIG() {
    namespace fs = std::filesystem;
    const std::string out = text_fields::rtrim(KVSIGNALOUT);
    say("kv: writing signal file for korvel (" + out + ")");
    // The signal is an empty file whose mere existence is the message. It is created and closed
    // under a temporary name and then renamed, so the awaited name does not appear while the file
    // is still open here.
    const std::string tmp = out + "tmp";
    // A temporary name left by an earlier run or a failed rename would make
    // the creation as a new file fail: it is ours, so it goes first.
    std::error_code ec;
    fs::remove(fio::normalize_path(tmp), ec);
    const int iu = free_unit();
    fio::OpenSpec spec;
    spec.status = fio::Status::New;
    spec.action = fio::Action::Write;
    const int ios = fio::open(iu, tmp, spec);
    if (ios != 0) stop("kv: error, cannot create " + tmp + ": " + fio::ios_text(ios));
    fio::close(iu);
    int rios = 0;
    OSD_RENAME(tmp, out, rios);
    if (rios != 0) say("Error renaming file...");
}

// ------------------------------------------------------------ files

void READ_LSW() { read_ids(KVLSWFILE, "LSW", "lsw.csv", KVNLSW, KVLSWIDS, KVLSWTAB); }
void READ_PV() { read_ids(KVPVFILE, "PV", "pv.csv", KVNPV, KVPVIDS, KVPVTAB); }

// Returns the fields to their defaults for a new step. The ID has to survive, as a record with ID
// 0 counts as not in the list and would be skipped from then on.
void KORVEL_INIT_LSW() {
    for (auto& r : KVLSWTAB) {
        const int id = r.ID;
        r = KVLSWREC{};
        r.ID = id;
    }
}

void KORVEL_READ_LEVELS() {
    const std::string name = text_fields::rtrim(KVLEVELSFILE);
    say("kv: reading korvel levels (" + name + ")");
    for (auto& r : KVLSWTAB) r.LEVEL = kMissing;
    // KORVEL_INIT_LSW clears the LSW table only, so without this a PV absent from the new file
    // would keep the level of the step before.
    for (auto& r : KVPVTAB) r.LEVEL = kMissing;
    each_data_line(name, [&](const std::string& line) {
        int lsw = 0, pv = 0;
        float level = kMissing;
        if (fio::read_list(line, {&lsw, &pv, &level}) != 0) stop("Error reading kvlevels.kvx");
        // The range is checked before pv is used as an index. An id outside it stops the run,
        // while one inside it that is not in the list is ignored.
        if (lsw < 1 || lsw > kMaxId || pv < 0 || pv > kMaxId) {
            say(fio::list_record({lsw, pv, kMaxId}));
            stop("Error reading kvlevels.kvx");
        }
        // A pv of 0 means the level belongs to the LSW itself: "12 0 3.5" sets LSW 12 to 3.5,
        // whereas "12 7 3.5" sets PV 7 and leaves LSW 12 alone.
        if (pv == 0) {
            if (KVLSWREC* r = lsw_of(lsw)) r->LEVEL = level;
        } else if (!KVPVTAB.empty() && KVPVTAB[static_cast<std::size_t>(pv)].ID != 0) {
            KVPVTAB[static_cast<std::size_t>(pv)].LEVEL = level;
        }
    });
}

namespace {
// Fills one field from lines of id and value. The field is reset first, so ids absent from the
// file end up missing, and for a repeated id the last line counts.
void read_lsw_values(const std::string& file, const std::string& what, const char* err, float KVLSWREC::*field) {
    const std::string name = text_fields::rtrim(file);
    say("kv: reading korvel " + what + " (" + name + ")");
    reset_field(field);
    each_data_line(name, [&](const std::string& line) {
        int lsw = 0;
        float v = kMissing;
        if (fio::read_list(line, {&lsw, &v}) != 0 || lsw < 1 || lsw > kMaxId) stop(err);
        if (KVLSWREC* r = lsw_of(lsw)) r->*field = v;
    });
}
}  // namespace

void KORVEL_READ_FRACTIONS() {
    read_lsw_values(KVFRACTIONSFILE, "levels", "Error reading kvfractions.kvx", &KVLSWREC::FRACTION);
}
void KORVEL_READ_SALT() { read_lsw_values(KVSALTFILE, "salt", "Error reading kvsalt.kvx", &KVLSWREC::SALT); }

void KORVEL_WRITE_KVX(double DELT, const std::string& PHASE, bool /*LSOLUTE*/) {
    std::string letter = PHASE;
    CFN_TOKEN(letter, "u");
    letter = text_fields::rtrim(letter);
    const bool demand = letter == "D";
    if (!demand && letter != "A") stop("Error, korvel_write_kvx");
    const std::string name = text_fields::rtrim(demand ? KVRESULTFILED : KVRESULTFILEA);
    say("kv: phase " + letter);
    say("kv: writing korvel file (" + name + ")");
    const int iu = free_unit();
    fio::OpenSpec spec;
    spec.status = fio::Status::Replace;
    spec.action = fio::Action::Write;
    const int ios = fio::open(iu, name, spec);
    if (ios != 0) stop("kv: error, cannot write " + name + ": " + fio::ios_text(ios));
    fio::write_line(iu, fio::list_record({demand ? "ixLSW,cufldr,cuflif,cufldr2,cuflif2,cuflroff,cuflron,cuflsp,cuNaCl,cuNaCl2"
                                                 : "ixLSW,cufldr,cuflif,cufldr2,cuflif2,cuflroff,cuflron,cuNaCl,cuNaCl2"}));
    // The step length in seconds, by which totals become rates; DELT is in days and must not be
    // zero. For DELT = 1, S is 86400, and a drain total of -8640 is written as 0.1, with its sign
    // turned.
    const float S = static_cast<float>(DELT * 86400.0);
    // After the id come nine values in the demand file and eight in the other, which has no
    // sprinkling column. Header, format and the order in which v is filled have to change
    // together.
    const fio::Format& fmt = fio::cached_format(demand ? "(I10,9(',',E12.5))" : "(I10,8(',',E12.5))");
    // Adding 0 turns a negated zero into 0: no "-0.00000E+00" in the file.
    const auto neg = [S](float v) { return -v / S + 0.0f; };
    for (const int id : KVLSWIDS) {
        KVLSWREC& r = KVLSWTAB[static_cast<std::size_t>(id)];
        // These three count as zero when missing, so that their absence alone does not cost the
        // record its row.
        zero_if_missing(r.DRAIN2);
        zero_if_missing(r.INFIL2);
        zero_if_missing(r.SALTFLUX);
        // A record lacking one of these four gets no row at all, rather than a row with made-up
        // zeros.
        if (r.DRAIN1 == kMissing || r.INFIL1 == kMissing || r.RUNOFF == kMissing || r.SALTLOAD == kMissing) continue;
        std::vector<fio::FValue> v = {id, neg(r.DRAIN1), neg(r.INFIL1), neg(r.DRAIN2), neg(r.INFIL2), neg(r.RUNOFF),
                                      0.0f};
        if (demand) {
            if (r.SPRINKLING == kMissing) {
                fio::close(iu);
                stop("Error, writing KORVEL demand file.");
            }
            v.emplace_back(neg(r.SPRINKLING));
        }
        // The salt columns are not divided by S: the load is written as it stands, and the flux
        // only changes sign.
        v.emplace_back(r.SALTLOAD);
        v.emplace_back(-r.SALTFLUX + 0.0f);
        fio::write_line(iu, fio::format_string(fmt, v));
    }
    fio::close(iu);
}

// Sums the result fields of all processes on rank 0; without MPI the table is already complete.
// The id lists have to be the same on every rank, because values are matched by position alone.
void KORVEL_REDUCE_LSW() {
    if (PKSMPI_ZOR::MPIPAR == 0) return;
    constexpr std::size_t nf = kResultFields.size();
    const std::size_t half = nf * KVLSWIDS.size();
    // The buffers grow but never shrink, so they are not allocated anew at every step.
    if (KVREDSEND.size() < 2 * half) {
        KVREDSEND.assign(2 * half, 0.0f);
        KVREDRECV.assign(2 * half, 0.0f);
    }
    std::fill(KVREDSEND.begin(), KVREDSEND.end(), 0.0f);
    std::fill(KVREDRECV.begin(), KVREDRECV.end(), 0.0f);
    std::size_t k = 0;
    for (const int id : KVLSWIDS) {
        const KVLSWREC& r = KVLSWTAB[static_cast<std::size_t>(id)];
        if (r.ID == 0) continue;
        for (const auto f : kResultFields) {
            // The flag tells a true zero from no value, which the sum alone could not. With -3 and
            // -2 on two ranks and nothing on a third, the flags add up to 2 and the values to -5.
            KVREDSEND[k] = r.*f != kMissing ? 1.0f : 0.0f;
            KVREDSEND[half + k] = r.*f != kMissing ? r.*f : 0.0f;
            ++k;
        }
    }
    // Flags and values go in one call; the used part is the same on every rank.
    std::vector<float> send(2 * k), recv(2 * k, 0.0f);
    std::copy_n(KVREDSEND.begin(), k, send.begin());
    std::copy_n(KVREDSEND.begin() + static_cast<std::ptrdiff_t>(half), k, send.begin() + static_cast<std::ptrdiff_t>(k));
    VUV7MPIWRPREDUCERSUM(send.data(), recv.data(), static_cast<int>(2 * k), 0);
    // From here on only rank 0 has the totals; the other ranks keep their own partial values.
    if (PKSMPI_ZOR::MYRANK != 0) return;
    std::copy_n(recv.begin(), k, KVREDRECV.begin());
    std::copy_n(recv.begin() + static_cast<std::ptrdiff_t>(k), k, KVREDRECV.begin() + static_cast<std::ptrdiff_t>(half));
    k = 0;
    for (const int id : KVLSWIDS) {
        KVLSWREC& r = KVLSWTAB[static_cast<std::size_t>(id)];
        if (r.ID == 0) continue;
        for (const auto f : kResultFields) {
            // A flag sum of 0 means that no process had a value, so the field stays missing and
            // does not become zero.
            r.*f = KVREDRECV[k] > 0.0f ? KVREDRECV[half + k] : kMissing;
            ++k;
        }
    }
}

// ------------------------------------------------------------ Put

bool KORVEL_PUTGRVKRVNUMBEROFIDS(int& N) {
    N = KVNLSW;
    return true;
}
bool KORVEL_PUTGRVKRVPVNUMBEROFIDS(int& N) {
    N = KVNPV;
    return true;
}
// Copies at most N ids and leaves any further entries of IDS untouched. Their order is also the
// order of the arrays that the LSW Put routines fill, so a table built from these ids fits those
// arrays.
bool KORVEL_PUTGRVKRVIDS(int* IDS, int N) {
    std::copy_n(KVLSWIDS.begin(), std::min(N, KVNLSW), IDS);
    return true;
}
bool KORVEL_PUTGRVKRVPVIDS(int* IDS, int N) {
    std::copy_n(KVPVIDS.begin(), std::min(N, KVNPV), IDS);
    return true;
}

namespace {
// VALUES needs room for KVNLSW entries. A missing field is handed over as the caller's nodata,
// unscaled, so the receiver can still recognise it.
bool put_lsw(float* values, float nodata, float KVLSWREC::*field, float scale) {
    for (int i = 0; i < KVNLSW; ++i) {
        const float v = KVLSWTAB[static_cast<std::size_t>(KVLSWIDS[static_cast<std::size_t>(i)])].*field;
        values[i] = v == kMissing ? nodata : v / scale;
    }
    return true;
}
}  // namespace

bool KORVEL_PUTLSWLEVELS(float* VALUES, float NODATA) { return put_lsw(VALUES, NODATA, &KVLSWREC::LEVEL, 1.0f); }
bool KORVEL_PUTPVLEVELS(float* VALUES, float NODATA) {
    for (int i = 0; i < KVNPV; ++i) {
        const float v = KVPVTAB[static_cast<std::size_t>(KVPVIDS[static_cast<std::size_t>(i)])].LEVEL;
        VALUES[i] = v == kMissing ? NODATA : v;
    }
    return true;
}
bool KORVEL_PUTLSWFRACTIONS(float* VALUES, float NODATA) {
    return put_lsw(VALUES, NODATA, &KVLSWREC::FRACTION, 1.0f);
}
// Divides by 1000, the inverse of the factor for KIND 1 in KORVEL_GETSALT: 250 in the file is
// handed over as 0.25.
bool KORVEL_PUTLSWSALT(float* VALUES, float NODATA) { return put_lsw(VALUES, NODATA, &KVLSWREC::SALT, 1000.0f); }

// ------------------------------------------------------------ Get

bool KORVEL_GETRIVERDRAINFLUX(const float* VALUES, int NTARGET, const int* XCHIDX, const int* XCHOFF, float NODATA,
                              int ISET) {
    // Nothing is reset here, so repeated calls within a step add up, starting from the clearing in
    // KORVEL_INIT_LSW. Negative values go to the drain field and the others to the infiltration
    // field: -2, 3 and -1 give -3 and 3.
    float KVLSWREC::*drain = ISET == 1 ? &KVLSWREC::DRAIN1 : &KVLSWREC::DRAIN2;
    float KVLSWREC::*infil = ISET == 1 ? &KVLSWREC::INFIL1 : &KVLSWREC::INFIL2;
    each_source(VALUES, NTARGET, XCHIDX, XCHOFF, NODATA, [&](KVLSWREC& r, float v) {
        // Both fields become numbers as soon as one value arrives. A record that only drains then
        // has an infiltration of 0 instead of a missing one, which would drop its row from the
        // result file.
        zero_if_missing(r.*drain);
        zero_if_missing(r.*infil);
        (v < 0.0f ? r.*drain : r.*infil) += v;
    });
    return true;
}

bool KORVEL_GETCUMSWSPRINKLINGDEMANDFLUXES(const float* VALUES, int NTARGET, const int* XCHIDX, const int* XCHOFF,
                                           float NODATA) {
    // Unlike the river and drain fluxes, each call replaces the total of the one before.
    reset_field(&KVLSWREC::SPRINKLING);
    each_source(VALUES, NTARGET, XCHIDX, XCHOFF, NODATA, [](KVLSWREC& r, float v) {
        zero_if_missing(r.SPRINKLING);
        r.SPRINKLING += v;
    });
    return true;
}

bool KORVEL_GETCUMRUNONFLUXES(const float* VALUES, int NTARGET, const int* XCHIDX, const int* XCHOFF, float NODATA) {
    reset_field(&KVLSWREC::RUNOFF);
    each_source(VALUES, NTARGET, XCHIDX, XCHOFF, NODATA, [](KVLSWREC& r, float v) {
        zero_if_missing(r.RUNOFF);
        // Positive values add nothing but still make the field count as present: -4 and 1 give -4,
        // and a lone 1 gives 0.
        r.RUNOFF += std::min(v, 0.0f);
    });
    return true;
}

bool KORVEL_GETSALT(const float* VALUES, int NTARGET, const int* XCHIDX, const int* XCHOFF, float NODATA, int KIND) {
    if (KIND < 1 || KIND > 3) return false;
    // Only KIND 1 starts its field anew. KIND 3 adds to the same load, so it has to come after
    // KIND 1 or its share is lost: 0.25 with KIND 1 gives 250, and 10 with KIND 3 then makes 260.
    // KIND 2 adds to the separate flux field.
    if (KIND == 1) reset_field(&KVLSWREC::SALTLOAD);
    float KVLSWREC::*field = KIND == 2 ? &KVLSWREC::SALTFLUX : &KVLSWREC::SALTLOAD;
    const float factor = KIND == 1 ? 1000.0f : 1.0f;
    each_source(VALUES, NTARGET, XCHIDX, XCHOFF, NODATA, [&](KVLSWREC& r, float v) {
        zero_if_missing(r.*field);
        r.*field += factor * v;
    });
    return true;
}
