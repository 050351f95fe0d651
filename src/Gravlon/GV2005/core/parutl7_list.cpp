// List parameters: definitions from package files, their activation in
// stress periods, and the list entries they build.
#include "listing_out.hpp"
#include "parutl7.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gwf2bas7_util.hpp"
#include "gwf2bas7zor.hpp"
#include "parutl7_internal.hpp"
#include "utl7.hpp"
#include "utl7_list.hpp"
#include "utl7_list_internal.hpp"
#include "vesk_int.hpp"
#include "vesk_stop.hpp"
#include "text_fields.hpp"

using namespace utl7_list::detail;
using namespace parutl7_shared;

// ---------------------------------------------------------------- list parameters

void UPARLSTAL(int IN, int IOUT, std::string& LINE, int& NP, int& MXL) {
    NP = 0;
    MXL = 0;
    Words w{LINE, IOUT, IN};
    if (w.next(1) != "PARAMETER") {
        listing_out::line(IOUT, " No named parameters");
        return;
    }
    NP = std::max(w.next_int(), 0);
    MXL = std::max(w.next_int(), 0);
    listing_out::line(IOUT, " " + iw(NP, 10) + " Named Parameters     " + iw(MXL, 10) + " List entries");
    // The width LINE had on entry is taken before read_line overwrites it, so the next line goes
    // back to the caller through field at that same width. An empty LINE has no width to keep, and
    // kLine stands in for it.
    const std::size_t len = LINE.empty() ? kLine : LINE.size();
    read_line(IN, LINE);
    LINE = vuv7mpiutl::field(LINE, len);
}

void UPARLSTRP(int& LSTSUM, int MXLST, int IN, int IOUT, int& IP, const std::string& PACK,
               const std::string& PTYPX, int IDEFINE, int& NUMINST) {
    auto& P = params();
    std::string line;
    read_line(IN, line);
    Words w{line, IOUT, IN};
    const std::string name = w.next(0);
    const std::string ptyp = type_key(w.next(1));
    const float value = w.next_real();
    const int nent = w.next_int();
    // Stays 0 when the header has no INSTANCES word. The slot arithmetic treats 0 like one block
    // of entries, but the table stores the 0 itself, so a parameter without instances stays
    // distinct from one with a single named instance.
    int k = 0;
    if (w.next(1) == "INSTANCES") {
        k = w.next_int();
        if (k < 1) numinst_error(IOUT, name, ptyp, "UPARLSTRP");
    }

    bool existed = false;
    const int n = enter_param(name, value, existed);
    if (n == 0) {
        listing_out::line(IOUT, " Number of parameters exceeds MXPAR -- STOP EXECUTION");
        USTOP(" ");
    }
    IP = n;
    // A name can already be in the table with a blank type: it has a value but no definition yet,
    // and this header completes it. Only an entry that already has a type counts as a duplicate.
    if (existed && !is_blank(P.PTYPE(n)) && IDEFINE == 1) {
        listing_out::line(IOUT, " Duplicate parameter name: " + CFN_UPCASE(text_fields::rtrim(name)));
        USTOP(" ");
    }

    if (IDEFINE == 1) {
        P.PTYPE(n) = ptyp;
        // The last entry in 64 bits: a count of entries (times instances)
        // near the largest int would otherwise wrap round and pass the
        // check of the list's room.
        const long long last = static_cast<long long>(LSTSUM) + static_cast<long long>(std::max(k, 1)) * nent - 1;
        // IPLIST holds the first slot, the last slot, the number of instances and the first
        // instance. The first slot must be stored before LSTSUM moves. With LSTSUM 101, 20 entries
        // and 3 instances, last is 101 + 3 * 20 - 1 = 160, the parameter owns slots 101 to 160,
        // and LSTSUM becomes 161.
        P.IPLIST(1, n) = LSTSUM;
        LSTSUM = vesk::int_held(last + 1);
        P.IPLIST(2, n) = vesk::int_held(last);
        P.IPLIST(3, n) = k;
        // Must come before take_instances, which moves INSTNXT past this parameter's instances.
        P.IPLIST(4, n) = P.INSTNXT;
        const long long next_instance = take_instances(k);
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " PARAMETER NAME:" + vuv7mpiutl::field(name, 10) + "   TYPE:" + ptyp);
        value_lines(IOUT, value, P.PVALUE(n));
        listing_out::line(IOUT, "   NUMBER OF ENTRIES: " + iw_min(nent, 6));
        if (k > 0) listing_out::line(IOUT, "   NUMBER OF INSTANCES: " + iw_min(k, 4));
        if (MXLST < last) {
            listing_out::line(IOUT, " EXCEEDED THE MAXIMUM NUMBER OF LIST ENTRIES:");
            listing_out::line(IOUT, " " + iw_min(last, 5) + " list entries have been specified");
            listing_out::line(IOUT, " The maximum number of list entries is" + iw_min(MXLST, 5));
            USTOP(" ");
        }
        check_instance_room(IOUT, next_instance);
        if (type_key(ptyp) != type_key(PTYPX)) {
            listing_out::line(IOUT, " Parameter type must be:" + PTYPX + " in the " + PACK + " Package");
            USTOP(" ");
        }
        // A count of 0 makes last equal to LSTSUM - 1, which can pass the room check above, so an
        // empty parameter has to be refused separately.
        if (nent < 1) {
            listing_out::line(IOUT, " ERROR:  DEFINITION FOR PARAMETER \"" + text_fields::rtrim(name) + "\" INCLUDES NO CELLS");
            listing_out::line(IOUT, "   -- STOP EXECUTION (UPARLSTRP)");
            USTOP(" ");
        }
    } else {
        // The stored range gives the size to pass over, 60 slots for 101 to 160. The range, type
        // and instance count already in the table stay as they are.
        LSTSUM += P.IPLIST(2, n) - P.IPLIST(1, n) + 1;
        k = P.IPLIST(3, n);
    }
    P.IPACTV(n) = 0;
    NUMINST = k;
}

namespace parutl7 {

ListSelection select_list_parameter(int IN, int IOUT, const std::string& PACK, const std::string& PTYP,
                                    const char* ROUTINE, bool BLANK_LINE) {
    auto& P = params();
    std::string line;
    read_line(IN, line);
    Words w{line, IOUT, IN};
    const Activation a = activate(w, IOUT, PACK, PTYP, ROUTINE, BLANK_LINE);
    ListSelection sel;
    // The stored range covers all instances together, so it is divided by their number; the
    // division is exact because UPARLSTRP reserved equal blocks. For slots 101 to 160 with 3
    // instances, count is 60 / 3 = 20 and instance 2 starts at 101 + 1 * 20 = 121. Without
    // instances the division is skipped, which also avoids dividing by 0, and first is the start
    // of the range.
    sel.count = P.IPLIST(2, a.ip) - P.IPLIST(1, a.ip) + 1;
    if (P.IPLIST(3, a.ip) >= 1) sel.count /= P.IPLIST(3, a.ip);
    sel.first = P.IPLIST(1, a.ip) + (a.inst - 1) * sel.count;
    sel.value = P.PVALUE(a.ip);
    return sel;
}

}  // namespace parutl7

void UPARLSTSUB(int IN, const std::string& PACK, int IOUTU, const std::string& PTYP, vesk::Array<float, 2>& RLIST,
                int LSTVL, int LSTDIM, int NREAD, int MXLST, int& NTOT, int IPVL1, int IPVL2,
                const std::string& LABEL, std::span<const std::string> CAUX, int NAUX) {
    const int iout = std::abs(IOUTU);
    const parutl7::ListSelection sel = parutl7::select_list_parameter(IN, iout, PACK, PTYP, "UPARLSTSUB", true);
    const int n = sel.count;
    // The full count is added before anything is copied, so both limits below are tested for the
    // largest possible result. Slots that the loop later passes over count towards them too.
    NTOT += n;
    if (MXLST < NTOT) {
        listing_out::line(iout, "");
        listing_out::line(iout, " THE NUMBER OF ACTIVE LIST ENTRIES (" + iw_min(NTOT, 6) + ")");
        listing_out::line(iout, " IS GREATER THAN THE MAXIMUM ALLOWED (" + iw_min(MXLST, 6) + ")");
        USTOP(" ");
    }
    if (NTOT > std::min<long long>(LSTDIM, RLIST.ubound(2)) || NREAD > std::min<long long>(LSTVL, RLIST.extent(1))) {
        vesk::stop(1, "Program error in UPARLSTSUB: the list has no room for the parameter's entries");
    }
    if (IOUTU > 0) ULSTLB(iout, LABEL, CAUX, NAUX);

    const int src0 = sel.first;
    const float pv = sel.value;
    // The four integers are the entry number, layer, row and column; values from the fourth on use
    // G16.4. NREAD 5 gives two such fields.
    const std::string fmt = NREAD > 3 ? "(1X,I6,3I7," + std::to_string(NREAD - 3) + "G16.4)" : "(1X,I6,3I7)";
    std::vector<fio::FValue> echo;
    // A partitioned run kept only the parameter's entries of this process's
    // box; the slots after them hold no cell (layer 0) and are passed over.
    int dst = NTOT - n;
    // With 12 active entries and n = 20, NTOT is now 32 and dst starts at 12, so the first copy
    // lands in slot 13. Each slot passed over lowers NTOT and leaves dst alone, which keeps the
    // copies contiguous: 3 such slots end with both at 29.
    for (int j = 1; j <= n; ++j) {
        const int src = src0 + j - 1;
        if (RLIST(1, src) < 1.0f) {
            --NTOT;
            continue;
        }
        ++dst;
        for (int f = 1; f <= NREAD; ++f) RLIST(f, dst) = RLIST(f, src);
        // Only the copy is scaled. The reserved entry keeps its unscaled values, so a later period
        // can use the parameter again without multiplying twice.
        for (int f = IPVL1; f <= IPVL2; ++f) RLIST(f, dst) *= pv;
        if (IOUTU > 0) {
            echo.clear();
            echo.emplace_back(dst);
            // The cell as the input named it: a partitioned run keeps rows and
            // columns local to the process's box.
            echo.emplace_back(static_cast<int>(RLIST(1, dst)));
            echo.emplace_back(gwf2bas7_util::global_row(static_cast<int>(RLIST(2, dst))));
            echo.emplace_back(gwf2bas7_util::global_col(static_cast<int>(RLIST(3, dst))));
            for (int f = 4; f <= NREAD; ++f) echo.emplace_back(RLIST(f, dst));
            listing_out::line(iout, edit(fmt, echo));
        }
    }
}

// Has to run before a period's parameter lines are read, since a parameter still marked active
// from the period before would be refused as already in use.
void PRESET(const std::string& PTYP) {
    auto& P = params();
    const std::string type = type_key(PTYP);
    for (int ip = 1; ip <= P.NPARDEF; ++ip) {
        if (type_key(P.PTYPE(ip)) == type) P.IPACTV(ip) = 0;
    }
}

void UPARLSTLOC(int IN, const std::string& PACK, int IOUT, const std::string& PTYP, int& IBEG, int& IEND,
                float& PV) {
    const parutl7::ListSelection sel = parutl7::select_list_parameter(IN, IOUT, PACK, PTYP, "UPARLSTLOC", false);
    IBEG = sel.first;
    // Both ends are inclusive: first 121 and count 20 give 121 to 140. The entries are left
    // unscaled, so applying PV is up to the caller, and slots with layer 0 are not filtered out as
    // they are in UPARLSTSUB.
    IEND = IBEG + sel.count - 1;
    PV = sel.value;
}
