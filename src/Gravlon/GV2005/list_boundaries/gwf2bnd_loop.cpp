// The parts of the list packages' budget that do not depend on a package's
// term: saving mode, labels, headers, printed rates, records and the
// budget-table entry.
#include "gwf2bnd_loop.hpp"

#include "gwf2bas7_out.hpp"
#include "listing_out.hpp"
#include "utl7.hpp"

#include <algorithm>

#include "cfn_string.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "vesk_stop.hpp"

namespace bnd {

int density_column(std::span<const std::string> auxnames, int naux, std::string_view name, int firstaux) {
    int col = 0;
    // The smallest of the three limits keeps a - 1 inside auxnames even when naux is larger than
    // the span.
    const int n = std::min<int>({naux, 5, static_cast<int>(auxnames.size())});
    for (int a = 1; a <= n; ++a) {
        std::string_view nm = auxnames[static_cast<std::size_t>(a - 1)];
        while (!nm.empty() && nm.back() == ' ') nm.remove_suffix(1);
        // Only the list's own name is upper-cased, so the caller must pass name in capitals and
        // without trailing blanks. The loop runs on after a match, which lets a later duplicate
        // win: with firstaux 5, matches at a = 1 and a = 3 give column 7.
        if (CFN_UPCASE(std::string(nm)) == name) col = firstaux + a - 1;
    }
    return col;
}

void check_densities(const vesk::Array<float, 2>& list, int nact, int column, int unit, std::string_view name) {
    if (column <= 0) return;
    for (int l = 1; l <= nact; ++l) {
        const float rho = list(column, l);
        // Written as a test for passing, so that a NaN, which compares false, also reaches the
        // stop below.
        if (rho > 0.0f) continue;
        const std::string file = fio::unit_name(unit);
        const std::string what = "ENTRY " + std::to_string(l) + " (LAYER " +
                                 std::to_string(cell_index(list(1, l))) + ", ROW " +
                                 std::to_string(cell_index(list(2, l))) + ", COLUMN " +
                                 std::to_string(cell_index(list(3, l))) + ") OF " + file + " HAS " + std::string(name) +
                                 " " + fio::list_record({rho}) + ": A DENSITY MUST BE ABOVE 0";
        vesk::stop(1, what, {file, 0});
    }
}

// words and state are kept as references and subsystems as a pointer, so all three must outlive
// the run.
BudgetRun::BudgetRun(GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B, const BudgetWords& words,
                     const ListState& state, const Subsystems* subsystems, int kstp, int kper)
    : G_(G),
      B_(B),
      words_(words),
      state_(state),
      subsystems_(subsystems),
      label_(words.label),
      kstp_(kstp),
      kper_(kper),
      mode_(saving_mode(state.ibud, B.ICBCFL)),
      naux_saved_(B.ISVAUX != 0 ? state.naux : 0),
      cells_(GLOBAL::take_cell_terms(G, words.user)) {}

// Dereferences subsystems_ without a test; budget calls it only in the branch where subsystems
// were given.
std::string BudgetRun::subsystem_label(int s) const {
    if (subsystems_->prefix.empty()) return label_;
    return numbered_label(subsystems_->prefix, (*subsystems_->ids)(s));
}

void BudgetRun::clear_cells() {
    // to_cells only accumulates, so without this the flows of one subsystem would carry over into
    // the next one's array.
    if (full()) cells_->fill(0.0);
}

// n must match the records that follow. record_count therefore repeats the out-of-service and
// receiver tests of budget_entries, and counts entries on inactive cells, which are still written
// with rate 0.
void BudgetRun::header(const std::string& label, int n) {
    UBDSV4(kstp_, kper_, label, naux_saved_, state_.auxnames, state_.ibud, G_.NUMCOL, G_.NUMROW, G_.NLAY, n, G_.IOUT,
           B_.DELT, B_.TPERIOD, B_.TOTIM);
}

void BudgetRun::save_full(const std::string& label) {
    if (!full()) return;
    const std::span<const double> cells(cells_->data(), static_cast<std::size_t>(cells_->size()));
    UBUDSV(kstp_, kper_, label, state_.ibud, cells, G_.NUMCOL, G_.NUMROW, G_.NLAY, G_.IOUT);
}

void BudgetRun::finish() {
    // The sums run over all subsystems of the call, hence a single entry under the package label.
    gwf2bas7::add_budget_entry(B_, G_.IOUT, ratin_, ratout_, label_);
}

void BudgetRun::print_rate(int l, const Cell& c, float q) {
    // The heading waits for the first printed rate, so a call without active entries prints none,
    // and subsystems share one.
    if (!rate_heading_) {
        rate_header(G_.IOUT, label_, kper_, kstp_);
        rate_heading_ = true;
    }
    listing_out::line(G_.IOUT, " " + std::string(words_.word) + " " + iw(l, 6) + cell_text(c.k, c.i, c.j) +
                                   std::string(words_.rate_text) + g15_6(q));
}

void BudgetRun::print_return(int l, const Cell& c, float r) {
    listing_out::line(G_.IOUT, " " + std::string(words_.word) + " " + iw(l, 6) + " RETURN:" + cell_text(c.k, c.i, c.j).substr(1) +
                                   std::string(words_.rate_text) +
                                   g15_6(r));
}

void BudgetRun::record(const Cell& c, float q, int l) {
    // budget_entries stores the new rate after this call, so the last value of the span is still
    // the earlier one.
    UBDSVB(state_.ibud, G_.NUMCOL, G_.NUMROW, c.j, c.i, c.k, q,
           std::span<const float>(&state_.list(1, l), static_cast<std::size_t>(state_.ncol)), naux_saved_,
           state_.firstaux);
}

CellArrayBudget::CellArrayBudget(GLOBAL::GLOBAL_DATA& G, GWFBASMODULE::GWFBASMODULE_DATA& B, int ibud,
                                 const char* user)
    : G_(G), B_(B), cells_(GLOBAL::take_cell_terms(G, user)), ibud_(ibud), saved_(ibud > 0 && B.ICBCFL != 0) {
    if (saved_) cells_->fill(0.0);
}

void CellArrayBudget::finish(std::string_view label, int kstp, int kper) {
    const std::string text(label);
    if (saved_) {
        const std::span<const double> cells(cells_->data(), static_cast<std::size_t>(cells_->size()));
        UBUDSV(kstp, kper, text, ibud_, cells, G_.NUMCOL, G_.NUMROW, G_.NLAY, G_.IOUT);
    }
    // The sums hold owned cells only, whereas the saved array also holds flows on cells that are
    // not owned.
    gwf2bas7::add_budget_entry(B_, G_.IOUT, ratin_, ratout_, text);
}

}  // namespace bnd
