#include "driver_components.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "cfn_getrec.hpp"
#include "cfn_string.hpp"
#include "cfn_vcl.hpp"
#include "driver_module.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "listing_out.hpp"
#include "osd.hpp"
#include "osd_open.hpp"
#include "rf2gv_zor.hpp"
#include "vesk_utl_str.hpp"
#include "text_fields.hpp"

using DRIVER_MODULE::DRIVERCHK;

namespace driver {

namespace {

constexpr int kUnit = 9;
constexpr std::size_t kWordLen = 32;

// "-wd" appends its value to the folder: the value is a path continuation.
// A switch without its value would leave the component in the start folder,
// where its input is not.
void working_folder(int ivcl, std::string& folder, const char* word, const std::string& file) {
    std::array<std::string, 1> value{};
    int iarg = 0;
    CFN_VCL_FNDC(ivcl, iarg, "-wd", true, value, 1);
    if (iarg > 0 && text_fields::trim(value[0]).empty())
        DRIVERCHK(false, std::string("the ") + word + " record of " + file + " gives -wd without a folder.");
    if (iarg > 0) folder = text_fields::rtrim(folder) + text_fields::rtrim(value[0]);
}

// A subsystem number is taken only when its switch carries a positive integer.
int subsystem(int ivcl, const char* option) {
    std::array<int, 1> v{0};
    int iarg = 0;
    CFN_VCL_FNDI(ivcl, iarg, option, true, v, 1);
    return iarg > 0 && v[0] > 0 ? v[0] : 0;
}

// A river-subsystem list of the surface-water record: its count is required;
// entries the list switch does not supply stay 0. A count beyond the words
// the record still holds cannot be filled from it (at the end of the int
// range it would size a list of gigabytes and read it word by word): it is
// refused, naming the file.
void river_list(int ivcl, const char* count_option, const char* list_option, int& n, std::vector<int>& list,
                const std::string& file) {
    std::array<int, 1> v{0};
    int iarg = 0;
    CFN_VCL_FNDI(ivcl, iarg, count_option, true, v, 1);
    if (iarg <= 0 || v[0] <= 0) DRIVERCHK(false, std::string(count_option) + " not found.");
    int words = 0;
    CFN_VCL_NARG(ivcl, words);
    if (v[0] > words)
        DRIVERCHK(false, std::string(count_option) + " of " + std::to_string(v[0]) +
                             " is more than the words left in the KORVEL record of " + file + " (" +
                             std::to_string(words) + ").");
    n = v[0];
    list.assign(static_cast<std::size_t>(n), 0);
    CFN_VCL_FNDI(ivcl, iarg, list_option, true, list, n);
}

// The flow command names the model by "-nam*file" or "-run*file" and its
// value. Without either the flow model would look for a run file of no name
// (or a name file of none) and stop naming nothing the user wrote.
bool names_a_model(int ivcl) {
    for (const char* sw : {"-nam*file", "-run*file"}) {
        std::array<std::string, 1> value{};
        int iarg = 0;
        CFN_VCL_FNDC(ivcl, iarg, sw, false, value, 1);
        if (iarg > 0 && !text_fields::trim(value[0]).empty()) return true;
    }
    return false;
}

void gravlon(Components& C, const std::string& rest, int ivcl, bool lpest, bool lmerge, const std::string& file) {
    // A second record would append its "-wd" to the first one's folder and
    // start the flow model twice.
    if (C.LGV) DRIVERCHK(false, "More than one GRAVLON component record in " + file + ".");
    if (!names_a_model(ivcl))
        DRIVERCHK(false, "the GRAVLON record of " + file + " names no name file (-namfile) or run file (-runfile): " +
                             (rest.empty() ? std::string("GRAVLON") : "GRAVLON " + rest));
    C.GVCOMMAND = rest;
    C.LGV = true;
    working_folder(ivcl, C.WDGV, "GRAVLON", file);
    OSD_S_FILENAME(C.WDGV);
    OSD_CHDIR(text_fields::rtrim(C.WDGV));
    int iarg = 0;
    CFN_VCL_FND(ivcl, iarg, "-sts", true);
    if (iarg > 0) C.LGVSTS = true;

    bool lrun = false;
    bool lp = lpest;
    bool lm = lmerge;
    std::vector<std::string> subnames;
    int nsub = 0;
    std::string folder = C.WDGV;
    std::array<float, 4> window{};
    std::string dxcroot;
    RF2GV_PRG(lrun, lp, lm, C.GVCOMMAND, C.LVDX, subnames, nsub, 1000, folder, window, dxcroot, 0);
    if (lrun) {
        std::string slash;
        VESK_UTL::VESK_UTL_GETSLASH(slash);
        C.WDGV = text_fields::rtrim(C.WDGV) + slash + "gv2005_tmp";
        OSD_S_FILENAME(C.WDGV);
        C.LGVRUNFILE = true;
    }
}

void korvel(Components& C, const std::string& rest, int ivcl, const std::string& file) {
    // The river lists are sized by the first surface-water record; a second
    // one would silently mix two couplings, so it is refused.
    if (C.LKRV) DRIVERCHK(false, "More than one KORVEL component record in " + file + ".");
    C.KRVRECORD = rest;
    C.LKRV = true;
    working_folder(ivcl, C.WDKRV, "KORVEL", file);
    OSD_S_FILENAME(C.WDKRV);
    river_list(ivcl, "-nhriv*sys", "-hriv*sys", C.NHRIVSYS, C.HRIVSYS, file);
    river_list(ivcl, "-nwriv*sys", "-wriv*sys", C.NWRIVSYS, C.WRIVSYS, file);
}

void record(Components& C, std::string rec, bool lpest, bool lmerge, const std::string& file) {
    std::string word(kWordLen, ' ');
    char sep = ' ';
    CFN_PAR_EXT(word, rec, " ", 1, sep);
    CFN_TOKEN(word, "tu");
    word = text_fields::rtrim(std::string(cfn::text(word)));
    const std::string rest = text_fields::rtrim(std::string(cfn::text(rec)));

    int ivcl = 0;
    // A blank text would make the option list of the process command line.
    CFN_VCL_SET(rest.empty() ? std::string("-") : rest, ivcl);

    if (word == "GRAVLON") {
        gravlon(C, rest, ivcl, lpest, lmerge, file);
    } else if (word == "VADOREX") {
        // A second record would append its "-wd" to the first one's folder.
        if (C.LVDX) DRIVERCHK(false, "More than one VADOREX component record in " + file + ".");
        C.LVDX = true;
        working_folder(ivcl, C.WDVDX, "VADOREX", file);
        OSD_S_FILENAME(C.WDVDX);
    } else if (word == "DEKANTO") {
        C.LDKT = true;
        C.IPRIVSYS = subsystem(ivcl, "-priv*sys");
        C.ISRIVSYS = subsystem(ivcl, "-sriv*sys");
        C.ITRIVSYS = subsystem(ivcl, "-triv*sys");
        C.IBDRNSYS = subsystem(ivcl, "-bdrn*sys");
        C.IODRNSYS = subsystem(ivcl, "-odrn*sys");
    } else if (word == "KORVEL") {
        korvel(C, rest, ivcl, file);
    } else if (word == "STS") {
        C.LSTS = true;
    } else {
        listing_out::master(fio::list_record({" Warning: component ", word, " unknown."}));
    }
}

}  // namespace

void read_components(const std::string& FILE, Components& C, char COMMENTCHAR, char CONTINUECHAR, bool LPEST,
                     bool LMERGE) {
    C.LSTS = C.LGVSTS = C.LDKT = C.LKRV = false;
    const std::string name = text_fields::rtrim(FILE);
    if (OSD_OPEN2(kUnit, 0, name, "old,readonly,shared") != 0) {
        DRIVERCHK(false, "Could not open component description file " + name);
    }
    for (;;) {
        std::string rec;
        CFN_GETREC(kUnit, rec, COMMENTCHAR, CONTINUECHAR);
        if (text_fields::rtrim(std::string(cfn::text(rec))).empty()) break;
        // Tabs separate the words of a record as blanks do (an editor's
        // alignment): the word and option searches split at blanks only.
        std::replace(rec.begin(), rec.end(), '\t', ' ');
        if (text_fields::rtrim(std::string(cfn::text(rec))).empty()) continue;
        record(C, rec, LPEST, LMERGE, name);
    }
    fio::close(kUnit);
}

}  // namespace driver
