#pragma once
// A scratch working folder for the post-processor's tests: the model's and
// the post-processor's module data start fresh, the post-processor's log is
// open on a unit and can be read back.
#include <string>

#include "../vdx_fixture.hpp"
#include "postvdx.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"

class PostDir : public VdxDir {
protected:
    PostDir() {
        postvdx::POSTVDX_RESET();
        vdx::unsatb() = vdx::UNSATB_T{};
        vdx::vdx1var() = vdx::VDX1VAR_T{};
        int u = 2001;
        while (fio::is_open(u)) ++u;
        if (OSD_OPEN2(u, 1, "info_postvadorex.out", "REPLACE,FORMATTED,SEQUENTIAL") == 0)
            postvdx::pvdxdriver().IULOG_P = u;
    }
    ~PostDir() override { postvdx::POSTVDX_RESET(); }

    // The post-processor's log as written so far ("" once it is closed and
    // gone from the unit).
    std::string post_log() {
        const int u = postvdx::pvdxdriver().IULOG_P;
        if (u > 0 && fio::is_open(u)) fio::unit(u).flush();
        return get("info_postvadorex.out");
    }
};
