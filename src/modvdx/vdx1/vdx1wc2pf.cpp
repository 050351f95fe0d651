#include "vdx1wc2pf.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "fio_units.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1gwln.hpp"
#include "vdx1lanes.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

[[noreturn]] void wc2pf_index_stop(const std::string& what, int K) {
    con_line(ld("Storage table index out of range: " + what + ", k=" + std::to_string(tvkvar().EK(K))));
    KILL_PROCESS(-1);
}

[[noreturn]] __attribute__((noinline, cold)) void profile_stop(int K) {
    const UNSATB_T& u = unsatb();
    const VDX1VAR_T& v = vdx1var();
    if (v.CNPSV(K) < 1 || v.CNPSV(K) > u.NCNPTB) wc2pf_index_stop("profile " + std::to_string(v.CNPSV(K)), K);
    wc2pf_index_stop("soil unit " + std::to_string(v.ISOILSV(K)), K);
}

// Called for every SVAT that moved: the test alone stays inline.
inline void check_profile(int K) {
    const UNSATB_T& u = unsatb();
    const VDX1VAR_T& v = vdx1var();
    if (v.CNPSV(K) < 1 || v.CNPSV(K) > u.NCNPTB || v.ISOILSV(K) < 1 || v.ISOILSV(K) > u.NSPU) profile_stop(K);
}

// Whether box b (of soil unit s) lies above the groundwater, where its
// storage is inverted; for the uniform head (TASK 2) only the top box is.
template <int TASK>
[[gnu::always_inline]] inline bool inverted_box(const UNSATB_T& u, int b, int s, float dpgw, float dprz) {
    bool above;
    if (b == 1) above = dpgw > 0.0f;
    else if (TASK == 2) above = false;
    else if (b == 2) above = dprz < dpgw;
    else if (b == 3) above = dprz + u.DPBOX2(s) < dpgw;
    else above = -bottom_of_box(u, dprz, s, b - 1) < dpgw;
    return above;
}

// The table position of storage sb: ip and the fraction fr towards ip + 1,
// where W(ip) >= sb >= W(ip + 1) (storage falls along the table). The
// search starts at the box's last position (*phrz, *iprz, *fiprz) and walks
// up the table where the storage there exceeds sb, down where it falls
// short; false where it leaves the table.
template <class Storage>
[[gnu::always_inline]] inline bool storage_position(const Storage& W, float sb, int nlip, int nuip,
                                                    const float* phrz, const int* iprz, const float* fiprz, int& ip,
                                                    float& fr) {
    ip = std::fabs(*phrz + 9999.0f) < 0.001f ? nlip : std::clamp(*iprz, nlip, nuip - 1);
    int dir = 1;
    const float wstart = W(ip);
    if (wstart < sb) {
        dir = -1;
        ip = std::min(nuip - 1, *fiprz >= 0.999999f ? *iprz : *iprz - 1);
        ip = std::max(ip, nlip);
    }
    fr = 0.0f;
    // Both start positions lie in nlip..nuip - 1. The storages at ip and
    // ip + 1; a step keeps the one the next position shares.
    float w0 = dir > 0 ? wstart : W(ip), w1 = W(ip + 1);
    for (;;) {
        if (w1 - 1e-6f <= sb && sb <= w0 + 1e-6f) {
            fr = std::fabs(w1 - w0) > 1e-4f ? (sb - w0) / (w1 - w0) : 0.0f;
            fr = std::clamp(fr, 0.0f, 1.0f);
            return true;
        }
        if (dir < 0 && ip < 0 && w0 - w1 < 1e-6f) {
            ++ip;
            fr = 0.0f;
            return true;
        }
        ip += dir;
        if (ip < nlip || ip >= nuip) return false;
        if (dir > 0) {
            w0 = w1;
            w1 = W(ip + 1);
        } else {
            w1 = w0;
            w0 = W(ip);
        }
    }
}

}  // namespace

void Wc2pfColumns::position_message(int K, int B, float PRZ, int IPRZ, float FIPRZ) {
    if (hold_) {
        held_.push_back({K, B, PRZ, IPRZ, FIPRZ});
        return;
    }
    fmt_unit(tvkctrl().LUNINFOSVAT,
             "(' Error table position pressure head wc2pf',/,', k=',I10,',b=',I2,',prz=',E15.7,"
             "',iprz=',I5,',fiprz=',E15.7)",
             {K, B, PRZ, IPRZ, FIPRZ}, true);
}

void Wc2pfColumns::finish() {
    hold_ = false;
    for (const Message& m : held_) position_message(m.k, m.b, m.prz, m.iprz, m.fiprz);
    held_.clear();
    if (stop_ != 0) profile_stop(stop_);
}

void VDX1WC2PF(int TASK, int& IERR) {
    IERR = 0;
    Wc2pfColumns(TASK, false).columns(1, tvkvar().NUK);
}

void Wc2pfColumns::columns(int K0, int K1) {
    if (stop_ != 0) return;
    if (task_ == 1) invert<1>(K0, K1);
    else invert<2>(K0, K1);
}

// The task is fixed for the whole sweep: each has a loop of its own.
template <int TASK>
void Wc2pfColumns::invert(int K0, int K1) {
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const int nlip = u.IPMIN, nuip = u.IPMAX;
    // Steps of the storage table from one pressure column, and from one
    // row, to the next.
    const auto stv = u.STORBTB.view();
    const vesk::index_t sp = stv.stride(3), sg = stv.stride(2);
    // Held here, the views and the columns' pointers (Sweep) stay in
    // registers (or the stack) over the columns; the arrays' own descriptors
    // are read again after every call.
    if (K0 > K1) return;
    const Sweep at{K0, K1};
    const auto isvact = at(v.ISVACT), lrzpf = at(v.LRZPF), soil = at(v.ISOILSV), prof = at(v.CNPSV), igw = at(v.IGW);
    const auto dpgwsv = at(v.DPGWSV), dprzsv = at(v.RZDPRVSV), figw = at(v.FIGW), sclsv = at(v.USCLTHSV);
    const auto phrzv = v.PHRZ.view(), fiprzv = v.FIPRZ.view(), ssdv = v.SSD.view();
    const auto iprzv = v.IPRZ.view();
    for (int k = K0; k <= K1; ++k) {
        const std::ptrdiff_t i = k - K0;
        if (isvact[i] <= 0 || lrzpf[i] == 0) continue;
        const int s = soil[i], ts = prof[i];
        if (ts < 1 || ts > u.NCNPTB || s < 1 || s > u.NSPU) {
            if (!hold_) profile_stop(k);
            stop_ = k;
            return;
        }
        const float dpgw = dpgwsv[i], dprz = dprzsv[i];
        // Every box that is not inverted takes this one head and its table
        // position, found once per SVAT.
        const float heq = -dpgw + 0.5f * dprz;
        bool eq_known = false;
        int eq_ip = 0;
        float eq_fr = 0.0f;
        if (u.NBOX < 1) continue;
        // The column's boxes lie side by side (box fastest): box b is
        // element b - 1 from box 1.
        float* const phrz = &phrzv(1, k);
        int* const iprz = &iprzv(1, k);
        float* const fiprz = &fiprzv(1, k);
        const float* const ssd = &ssdv(1, k);
        // The row every box above the groundwater is looked up in; the last
        // row has no row below it to interpolate towards.
        int ig;
        float f;
        if (TASK == 1) {
            ig = std::max(0, igw[i]);
            f = figw[i];
        } else {
            ig = u.IGMAX - 1;
            f = 1.0f;
        }
        if (ig >= u.IGMAX) {
            ig = u.IGMAX - 1;
            f = 1.0f;
        }
        const float scl = sclsv[i];
        // The storage table at that row and the profile, box 1 and position
        // nlip: boxes lie side by side (box b is element b - 1).
        const float* const stor = &u.STORBTB(1, ig, nlip, ts);
        for (int b = 1; b <= u.NBOX; ++b) {
            const bool above = inverted_box<TASK>(u, b, s, dpgw, dprz);
            bool found = false, placed = false;
            if (above) {
                // The box's storage at a position of the column's row.
                const float* w = stor + (b - 1);
                auto W = [&](int ip) {
                    const float* x = w + (ip - nlip) * sp;
                    const float s0 = x[0], s1 = x[sg];
                    return (s0 + (s1 - s0) * f) * scl;
                };
                const float sb = ssd[b - 1];
                if (dpgw <= 0.0f || sb < W(nuip) - 1e-6f || W(nlip) - W(nuip) <= 5e-6f) {
                    if (b == 2 && u.DPBOX2(s) < 1e-6f) {
                        phrz[1] = phrz[0];
                        iprz[1] = iprz[0];
                        fiprz[1] = fiprz[0];
                        found = true;
                    }
                } else {
                    int ip = 0;
                    float fr = 0.0f;
                    found =
                        storage_position(W, sb, nlip, nuip, phrz + (b - 1), iprz + (b - 1), fiprz + (b - 1), ip, fr);
                    if (found) {
                        const float h = VDX1PHPOS(u, ip, fr);
                        if (TASK == 1) {
                            iprz[b - 1] = ip;
                            fiprz[b - 1] = fr;
                            phrz[b - 1] = h;
                            placed = true;
                        } else {
                            v.IPRZUNI(k) = ip;
                            v.FIPRZUNI(k) = fr;
                            v.PRZUNI(k) = h;
                        }
                    }
                }
            }
            if (!found && (TASK == 1 || b == 1)) {
                phrz[b - 1] = heq;
                if (!eq_known) {
                    VDX1PFTB(heq, eq_ip, eq_fr);
                    eq_known = true;
                }
                iprz[b - 1] = eq_ip;
                fiprz[b - 1] = eq_fr;
            }
            // A position the search found for this box lies in the table.
            if (!placed &&
                (fiprz[b - 1] > 1.01f || fiprz[b - 1] < -0.01f || iprz[b - 1] < nlip || iprz[b - 1] >= nuip))
                position_message(k, b, phrz[b - 1], iprz[b - 1], fiprz[b - 1]);
        }
    }
}

void VDX1QMV2PF(int /*TASK*/, int& IERR) {
    IERR = 0;
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    const int nlip = u.IPMIN, nuip = u.IPMAX;
    constexpr int ROW = 10;  // groundwater 1 m deeper than the reference of the crop run
    for (int k = 1; k <= t.NUK; ++k) {
        if (vdx1var().ISVACT(k) <= 0 || v.LCRPIND(k) == 0) continue;
        const float dpgw = v.DPGWSV(k), prz1 = v.PHRZ(1, k);
        if (dpgw >= 1.0f) {
            v.PRZGW1M(k) = prz1;
            continue;
        }
        check_profile(k);
        if (u.IGMAX < ROW) wc2pf_index_stop("groundwater row " + std::to_string(ROW), k);
        const int ts = v.CNPSV(k);
        auto W = [&](int ip) { return u.QSSTB(ROW, ip, ts) * v.USCLKSV(k); };
        const float q = v.QM(1, k);
        bool found = false, exhausted = false;
        int ip = nlip;
        float fr = 0.0f;
        if (!(q > W(nuip) - 1e-6f || std::fabs(W(nlip) - W(nuip)) <= 5e-6f)) {
            for (; ip >= nlip && ip < nuip; ++ip) {
                const float w0 = W(ip), w1 = W(ip + 1);
                if (w0 + 1e-6f <= q && q <= w1 - 1e-6f) {
                    fr = std::fabs(w1 - w0) > 3e-6f ? std::clamp((q - w0) / (w1 - w0), 0.0f, 1.0f) : 0.0f;
                    found = true;
                    break;
                }
            }
            exhausted = !found;
        }
        if (found) {
            v.IPRZGW1M(k) = ip;
            v.FIPRZGW1M(k) = fr;
            v.PRZGW1M(k) = VDX1PHPOS(ip, fr);
        } else {
            // No position carries the flux: the crop run takes the actual
            // root-zone head. A search that ran through the whole table still
            // leaves the position of equilibrium with a level 1 m below the
            // surface, the only position it has.
            if (exhausted) VDX1PFTB(0.5f * v.RZDPRVSV(k) - 1.0f, v.IPRZGW1M(k), v.FIPRZGW1M(k));
            v.PRZGW1M(k) = prz1;
        }
        v.PRZGW1M(k) = std::max(std::min(v.PRZGW1M(k), prz1), prz1 - (1.0f - dpgw));
    }
}

}  // namespace vdx
