#pragma once
// The crop model's registries. The crop model computes one unit at a time
// on its working variables (corvalcurvar.hpp); what must outlive that
// computation lives here:
//
//  - CORVALVGVAR, the crop parameters of every vegetation type (one slot
//    per type, filled once at start-up from the crop files);
//  - CORVALKVAR and CORVALINDKVAR, the crop state of every crop unit, of
//    the main run and of the second (IND) run, one element or one table
//    column per crop slot;
//  - CORVALKVAR_SAV and CORVALINDKVAR_SAV, their copies kept in memory
//    around a repeated time step;
//  - the map between units and crop slots.
//
// Every registry is described once, by a table of its arrays (name,
// element type, shape, initial value, the working variable it holds, its
// twin in the IND registry and its place in the crop state record); the
// allocation, the store and recall, the save and restore and the state
// record all walk those tables.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "corvalcurvar.hpp"
#include "vesk_array.hpp"
#include "vesk_module_state.hpp"

namespace vdx {

// ---------------------------------------------------------------- arrays

// Element types: 4-byte real, integer or logical (true -1, false 0, read as
// true when the lowest bit is set), 8-byte real, text of 11 characters.
enum class CropElem { R, I, L, D, T };

// One registry array: `rows` table entries per column, one column per crop
// slot (or vegetation type). Elements of 4 bytes are kept as their bits, so
// that copies are bit for bit whatever the type. They live in the block of
// their registry: column `col` starts `stride` words after column col-1, so
// a unit registry can keep each slot's words of every array together.
struct CropArray {
    bool allocated = false;
    int rows = 0, cols = 0;
    std::size_t stride = 0;        // words (or 8-byte reals) from one column to the next
    std::uint32_t* w = nullptr;    // 4-byte elements: first word of column 1, in the registry's block
    std::vector<double> d;         // 8-byte reals, column after column
    std::vector<std::string> t;    // texts, one per column
    // Per column, the rows past which every word is known to be 0 (empty:
    // not known for any column). The store of a leaf table keeps it, so
    // that a day's store clears only the bins its unit once used instead
    // of reading the whole tail of every slot.
    std::vector<int> live;

    std::size_t at(int col, int row = 1) const {
        return static_cast<std::size_t>(col - 1) * stride + static_cast<std::size_t>(row - 1);
    }
    float r(int col, int row = 1) const { return std::bit_cast<float>(w[at(col, row)]); }
    void set_r(int col, float v, int row = 1) {
        w[at(col, row)] = std::bit_cast<std::uint32_t>(v);
        wrote(col, row);
    }
    int i(int col, int row = 1) const { return static_cast<std::int32_t>(w[at(col, row)]); }
    void set_i(int col, int v, int row = 1) {
        w[at(col, row)] = static_cast<std::uint32_t>(v);
        wrote(col, row);
    }
    bool l(int col, int row = 1) const { return (w[at(col, row)] & 1u) != 0; }
    void set_l(int col, bool v, int row = 1) {
        w[at(col, row)] = v ? 0xFFFFFFFFu : 0u;
        wrote(col, row);
    }
    // Row `row` of column `col` may now hold a value.
    void wrote(int col, int row) {
        if (!live.empty() && row > live[static_cast<std::size_t>(col - 1)]) live[static_cast<std::size_t>(col - 1)] = row;
    }
    bool has_words() const { return w != nullptr && rows > 0 && cols > 0; }
    // The 4-byte elements column after column (empty for texts and 8-byte reals).
    std::vector<std::uint32_t> words() const;
    void fill_words(std::uint32_t v);
    void release() { *this = CropArray{}; }
};

// Storage of a registry's block: taken from the heap already zero, so a
// new block is not cleared word by word a second time (the pages of a large
// one come zero from the system); a word made without a value is left as
// it came, zero. A block is made at its final size and never grown.
template <class T>
struct ZeroedWords {
    using value_type = T;
    ZeroedWords() = default;
    template <class U>
    ZeroedWords(const ZeroedWords<U>&) {}
    T* allocate(std::size_t n) {
        void* p = std::calloc(n, sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    friend bool operator==(const ZeroedWords&, const ZeroedWords&) { return true; }
};
using CropBlock = std::vector<std::uint32_t, ZeroedWords<std::uint32_t>>;

// A registry: its arrays numbered from 1 in allocation order, and the block
// that holds their 4-byte elements. A unit registry keeps it slot-first (the
// store and the recall of a unit touch one run of memory), the parameter
// registry array after array.
struct CropRegistry {
    std::vector<CropArray> a;
    CropBlock block;
    std::size_t slot_words = 0;  // words of one slot in a slot-first block, else 0
    std::uint64_t layout_id = 0;  // changes whenever the arrays are laid out anew
    // Arrays allocated whose words are not made yet, with their initial
    // values: a saved copy takes its room only once a save or a restore
    // needs it (its accessor makes them).
    struct Deferred {
        int no;
        CropElem type;
        double init;
    };
    std::vector<Deferred> deferred;

    CropRegistry() = default;
    CropRegistry(const CropRegistry& o)
        : a(o.a), block(o.block), slot_words(o.slot_words), layout_id(o.layout_id), deferred(o.deferred) {
        rebase(o);
    }
    CropRegistry& operator=(const CropRegistry& o) {
        if (this != &o) {
            a = o.a;
            block = o.block;
            slot_words = o.slot_words;
            layout_id = o.layout_id;
            deferred = o.deferred;
            rebase(o);
        }
        return *this;
    }
    CropRegistry(CropRegistry&&) = default;
    CropRegistry& operator=(CropRegistry&&) = default;

    CropArray& operator()(int n) { return a.at(static_cast<std::size_t>(n - 1)); }
    const CropArray& operator()(int n) const { return a.at(static_cast<std::size_t>(n - 1)); }

private:
    // Points the arrays copied from o into this registry's own block.
    void rebase(const CropRegistry& o);
};

VESK_MODULE_STATE CropRegistry corvalvgvar_instance;
inline CropRegistry& corvalvgvar() { return corvalvgvar_instance; }
VESK_MODULE_STATE CropRegistry corvalkvar_instance;
inline CropRegistry& corvalkvar() { return corvalkvar_instance; }
VESK_MODULE_STATE CropRegistry corvalindkvar_instance;
inline CropRegistry& corvalindkvar() { return corvalindkvar_instance; }
CropRegistry& corvalkvar_sav();
CropRegistry& corvalindkvar_sav();

// ---------------------------------------------------------------- tables

// A working variable seen through a table row.
struct CropRef {
    enum Kind { NONE, I, L, F, D, T } kind = NONE;
    void* p = nullptr;
    int n = 0;  // values
};
using CropBind = CropRef (*)(CORVALCURVAR_T&);

// "No value" in a table's initial-value column: the arrays that the crop
// model's own tables leave undefined start at 0 here, so that a first
// recall or restore hands over a defined state.
inline constexpr double kNone = 0.0;
// True (-1) in a table's initial-value column.
inline constexpr double kTrue = -1.0;

enum class CropShape { ONE, SEVEN, THIRTYSIX, LEAF };
// Entries per slot of an array of shape s, the leaf tables kept in nx bins.
inline int crop_rows_of(CropShape s, int nx) {
    switch (s) {
    case CropShape::ONE: return 1;
    case CropShape::SEVEN: return 7;
    case CropShape::THIRTYSIX: return 36;
    case CropShape::LEAF: return nx;
    }
    return 1;
}

// One array of the unit registry and, where it has one, its twin of the IND
// registry: both hold the same working variable (none for the registry's
// own reals), so one row describes both.
struct KvarRow {
    int k;                 // number in CORVALKVAR
    const char* name;      // name of the array (and of its saved copy)
    CropElem type;
    CropShape shape;
    double init;           // value after allocation
    double init_sav;       // value of its saved copy after allocation
    bool stored;           // CORVALKVARSTO writes it
    bool recalled;         // CORVALKVARRCL reads it
    int rec;               // place in the crop state record, 0 when absent
    int ind;               // number in CORVALINDKVAR, 0 when it has no twin
    const char* ind_name;
    double ind_init;
    double ind_init_sav;
    bool ind_copied;       // CORVALINDKVARSTO and CORVALINDKVARRCL move it
    int ind_rec;           // place of the twin in the crop state record
    int leaf;              // leaf age-class table: 1 actual crop, 2 potential crop
    CropBind work;         // its working variable, null for a registry real
};
inline constexpr int kKvarCount = 182;
inline constexpr int kIndKvarCount = 86;
const std::array<KvarRow, kKvarCount>& kvar_rows();
// The row of the IND array numbered n.
const KvarRow& ind_row(int n);

// How the parameter store and recall treat an array.
enum class ParGroup { GENERAL, GRASS_ONLY, GRASS_STORED, STORED_ONLY, NOT_COPIED };
// Layout of a table: table index first, or vegetation type first.
enum class ParLayout { TFIRST, VFIRST };

struct ParRow {
    int n;              // number in CORVALVGVAR
    const char* name;   // its working variable, empty when it keeps none
    CropElem type;
    int len;            // entries per vegetation type
    int moved;          // entries that the store and the recall move
    ParLayout layout;
    double init;
    ParGroup group;
    CropBind work;
};
// The parameter registry's own arrays, and the ones kept per vegetation
// type beside them (rooting tables, root properties, bulb keys).
inline constexpr int kVgvarCount = 194;
inline constexpr int kVgvarExtra = 7;
const std::array<ParRow, kVgvarCount + kVgvarExtra>& vgvar_rows();

// Numbers of the arrays that other code reads by name.
namespace vgvar_no {
inline constexpr int croptype = 1, nodmow = 15, nodgrz = 16, nodnonox = 37, albedo = 60, rsc = 61, rsw = 62,
                     kdif = 63, kdir = 64;
}
namespace kvar_no {
inline constexpr int Trel = 1, root_depth_max_soil = 5, dprz_act = 7, dprz_pot = 8, daycrop = 9, dvs = 10,
                     leaf_class_count_act = 18, leaf_class_count_pot = 21, wsopotyld = 33, nonox_stress_sum = 42, root_growth_stopped = 44, in_crop_period = 45,
                     in_crop_period_prev = 46, htvg_act = 59, wrt = 61, wst = 65, Wstorg_organs_act = 67,
                     Wstorg_organs_yld_rel = 69, wlv = 77, lai_act = 88, slcv_act = 91, wagptpot = 112,
                     Wstems_leaves_yld_rel = 113, gross_assim_act = 120, seq_index_act = 159, daycrop_real = 176,
                     regrowth_day_act = 177, max_resp_factor = 181, co2_tra_factor = 182;
}
namespace indkvar_no {
inline constexpr int Trel_ind = 1, in_crop_period_ind = 30, in_crop_period_prev_ind = 31, wsoindyld = 23,
                     wagptind = 68;
}

// ---------------------------------------------------------------- crop slots

// The units whose vegetation type has a dynamic crop, numbered 1 to
// ncropunit in unit order (built by the crop input).
struct CROPMAP_T {
    int ncropunit = 0;
    vesk::Array<int, 1> crop_slot_of_unit;  // (nunit); 0 for a unit without crop
    vesk::Array<int, 1> unit_of_crop_slot;  // (ncropunit)
};
VESK_MODULE_STATE CROPMAP_T cropmap_instance;
inline CROPMAP_T& cropmap() { return cropmap_instance; }

// Crop type of vegetation type vg (0 outside the registry), crop slot of
// unit k (0 without one).
int crop_type_of(int vg);
int crop_slot_of(int k);

// ---------------------------------------------------------------- allocation

// Each allocation routine allocates its arrays in table order and starts
// again from the first when one allocation fails, at most ten times; every
// try and the outcome are announced on the console of every process. The
// status is 0 after success, else that of the allocation that failed last.
void CORVALVGVARDIM(int nvg, int& ierr);
void CORVALKVARDIM(int ncropunit, int nxlvage_dim, int& ierr);
void CORVALINDKVARDIM(int ioind, int ncropunit, int nxlvage_dim, int& ierr);
void CORVALKVARSAVDIM(int ncropunit, int nxlvage_dim, int& ierr);
void CORVALINDKVARSAVDIM(int ioind, int ncropunit, int nxlvage_dim, int& ierr);

// Lets a test make allocation `array` of a routine's try fail: returns the
// status of the failure, 0 to let it succeed. Null in a run.
inline int (*crop_alloc_fault)(const char* routine, int array) = nullptr;

// ---------------------------------------------------------------- copies

// Parameters of vegetation type vg to and from the working variables;
// croptype 3 (grassland) moves the grassland arrays as well.
void CORVALVGVARSTO(int vg, int croptype);
void CORVALVGVARRCL(int vg, int croptype);

// State of unit k to and from its crop slot. Reals are rounded to single
// precision on the way in; leaf age classes are summed into at most
// nxlvage_dim bins and spread back as bin means.
void CORVALKVARSTO(int k, int nxlvage_dim);
void CORVALKVARRCL(int k, int nxlvage_dim);
void CORVALINDKVARSTO(int k, int nxlvage_dim);
void CORVALINDKVARRCL(int k, int nxlvage_dim);

// ---------------------------------------------------------------- slot images

// All a slot of a unit registry holds: its words, the rows known live of
// each array that keeps them and the text of each text array. Two slots
// with equal images hold the same state, and putting an image into a slot
// makes it hold what the slot it was taken from held.
struct SlotImage {
    std::vector<std::uint32_t> words;
    std::vector<int> live;
    std::vector<std::string> texts;
};
// Where the `slots` slots of a unit registry keep their state: the run of
// words from the first word of slot 1 (`first` words into the block) on,
// the same run one slot's words further for each next slot; the arrays
// that keep rows known live; the text arrays.
struct SlotLayout {
    int slots = 0;
    std::size_t first = 0, words = 0;
    std::vector<std::size_t> live, texts;
};
// Whether the slots of reg are taken whole by images, and then where they
// keep their state: a slot-first block, every array laid out in it or a
// text array, none waiting to be made.
bool slot_layout(const CropRegistry& reg, SlotLayout& layout);
// Slot s of a registry of that layout.
void take_slot(const CropRegistry& reg, const SlotLayout& layout, int s, SlotImage& image);
bool slot_holds(const CropRegistry& reg, const SlotLayout& layout, int s, const SlotImage& image);
void put_slot(CropRegistry& reg, const SlotLayout& layout, int s, const SlotImage& image);

// Task -2 copies the unit registries to their saved copies, task -1 back;
// with ioind other than 1 the IND side moves only its two reference yields.
void CORVALKVARSAVSTO(int task);
void CORVALINDKVARSAVSTO(int task, int ioind);

// ---------------------------------------------------------------- state record

// Values of one record of the crop state file: the unit's external number
// and every array of both unit registries but three.
int crop_record_values(int nxlvage_dim);
// The record of crop slot s of unit number ek, 4-byte values in record order.
std::vector<std::uint32_t> crop_record_of(int s, int ek, int nxlvage_dim);
// Puts a record read from the file into slot s of both registries.
void crop_record_into(int s, std::span<const std::uint32_t> rec, int nxlvage_dim);

}  // namespace vdx
