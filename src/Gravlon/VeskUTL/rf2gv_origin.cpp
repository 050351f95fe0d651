/*
 * Keeps one table per process that leads from a translated file and record number back to the
 * run-file entry behind it; a lookup succeeds under any spelling of the path that resolves to the
 * same file.
 */
#include "rf2gv_origin.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

namespace rf2gv_origin {

namespace {

// The translated file under one name, however the writer and the reader
// spelled its path.
std::string key(const std::string& file, long long record) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    // A path that cannot be resolved keeps its given spelling, and then only that spelling finds
    // it.
    if (ec) p = file;
    return p.string() + '\n' + std::to_string(record);
}

std::map<std::string, Origin>& table() {
    static std::map<std::string, Origin> t;
    return t;
}

}  // namespace

void note(const std::string& file, long long record, const Origin& origin) { table()[key(file, record)] = origin; }

std::optional<Origin> of(const std::string& file, long long record) {
    const auto& t = table();
    if (t.empty()) return std::nullopt;
    const auto it = t.find(key(file, record));
    if (it == t.end()) return std::nullopt;
    return it->second;
}

void clear() { table().clear(); }

}  // namespace rf2gv_origin
