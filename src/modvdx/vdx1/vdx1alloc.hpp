#pragma once
// Allocation of the model's tables with the error statuses its callers
// report: 41 memory exhausted, 179 size overflow.
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

#include "vesk_array.hpp"

namespace vdx {

inline constexpr int ALLOC_NOMEM = 41;
inline constexpr int ALLOC_OVERFLOW = 179;

// Allocates one array (releasing it first) unless an earlier one failed. The
// tables are made in pages of their own: a run uses only those its options
// call for, and a table it never writes then costs neither memory nor a
// clearing pass.
struct Allocator {
    int& ierr;

    // Any array of the template; deduced as a whole so that every compiler
    // takes the alias.
    template <class A, class... E>
    void operator()(A& a, E... e) {
        if (ierr != 0) return;
        a.deallocate();
        // the byte size must fit, as a product of the extents
        std::uint64_t n = sizeof(*a.data());
        for (std::int64_t x : {static_cast<std::int64_t>(vesk::Extent(e).size())...}) {
            if (x != 0 && n > std::numeric_limits<std::uint64_t>::max() / 2 / static_cast<std::uint64_t>(x)) {
                ierr = ALLOC_OVERFLOW;
                return;
            }
            n *= static_cast<std::uint64_t>(x);
        }
        try {
            a.allocate_in_pages(vesk::Extent(e)...);
        } catch (const std::bad_alloc&) {
            ierr = ALLOC_NOMEM;
        } catch (const std::length_error&) {
            ierr = ALLOC_OVERFLOW;
        }
    }
};

}  // namespace vdx
