#include "vuv_vesk_utl.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "osd.hpp"
#include "vesk_stop.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"
#include "vesk_utl_vgfcell.hpp"
#include "vesk_vgf_internal.hpp"
#include "vesk_vgf_lib.hpp"
#include "vesk_vgf_scale.hpp"
#include "vuv7mpi.hpp"
#include "vuv7mpiwrp.hpp"
#include "text_fields.hpp"

namespace VUV_VESK_UTL {

namespace {

namespace fs = std::filesystem;
using VESK_VGF::VGFOBJECT;

bool parallel_master() {
    bool lpar = false;
    VUV7MPIACTIVE(lpar);
    return lpar && VUV7MPIMASTERWRITE();
}

[[noreturn]] void fail(const std::string& text) {
    VESK_UTL::VESK_UTL_PRINTTEXT(text, 2);
    vesk::stop(1);  // not reached: an error message stops the run
}

std::string part_name(const std::string& base, int p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "_p%03d.vgf", p);
    return base + buf;
}

// Sorted edges with exact repetitions removed.
void unique_edges(std::vector<double>& e) {
    std::sort(e.begin(), e.end());
    std::vector<double> kept;
    for (double v : e) {
        if (kept.empty() || v > kept.back()) kept.push_back(v);
    }
    e = std::move(kept);
}

bool all_equal_steps(const std::vector<double>& e) {
    for (std::size_t i = 2; i < e.size(); ++i) {
        if (e[i] - e[i - 1] != e[1] - e[0]) return false;
    }
    return true;
}

// The master's text on every process (the others' own text goes unused):
// its length and characters reduced by their maximum, the others giving 0.
std::string master_text(const std::string& text) {
    const bool master = VUV7MPIMASTERWRITE();
    int len = master ? static_cast<int>(text.size()) : 0;
    VUV7MPIWRPALLMAXI(&len, 1);
    std::vector<int> chars(static_cast<std::size_t>(len), 0);
    if (master) {
        for (int i = 0; i < len; ++i) chars[static_cast<std::size_t>(i)] = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    }
    if (len > 0) VUV7MPIWRPALLMAXI(chars.data(), len);
    std::string out(static_cast<std::size_t>(len), ' ');
    for (int i = 0; i < len; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(chars[static_cast<std::size_t>(i)]);
    return out;
}

// The merged raster's name: the listed name without the per-process suffix
// and extension. The merged raster keeps the case of the name the processes
// wrote: on a file system that tells case apart an upper-cased folder would
// not be the run's folder.
std::string merged_name_of(const std::string& name) {
    const std::string n = text_fields::rtrim(name);
    const std::size_t keep = n.size() > 9 ? n.size() - 9 : 0;
    const std::string base = n.substr(0, keep);
    return (base + ".vgf").substr(0, std::min<std::size_t>(base.size() + 4, 256));
}

void merge_name(const std::string& name, int nproc, int IDELETE, bool report) {
    const std::string n = text_fields::rtrim(name);
    const std::size_t keep = n.size() > 9 ? n.size() - 9 : 0;
    const std::string base = n.substr(0, keep);
    const std::string merged = merged_name_of(name);

    // Each part is read once, values and all, and kept until the merged
    // raster is filled: its grid comes from the edges of all parts. Opening
    // a raster costs more than its bytes at these sizes. A part whose name
    // differs from the listed one in case only (".VGF") is looked up once.
    std::vector<VGFOBJECT> parts;
    std::vector<std::string> read_parts;
    std::vector<double> xe;
    std::vector<double> ye;
    for (int p = 0; p < nproc; ++p) {
        const std::string listed = part_name(base, p);
        // The name is resolved once: a part that exists under it is the
        // same file under the resolved name, which is found at once.
        const std::string part = fio::resolve_input_path(listed);
        if (!fio::exists(part)) continue;
        VGFOBJECT& v = parts.emplace_back();
        if (!VESK_VGF::VGFREAD(v, part, 1)) fail("Error reading " + part);
        if (v.IU != 0) fio::close(v.IU);
        v.IU = 0;
        if (!VESK_VGF::VGFFILLSXSY(v)) fail("Error allocating sx/sy vectors " + part);
        for (int i = 0; i <= v.NCOL; ++i) xe.push_back(v.SX(i));
        for (int i = 0; i <= v.NROW; ++i) ye.push_back(v.SY(i));
        read_parts.push_back(part);
    }
    if (parts.empty()) fail("NOTHING TO MERGE, PROBABLY MERGE-FILE IS EMPTY !!!!");
    unique_edges(xe);
    unique_edges(ye);
    std::reverse(ye.begin(), ye.end());

    VGFOBJECT m;
    VESK_VGF::VGFNULLIFY(m);
    m.NCOL = static_cast<int>(xe.size()) - 1;
    m.NROW = static_cast<int>(ye.size()) - 1;
    m.XMIN = xe.front();
    m.XMAX = xe.back();
    m.YMAX = ye.front();
    m.YMIN = ye.back();
    m.IPREC = 4;
    m.IXV = 0;
    if (all_equal_steps(xe) && all_equal_steps(ye)) {
        m.IEQ = 0;
        m.DX = xe[1] - xe[0];
        m.DY = ye[0] - ye[1];
    } else {
        m.IEQ = 1;
        m.DX = 0.0;
        m.DY = 0.0;
    }
    if (!VESK_VGF::VGFALLOCATESXY(m)) fail("Error allocating new network sx/sy vector");
    for (int i = 0; i <= m.NCOL; ++i) m.SX(i) = xe[static_cast<std::size_t>(i)];
    for (int i = 0; i <= m.NROW; ++i) m.SY(i) = ye[static_cast<std::size_t>(i)];
    // Every value is set below, the first part's no-data value first.
    if (!VESK_VGF::vgf_detail::allocate_x_for_overwrite(m)) fail("Error allocating new network x array");

    bool first = true;
    for (VGFOBJECT& v : parts) {
        double x = 0.0;
        double y = 0.0;
        int r1 = 0;
        int c1 = 0;
        VESK_UTL::UTL_VGFGETLOC(v, 1, 1, x, y);
        VESK_UTL::UTL_VGFIROWICOL(m, r1, c1, x, y);
        m.NODATA = v.NODATA;
        if (first) {
            m.X.fill(v.NODATA);
            first = false;
        }
        // Only the part's own cells are copied, and only onto the merged
        // grid: parts whose edges do not meet exactly must not read past
        // themselves.
        const int ncopy = c1 < 1 ? 0 : std::min(v.NCOL, m.NCOL - c1 + 1);
        for (int r = 1; r <= v.NROW && ncopy > 0; ++r) {
            const int mr = r1 + r - 1;
            if (r1 < 1 || mr > m.NROW) break;
            const double* from = &v.X(1, r);
            std::copy(from, from + ncopy, &m.X(c1, mr));
        }
        VESK_VGF::VGFDEALLOCATE(v);
    }

    if (report) VESK_UTL::VESK_UTL_PRINTTEXT("Writing " + merged + "...", 0);
    VESK_VGF::VGFWRITEMODE = 2;
    if (!VESK_VGF::VGFWRITE(m, merged)) fail("Could not write " + merged);
    // The parts go only once the merged raster is safely written.
    if (IDELETE == 1) {
        for (const std::string& part : read_parts) {
            std::error_code ec;
            fs::remove(fio::normalize_path(part), ec);
        }
    }
    VESK_VGF::VGFDEALLOCATE(m);
}

}  // namespace

void VUV_VESK_UTL_VGFMERGE_INIT() {
    if (parallel_master()) VESK_VGF::VGFMERGEMODE = 1;
}

void VUV_VESK_UTL_WRITE_VGFMERGEFILE(const std::string& FOLDER, std::string& MERGEFILE) {
    if (!parallel_master()) return;
    MERGEFILE = text_fields::rtrim(FOLDER) + "/pksvgfout.txt";
    OSD_S_FILENAME(MERGEFILE);
    int iu = 0;
    VESK_UTL::VESK_UTL_OPENASC(iu, MERGEFILE, "W");
    int nproc = 1;
    VUV7MPIGETNRPROC(nproc);
    fio::write_line(iu, std::to_string(nproc));
    for (int i = 1; i <= VESK_VGF::NVGFNAMES; ++i) {
        std::string name = VESK_VGF::VGFNAMELIST(i);
        VESK_UTL::VESK_UTL_SWAPSLASH(name);
        fio::write_line(iu, text_fields::rtrim(name));
    }
    fio::close_or_stop(iu);
    VESK_VGF::VGFNAMELIST.deallocate();
    VESK_VGF::NVGFNAMES = 0;
}

void VUV_VESK_UTL_VGFMERGE(const std::string& MERGEFILE_GIVEN, int IDELETE) {
    VUV7MPIBARRIER();
    // Only the master knows the list a run wrote; the others take its name.
    const std::string MERGEFILE = master_text(MERGEFILE_GIVEN);
    // The names are shared out over the processes, name k to process k
    // modulo their number: the merges of different names touch different
    // files. The master checks the list and writes every message, in the
    // list's order; a process stops at the first line it cannot read, where
    // the master reports it.
    const bool master = VUV7MPIMASTERWRITE();
    int nrank = 1;
    int rank = 0;
    VUV7MPIGETNRPROC(nrank);
    VUV7MPIGETMYRANK(rank);
    nrank = std::max(nrank, 1);
    // The write mode the merge leaves is the master's affair: the other
    // processes keep theirs.
    const int write_mode = VESK_VGF::VGFWRITEMODE;
    if (master) VESK_UTL::VESK_UTL_PRINTTEXT("Start merging VUV output VGF files", 0);
    if (fio::exists(MERGEFILE)) {
        int iu = 0;
        VESK_UTL::VESK_UTL_OPENASC(iu, MERGEFILE, "R");
        std::string line;
        int nproc = 0;
        if (fio::unit(iu).read_record(line) != 0 || fio::read_list(line, {fio::FTarget(&nproc)}) != 0) {
            fio::close(iu);
            if (master) fail("Error reading " + MERGEFILE);
            nproc = -1;
        }
        for (int k = 0; nproc >= 0 && fio::unit(iu).read_record(line) == 0;) {
            line = line.substr(0, 1024);
            if (text_fields::rtrim(line).empty() || line[0] == '#') continue;
            std::string name = line;
            if (line.find('"') != std::string::npos) {
                name.clear();
                if (fio::read_list(line, {fio::FTarget(&name)}) != 0) {
                    if (master) fail("Error reading " + MERGEFILE);
                    break;
                }
            }
            const bool own = k % nrank == rank;
            if (own) {
                merge_name(name, nproc, IDELETE, master);
            } else if (master) {
                VESK_UTL::VESK_UTL_PRINTTEXT("Writing " + merged_name_of(name) + "...", 0);
            }
            ++k;
        }
        if (nproc >= 0) fio::close(iu);
    } else if (master) {
        fail("File " + MERGEFILE + " does not exist");
    }
    if (master) VESK_UTL::VESK_UTL_PRINTTEXT("Done merging VUV output VGF files", 0);
    if (!master) VESK_VGF::VGFWRITEMODE = write_mode;
    VUV7MPIBARRIER();
}

}  // namespace VUV_VESK_UTL
