#include <algorithm>
#include <string>

#include "partab.hpp"
#include "postvdx.hpp"
#include "pvdx_util.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"

namespace postvdx {

namespace {

constexpr const char* kParaPost = "para_post";

bool readpar_blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

struct ParaPostReader {
    int nerr = 0;

    // An integer key read only when it is given: a blank value keeps the
    // default and is not range-checked.
    bool int_key(const char* key, int& value, int lo, int hi) {
        const std::string v = vdx::GETPARAMETERVALUE(key);
        if (readpar_blank(v)) return false;
        value = vdx::RD_INT(key, v, value);
        if (!vdx::CTRL_INT(kParaPost, 0, value, lo, hi, 3, key, "message control")) ++nerr;
        return true;
    }
    // A switch: true when the key is given as 1.
    bool flag(const char* key) {
        int v = 0;
        int_key(key, v, 0, 1);
        return v == 1;
    }
    // A real key always parsed (a blank value gives the default).
    float real_key(const char* key, float def, float lo, float hi, int action, const char* descr) {
        float v = vdx::RD_REA(key, vdx::GETPARAMETERVALUE(key), def);
        if (!vdx::CTRL_REAL(kParaPost, 0, v, lo, hi, action, key, descr)) ++nerr;
        return v;
    }
    // An error of a combination of keys: a line to the log and the console.
    void refuse(const std::string& text) {
        detail::plog(text);
        detail::pcon_all(text);
        ++nerr;
    }
};

// The highest and lowest layer of one kind of grids by depth.
void readpar_layers(ParaPostReader& r, const char* key, const char* key_lb, bool& on, int& per, int& lb) {
    int v = 0;
    if (r.int_key(key, v, 1, 1000)) {
        on = v > 0;
        per = v;
    }
    if (on) {
        int l = 1;
        r.int_key(key_lb, l, 1, 1000);
        lb = std::min(l, per);
    }
}

}  // namespace

void POSTVDXREADPAR(int& IERR) {
    IERR = 0;
    POSTVDXSWITCH_T& s = postvdxswitch();
    detail::pcon("Reading file para_post.inp");
    // The model's own key table stays as it read it.
    const vdx::PARTAB_T saved = vdx::partab();
    if (!vdx::READPARAMETERFILE("para_post.inp")) {
        vdx::partab() = saved;
        if (const std::string why = vdx::parameter_file_fault_line("para_post.inp"); !why.empty()) detail::pcon(why);
        detail::pcon("file para_post.inp is missing");
        detail::plog("");
        detail::plog("** E19  readpar  **  Cannot open parameter file para_post.inp for read");
        detail::plog_close();
        IERR = -1;
        return;
    }
    s = POSTVDXSWITCH_T{};
    ParaPostReader r;
    s.DODEKANTO = r.flag("dodekanto");
    s.DOTEMPR = r.flag("dotempr");
    // A mobile fraction outside its range would make the solute step
    // meaningless: an error, not a warning.
    s.FMOBILE_SALT = r.real_key("fmobile_salt", 1.0f, 0.01f, 1.0f, 3, "mobile fraction of salt");
    r.int_key("crz_opt", s.CRZ_OPT, 1, 2);
    s.VGF_DEKANTO_PER = r.flag("vgf_dekanto_per");
    s.SVAT_PVDX_PER_CSV = r.flag("svat_pvdx_per_csv");
    readpar_layers(r, "vgf_theta_per", "vgf_theta_per_lb", s.VGF_THETA, s.VGF_THETA_PER, s.VGF_THETA_PER_LB);
    readpar_layers(r, "vgf_phead_per", "vgf_phead_per_lb", s.VGF_PHEAD, s.VGF_PHEAD_PER, s.VGF_PHEAD_PER_LB);
    readpar_layers(r, "vgf_solcon_per", "vgf_solcon_per_lb", s.VGF_SOLCON, s.VGF_SOLCON_PER, s.VGF_SOLCON_PER_LB);
    if (r.flag("svat_tempr_per_csv")) {
        s.SVAT_TEMPR_PER_CSV = true;
        s.SVAT_PVDX_PER_CSV = true;
    }
    detail::pcon_all(std::string("write2file_csv_tempr = ") + (s.SVAT_TEMPR_PER_CSV ? "T" : "F"));
    if (r.flag("svat_dekanto_per_csv")) {
        s.SVAT_DEKANTO_PER_CSV = true;
        s.SVAT_PVDX_PER_CSV = true;
    }
    s.SVAT_PER_BUN = r.flag("svat_per_bun");
    s.SVAT_PER_BFO = r.flag("svat_per_bfo");
    s.SVAT_PER_SIC = r.flag("svat_per_Sic");
    {
        const double v = vdx::RD_DBL("dy_end", vdx::GETPARAMETERVALUE("dy_end"), 0.0);
        s.DY_END = static_cast<float>(v);
        float f = s.DY_END;
        vdx::CTRL_REAL(kParaPost, 0, f, 0.0f, 364.0f, 2, "dy_end", "initial time interval");
    }
    r.int_key("yr_end", s.YR_END, 0, 3000);
    // The solute model joins the post-processor with its own issue; until
    // then a run that asks for it stops here instead of running without it.
    if (s.VGF_SOLCON && !s.DODEKANTO)
        r.refuse(" vgf_solcon_per in para_post.inp asks for concentration grids, which need the solute model "
                 "(dodekanto = 1)");
    vdx::partab() = saved;
    detail::pcon("End reading file para_post.inp");
    if (r.nerr >= 1) {
        const std::string l1 = "** I31  readpar  **  " + vdx::fmt1("I5", r.nerr) + " errors found in Tervik parameter input";
        const std::string l2 = std::string(20, ' ') + " Program is discontinued";
        for (const std::string& l : {std::string(), l1, l2}) detail::plog(l);
        for (const std::string& l : {std::string(), l1, l2}) detail::pcon_all(l);
        detail::plog_close();
        IERR = -1;
    }
}

}  // namespace postvdx
