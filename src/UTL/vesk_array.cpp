#include "vesk_array.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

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

// The blocks acquire_pages mapped on their own, each with the bytes its
// mapping starts before it (the program runs one thread). Never destroyed:
// arrays of static storage give their blocks back at exit, after the map's
// own destruction would have come.
std::unordered_map<void*, std::size_t>& paged_blocks() {
    union Holder {
        std::unordered_map<void*, std::size_t> map;
        Holder() : map() {}
        ~Holder() {}
    };
    static Holder h;
    return h.map;
}

// Blocks that all began a page (or a huge page) would put the same element
// of every array in the same cache sets, and loops that run over many
// arrays at once would evict their own lines: each mapped block starts a
// cache line further into its first page than the one before, round the
// page.
std::size_t next_page_shift(std::size_t page) {
    static std::size_t n = 0;
    constexpr std::size_t kLine = 64;
    const std::size_t shift = n % (page / kLine) * kLine;
    ++n;
    return shift;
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
    // huge page more than asked for lets the mapping start on a huge-page
    // boundary; the unused head and tail go back at once. The block starts
    // its shift into the mapping, within the first small page, so release
    // finds the mapping's start by rounding down to the huge page.
    const std::size_t shift = next_page_shift(page_size());
    const std::size_t len = mapped_length(bytes + shift);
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
    return {static_cast<char*>(p) + shift, true};
}

void* acquire_pages(std::size_t bytes) {
    const std::size_t page = page_size();
    if (!kMapLarge || bytes < page || mapped(bytes)) return acquire(bytes, true).p;
    const std::size_t shift = next_page_shift(page), len = round_up(bytes + shift, page);
    void* m = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    void* p = static_cast<char*>(m) + shift;
    try {
        paged_blocks().emplace(p, shift);
    } catch (...) {
        ::munmap(m, len);
        throw;
    }
    return p;
}

void release(void* p, std::size_t bytes) noexcept {
    if (p == nullptr) return;
    auto& paged = paged_blocks();
    const auto at = paged.empty() ? paged.end() : paged.find(p);
    if (mapped(bytes)) {
        const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p), base = a / kHugePage * kHugePage;
        ::munmap(reinterpret_cast<void*>(base), mapped_length(bytes + (a - base)));
    } else if (at != paged.end()) {
        const std::size_t shift = at->second;
        paged.erase(at);
        ::munmap(static_cast<char*>(p) - shift, round_up(bytes + shift, page_size()));
    } else {
        std::free(p);
    }
}

namespace {

// The test of every byte: blocks of 64 bytes folded together eight bytes at
// a time, so that it runs at the speed of reading; the first block with a
// set bit ends it.
bool zero_scan(const unsigned char* p, std::size_t n) noexcept {
    std::size_t i = 0;
    auto word = [p](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, p + at, sizeof w);
        return w;
    };
    for (; i + 64 <= n; i += 64) {
        const std::uint64_t any = word(i) | word(i + 8) | word(i + 16) | word(i + 24) | word(i + 32) |
                                  word(i + 40) | word(i + 48) | word(i + 56);
        if (any != 0) return false;
    }
    for (; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

// The kernel's map of the process's pages, opened once; -1 where it cannot
// be read.
int page_map() {
    static const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    return fd;
}

}  // namespace

bool all_zero_bytes(const unsigned char* p, std::size_t n) noexcept {
    const std::size_t page = page_size();
    // Below a few pages the scan costs less than asking for the map.
    if (n < 8 * page || page_map() < 0) return zero_scan(p, n);
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = round_up(a, page), last = (a + n) / page * page;
    if (!zero_scan(p, first - a) || !zero_scan(reinterpret_cast<const unsigned char*>(last), a + n - last))
        return false;
    // A page of private anonymous memory (the heap's or a mapping's, where
    // every array lives) that is neither present nor swapped out was never
    // written, or given back, and reads as zero: only the others are read.
    constexpr std::uint64_t kPresentOrSwapped = std::uint64_t{3} << 62;
    constexpr std::size_t kBatch = 512;
    std::uint64_t entry[kBatch];
    for (std::uintptr_t at = first; at < last;) {
        const std::size_t m = std::min(kBatch, (last - at) / page);
        const auto want = static_cast<ssize_t>(m * sizeof entry[0]);
        if (::pread(page_map(), entry, m * sizeof entry[0], static_cast<off_t>(at / page * sizeof entry[0])) != want)
            return zero_scan(reinterpret_cast<const unsigned char*>(at), last - at);
        for (std::size_t j = 0; j < m; ++j)
            if ((entry[j] & kPresentOrSwapped) != 0 &&
                !zero_scan(reinterpret_cast<const unsigned char*>(at + j * page), page))
                return false;
        at += m * page;
    }
    return true;
}

void throw_dim_outside(int dim) {
    throw std::out_of_range("array dimension " + std::to_string(dim) + " out of range");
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

void keep_freed_memory() noexcept {
    // By default the allocator maps blocks from 128 KiB on by themselves,
    // unmaps them when freed and hands the free top of the heap back: set-up
    // and finish make and free per-column arrays and work vectors of up to
    // tens of megabytes at regional scale, and every page given back costs a
    // fault again (and its clearing) when the next block touches it. Blocks
    // up to the largest threshold the allocator takes come from the heap
    // instead, and the heap keeps what is freed for the blocks that follow.
    // Arrays from kHugeThreshold on are mapped by acquire as before.
    constexpr int kLargestMmapThreshold = 32 << 20;
    static_cast<void>(::mallopt(M_MMAP_THRESHOLD, kLargestMmapThreshold));
    static_cast<void>(::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max()));
}

long long physical_memory_bytes() {
    const long long pages = sysconf(_SC_PHYS_PAGES);
    const long long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0 || pages > std::numeric_limits<long long>::max() / page) {
        return std::numeric_limits<long long>::max();
    }
    return pages * page;
}

bool cells_fit_machine(long long cells) {
    constexpr long long kBytesPerCell = 48;
    return cells <= std::numeric_limits<int>::max() && cells <= physical_memory_bytes() / kBytesPerCell;
}

}  // namespace vesk
