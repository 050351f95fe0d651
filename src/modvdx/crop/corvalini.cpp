// The crop-period bookkeeping of every morning, and the start of all crops
// from a crop state file.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "convt.hpp"
#include "cropreg.hpp"
#include "crop.hpp"
#include "crop_growth.hpp"
#include "vdx1topcrop.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

namespace {

// The crop state file under this process's own name: every process of a
// partitioned run has its own units and so its own file.
std::string start_file() {
    std::string name = kCropStartFile;
    int len = static_cast<int>(name.size());
    VUV7MPIFNAME(name, len);
    return name;
}

// Whether time lies in the period from start to end, which may run over
// the turn of the year; `late` shifts the start of such a period one day on.
bool in_period(float time, float start, float end, bool late) {
    if (end > start) return start <= time && time <= end;
    if (start > end) return (late ? time - 1.0f : time) >= start || time <= end;
    return false;
}

void both(int info_unit, const std::string& line) {
    if (info_unit > 0 && fio::is_open(info_unit)) fio::write_line(info_unit, line);
    fio::write_line(6, line);
}

// Every crop slot whose unit has a dynamic crop takes its record of the
// crop state file, in slot order: both registries at once. A record of
// another length, another unit or a file that ends early is refused, naming
// the file and the record.
void read_start_file(int u, const std::string& name, int info_unit, int nxlvage_dim, const CropIArr& unit_vg,
                     const CropIArr& EK, CropRArr& unit_dprz, CropRArr& unit_lai, CropRArr& unit_slcv,
                     CropRArr& unit_htvg, CropRArr& unit_co2_tra_factor, int& ierr) {
    const CROPMAP_T& m = cropmap();
    const std::size_t want = static_cast<std::size_t>(crop_record_values(nxlvage_dim)) * 4;
    std::vector<std::byte> payload;
    std::vector<std::uint32_t> rec;
    int n = 0;
    for (int s = 1; s <= m.ncropunit; ++s) {
        const int k = m.unit_of_crop_slot(s);
        if (crop_type_of(unit_vg(k)) <= 0) continue;
        ++n;
        const int st = fio::unit(u).read_unformatted(payload);
        std::string why;
        if (st == fio::IOS_EOF) why = "the file ends before it";
        else if (st != 0) why = "it cannot be read";
        else if (payload.size() != want)
            why = "it holds " + std::to_string(payload.size()) + " bytes, not the " + std::to_string(want) +
                  " of a record with nxlvage_dim " + std::to_string(nxlvage_dim);
        if (why.empty()) {
            rec.resize(want / 4);
            std::memcpy(rec.data(), payload.data(), want);
            if (static_cast<int>(rec[0]) != EK(k))
                why = "it belongs to unit " + std::to_string(static_cast<int>(rec[0])) + ", not to unit " +
                      std::to_string(EK(k));
        }
        if (!why.empty()) {
            both(info_unit, " Error in crop state file " + name + ", record " + std::to_string(n) + ": " + why);
            ierr = -1;
            return;
        }
        crop_record_into(s, rec, nxlvage_dim);
        const CropRegistry& r = corvalkvar();
        unit_dprz(k) = 0.01f * r(kvar_no::dprz_act).r(s);
        unit_lai(k) = r(kvar_no::lai_act).r(s);
        unit_slcv(k) = r(kvar_no::slcv_act).r(s);
        unit_htvg(k) = 0.01f * r(kvar_no::htvg_act).r(s);
        unit_co2_tra_factor(k) = r(kvar_no::co2_tra_factor).r(s);
    }
}

// Whether the end of a grassland period can go without its recall and
// store because the start of a crop follows in the same call. Grassland's
// task 0 changes nothing, so the pair writes back what it has just
// recalled, and the start's own recall and store come right after: every
// word the pair stores the start stores again, and its recall gives the
// working variables the very values the pair's recall gave. That holds
// for every element type (a real widened and rounded back widens alike; a
// logical keeps its lowest bit; integers copy as they are, and so do texts,
// which the registry always holds at their 11 characters), but not for a
// leaf table whose classes share bins: its bin means, summed again and
// spread once more, need not be the means the first recall gave.
bool start_recalls_as_is(int type, float time, float cropstart, int s, int nxlvage_dim) {
    if (type < 3 || !(std::fabs(time - cropstart) < 0.001f) || s < 1) return false;
    const CropRegistry& r = corvalkvar();
    const int most = std::min(std::max(nxlvage_dim, 0), 366);
    for (const int no : {kvar_no::leaf_class_count_act, kvar_no::leaf_class_count_pot}) {
        const int n = r(no).i(s);
        if (n < 0 || n > most) return false;
    }
    return true;
}

// The crop starts of the last morning. A morning that comes again with
// nothing changed in between, as the first step's does after the start-up's,
// would start the same crops once more: each start's recall gives back what
// the start stored, the start sets what it sets from the parameters, the
// root-zone depth of the soil and the words it does not set, and so stores
// the same words again. Such a morning takes the start's values from here
// instead. Any other task of the crop model forgets them.
struct CropStart {
    long morning = -1;  // the morning that started the crop
    int vg = 0;
    std::uint32_t time = 0, rootzone = 0;
    double dprz = 0.0, lai = 0.0, slcv = 0.0, htvg = 0.0;
};

// A grassland start as it was made: the slot before and after it, with
// the depth and the working sequences it was made with, and the values it
// left in the working variables that the morning hands on.
struct CropStartCopy {
    std::uint32_t rootzone = 0;
    std::array<int, 36> seq{}, seq_cur{};
    SlotImage before, after;
    double dprz = 0.0, lai = 0.0, slcv = 0.0, htvg = 0.0;
};

struct CropStarts {
    long morning = 0;
    int nx = -1;
    std::vector<CropStart> slot;                // by crop slot
    std::vector<std::pair<long, int>> started;  // by vegetation type: the morning, its units started

    // The start of slot s this morning, with what it left in the working
    // variables.
    void note(int s, int vg, float time, float rootzone) {
        if (s < 1) return;
        const CORVALCURVAR_T& c = corvalcurvar();
        const auto at = static_cast<std::size_t>(s);
        if (slot.size() <= at) slot.resize(static_cast<std::size_t>(std::max(s, cropmap().ncropunit)) + 1);
        slot[at] = {morning, vg, std::bit_cast<std::uint32_t>(time), std::bit_cast<std::uint32_t>(rootzone), c.dprz_act,
                    c.lai_act, c.slcv_act, c.htvg_act};
    }
};

CropStarts& crop_starts() {
    static CropStarts k;
    return k;
}

// Whether this morning, which starts the crop of vegetation type vg, starts
// every unit of it as the last morning did. That needs the same time, the
// same units of the type in the same order (a unit's store takes the
// grazing and mowing sequences the unit before left where its own are not
// recalled), the same root-zone depths, no crop period of them ending now,
// and no soil profile yet, whose heads and temperatures a start could read
// and the steps between may change. An arable crop that starts from its
// own initial state is always started again.
bool starts_again(int vg, int type, float time, int nunit, const CropIArr& unit_vg,
                  const CropRArr& unit_rootzone_depth) {
    const CropStarts& k = crop_starts();
    const CORVALCURVAR_T& c = corvalcurvar();
    if (cropside().PROF != nullptr || (type == 2 && c.initcrp == 1) || type > 3) return false;
    const CropRegistry& r = corvalkvar();
    const CropArray& now = r(kvar_no::in_crop_period);
    const CropArray& prev = r(kvar_no::in_crop_period_prev);
    const auto v = static_cast<std::size_t>(vg);
    if (v >= k.started.size() || k.started[v].first != k.morning - 1) return false;
    int units = 0;
    for (int i = 1; i <= nunit; ++i) {
        if (unit_vg(i) != vg) continue;
        ++units;
        const int s = crop_slot_of(i);
        if (s < 1 || static_cast<std::size_t>(s) >= k.slot.size()) return false;
        const CropStart& x = k.slot[static_cast<std::size_t>(s)];
        if (x.morning != k.morning - 1 || x.vg != vg || x.time != std::bit_cast<std::uint32_t>(time) ||
            x.rootzone != std::bit_cast<std::uint32_t>(unit_rootzone_depth(i)) || (!now.l(s) && prev.l(s)))
            return false;
    }
    return units == k.started[v].second;
}

// The starts of one vegetation type's grassland units on one morning. A
// grassland start sets what it sets from the parameters, the root-zone
// depth of the soil and the slot's own words: all else it reads it has
// recalled from the slot, or set itself first. The one exception is the
// grazing and mowing sequences, which the store writes but the recall
// brings back only once a unit has them: where it does not, they are the
// working ones as the units before left them. So a unit whose slot holds
// what a slot started before held, with the same depth and the same working
// sequences, comes out of its start as that slot did, and takes the slot's
// image instead of a recall, a start and a store of its own. Without a soil
// profile only: a start with one reads the unit's heads and temperatures;
// nor with the soil-temperature test of the season, kept outside the slots.
class GrassStarts {
public:
    GrassStarts(int type, const CropRegistry& r) {
        const CORVALCURVAR_T& c = corvalcurvar();
        on_ = cropinput().copy_starts && type == 3 && cropside().PROF == nullptr && c.swtsum != 2 &&
              slot_layout(r, layout_);
    }

    // The start made before that slot s comes out of as it is now.
    const CropStartCopy* find(const CropRegistry& r, int s, float rootzone) const {
        if (!trying() || s < 1 || s > layout_.slots) return nullptr;
        const CORVALCURVAR_T& c = corvalcurvar();
        const auto depth = std::bit_cast<std::uint32_t>(rootzone);
        for (const CropStartCopy& k : made_)
            if (k.rootzone == depth && k.seq == c.SeqGrazMow && k.seq_cur == c.SeqGrazMowCur &&
                slot_holds(r, layout_, s, k.before))
                return &k;
        return nullptr;
    }
    // Slot s takes the start k made.
    void put(CropRegistry& r, int s, const CropStartCopy& k) {
        put_slot(r, layout_, s, k.after);
        ++hits_;
        ++cropinput().starts_copied;
    }

    // The start of slot s about to be made, kept for the units after it.
    void keep(const CropRegistry& r, int s) {
        keeping_ = trying() && s >= 1 && s <= layout_.slots;
        if (!keeping_) return;
        ++misses_;
        const CORVALCURVAR_T& c = corvalcurvar();
        next_.seq = c.SeqGrazMow;
        next_.seq_cur = c.SeqGrazMowCur;
        take_slot(r, layout_, s, next_.before);
    }
    // The start just made of slot s, kept once keep said so.
    void made(const CropRegistry& r, int s, float rootzone) {
        if (!keeping_) return;
        keeping_ = false;
        const CORVALCURVAR_T& c = corvalcurvar();
        next_.rootzone = std::bit_cast<std::uint32_t>(rootzone);
        take_slot(r, layout_, s, next_.after);
        next_.dprz = c.dprz_act;
        next_.lai = c.lai_act;
        next_.slcv = c.slcv_act;
        next_.htvg = c.htvg_act;
        if (made_.size() < kKept) {
            made_.push_back(next_);
        } else {
            std::swap(made_[oldest_], next_);
            oldest_ = (oldest_ + 1) % kKept;
        }
    }
    // Anything else that moves the working variables: the starts made
    // before it no longer tell.
    void forget() { made_.clear(); }

private:
    // Not once most starts found no copy: where the slots differ, each
    // start kept costs two images and each unit the comparisons for
    // nothing.
    bool trying() const { return on_ && (misses_ < kTrials || misses_ <= kTrials * hits_); }

    static constexpr int kTrials = 8;
    static constexpr std::size_t kKept = 8;
    bool on_ = false, keeping_ = false;
    int hits_ = 0, misses_ = 0;
    SlotLayout layout_;
    std::vector<CropStartCopy> made_;
    std::size_t oldest_ = 0;
    CropStartCopy next_;
};

// The start of the crop of unit i in slot s: from an equal start made
// before where there is one, else in full. Out of line: the morning's loop
// over the units runs every day, and a start on few of them.
[[gnu::noinline]] void start_crop(GrassStarts& copies, int i, int s, int vg, int type, float time, int nxlvage_dim,
                                  const CropRArr& unit_rootzone_depth, const CropIArr& EK) {
    CORVALCURVAR_T& c = corvalcurvar();
    CropRegistry& r = corvalkvar();
    CropStarts& starts = crop_starts();
    if (const CropStartCopy* k = copies.find(r, s, unit_rootzone_depth(i))) {
        copies.put(r, s, *k);
        c.dprz_act = k->dprz;
        c.lai_act = k->lai;
        c.slcv_act = k->slcv;
        c.htvg_act = k->htvg;
        starts.note(s, vg, time, unit_rootzone_depth(i));
        return;
    }
    copies.keep(r, s);
    CORVALKVARRCL(i, nxlvage_dim);
    c.cropended = false;
    c.daycrop = 0;
    c.tmin_7d.fill(0.0);
    c.tavg_7d.fill(0.0);
    c.dprz_max_soil = 100.0 * unit_rootzone_depth(i);
    const POSTPROF_T* prof = cropside().PROF;
    CORVALPROFILE(EK(i), prof != nullptr && prof->DOTEMPR);
    if (type == 1) {
        CROPFIXED(1, 0.0, 0.0);
    } else if (type == 2 && c.initcrp == 1) {
        CORVALARABLELAND(1, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0);
    } else if (type == 2) {
        c.prepdone = c.SwPrep != 1;
        if (!c.prepdone) c.prep_counter = 0;
        c.sowdone = c.SwSow != 1;
        if (!c.sowdone) c.sow_counter = 0;
        c.germdone = c.SwGerm != 1;
    } else {
        CORVALGRASSLAND(1, 0, 0, 0.0, 0.0, 0.0, 0.0);
    }
    CORVALKVARSTO(i, nxlvage_dim);
    copies.made(r, s, unit_rootzone_depth(i));
    starts.note(s, vg, time, unit_rootzone_depth(i));
}

}  // namespace

void CORVALINIFORGET() { crop_starts().morning += 2; }

void FACCO2() {
    CORVALCURVAR_T& c = corvalcurvar();
    c.facco2amax = c.facco2eff = c.facco2tra = 1.0;
    if (!c.flco2) return;
    c.facco2amax = crop_table(c.CO2AMAXTB, 30, c.co2_concentration);
    c.facco2eff = crop_table(c.CO2EFFTB, 30, c.co2_concentration);
    c.facco2tra = crop_table(c.CO2TRATB, 30, c.co2_concentration);
}

void CORVALINI(int info_unit, int ioind, float time, float co2, int nvg, int nunit, int ncropunit,
               const CropIArr& unit_vg, int nxlvage_dim, const CropRArr& unit_rootzone_depth, CropRArr& unit_dprz,
               CropRArr& unit_lai, CropRArr& unit_slcv, CropRArr& unit_htvg, const CropRArr& unit_array_41,
               CropRArr& unit_co2_tra_factor, const CropIArr& EK, int& ierr) {
    (void)ncropunit;
    (void)unit_array_41;
    ierr = 0;
    CROPINPUT_T& ci = cropinput();
    if (ci.ini_first) {
        ci.ini_first = false;
        const std::string name = start_file();
        if (fio::exists(name)) {
            if (ioind == 0) {
                both(info_unit, fio::list_record({"init from file not possible for ioind=0"}));
                ierr = -1;
                return;
            }
            const int u = IGETUNIT(1001, 10000);
            if (u < 0 || OSD_OPEN2(u, 14000, name, "OLD,UNFORMATTED,SEQUENTIAL,SHARED,NOMPI") != 0) {
                both(info_unit, " Crop state file " + name + " cannot be opened");
                ierr = -1;
                return;
            }
            read_start_file(u, name, info_unit, nxlvage_dim, unit_vg, EK, unit_dprz, unit_lai, unit_slcv, unit_htvg,
                            unit_co2_tra_factor, ierr);
            fio::close(u);
            return;
        }
    }

    CORVALCURVAR_T& c = corvalcurvar();
    CropRegistry& r = corvalkvar();
    CropStarts& starts = crop_starts();
    // Leaf tables of another length are stored in other bins.
    if (starts.nx != nxlvage_dim) {
        starts.nx = nxlvage_dim;
        CORVALINIFORGET();
    }
    ++starts.morning;
    for (int vg = 1; vg <= nvg; ++vg) {
        const int type = crop_type_of(vg);
        if (type <= 0) continue;
        CORVALVGVARRCL(vg, type);
        // The crop's period is the type's own: every unit of it is in its
        // period, or starts it, alike.
        const bool in = in_period(time, c.cropstart, c.cropend, false);
        const bool start = std::fabs(time - c.cropstart) < 0.001f;
        const bool again = start && starts_again(vg, type, time, nunit, unit_vg, unit_rootzone_depth);
        int started = 0;
        const auto v = static_cast<std::size_t>(vg);
        if (starts.started.size() <= v) starts.started.resize(static_cast<std::size_t>(nvg) + 1);
        int first = 1;
        while (first <= nunit && unit_vg(first) != vg) ++first;
        if (first > nunit) {
            starts.started[v] = {starts.morning, 0};
            continue;
        }
        GrassStarts copies(start && !again ? type : 0, r);
        // The arrays every unit's morning reads and sets; nothing of the
        // morning lays the registry out anew.
        CropArray &dprz = r(kvar_no::dprz_act), &lai = r(kvar_no::lai_act), &slcv = r(kvar_no::slcv_act),
                  &htvg = r(kvar_no::htvg_act), &co2f = r(kvar_no::co2_tra_factor);
        CropArray& now = r(kvar_no::in_crop_period);
        CropArray& prev = r(kvar_no::in_crop_period_prev);
        for (int i = first; i <= nunit; ++i) {
            if (unit_vg(i) != vg) continue;
            const int s = crop_slot_of(i);
            c.dprz_act = dprz.r(s);
            c.lai_act = lai.r(s);
            c.slcv_act = slcv.r(s);
            c.htvg_act = htvg.r(s);
            c.facco2tra = co2f.r(s);
            cropslotx().current = s;
            if (!now.l(s) && prev.l(s) && !start_recalls_as_is(type, time, c.cropstart, s, nxlvage_dim)) {
                // The period has ended: fixed and arable crops leave an
                // empty field, grassland keeps its last day.
                copies.forget();
                CORVALKVARRCL(i, nxlvage_dim);
                if (type == 1) CROPFIXED(0, 0.0, 0.0);
                else if (type == 2) CORVALARABLELAND(0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0);
                else CORVALGRASSLAND(0, 0, 0, 0.0, 0.0, 0.0, 0.0);
                CORVALKVARSTO(i, nxlvage_dim);
                c.dprz_act = dprz.r(s);
                c.lai_act = lai.r(s);
                c.slcv_act = slcv.r(s);
                c.htvg_act = htvg.r(s);
            }
            prev.set_l(s, now.l(s));
            now.set_l(s, in);
            if (start) {
                ++started;
                if (again) {
                    CropStart& x = starts.slot[static_cast<std::size_t>(s)];
                    x.morning = starts.morning;
                    c.dprz_act = x.dprz;
                    c.lai_act = x.lai;
                    c.slcv_act = x.slcv;
                    c.htvg_act = x.htvg;
                } else {
                    start_crop(copies, i, s, vg, type, time, nxlvage_dim, unit_rootzone_depth, EK);
                }
            }
            c.co2_concentration = co2;
            FACCO2();
            unit_dprz(i) = static_cast<float>(0.01 * c.dprz_act);
            unit_lai(i) = static_cast<float>(c.lai_act);
            unit_slcv(i) = static_cast<float>(c.slcv_act);
            unit_htvg(i) = static_cast<float>(0.01 * c.htvg_act);
            unit_co2_tra_factor(i) = static_cast<float>(c.facco2tra);
            dprz.set_r(s, static_cast<float>(c.dprz_act));
            lai.set_r(s, static_cast<float>(c.lai_act));
            slcv.set_r(s, static_cast<float>(c.slcv_act));
            htvg.set_r(s, static_cast<float>(c.htvg_act));
            co2f.set_r(s, static_cast<float>(c.facco2tra));
        }
        starts.started[v] = {starts.morning, started};
    }
}

void CORVALINDINI(int info_unit, float time, float co2, int nvg, int nunit, int ncropunit, const CropIArr& unit_vg,
                  int nxlvage_dim, const CropRArr& unit_rootzone_depth) {
    (void)info_unit;
    (void)co2;
    (void)ncropunit;
    CROPINPUT_T& ci = cropinput();
    if (ci.indini_first) {
        ci.indini_first = false;
        // The IND state then comes with the main state from the file.
        if (fio::exists(start_file())) return;
    }
    CORVALCURVAR_T& c = corvalcurvar();
    CropRegistry& r = corvalindkvar();
    for (int vg = 1; vg <= nvg; ++vg) {
        if (crop_type_of(vg) != 2) continue;
        CORVALVGVARRCL(vg, 2);
        for (int i = 1; i <= nunit; ++i) {
            if (unit_vg(i) != vg) continue;
            const int s = crop_slot_of(i);
            CropArray& now = r(indkvar_no::in_crop_period_ind);
            CropArray& prev = r(indkvar_no::in_crop_period_prev_ind);
            cropslotx().current = s;
            if (!now.l(s) && prev.l(s)) {
                CORVALINDKVARRCL(i, nxlvage_dim);
                CORVALARABLELAND(0, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0);
                CORVALINDKVARSTO(i, nxlvage_dim);
            }
            prev.set_l(s, now.l(s));
            now.set_l(s, in_period(time, c.cropstart, c.cropend, true));
            if (std::fabs(time - c.cropstart) < 0.001f) {
                CORVALINDKVARRCL(i, nxlvage_dim);
                c.cropended = false;
                c.daycrop = 0;
                c.prepdone = c.sowdone = c.germdone = false;
                c.dprz_max_soil = 100.0 * unit_rootzone_depth(i);
                CORVALINDKVARSTO(i, nxlvage_dim);
            }
        }
    }
}

}  // namespace vdx
