// The scaled read of a large raster file onto a model grid, against the floor
// of reading the file's bytes once. A 5000 x 5000 single-precision raster
// (100 MB) is written once to a scratch folder; the scaled read lays it onto a
// 1000 x 1000 grid (blocks of 5 x 5 cells) or onto a grid of its own
// resolution (one cell per cell, as rasters made for the model are), with
// its values left in the file, as the model's array readers do. Each is run
// with the upscaling methods the run-file arrays use: boundary (1), mean
// (2), geometric mean (3), harmonic mean (6) and block mean (11).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "vesk_vgf_lib.hpp"
#include "vesk_vgf_scale.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kSource = 5000;
constexpr int kTarget = 1000;
constexpr double kCell = 10.0;
constexpr double kNodata = -9999.0;
constexpr int kUnit = 77;

fs::path g_dir;
fs::path g_file;
std::int64_t g_bytes = 0;

void write_raster() {
    std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
    auto put = [&out](const auto& v) { out.write(reinterpret_cast<const char*>(&v), sizeof v); };
    put(std::int32_t{256 * 4 + 247});
    put(std::int32_t{kSource});
    put(std::int32_t{kSource});
    const double extent = kSource * kCell;
    for (double v : {0.0, extent, 0.0, extent, 0.0, 1000.0, kNodata}) put(static_cast<float>(v));
    const std::uint8_t flags[4] = {0, 0, 0, 0};
    out.write(reinterpret_cast<const char*>(flags), 4);
    put(static_cast<float>(kCell));
    put(static_cast<float>(kCell));
    std::vector<float> row(kSource);
    for (int r = 0; r < kSource; ++r) {
        for (int c = 0; c < kSource; ++c)
            row[static_cast<std::size_t>(c)] = (r * 7 + c * 13) % 101 == 0 ? static_cast<float>(kNodata)
                                                                           : static_cast<float>((r + c) % 997) * 0.5f;
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * sizeof(float)));
    }
    out.close();
    g_bytes = static_cast<std::int64_t>(fs::file_size(g_file));
}

// Arguments: target cells per side (kTarget: blocks of 5 x 5 source cells;
// kSource: one source cell per target cell, the case of rasters made for
// the model's grid) and the upscaling method.
void BM_ScaledRead(benchmark::State& state) {
    const int target = static_cast<int>(state.range(0));
    const int method = static_cast<int>(state.range(1));
    VESK_VGF::VGFOBJECT src;
    if (!VESK_VGF::VGFREAD(src, g_file.string(), 0)) {
        state.SkipWithError("raster could not be opened");
        return;
    }
    double check = 0.0;
    for (auto _ : state) {
        VESK_VGF::VGFOBJECT model;
        VESK_VGF::VGFNULLIFY(model);
        model.NCOL = target;
        model.NROW = target;
        model.XMIN = 0.0;
        model.YMIN = 0.0;
        model.XMAX = kSource * kCell;
        model.YMAX = kSource * kCell;
        model.DX = model.XMAX / target;
        model.DY = model.YMAX / target;
        if (!VESK_VGF::VGFREADSCALE(src, model, method, 0)) {
            state.SkipWithError("scaled read failed");
            break;
        }
        check += model.X(target / 2, target / 2);
        benchmark::DoNotOptimize(check);
        VESK_VGF::VGFDEALLOCATEX(model);  // as the model's array reader releases it
    }
    VESK_VGF::VGFDEALLOCATE(src);
    state.SetBytesProcessed(state.iterations() * g_bytes);
    state.counters["file_MB"] = static_cast<double>(g_bytes) / 1e6;
    state.counters["source_cells"] = static_cast<double>(kSource) * kSource;
    state.counters["target_cells"] = static_cast<double>(target) * target;
    state.counters["s_per_source_cell"] = benchmark::Counter(
        static_cast<double>(kSource) * kSource, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The reference: every byte of the file read once, in large blocks through
// the same file layer.
void BM_ByteRead(benchmark::State& state) {
    std::vector<std::byte> buf(std::size_t{8} << 20);
    std::uint64_t check = 0;
    for (auto _ : state) {
        fio::OpenSpec spec;
        spec.status = fio::Status::Old;
        spec.form = fio::Form::Unformatted;
        spec.access = fio::Access::Stream;
        spec.action = fio::Action::Read;
        if (fio::open(kUnit, g_file.string(), spec) != 0) {
            state.SkipWithError("raster could not be opened");
            break;
        }
        fio::Unit& u = fio::unit(kUnit);
        std::int64_t left = g_bytes;
        while (left > 0) {
            const auto n =
                static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size())));
            if (u.stream_read(std::span<std::byte>(buf.data(), n)) != 0) {
                state.SkipWithError("read failed");
                break;
            }
            check += static_cast<std::uint64_t>(buf[n - 1]);
            left -= static_cast<std::int64_t>(n);
        }
        fio::close(kUnit);
        benchmark::DoNotOptimize(check);
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
    state.counters["file_MB"] = static_cast<double>(g_bytes) / 1e6;
}

BENCHMARK(BM_ByteRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaledRead)
    ->ArgsProduct({{kTarget, kSource},
                   {VESK_VGF::SCALE_BOUNDARY, VESK_VGF::SCALE_MEAN, VESK_VGF::SCALE_GEOMEAN, VESK_VGF::SCALE_HARMONIC,
                    VESK_VGF::SCALE_BLOCKMEAN}})
    ->ArgNames({"target", "method"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_dir = fs::temp_directory_path() / ("vesk_bench_vgf_" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    g_file = g_dir / "source.vgf";
    write_raster();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fio::close_all();
    fs::remove_all(g_dir);
    return 0;
}
