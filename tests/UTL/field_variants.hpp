// Test fields for the number readers that split on what a column holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fio_test {

// F, then F with each of its columns in turn replaced by each of CHARS: a
// reader with a short way for some fields must read every one of them as
// the general decode does.
inline void push_with_each_column_as(std::vector<std::string>& out, const std::string& f, std::string_view chars) {
    out.push_back(f);
    for (std::size_t at = 0; at < f.size(); ++at)
        for (const char c : chars) {
            std::string g = f;
            g[at] = c;
            out.push_back(std::move(g));
        }
}

}  // namespace fio_test
