// The SVAT input of the unsaturated-zone model beside its land use: the
// attributes of every SVAT in area_svat.inp (its area, surface level, soil
// unit, land use and root-zone depth), the runoff curve numbers of cn2_svat.inp
// and lusecn_svat.inp, and the infiltration capacities and resistances of
// infi_svat.inp.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "lusetb.hpp"
#include "vesk_int.hpp"
#include "osd_open.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "vdx1alloc.hpp"
#include "vdx1dfluse_detail.hpp"
#include "vdx1var.hpp"
#include "vuv7mpi.hpp"

namespace vdx::dfluse_detail {

// --------------------------------------------------------- area_svat.inp

// The land use each SVAT starts from: the first step of its rotation.
static bool start_rotations(const Ctx& c) {
    // Called by area() after its file is closed and the land-use indexes are checked, so LUSV(k)
    // is a valid row for SVATs 1 to NUK.
    LUSETB_T& t = lusetb();
    VDX1VAR_T& v = vdx1var();
    TVKVAR_T& tv = tvkvar();
    const int nxk = tv.NXK;
    if (t.NROTLU > 0) {
        // SVATs that were not read have no land use to start a rotation from.
        for (int k = 1; k <= nxk; ++k) v.IROTSV(k) = 1;
        for (int k = 1; k <= tv.NUK; ++k) {
            // The land use of the file has to be saved before LUSV is overwritten below, since it
            // stays the row of the rotation table. With LUSV 7 and ILUROTA(7,1) = 3, LUBASESV
            // becomes 7, LUSV 3 and VGSV the VGLU of 3.
            v.LUBASESV(k) = v.LUSV(k);
            const int to = t.ILUROTA(v.LUBASESV(k), 1);
            // The range tests come first because VGLU is indexed with the step only once it lies
            // in 1 to NLU.
            if (to < 1 || to > t.NLU || t.VGLU(to) == NO_RECORD) {
                fatal(c, {" First rotation step of land use " + std::to_string(v.LUBASESV(k)) +
                          " in lurota_svat.inp is no land use of luse_svat.inp"});
                return false;
            }
            v.LUSV(k) = to;
            v.VGSV(k) = t.VGLU(to);
        }
    }
    return true;
}

// Reads the file in one pass and stores the values under the process's own number k, which KMAP
// gives for the SVAT number of the record. The land-use tables, KMAP, NXK and NXKREC must be
// filled beforehand. On success NUK is both the count of SVATs read and the highest k; on false
// the error is reported and IERR is -1.
bool area(const Ctx& c) {
    LUSETB_T& t = lusetb();
    VDX1VAR_T& v = vdx1var();
    TVKVAR_T& tv = tvkvar();
    const int nxk = tv.NXK;
    master_line(ld("Reading file area_svat.inp"));
    int u = open_old("area_svat.inp");
    tv.NUK = 0;
    // This value stays for a SVAT whose soil code does not begin with a unit number, and for one
    // without a record.
    for (int k = 1; k <= nxk; ++k) v.ISOILSV(k) = -9999;
    // A land-use error in the labelled form, with the record that has it.
    auto lu_error = [&](const std::string& text, long long rec) {
        // The log takes the message first and is closed before the console gets it, the reverse of
        // the order in fatal().
        for (const auto& m : i31("area_svat.inp", text)) log_only(c, m);
        log_only(c, std::string(20, ' ') + record_text(rec));
        close_log(c);
        for (const auto& m : i31("area_svat.inp", text)) con_line(m);
        con_line(std::string(20, ' ') + record_text(rec));
        c.IERR = -1;
    };
    // A file that did not open is treated as a read error: the loop is passed over, so the null
    // unit pointer is not used, and the error branch after the loop reports it.
    int status = u < 0 ? fio::IOS_ERR_DATA : 0;
    // One unit and one layout for every record; the soil unit number at the
    // head of a code (I4) takes the integer-field reader, which needs no
    // layout and reads the field as the layout would.
    fio::Unit* in = u < 0 ? nullptr : &fio::unit(u);
    const fio::Format& f_rec = fio::cached_format("(10X,F10.0,2F8.0,2X,A20,I6,F8.0)");
    // The same record from its first column, for a message on a field that
    // does not read.
    static constexpr const char* kAreaFormat = "(I10,F10.0,2F8.0,2X,A20,I6,F8.0)";
    std::string spill, code;
    std::string_view line;
    while (status == 0) {
        // The layout fills 72 columns: 10 + 10 + 2*8 + 2 + 20 + 6 + 8. The soil code therefore
        // lies in columns 39-58.
        status = next_text(*in, line, spill, 72);
        if (status != 0) break;
        const long long rec = in->record_number();
        int nr = 0;
        // The SVAT number is read alone first, so that a record this process does not keep is
        // passed over without decoding its other fields.
        if (!fio::read_int_fields(line, 10, {&nr, 1})) {
            // The record's text lies in the unit's buffer: the reason is
            // written before the unit is closed.
            const std::string why = record_fault("area_svat.inp", rec, line, "(I10)", {"SVAT number"});
            fio::close(u);
            fatal(c, {why});
            return false;
        }
        if (nr < 1 || nr > tv.NXKREC) {
            fio::close(u);
            fatal(c, {input_fault("area_svat.inp", rec,
                                  "the SVAT number " + std::to_string(nr) + " is not one of 1 to " +
                                      std::to_string(tv.NXKREC) + ", the count of the file's records")});
            return false;
        }
        // KMAP may hold a negative number, of which the size alone is the index here; 0 means that
        // the record is not kept.
        const int k = std::abs(tv.KMAP(nr));
        if (k == 0) continue;
        // Must come before the first store, as the SVAT arrays are indexed with k from here on.
        if (k > nxk) {
            fio::close(u);
            fatal(c, {" dimension of k exceeded"});
            return false;
        }
        int lu = 0;
        float a = 0, s = 0, pv = 0, rzd = 0;
        // A record that does not decode would end the reading there, and
        // every SVAT after it would go without its land use.
        if (fio::read_formatted(line, f_rec, {&a, &s, &pv, &code, &lu, &rzd}) != 0) {
            const std::string why =
                record_fault("area_svat.inp", rec, line, kAreaFormat,
                             {"SVAT number", "area", "surface level", "value for the post-processor", "soil code",
                              "land-use index", "root-zone depth"});
            fio::close(u);
            fatal(c, {why});
            return false;
        }
        // The test of the twentieth character below needs a code of full length.
        code.resize(20, ' ');
        v.AREASV(k) = a;
        v.SURFLSV(k) = s;
        v.POSTVALSV(k) = pv;
        v.SOILCODESV[static_cast<std::size_t>(k - 1)] = code;
        v.LUSV(k) = lu;
        v.RZDSV(k) = rzd;
        // A blank twentieth character tells a code that begins with a unit number from a plain
        // name. A code of "  12" followed by blanks gives ISOILSV 12; a code filled up to its last
        // character leaves -9999.
        if (code[19] == ' ') {
            int isp = 0;
            if (!fio::read_int_fields(std::string_view(code).substr(0, 4), 4, {&isp, 1})) {
                fio::close(u);
                fatal(c, {input_fault("area_svat.inp", rec,
                                      "the soil code \"" + code.substr(0, 4) +
                                          "\" in columns 39-42 is no soil unit number (a code whose twentieth "
                                          "character is blank begins with its unit number)")});
                return false;
            }
            v.ISOILSV(k) = isp;
        }
        // This test and the next keep lu within 1 to NLU, which the lookup in VGLU after them
        // relies on.
        if (lu > t.NLU) {
            fio::close(u);
            lu_error("Landuse index beyond table of luse_svat.inp", rec);
            return false;
        }
        if (lu < 1) {
            fio::close(u);
            lu_error("Landuse index <= 0", rec);
            return false;
        }
        if (t.VGLU(lu) == NO_RECORD) {
            fio::close(u);
            lu_error("Landuse index without record in luse_svat.inp", rec);
            return false;
        }
        // Holds for a run without rotations; otherwise start_rotations() replaces it with the
        // value of the first step.
        v.VGSV(k) = t.VGLU(lu);
        v.RZDACTSV(k) = 0.0f;
        v.RZDPRVSV(k) = 0.0f;
        v.RZDSTOSV(k) = 0.0f;
        // The records of a process's SVATs come in the order of their
        // numbers, each once: a record out of that order would end the
        // reading here and leave the SVATs after it without a land use.
        if (k != tv.NUK + 1) {
            fio::close(u);
            const int k_next = tv.NUK + 1;
            // EK turns the process's number back into the one the user knows from the file;
            // without it the message shows the process's own number.
            const int next = tv.EK.allocated() && k_next <= tv.EK.size() ? tv.EK(k_next) : k_next;
            fatal(c, {input_fault("area_svat.inp", rec,
                                  "SVAT " + std::to_string(nr) +
                                      (k <= tv.NUK ? std::string(" is given a second time")
                                                   : " comes before SVAT " + std::to_string(next)) +
                                      ": the records give the SVATs once each, in the order of their numbers")});
            return false;
        }
        tv.NUK = k;
    }
    // End of file and status 24 both count as a normal end of the records.
    if (status != 0 && status != fio::IOS_EOF && status != 24) {
        for (const auto& m : i31("area_svat.inp", "Exit before reaching end of file")) log_only(c, m);
        log_only(c, std::string(20, ' ') + " Program is discontinued; check that increment of k is 1");
        close_log(c);
        con_line(ld("Error area_svat.inp"));
        if (u > 0) fio::close(u);
        c.IERR = -1;
        return false;
    }
    // No SVAT at all is only a warning: the loops up to NUK then do nothing and the function still
    // succeeds.
    if (tv.NUK == 0) {
        const std::string m = ld("Warning reading of area_svat.inp: nuk=0 ");
        log_only(c, m);
        flush_log(c);
        con_line(m);
    }
    if (u > 0) fio::close(u);
    if (!start_rotations(c)) return false;
    // Has to follow start_rotations(), because the factor belongs to the land use of the first
    // rotation step and not to the one written in the file.
    for (int k = 1; k <= tv.NUK; ++k) v.FEICSV(k) = t.FEICLU(v.LUSV(k));
    return true;
}

// ------------------------------------------- cn2_svat.inp, lusecn_svat.inp

bool curve_numbers(const Ctx& c) {
    // The curve-number file is read twice: the first pass finds the largest class numbers, which
    // size the tables, and the second fills them. The land uses are then tied to these classes by
    // lusecn_svat.inp. Needs NLU and LULAST of the land-use table.
    LUSETB_T& t = lusetb();
    master_line(ld("Reading file cn2_svat.inp"));
    int u = open_old("cn2_svat.inp");
    // These zeros remain when cn2_svat.inp does not open. That is no error by itself, but the
    // check on lusecn_svat.inp further down then refuses a first class above 0.
    t.NTLCN1 = t.NTLCN2 = t.NHCCN = 0;
    std::string line;
    if (u > 0) {
        while (next_text(u, line, 112) == 0) {
            int t1 = 0, t2 = 0, hc = 0;
            // A record that does not read would end the tables there: the
            // classes after it would have no curve numbers.
            if (fio::read_formatted(line, fio::cached_format("(3I6)"), {&t1, &t2, &hc}) != 0) {
                const long long rec = fio::unit(u).record_number();
                fio::close(u);
                fatal(c, {record_fault("cn2_svat.inp", rec, line, "(3I6)",
                                       {"first land class", "second land class", "hydrologic condition"})});
                return false;
            }
            // Records with classes (2,0,1) and (1,3,2) give the sizes 2, 3 and 2.
            t.NTLCN1 = std::max(t.NTLCN1, t1);
            t.NTLCN2 = std::max(t.NTLCN2, t2);
            t.NHCCN = std::max(t.NHCCN, hc);
        }
    }
    t.NSGCN = 4;
    Allocator al{c.IERR};
    // The second axis starts at 0 because a second class of 0 is a valid entry of its own; the
    // last axis is the soil group.
    const vesk::Extent e1(std::max(t.NTLCN1, 0)), e2(0, std::max(t.NTLCN2, -1)), e3(std::max(t.NHCCN, 0)), e4(4);
    al(t.CNSCMINTB, e1, e2, e3);
    al(t.CNSCMAXTB, e1, e2, e3);
    for (auto* a : {&t.CN1TB, &t.CN2TB, &t.CN3TB, &t.SCN1TB, &t.SCN2TB, &t.SCN3TB}) al(*a, e1, e2, e3, e4);
    if (c.IERR != 0) {
        if (u > 0) fio::close(u);
        return false;
    }
    // Class combinations without a record keep -9999 in all the tables.
    t.CNSCMINTB.fill(-9999.0f);
    t.CNSCMAXTB.fill(-9999.0f);
    for (auto* a : {&t.CN1TB, &t.CN2TB, &t.CN3TB, &t.SCN1TB, &t.SCN2TB, &t.SCN3TB}) a->fill(-9999.0f);
    if (u > 0) {
        // The first pass has left the unit at the end of its records.
        fio::unit(u).rewind();
        while (next_text(u, line, 112) == 0) {
            const long long rec = fio::unit(u).record_number();
            int first = 0;
            // The first pass has read columns 1-18 of every record.
            if (fio::read_formatted(std::string_view(line).substr(0, 5), fio::cached_format("(I5)"), {&first}) != 0)
                break;
            if (first == 0) continue;
            int t1 = 0, t2 = 0, hc = 0;
            float scmin = 0, scmax = 0, cn2[4] = {};
            // 46X passes over columns 19-64; the two retention limits and the four curve numbers
            // fill columns 65-112, the width to which the line is read.
            static constexpr const char* kCn2Format = "(3I6,46X,6F8.0)";
            if (fio::read_formatted(line, fio::cached_format(kCn2Format),
                                    {&t1, &t2, &hc, &scmin, &scmax, &cn2[0], &cn2[1], &cn2[2], &cn2[3]}) != 0) {
                fio::close(u);
                fatal(c, {record_fault("cn2_svat.inp", rec, line, kCn2Format,
                                       {"first land class", "second land class", "hydrologic condition",
                                        "least retention", "largest retention", "CN2 of soil group A",
                                        "CN2 of soil group B", "CN2 of soil group C", "CN2 of soil group D"})});
                return false;
            }
            // Only the lower bounds need a test: the first pass took its maxima from the same
            // columns, so no class can exceed the table sizes.
            if (t1 < 1 || t2 < 0 || hc < 1) {
                fio::close(u);
                fatal(c, {" Class number out of the table in cn2_svat.inp," + record_text(rec)});
                return false;
            }
            for (int g = 0; g < 4; ++g) {
                // The retention is 254 (100/CN - 1) mm: a curve number of 0
                // (a blank field) has no retention.
                if (!(cn2[g] > 0.0f)) {
                    // The negated comparison also catches NaN, which a plain test for <= 0 would
                    // let through.
                    fio::close(u);
                    fatal(c, {" Curve number CN2 not above 0 for soil group " + std::string(1, "ABCD"[g]) +
                              " in cn2_svat.inp," + record_text(rec)});
                    return false;
                }
            }
            t.CNSCMINTB(t1, t2, hc) = scmin;
            t.CNSCMAXTB(t1, t2, hc) = scmax;
            for (int g = 1; g <= 4; ++g) {
                // CN1 and CN3 are the usual dry and wet counterparts of CN2. For CN2 = 70, d is
                // 30, CN1 about 51.2 and CN3 about 85.7, with retentions of about 242, 109 and
                // 42.5 mm. For CN2 = 100 all three are 100 and the retentions 0.
                const float v2 = cn2[g - 1], d = 100.0f - v2;
                float v1 = v2 - 20.0f * d / (d + std::exp(2.533f - 0.0636f * d));
                // Without this floor a low CN2 gives a negative CN1 and a meaningless retention:
                // for CN2 = 10 the formula yields about -10, and the floor makes it 4.
                v1 = std::max(v1, 0.4f * v2);
                const float v3 = v2 * std::exp(0.006729f * d);
                t.CN2TB(t1, t2, hc, g) = v2;
                t.CN1TB(t1, t2, hc, g) = v1;
                t.CN3TB(t1, t2, hc, g) = v3;
                t.SCN1TB(t1, t2, hc, g) = (100.0f / v1 - 1.0f) * 254.0f;
                t.SCN2TB(t1, t2, hc, g) = (100.0f / v2 - 1.0f) * 254.0f;
                t.SCN3TB(t1, t2, hc, g) = (100.0f / v3 - 1.0f) * 254.0f;
            }
        }
        fio::close(u);
    }
    // The letters stand in the order of the tables' last axis, A for index 1 to D for index 4.
    t.SGCN = "ABCD";

    // cn2_svat.inp is already closed here, so a failed allocation can return at once.
    al(t.TLCN1LU, std::max(t.NLU, 0));
    al(t.TLCN2LU, std::max(t.NLU, 0));
    if (c.IERR != 0) return false;
    // Land uses after the last record of luse_svat.inp take no part.
    t.TLCN1LU.fill(0);
    t.TLCN2LU.fill(0);
    if (!fio::exists("lusecn_svat.inp")) {
        fatal(c, {ld("File lusecn_svat missing")});
        return false;
    }
    master_line(ld("Reading file lusecn_svat.inp"));
    u = open_old("lusecn_svat.inp");
    if (u < 0) {
        fatal(c, {ld("File lusecn_svat.inp cannot be opened")});
        return false;
    }
    // Records are matched by position: line lu belongs to land use lu, and its first 26 columns
    // are not read. The file must therefore keep the order of luse_svat.inp; a swapped line would
    // go unnoticed.
    for (int lu = 1; lu <= t.LULAST; ++lu) {
        int c1 = 0, c2 = 0;
        std::string rec;
        const int e = fio::unit(u).read_record(rec);
        if (e != 0 || fio::read_formatted(rec, fio::cached_format("(26X,2I6)"), {&c1, &c2}) != 0) {
            fio::close(u);
            // An empty reason marks the case where no record could be read, which gets its own
            // text below; otherwise the fault of the field is described.
            std::string why = e != 0 ? std::string()
                                     : record_fault("lusecn_svat.inp", lu, rec, "(26X,2I6)",
                                                    {"first land class", "second land class"});
            if (why.empty())
                why = input_fault("lusecn_svat.inp", lu,
                                  "the file ends before the record of land use " + std::to_string(lu) + " of the " +
                                      std::to_string(t.LULAST) + " of luse_svat.inp");
            fatal(c, {" Read error in lusecn_svat.inp," + record_text(lu), why});
            return false;
        }
        // A first class of 0 means no curve numbers, and the second class is then not checked.
        // With table limits 3 and 2, (0,9) and (2,0) pass while (2,3) is refused.
        if (c1 < 0 || c1 > t.NTLCN1 || (c1 > 0 && (c2 < 0 || c2 > t.NTLCN2))) {
            fio::close(u);
            fatal(c, {" Curve-number class out of the table of cn2_svat.inp in lusecn_svat.inp," + record_text(lu)});
            return false;
        }
        t.TLCN1LU(lu) = c1;
        t.TLCN2LU(lu) = c2;
    }
    fio::close(u);
    return true;
}

// --------------------------------------------------------- infi_svat.inp

bool infiltration(const Ctx& c) {
    // Reads the records in whatever order they come and checks the values only afterwards. area()
    // has to run first, since the checks cover the SVATs up to its NUK.
    VDX1VAR_T& v = vdx1var();
    TVKVAR_T& tv = tvkvar();
    int u = open_old("infi_svat.inp");
    // The negative preset lets the check after the reading find a SVAT that got no record.
    for (int k = 1; k <= tv.NXK; ++k) v.QINFSV(k) = -9999.0f;
    if (u < 0) {
        fatal(c, {ld(" File infi_svat.inp missing")});
        return false;
    }
    const std::string hdr = ld("Reading file infi_svat.inp");
    master_line(hdr);
    log_only(c, hdr);
    flush_log(c);
    fio::Unit& in = fio::unit(u);
    const fio::Format& f_rec = fio::cached_format("(10X,7F8.0)");
    std::string spill;
    std::string_view line;
    // The line of each SVAT's record, for the checks after the reading.
    std::vector<long long> line_of(static_cast<std::size_t>(std::max(tv.NXK, 0)) + 1, 0);
    // 66 columns hold the SVAT number and seven fields of 8. The loop ends at the first line that
    // cannot be read; a SVAT up to NUK left without a record by then is reported by the checks
    // below.
    while (next_text(in, line, spill, 66) == 0) {
        const long long rec = in.record_number();
        int nr = 0;
        if (!fio::read_int_fields(line, 10, {&nr, 1})) {
            // The record's text lies in the unit's buffer: the reason is
            // written before the unit is closed.
            const std::string why = record_fault("infi_svat.inp", rec, line, "(I10)", {"SVAT number"});
            fio::close(u);
            fatal(c, {" SVAT number out of 1 to the record count of area_svat.inp in infi_svat.inp," + record_text(rec),
                      why});
            return false;
        }
        if (nr < 1 || nr > tv.NXKREC) {
            fio::close(u);
            fatal(c, {" SVAT number out of 1 to the record count of area_svat.inp in infi_svat.inp," + record_text(rec),
                      input_fault("infi_svat.inp", rec,
                                  "the SVAT number " + std::to_string(nr) + " is not one of the " +
                                      std::to_string(tv.NXKREC) + " SVATs of area_svat.inp")});
            return false;
        }
        const int k = std::abs(tv.KMAP(nr));
        if (k == 0) continue;
        float unused1 = 0, unused2 = 0;
        // A record that does not read would end the reading there, and the
        // SVATs of the records after it would have no infiltration capacity.
        static constexpr const char* kInfiFormat = "(10X,7F8.0)";
        // The values go straight into the SVAT tables, so a second record for the same SVAT
        // replaces the first. The last two fields must be readable but are dropped.
        if (fio::read_formatted(line, f_rec,
                                {&v.QINFSV(k), &v.CTOP_DN(k), &v.CTOP_UP(k), &v.CTOP_ADD(k), &v.SC2(k), &unused1,
                                 &unused2}) != 0) {
            const std::string why = record_fault("infi_svat.inp", rec, line, kInfiFormat,
                                                 {"infiltration capacity", "ctop_dn", "ctop_up", "ctop_add", "sc2",
                                                  "field 6", "field 7"});
            fio::close(u);
            fatal(c, {why});
            return false;
        }
        // Line numbers start at 1, so a 0 left here means that the SVAT has no record.
        line_of[static_cast<std::size_t>(k)] = rec;
    }
    fio::close(u);
    // Keeps the capacities as read, for all NXK SVATs including those still at -9999.
    for (int k = 1; k <= tv.NXK; ++k) v.QINF0SV(k) = v.QINFSV(k);
    const std::string blanks = std::string("From version ") + kLayoutVersion + " blank fields not allowed";
    // Where the checks point: the SVAT and the line of its record.
    const auto svat_of = [&](int k) { return tv.EK.allocated() && k <= tv.EK.size() ? tv.EK(k) : k; };
    const auto at = [&](int k, const char* what, float value, const char* least) {
        return input_fault("infi_svat.inp", line_of[static_cast<std::size_t>(k)],
                           "the " + std::string(what) + " " + vesk::real_text(value) + " of SVAT " +
                               std::to_string(svat_of(k)) + " is below " + least + " (-9999 gives none)");
    };
    // SVATs beyond NUK were not read from area_svat.inp and may lack a record here.
    for (int k = 1; k <= tv.NUK; ++k) {
        if (v.QINFSV(k) < 0.0f) {
            // A negative capacity has two causes, told apart by the line number: no record at all,
            // or a negative value in the file.
            const std::string why =
                line_of[static_cast<std::size_t>(k)] == 0
                    ? input_fault("infi_svat.inp", 0, "SVAT " + std::to_string(svat_of(k)) + " has no record")
                    : input_fault("infi_svat.inp", line_of[static_cast<std::size_t>(k)],
                                  "the infiltration capacity " + vesk::real_text(v.QINFSV(k)) + " of SVAT " +
                                      std::to_string(svat_of(k)) + " is negative");
            fatal(c, {fio::list_record({"In infi_svat.inp record missing for k=", k}), why});
            return false;
        }
        // A blank field reads as 0 and is refused with the values below 5, while negative values
        // pass as "none": 0 and 4.9 fail, 5 and -9999 are accepted. The two checks below work the
        // same way, sc2 with 1e-05 as its least value.
        if (v.CTOP_DN(k) >= 0.0f && v.CTOP_DN(k) < 5.0f) {
            fatal(c, {fio::list_record({"Illegal ctop_dn(k) for k=", k}), ld(blanks), at(k, "ctop_dn", v.CTOP_DN(k), "5")});
            return false;
        }
        if (v.CTOP_UP(k) >= 0.0f && v.CTOP_UP(k) < 5.0f) {
            fatal(c, {fio::list_record({"Illegal ctop_up(k) for k=", k}), ld(blanks), at(k, "ctop_up", v.CTOP_UP(k), "5")});
            return false;
        }
        if (v.SC2(k) >= 0.0f && v.SC2(k) < 1.0e-5f) {
            fatal(c, {fio::list_record({"Illegal sc2(k) for k=", k}), ld(blanks), at(k, "sc2", v.SC2(k), "1e-05")});
            return false;
        }
    }
    return true;
}

}  // namespace vdx::dfluse_detail
