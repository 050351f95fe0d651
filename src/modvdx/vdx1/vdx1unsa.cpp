#include "vdx1unsa.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "fio_units.hpp"
#include "tvk_data.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1gwln.hpp"
#include "vdx1lanes.hpp"
#include "vdx1stor.hpp"
#include "vdx1uzio.hpp"
#include "vdx1var.hpp"
#include "vdx1wc2pf.hpp"
#include "vuv7mpi.hpp"

namespace vdx {

void progress_line(int LU, const char* TEXT, int WIDTH, int N) {
    const std::string fmt = "(A" + std::to_string(WIDTH) + ",I8)";
    std::string text(TEXT);
    // An A edit of a longer text keeps its first WIDTH characters.
    if (static_cast<int>(text.size()) > WIDTH) text.resize(static_cast<std::size_t>(WIDTH));
    fmt_unit(LU, fmt, {text, N}, true);
    if (VUV7MPIMASTERWRITE()) fmt_con(fmt, {text, N});
}

PressureIndexFromGuess::PressureIndexFromGuess(const UNSATB_T& u) {
    // The margin is far above what the logarithms of pftb_index can err by
    // (below 2e-5 of a position) and far above the error of these powers.
    constexpr double kMargin = 1e-3;
    const double step = u.DPSTEP;
    if (!(step > 0.0) || !std::isfinite(step)) return;
    // Index IPMAX - 1 takes every position beyond it too: no guess keeps it.
    last_ = std::min(u.IPMAX - 2, static_cast<int>(lo_.size()) - 1);
    for (int n = 0; n <= last_; ++n) {
        lo_[static_cast<std::size_t>(n)] = std::pow(10.0, (n + kMargin) * step);
        hi_[static_cast<std::size_t>(n)] = std::pow(10.0, (n + 1 - kMargin) * step);
    }
}

int PressureIndexFromGuess::operator()(float P, int GUESS) const {
    if (GUESS >= 0 && GUESS <= last_ && P <= -0.01f) {
        const double y = static_cast<double>(-100.0f * P);
        const auto n = static_cast<std::size_t>(GUESS);
        if (y >= lo_[n] && y <= hi_[n]) return GUESS;
    }
    return pftb_index(P);
}

namespace {

void position_msg(int k, int b, float prz, int iprz, float fiprz) {
    fmt_unit(tvkctrl().LUNINFOSVAT,
             "(' Error table position pressure head vdx1unsa',/,',k=',I10,',b=',I2,',prz=',E15.7,',iprz=',I5,"
             "',fiprz=',E15.7)",
             {k, b, prz, iprz, fiprz}, true);
}

}  // namespace

namespace {

// What the box steps of one column read: its tables, its groundwater row
// and depth, the root zone, the crack infiltration and the scale factors.
struct UnsaColumn {
    int k = 0, s = 0, ts = 0, igc = 0, igw = 0;
    float figc = 0.0f, dpgw = 0.0f, dprz = 0.0f, qinfcc = 0.0f, sclk = 0.0f, sclb = 0.0f, dt = 0.0f;
    float dpccin = 0.0f, dpcc = 0.0f;  // depths of the soil unit's cracks
    // The scaled net flux and the crack flux of the column's row at the
    // wettest position, the least a box can pass to the box below.
    float qnet0 = 0.0f, qss20 = 0.0f;
    // The column's boxes lie side by side in the box arrays (box fastest):
    // box b is element b - 1 from box 1, found once per column instead of
    // working out the offset of (b, k) at every access.
    float *phrz = nullptr, *fiprz = nullptr, *ssd = nullptr, *qm = nullptr, *qmcc = nullptr;
    int* iprz = nullptr;
    float* recha = nullptr;  // the column's recharge of the root zone
    int* lrzdry = nullptr;   // the column's flag of a dry root zone
    int* lrzpf = nullptr;    // the column's flag of heads to renew
    float& PHRZ(int b) const { return phrz[b - 1]; }
    float& FIPRZ(int b) const { return fiprz[b - 1]; }
    int& IPRZ(int b) const { return iprz[b - 1]; }
    float& SSD(int b) const { return ssd[b - 1]; }
    float& QM(int b) const { return qm[b - 1]; }
    float& QMCC(int b) const { return qmcc[b - 1]; }
    // The storage table at the column's row igc and profile, box 1 and
    // position IPMIN; boxes, rows and positions step by 1, sg and sp.
    const float* stor = nullptr;
    vesk::index_t sg = 0, sp = 0;
};

// Working values of one column's boxes, kept from column to column.
struct UnsaBoxes {
    UnsaBoxes(const UNSATB_T& u, int nbox, float dt)
        : index(u), sig(u, dt), lold(static_cast<std::size_t>(nbox + 1)),
          lx(static_cast<std::size_t>(nbox + 1)), fc(static_cast<std::size_t>(nbox + 1)),
          sg(u.STORBTB.view().stride(2)), sp(u.STORBTB.view().stride(3)) {}
    PressureIndexFromGuess index;
    BoxSigma sig;                 // the column's sigma values, set to each box in turn
    std::vector<float> lold, lx;  // storage before and target storage
    // Crack flags of each box; bool, not char, so that setting one does not
    // make the step read every other value again from memory.
    struct Cracks {
        bool fc1 = false, fc2 = false, fc3 = false, lcrack = false;
    };
    std::vector<Cracks> fc;
    vesk::index_t sg, sp;         // row and position steps of the storage table
};

// The columns' arrays of the box steps, one pointer each over the sweep
// of 1..NUK (Sweep, entry k - 1 of column k): a column's start then reads
// none of these arrays' descriptors.
struct UnsaArrays {
    UnsaArrays(VDX1VAR_T& v, int nuk) {
        const Sweep at{1, nuk};
        soil = at(v.ISOILSV), prof = at(v.CNPSV), igw = at(v.IGW), igwc = at(v.IGWC);
        lrzdry = at(v.LRZDRY), lrzpf = at(v.LRZPF);
        figw = at(v.FIGW), figwc = at(v.FIGWC), dpgw = at(v.DPGWSV), dprz = at(v.RZDPRVSV);
        qinfcc = at(v.QINFCCDTGW), sclk = at(v.USCLKSV), sclb = at(v.USCLTHSV), recha = at(v.RECHASL);
        scldp = at(v.USCLDPSV);
        if (unsatb().NBOX < 1) return;
        phrz = at.boxes(v.PHRZ), fiprz = at.boxes(v.FIPRZ), ssd = at.boxes(v.SSD), qm = at.boxes(v.QM);
        qmcc = at.boxes(v.QMCC);
        iprz = at.boxes(v.IPRZ);
    }
    int *soil, *prof, *igw, *igwc, *lrzdry, *lrzpf;
    float *figw, *figwc, *dpgw, *dprz, *qinfcc, *sclk, *sclb, *recha, *scldp;
    SweepBoxes<float> phrz, fiprz, ssd, qm, qmcc;
    SweepBoxes<int> iprz;
};

// Groundwater class of column k (entry i), within the storage tables' rows.
void unsa_groundwater_class(const UnsaArrays& a, std::ptrdiff_t i, int nuig) {
    const int igw = a.igw[i];
    if (igw < nuig) {
        if (igw < -1) {
            a.igwc[i] = -1;
            a.figwc[i] = 0.0f;
        } else {
            a.igwc[i] = igw;
            a.figwc[i] = a.figw[i];
        }
    } else {
        a.igwc[i] = nuig - 1;
        a.figwc[i] = 1.0f;
    }
}

// The storage of box b at pressure position ip for the column's row, from
// the box's sigma table (or the joined table of boxes 1 and 2).
class BoxTable {
public:
    // F holds the column's sigma values and is set to box b here.
    BoxTable(BoxSigma& sigma, const UnsaColumn& c, int b, bool joined, bool crack) : c_(c), F(sigma) {
        sigma.set_box(b, joined, crack);
    }
    __attribute__((always_inline)) float operator()(int ip) const { return F.between(c_.igc, c_.figc, ip); }

private:
    const UnsaColumn& c_;
    const BoxSigma& F;  // the box's sigma values (of boxes 1 and 2 when joined)
};

// The target storage of box b from what enters it over the step: the
// recharge at the top of the root zone (of the joined boxes 1 and 2), or
// the flux out of the box above; crack flow passes a box that has no crack
// bottom and is taken up by one that has.
void unsa_target(const UnsaColumn& c, UnsaBoxes& w, int b, bool joined) {
    const auto bi = static_cast<std::size_t>(b);
    const float dt = c.dt;
    if (b == 1) w.lx[bi] = w.lold[1] + *c.recha * dt;
    else if (joined) w.lx[bi] = w.lold[1] + w.lold[2] + *c.recha * dt;
    else w.lx[bi] = w.lold[bi] - c.QM(b - 1) * dt;
    if (!w.fc[bi].fc3) {
        c.QMCC(b) = b == 1 ? -c.qinfcc : c.QMCC(b - 1);
    } else {
        if (b == 1) w.lx[1] += c.qinfcc * dt;
        else w.lx[bi] -= c.QMCC(b - 1) * dt;
        c.QMCC(b) = 0.0f;
    }
}

// The pressure position of box b whose storage is the target lx, searched
// from the box's present position ip0 (storage lsb) toward it.
void unsa_position(const UNSATB_T& u, const UnsaColumn& c, BoxTable& Tv, int b, int ip0, float lsb, float lx) {
    const int k = c.k, nlip = u.IPMIN, nuip = u.IPMAX;
    if (!(std::fabs(lx - lsb) > 1e-6f)) return;
    const int d = lsb < lx ? -1 : 1;
    int lip = std::max(nlip, ip0 + d);
    // The position found is stored once, at the end.
    int iprz = std::min(lip, lip - d);
    float fiprz = 0.0f;
    // The storages at iprz and iprz + 1, each computed once per box: the
    // search starts next to ip0 and steps by d, keeping the storage the
    // next pair shares.
    float t0 = iprz == ip0 ? lsb : Tv(iprz), t1 = iprz + 1 == ip0 ? lsb : Tv(iprz + 1);
    for (;;) {
        const int i0 = iprz;
        if (t0 >= lx && lx >= t1) {
            if (std::fabs(t1 - t0) <= 1e-6f) {
                if (i0 <= nuip - 2) iprz = i0 + 1;
                fiprz = 0.0f;
            } else {
                fiprz = (lx - t0) / (t1 - t0);
                if (fiprz > 1.01f || fiprz < -0.01f) position_msg(k, b, c.PHRZ(b), iprz, fiprz);
                fiprz = std::clamp(fiprz, 0.0f, 1.0f);
            }
            break;
        }
        const int i = std::min(lip, lip + d);
        lip += d;
        if (i >= nuip) {
            iprz = nuip - 1;
            fiprz = 1.0f;
            break;
        }
        if (i < nlip) {
            iprz = nlip;
            fiprz = 0.0f;
            c.PHRZ(b) = 0.5f * c.dprz - c.dpgw;
            VDX1PFTB(c.PHRZ(b), iprz, fiprz);
            break;
        }
        iprz = i;
        if (d > 0) {
            t0 = t1;
            t1 = Tv(i + 1);
        } else {
            t1 = t0;
            t0 = Tv(i);
        }
    }
    c.IPRZ(b) = iprz;
    c.FIPRZ(b) = fiprz;
    c.PHRZ(b) = VDX1PHPOS(iprz, fiprz);
}

// Storage and bottom flux of box bb at its new position; the box below
// cannot take more than it can hold, and crack flow leaves a box with a
// crack but no crack bottom. False on a crack flow against the matrix
// flux (IERR set).
bool unsa_outflow(const UNSATB_T& u, const UnsaColumn& c, const UnsaBoxes& w, int bb, int& IERR) {
    const int nbox = u.NBOX, nlip = u.IPMIN, igw = c.igw, ts = c.ts;
    const float figc = c.figc, dt = c.dt;
    const auto bbi = static_cast<std::size_t>(bb);
    const int ip = c.IPRZ(bb);
    const float f = c.FIPRZ(bb);
    // Checked builds check the first and the last entry read, as the
    // table's own accessor would.
    if constexpr (vesk::kBoundsCheck) (void)(u.STORBTB(bb, c.igc, ip, ts) + u.STORBTB(bb, c.igc + 1, ip + 1, ts));
    const float* st = c.stor + (bb - 1) + (ip - nlip) * c.sp;
    auto Tb = [&](const float* x) {
        const float s0 = x[0], s1 = x[c.sg];
        return s0 + figc * (s1 - s0);
    };
    const float t0 = Tb(st);
    c.SSD(bb) = (t0 + f * (Tb(st + c.sp) - t0)) * c.sclb;
    float& qm = c.QM(bb);
    if (bb == 1)
        qm = (c.SSD(1) - w.lold[1]) / dt - *c.recha - (c.qinfcc + c.QMCC(1));
    else
        qm = c.QM(bb - 1) + c.QMCC(bb - 1) - c.QMCC(bb) + (c.SSD(bb) - w.lold[bbi]) / dt;
    if (qm < 0.0f && bb < nbox) {
        const float qmin = c.SSD(bb + 1) / dt + c.qnet0 + c.qss20;
        if (qmin > qm) {
            c.SSD(bb) += (qmin - qm) * dt;
            qm = qmin;
            *c.lrzpf = 1;
        }
    }
    float qc = 0.0f;
    if (w.fc[bbi].fc2 && !w.fc[bbi].fc3) {
        const float c0 = u.QSS2TB(igw, ip, ts), c1 = u.QSS2TB(igw, ip + 1, ts);
        qc = c0 + f * (c1 - c0);
        if (qc < 0.0f && qm > qc) {
            con_line(ld("Error crack flow"));
            IERR = -1;
            return false;
        }
        qm -= qc;
    }
    c.QMCC(bb) += qc;
    return true;
}

// Box b of a column below the groundwater level of the box's top: the
// crack flags, its target storage, its new position and what it passes on.
// False on an error (IERR set).
bool unsa_wet_box(const UNSATB_T& u, const UnsaColumn& c, UnsaBoxes& w, int b, float zt, float zb, int& IERR) {
    const auto bi = static_cast<std::size_t>(b);
    const float dpccin = c.dpccin, dpcc = c.dpcc;
    w.fc[bi].fc1 = dpccin > zb;
    if (b == 1 && zt < dpccin && dpccin <= zb) {
        con_line(ld("Crack produced within root zone not enabled"));
        IERR = -1;
        return false;
    }
    w.fc[bi].fc2 = b == 1 && c.qinfcc > 0.0f;
    w.fc[bi].fc3 = (dpcc > 0.0f && dpcc <= zb) || c.dpgw <= zb;
    w.fc[bi].lcrack = w.fc[bi].fc1 || w.fc[bi].fc2 || (w.fc[bi].fc3 && dpcc < c.dpgw);
    const bool joined = b == 2 && *c.lrzdry != 0;
    BoxTable Tv(w.sig, c, b, joined, w.fc[bi].lcrack);

    w.lold[bi] = c.SSD(b);
    // The head mostly lies where the box's position of the last step puts it.
    const int ip0 = w.index(c.PHRZ(b), c.IPRZ(b));
    const float lsb = Tv(ip0);
    unsa_target(c, w, b, joined);
    unsa_position(u, c, Tv, b, ip0, lsb, w.lx[bi]);
    if (joined) {
        c.IPRZ(1) = c.IPRZ(2);
        c.FIPRZ(1) = c.FIPRZ(2);
        c.PHRZ(1) = c.PHRZ(2);
    }
    // Storages and bottom fluxes of the boxes just moved.
    for (int bb = joined ? 1 : b; bb <= b; ++bb)
        if (!unsa_outflow(u, c, w, bb, IERR)) return false;
    return true;
}

// The boxes of column k from the top down. False on an error (IERR set).
// Kept out of the loop over the columns: inlined there, the box steps'
// values no longer fit the registers and are spilled to the stack.
__attribute__((noinline)) bool unsa_column(const UNSATB_T& u, const TVKVAR_T& t, const UnsaArrays& a, UnsaBoxes& w,
                                           int k, float dt, int& IERR) {
    const int nbox = u.NBOX, nlip = u.IPMIN, nuip = u.IPMAX, nuig = u.IGMAX;
    const std::ptrdiff_t i = k - 1;
    UnsaColumn c;
    c.k = k;
    c.s = a.soil[i];
    c.ts = a.prof[i];
    if (c.s < 1 || c.s > u.NSPU || c.ts < 1 || c.ts > u.NCNPTB) {
        con_line(ld("Soil unit or profile out of range, k=" + std::to_string(t.EK(k))));
        KILL_PROCESS(-1);
    }
    unsa_groundwater_class(a, i, nuig);
    c.igc = a.igwc[i];
    c.igw = std::clamp(a.igw[i], -2, nuig);
    c.figc = a.figwc[i];
    c.dpgw = a.dpgw[i];
    c.dprz = a.dprz[i];
    c.qinfcc = a.qinfcc[i];
    c.sclk = a.sclk[i];
    c.sclb = a.sclb[i];
    c.recha = &a.recha[i];
    c.lrzdry = &a.lrzdry[i];
    c.lrzpf = &a.lrzpf[i];
    c.dt = dt;
    c.dpccin = u.DPCCIN(c.s);
    c.dpcc = u.DPCC(c.s);
    c.qnet0 = u.QNETTB(c.igw, nlip, c.ts) * c.sclk;
    c.qss20 = u.QSS2TB(c.igw, nlip, c.ts);
    if (nbox >= 1) {
        c.phrz = a.phrz[i];
        c.fiprz = a.fiprz[i];
        c.iprz = a.iprz[i];
        c.ssd = a.ssd[i];
        c.qm = a.qm[i];
        c.qmcc = a.qmcc[i];
        c.stor = &u.STORBTB(1, c.igc, nlip, c.ts);
        c.sg = w.sg;
        c.sp = w.sp;
    }
    w.sig.set_column(c.ts, a.scldp[i], c.dpgw, c.sclb, c.sclk);

    // The top of each box is the bottom of the one above.
    float zb = -bottom_of_box(u, c.dprz, c.s, 0);
    for (int b = 1; b <= nbox; ++b) {
        const float zt = zb;
        zb = -bottom_of_box(u, c.dprz, c.s, b);
        if (zt >= c.dpgw) {
            // Each box sets or clears its crack flags before any box reads them.
            const auto bi = static_cast<std::size_t>(b);
            w.fc[bi].fc1 = w.fc[bi].fc2 = w.fc[bi].fc3 = false;
            c.QM(b) = 0.0f;
            c.QMCC(b) = 0.0f;
            if (b <= 2) *c.lrzdry = 0;
        } else if (!unsa_wet_box(u, c, w, b, zt, zb, IERR)) {
            return false;
        }
        if (b == 1) *c.lrzdry = (nbox >= 2 && c.PHRZ(1) < c.PHRZ(2)) || u.DPBOX2(c.s) < 1e-6f;
        if (!(c.FIPRZ(b) >= -0.01f && c.FIPRZ(b) <= 1.01f && c.IPRZ(b) >= nlip && c.IPRZ(b) < nuip))
            position_msg(k, b, c.PHRZ(b), c.IPRZ(b), c.FIPRZ(b));
    }
    *c.recha += c.qinfcc;
    return true;
}

// The column storage at the groundwater level and its change, the storage
// correction of the exchange, and the new total storage from the net flux
// into the groundwater zone.
void unsa_groundwater_balance(VDX1VAR_T& v, int nuk, float dt) {
    // One pointer per array held over the sweep (Sweep): the arrays' own
    // descriptors would be read again after every call of sgwln_at.
    if (nuk < 1) return;
    const Sweep at{1, nuk};
    const auto isvact = at(v.ISVACT), igw = at(v.IGW), gwcpl = at(v.GWCPL), igwgrvf = at(v.IGWGRVF);
    const auto figw = at(v.FIGW), sold = at(v.SBOXTOT_OLD), frlay1 = at(v.FRLAY1),
               figwgrvf = at(v.FIGWGRVF), recha = at(v.RECHASL), qdr = at(v.QDRDTGW),
               qsp = at(v.QSPGWDTGW), qgrvf = at(v.QGRVF);
    const auto sgw = at(v.SGWLNGW), dsgw = at(v.DSGWLN), sgrvf = at(v.SGWLNGRVF),
               qcorr = at(v.QSIMCORRGVDTGW), qnet = at(v.QGWNET), stot = at(v.SBOXTOT);
    for (std::ptrdiff_t i = 0; i < nuk; ++i) {
        const int k = static_cast<int>(i) + 1;
        if (isvact[i] <= 0) continue;
        sgw[i] = sgwln_at(k, igw[i], figw[i]);
        dsgw[i] = sgw[i] - sold[i];
        if (gwcpl[i] != 0 && frlay1[i] <= 0.0f) {
            sgrvf[i] = sgwln_at(k, igwgrvf[i], figwgrvf[i]);
            qcorr[i] = sgw[i] - sgrvf[i];
        } else {
            qcorr[i] = 0.0f;
        }
        qnet[i] = recha[i] + qdr[i] - qsp[i] + qgrvf[i];
        stot[i] = qnet[i] * dt + sold[i];
    }
}

// Storage coefficient of the step from the change of storage over the
// change of level since the exchange's last level.
void unsa_storage_coefficient(VDX1VAR_T& v, int nuk) {
    // Views held over the sweep, as in the balance above (sgwln_slope).
    const auto isvact = v.ISVACT.view(), igw = v.IGW.view();
    const auto hold = v.HGWGRVF_OLD.view(), prev2 = v.SC1_PREV2.view(), prev = v.SC1_PREV.view(), sc1 = v.SC1.view(),
               hgwit = v.HGWIT.view(), stot = v.SBOXTOT.view(), sgrvf = v.SGWLNGRVF.view(), sc1wb = v.SC1WB.view(),
               sc1lv = v.SC1LV.view();
    for (int k = 1; k <= nuk; ++k) {
        if (isvact(k) <= 0 || !(hold(k) > -9998.0f)) continue;
        prev2(k) = prev(k);
        prev(k) = sc1(k);
        const float dh = hgwit(k) - hold(k);
        if (std::fabs(dh) > 2.5e-4f) sc1(k) = (stot(k) - sgrvf(k)) / dh;
        else sc1(k) = sgwln_slope(k, igw(k));
        sc1(k) = std::clamp(sc1(k), 0.001f, 1.0f);
        sc1wb(k) = sc1lv(k) = sc1(k);
    }
}

}  // namespace

void VDX1UNSA(float DTGWR, int LU, int& IERR) {
    IERR = 0;
    progress_line(LU, " vdx1unsa_begin, k =", 19, 1);
    const UNSATB_T& u = unsatb();
    VDX1VAR_T& v = vdx1var();
    const TVKVAR_T& t = tvkvar();
    const int nuk = t.NUK, nlip = u.IPMIN, nuip = u.IPMAX;
    const float dt = DTGWR;
    if (nlip < -10 || nuip > 42) {
        con_line(ld("Pressure positions of the storage tables outside -10..42"));
        KILL_PROCESS(-1);
    }
    // The heads of a block's columns follow the block at once, while its
    // storages are in the cache; their messages wait for the end of the
    // sweep, whose own stops come first.
    UnsaBoxes w(u, u.NBOX, dt);
    const UnsaArrays a(v, nuk);
    const auto isvact = v.ISVACT.view(), lrzpf = v.LRZPF.view();
    Wc2pfColumns heads(1, true);
    for (int k0 = 1; k0 <= nuk; k0 += kHeadBlock) {
        const int k1 = std::min(nuk, k0 + kHeadBlock - 1);
        for (int k = k0; k <= k1; ++k) lrzpf(k) = 0;
        for (int k = k0; k <= k1; ++k) {
            if (isvact(k) <= 0) continue;
            if (!unsa_column(u, t, a, w, k, dt, IERR)) return;
        }
        heads.columns(k0, k1);
    }
    heads.finish();

    // The box states changed: the column storages below the surface are
    // stale. Rows at and above the surface hold only the ponded depth.
    sgwln_refresh(nuk, t.NXK);
    unsa_groundwater_balance(v, nuk, dt);
    VDX1GWINT(v.SBOXTOT, v.HGWIT, v.IGW, v.FIGW, nuk, v.ISVACT, true, IERR);
    if (IERR != 0) return;
    unsa_storage_coefficient(v, nuk);
    const int lus = tvkctrl().LUNINFOSVAT;
    if (lus > 0 && fio::is_open(lus)) fio::unit(lus).flush();
    progress_line(LU, " vdx1unsa_end,   k =", 19, nuk);
}

}  // namespace vdx
