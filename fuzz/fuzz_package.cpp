// One package file of a model replaced by the fuzzer's bytes, read again
// and again in one process that set the model up once. Each target is this
// file built with the definitions of the whole-model targets (VESK_FUZZ_MODEL,
// VESK_FUZZ_FILE, VESK_FUZZ_ARGS) and VESK_FUZZ_ROW, the name-file key of the
// package-table row whose entries read the file (HUF2 for the files the
// hydrogeologic-unit package reads itself). VESK_FUZZ_FROM names an earlier
// row whose period input checks the damaged package's data (the streams of a
// lake file): the inputs are read again from that row on. VESK_FUZZ_OBSERVE
// adds the rows' end-of-step output, which writes what their input selected.
// VESK_FUZZ_LINK marks the transport link input, which the flow model reads
// after the first step's budgets.
//
// The program runs through the driver up to the first flow step, once its
// period input has been read; there, inside the driver's read observer,
// libFuzzer's loop starts. Every input then goes through what a run does
// with the file: the rows from the damaged one to the end of the table are
// set up again with their allocate-and-read entries (the damaged file
// reopened on its unit as the name file opened it, the other rows' files
// from their start), and their period-read and advance entries of the
// first step follow. Afterwards the rows are released and everything they
// may have changed outside their own records is put back as the set-up
// left it: the grid's arrays, the budget table, the parameter tables, the
// water link, the run state, the position of every unit that was open (so
// the listing does not grow), and the units and files the input opened.
// A stop of the program is an ordinary outcome; a crash, a sanitizer
// report or memory beyond the fuzzer's limit is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "driver.hpp"
#include "fio_input_place.hpp"
#include "fio_units.hpp"
#include "fuzz_model_frame.hpp"
#include "fuzz_support.hpp"
#include "gv2005_comp.hpp"
#include "gv2005_packages.hpp"
#include "gwf2bas7.hpp"
#include "lmt7.hpp"
#include "osd.hpp"
#include "vesk_clock.hpp"
#include "vesk_main_guard.hpp"
#include "vesk_stop.hpp"

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*cb)(const std::uint8_t* data, std::size_t size));

namespace {

namespace fs = std::filesystem;
using gv2005_comp::PackageRow;
using gv2005_comp::Phase;
using gv2005_comp::PhaseCall;
using gv2005_comp::PhaseEntry;

// The grid arrays a package's set-up may change (cell status, heads and
// conductances of the unit flow, the slots of packages that switch
// themselves off). They are put back into their own storage, since other
// records keep pointers to them.
#define VESK_GLOBAL_ARRAYS(X)                                                                                         \
    X(IPKUNIT) X(HNEW) X(LAYBOT) X(ICBDLAY) X(LAYTHD) X(LAYSHD) X(PERLEN) X(PERDATE) X(NTSTEP) X(TSMULT) X(ISSPER)     \
    X(DELR) X(DELC) X(ZBOT) X(HPREV) X(IBOUND) X(CONDR) X(CONDC) X(TCELL) X(CONDV) X(HCOEF) X(RSIDE) X(BUFCEL) X(STRT) \
    X(IVHEAD) X(hrefdd_own)
#define VESK_GLOBAL_SCALARS(X)                                                                                        \
    X(NUMCOL) X(NUMROW) X(NLAY) X(NPER) X(NUMBOT) X(NUMCBD) X(ITMUNI) X(LENCODE) X(ICROSS) X(ISIMTYP) X(IBASUN)       \
    X(IFREE) X(NCELLS) X(IOUT) X(MXITER) X(OWNC1) X(OWNC2) X(OWNR1) X(OWNR2)

struct GlobalCopy {
#define VESK_MEMBER(m) std::remove_reference_t<decltype(std::declval<GLOBAL::GLOBAL_DATA&>().m)> m;
    VESK_GLOBAL_ARRAYS(VESK_MEMBER)
    VESK_GLOBAL_SCALARS(VESK_MEMBER)
#undef VESK_MEMBER
};

template <class A>
void put_back(A& into, const A& from) {
    if (into.allocated() && from.allocated() && into.size() == from.size()) {
        bool same = true;
        for (int d = 1; d <= A::rank; ++d) same = same && into.lbound(d) == from.lbound(d) && into.ubound(d) == from.ubound(d);
        if (same) {
            if constexpr (std::is_trivially_copyable_v<typename A::value_type>) {
                std::copy(from.begin(), from.end(), into.begin());
            } else {
                // Texts: most stay as they were, and a comparison costs less
                // than a copy.
                auto to = into.begin();
                for (auto v = from.begin(); v != from.end(); ++v, ++to) {
                    if (!(*to == *v)) *to = *v;
                }
            }
            return;
        }
    }
    into = from;
}

GlobalCopy copy_of(const GLOBAL::GLOBAL_DATA& G) {
    GlobalCopy c;
#define VESK_TAKE(m) c.m = G.m;
    VESK_GLOBAL_ARRAYS(VESK_TAKE)
    VESK_GLOBAL_SCALARS(VESK_TAKE)
#undef VESK_TAKE
    return c;
}

void put_back(GLOBAL::GLOBAL_DATA& G, const GlobalCopy& c) {
#define VESK_PUT_ARRAY(m) put_back(G.m, c.m);
#define VESK_PUT_SCALAR(m) G.m = c.m;
    VESK_GLOBAL_ARRAYS(VESK_PUT_ARRAY)
    VESK_GLOBAL_SCALARS(VESK_PUT_SCALAR)
#undef VESK_PUT_ARRAY
#undef VESK_PUT_SCALAR
}

// The parameter tables and the budget table, put back member by member
// into their own storage: a copy of the whole record would allocate every
// table again for every input.
#define VESK_PARAM_ARRAYS(X) X(PVALUE) X(IPACTV) X(IPLIST) X(ICLSTR) X(IZONES) X(RMULTS) X(ZONNMS) X(MLTNMS)
#define VESK_PARAM_SCALARS(X) X(NCLUSED) X(NPARDEF) X(INSTNXT) X(NMULT) X(NZONE) X(NPVAL)

// Texts 1..n of a table of names that keeps its size.
void put_back_names(vesk::Array<std::string, 1>& into, const vesk::Array<std::string, 1>& from, int n) {
    if (into.size() != from.size() || into.lbound(1) != from.lbound(1)) {
        into = from;
        return;
    }
    const int last = std::min<int>(n, static_cast<int>(from.ubound(1)));
    for (int i = static_cast<int>(from.lbound(1)); i <= last; ++i) {
        if (into(i) != from(i)) into(i) = from(i);
    }
}

void put_back(PARAMMODULE::PARAMMODULE_DATA& P, const PARAMMODULE::PARAMMODULE_DATA& c) {
    // Names are looked up among the parameters defined (1..NPARDEF), and an
    // instance's name is written before any lookup reads it: only the names
    // up to the larger count can differ from the set-up's.
    put_back_names(P.PNAME, c.PNAME, std::max(P.NPARDEF, c.NPARDEF));
    put_back_names(P.PTYPE, c.PTYPE, std::max(P.NPARDEF, c.NPARDEF));
    put_back_names(P.INSTNM, c.INSTNM, std::max(P.INSTNXT, c.INSTNXT));
#define VESK_PUT_ARRAY(m) put_back(P.m, c.m);
#define VESK_PUT_SCALAR(m) P.m = c.m;
    VESK_PARAM_ARRAYS(VESK_PUT_ARRAY)
    VESK_PARAM_SCALARS(VESK_PUT_SCALAR)
#undef VESK_PUT_ARRAY
#undef VESK_PUT_SCALAR
}

#define VESK_BAS_ARRAYS(X) X(IOFLG) X(BUDVAL) X(BUDNAM)
#define VESK_BAS_SCALARS(X)                                                                                           \
    X(NBUDENT) X(IHPRFM) X(IHSVUN) X(IDPRFM) X(IDSVUN) X(IBSVUN) X(LHSVLB) X(LDSVLB) X(LBSVLB) X(IPRBUD) X(ICBCFL)     \
    X(IHDOUT) X(ISVAUX) X(IBUDOPT) X(IPRTIME) X(KPEROC) X(KSTPOC) X(ICHTOCH) X(IDDRST) X(IDDRNEW) X(DELT) X(TPERIOD)  \
    X(TOTIM) X(HNOFLO) X(HDRYC) X(STOPERR) X(KPER) X(TIMEVAL) X(CHSVFM) X(CDSVFM) X(CBSVFM)

void put_back(GWFBASMODULE::GWFBASMODULE_DATA& B, const GWFBASMODULE::GWFBASMODULE_DATA& c) {
#define VESK_PUT_ARRAY(m) put_back(B.m, c.m);
#define VESK_PUT_SCALAR(m) B.m = c.m;
    VESK_BAS_ARRAYS(VESK_PUT_ARRAY)
    VESK_BAS_SCALARS(VESK_PUT_SCALAR)
#undef VESK_PUT_ARRAY
#undef VESK_PUT_SCALAR
}

// A unit that was open when the model was set up: how it was opened and
// where it stood.
struct OpenUnit {
    int number = 0;
    std::string name;
    fio::OpenSpec spec;
    std::int64_t pos = 0;
};

fio::OpenSpec spec_of(const fio::Unit& u) {
    fio::OpenSpec s;
    s.status = u.status() == fio::Status::Old || u.action() == fio::Action::Read ? fio::Status::Old
                                                                                 : fio::Status::Unknown;
    s.form = u.form();
    s.access = u.access();
    s.action = u.action();
    s.recl = u.recl();
    s.carriage = u.carriage();
    return s;
}

struct SetUp {
    std::vector<const PackageRow*> rows;     // read again, table order
    std::vector<const PackageRow*> period;   // their period-read order
    std::vector<const PackageRow*> advance;  // their advance order
    std::vector<const PackageRow*> observe;
    std::vector<int> rewound;                // units of the other files they read
    OpenUnit damaged;                        // the unit of the damaged file
    std::vector<OpenUnit> units;
    std::set<std::string> files;             // every file of the scratch folder
    GlobalCopy global;
    std::unique_ptr<GWFBASMODULE::GWFBASMODULE_DATA> bas;
    std::unique_ptr<PARAMMODULE::PARAMMODULE_DATA> param;
    water_link::WaterLink water;
    M_GV2005_MAIN::RunState run;
};

SetUp& setup() {
    static SetUp s;
    return s;
}

PhaseCall current_call() {
    SGWF2INS1PNT(1);
    SGWF2BAS7PNT(1);
    return {1, *M_GV2005_MAIN::g, *GLOBAL::g};
}

[[maybe_unused]] bool active(const PackageRow& r, const GLOBAL::GLOBAL_DATA& G) {
    return r.always || (r.slot > 0 && G.IPKUNIT(r.slot) > 0);
}

std::string absolute_name(const std::string& name) { return fs::absolute(name).lexically_normal().string(); }

[[maybe_unused]] std::vector<const PackageRow*> in_order(Phase phase, const std::vector<const PackageRow*>& rows) {
    std::vector<const PackageRow*> o;
    for (const PackageRow* r : gv2005_comp::phase_order(phase)) {
        if (std::find(rows.begin(), rows.end(), r) != rows.end()) o.push_back(r);
    }
    return o;
}

// How many of the rows read again have finished their allocate-and-read
// entry: only those are released (a record that a stop left half filled is
// replaced by the next set-up, as the program never releases it either).
std::size_t allocated_rows = 0;

void run_entries(Phase phase, const std::vector<const PackageRow*>& rows, const PhaseCall& c) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const PackageRow* r = rows[k];
        PhaseEntry e = nullptr;
        switch (phase) {
            case Phase::AllocateRead: e = r->allocate_read; break;
            case Phase::PeriodRead: e = r->period_read; break;
            case Phase::Advance: e = r->advance; break;
            case Phase::Observe: e = r->observe; break;
            case Phase::Release: e = r->release; break;
            default: break;
        }
        // A package may switch itself off in an earlier entry.
        const bool on = r->slot == 0 || r->always || c.G.IPKUNIT(r->slot) > 0;
        if (on && e != nullptr) e(c);
        if (phase == Phase::AllocateRead) allocated_rows = k + 1;
    }
}

// Releases the rows read again and puts back what the set-up left.
void restore() {
    SetUp& s = setup();
    {
        const PhaseCall c = current_call();
        for (std::size_t k = std::min(allocated_rows, s.rows.size()); k-- > 0;) {
            const PackageRow* r = s.rows[k];
            // A package that switched itself off is not released.
            if (r->release == nullptr || (r->slot != 0 && !r->always && c.G.IPKUNIT(r->slot) <= 0)) continue;
            try {
                r->release(c);
            } catch (const vesk::VeskStop&) {
            }
        }
        allocated_rows = 0;
        put_back(c.G, s.global);
        put_back(*GWFBASMODULE::g, *s.bas);
        put_back(*PARAMMODULE::g, *s.param);
        c.water = s.water;
        c.S = s.run;
    }
    // Units the input opened are closed, and files it made are removed.
    for (int n : fio::open_units()) {
        fio::Unit* u = fio::find_unit(n);
        if (u == nullptr || u->is_console()) continue;
        const bool known = std::any_of(s.units.begin(), s.units.end(),
                                       [&](const OpenUnit& o) { return o.number == n && o.name == u->name(); });
        if (known) continue;
        const std::string name = u->name();
        fio::close(n);
        std::error_code ec;
        if (s.files.count(absolute_name(name)) == 0) fs::remove(name, ec);
    }
    for (const OpenUnit& o : s.units) {
        fio::Unit* u = fio::find_unit(o.number);
        if (u == nullptr || u->name() != o.name) {
            if (fio::open(o.number, o.name, o.spec) != 0) std::abort();
            u = fio::find_unit(o.number);
        }
        if (u->seek(o.pos) != 0) std::abort();
    }
    fio::forget_input_place();
}

void take_setup() {
    SetUp& s = setup();
    PhaseCall c = current_call();
    const GLOBAL::GLOBAL_DATA& G = c.G;
    const std::string damaged = absolute_name(VESK_FUZZ_FILE);
#ifndef VESK_FUZZ_LINK
    const char* from = VESK_FUZZ_FROM;
    bool on = false;
    for (const PackageRow& r : gv2005_comp::package_table()) {
        if (std::strcmp(r.key, from) == 0) on = true;
        // The solvers, which follow most packages in the table, read none
        // of their data: they keep their set-up.
        const bool solver = r.solve != nullptr && std::strcmp(r.key, from) != 0;
        if (on && active(r, G) && !solver) s.rows.push_back(&r);
    }
    if (s.rows.empty()) std::abort();
    s.period = in_order(Phase::PeriodRead, s.rows);
    s.advance = in_order(Phase::Advance, s.rows);
#ifdef VESK_FUZZ_OBSERVE
    s.observe = in_order(Phase::Observe, s.rows);
#endif
    // The files the rows read: their own, and those of the rows without
    // entries that their package reads itself.
    for (const PackageRow& r : gv2005_comp::package_table()) {
        if (r.slot <= 0 || G.IPKUNIT(r.slot) <= 0) continue;
        const bool own = std::find(s.rows.begin(), s.rows.end(), &r) != s.rows.end();
        const bool read_by = r.allocate_read == nullptr && r.source != nullptr &&
                             std::any_of(s.rows.begin(), s.rows.end(), [&](const PackageRow* p) {
                                 return p->source != nullptr && std::strcmp(p->source, r.source) == 0;
                             });
        if (own || read_by) s.rewound.push_back(G.IPKUNIT(r.slot));
    }
#endif
    // The set-up state of the rows' files is their state before any of them
    // was read: release them first.
    {
        std::vector<const PackageRow*> release(s.rows.rbegin(), s.rows.rend());
        run_entries(Phase::Release, release, c);
    }
    for (int n : fio::open_units()) {
        fio::Unit* u = fio::find_unit(n);
        if (u == nullptr || u->is_console()) continue;
        OpenUnit o{n, u->name(), spec_of(*u), u->tell()};
        if (absolute_name(u->name()) == damaged) {
            s.damaged = o;
            continue;
        }
        s.units.push_back(o);
    }
    if (s.damaged.number == 0) std::abort();
    s.rewound.erase(std::remove(s.rewound.begin(), s.rewound.end(), s.damaged.number), s.rewound.end());
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(fs::current_path(), ec)) {
        if (e.is_regular_file()) s.files.insert(e.path().lexically_normal().string());
    }
    s.global = copy_of(G);
    s.bas = std::make_unique<GWFBASMODULE::GWFBASMODULE_DATA>(*GWFBASMODULE::g);
#ifdef VESK_FUZZ_LINK
    s.param = std::make_unique<PARAMMODULE::PARAMMODULE_DATA>(*PARAMMODULE::g);
#endif
    if (!s.param) std::abort();
    s.water = c.water;
    s.run = c.S;
}

// The parameter tables as they were before the first row read again set
// itself up: what its file defines there must not outlive the file.
void before_allocate(const PackageRow& row, const PhaseCall&) {
    SetUp& s = setup();
    if (s.param || std::strcmp(row.key, VESK_FUZZ_FROM) != 0) return;
    s.param = std::make_unique<PARAMMODULE::PARAMMODULE_DATA>(*PARAMMODULE::g);
}

int one_input(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    if (!fuzz::stays_inside(text)) return 0;
    SetUp& s = setup();
    fio::close(s.damaged.number);
    fuzz::write_file(s.damaged.name, text);
    if (fio::open(s.damaged.number, s.damaged.name, s.damaged.spec) != 0) std::abort();
    for (int n : s.rewound) {
        if (fio::Unit* u = fio::find_unit(n)) u->rewind();
    }
    try {
        const PhaseCall c = current_call();
#ifdef VESK_FUZZ_LINK
        lmt7::forget_input(1);
        static const std::array<std::string, 100> keys = gv2005_comp::package_keys();
        LMT7BAS7(M_GV2005_MAIN::INAMUN, keys, c.S.LNKSTDY, c.S.LNKUNIT, c.S.LNKFMT, 1);
        if (c.S.LNKUNIT > 0) gv2005_comp::run_phase(Phase::LinkOutput, c);
#else
        allocated_rows = 0;
        run_entries(Phase::AllocateRead, s.rows, c);
        run_entries(Phase::PeriodRead, s.period, c);
        run_entries(Phase::Advance, s.advance, c);
        run_entries(Phase::Observe, s.observe, c);
#endif
    } catch (const vesk::VeskStop&) {
    } catch (const std::bad_alloc&) {
        // The program's stop for a model larger than the machine.
    }
    restore();
    return 0;
}

std::vector<std::string> command_line() {
    std::vector<std::string> args{"veskflux"};
    std::istringstream words(VESK_FUZZ_ARGS);
    for (std::string w; words >> w;) args.push_back(w);
    return args;
}

}  // namespace

// The records of the rows stay allocated from one input to the next (no
// leak check); a smaller quarantine of freed blocks lets the rows' tables,
// allocated again for every input, reuse memory instead of touching new
// pages each time. A package's counts size its arrays (the waves of the
// unsaturated zone, the cells of a list), so it runs on a machine of the
// fuzzer's size.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:malloc_context_size=2:quarantine_size_mb=32:" VESK_FUZZ_MACHINE_OPTIONS;
}

int main(int argc, char** argv) {
    // With -jobs this process only starts the fuzzing processes (each with
    // this command line less the option) and collects their logs in the
    // folder it was started in: it sets no model up.
    for (int a = 1; a < argc; ++a) {
        if (std::strncmp(argv[a], "-jobs=", 6) == 0 && std::atoi(argv[a] + 6) > 0) {
            return LLVMFuzzerRunDriver(&argc, &argv, one_input);
        }
    }
    fuzz::enter_scratch();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(VESK_FUZZ_MODEL, ec))
        fs::copy(e.path(), e.path().filename(), fs::copy_options::overwrite_existing | fs::copy_options::recursive, ec);
    vesk::set_clock(std::make_unique<fuzz::NoWaitClock>());
    gv2005_comp::set_allocate_observer(before_allocate);
    bool looped = false;
    driver::set_read_observer([&](int step) {
        if (step < 1) return;
        looped = true;
        take_setup();
        // The set-up's rows are released already; this puts back the
        // tables as they were before the rows defined their parameters.
        restore();
        LLVMFuzzerRunDriver(&argc, &argv, one_input);
        throw vesk::VeskStop(0, "");
    });
    OSD_SET_ARGS(command_line());
    (void)vesk_run_guarded([] { return DRIVER(); });
    // The model's own run must reach its first step: a template that stops
    // before it fuzzes nothing.
    if (!looped) {
        std::fprintf(stderr, "the model %s stopped before its first step\n", VESK_FUZZ_MODEL);
        return 1;
    }
    return 0;
}
