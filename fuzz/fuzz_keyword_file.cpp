// The keyword data-file library: the bytes are a data file, parsed by
// RDINIT, whose every indexed name is then read by its type (reals both in
// double and in single precision, strings into short elements); between
// inputs the temporary files go and the missing values are reset, as a run
// would begin afresh.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "kaplex.hpp"
#include "kaplex_data.hpp"

namespace {

constexpr int kUnit = 20;
constexpr int kCapacity = 1000;

// One call; a stop of the program (an input it refuses) ends it. Units stay
// open: the reads go on in the temporary file the parse left open.
template <class F>
void attempt(F&& f) {
    try {
        f();
    } catch (const vesk::VeskStop&) {
    }
}

void read_as(const std::string& name, char type, char shape, int task_array) {
    // Made once: the reads of every input share them.
    static std::vector<double> d(kCapacity);
    static std::vector<float> r(kCapacity);
    static std::vector<int> i(kCapacity);
    static std::vector<std::string> c(kCapacity);
    static std::unique_ptr<bool[]> l(new bool[kCapacity]());
    RDARGS a;
    a.WHO = "FUZZ";
    a.XNAME = name;
    a.VARTYP = type;
    a.XD = d.data();
    a.XR = r.data();
    a.XI = i.data();
    a.XC = c.data();
    a.XCLEN = 8;
    a.XL = l.get();
    const int ildec = shape == 's' ? 1 : kCapacity;
    a.ILDECD = a.ILDECR = a.ILDECI = a.ILDECC = a.ILDECL = ildec;
    a.IFND = 1;
    attempt([&] { RDDATA(shape == 's' ? 5 : task_array, a); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    fuzz::write_file("crop.inp", fuzz::as_text(data, size));
    bool parsed = false;
    attempt([&] {
        RDINIT(kUnit, 0, "crop.inp");
        parsed = true;
    });
    if (parsed) {
        const kaplex::EngineState& e = kaplex::engine();
        for (int k = 0; k < e.NNDAT; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            const std::string name = e.NAMDAT[i];
            const char shape = e.SHPDAT[i];
            switch (e.TYPDAT[i]) {
            case 'I': read_as(name, 'I', shape, 6); break;
            case 'F':
                read_as(name, 'D', shape, 6);
                read_as(name, 'R', shape, 7);
                break;
            case 'C': read_as(name, 'C', shape, 6); break;
            case 'L': read_as(name, 'L', shape, 6); break;
            case 'T': read_as(name, 'T', shape, 6); break;
            default: read_as(name, 'R', shape, 6); break;
            }
        }
    }
    attempt([] {
        RDARGS a;
        a.IUNIT = kUnit + 5;
        RDDATA(9, a);
        RDDATA(11, a);
    });
    fio::close_all();
    // A parse stopped half-way leaves its temporary file, which no data
    // file owns.
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(".", ec))
        if (f.path().filename().string().rfind("RD$", 0) == 0) std::filesystem::remove(f.path(), ec);
    return 0;
}
