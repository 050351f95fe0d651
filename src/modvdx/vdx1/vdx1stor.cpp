#include "vdx1stor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "convt.hpp"
#include "fio_format.hpp"
#include "fio_units.hpp"
#include "lusetb.hpp"
#include "osd_open.hpp"
#include "tvk_msg.hpp"
#include "unsatb.hpp"
#include "vdx1var.hpp"

namespace vdx {

namespace {

constexpr int BLOCKRECS = 52 * 53;  // groundwater classes 0..51 by pressure classes -10..42
constexpr int ALLOC_NOMEM = 41;

// First pressure class kept after class -10.
int first_pclass(int ipstep) { return ipstep <= 2 ? ipstep - 10 : -6; }

struct BulkRec {
    int rz = 0, gclass = 0, pclass = 0;
    float dprz = 0.0f;
};

// Axis tables, the same after every soil unit.
void axis_tables() {
    UNSATB_T& u = unsatb();
    u.DPGWTB(-2) = -1000.0f;
    u.DPGWTB(-1) = -u.DGWSTEP;
    // Single precision throughout, as the rows were set up: in double,
    // 1000 / 0.1f falls just short of 10000.
    const float step = u.DGWSTEP;
    u.IGDLO = -static_cast<int>((1000.0f + 1e-6f) / step);
    u.IGDHI = static_cast<int>((u.DPGWTB(u.IGMAX) + 1e-6f) / step);
    u.IGDPTB.allocate({u.IGDLO, std::max(u.IGDHI, u.IGDLO)});
    u.IGDPTB.fill(-2);
    const int jfirst = -static_cast<int>((step + 1e-6f) / step);
    int n = jfirst;
    for (int g = 0; g <= u.IGMAX; ++g) {
        int ng = static_cast<int>((u.DPGWTB(g) + 1e-6f) / step);
        for (int j = std::max(n, u.IGDLO); j <= std::min(ng - 1, u.IGDHI); ++j) u.IGDPTB(j) = g - 1;
        n = ng;
    }
    if (u.IGDHI >= u.IGDLO) u.IGDPTB(u.IGDHI) = u.IGMAX;

    VDX1VAR_T& v = vdx1var();
    if (!v.PHTB.allocated()) {
        v.PHTB.allocate({-10, 42});
        v.PHTB.fill(0.0f);
    }
    if (u.IPSTEPU <= 2) {
        for (int p = u.IPMIN; p <= 0; ++p) v.PHTB(p) = -static_cast<float>(p) * u.DPSTEP;
    } else if (u.IPSTEPU == 3) {
        const float t[] = {1.0f, 0.6f, 0.3f, 0.0f};
        for (int p = -3; p <= 0; ++p) v.PHTB(p) = t[p + 3];
    } else {
        const float t[] = {1.0f, 0.6f, 0.0f};
        for (int p = -2; p <= 0; ++p) v.PHTB(p) = t[p + 2];
    }
    for (int p = 1; p <= u.IPMAX; ++p)
        v.PHTB(p) = -0.01f * std::pow(10.0f, static_cast<float>(p) * u.DPSTEP);
}

// Bulk records of soil unit s; false after a reported error.
bool read_bulk(int s, bool wnod, bool pnod, int LOGUNIT, int& IERR) {
    UNSATB_T& u = unsatb();
    const int iu = u.IUNSPU(s);
    const std::string fname = fio::is_open(iu) ? fio::unit(iu).name() : u.SPUDIR[static_cast<std::size_t>(s - 1)];
    master_line("  spu=" + fmt1("I4", s));
    const int nb = u.NBOX, nnv = std::max(u.NNODE - 1, 0);
    fio::URecordReader r;
    std::vector<float> buf;
    std::int64_t irec = u.IRECSPU(s);
    auto bad = [&](const std::string& what, std::int64_t rec) {
        error_return(LOGUNIT, " Error in file " + fname + ", record " + std::to_string(rec) + ": " + what, IERR);
        return false;
    };
    while (true) {
        int lead = 0, rz = 0;
        if (r.read_direct(iu, irec + 1) != 0 || r.get(lead) != 0 || r.get(rz) != 0) break;
        if (rz < 1 || rz > u.NDPRZTB) return bad("root-zone position " + std::to_string(rz) + " not in the table", irec + 1);
        if (!u.CNUSED(s, rz)) {
            irec += BLOCKRECS;
            continue;
        }
        int slrz = 0;
        for (int c = 1; c <= u.NCNP; ++c)
            if (u.CNSPU(c) == s && u.CNRZ(c) == rz) slrz = c;
        if (slrz == 0) {
            con_line(" error processing soil database");
            IERR = -1;
            return false;
        }
        int ig = 0, ip = u.IPMIN, igtp = 0, iptp = first_pclass(u.IPSTEPU);
        int lastg = -1, lastp = -1;
        bool first = true;
        while (!(lastg == 51 && lastp == 42)) {
            ++irec;
            BulkRec b;
            // A block cut short would otherwise be read for ever.
            if (r.read_direct(iu, irec) != 0 || r.get(lead) != 0 || r.get(b.rz) != 0 || r.get(b.dprz) != 0 ||
                r.get(b.gclass) != 0 || r.get(b.pclass) != 0)
                return bad("block of root-zone position " + std::to_string(rz) + " ends early", irec);
            lastg = b.gclass;
            lastp = b.pclass;
            bool wanted = false;
            if (first) {
                first = false;
                wanted = true;
            } else if (b.pclass == iptp && b.gclass == igtp) {
                wanted = true;
                if (b.pclass == -10) {
                    ++ig;
                    ip = u.IPMIN;
                    iptp = first_pclass(u.IPSTEPU);
                } else {
                    ++ip;
                    iptp = b.pclass + u.IPSTEPU;
                    if (iptp > 42) {
                        iptp = -10;
                        if (igtp < 51) igtp = std::min(igtp + u.IGSTEPU, 51);
                    }
                }
            }
            if (!wanted) continue;
            if (ig > u.IGMAX || ip > u.IPMAX) return bad("record beyond the rows or columns of the tables", irec);
            if (b.rz >= 1 && b.rz <= u.NDPRZTB) u.DPRZTB(b.rz) = b.dprz;
            buf.assign(static_cast<std::size_t>(nb), 0.0f);
            float q1 = 0, q2 = 0;
            int idum = 0;
            if (r.get_array(buf.data(), buf.size()) != 0 || r.get(q1) != 0 || r.get(q2) != 0)
                return bad("record too short", irec);
            for (int i = 1; i <= nb; ++i) u.STORBTB(i, ig, ip, slrz) = buf[static_cast<std::size_t>(i - 1)];
            u.QSSTB(ig, ip, slrz) = q1;
            u.QSS2TB(ig, ip, slrz) = q2;
            float vt[10];
            if (r.get_array(vt, 10) != 0 || r.get(idum) != 0) return bad("record too short", irec);
            for (int j = 1; j <= 10; ++j) u.VTOPTB(ig, ip, slrz, j) = vt[j - 1];
            if (wnod) {
                buf.assign(static_cast<std::size_t>(nnv), 0.0f);
                if (r.get_array(buf.data(), buf.size()) != 0) return bad("record too short", irec);
                for (int j = 1; j <= nnv; ++j) u.WNODTB(ig, ip, slrz, j) = buf[static_cast<std::size_t>(j - 1)];
            }
            if (pnod) {
                buf.assign(static_cast<std::size_t>(nnv), 0.0f);
                if (r.get_array(buf.data(), buf.size()) != 0) return bad("record too short", irec);
                for (int j = 1; j <= nnv; ++j) u.PNODTB(ig, ip, slrz, j) = buf[static_cast<std::size_t>(j - 1)];
            }
            if (u.IUNUNSAASC > 0) {
                std::vector<fio::FValue> v{s, u.DPRZTB(rz), u.DPGWTB(ig)};
                for (int j = 1; j <= 10; ++j) v.emplace_back(u.VTOPTB(ig, ip, slrz, j));
                if (wnod)
                    for (int j = 1; j <= nnv; ++j) v.emplace_back(u.WNODTB(ig, ip, slrz, j));
                for (const auto& l : fio::format_records(fio::cached_format("(I5,2F10.2,1000E15.7)"), v))
                    fio::write_line(u.IUNUNSAASC, l);
            }
            float qn = q1 - q2;
            u.QNETTB(ig, ip, slrz) = qn;
            u.QPOSTB(ig, ip, slrz) = qn >= 0.0f ? qn : 0.0f;
            u.QNEGTB(ig, ip, slrz) = qn >= 0.0f ? 0.0f : qn;
            if (-u.QPERCMX(s) > q1) u.QPERCMX(s) = -q1;
            if (ig == u.IGMAX && q1 > 0.0f) u.QSSTB(ig, ip, slrz) = 0.0f;
        }
    }
    axis_tables();
    return true;
}

void build_sigma(float DTGW) {
    UNSATB_T& u = unsatb();
    for (int c = 1; c <= u.NCNP; ++c)
        for (int p = u.IPMIN; p <= u.IPMAX; ++p)
            for (int g = u.IGMIN; g <= u.IGMAX; ++g) {
                const float q = DTGW * u.QSSTB(g, p, c);
                const float s2 = u.NBOX >= 2 ? u.STORBTB(2, g, p, c) : 0.0f;
                u.SIGMA12TB(g, p, c) = u.STORBTB(1, g, p, c) + s2 - q;
                for (int b = 1; b <= u.NBOX; ++b) {
                    float& st = u.STORBTB(b, g, p, c);
                    u.SIGMABTB(b, g, p, c) = st - q;
                    if (std::fabs(st - 9999.0f) <= 1e-6f) st = 0.0f;
                }
            }
}

}  // namespace

int VDX1ALSTOR(bool WANTWNOD, bool WANTPNOD) {
    UNSATB_T& u = unsatb();
    const vesk::Extent rows{-2, u.IGMAX}, srows{-1, u.IGMAX}, cols{u.IPMIN, u.IPMAX};
    const vesk::Extent prof{std::max(u.NCNPTB, 0)}, box{std::max(u.NBOX, 0)}, node{std::max(u.NNODE, 0)};
    try {
        // Every table starts at zero, as allocate() leaves it.
        u.STORBTB.allocate(box, rows, cols, prof);
        for (auto* t : {&u.QSSTB, &u.QSS2TB, &u.QNETTB, &u.QPOSTB, &u.QNEGTB}) t->allocate(rows, cols, prof);
        u.STOREF.allocate(prof);
        u.VTOPTB.allocate(rows, cols, prof, 10);
        u.WNODTB.deallocate();
        u.PNODTB.deallocate();
        if (WANTWNOD) u.WNODTB.allocate(rows, cols, prof, node);
        if (WANTPNOD) u.PNODTB.allocate(rows, cols, prof, node);
        u.SIGMABTB.allocate(box, srows, cols, prof);
        u.SIGMA12TB.allocate(srows, cols, prof);
    } catch (const std::bad_alloc&) {
        return ALLOC_NOMEM;
    }
    return 0;
}

void VDX1BULK(float DTGW, int POSTVDX_OPT, int SOILEVAPORATION_MDL, float FACT_BETA2, int LOGUNIT, int& IERR) {
    UNSATB_T& u = unsatb();
    IERR = 0;
    if (u.IPSTEPU != 1 && u.IPSTEPU != 2 && u.IPSTEPU != 3 && u.IPSTEPU != 6) {
        error_return(LOGUNIT, " ipstep " + std::to_string(u.IPSTEPU) + " is not one of 1, 2, 3 and 6", IERR);
        return;
    }
    const bool dyn = lusetb().LRZDYN;
    const bool wnod = POSTVDX_OPT > 0 || dyn;
    const bool pnod = POSTVDX_OPT > 0 || (POSTVDX_OPT < 0 && dyn);
    IERR = VDX1ALSTOR(wnod, pnod);
    if (IERR != 0) return;
    for (int s = 1; s <= u.NSPU; ++s)
        if (u.SPUUSED(s) && (!read_bulk(s, wnod, pnod, LOGUNIT, IERR) ||
                             !VDX1LAYFILES(s, SOILEVAPORATION_MDL, FACT_BETA2, LOGUNIT, IERR)))
            return;
    for (int s = 1; s <= u.NSPU; ++s)
        if (u.IUNSPU(s) > 0 && fio::is_open(u.IUNSPU(s))) fio::close(u.IUNSPU(s));

    master_line("Reading file unsa_svat.bda bulk data   END");
    unit_line(LOGUNIT, "Reading file unsa_svat.bda bulk data   END");
    if (LOGUNIT > 0 && fio::is_open(LOGUNIT)) fio::unit(LOGUNIT).flush();

    int pu = IGETUNIT(1001, 10000);
    if (pu > 0 && OSD_OPEN2(pu, 1, "percolmax.txt", "REPLACE,FORMATTED,SEQUENTIAL,LIST") == 0) {
        // The database may declare more units than it has folders.
        for (int s = 1; s <= std::min(u.NSPUDB, u.NSPU); ++s)
            if (u.SPUUSED(s))
                fio::write_line(pu, fio::format_string(fio::cached_format("(I6,F8.3)"), {s, u.QPERCMX(s)}));
        fio::close(pu);
    }

    master_line(ld("Converting tables of unsa"));
    for (int c = 1; c <= u.NCNP; ++c)
        for (int p = u.IPMIN; p <= u.IPMAX; ++p)
            for (int g = -1; g >= u.IGMIN - 1; --g)
                for (int b = 1; b <= u.NBOX; ++b) u.STORBTB(b, g, p, c) = u.STORBTB(b, 0, p, c);
    for (int c = 1; c <= u.NCNP; ++c) {
        u.STOREF(c) = u.NBOX >= 1 && u.IPMIN <= 0 && u.IPMAX >= 0 ? u.STORBTB(1, 0, 0, c) : 0.0f;
        for (int p = u.IPMIN; p <= u.IPMAX; ++p)
            for (int g = u.IGMIN; g <= u.IGMAX; ++g) u.STORBTB(1, g, p, c) -= u.STOREF(c);
    }
    master_line(ld("Building sigma tables from unsa_svat.bda"));
    build_sigma(DTGW);
    build_flux_rows();
}

bool VDX1LAYFILES(int S, int SOILEVAPORATION_MDL, float FACT_BETA2, int LOGUNIT, int& IERR) {
    UNSATB_T& u = unsatb();
    std::string dir = u.SPUDIR[static_cast<std::size_t>(S - 1)];
    while (!dir.empty() && dir.back() == ' ') dir.pop_back();
    const std::string fname = dir + "thsat_svat.inp";
    int iu = IGETUNIT(1001, 10000);
    if (iu < 0 || OSD_OPEN2(iu, 1, fname, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) {
        con_line(ld("thsat_svat.inp not ok"));
        IERR = -1;
        return false;
    }
    fio::UnitRecordSource src(iu);
    auto bad = [&](const std::string& what) {
        fio::close(iu);
        error_return(LOGUNIT, " Error reading file " + fname + ": " + what, IERR);
        return false;
    };
    float code = 0.0f;
    if (fio::read_list(src, {&code}) != 0) return bad("compatibility code");
    if (std::fabs(code - u.PINCODE) > 1e-7f) {
        fio::close(iu);
        const std::string lines[] = {" You are attempting to use thsat_svat.inp file",
                                     " that is not compatible with the unsa-database",
                                     " - pincode of unsa-database:" + fmt1("F9.7", u.PINCODE),
                                     " - pincode of thsat_svat.inp :" + fmt1("F9.7", code)};
        for (const auto& l : lines) {
            con_line(l);
            unit_line(LOGUNIT, l);
        }
        con_line(ld("Terminal error, see log file"));
        if (LOGUNIT > 0 && fio::is_open(LOGUNIT)) fio::close(LOGUNIT);
        IERR = -1;
        return false;
    }
    int n = 0;
    if (fio::read_list(src, {&n}) != 0 || n < 1) return bad("number of layers");
    // Four values of every layer follow: a count beyond the file's bytes
    // would only size tables for values that are not there.
    if (fio::count_beyond_file(iu, n)) return bad(std::to_string(n) + " layers, more than the file can hold");
    if (!u.DZTHLAY.allocated()) {
        u.NTHLAY = n;
        u.DZTHLAY.allocate({0, n});
        u.ZTHLAY.allocate({-1, n});
        for (auto* a : {&u.THSAT1, &u.THSAT2, &u.THSAT3}) {
            a->allocate(std::max(u.NSPU, 0), n);
            a->fill(0.0f);
        }
        u.VTHCUM.allocate({1, std::max(u.NSPU, 0)}, {-1, n});
        u.VTHCUM.fill(0.0f);
    } else if (n != u.NTHLAY) {
        // The layer tables are shared by all units and sized by the first.
        return bad(std::to_string(n) + " layers where the first file has " + std::to_string(u.NTHLAY));
    }
    std::vector<float> dz(static_cast<std::size_t>(n)), t1(dz), t2(dz), t3(dz);
    for (auto* vec : {&dz, &t1, &t2, &t3}) {
        std::vector<fio::FTarget> t;
        for (auto& x : *vec) t.emplace_back(&x);
        if (fio::read_list(src, t) != 0) return bad("layer values");
    }
    fio::close(iu);
    for (int j = 1; j <= n; ++j) {
        u.DZTHLAY(j) = dz[static_cast<std::size_t>(j - 1)];
        u.THSAT1(S, j) = t1[static_cast<std::size_t>(j - 1)];
        u.THSAT2(S, j) = t2[static_cast<std::size_t>(j - 1)];
        u.THSAT3(S, j) = t3[static_cast<std::size_t>(j - 1)];
    }
    u.ZTHLAY(0) = 0.0f;
    u.ZTHLAY(-1) = u.DPGWTB(-2);
    u.DZTHLAY(0) = u.ZTHLAY(0) - u.DPGWTB(-2);
    for (int j = 1; j <= n - 1; ++j) u.ZTHLAY(j) = u.ZTHLAY(j - 1) + u.DZTHLAY(j);
    u.ZTHLAY(n) = u.DPGWTB(u.IGMAX);
    u.DZTHLAY(n) = u.DPGWTB(u.IGMAX) - u.ZTHLAY(n - 1);
    u.VTHCUM(S, -1) = u.ZTHLAY(-1);
    u.VTHCUM(S, 0) = 0.0f;
    for (int j = 1; j <= n; ++j) u.VTHCUM(S, j) = u.VTHCUM(S, j - 1) + (u.THSAT1(S, j) + u.THSAT2(S, j)) * u.DZTHLAY(j);

    // soil evaporation parameter
    iu = IGETUNIT(1001, 10000);
    if (iu < 0 || OSD_OPEN2(iu, 1, dir + "beta2_svat.inp", "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) {
        u.BETA2SPU(S) = 0.054f;
    } else {
        fio::UnitRecordSource bsrc(iu);
        float bcode = 0.0f, beta = 0.0f;
        int idum = 0;
        std::string err;
        int e = fio::read_list(bsrc, {&bcode}, &err);
        if (e == 0) e = fio::read_list(bsrc, {&idum, &beta}, &err);
        if (e == 0) u.BETA2SPU(S) = beta;
        // A value that does not read would leave the unit another unit's
        // parameter.
        if (e == fio::IOS_ERR_DATA) {
            const long long rec = fio::unit(iu).record_number();
            fio::close(iu);
            error_return(LOGUNIT, input_fault(dir + "beta2_svat.inp", rec, err), IERR);
            return false;
        }
        fio::close(iu);
    }
    if (SOILEVAPORATION_MDL == 1) u.BETA2SPU(S) = 0.054f;
    u.BETA2SPU(S) *= FACT_BETA2;
    return true;
}

namespace {

// Row of the most negative flux from IG up to the row LOW, the larger row
// on ties; IG itself when none is negative.
int flux_row(const UNSATB_T& u, int IG, int LOW, int IP, int IC) {
    int l = IG;
    for (int i = IG; i >= LOW; --i) {
        float q = u.QSSTB(i, IP, IC);
        if (q < 0.0f && q < u.QSSTB(l, IP, IC)) l = i;
    }
    return l;
}

}  // namespace

BoxSigma::BoxSigma(int IB, bool JOINED, int K, int IC, float DT, bool LQ2)
    : BoxSigma(unsatb(), vdx1var(), IB, JOINED, K, IC, DT, LQ2) {}

BoxSigma::BoxSigma(const UNSATB_T& u, const VDX1VAR_T& v, int IB, bool JOINED, int K, int IC, float DT, bool LQ2)
    : BoxSigma(u, DT) {
    set_column(v, K, IC);
    set_box(IB, JOINED, LQ2);
}

BoxSigma::BoxSigma(const UNSATB_T& u, float DT) {
    scaled_ = u.LUSCL;
    dt_ = DT;
    laid_ = u.QROWTB.allocated();
    if (laid_) {
        const UNSATB_T::SigmaLayout& a = u.SIGLAYOUT;
        b4_ = a.B4;
        cs4_ = a.C4;
        g4_ = a.G4;
        p4_ = a.P4;
        b3_ = a.B3;
        cs3_ = a.C3;
        p3_ = a.P3;
        qrow_ = u.QROWTB.data();
        stor_ = u.STORBTB.data();
        qneg_ = u.QNEGTB.data();
        qpos_ = u.QPOSTB.data();
        qss2_ = u.QSS2TB.data();
    }
}

float BoxSigma::lookup(int IG, int IP) const {
    const UNSATB_T& u = unsatb();
    // Boxes 1 and 2 together end where box 2 does.
    const int l = flux_row(u, IG, u.BOXWORK(ic_, ib_), IP, ic_);
    if (form_ == Form::sigma_table) return sigma_table(l, IP);
    const float t = neg_only_ ? u.QNEGTB(l, IP, ic_) : u.QNEGTB(l, IP, ic_) + u.QPOSTB(l, IP, ic_);
    const float s = joined_ ? u.STORBTB(1, IG, IP, ic_) + u.STORBTB(2, IG, IP, ic_) : u.STORBTB(ib_, IG, IP, ic_);
    return result(s, t, [&] { return u.QSS2TB(l, IP, ic_); });
}

float BoxSigma::sigma_table(int L, int IP) const {
    const UNSATB_T& u = unsatb();
    return joined_ ? u.SIGMA12TB(L, IP, ic_) : u.SIGMABTB(ib_, L, IP, ic_);
}

void BoxSigma::check_layout(int IG, int IP, vesk::index_t O4) const {
    const UNSATB_T& u = unsatb();
    if (&u.STORBTB(ib_, IG, IP, ic_) != stor_ + O4 || &u.QROWTB(ib_, IG, IP, ic_) != qrow_ + O4 ||
        (joined_ && &u.STORBTB(1, IG, IP, ic_) != stor_ + O4 - 1))
        throw std::logic_error("storage tables laid out otherwise than their layout says");
}

void BoxSigma::check_flux_layout(int L, int IP, vesk::index_t O3) const {
    const UNSATB_T& u = unsatb();
    if (&u.QNEGTB(L, IP, ic_) != qneg_ + O3 || &u.QPOSTB(L, IP, ic_) != qpos_ + O3 ||
        &u.QSS2TB(L, IP, ic_) != qss2_ + O3)
        throw std::logic_error("flux tables laid out otherwise than their layout says");
}

float SIGMABTBFU(int IB, int K, int IG, int IP, int IC, float DT, bool LQ2) {
    return BoxSigma(IB, false, K, IC, DT, LQ2)(IG, IP);
}

float SIGMA12TBFU(int K, int IG, int IP, int IC, float DT, bool LQ2) {
    return BoxSigma(2, true, K, IC, DT, LQ2)(IG, IP);
}

void build_flux_rows() {
    UNSATB_T& u = unsatb();
    u.QROWTB.deallocate();
    u.SIGLAYOUT = {};
    const int nbox = u.NBOX, nc = u.NCNPTB;
    const auto& st = u.STORBTB;
    auto same_bounds = [](const auto& a, const auto& b) {
        if (!a.allocated() || !b.allocated()) return false;
        for (int d = 1; d <= 3; ++d)
            if (a.lbound(d) != b.lbound(d) || a.ubound(d) != b.ubound(d)) return false;
        return true;
    };
    // Tables laid out otherwise, and rows or boxes the bottoms do not cover,
    // are left to the lookups' accessors and scan.
    if (nbox < 1 || nc < 1 || !u.BOXWORK.allocated() || u.BOXWORK.extent(1) < nc || u.BOXWORK.extent(2) < nbox ||
        u.IGMAX > MXGWROW || !st.allocated() || st.lbound(1) != 1 || st.ubound(1) != nbox || st.lbound(2) != -2 ||
        st.ubound(2) != u.IGMAX || st.lbound(3) != u.IPMIN || st.ubound(3) != u.IPMAX || st.lbound(4) != 1 ||
        st.ubound(4) != nc || u.QSSTB.lbound(1) != -2 || u.QSSTB.ubound(1) != u.IGMAX || u.QSSTB.lbound(2) != u.IPMIN ||
        u.QSSTB.ubound(2) != u.IPMAX || u.QSSTB.lbound(3) != 1 || u.QSSTB.ubound(3) != nc ||
        !same_bounds(u.QSSTB, u.QNEGTB) || !same_bounds(u.QSSTB, u.QPOSTB) || !same_bounds(u.QSSTB, u.QSS2TB))
        return;
    u.QROWTB.allocate_for_overwrite({1, nbox}, {-2, u.IGMAX}, {u.IPMIN, u.IPMAX}, {1, nc});
    // The rows of a box go up from its bottom row in one pass, which keeps
    // the most negative flux met so far and its row (the larger row on
    // ties). A row takes that row when its flux is greater, and stays itself
    // otherwise: when its flux is as low or lower, when none below is
    // negative, or when its flux compares with nothing. The same row as
    // flux_row's scan down from every row, without the scan.
    constexpr int none = -1000;
    std::vector<float> least(static_cast<std::size_t>(nbox));
    std::vector<int> least_row(static_cast<std::size_t>(nbox));
    for (int c = 1; c <= nc; ++c)
        for (int p = u.IPMIN; p <= u.IPMAX; ++p) {
            std::fill(least_row.begin(), least_row.end(), none);
            for (int g = -2; g <= u.IGMAX; ++g) {
                const float q = u.QSSTB(g, p, c);
                for (int b = 1; b <= nbox; ++b) {
                    const std::size_t j = static_cast<std::size_t>(b - 1);
                    int l = g;
                    if (g >= u.BOXWORK(c, b)) {
                        if (least_row[j] != none && least[j] < q) l = least_row[j];
                        if (q < 0.0f && (least_row[j] == none || q <= least[j])) {
                            least[j] = q;
                            least_row[j] = g;
                        }
                    }
                    u.QROWTB(b, g, p, c) = static_cast<std::int8_t>(l);
                }
            }
        }
    // The offsets of the tables' first elements and their strides, as the
    // arrays lay them out (the first index has stride 1).
    const auto s4 = st.view();
    auto& a = u.SIGLAYOUT;
    a.G4 = s4.stride(2);
    a.P4 = s4.stride(3);
    a.C4 = s4.stride(4);
    a.B4 = (&st(1, -2, u.IPMIN, 1) - st.data()) - (1 - 2 * a.G4 + u.IPMIN * a.P4 + a.C4);
    const auto s3 = u.QSSTB.view();
    a.P3 = s3.stride(2);
    a.C3 = s3.stride(3);
    a.B3 = (&u.QSSTB(-2, u.IPMIN, 1) - u.QSSTB.data()) - (-2 + u.IPMIN * a.P3 + a.C3);
}

void VDX1SIGMA(float DTGW, int LOGUNIT) {
    (void)LOGUNIT;
    master_line(ld("Building sigma tables from unsa_svat.bda"));
    build_sigma(DTGW);
}

}  // namespace vdx
