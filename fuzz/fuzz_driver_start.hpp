#pragma once
// The driver's start-up as DRIVER runs it, for the targets of the files it
// reads before any model is set up (the components file, a run file and its
// estimation block): a fresh run state from the command line, with the
// translator's, the estimation's and the command-line table's state back to
// that of a fresh process.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cfn_vcl.hpp"
#include "driver_state.hpp"
#include "fuzz_model_frame.hpp"
#include "fuzz_support.hpp"
#include "osd.hpp"
#include "rf2gv_zor.hpp"
#include "rf2gv_zor_conv.hpp"
#include "text_fields.hpp"
#include "tsvar.hpp"
#include "vesk_pest_zor.hpp"
#include "vesk_utl_str.hpp"

namespace fuzz {

inline void fresh_start(driver_detail::DriverState& D, std::vector<std::string> args) {
    ZOR_PEST::PEST_RESET();
    ZOR_RF2GV::RESET();
    RF2GV_MODULE::RESET();
    TSVAR::IIPF = 0;
    TSVAR::TS.clear();
    TSVAR::IUCOLLECT = 0;
    TSVAR::NCOLLECT = 0;
    // Every command line a run parses stays in the table for the process's
    // life; a million inputs would fill the memory with them.
    M_VCL::clear_for_tests();
    driver_detail::wire_estimation();
    ZOR_RF2GV::read_estimation_block = [](int iurun, int& lineno, VESK_VGF::VGFOBJECT& grid, int npar, int nlay,
                                          const std::string& root) {
        ZOR_PEST::PEST1INIT(0, "", 0, root, root, grid, npar, iurun, nlay, &lineno);
    };
    OSD_SET_ARGS(std::move(args));
    OSD_GETCWD(D.ROOTDIR);
    D.ROOTDIR = text_fields::rtrim(D.ROOTDIR);
    D.WDGV = D.WDVDX = D.WDKRV = D.ROOTDIR;
    VESK_UTL::VESK_UTL_GETSLASH(D.SLASH);
    CFN_VCL_SET("", D.IVCL);
    CFN_VCL_NARG(D.IVCL, D.NARG);
}

// One input of a start-up target: the bytes become FILE in the scratch
// folder (beside the template's files, copied once), and the driver's
// start-up runs from a fresh state with the command line ARGS through the
// steps STEPS takes it, within the fuzzer's memory.
template <class Steps>
int start_up_input(const std::uint8_t* data, std::size_t size, const char* file, std::vector<std::string> args,
                   Steps&& steps) {
    enter_scratch();
    static const std::filesystem::path scratch = std::filesystem::current_path();
    std::error_code ec;
    std::filesystem::current_path(scratch, ec);
    copy_model_once(VESK_FUZZ_MODEL);
    const std::string_view text = as_text(data, size);
    if (!stays_inside(text)) return 0;
    write_file(file, text);
    run_within_memory([&] {
        driver_detail::DriverState D;
        fresh_start(D, std::move(args));
        steps(D);
    });
    return 0;
}

}  // namespace fuzz
