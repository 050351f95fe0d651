#include "vesk_array.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <unordered_set>

namespace vesk::array_detail {

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_ARRAY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VESK_ARRAY_ASAN)
// The address sanitizer watches heap blocks only; mapped memory would hide
// overruns of the largest arrays from it (GCC and clang announce it
// differently).
constexpr bool kMapLarge = false;
#else
constexpr bool kMapLarge = true;
#endif

bool mapped(std::size_t bytes) { return kMapLarge && bytes >= kHugeThreshold; }

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

std::size_t page_size() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// The blocks acquire_pages mapped on their own (the program runs one
// thread). Never destroyed: arrays of static storage give their blocks back
// at exit, after the set's own destruction would have come.
std::unordered_set<void*>& paged_blocks() {
    union Holder {
        std::unordered_set<void*> set;
        Holder() : set() {}
        ~Holder() {}
    };
    static Holder h;
    return h.set;
}

// The length a mapped block takes: whole huge pages where that adds at
// most an eighth to the block. A tail in small pages is faulted in page by
// page, each fault a trip through the kernel that costs more than clearing
// the page, so a block that is nearly whole huge pages is rounded up to
// them. A block just past a huge-page boundary keeps its tail in small
// pages instead: the rounding would make every touched block of a few
// megabytes (the per-column arrays of a regional model are 4.4 MB each at
// a million columns) take up to half as much memory again.
std::size_t mapped_length(std::size_t bytes) {
    const std::size_t whole = round_up(bytes, kHugePage);
    if (whole - bytes <= bytes / 8) return whole;
    return round_up(bytes, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
}

}  // namespace

Block acquire(std::size_t bytes, bool zero) {
    if (!mapped(bytes)) {
        // A zeroed block from the allocator: one it maps afresh is zero
        // already and is not cleared again, nor touched before it is used.
        void* p = zero ? std::calloc(1, bytes == 0 ? 1 : bytes) : std::malloc(bytes == 0 ? 1 : bytes);
        if (p == nullptr) throw std::bad_alloc();
        return {p, zero};
    }

    // Fresh anonymous pages read as zero and cost nothing until first
    // touched, so a large zero-filled array needs no fill pass. Mapping one
    // huge page more than asked for lets the block start on a huge-page
    // boundary; the unused head and tail go back at once.
    const std::size_t len = mapped_length(bytes);
    const std::size_t span = len + kHugePage;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto first = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = round_up(first, kHugePage);
    if (start > first) ::munmap(raw, start - first);
    const std::uintptr_t end = first + span;
    if (end > start + len) ::munmap(reinterpret_cast<void*>(start + len), end - (start + len));
    auto* p = reinterpret_cast<void*>(start);
    // A request, not a requirement: where the kernel has no huge pages to
    // give, the block stays in small pages.
    static_cast<void>(::madvise(p, len, MADV_HUGEPAGE));
    return {p, true};
}

void* acquire_pages(std::size_t bytes) {
    const std::size_t page = page_size();
    if (!kMapLarge || bytes < page || mapped(bytes)) return acquire(bytes, true).p;
    const std::size_t len = round_up(bytes, page);
    void* p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    try {
        paged_blocks().insert(p);
    } catch (...) {
        ::munmap(p, len);
        throw;
    }
    return p;
}

void release(void* p, std::size_t bytes) noexcept {
    if (p == nullptr) return;
    if (mapped(bytes)) {
        ::munmap(p, mapped_length(bytes));
    } else if (std::unordered_set<void*>& paged = paged_blocks(); !paged.empty() && paged.erase(p) != 0) {
        ::munmap(p, round_up(bytes, page_size()));
    } else {
        std::free(p);
    }
}

void throw_index_outside(index_t lo, index_t hi, int d, index_t i) {
    throw std::out_of_range("array index " + std::to_string(i) + " outside bounds " + std::to_string(lo) + ":" +
                            std::to_string(hi) + " of dimension " + std::to_string(d + 1));
}

}  // namespace vesk::array_detail

namespace vesk {

void make_present(void* p, std::size_t n) noexcept {
#ifdef MADV_POPULATE_WRITE
    if (p == nullptr || n == 0) return;
    // Whole pages inside the range only: a page shared with other data is
    // left to its first write.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (a + page - 1) / page * page;
    const std::uintptr_t last = (a + n) / page * page;
    if (last > first) static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE));
#else
    static_cast<void>(p);
    static_cast<void>(n);
#endif
}

long long physical_memory_bytes() {
    const long long pages = sysconf(_SC_PHYS_PAGES);
    const long long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0 || pages > std::numeric_limits<long long>::max() / page) {
        return std::numeric_limits<long long>::max();
    }
    return pages * page;
}

}  // namespace vesk
