/*
 * Follows the soil temperature profile of each unit by solving heat conduction implicitly, with
 * heat capacity and conductivity derived from water content and soil composition. POSTVDXTEMP
 * steers by TASK: 0 reads start values, derives the volume fractions and opens the csv files, 1
 * fills missing start values, 2 advances one unit by one step, 3 saves the state. TEMPC in
 * postvdxvar() carries the profile from call to call, so the tasks must come in that order. The
 * soil layer data and compartment thicknesses must be in postvdxvar() before task 0.
 */
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "convt.hpp"
#include "fio_units.hpp"
#include "osd_open.hpp"
#include "postvdx.hpp"
#include "pvdx_util.hpp"
#include "tridag.hpp"
#include "tvk_msg.hpp"
#include "vesk_stop.hpp"
#include "vuv7mpi.hpp"

namespace postvdx {

namespace {

// Constituents of the de Vries method: conductivity (W m-1 K-1) and shape
// factor of a particle of the constituent in its medium.
constexpr double kLamQuartz = 8.8, kLamClay = 2.92, kLamOrg = 0.25, kLamWater = 0.57, kLamAir = 0.025;
// A shape factor enters the weight once as ga and once as 1 - 2 ga. With 0 for clay the first term
// stays at 0.66 whatever the medium.
constexpr double kGaQuartz = 0.14, kGaClay = 0.0, kGaOrg = 0.5, kGaWater = 0.14, kGaAir = 0.2;

// Weight of a constituent of conductivity lam dispersed in a medium of
// conductivity lam0.
double devries_weight(double lam, double lam0, double ga) {
    // The medium itself does not come through here; the callers give it weight 1. Quartz in water
    // has r = 8.8 / 0.57 - 1 = 14.44, so its weight is 0.66 / 3.02 + 0.33 / 11.40 = 0.247: a good
    // conductor counts for less than its volume.
    const double r = lam / lam0 - 1.0;
    return 0.66 / (1.0 + r * ga) + 0.33 / (1.0 + r * (1.0 - 2.0 * ga));
}

// Conductivity of dry soil (air the medium) and of wet soil (water the
// medium) for water content th, air a, quartz q, clay c and organic matter o.
double devries_dry(double th, double a, double q, double c, double o) {
    const double kq = devries_weight(kLamQuartz, kLamAir, kGaQuartz), kc = devries_weight(kLamClay, kLamAir, kGaClay),
                 ko = devries_weight(kLamOrg, kLamAir, kGaOrg), kw = devries_weight(kLamWater, kLamAir, kGaWater);
    // A weighted mean of the conductivities with air at weight 1, raised by a factor 1.25 that the
    // wet form does not have.
    return 1.25 * (kq * q * kLamQuartz + kc * c * kLamClay + a * kLamAir + ko * o * kLamOrg + kw * th * kLamWater) /
           (kq * q + kc * c + a + ko * o + kw * th);
}

double devries_wet(double th, double a, double q, double c, double o) {
    // Water is the medium here, so th carries weight 1 and air gets a computed weight, the reverse
    // of the dry form.
    const double kq = devries_weight(kLamQuartz, kLamWater, kGaQuartz),
                 kc = devries_weight(kLamClay, kLamWater, kGaClay), ko = devries_weight(kLamOrg, kLamWater, kGaOrg),
                 ka = devries_weight(kLamAir, kLamWater, kGaAir);
    return (kq * q * kLamQuartz + kc * c * kLamClay + ka * a * kLamAir + ko * o * kLamOrg + th * kLamWater) /
           (kq * q + kc * c + ka * a + ko * o + th);
}

// The per-unit csv line of the soil temperatures.
std::string temp_csv_record(int k, int y, int mo, int d, int h, int mi, int s) {
    const POSTVDXVAR_T& p = postvdxvar();
    std::string line = detail::stamp(y, mo, d, h, mi, s) + "," + detail::fline("(I10)", {pvdxselect().EM(k)}) + "," +
                       detail::fline("(F8.0)", {pvdxdriver().TCUM});
    for (int j = 1; j <= p.NCP; ++j) line += "," + detail::fline("(F7.3)", {p.TEMPC(k, j)});
    return line + ",";
}

// A state file: the temperatures of every unit of this process.
void temp_state_file(int u) {
    // The layout is the one temp_initial_file reads: a header, then the unit number and NCP
    // temperatures per line. Two decimals are kept, so a restart from this file starts from values
    // rounded to 0.01 degree.
    const POSTVDXVAR_T& p = postvdxvar();
    std::string head = "         k";
    for (int j = 1; j <= p.NCP; ++j) head += "," + detail::fline("(I10)", {j});
    fio::write_line(u, head + ",");
    for (int k = 1; k <= p.NUKP; ++k) {
        std::string line = detail::fline("(I10)", {pvdxselect().EM(k)});
        for (int j = 1; j <= p.NCP; ++j) line += "," + detail::fline("(F10.2)", {p.TEMPC(k, j)});
        fio::write_line(u, line + ",");
    }
}

// init_svattemp.inp: a header line, then per unit its number and the
// temperatures of its compartments. Every process reads the whole file and
// keeps the lines of its own units; a line may be as long as it needs.
void temp_initial_file() {
    POSTVDXVAR_T& p = postvdxvar();
    const PVDXSELECT_T& sel = pvdxselect();
    const std::string file = "init_svattemp.inp";
    const int u = vdx::IGETUNIT(1001, 10000);
    // The file is optional: if it cannot be opened, TEMPC stays as it was and task 1 fills what is
    // still marked as missing.
    if (u <= 0 || OSD_OPEN2(u, 1, file, "OLD,FORMATTED,SEQUENTIAL,SHARED") != 0) return;
    std::string line;
    fio::unit(u).read_record(line);
    std::vector<float> t(static_cast<std::size_t>(p.NCP) + 1);
    for (;;) {
        const int e = fio::unit(u).read_record(line);
        if (e == fio::IOS_EOF) break;
        if (e != 0) fio::fatal(u, e);
        if (line.find_first_not_of(" \t,") == std::string::npos) continue;
        int n = 0;
        std::string err;
        // Only the unit number is read at first, so that a line of another process is passed over
        // without its temperatures being checked.
        if (fio::read_list(line, {&n}, &err) != 0) fio::fatal(u, "no unit number at the start of the line");
        if (n < 1 || n > sel.NSVATMAX_P) continue;
        // ME may be negative, hence the absolute value; 0 means that the unit is not on this
        // process.
        const int k = std::abs(sel.ME(n));
        if (k == 0) continue;
        // The second read starts at the beginning of the line again, so the unit number has to be
        // the first target once more.
        std::vector<fio::FTarget> targets{&n};
        for (int j = 1; j <= p.NCP; ++j) targets.emplace_back(&t[static_cast<std::size_t>(j)]);
        const int r = fio::read_list(line, targets, &err);
        if (r == fio::IOS_EOF)
            fio::fatal(u, "unit " + std::to_string(n) + " has fewer than " + std::to_string(p.NCP) + " temperatures");
        if (r != 0) fio::fatal(u, err);
        // Copied only after the whole line has been read without error; if a unit occurs twice,
        // its last line counts.
        for (int j = 1; j <= p.NCP; ++j) p.TEMPC(k, j) = t[static_cast<std::size_t>(j)];
    }
    fio::close(u);
}

// Volume fractions and dry bulk density per soil unit and layer.
void temp_fractions() {
    POSTVDXVAR_T& p = postvdxvar();
    for (int s = 1; s <= p.NSOILU; ++s) {
        for (int l = 1; l <= p.NLAYSOIL(s); ++l) {
            const float por = p.THETASLAY(s, l), pm = p.FORGLAY(s, l);
            // Turns the mass fraction pm of organic matter into a volume fraction, with densities
            // 1.4 for organic and 2.7 for mineral matter. Porosity 0.4 and pm 0.1 give 0.6 / (9 *
            // 0.5185 + 1) = 0.106, leaving 0.494 for the minerals. The threshold keeps 1 / pm away
            // from a division by zero.
            const float o = pm > 0.0001f ? (1.0f - por) / ((1.0f / pm - 1.0f) * 1.4f / 2.7f + 1.0f) : 0.0f;
            const float m = 1.0f - por - o;
            p.VFMINLAY(s, l) = (p.FMINALAY(s, l) + p.FMINBLAY(s, l)) * m;
            p.VFCLAYLAY(s, l) = p.FCLAYLAY(s, l) * m;
            p.VFORGLAY(s, l) = o;
            // The sum is 1 only if the mineral and clay fractions of the layer add up to 1
            // themselves. A deviation is reported and the run goes on.
            if (std::fabs(p.VFMINLAY(s, l) + p.VFCLAYLAY(s, l) + o + por - 1.0f) > 0.001f)
                detail::pcon_all(" Problem with BD fractions");
            p.BDLAY(s, l) = m * 2.7f + o * 1.4f;
        }
    }
}

int temp_csv_unit(int k) {
    const PVDXSELECT_T& sel = pvdxselect();
    const POSTVDXVAR_T& p = postvdxvar();
    // A result of 0 means that unit k has no csv file, either because the output is off or because
    // k is not in the selection.
    if (!postvdxswitch().SVAT_TEMPR_PER_CSV || sel.NSELCSV < 1 || !sel.IMSELCSV.allocated()) return 0;
    const int i = sel.IMSELCSV(k);
    return i >= 1 && i <= p.ISVATTEMPRCSV.size() ? p.ISVATTEMPRCSV(i) : 0;
}

void temp_write_csv(int k, int y, int mo, int d, int h, int mi, int s) {
    const int u = temp_csv_unit(k);
    // A file that could not be opened in task 0 is passed over here without a message.
    if (u <= 0 || !fio::is_open(u)) return;
    fio::write_line(u, temp_csv_record(k, y, mo, d, h, mi, s));
    fio::unit(u).flush();
}

// One backward-Euler step of the heat equation of unit k.
void temp_step(int k) {
    // The properties are evaluated once, at the mean water content of the step, so the system is
    // linear and needs no iteration.
    POSTVDXVAR_T& p = postvdxvar();
    const int n = p.NCP, s = p.ISOIL_M(k);
    const float xi = p.XI_THETA_M(k);
    for (int j = 1; j <= n; ++j) p.TEMPCOLD(k, j) = p.TEMPC(k, j);
    for (int j = 1; j <= n; ++j) {
        const float t = p.THETASAGG(s, j);
        // Only the part xi of the saturated water content counts as pore space, and the solids are
        // scaled up so that the volumes still add to 1. With t = 0.4 and xi = 0.9 the pores take
        // 0.36 and f = 0.64 / 0.6 = 1.067, which brings the solids from 0.6 to 0.64. This needs t
        // below 1.
        const float f = (1.0f - xi * t) / (1.0f - t);
        p.THETASUAGG(j) = xi * t;
        p.THETAMAGG(j) = (p.THETAAGG(k, j) + p.THETAOLDAGG(k, j)) / 2.0;
        const int l = p.LAYAGG(s, j);
        p.VFMINAGG(j) = p.VFMINLAY(s, l) * f;
        p.VFCLAYAGG(j) = p.VFCLAYLAY(s, l) * f;
        p.VFORGAGG(j) = p.VFORGLAY(s, l) * f;
    }
    DEVRIES(n, p.THETAMAGG, p.THETASUAGG, p.HEATCAPAGG, p.THERMCONAGG, p.VFMINAGG, p.VFCLAYAGG, p.VFORGAGG);
    // Face j is the upper side of compartment j. The surface has no neighbour above it, so it
    // takes the conductivity of the first compartment.
    p.THERMCONFACE(1) = p.THERMCONAGG(1);
    for (int j = 2; j <= n; ++j) p.THERMCONFACE(j) = (p.THERMCONAGG(j - 1) + p.THERMCONAGG(j)) / 2.0;
    // Days to seconds, because the conductivities are in watts, which are joules per second.
    const double dt = static_cast<double>(pvdxdriver().DT) * 86400.0;
    auto h = [&](int j) { return static_cast<double>(p.DZAGG(j)); };
    auto d = [&](int j) { return static_cast<double>(p.DZCAGG(j)); };
    const double ttop = p.TTOP_M(k), tbot = p.TBOT_M(k);
    // Row 1 takes the surface temperature half a compartment above its
    // centre, the last row the bottom temperature at the bottom of the
    // profile; a profile of one compartment has both in its one row.
    for (int j = 1; j <= n; ++j) {
        const double c = p.HEATCAPAGG(j), told = p.TEMPCOLD(k, j);
        // The coupling to the compartment above; d(1) is half the first thickness, the distance
        // from the surface to its centre. With conductivity 1, a step of one day and h = d = 0.1,
        // a is -86400 / 0.01 = -8.64e6.
        const double a = -dt * p.THERMCONFACE(j) / (h(j) * d(j));
        const double cc = j < n ? -dt * p.THERMCONFACE(j + 1) / (h(j) * d(j + 1))
                                : -dt * p.THERMCONAGG(n) / (h(n) * 0.5 * h(n));
        p.TRIA(j) = a;
        p.TRIC(j) = cc;
        // With positive conductivities a and cc are negative, so the diagonal exceeds the other
        // two terms together by the heat capacity c, also for long steps.
        p.TRIB(j) = c - a - cc;
        p.TRIR(j) = told * c;
        // The boundary temperatures are known, so their terms move to the right-hand side.
        if (j == 1) p.TRIR(j) -= a * ttop;
        if (j == n) p.TRIR(j) -= cc * tbot;
    }
    int ierr = 0;
    TRIDAG(n, p.TRIA, p.TRIB, p.TRIC, p.TRIR, p.TEMPNEW, ierr);
    // A failed solution stops the run before TEMPC is overwritten.
    if (ierr != 0) {
        const std::string l = "During a call from Temperature an error occured in TriDag";
        detail::pcon_all(l);
        detail::plog(l);
        detail::plog(" " + TRIDAG_MESSAGE());
        detail::plog_flush();
        throw vesk::VeskStop(1, l + ": " + TRIDAG_MESSAGE());
    }
    for (int j = 1; j <= n; ++j) p.TEMPC(k, j) = static_cast<float>(p.TEMPNEW(j));
}

bool temp_file_exists(const char* name) { return fio::exists(name); }

}  // namespace

void DEVRIES(int N, const D1& THETA, const D1& THETAS, D1& C, D1& LAMBDA, const D1& FMIN, const D1& FCLAY,
             const D1& FORG) {
    for (int j = 1; j <= N; ++j) {
        // Air is what the water leaves of the pore space THETAS.
        const double th = THETA(j), a = THETAS(j) - THETA(j), q = FMIN(j), c = FCLAY(j), o = FORG(j);
        // Volumetric heat capacity in J m-3 K-1: density times specific heat of each constituent,
        // weighted by volume.
        C(j) = 2660.0 * 800.0 * q + 2650.0 * 900.0 * c + 1000.0 * 4180.0 * th + 1.2 * 1010.0 * a + 1300.0 * 1920.0 * o;
        if (th <= 0.02) {
            LAMBDA(j) = devries_dry(th, a, q, c, o);
        } else if (th >= 0.05) {
            LAMBDA(j) = devries_wet(th, a, q, c, o);
        } else {
            // Between the two limits the conductivity follows a straight line that meets the dry
            // form at 0.02 and the wet form at 0.05. At th = 0.035 it lies halfway.
            const double ld = devries_dry(0.02, a, q, c, o), lw = devries_wet(0.05, a, q, c, o);
            LAMBDA(j) = ld + (th - 0.02) * (lw - ld) / 0.03;
        }
    }
}

void POSTVDXTEMP(int TASK, int K, int YEAR, int MONTH, int DAY, int HOUR, int MINUTE, int SECOND, int& IERR) {
    // IERR becomes nonzero only when the allocation in task 0 fails; K matters only to tasks 1 and
    // 2.
    IERR = 0;
    POSTVDXVAR_T& p = postvdxvar();
    const PVDXSELECT_T& sel = pvdxselect();
    switch (TASK) {
        case 0: {
            temp_initial_file();
            temp_fractions();
            if (postvdxswitch().SVAT_TEMPR_PER_CSV && sel.NSELCSV >= 1) {
                try {
                    p.ISVATTEMPRCSV.allocate(sel.NSELCSV);
                } catch (const std::bad_alloc&) {
                    IERR = 1;
                    return;
                }
                std::string head = "          TimeStamp,         k,      ticu";
                for (int j = 1; j <= p.NCP; ++j)
                    head += "," + detail::fline("(F10.3)", {p.ZAGG(j) - 0.5f * p.DZAGG(j)});
                head += ",";
                for (int i = 1; i <= sel.NSELCSV; ++i) {
                    const std::string name =
                        ".\\post\\csv\\svat_tempr_per_" + detail::fline("(I10.10)", {sel.EM(sel.MSELCSV(i))}) + ".csv";
                    const int u = vdx::IGETUNIT(1001, 10000);
                    // The unit number is kept even when the opening fails; temp_write_csv tests it
                    // before each line.
                    p.ISVATTEMPRCSV(i) = u;
                    if (u > 0 && OSD_OPEN2(u, 1, name, "REPLACE,FORMATTED,SEQUENTIAL") == 0) fio::write_line(u, head);
                }
            }
            return;
        }
        case 1: {
            // Values below -9998 count as missing. The top compartment starts from the surface
            // temperature and the others from the bottom temperature, while values read from the
            // initial file stay.
            if (p.TEMPC(K, 1) < -9998.0f) p.TEMPC(K, 1) = p.TTOP_M(K);
            for (int j = 2; j <= p.NCP; ++j)
                if (p.TEMPC(K, j) < -9998.0f) p.TEMPC(K, j) = p.TBOT_M(K);
            temp_write_csv(K, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND);
            return;
        }
        case 2: {
            // Without an air temperature over the step the profile stays as
            // it is rather than taking the no-data value as its boundary.
            if (p.TTOP_M(K) <= -9998.0f) {
                // The old profile is still renewed, so that TEMPCOLD and TEMPC show no change over
                // this step.
                for (int j = 1; j <= p.NCP; ++j) p.TEMPCOLD(K, j) = p.TEMPC(K, j);
            } else {
                temp_step(K);
            }
            temp_write_csv(K, YEAR, MONTH, DAY, HOUR, MINUTE, SECOND);
            // Waiting for the last selected unit lets the other units of the process finish their
            // step first. If 31 December has several steps, the file is replaced at each and the
            // last one remains.
            if (MONTH == 12 && DAY == 31 && K == sel.ILASTSEL_P &&
                (temp_file_exists("init_sav.txt") || temp_file_exists("init_sav_p000.txt"))) {
                // The name carries the year that starts from this state: the end of 2001 gives
                // init_svattemp_2002.
                std::string name = ".\\post\\init\\init_svattemp_" + detail::fline("(I4.4)", {YEAR + 1});
                name = detail::process_name(name) + ".out";
                const int u = vdx::IGETUNIT(1001, 10000);
                const int ios = u > 0 ? OSD_OPEN2(u, 1, name, "REPLACE,FORMATTED,SEQUENTIAL,NOMPI") : 1;
                if (ios != 0) fio::fatal(u > 0 ? u : 0, "cannot open the state file " + name);
                temp_state_file(u);
                fio::close(u);
            }
            return;
        }
        case 3: {
            const std::string name = detail::process_name(".\\post\\init\\init_svattemp.out");
            const int u = vdx::IGETUNIT(1001, 10000);
            if (u <= 0 || OSD_OPEN2(u, 1, name, "REPLACE,FORMATTED,SEQUENTIAL,NOMPI") != 0) {
                // Unlike the yearly file, a final state that cannot be written gives only a
                // message, and IERR stays 0.
                detail::pcon_all("Problem with writing " + name);
                return;
            }
            temp_state_file(u);
            fio::close(u);
            return;
        }
        default:
            return;
    }
}

}  // namespace postvdx
