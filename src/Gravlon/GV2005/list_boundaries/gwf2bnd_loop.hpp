#pragma once
// The formulate loop and the budget loop of every boundary list package.
//
// A package hands in its list and a term: a small struct over its own data
// that says, for one entry on an active cell, what it adds to the cell
// equation and what rate it exchanges with the aquifer. The loops own the
// rest: the active-cell test, the subsystems, the listing of rates, the
// three ways of saving cell-by-cell flows (list, full array, compact), the
// stored rates and the budget-table entry. The term is a template argument,
// so an entry costs no virtual call.
//
// A term has
//     Coef coef(int l, double h) const;    // formulate: HCOEF -= hcof, RSIDE -= rhs
//     double rate(int l, double h) const;  // budget: rate into the aquifer
// where h is the head of the entry's cell, and where the package needs them
//     bool out_of_service(int l) const;    // entry left out of both loops; its stored rate becomes 0
//     static constexpr bool kOutflowOnly = true;  // every rate counts as outflow (drains)
//     bool receiver(int l, Cell& c) const;        // a second cell takes a share of the flow
//     bool returned_rhs(int l, double h, float& rhs) const;  // its term (false: none this iteration)
//     float returned_rate(int l, double h) const;            // its rate, stored before the entry's rate
// With variable density a term's coef gives mass rates and it has
//     Flow flow(int l, double h) const;   // budget: volume and mass rate into the aquifer
// in place of rate: the budget table takes the mass, the printed rates, the
// cell-by-cell records and the stored rates the volume.
// A receiver takes part only while its cell is active. A rate that rounds
// to 0 or more in single precision is inflow, any other outflow; the sums
// take the unrounded double. The general-head package (gwf2ghb7.cpp) is the
// smallest complete user.
#include <concepts>
#include <span>
#include <string>
#include <string_view>

#include "gwf2bas7zor.hpp"
#include "gwf2bnd_list.hpp"
#include "vesk_array.hpp"

namespace bnd {

struct Cell {
    int k = 0;
    int i = 0;
    int j = 0;
};

// The cell of entry l (values 1-3: layer, row, column).
inline Cell cell_of(const vesk::Array<float, 2>& list, int l) {
    return {cell_index(list(1, l)), cell_index(list(2, l)), cell_index(list(3, l))};
}

// What an entry subtracts from its cell's coefficients.
struct Coef {
    float hcof = 0.0f;
    float rhs = 0.0f;
};

template <class T>
concept HasOutOfService = requires(const T& t, int l) {
    { t.out_of_service(l) } -> std::convertible_to<bool>;
};

// A rate in both of its forms: the volume that moves and its mass.
struct Flow {
    double volume = 0.0;
    double mass = 0.0;
};

template <class T>
concept HasDensity = requires(const T& t, int l, double h) {
    { t.flow(l, h) } -> std::same_as<Flow>;
};

template <class T>
concept HasReceiver = requires(const T& t, int l, double h, Cell& c, float& f) {
    { t.receiver(l, c) } -> std::convertible_to<bool>;
    { t.returned_rhs(l, h, f) } -> std::convertible_to<bool>;
    { t.returned_rate(l, h) } -> std::convertible_to<float>;
};

template <class T>
constexpr bool outflow_only() {
    if constexpr (requires { T::kOutflowOnly; }) {
        return T::kOutflowOnly;
    } else {
        return false;
    }
}

// Terms whose entries are not rows of a single-precision list (the exchange
// elements of the data-exchange package) name their cells themselves:
//     Cell cell(int l) const;
template <class T>
concept HasOwnCells = requires(const T& t, int l) {
    { t.cell(l) } -> std::same_as<Cell>;
};

// Such a term may also hold each entry's cell as an offset from 0 into the
// grid's (NUMCOL,NUMROW,NLAY) arrays, for the formulate loop:
//     vesk::index_t offset(int l) const;
template <class T>
concept HasCellOffsets = requires(const T& t, int l) {
    { t.offset(l) } -> std::same_as<vesk::index_t>;
};

// Whether one of the first n entries of a list lies on cell (k, i, j): what
// the listing of the cells the solver eliminates asks of a list package (it
// runs for those few cells only, so it may search the list).
inline bool lists_cell(const vesk::Array<float, 2>& list, int n, int k, int i, int j) {
    for (int l = 1; l <= n; ++l) {
        if (static_cast<int>(list(1, l)) == k && static_cast<int>(list(2, l)) == i &&
            static_cast<int>(list(3, l)) == j) {
            return true;
        }
    }
    return false;
}

// The value of a grid cell array at cell c, or at the offset o of a cell.
template <class A>
auto& at_cell(A& a, const Cell& c) {
    return a(c.j, c.i, c.k);
}
template <class A>
auto& at_cell(A& a, vesk::index_t o) {
    return a.data()[o];
}

// The column of a list whose auxiliary variable is name, with variable
// density: the last of the first five auxiliary names that matches, 0 when
// none does. firstaux is the column of the first auxiliary value.
int density_column(std::span<const std::string> auxnames, int naux, std::string_view name, int firstaux);

// Stops the run when an entry of a density column holds a density not above
// 0 (the volume of its water would divide by it), naming the package's file
// (unit) and the entry.
void check_densities(const vesk::Array<float, 2>& list, int nact, int column, int unit, std::string_view name);

// Adds the terms of entries 1 to nact to the cell equations; where(l) gives
// the cell of entry l, or its offset.
template <class Term, class Where>
void formulate_entries(GLOBAL::GLOBAL_DATA& G, int nact, const Term& term, const Where& where) {
    // The grid arrays' views, taken once: read through G, an entry that
    // skips its cell's arrays would leave their addresses to be read again
    // by the next.
    const auto ibound = G.IBOUND.view();
    const auto hnew = G.HNEW.view();
    const auto hcoef = G.HCOEF.view();
    const auto rside = G.RSIDE.view();
    for (int l = 1; l <= nact; ++l) {
        if constexpr (HasOutOfService<Term>) {
            if (term.out_of_service(l)) continue;
        }
        const auto c = where(l);
        if (at_cell(ibound, c) <= 0) continue;
        const double h = at_cell(hnew, c);
        const Coef t = term.coef(l, h);
        at_cell(hcoef, c) -= t.hcof;
        at_cell(rside, c) -= t.rhs;
        if constexpr (HasReceiver<Term>) {
            Cell rc;
            float rhs = 0.0f;
            if (term.receiver(l, rc) && term.returned_rhs(l, h, rhs) && ibound(rc.j, rc.i, rc.k) > 0) {
                rside(rc.j, rc.i, rc.k) -= rhs;
            }
        }
    }
}

// Adds the terms of list entries 1 to nact to the cell equations.
template <class Term>
void formulate(GLOBAL::GLOBAL_DATA& G, const vesk::Array<float, 2>& list, int nact, const Term& term) {
    formulate_entries(G, nact, term, [&list](int l) { return cell_of(list, l); });
}

// The same for a term that names its cells.
template <HasOwnCells Term>
void formulate(GLOBAL::GLOBAL_DATA& G, int nact, const Term& term) {
    if constexpr (HasCellOffsets<Term>) {
        formulate_entries(G, nact, term, [&term](int l) { return term.offset(l); });
    } else {
        formulate_entries(G, nact, term, [&term](int l) { return term.cell(l); });
    }
}

// Subsystems of a list: subsystem s covers slots index(s,1) to index(s,2);
// (0,0) is a subsystem without entries.
struct Subsystems {
    int count = 0;
    const vesk::Array<int, 2>* index = nullptr;  // (count,2)
    const vesk::Array<int, 1>* ids = nullptr;    // (count) number of each subsystem
    // Labels of the cell-by-cell records: the prefix and the subsystem's
    // number; without a prefix every subsystem takes the budget label.
    std::string_view prefix;
};

// The words of a package's budget.
struct BudgetWords {
    std::string_view label;      // budget-table entry and heading of the printed rates (16 characters)
    std::string_view word;       // the entry's name in a printed rate ("REACH")
    std::string_view rate_text;  // text before a printed rate ("   RATE ")
    const char* user;            // routine that holds the cell terms
};

// A package's list as its budget sees it.
struct ListState {
    vesk::Array<float, 2>& list;
    int ibud;   // cell-by-cell flag of the package
    int ncol;   // values per entry; the last one receives the rate
    int nact;   // active entries
    std::span<const std::string> auxnames;
    int naux;      // auxiliary names of the package
    int firstaux;  // value of the first auxiliary value
};

// The parts of a budget call that do not depend on the term.
class BudgetRun {
public:
    BudgetRun(GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B, const BudgetWords& words,
              const ListState& state, const Subsystems* subsystems, int kstp, int kper);

    bool listing() const { return mode_ == Save::List; }
    bool full() const { return mode_ == Save::Full; }
    bool compact() const { return mode_ == Save::Compact; }

    // Label of subsystem s.
    std::string subsystem_label(int s) const;
    const std::string& label() const { return label_; }
    // Clears the cell terms of a record. They are gathered only where the
    // full record is saved: only that record reads them, and a whole-grid
    // pass for a list of a few cells would cost more than the list.
    void clear_cells();
    // The compact header of a record of n entries.
    void header(const std::string& label, int n);
    // The full record, when full records are saved.
    void save_full(const std::string& label);
    // The budget-table entry of the call.
    void finish();

    void add(float q, double qd) {
        if (q >= 0.0f) {
            ratin_ += qd;
        } else {
            ratout_ -= qd;
        }
    }
    void add_out(double qd) { ratout_ -= qd; }
    void add_in(double qd) { ratin_ += qd; }
    void to_cells(const Cell& c, float q) {
        if (full()) (*cells_)(c.j, c.i, c.k) += static_cast<double>(q);
    }

    void print_rate(int l, const Cell& c, float q);
    void print_return(int l, const Cell& c, float r);
    void record(const Cell& c, float q, int l);

    GLOBAL::GLOBAL_DATA& grid() const { return G_; }

private:
    GLOBAL::GLOBAL_DATA& G_;
    GWFBASMODULE::GWFBASMODULE_DATA& B_;
    const BudgetWords& words_;
    const ListState& state_;
    const Subsystems* subsystems_;
    std::string label_;
    int kstp_;
    int kper_;
    Save mode_;
    int naux_saved_;
    GLOBAL::CellLease cells_;
    double ratin_ = 0.0;
    double ratout_ = 0.0;
    bool rate_heading_ = false;
};

// Number of compact records of slots first to last.
template <class Term>
int record_count(const GLOBAL::GLOBAL_DATA& G, const Term& term, int first, int last) {
    if constexpr (HasOutOfService<Term> || HasReceiver<Term>) {
        int n = 0;
        for (int l = first; l <= last; ++l) {
            if constexpr (HasOutOfService<Term>) {
                if (term.out_of_service(l)) continue;
            }
            ++n;
            if constexpr (HasReceiver<Term>) {
                Cell rc;
                if (term.receiver(l, rc) && G.IBOUND(rc.j, rc.i, rc.k) > 0) ++n;
            }
        }
        return n;
    } else {
        return last >= first ? last - first + 1 : 0;
    }
}

// Rates of slots first to last: summed, printed, gathered, written and stored.
template <class Term>
void budget_entries(BudgetRun& run, const ListState& state, const Term& term, int first, int last) {
    const GLOBAL::GLOBAL_DATA& G = run.grid();
    vesk::Array<float, 2>& list = state.list;
    for (int l = first; l <= last; ++l) {
        if constexpr (HasOutOfService<Term>) {
            if (term.out_of_service(l)) {
                // An entry out of service takes no water: its stored rate
                // must not keep the value of an earlier budget.
                list(state.ncol, l) = 0.0f;
                continue;
            }
        }
        const Cell c = cell_of(list, l);
        Cell rc;
        bool rec = false;
        if constexpr (HasReceiver<Term>) rec = term.receiver(l, rc) && G.IBOUND(rc.j, rc.i, rc.k) > 0;
        float q = 0.0f;
        float r = 0.0f;
        if (G.IBOUND(c.j, c.i, c.k) > 0) {
            const double h = G.HNEW(c.j, c.i, c.k);
            double qd = 0.0;
            double md = 0.0;
            if constexpr (HasDensity<Term>) {
                const Flow f = term.flow(l, h);
                qd = f.volume;
                md = f.mass;
            } else {
                qd = term.rate(l, h);
                md = qd;
            }
            q = static_cast<float>(qd);
            // Entries on overlap cells count in their owner's budget.
            if (G.own(c.j, c.i)) {
                if constexpr (outflow_only<Term>()) {
                    run.add_out(md);
                } else {
                    run.add(static_cast<float>(md), md);
                }
            }
            if constexpr (HasReceiver<Term>) {
                if (rec) {
                    r = term.returned_rate(l, h);
                    if (G.own(rc.j, rc.i)) run.add_in(static_cast<double>(r));
                }
            }
            if (run.listing()) {
                run.print_rate(l, c, q);
                if (rec) run.print_return(l, rc, r);
            }
            run.to_cells(c, q);
            if (rec) run.to_cells(rc, r);
        }
        if (run.compact()) {
            run.record(c, q, l);
            if (rec) run.record(rc, r, l);
        }
        if constexpr (HasReceiver<Term>) list(state.ncol - 1, l) = r;
        list(state.ncol, l) = q;
    }
}

// The budget of a list package for one time step. Without subsystems the
// list is one record whose compact header is written even without entries
// and whose full array only with entries.
template <class Term>
void budget(GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B, const BudgetWords& words,
            const ListState& state, const Term& term, int kstp, int kper, const Subsystems* subsystems = nullptr) {
    BudgetRun run(G, B, words, state, subsystems, kstp, kper);
    if (subsystems == nullptr) {
        run.clear_cells();
        if (run.compact()) run.header(run.label(), record_count(G, term, 1, state.nact));
        budget_entries(run, state, term, 1, state.nact);
        if (state.nact > 0) run.save_full(run.label());
    } else if (state.nact > 0) {
        for (int ks = 1; ks <= subsystems->count; ++ks) {
            run.clear_cells();
            const std::string label = run.subsystem_label(ks);
            const int first = (*subsystems->index)(ks, 1);
            const int last = (*subsystems->index)(ks, 2);
            if (first != 0 || last != 0) {
                if (run.compact()) run.header(label, record_count(G, term, first, last));
                budget_entries(run, state, term, first, last);
            }
            run.save_full(label);
        }
    }
    run.finish();
}

// Sums and cell array of budget_cells. The array is gathered only when the
// budget saves it (ibud above 0 and a time step that saves budgets): nothing
// else reads it, and clearing a whole grid for a list of a few cells would
// cost more than the list.
class CellArrayBudget {
public:
    CellArrayBudget(GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B, int ibud, const char* user);
    void add(const Cell& c, double q) {
        if (saved_) (*cells_)(c.j, c.i, c.k) += q;
        if (G_.own(c.j, c.i)) sum(q);
    }
    // q at the cell of offset o, whose ownership own gives.
    void add(vesk::index_t o, double q, bool own) {
        if (saved_) cells_->data()[o] += q;
        if (own) sum(q);
    }
    // Whether this process owns every cell of its grid (a serial run): then
    // no entry's cell needs to be asked.
    bool owns_grid() const {
        return G_.OWNC1 <= 1 && G_.OWNC2 >= G_.NUMCOL && G_.OWNR1 <= 1 && G_.OWNR2 >= G_.NUMROW;
    }
    void finish(std::string_view label, int kstp, int kper);

private:
    void sum(double q) {
        if (q < 0.0) {
            ratout_ -= q;
        } else {
            ratin_ += q;
        }
    }

    GLOBAL::GLOBAL_DATA& G_;
    GWFBASMODULE::GWFBASMODULE_DATA& B_;
    GLOBAL::CellLease cells_;
    int ibud_;
    bool saved_;
    double ratin_ = 0.0;
    double ratout_ = 0.0;
};

// The budget of a term that names its cells and saves its flows only as a
// full cell array: the rates of entries 1 to n on active cells are summed
// into the budget entry and gathered per cell; the array is saved on unit
// ibud when ibud is above 0 and the time step saves budgets (whatever their
// form), even without entries. Nothing is listed.
template <HasOwnCells Term>
void budget_cells(GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B, std::string_view label, int ibud,
                  int n, const Term& term, int kstp, int kper, const char* user) {
    CellArrayBudget run(G, B, ibud, user);
    const bool whole = run.owns_grid();
    for (int l = 1; l <= n; ++l) {
        if constexpr (HasOutOfService<Term>) {
            if (term.out_of_service(l)) continue;
        }
        if constexpr (HasCellOffsets<Term>) {
            const vesk::index_t o = term.offset(l);
            if (at_cell(G.IBOUND, o) <= 0) continue;
            const double q = term.rate(l, at_cell(G.HNEW, o));
            run.add(o, q, whole || [&] {
                const Cell c = term.cell(l);
                return G.own(c.j, c.i);
            }());
        } else {
            const Cell c = term.cell(l);
            if (G.IBOUND(c.j, c.i, c.k) <= 0) continue;
            run.add(c, term.rate(l, G.HNEW(c.j, c.i, c.k)));
        }
    }
    run.finish(label, kstp, kper);
}

}  // namespace bnd
