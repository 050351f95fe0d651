#pragma once
// A scratch working folder for the unsaturated-zone model's input tests: the
// model's module data start fresh, the info log is open on its unit, and the
// log's lines can be read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fio_units.hpp"
#include "osd_open.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vesk_test_support.hpp"

class VdxDir : public ::testing::Test {
protected:
    VdxDir() : cd_(dir_.dir()) {
        vdx::tvkctrl() = vdx::TVKCTRL_T{};
        vdx::msgcnt() = vdx::MSGCNT_T{};
        vdx::partab() = vdx::PARTAB_T{};
        vdx::metevar() = vdx::METEVAR_T{};
        vdx::tvkvar() = vdx::TVKVAR_T{};
        vdx::clear_stop_reason();
        open_log();
    }
    ~VdxDir() override { fio::close_all(); }

    void open_log() {
        if (vdx::tvkctrl().LUNINFO > 0) fio::close(vdx::tvkctrl().LUNINFO);
        int u = 1001;
        while (fio::is_open(u)) ++u;
        if (OSD_OPEN2(u, 1, "info_sim.out", "REPLACE,FORMATTED,SEQUENTIAL") == 0) vdx::tvkctrl().LUNINFO = u;
    }
    // The info log as written so far.
    std::string log() {
        if (fio::is_open(vdx::tvkctrl().LUNINFO)) fio::unit(vdx::tvkctrl().LUNINFO).flush();
        return dir_.get("info_sim.out");
    }
    void put(const std::string& name, const std::string& text) { dir_.put(name, text); }
    std::string get(const std::string& name) { return dir_.get(name); }

    vesk_test::ScratchDir dir_{"vdx"};
    vesk_test::CurrentDir cd_;
};
