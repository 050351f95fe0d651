#pragma once
// What fresh memory costs on this machine, measured in the benchmark's own
// process. On a virtual machine the host may back a page of the guest only
// when it is first touched, and take back the memory the guest freed a few
// seconds earlier: the figures change from minute to minute, so a benchmark
// prints them beside its own.
#include <sys/mman.h>
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace bench_fresh {

// The probe's size: far past the caches, small beside a model's state.
inline constexpr std::size_t kProbeBytes = std::size_t{256} << 20;

struct Touch {
    double seconds = 0.0;
    long faults = 0;
};

// Maps LEN bytes, writes one byte of every 4 KB page, unmaps them: the time
// and the minor faults of the writes. HUGE asks for huge pages (the kernel
// may give small ones), otherwise small pages are asked for.
inline Touch touch_fresh(std::size_t len, bool huge) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    void* m = ::mmap(nullptr, len + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return {};
    // A huge page needs an aligned start.
    auto* p = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(m) + kHuge - 1) / kHuge * kHuge);
    static_cast<void>(::madvise(p, len, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE));
    struct rusage a {}, b {};
    ::getrusage(RUSAGE_SELF, &a);
    const auto t0 = std::chrono::steady_clock::now();
    auto* c = static_cast<volatile char*>(p);
    for (std::size_t i = 0; i < len; i += 4096) c[i] = 1;
    const auto t1 = std::chrono::steady_clock::now();
    ::getrusage(RUSAGE_SELF, &b);
    ::munmap(m, len + kHuge);
    return {std::chrono::duration<double>(t1 - t0).count(), b.ru_minflt - a.ru_minflt};
}

// Seconds to fault in and zero one fresh 4 KB page, on a mapping of this
// process (small pages: the worst case the kernel may hand out).
inline double seconds_per_fresh_page() {
    const Touch t = touch_fresh(kProbeBytes, false);
    return t.faults > 0 ? t.seconds / static_cast<double>(t.faults) : 0.0;
}

// Bytes per second at which the probe's fresh bytes are touched the first
// time, in huge pages where HUGE asks for them.
inline double fresh_bytes_per_second(bool huge) {
    const Touch t = touch_fresh(kProbeBytes, huge);
    return t.seconds > 0.0 ? static_cast<double>(kProbeBytes) / t.seconds : 0.0;
}

}  // namespace bench_fresh
