// Crop results: per-unit day and period csv files, the selection of the
// crop quantities written as rasters, and the crop state file from which a
// later simulation starts its crops.
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "convt.hpp"
#include "crop_growth.hpp"
#include "cropreg.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "vesk_stop.hpp"

namespace vdx {

// Key m sits at index m - 1, and three tables share that order: this one, prn_key_sources and
// sel_key_flags. A key added, moved or dropped here has to change at the same place in
// prn_key_sources, and the key numbers listed in prn_read_selection have to follow. For example,
// key 5 is dhprep_ind in both tables.
const std::array<CROPKEY_T, kCropKeys>& crop_key_table() {
    static const std::array<CROPKEY_T, kCropKeys> t{{
        {"vg", "-"}, {"daycrop", "d"}, {"dvs", "-"}, {"jdayprep", "d"}, {"dhprep_ind", "m"}, {"dhprep", "m"},
        {"jdaysow", "d"}, {"dhsow_ind", "m"}, {"dhsow", "m"}, {"dtempsow_ind", "oC"}, {"dtempsow", "oC"},
        {"jdaygerm_ind", "d"}, {"jdaygerm", "d"}, {"Tsumgerm_ind", "oC"}, {"Tsumgerm", "oC"}, {"jdayharv", "d"},
        {"dhharv", "m"}, {"Trel", "-"}, {"htvg_ind", "m"}, {"htvg_pot", "m"}, {"htvg_act", "m"},
        {"lai_ind", "m2/m2"}, {"lai_pot", "m2/m2"}, {"lai_act", "m2/m2"}, {"slcv_ind", "m2/m2"},
        {"slcv_pot", "m2/m2"}, {"slcv_act", "m2/m2"}, {"dprz_ind", "m"}, {"dprz_pot", "m"}, {"dprz_act", "m"},
        {"Wstems_leaves_ind", "kg/ha"}, {"Wstems_leaves_pot", "kg/ha"}, {"Wstems_leaves_act", "kg/ha"},
        {"Wstems_leaves_yld_act", "kg/ha"}, {"Wstems_leaves_yld_rel", "-"}, {"Wstems_leaves_yld_dam", "%"},
        {"Wstems_leaves_yld_dam_ind", "%"}, {"Wstems_leaves_yld_dam_dry", "%"}, {"Wstems_leaves_yld_dam_wet", "%"},
        {"Wstems_leaves_yld_dam_salt", "%"}, {"Wstorg_organs_ind", "kg/ha"}, {"Wstorg_organs_pot", "kg/ha"},
        {"Wstorg_organs_act", "kg/ha"}, {"Wstorg_organs_yld_act", "kg/ha"}, {"Wstorg_organs_yld_rel", "-"},
        {"Wstorg_organs_yld_dam", "%"}, {"Wstorg_organs_yld_dam_ind", "%"}, {"Wstorg_organs_yld_dam_dry", "%"},
        {"Wstorg_organs_yld_dam_wet", "%"}, {"Wstorg_organs_yld_dam_salt", "%"},
    }};
    return t;
}

// One table for the whole process, handed out by reference. It is all zero until
// prn_read_selection fills it; after that each entry is 0 for a key left out, or the digit 1 to 9
// read for it.
std::array<int, kCropKeys>& sel_key_flags() {
    static std::array<int, kCropKeys> f{};
    return f;
}

namespace {

// A registry array by name: the unit registry, or with IND the registry of
// the IND run.
const CropArray* prn_array(const std::string& name, bool ind) {
    // Built on the first call and kept. Only the numbers are kept, not pointers to arrays, so each
    // call looks the array up in the registry as it stands at that moment.
    static std::map<std::string, int> main_no, ind_no;
    if (main_no.empty()) {
        for (const KvarRow& r : kvar_rows()) {
            main_no[r.name] = r.k;
            // A variable of the IND run has its own name and number, so the two maps cannot be
            // exchanged: the same number means different arrays in the two registries.
            if (r.ind > 0 && r.ind_name != nullptr) ind_no[r.ind_name] = r.ind;
        }
        // Set after the loop, so this number holds even if a row had given the same name another
        // one.
        ind_no["Trel_ind"] = indkvar_no::Trel_ind;
    }
    const auto& m = ind ? ind_no : main_no;
    const auto it = m.find(name);
    if (it == m.end()) return nullptr;
    const CropRegistry& reg = ind ? corvalindkvar() : corvalkvar();
    // Registry numbers count from 1 up to the size of the array list; the check has to come before
    // reg(...) is called with the number.
    if (it->second < 1 || it->second > static_cast<int>(reg.a.size())) return nullptr;
    const CropArray& a = reg(it->second);
    return a.allocated ? &a : nullptr;
}

// An unknown name, an array that is not allocated and a slot beyond its columns all give 0, so a
// csv column stays in its place and shows 0. Only the upper end of s is tested here: callers pass
// a slot of at least 1, as prn_rows makes sure of.
float prn_r(const char* name, bool ind, int s) {
    const CropArray* a = prn_array(name, ind);
    return a != nullptr && s <= a->cols ? a->r(s) : 0.0f;
}
// The integer counterpart of prn_r, with the same 0 for a missing array. Neither asks the array
// for its element type; the choice between them comes from KeySource::integer or from the letter
// of the csv edit, which therefore must fit the array.
int prn_i(const char* name, bool ind, int s) {
    const CropArray* a = prn_array(name, ind);
    return a != nullptr && s <= a->cols ? a->i(s) : 0;
}

// Registry variable of each key (m = 1..50): main or IND registry and the
// factor of its unit; key 1 is the vegetation type.
struct KeySource {
    // Empty for key 1 only, which crop_key_value answers before it looks here.
    const char* var;
    bool ind;
    // Chooses prn_i over prn_r in crop_key_value.
    bool integer;
    float scale;
};
// Entry m - 1 belongs to key m of crop_key_table. The registry name is not always the key's name:
// key 34, Wstems_leaves_yld_act, reads wagptyld. The entries with ind set are exactly the keys
// that prn_read_selection switches off when there is no IND run, so the two lists change together.
const std::array<KeySource, kCropKeys>& prn_key_sources() {
    static const std::array<KeySource, kCropKeys> k{{
        {"", false, true, 1.0f}, {"daycrop", false, true, 1.0f}, {"dvs", false, false, 1.0f},
        {"jdayprep", false, true, 1.0f}, {"dhprep_ind", true, false, 0.01f}, {"dhprep", false, false, 0.01f},
        {"jdaysow", false, true, 1.0f}, {"dhsow_ind", true, false, 0.01f}, {"dhsow", false, false, 0.01f},
        {"dtempsow_ind", true, false, 1.0f}, {"dtempsow", false, false, 1.0f}, {"jdaygerm_ind", true, true, 1.0f},
        {"jdaygerm", false, true, 1.0f}, {"Tsumgerm_ind", true, false, 1.0f}, {"Tsumgerm", false, false, 1.0f},
        {"jdayharv", false, true, 1.0f}, {"dhharv", false, false, 0.01f}, {"Trel", false, false, 1.0f},
        {"htvg_ind", true, false, 0.01f}, {"htvg_pot", false, false, 0.01f}, {"htvg_act", false, false, 0.01f},
        {"lai_ind", true, false, 1.0f}, {"lai_pot", false, false, 1.0f}, {"lai_act", false, false, 1.0f},
        {"slcv_ind", true, false, 1.0f}, {"slcv_pot", false, false, 1.0f}, {"slcv_act", false, false, 1.0f},
        {"dprz_ind", true, false, 0.01f}, {"dprz_pot", false, false, 0.01f}, {"dprz_act", false, false, 0.01f},
        {"Wstems_leaves_ind", true, false, 1.0f}, {"Wstems_leaves_pot", false, false, 1.0f},
        {"Wstems_leaves_act", false, false, 1.0f}, {"wagptyld", false, false, 1.0f},
        {"Wstems_leaves_yld_rel", false, false, 1.0f}, {"Wstems_leaves_yld_dam", false, false, 1.0f},
        {"Wstems_leaves_yld_dam_ind", false, false, 1.0f}, {"Wstems_leaves_yld_dam_dry", false, false, 1.0f},
        {"Wstems_leaves_yld_dam_wet", false, false, 1.0f}, {"Wstems_leaves_yld_dam_salt", false, false, 1.0f},
        {"Wstorg_organs_ind", true, false, 1.0f}, {"Wstorg_organs_pot", false, false, 1.0f},
        {"Wstorg_organs_act", false, false, 1.0f}, {"Wstorg_organs_yld_act", false, false, 1.0f},
        {"Wstorg_organs_yld_rel", false, false, 1.0f}, {"Wstorg_organs_yld_dam", false, false, 1.0f},
        {"Wstorg_organs_yld_dam_ind", false, false, 1.0f}, {"Wstorg_organs_yld_dam_dry", false, false, 1.0f},
        {"Wstorg_organs_yld_dam_wet", false, false, 1.0f}, {"Wstorg_organs_yld_dam_salt", false, false, 1.0f},
    }};
    return k;
}

// One csv column: blanks before the label, the label, the edit (I, or F
// with 3, 1 or 0 decimals) and its value: a registry variable with a
// factor, or one of the unit's own values.
struct CsvCol {
    // Lines the header up with the rows: 14 blanks and "k," make 16 characters, as many as a value
    // 15 wide and its comma.
    int blanks;
    // Carries its own comma, except in the last column, so the header does not end in one. A
    // column added at the end needs the comma put on the label before it.
    const char* label;
    // Its second character is tested in prn_rows: 'I' reads the variable as an integer, anything
    // else as a real. The edit must therefore begin directly with its letter after the bracket.
    const char* edit;
    // A name that starts with # is one of the unit's own values and is matched by its text in
    // prn_rows. Any other name is looked up in the registry, where a misspelt one gives a column
    // of zeros rather than an error.
    const char* var;
    bool ind;
    // Applied to real registry values only: 0.01 turns a stored 150 into 1.5. Integer columns and
    // the # values are written without it.
    float scale;
};
// The header and the rows both walk this list, so a change of order or a new entry keeps them in
// step by itself.
const std::vector<CsvCol>& prn_columns() {
    static const std::vector<CsvCol> c{
        {14, "k,", "(I15)", "#EK", false, 1}, {11, "td(d),", "(F15.0)", "#time", false, 1},
        {10, "year,", "(I15)", "#year", false, 1}, {13, "vg,", "(I15)", "#vg", false, 1},
        {8, "daycrop,", "(I15)", "daycrop", false, 1}, {6, "dvsind(-),", "(F15.3)", "dvsind", true, 1},
        {9, "dvs(-),", "(F15.3)", "dvs", false, 1}, {8, "dayprep,", "(I15)", "jdayprep", false, 1},
        {3, "dhPrepind(m),", "(F15.3)", "dhprep_ind", true, 0.01f}, {6, "dhPrep(m),", "(F15.3)", "dhprep", false, 0.01f},
        {9, "daysow,", "(I15)", "jdaysow", false, 1}, {4, "dhSowind(m),", "(F15.3)", "dhsow_ind", true, 0.01f},
        {7, "dhSow(m),", "(F15.3)", "dhsow", false, 0.01f}, {1, "dtempsowind(oC),", "(F15.1)", "dtempsow_ind", true, 1},
        {2, "dtempsow(oC),", "(F15.1)", "dtempsow", false, 1}, {5, "daygermind,", "(I15)", "jdaygerm_ind", true, 1},
        {8, "dayGerm,", "(I15)", "jdaygerm", false, 1}, {3, "Tsumgermind(),", "(F15.3)", "Tsumgerm_ind", true, 1},
        {1, "Tsumgerm(oC d),", "(F15.3)", "Tsumgerm", false, 1}, {7, "dayharv,", "(I15)", "jdayharv", false, 1},
        {6, "dhharv(m),", "(F15.3)", "dhharv", false, 0.01f}, {8, "Trel(-),", "(F15.3)", "Trel", false, 1},
        {5, "htvgind(m),", "(F15.3)", "htvg_ind", true, 0.01f}, {5, "htvgpot(m),", "(F15.3)", "htvg_pot", false, 0.01f},
        {5, "htvgact(m),", "(F15.3)", "htvg_act", false, 0.01f}, {2, "laiind(m2/m2),", "(F15.3)", "lai_ind", true, 1},
        {2, "laipot(m2/m2),", "(F15.3)", "lai_pot", false, 1}, {5, "lai(m2/m2),", "(F15.3)", "lai_act", false, 1},
        {1, "slcvind(m2/m2),", "(F15.3)", "slcv_ind", true, 1}, {1, "slcvpot(m2/m2),", "(F15.3)", "slcv_pot", false, 1},
        {1, "slcvact(m2/m2),", "(F15.3)", "slcv_act", false, 1}, {5, "Siccap(mm),", "(F15.3)", "Siccap", false, 1000},
        {5, "dprzind(m),", "(F15.3)", "dprz_ind", true, 0.01f}, {5, "dprzpot(m),", "(F15.3)", "dprz_pot", false, 0.01f},
        {8, "dprz(m),", "(F15.3)", "dprz_act", false, 0.01f}, {6, "ManFac(-),", "(F15.3)", "#manfac", false, 1},
        {2, "wrtind(kg/ha),", "(F15.3)", "wrtind", true, 1}, {2, "wrtpot(kg/ha),", "(F15.3)", "wrtpot", false, 1},
        {5, "wrt(kg/ha),", "(F15.3)", "wrt", false, 1}, {2, "wstind(kg/ha),", "(F15.3)", "wstind", true, 1},
        {2, "wstpot(kg/ha),", "(F15.3)", "wstpot", false, 1}, {5, "wst(kg/ha),", "(F15.3)", "wst", false, 1},
        {1, "dwstind(kg/ha),", "(F15.3)", "dwstind", true, 1}, {1, "dwstpot(kg/ha),", "(F15.3)", "dwstpot", false, 1},
        {4, "dwst(kg/ha),", "(F15.3)", "dwst", false, 1}, {2, "wlvind(kg/ha),", "(F15.3)", "wlvind", true, 1},
        {2, "wlvpot(kg/ha),", "(F15.3)", "wlvpot", false, 1}, {5, "wlv(kg/ha),", "(F15.3)", "wlv", false, 1},
        {1, "dwlvind(kg/ha),", "(F15.3)", "dwlvind", true, 1}, {1, "dwlvpot(kg/ha),", "(F15.3)", "dwlvpot", false, 1},
        {4, "dwlv(kg/ha),", "(F15.3)", "dwlv", false, 1},
        {1, "wagpind(kg/ha),", "(F15.3)", "Wstems_leaves_ind", true, 1},
        {1, "wagppot(kg/ha),", "(F15.3)", "Wstems_leaves_pot", false, 1},
        {4, "wagp(kg/ha),", "(F15.3)", "Wstems_leaves_act", false, 1},
        {0, "wagptind(kg/ha),", "(F15.3)", "wagptind", true, 1}, {0, "wagptpot(kg/ha),", "(F15.3)", "wagptpot", false, 1},
        {0, "wagptyld(kg/ha),", "(F15.3)", "wagptyld", false, 1},
        {1, "wagptyldrel(-),", "(F15.3)", "Wstems_leaves_yld_rel", false, 1},
        {2, "wagptyldam(%),", "(F15.3)", "Wstems_leaves_yld_dam", false, 1},
        {0, "wagptyldamind(%),", "(F15.3)", "Wstems_leaves_yld_dam_ind", false, 1},
        {0, "wagptyldamdry(%),", "(F15.3)", "Wstems_leaves_yld_dam_dry", false, 1},
        {0, "wagptyldamwet(%),", "(F15.3)", "Wstems_leaves_yld_dam_wet", false, 1},
        {0, "wagptyldamsalt(%),", "(F15.3)", "Wstems_leaves_yld_dam_salt", false, 1},
        {1, "wsoind(kg/ha),", "(F15.3)", "Wstorg_organs_ind", true, 1},
        {1, "wsopot(kg/ha),", "(F15.3)", "Wstorg_organs_pot", false, 1},
        {3, "wso(kg/ha),", "(F15.3)", "Wstorg_organs_act", false, 1},
        {1, "wsoindyld(kg/ha),", "(F15.3)", "wsoindyld", true, 1}, {0, "wsopotyld(kg/ha),", "(F15.3)", "wsopotyld", false, 1},
        {0, "wsoyld(kg/ha),", "(F15.3)", "Wstorg_organs_yld_act", false, 1},
        {3, "wsoyldrel(-),", "(F15.3)", "Wstorg_organs_yld_rel", false, 1},
        {3, "wsoylddam(%),", "(F15.3)", "Wstorg_organs_yld_dam", false, 1},
        {0, "wsoylddamind(%),", "(F15.3)", "Wstorg_organs_yld_dam_ind", false, 1},
        {0, "wsoylddamdry(%),", "(F15.3)", "Wstorg_organs_yld_dam_dry", false, 1},
        {0, "wsoylddamwet(%),", "(F15.3)", "Wstorg_organs_yld_dam_wet", false, 1},
        {0, "wsoylddamsalt(%)", "(F15.3)", "Wstorg_organs_yld_dam_salt", false, 1},
    };
    return c;
}

// Filled by prn_open, read by prn_rows and used once more to close the files. The index follows
// the position l in selcsv, not the unit number. Until prn_open has run the lists are empty, and
// prn_rows then writes nothing.
struct CROPPRN_T {
    std::vector<int> day_units, period_units;  // [l-1]: unit of the file, 0 none
};
CROPPRN_T& cropprn() {
    static CROPPRN_T p;
    return p;
}

// The 10 blanks and "TimeStamp," take 20 characters, the width of the 19 characters of a row's
// date and time plus the comma after them.
std::string prn_header() {
    std::string h(10, ' ');
    h += "TimeStamp,";
    for (const CsvCol& c : prn_columns()) h += std::string(static_cast<std::size_t>(c.blanks), ' ') + c.label;
    return h;
}

// Opens a file for each selected unit that has a dynamic crop and a slot, kind 1 for days and any
// other kind for periods, and writes the header once. The caller makes sure that nselcsv is above
// 0. A file that cannot be opened goes to vesk::stop instead of being reported back.
void prn_open(int kind, int nselcsv, const CropIArr& selcsv, const CropIArr& EK, const CropIArr& unit_vg) {
    std::vector<int>& units = kind == 1 ? cropprn().day_units : cropprn().period_units;
    // All entries start at 0, so a unit skipped below keeps 0 and prn_rows passes it over.
    units.assign(static_cast<std::size_t>(nselcsv), 0);
    std::error_code ec;
    // The error code keeps this call from throwing; a directory that could not be made shows up
    // when the first file is opened.
    std::filesystem::create_directories("crv/csv", ec);
    const std::string head = prn_header();
    for (int l = 1; l <= nselcsv; ++l) {
        const int k = selcsv(l);
        // A unit the land-use reading did not count (its records ended
        // before it) has no crop of its own: no file.
        if (crop_type_of(unit_vg(k)) <= 0 || crop_slot_of(k) < 1) continue;
        // The number is padded with zeros to ten digits: unit 42 gives svat_vg_day_0000000042.csv.
        const std::string name = std::string(kind == 1 ? ".\\crv\\csv\\svat_vg_day_" : ".\\crv\\csv\\svat_vg_per_") +
                                 fio::format_string(fio::cached_format("(I10.10)"), {EK(k)}) + ".csv";
        const int u = IGETUNIT(1001, 10000);
        if (u < 0) vesk::stop(2, " No free unit to open the crop csv file " + name);
        const int st = OSD_OPEN2(u, 1, name, "REPLACE,FORMATTED,SEQUENTIAL");
        if (st != 0) vesk::stop(2, " The crop csv file " + name + " cannot be opened");
        // Stored only after the open succeeded, so an entry above 0 stands for a file that was
        // opened.
        units[static_cast<std::size_t>(l - 1)] = u;
        fio::write_line(u, head);
    }
}

// Sets the flag of every key anew. Without a selection file all keys are on; with one, only those
// it lists with a digit above 0. If the file exists but cannot be opened, all flags stay 0.
void prn_read_selection(int ioind) {
    std::array<int, kCropKeys>& f = sel_key_flags();
    f.fill(0);
    const auto& keys = crop_key_table();
    // These are the key numbers whose source is the IND registry. Keys 37 and 47 also end in _ind
    // but are read from the main registry, so they stay.
    auto drop_ind = [&] {
        for (int m : {5, 8, 10, 12, 14, 19, 22, 25, 28, 31, 41}) f[static_cast<std::size_t>(m - 1)] = 0;
    };
    const std::string name = "sel_key_crv_per.inp";
    if (!fio::exists(name)) {
        f.fill(1);
        if (ioind == 0) drop_ind();
        return;
    }
    const int u = IGETUNIT(1001, 10000);
    if (u < 0 || OSD_OPEN2(u, 1, name, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) return;
    std::string line;
    // Any status other than 0 ends the loop, the end of the file as well as a read error.
    while (fio::unit(u).read_record(line) == 0) {
        // The name fills columns 1 to 28 and must start in column 1, spelled as in crop_key_table,
        // capitals included. Both sides are padded to 28 characters, so "lai_act" matches whether
        // or not blanks follow it.
        std::string key = line.substr(0, std::min<std::size_t>(28, line.size()));
        key.resize(28, ' ');
        // A line too short to reach column 30 names its key with flag 0.
        int flag = 0;
        if (line.size() >= 30) {
            // Column 30, counted from 1; column 29 is not looked at.
            const char d = line[29];
            if (d == ' ') flag = 0;
            else if (d >= '0' && d <= '9') flag = d - '0';
            else break;
        }
        for (int m = 1; m <= kCropKeys; ++m) {
            std::string k = keys[static_cast<std::size_t>(m - 1)].name;
            k.resize(28, ' ');
            // A name that matches no key changes nothing, and of two lines with the same name the
            // later one counts.
            if (k == key) f[static_cast<std::size_t>(m - 1)] = flag;
        }
    }
    fio::close(u);
    // Done after the file, so a line in it cannot switch on a key of the IND run when there is
    // none.
    if (ioind == 0) drop_ind();
}

// Writes one row to each open file of the list given, with the values the registries hold at the
// moment of the call.
void prn_rows(const std::vector<int>& units, int year, int month, int day, int hour, int minute, int second,
              float time, int nselcsv, const CropIArr& selcsv, const CropIArr& EK, const CropRArr& unit_manfactor,
              const CropIArr& unit_vg) {
    const fio::Format& stamp = fio::cached_format("(I4,'-',I2.2,'-',I2.2,' ',I2.2,':',I2.2,':',I2.2)");
    // Bounded by the list as well, which is empty if the files were never opened.
    for (int l = 1; l <= nselcsv && l <= static_cast<int>(units.size()); ++l) {
        const int u = units[static_cast<std::size_t>(l - 1)];
        const int k = selcsv(l);
        const int s = crop_slot_of(k);
        if (u <= 0 || s < 1 || crop_type_of(unit_vg(k)) <= 0) continue;
        std::string row = fio::format_string(stamp, {year, month, day, hour, minute, second});
        for (const CsvCol& c : prn_columns()) {
            // A std::string, so the comparisons below look at the text; == on c.var itself would
            // compare addresses.
            const std::string& var = c.var;
            // The return type is spelled out because the branches return integers and reals, which
            // a lambda could not deduce to one type.
            const fio::FValue v = [&]() -> fio::FValue {
                if (var == "#EK") return EK(k);
                if (var == "#time") return time;
                if (var == "#year") return year;
                if (var == "#vg") return unit_vg(k);
                if (var == "#manfac") return unit_manfactor(k);
                if (c.edit[1] == 'I') return prn_i(c.var, c.ind, s);
                return prn_r(c.var, c.ind, s) * c.scale;
            }();
            // The comma goes before each value, so a row, like the header, does not end in one.
            row += ',';
            row += fio::format_string(fio::cached_format(c.edit), {v});
        }
        fio::write_line(u, row);
        // Flushed after every row, so that rows do not wait in the buffer until the file is
        // closed.
        fio::unit(u).flush();
    }
}

// The crop state file: one record per crop unit whose vegetation type has
// a dynamic crop, in slot order.
void prn_state_file(int year, int ncropunit, int nxlvage_dim, const CropIArr& EK, const CropIArr& unit_vg) {
    std::error_code ec;
    std::filesystem::create_directories("crv/init", ec);
    // The year that begins, as many digits as it has.
    const std::string name = year == 0 ? std::string(".\\crv\\init\\init_svatvg.out")
                                       : ".\\crv\\init\\init_svatvg_" + std::to_string(year + 1) + ".out";
    const int u = IGETUNIT(1001, 10000);
    if (u < 0) vesk::stop(2, " No free unit to write the crop state file " + name);
    if (OSD_OPEN2(u, 1, name, "REPLACE,UNFORMATTED,SEQUENTIAL") != 0)
        vesk::stop(2, " The crop state file " + name + " cannot be opened");
    const CROPMAP_T& m = cropmap();
    // read_start_file walks the slots in the same order and leaves out the same units. A change to
    // the order or to the test here has to be made there too, or its records no longer belong to
    // the units it expects.
    for (int s = 1; s <= ncropunit && s <= m.ncropunit; ++s) {
        const int k = m.unit_of_crop_slot(s);
        if (crop_type_of(unit_vg(k)) <= 0) continue;
        // The reader compares the first word with EK of the unit and the length with the one that
        // follows from its own nxlvage_dim, so a file serves only a run with the same units and
        // the same nxlvage_dim.
        const std::vector<std::uint32_t> rec = crop_record_of(s, EK(k), nxlvage_dim);
        // Four bytes a word, copied as they lie in memory, so reals keep their exact bits and the
        // file has the byte order of this machine.
        std::vector<std::byte> bytes(rec.size() * 4);
        std::memcpy(bytes.data(), rec.data(), bytes.size());
        const int st = fio::unit(u).write_unformatted(bytes);
        if (st != 0) fio::fatal(u, st);
    }
    fio::close_or_stop(u);
}

}  // namespace

// The value of key m, counted from 1, for slot s. Key 1 is answered from vg, since it has no
// registry variable. A number outside the table, 0 included, makes at() throw std::out_of_range.
// Integers come back as floats, which is exact up to 16777216.
float crop_key_value(int m, int s, int vg) {
    if (m == 1) return static_cast<float>(vg);
    const KeySource& k = prn_key_sources().at(static_cast<std::size_t>(m - 1));
    if (k.integer) return static_cast<float>(prn_i(k.var, k.ind, s));
    return prn_r(k.var, k.ind, s);
}

// One entry for all crop output, steered by kind: 1 and 2 open the day and period files, 3 and 4
// add rows to them, 5 writes the state file and 6 closes the csv files. Kinds 1 and 2 have to come
// before 3 and 4. ierr is 0 on every return; failures to open or write an output file go to
// vesk::stop or fio::fatal instead.
void CORVALPRN(int kind, int info_unit, int ioind, int year, int month, int day, int hour, int minute, int second,
               float time, int nunit, int ncropunit, int nxlvage_dim, int svat_vg_day_csv, int svat_vg_per_csv,
               int nselcsv, const CropIArr& selcsv, const CropIArr& EK, const CropRArr& unit_area,
               const CropRArr& unit_manfactor, const CropIArr& unit_vg, int& ierr) {
    (void)nunit, (void)unit_area;
    ierr = 0;
    CROPPRN_T& p = cropprn();
    auto note_no_ind = [&](int sw) {
        // Without the IND run there is no IND state to show: said once.
        static bool told = false;
        // The flag is shared by the day and period switches, so with both on the message still
        // appears once.
        if (sw == 1 && nselcsv > 0 && ioind != 1 && !told) {
            told = true;
            const std::string l = " Crop csv files are written only with indirectdamage_mdl = 1: none are written";
            if (info_unit > 0 && fio::is_open(info_unit)) fio::write_line(info_unit, l);
            fio::write_line(6, l);
        }
    };
    switch (kind) {
    case 1:
        note_no_ind(svat_vg_day_csv);
        if (svat_vg_day_csv == 1 && nselcsv > 0 && ioind == 1) prn_open(1, nselcsv, selcsv, EK, unit_vg);
        // Read whether or not csv files are wanted: the selection is for the rasters.
        prn_read_selection(ioind);
        return;
    case 2:
        note_no_ind(svat_vg_per_csv);
        if (svat_vg_per_csv == 1 && nselcsv > 0 && ioind == 1) prn_open(2, nselcsv, selcsv, EK, unit_vg);
        return;
    case 3:
    case 4: {
        const int sw = kind == 3 ? svat_vg_day_csv : svat_vg_per_csv;
        if (sw == 1 && nselcsv > 0 && ioind == 1)
            prn_rows(kind == 3 ? p.day_units : p.period_units, year, month, day, hour, minute, second, time, nselcsv,
                     selcsv, EK, unit_manfactor, unit_vg);
        return;
    }
    case 5:
        // A state record holds both registries, so it is written only with an IND run; CORVALINI
        // in turn refuses a state file when ioind is 0.
        if (ioind == 1) prn_state_file(year, ncropunit, nxlvage_dim, EK, unit_vg);
        return;
    case 6:
        if (ioind != 1) return;
        for (auto* units : {&p.day_units, &p.period_units}) {
            const bool on = units == &p.day_units ? svat_vg_day_csv != 0 : svat_vg_per_csv != 0;
            if (!on) continue;
            // The entries keep their numbers after closing, so is_open is what keeps a repeated
            // call from closing a file twice. No rows may be asked for after this.
            for (int& u : *units)
                if (u > 0 && fio::is_open(u)) fio::close_or_stop(u);
        }
        return;
    default: return;
    }
}

}  // namespace vdx
