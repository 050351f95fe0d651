#pragma once
// Shared frame of the fuzz targets: each run writes the fuzzer's bytes into
// files of a private scratch folder, calls one reader on them and ends every
// unit again. A stop of the program (an input error it reports) is an
// ordinary outcome; anything else that escapes (a crash, an exception of
// another type, a sanitizer report, memory beyond the fuzzer's limit) is a
// finding.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fio_units.hpp"
#include "vesk_stop.hpp"

// A machine of the fuzzer's size, for the sanitizer options of targets whose
// valid input may ask for a huge grid: a block beyond a quarter of a
// gigabyte is refused by the allocator, and the program stops as it does on
// any machine that cannot give the memory its model declares.
#define VESK_FUZZ_MACHINE_OPTIONS "allocator_may_return_null=1:max_allocation_size_mb=256"

namespace fuzz {

// Moves into a fresh scratch folder once and silences the program's console
// output (the readers report every damaged input there). The folder goes at
// the process's normal exit; VESK_FUZZ_SCRATCH names a folder to make it in,
// which scripts/fuzz.sh removes at its end with whatever processes that
// ended otherwise (a crash, the fuzzer's own quick exit) left there.
inline void enter_scratch() {
    static std::string folder;
    static const bool done = [] {
        // Memory-backed when the machine has it: every run writes and reads
        // files, and a disk would make the runs wait on it.
        const char* named = std::getenv("VESK_FUZZ_SCRATCH");
        std::filesystem::path base;
        if (named != nullptr && *named != '\0') {
            base = named;
        } else if (std::filesystem::is_directory("/dev/shm")) {
            base = "/dev/shm";
        } else {
            base = std::filesystem::temp_directory_path();
        }
        folder = (base / "vesk_fuzz_XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr || ::chdir(folder.c_str()) != 0) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
        if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
        return true;
    }();
    (void)done;
}

inline void write_file(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// An OPEN/CLOSE of a device or a process file reads without end (/dev/zero)
// or touches the machine: such inputs are not run.
inline bool names_a_device(std::string_view text) {
    return text.find("/dev") != std::string_view::npos || text.find("/proc") != std::string_view::npos ||
           text.find("/sys") != std::string_view::npos;
}

// Runs one reader call; a stop of the program ends it as the program would,
// and every unit is closed afterwards so that runs do not see each other.
template <class F>
void run(F&& f) {
    try {
        f();
    } catch (const vesk::VeskStop&) {
    }
    fio::close_all();
}

// Closes every unit that is open now and was not in `before` (from
// fio::open_units()): a reader called inside a model that is set up once
// opens its own units, and only those are closed after each input.
inline void close_units_since(const std::vector<int>& before) {
    for (const int u : fio::open_units())
        if (!std::binary_search(before.begin(), before.end(), u)) fio::close(u);
}

// As run(), for readers whose valid input may ask for more memory than the
// fuzzer's machine has: an allocation refused by the allocator ends the run
// as the program's "needs more memory" stop does.
template <class F>
void run_within_memory(F&& f) {
    try {
        f();
    } catch (const vesk::VeskStop&) {
    } catch (const std::bad_alloc&) {
    }
    fio::close_all();
}

}  // namespace fuzz
