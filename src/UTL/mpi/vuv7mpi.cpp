#include "vuv7mpi.hpp"

#include <array>
#include <cstdio>
#include <utility>

namespace {

bool parallel() { return PKSMPI_ZOR::MPIPAR != 0; }

std::string lower_ascii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Three digits with leading zeros; ranks from 1000 on keep all their digits
// so that names stay distinct.
std::string rank_text(int rank) {
    std::array<char, 16> buf{};
    std::snprintf(buf.data(), buf.size(), "%03d", rank);
    return buf.data();
}

}  // namespace

void VUV7MPIINI1(bool& LSERIAL) {
    PKSMPI_ZOR::LMPIINIT = true;
    VUV7MPIWRPINIT();
    PKSMPI_ZOR::MYRANK = PKSMPIWRP_ZOR::WRPMYRANK;
    PKSMPI_ZOR::NRPROC = PKSMPIWRP_ZOR::WRPNRPROC;
    PKSMPI_ZOR::MYPROC = PKSMPI_ZOR::MYRANK + 1;
    if (PKSMPI_ZOR::NRPROC > 1) {
        PKSMPI_ZOR::MPIPAR = 2;
        LSERIAL = false;
    } else {
        PKSMPI_ZOR::MPIPAR = 0;
        LSERIAL = true;
    }
}

void VUV7MPIACTIVE(bool& LPAR) { LPAR = parallel(); }

void VUV7MPIGETNRPROC(int& N) { N = (parallel() && !PKSMPI_ZOR::SERFLG) ? PKSMPI_ZOR::NRPROC : 1; }

void VUV7MPIGETMYRANK(int& R) { R = (parallel() && !PKSMPI_ZOR::SERFLG) ? PKSMPI_ZOR::MYRANK : 0; }

bool VUV7MPIMASTERWRITE() { return !parallel() || PKSMPI_ZOR::MYRANK == 0; }

bool VUV7MPIMASTER() { return VUV7MPIMASTERWRITE(); }

bool VUV7MPIMASTERWRITEOBS() { return true; }

void VUV7MPIBARRIER() {
    if (parallel()) VUV7MPIWRPBARRIER();
}

void VUV7MPISETSERFLG(bool L) {
    if (parallel()) PKSMPI_ZOR::SERFLG = L;
}

void VUV7MPILGXCHTIMING(float* X, int N) {
    if (parallel()) VUV7MPIWRPALLMAXR(X, N);
}

void VUV7MPIFINALIZE() {
    if (PKSMPI_ZOR::LMPIINIT) VUV7MPIWRPFINALIZE();
}

void VUV7MPIFNAME(std::string& FNAME, int& NLEN) {
    if (!parallel()) return;
    vuv7mpi_detail::per_process_name(FNAME, NLEN, PKSMPI_ZOR::MYRANK, PKSMPI_ZOR::NRPROC);
}

namespace vuv7mpi_detail {

void per_process_name(std::string& fname, int& nlen, int rank, int nrproc) {
    if (nrproc < 2) return;

    // Names may arrive blank-padded from fixed-length fields.
    const std::size_t last = fname.find_last_not_of(std::string(" \0", 2));
    const std::string name = last == std::string::npos ? std::string() : fname.substr(0, last + 1);

    // The extension is looked for anywhere in the name, not only at its end.
    const std::string low = lower_ascii(name.substr(0, 256));
    static constexpr std::array<const char*, 4> kExtensions{".vgf", ".txt", ".dat", ".list"};
    const char* ext = nullptr;
    for (const char* e : kExtensions) {
        if (low.find(e) != std::string::npos) {
            ext = e;
            break;
        }
    }

    std::string renamed;
    if (ext != nullptr) {
        const std::size_t dot = name.rfind('.');
        renamed = name.substr(0, dot) + "_p" + rank_text(rank) + ext;
    } else {
        renamed = name + ".p" + rank_text(rank);
    }
    // The used length follows the characters actually added: a name whose
    // extension is not at its end changes by more or fewer than five.
    nlen += static_cast<int>(renamed.size()) - static_cast<int>(name.size());
    fname = std::move(renamed);
}

}  // namespace vuv7mpi_detail
