// Head observations.
#include "obs2bas7.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "fio_format.hpp"
#include "fio_units.hpp"
#include "grid_store.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"
#include "obs_probe.hpp"
#include "package_file.hpp"
#include "vuv7mpiutl.hpp"
#include "text_fields.hpp"
#include "vesk_int.hpp"

using OBSBASMODULE::OBSBASMODULE_DATA;

namespace {

// Compares observed heads with simulated ones interpolated between cell centres and time steps. AR
// reads the observations, finds the time step and the weights of each and stops on bad input; SE,
// called once after each time step, counts the steps and values the observations that are due; OT
// lists the results and saves them. A multilayer observation does not store its column in the
// layer tables: every loop over the observations counts the negative layer entries in ml, so their
// order must not change and no loop may skip that count. The data are kept per grid and reached
// through the module pointer.
grid_store::GridStore<OBSBASMODULE_DATA> obs_bas_records{OBSBASMODULE::g};

void obs_bas_put(int iout, std::string_view text) { listing_out::line(iout, text); }
void obs_bas_put(int iout, std::string_view fmt, const std::vector<fio::FValue>& v) { listing_out::lines(iout, fmt, v); }

// Names are held at exactly 12 characters: longer ones are cut, shorter ones padded with blanks.
std::string obs_bas_name12(std::string s) {
    s.resize(12, ' ');
    return s;
}

// A free-format read of one record group from the input; a failed read
// names the file and record.
void obs_bas_read_free(int in, const std::vector<fio::FTarget>& targets) {
    fio::UnitRecordSource src(in);
    std::string err;
    const int ios = fio::read_list(src, targets, &err);
    if (ios != 0) fio::fatal(in, err.empty() ? fio::ios_text(ios) : err);
}

}  // namespace

// ------------------------------------------------------- head observations

namespace obs2bas7 {

// Takes the cell sizes from the grid's arrays, so rn and cn must lie inside them even where the
// flags ir and ic say the neighbour is not used.
Interp weights(const GLOBAL::GLOBAL_DATA& G, float rowoff, float coloff, int r, int c, int rn, int cn, int ir, int ic,
               int id) {
    return weights(rowoff, coloff, G.DELC(r), G.DELC(rn), G.DELR(c), G.DELR(cn), ir, ic, id);
}

// Weights of the four cells around a point, in the order own cell, column neighbour, row
// neighbour, diagonal. The offsets are fractions of the own cell's size, signed towards the
// neighbour; ir, ic and id are 1 where the row, column and diagonal neighbour may be used. In each
// interpolating case below the weights sum to 1.
Interp weights(float rowoff, float coloff, double delc_r, double delc_rn, double delr_c, double delr_cn, int ir,
               int ic, int id) {
    Interp p;
    p.irowdir = rowoff < 0.0f ? -1 : 1;
    p.icoldir = coloff < 0.0f ? -1 : 1;
    const float ar = std::fabs(rowoff);
    const float ac = std::fabs(coloff);
    // Nothing to interpolate with: the point is at the cell centre, or the directions it is offset
    // in have no usable neighbour. Directions of 0 make callers read the own cell in place of each
    // neighbour.
    if ((ar < 0.001f && ac < 0.001f) || (ar < 0.001f && ic == 0) || (ac < 0.001f && ir == 0) ||
        (ir == 0 && ic == 0)) {
        p.irowdir = 0;
        p.icoldir = 0;
        return p;
    }
    float dr = 0.0f, sr = 0.0f, dc = 0.0f, sc = 0.0f, q = 0.0f;
    if (ar >= 0.001f) {
        // dr is the distance from the own centre to the point and sr the distance between the two
        // centres: an offset of 0.25 in a row of 100 next to one of 200 gives dr 25 and sr 150.
        dr = ar * static_cast<float>(delc_r);
        sr = static_cast<float>((delc_r + delc_rn) / 2.0);
    }
    if (ac >= 0.001f) {
        dc = ac * static_cast<float>(delr_c);
        sc = static_cast<float>((delr_c + delr_cn) / 2.0);
    }
    // The reciprocal of the rectangle between the four centres. It is needed only when both
    // offsets count; otherwise one of its sides is still 0.
    if (ar >= 0.001f && ac >= 0.001f) q = 1.0f / (sc * sr);
    float* w = p.w;
    // Interpolation along the row only. With the row direction 0, slots 0 and 2 both read the own
    // cell and slots 1 and 3 both read the column neighbour, so each weight is halved. For dc 25
    // and sc 100 the weights 0.375 and 0.125 add up to 0.75 and 0.25. The test above has already
    // returned where sc would be 0.
    if (ar < 0.001f || (ir == 0 && id == 0)) {
        p.irowdir = 0;
        w[0] = w[2] = (1.0f - dc / sc) / 2.0f;
        w[1] = w[3] = dc / (2.0f * sc);
        return p;
    }
    // The same along the column: slots 0 and 1 read the own cell, 2 and 3 the row neighbour. For
    // dr 25 and sr 100 they add up to 0.75 and 0.25.
    if (ac < 0.001f || (ic == 0 && id == 0)) {
        p.icoldir = 0;
        w[0] = w[1] = (1.0f - dr / sr) / 2.0f;
        w[2] = w[3] = dr / (2.0f * sr);
        return p;
    }
    // Bilinear over all four cells: a quarter of the way to the next row and half of the way to
    // the next column gives 0.375, 0.375, 0.125 and 0.125.
    if (ir == 1 && ic == 1 && id == 1) {
        w[0] = (sc - dc) * (sr - dr) * q;
        w[1] = dc * (sr - dr) * q;
        w[2] = (sc - dc) * dr * q;
        w[3] = dc * dr * q;
    } else if (ic == 0) {
        // The column neighbour is out, so a plane through the other three centres is used: half of
        // the way in rows and a quarter in columns gives 0.5, 0, 0.25 and 0.25. The weight of the
        // row neighbour turns negative when the column fraction is the larger. The 0 matters
        // beyond the sum, as OBS2BAS7SE tests for activity just the neighbours whose weight is not
        // 0.
        w[1] = 0.0f;
        w[0] = (sc * sr - sc * dr) * q;
        w[2] = (sc * dr - sr * dc) * q;
        w[3] = sr * dc * q;
    } else if (ir == 0) {
        // The mirror case without the row neighbour: the own cell gets 1 less the column fraction,
        // the column neighbour the column fraction less the row fraction, and the diagonal the row
        // fraction.
        w[2] = 0.0f;
        w[0] = (sc * sr - sr * dc) * q;
        w[1] = (sr * dc - sc * dr) * q;
        w[3] = sc * dr * q;
    } else {
        // The diagonal is out: a quarter of the way in columns and half in rows gives 0.25, 0.25
        // and 0.5 for the own cell, column neighbour and row neighbour.
        w[3] = 0.0f;
        w[0] = (sc * sr - sr * dc - sc * dr) * q;
        w[1] = sr * dc * q;
        w[2] = sc * dr * q;
    }
    return p;
}

// Gives 0 while no grid's record is pointed to; otherwise it is the count of the grid pointed to
// last.
int steps_done() { return OBSBASMODULE::g != nullptr ? OBSBASMODULE::g->NSTPDONE : 0; }

}  // namespace obs2bas7

namespace {

// Neighbour flags of observation n: inside the grid, and with nb (the
// cell status of the row neighbour, the column neighbour and the diagonal
// in the observation's first layer) also not inactive. Offsets towards a
// neighbour outside the grid become 0. Rows and columns are those of the
// whole grid.
void set_interp(const GLOBAL::GLOBAL_DATA& G, OBSBASMODULE_DATA& D, int n, const int* nb) {
    const int r = D.IHOBLOC(2, n);
    const int c = D.IHOBLOC(3, n);
    const int rd = D.ROWOFF(n) < 0.0f ? -1 : 1;
    const int cd = D.COLOFF(n) < 0.0f ? -1 : 1;
    const int rn = r + rd;
    const int cn = c + cd;
    const bool rin = rn >= 1 && rn <= obs_probe::grid_rows(G);
    const bool cin = cn >= 1 && cn <= obs_probe::grid_cols(G);
    // The offset is changed for good, so the table printed by OBS2BAS7AR shows 0 and a later call
    // takes the positive direction, as OBS2BAS7SE does when it gathers the cells.
    if (!rin) D.ROWOFF(n) = 0.0f;
    if (!cin) D.COLOFF(n) = 0.0f;
    int ir = rin ? 1 : 0;
    int ic = cin ? 1 : 0;
    int id = rin && cin ? 1 : 0;
    if (nb != nullptr) {
        // The order here is row, column, diagonal, which differs from the cell slots in
        // OBS2BAS7SE, where the column neighbour comes before the row neighbour.
        if (ir == 1 && nb[0] == 0) ir = 0;
        if (ic == 1 && nb[1] == 0) ic = 0;
        if (id == 1 && nb[2] == 0) id = 0;
    }
    // Keeps the size lookup inside the grid. The own size used instead has no effect, because the
    // offset in that direction was just set to 0.
    const int rw = rin ? rn : r;
    const int cw = cin ? cn : c;
    const obs2bas7::Interp p =
        obs2bas7::weights(D.ROWOFF(n), D.COLOFF(n), obs_probe::row_height(G, r), obs_probe::row_height(G, rw),
                          obs_probe::col_width(G, c), obs_probe::col_width(G, cw), ir, ic, id);
    for (int k = 0; k < 4; ++k) D.HOBWGT(k + 1, n) = p.w[k];
    D.IROWDIR(n) = p.irowdir;
    D.ICOLDIR(n) = p.icoldir;
}

// Layers of observation n (single layer or the multilayer column ml).
int layer_count(const OBSBASMODULE_DATA& D, int n) {
    // A negative layer entry is minus the number of layers: -3 means three layers, listed in
    // column ml of LAYML and PROPML.
    return D.IHOBLOC(1, n) < 0 ? -D.IHOBLOC(1, n) : 1;
}
// For a multilayer observation ml must be its own column. A result of 0 marks the end of its list,
// where callers stop.
int layer_of(const OBSBASMODULE_DATA& D, int n, int ml, int k) {
    return D.IHOBLOC(1, n) < 0 ? D.LAYML(k, ml) : D.IHOBLOC(1, n);
}
float prop_of(const OBSBASMODULE_DATA& D, int n, int ml, int k) {
    // A single layer carries the whole weight, so callers can sum over layers without a special
    // case.
    return D.IHOBLOC(1, n) < 0 ? D.PROPML(k, ml) : 1.0f;
}

void mobs_exceeded(int iout) {
    obs_bas_put(iout, "");
    obs_bas_put(iout, " NUMBER OF MULTILAYER OBSERVATIONS EXCEEDS MOBS -- STOP EXECUTION (OBS2BAS7AR)");
    obs_bas_put(iout, "");
    USTOP(" ");
}

// First line: counts, save unit and the head at dry cells; their listing.
void obs_ar_first_line(int IN, int IOUT, OBSBASMODULE_DATA& D) {
    std::string line(200, ' ');
    URDCOM(IN, IOUT, line);
    int lloc = 1, istart = 0, istop = 0, n = 0;
    float r = 0.0f;
    // URWORD moves lloc past each word it reads, so the order of these calls is the order of the
    // values on the line.
    URWORD(line, lloc, istart, istop, 2, D.NH, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 2, D.MOBS, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 2, D.MAXM, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 2, D.IHOBSAVE, r, IOUT, IN);
    URWORD(line, lloc, istart, istop, 3, n, D.HDRYOBS, IOUT, IN);
    // A word that is not there reads as 0: a line cut short would save no
    // observations (IHOBSAVE 0) and take 0 for the head at dry cells.
    if (istart >= static_cast<int>(line.size())) {
        package_file::stop_in_file(IN, IOUT, "THE FIRST LINE GIVES FEWER THAN ITS FIVE VALUES (NH, MOBS, MAXM, IHOBSAVE, "
                                             "HDRYOBS): " + text_fields::trim(line));
    }
    // A multilayer observation needs at least two layers; with a single layer the plain layer
    // number is used instead.
    if (D.MAXM == 1) {
        obs_bas_put(IOUT, "");
        obs_bas_put(IOUT, " MAXM CAN NOT EQUAL 1 -- STOP EXECUTION");
        USTOP(" ");
    }
    obs_bas_put(IOUT, "");
    obs_bas_put(IOUT, "(' NUMBER OF HEADS....................................:',I5,/,"
              "'   NUMBER OF MULTILAYER HEADS.......................:',I5,/,"
              "'   MAXIMUM NUMBER OF LAYERS FOR MULTILAYER HEADS....:',I5)",
        {D.NH, D.MOBS, D.MAXM});
    if (D.NH < 1) {
        obs_bas_put(IOUT, "  NH LESS THAN OR EQUAL TO 0");
        USTOP(" ");
    }
    // Each observation, and each time of a multilayer one, is a record
    // further on; MOBS sizes storage only with MAXM of 2 or more.
    package_file::check_count_fits(D.NH, IN, IOUT, "NH");
    // With a smaller MAXM the tables are 1 by 1 whatever MOBS is, so MOBS needs no check then.
    if (D.MAXM >= 2) package_file::check_count_fits(D.MOBS, IN, IOUT, "MOBS");
    if (D.IHOBSAVE > 0) {
        obs_bas_put(IOUT, "(1X,'HEAD OBSERVATIONS WILL BE SAVED ON UNIT............:',I5)", {D.IHOBSAVE});
    } else {
        obs_bas_put(IOUT, " HEAD OBSERVATIONS WILL NOT BE SAVED IN A FILE");
    }
    obs_bas_put(IOUT, "(1X,'SIMULATED EQUIVALENT HEAD AT DRY CELLS WILL BE:',1PG15.6)", {D.HDRYOBS});
}

// The observation arrays, cleared. MAXM bounds the layers of a multilayer
// observation, whose pairs this file lists: their storage goes no further
// than the file's bytes (a mistyped MAXM of 2147483647 would ask for 16 GB).
void obs_ar_allocate(int IN, OBSBASMODULE_DATA& D) {
    const int NH = D.NH;
    // One column per multilayer observation and one row per layer: MOBS 3 and MAXM 4 give 4 rows
    // by 3 columns. Without multilayer observations a 1 by 1 table stands in.
    const int mcols = (D.MOBS < 1 || D.MAXM < 2) ? 1 : D.MOBS;
    const auto mrows = (D.MOBS < 1 || D.MAXM < 2) ? 1 : static_cast<int>(package_file::held_to_file(D.MAXM, IN));
    D.IHOBLOC.allocate(5, NH);
    D.IHOBLOC.fill(0);
    D.LAYML.allocate(mrows, mcols);
    D.LAYML.fill(0);
    D.PROPML.allocate(mrows, mcols);
    D.PROPML.fill(0.0f);
    D.IROWDIR.allocate(NH);
    D.IROWDIR.fill(0);
    D.ICOLDIR.allocate(NH);
    D.ICOLDIR.fill(0);
    D.IHOBOK.allocate(NH);
    // Each observation starts as usable. OBS2BAS7SE sets -1 when it omits one, and from then on
    // the observation is no longer due.
    D.IHOBOK.fill(1);
    D.HOBEQ.allocate(NH);
    D.HOBEQ.fill(0.0f);
    D.HOBVAL.allocate(NH);
    D.HOBVAL.fill(0.0f);
    D.TSFRAC.allocate(NH);
    D.TSFRAC.fill(0.0f);
    D.ROWOFF.allocate(NH);
    D.ROWOFF.fill(0.0f);
    D.COLOFF.allocate(NH);
    D.COLOFF.fill(0.0f);
    D.HOBWGT.allocate(4, NH);
    D.HOBWGT.fill(0.0f);
    D.HOBNAME.allocate(NH);
    D.HOBNAME.fill(std::string(12, ' '));
}

// The listing line of an observation and its place in time.
struct ObsArTimes {
    const GLOBAL::GLOBAL_DATA& G;
    OBSBASMODULE_DATA& D;
    int IOUT;
    float toffmult;

    void echo(int nobs, int irefsp, float toffset) const {
        obs_bas_put(IOUT, "(1X,I5,1X,A12,2X,I4,2X,G11.4,1X,G11.4)",
            {nobs, D.HOBNAME(nobs), irefsp, toffset, D.HOBVAL(nobs)});
    }
    // Turns the reference period and offset into the time step in IHOBLOC(4) and the fraction
    // TSFRAC, the two values by which OBS2BAS7SE decides when and how to value the observation.
    // The time returned in obstim is not used.
    void place(int nobs, int irefsp, float toffset) const {
        float obstim = 0.0f;
        UOBSTI(D.HOBNAME(nobs), IOUT, G.ISSPER, G.ISIMTYP, G.NPER, G.NTSTEP, irefsp, D.IHOBLOC(4, nobs), G.PERLEN,
               D.TSFRAC(nobs), toffset, toffmult, G.TSMULT, 0, obstim);
    }
};

// The layers and proportions of multilayer observation N (its entry ML);
// invalid layers and proportions that do not sum to 1 set ERROR.
void obs_ar_multilayer(int IN, int IOUT, const GLOBAL::GLOBAL_DATA& G, OBSBASMODULE_DATA& D, int N, int lay, int ml,
                       bool& error) {
    // Rows past the layers given must be 0, since that ends the layer loops.
    for (vesk::index_t k = 1; k <= D.LAYML.extent(1); ++k) D.LAYML(k, ml) = 0;
    // More layers than the file has bytes cannot follow: the storage ends there.
    const long long layers = -static_cast<long long>(lay);
    // Has to come before the pairs are built, as they take addresses of rows up to this count.
    if (layers > D.LAYML.extent(1)) package_file::check_count_fits(layers, IN, IOUT, "NUMBER OF LAYERS");
    std::vector<fio::FTarget> pairs;
    for (long long k = 1; k <= layers; ++k) {
        pairs.emplace_back(&D.LAYML(k, ml));
        pairs.emplace_back(&D.PROPML(k, ml));
    }
    obs_bas_read_free(IN, pairs);
    std::vector<fio::FValue> v;
    for (long long k = 1; k <= layers; ++k) {
        v.emplace_back(D.LAYML(k, ml));
        v.emplace_back(D.PROPML(k, ml));
    }
    obs_bas_put(IOUT, "(5X,'MULTIPLE LAYERS AND PROPORTIONS :',5(I5,',',F5.2,3X),:/(5(I5,',',F5.2,3X)))", v);
    // A bad layer does not end the loop, so all errors of the input reach the listing before
    // OBS2BAS7AR stops. The sum may miss 1 by up to 0.02: three times 0.33 gives 0.99 and passes,
    // 0.5 and 0.45 give 0.95 and fail.
    float sum = 0.0f;
    for (long long k = 1; k <= layers; ++k) {
        const int lk = D.LAYML(k, ml);
        if (lk < 1 || lk > G.NLAY) {
            obs_bas_put(IOUT, "(' FOR OBS ',I5,' LAYER INVALID -- STOP EXECUTION (OBS2BAS7AR)')", {N});
            obs_bas_put(IOUT, "");
            error = true;
        }
        sum += D.PROPML(k, ml);
    }
    if (std::fabs(1.0f - sum) > 0.02f) {
        obs_bas_put(IOUT, "");
        obs_bas_put(IOUT, "(' FOR OBS',I5,' MULTILAYER PROPORTIONS DO NOT SUM TO 1.0 -- STOP EXECUTION (OBS2BAS7AR)')",
            {N});
        obs_bas_put(IOUT, "");
        error = true;
    }
}

// The times of a transient observation location: each next time is an
// observation of its own at the same place (N and ML advance).
void obs_ar_times(int IN, int IOUT, OBSBASMODULE_DATA& D, const ObsArTimes& times, int irefsp, int NH, int& N,
                  int& ml) {
    // Counted in 64 bits: the magnitude of -2147483648 passes every int (the
    // records then run out, or the observations, well before).
    const long long ntimes = -static_cast<long long>(irefsp);
    int itt = 0;
    obs_bas_read_free(IN, {&itt});
    obs_bas_put(IOUT, "(2X,'TRANSIENT DATA AT THIS LOCATION, ITT =',I4)", {itt});
    if (itt != 1 && itt != 2) {
        obs_bas_put(IOUT, "(' FOR OBS',I5,' ITT MUST = 1 OR 2 -- STOP EXECUTION (OBS2BAS7HRP)')", {N});
        obs_bas_put(IOUT, "");
        USTOP(" ");
    }
    // The first time is the reference for head changes and must be remembered, because N moves on
    // in the loop.
    const int F = N;
    for (long long t = 1; t <= ntimes; ++t) {
        std::string tname;
        int tref = 0;
        float toff = 0.0f, tval = 0.0f;
        obs_bas_read_free(IN, {&tname, &tref, &toff, &tval});
        // The first time uses the slot already filled from the location's own line, so the name
        // and value read there are replaced.
        D.HOBNAME(N) = obs_bas_name12(tname);
        D.HOBVAL(N) = tval;
        // With ITT 2 later values become changes from the first: heads of 100 and 98.5 are kept as
        // 100 and -1.5. IHOBLOC(5) points to the reference, by which OBS2BAS7SE takes the same
        // difference of the simulated heads. The first time itself stays a head.
        if (itt == 2 && t > 1) {
            D.HOBVAL(N) = D.HOBVAL(N) - D.HOBVAL(F);
            D.IHOBLOC(5, N) = F;
        }
        times.echo(N, tref, toff);
        times.place(N, tref, toff);
        // Leaves N on the last observation filled, so the caller's loop step moves to the next
        // free slot. For three times starting at N 5, N is 7 on return.
        if (t == ntimes) {
            obs_bas_put(IOUT, " ");
            break;
        }
        if (N + 1 > NH) {
            obs_bas_put(IOUT, " ");
            obs_bas_put(IOUT, " ABORTING BECAUSE THERE ARE MORE HEAD OBSERVATIONS THAN SPECIFIED BY NH");
            USTOP(" ");
        }
        // Location, offsets and weights are the same for every time. Entry 4, the time step, and
        // entry 5, the reference, belong to each time and are not copied.
        for (int k = 1; k <= 3; ++k) D.IHOBLOC(k, N + 1) = D.IHOBLOC(k, N);
        D.ROWOFF(N + 1) = D.ROWOFF(N);
        D.COLOFF(N + 1) = D.COLOFF(N);
        D.IROWDIR(N + 1) = D.IROWDIR(N);
        D.ICOLDIR(N + 1) = D.ICOLDIR(N);
        for (int k = 1; k <= 4; ++k) D.HOBWGT(k, N + 1) = D.HOBWGT(k, N);
        // Each time takes a column of its own, a copy of the one before, and counts against MOBS.
        // This keeps one column per negative layer entry, on which the ml counts elsewhere depend.
        if (D.IHOBLOC(1, N) < 0) {
            ++ml;
            if (ml > D.MOBS) mobs_exceeded(IOUT);
            for (vesk::index_t k = 1; k <= D.LAYML.extent(1); ++k) {
                D.LAYML(k, ml) = D.LAYML(k, ml - 1);
                D.PROPML(k, ml) = D.PROPML(k, ml - 1);
            }
        }
        ++N;
    }
}

}  // namespace

void SOBS2BAS7PSV(int /*IN*/, int IGRID) { obs_bas_records.save(IGRID); }
void SOBS2BAS7PNT(int /*IN*/, int IGRID) { obs_bas_records.point(IGRID); }

void OBS2BAS7AR(int IN, int IGRID) {
    OBSBASMODULE_DATA& D = obs_bas_records.fresh(IGRID);
    // OBS2BAS7SE adds to this count after each step, and it does so without observation input too.
    D.NSTPDONE = 0;
    // Without an input unit the record is still saved, as the later calls point to it for the step
    // count.
    if (IN <= 0) {
        SOBS2BAS7PSV(IN, IGRID);
        return;
    }
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    obs_bas_put(IOUT, "");
    obs_bas_put(IOUT, " OBS2BAS7 -- HEAD OBSERVATIONS, VERSION 1.0");
    obs_bas_put(IOUT, "(' INPUT READ FROM UNIT ',I3)", {IN});

    obs_ar_first_line(IN, IOUT, D);

    const int NH = D.NH;
    obs_ar_allocate(IN, D);

    float toffmult = 0.0f;
    obs_bas_read_free(IN, {&toffmult});
    obs_bas_put(IOUT, "");
    obs_bas_put(IOUT, "(' OBSERVED HEAD DATA -- TIME OFFSETS ARE MULTIPLIED BY: ',G12.5)", {toffmult});
    obs_bas_put(IOUT, "");
    obs_bas_put(IOUT, std::string(20, ' ') + "REFER.");
    obs_bas_put(IOUT, std::string(7, ' ') + "OBSERVATION" + std::string(2, ' ') + "STRESS" + std::string(4, ' ') + "TIME");
    obs_bas_put(IOUT, "  OBS#    NAME" + std::string(6, ' ') + "PERIOD" + std::string(3, ' ') + "OFFSET    OBSERVATION");

    const ObsArTimes times{G, D, IOUT, toffmult};

    // Bad rows, columns, layers and proportions are collected here, so one run lists them all; the
    // stop comes after the table below.
    bool error = false;
    int ml = 0;
    // obs_ar_times moves N forward past the times it reads, so a turn of this loop stands for one
    // location and not for one observation.
    for (int N = 1; N <= NH; ++N) {
        std::string name;
        int lay = 0, row = 0, col = 0, irefsp = 0;
        float toffset = 0.0f, roff = 0.0f, coff = 0.0f, hob = 0.0f;
        obs_bas_read_free(IN, {&name, &lay, &row, &col, &irefsp, &toffset, &roff, &coff, &hob});
        D.HOBNAME(N) = obs_bas_name12(name);
        D.IHOBLOC(1, N) = lay;
        D.IHOBLOC(2, N) = row;
        D.IHOBLOC(3, N) = col;
        D.ROWOFF(N) = roff;
        D.COLOFF(N) = coff;
        D.HOBVAL(N) = hob;
        times.echo(N, irefsp, toffset);
        // A negative period is minus the number of times that follow, each placed in time by
        // obs_ar_times.
        if (irefsp >= 0) times.place(N, irefsp, toffset);
        const bool rc_ok =
            row >= 1 && row <= obs_probe::grid_rows(G) && col >= 1 && col <= obs_probe::grid_cols(G);
        if (!rc_ok) {
            obs_bas_put(IOUT, "(' FOR OBS',I5,' ROW OR COLUMN NUMBER INVALID -- STOP EXECUTION (OBS2BAS7HRP)')", {N});
            obs_bas_put(IOUT, "");
            error = true;
        }
        if (lay < 0) {
            ++ml;
            if (ml > D.MOBS) mobs_exceeded(IOUT);
            // In 64 bits: a MAXM of -2147483648 has no opposite in an int,
            // and is smaller than every count of layers.
            if (static_cast<long long>(lay) < -static_cast<long long>(D.MAXM)) {
                obs_bas_put(IOUT, "");
                obs_bas_put(IOUT, " ERROR: VALUE ENTERED FOR MAXM IN HOB FILE IS SMALLER THAN THE MAXIMUM NUMBER");
                obs_bas_put(IOUT, "(' OF LAYERS IN A MULTILAYER HEAD OBSERVATION, WHICH IS ',I3,' -- INCREASE MAXM.')",
                    {vesk::wide_abs(lay)});
                USTOP(" ");
            }
            obs_ar_multilayer(IN, IOUT, G, D, N, lay, ml, error);
        } else if (lay < 1 || lay > G.NLAY) {
            obs_bas_put(IOUT, "(' FOR OBS ',I5,' LAYER INVALID -- STOP EXECUTION (OBS2BAS7AR)')", {N});
            obs_bas_put(IOUT, "");
            error = true;
        }
        // Row and column index the cell sizes, so the weights are worked out only for a valid
        // place. It must come before obs_ar_times, which copies weights and offsets to the later
        // times.
        if (rc_ok) set_interp(G, D, N, nullptr);
        if (irefsp < 0) obs_ar_times(IN, IOUT, D, times, irefsp, NH, N, ml);
    }

    obs_bas_put(IOUT, "");
    obs_bas_put(IOUT, std::string(53, ' ') + "HEAD CHANGE");
    obs_bas_put(IOUT, std::string(54, ' ') + "REFERENCE");
    obs_bas_put(IOUT, std::string(8, ' ') + "OBSERVATION" + std::string(19, ' ') + "ROW" + std::string(5, ' ') +
                  "COL    OBSERVATION");
    obs_bas_put(IOUT, "  OBS#" + std::string(5, ' ') + "NAME" + std::string(7, ' ') + "LAY  ROW  COL  OFFSET  OFFSET" +
                  std::string(3, ' ') + "(IF > 0)");
    // Listed after all input is read, so the offsets appear as set_interp left them, 0 towards a
    // neighbour outside the grid.
    for (int N = 1; N <= NH; ++N) {
        obs_bas_put(IOUT, "(1X,I5,2X,A12,2X,I3,1X,I4,1X,I4,2X,F6.3,2X,F6.3,3X,I6)",
            {N, D.HOBNAME(N), D.IHOBLOC(1, N), D.IHOBLOC(2, N), D.IHOBLOC(3, N), D.ROWOFF(N), D.COLOFF(N),
             D.IHOBLOC(5, N)});
    }
    if (error) {
        obs_bas_put(IOUT, "");
        obs_bas_put(IOUT, " ERROR: SEARCH ABOVE FOR ERROR MESSAGE(S)");
        obs_bas_put(IOUT, " STOP EXECUTION -- (OBS2BAS7AR)");
        USTOP(" ");
    }
    obs_probe::master_file(D.IHOBSAVE);
    SOBS2BAS7PSV(IN, IGRID);
}

void OBS2BAS7SE(int IN, int IGRID) {
    SOBS2BAS7PNT(IN, IGRID);
    OBSBASMODULE_DATA& D = *OBSBASMODULE::g;
    // Counted ahead of the return for no input, so steps_done follows the run either way. A second
    // call within a step would shift all observations in time.
    D.NSTPDONE += 1;
    if (IN <= 0) return;
    const GLOBAL::GLOBAL_DATA& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    const int s = D.NSTPDONE;
    // An observation is due twice, at the end of the step before its own and at the end of its
    // own: with IHOBLOC(4) of 7, in steps 7 and 8. Omitted ones are not due.
    const auto due = [&](int n) { return D.IHOBOK(n) >= 0 && (s == D.IHOBLOC(4, n) || s == D.IHOBLOC(4, n) + 1); };

    // The cells the observations due read, per layer: the own cell, the
    // column and row neighbours in the directions of the offsets (the own
    // cell again where that leaves the grid) and the diagonal. Their values
    // come from the processes that own them.
    std::vector<obs_probe::Cell> cells;
    // Position of each observation's first cell in the list, from 1 as n is. It stays -1 for those
    // not due, for which the lookup below must not be used.
    std::vector<int> first(static_cast<std::size_t>(D.NH) + 1, -1);
    int ml = 0;
    for (int n = 1; n <= D.NH; ++n) {
        // Counted before the test for due; otherwise later multilayer observations would read
        // another one's layers.
        if (D.IHOBLOC(1, n) < 0) ++ml;
        if (!due(n)) continue;
        first[static_cast<std::size_t>(n)] = static_cast<int>(cells.size());
        const int r = D.IHOBLOC(2, n);
        const int c = D.IHOBLOC(3, n);
        // The direction comes from the offset's sign exactly as in set_interp, so the cells
        // fetched are those the weights were made for.
        int rn = r + (D.ROWOFF(n) < 0.0f ? -1 : 1);
        int cn = c + (D.COLOFF(n) < 0.0f ? -1 : 1);
        if (rn < 1 || rn > obs_probe::grid_rows(G)) rn = r;
        if (cn < 1 || cn > obs_probe::grid_cols(G)) cn = c;
        for (int k = 1; k <= layer_count(D, n); ++k) {
            const int lay = layer_of(D, n, ml, k);
            if (lay == 0) break;
            // Four entries per layer in this fixed order, which the position formula below relies
            // on.
            cells.push_back({c, r, lay});
            cells.push_back({cn, r, lay});
            cells.push_back({c, rn, lay});
            cells.push_back({cn, rn, lay});
        }
    }
    obs_probe::Values v;
    obs_probe::fetch(G, cells, v);
    // Position of cell slot (0 own, 1 column neighbour, 2 row neighbour,
    // 3 diagonal) of layer k of observation n; a direction of 0 makes the
    // neighbour the own cell.
    const auto at = [&](int n, int k, int slot) {
        // For an observation starting at 8, the diagonal of its second layer is at 8 + 4 + 3 = 15.
        return static_cast<std::size_t>(first[static_cast<std::size_t>(n)] + 4 * (k - 1) + slot);
    };
    // These two add up to the diagonal's slot: 1 + 2 is 3, and with one direction 0 the sum is the
    // neighbour that remains, which is what the halved weights expect.
    const auto col_nb = [&](int n) { return D.ICOLDIR(n) != 0 ? 1 : 0; };
    const auto row_nb = [&](int n) { return D.IROWDIR(n) != 0 ? 2 : 0; };

    // Cells of the observations due: an inactive own cell omits the
    // observation, an inactive neighbour changes its interpolation (or, in a
    // lower layer of a multilayer observation, omits it).
    ml = 0;
    for (int n = 1; n <= D.NH; ++n) {
        if (D.IHOBLOC(1, n) < 0) ++ml;
        if (!due(n)) continue;
        for (int k = 1; k <= layer_count(D, n); ++k) {
            const int lay = layer_of(D, n, ml, k);
            if (lay == 0) break;
            if (v.ibound[at(n, k, 0)] == 0) {
                D.IHOBOK(n) = -1;
                obs_bas_put(IOUT, "");
                obs_bas_put(IOUT, "(' HEAD OBS#',I5,', ID ',A,' IS DRY -- OMIT (OBS2BAS7SE)')", {n, D.HOBNAME(n)});
                break;
            }
            // A neighbour counts only if its weight is not 0, so one already taken out of the
            // interpolation does not trigger another change.
            const bool dry = (D.HOBWGT(2, n) != 0.0f && v.ibound[at(n, k, col_nb(n))] == 0) ||
                             (D.HOBWGT(3, n) != 0.0f && v.ibound[at(n, k, row_nb(n))] == 0) ||
                             (D.HOBWGT(4, n) != 0.0f && v.ibound[at(n, k, col_nb(n) + row_nb(n))] == 0);
            if (!dry) continue;
            // The layers share one set of weights, fitted to the first layer. A lower layer that
            // lacks a needed cell cannot change them without spoiling the layers above, so the
            // observation is dropped.
            if (k > 1) {
                D.IHOBOK(n) = -1;
                obs_bas_put(IOUT, "");
                obs_bas_put(IOUT, "(' HEAD OBS#',I5,', ID ',A,' OMITTED BECAUSE IBOUND=0 FOR CELL(S)',/,"
                          "' REQUIRED FOR MULTILAYER INTERPOLATION (OBS2BAS7SE)')",
                    {n, D.HOBNAME(n)});
                break;
            }
            obs_bas_put(IOUT, "");
            obs_bas_put(IOUT, "(' INTERPOLATION FOR HEAD OBS#',I5,', ID ',A,' CHANGED BECAUSE AT LEAST ONE',/,"
                      "' NEIGHBORING CELL REQUIRED FOR INTERPOLATION IS DRY OR INACTIVE (OBS2BAS7SE)')",
                {n, D.HOBNAME(n)});
            // The neighbours in the directions of the offsets, first layer.
            const int nb[3] = {v.ibound[at(n, 1, 2)], v.ibound[at(n, 1, 1)], v.ibound[at(n, 1, 3)]};
            // The new weights replace the old ones for good, so they also serve the observation's
            // next step, even if the neighbour is active again by then.
            set_interp(G, D, n, nb);
        }
    }

    // Simulated equivalents: the weighted heads at the end of the step
    // before the observation's step, then moved towards those at the end of
    // its own step by the observation's position in it.
    ml = 0;
    // Runs after the loop above has finished, since that one may still change weights or omit an
    // observation.
    for (int n = 1; n <= D.NH; ++n) {
        if (D.IHOBLOC(1, n) < 0) ++ml;
        if (!due(n)) continue;
        double sum = 0.0;
        for (int k = 1; k <= layer_count(D, n); ++k) {
            const int lay = layer_of(D, n, ml, k);
            if (lay == 0) break;
            const double h = static_cast<double>(D.HOBWGT(1, n)) * v.head[at(n, k, 0)] +
                             static_cast<double>(D.HOBWGT(2, n)) * v.head[at(n, k, col_nb(n))] +
                             static_cast<double>(D.HOBWGT(3, n)) * v.head[at(n, k, row_nb(n))] +
                             static_cast<double>(D.HOBWGT(4, n)) * v.head[at(n, k, col_nb(n) + row_nb(n))];
            // Interpolated heads of the layers are summed by their proportions: 10 and 12 with
            // 0.75 and 0.25 give 10.5.
            sum += static_cast<double>(prop_of(D, n, ml, k)) * h;
        }
        if (s == D.IHOBLOC(4, n)) {
            // First visit: the value is the head at the start of the observation's step and waits
            // in HOBEQ for the second visit.
            D.HOBEQ(n) = static_cast<float>(sum);
        } else {
            // An observation in the first step has no earlier step end to start from, so it takes
            // the head at the end of that step whatever its TSFRAC.
            if (s == 1) {
                D.HOBEQ(n) = static_cast<float>(sum);
            } else {
                const double e = D.HOBEQ(n);
                // Linear in time: a head of 10 before and 12 after with TSFRAC 0.25 gives 10.5.
                D.HOBEQ(n) = static_cast<float>(e + static_cast<double>(D.TSFRAC(n)) * (sum - e));
            }
            const int f = D.IHOBLOC(5, n);
            // A head change needs the final value of its reference, which has the lower number and
            // so comes earlier in this loop even when both fall in the same step. If the reference
            // was omitted there is nothing to subtract, and the change is omitted too.
            if (f > 0) {
                if (D.IHOBOK(f) < 0) {
                    D.IHOBOK(n) = -1;
                } else {
                    D.HOBEQ(n) = D.HOBEQ(n) - D.HOBEQ(f);
                }
            }
        }
    }
}

void OBS2BAS7OT(int IN, int IGRID) {
    SOBS2BAS7PNT(IN, IGRID);
    OBSBASMODULE_DATA& D = *OBSBASMODULE::g;
    const int IOUT = GLOBAL::g->IOUT;
    obs_bas_put(IOUT, " ");
    obs_bas_put(IOUT, " HEAD AND DRAWDOWN OBSERVATIONS");
    obs_bas_put(IOUT, " OBSERVATION       OBSERVED           SIMULATED");
    obs_bas_put(IOUT, std::string(" ") + "  NAME              VALUE              VALUE" + "             DIFFERENCE");
    obs_bas_put(IOUT, " " + std::string(68, '-'));
    double sum = 0.0;
    for (int n = 1; n <= D.NH; ++n) {
        if (D.IHOBOK(n) < 0) {
            // Stored as well as printed, so the saved file also shows the dry value. The
            // observation stays out of the sum of squares and its line has no difference.
            D.HOBEQ(n) = D.HDRYOBS;
            obs_bas_put(IOUT, "(1X,A,1P2G20.11)", {D.HOBNAME(n), D.HOBVAL(n), D.HDRYOBS});
            continue;
        }
        // Observed minus simulated: 100 against 99.5 gives 0.5 and adds 0.25 to the sum.
        const float d = D.HOBVAL(n) - D.HOBEQ(n);
        sum += static_cast<double>(d * d);
        obs_bas_put(IOUT, "(1X,A,1P3G20.11)", {D.HOBNAME(n), D.HOBVAL(n), D.HOBEQ(n), d});
    }
    obs_bas_put(IOUT, " ");
    obs_bas_put(IOUT, "(1X,'SUM OF SQUARED DIFFERENCE:',1PE15.5)", {sum});
    // Written only where this process is the one that writes files; every process still fills
    // HOBEQ above.
    if (obs_probe::writes_files()) UOBSSV(D.IHOBSAVE, D.NH, D.HOBEQ, D.HOBVAL, D.HOBNAME, 1);
}

void OBS2BAS7DA(int IN, int IGRID) {
    // Points to the grid's record before it is released.
    SOBS2BAS7PNT(IN, IGRID);
    obs_bas_records.release(IGRID);
}
