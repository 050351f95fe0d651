// Groups of units: the files one part of the program opens, whose lengths
// it keeps at a save and puts back at a restore.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fio_units.hpp"

namespace fio {

namespace {

// Notes the lengths of a group's open writable files and later cuts those that grew back to them.
// A UnitGroup sets the current group while it lives and its destructor brings back the outer one,
// so nested groups must end in reverse order. The list that keep_lengths or keep_new_lengths fills
// is what cut_back works from.
int g_current_group = 0;

}  // namespace

UnitGroup::UnitGroup(int group) : outer_(g_current_group) { g_current_group = group; }

UnitGroup::~UnitGroup() { g_current_group = outer_; }

int current_unit_group() { return g_current_group; }

int keep_new_lengths(int group, std::vector<KeptLength>& kept, int& bad) {
    bad = 0;
    if (group == 0) return 0;
    const std::size_t old = kept.size();
    for (const int n : open_units()) {
        Unit* u = find_unit(n);
        if (u == nullptr || u->group() != group || u->is_console() || u->action() == Action::Read) continue;
        const auto same = [u](const KeptLength& k) { return k.connection == u->connection(); };
        // Entries added in this call need no comparison, since open_units gives each number once.
        if (std::any_of(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(old), same)) continue;
        std::int64_t bytes = 0;
        if (int e = u->size(bytes)) {
            bad = n;
            return e;
        }
        kept.push_back(KeptLength{n, u->connection(), bytes});
    }
    return 0;
}

int keep_lengths(int group, std::vector<KeptLength>& kept, int& bad) {
    kept.clear();
    return keep_new_lengths(group, kept, bad);
}

int cut_back(const std::vector<KeptLength>& kept, int& bad) {
    bad = 0;
    for (const KeptLength& k : kept) {
        Unit* u = find_unit(k.unit);
        // The number may by now stand for another connection; a file closed or reopened since is
        // left alone.
        if (u == nullptr || u->connection() != k.connection) continue;
        std::int64_t bytes = 0;
        int e = u->size(bytes);
        if (e == 0 && bytes > k.bytes) e = u->cut_at(k.bytes);
        if (e != 0) {
            bad = k.unit;
            return e;
        }
    }
    return 0;
}

}  // namespace fio
