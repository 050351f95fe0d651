// Streamflow routing: the segment data of a stress period (read or reused,
// checked, classified, spread over the reaches) and segment parameters.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fio_units.hpp"
#include "gwf2bas7zor.hpp"
#include "gwf2sfr7.hpp"
#include "gwf2sfr7_internal.hpp"
#include "listing_out.hpp"
#include "parutl7.hpp"
#include "vesk_pest.hpp"
#include "vuv7mpiutl.hpp"

namespace {

using GWFSFRMODULE::GWFSFRMODULE_DATA;
using namespace sfr_detail;

// Checks of the segment data of a period (definitions, slopes, priorities).
void check_segments(GWFSFRMODULE_DATA& D, int IOUT, int KKPER) {
    for (int n = 1; n <= D.NSS; ++n) {
        // NSEGDEF counts how often a segment was defined, and SGWF2SFR7PARMOV adds one for each
        // row it copies. An undefined segment draws a warning in the first period, while a second
        // definition stops the run, since the later copy would have silently replaced the earlier
        // one.
        if (D.ISFROPT == 0) {
            if (D.NSEGDEF(n) <= 0 && KKPER == 1) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, fmt("(5X,'*** WARNING ***  INPUT DATA FOR SEGMENT',I7,' WERE NOT DEFINED')", {n}));
            } else if (D.NSEGDEF(n) > 1) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, fmt("(5X,'*** ERROR ***  DATA FOR SEGMENT',I6,' WERE DEFINED',I3,' TIMES (INSTEAD OF "
                              "ONCE)')",
                              {n, D.NSEGDEF(n)}));
                stop_blank();
            }
        }
        // For ISFROPT 1 to 3 the slope of each reach is kept as given with the reach, so the two
        // end elevations of the segment are not compared. Elsewhere the slope comes from them, and
        // ICALC 1 and 2 cannot go on without a positive one: GWF2SFR7DPTH, for example, returns
        // depth 0 when the slope is 0.
        if (D.ISFROPT < 1 || D.ISFROPT > 3) {
            if (D.SEGREAL(8, n) <= D.SEGREAL(13, n)) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, fmt("(5X,'*** WARNING *** UPSTREAM ELEVATION IS EQUAL TO OR LOWER THAN DOWNSTREAM "
                              "ELEVATION FOR SEGMENT No. ',I6)",
                              {n}));
                const int icalc = D.SEGINT(1, n);
                if (icalc == 1 || icalc == 2) {
                    listing_out::line(IOUT, "");
                    listing_out::line(IOUT, fmt("(5X,'*** ERROR ***  SLOPE IS ZERO OR NEGATIVE FOR SEGMENT No.',I5,"
                                  "'   SLOPE MUST BE POSITIVE WHEN ICALC IS',I3)",
                                  {n, icalc}));
                    stop_blank();
                }
            }
        }
        // Taken by reference, so that the corrections below change the stored code. After them it
        // lies between -3 and 0, the codes GWF2SFR7DIVERS acts on.
        int& iprior = D.SEGDIV(2, n);
        if (iprior > 0) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(5X,'*** WARNING *** IPRIOR > 0 FOR NSEG =',I7)", {n}));
            listing_out::line(IOUT, "          THIS OPTION NOT YET AVAILABLE; CODE WILL ASSUME IPRIOR = 0");
            listing_out::line(IOUT, "");
            iprior = 0;
        } else if (iprior < -3) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(5X,'*** WARNING *** IPRIOR < -3 FOR NSEG =',I7)", {n}));
            listing_out::line(IOUT, "          THIS VALUE IS OUT OF RANGE; CODE WILL ASSUME IPRIOR = 0");
            listing_out::line(IOUT, "");
            // Under priority -2 GWF2SFR7DIVERS multiplies the available flow by this value, so it
            // has to be a fraction from 0 to 1. Setting it to 0 makes the product, and with it the
            // diversion, 0.
            iprior = 0;
        } else if (iprior == -2 && (D.SEGREAL(2, n) < 0.0f || D.SEGREAL(2, n) > 1.0f)) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(5X,'*** WARNING *** IPRIOR = -2 FOR NSEG =',I7,' & FLOW VALUE IS OUT OF RANGE (.0 - "
                          "1.);')",
                          {n}));
            listing_out::line(IOUT, "          ASSUME NO DIVERSION OF FLOW");
            listing_out::line(IOUT, "");
            D.SEGREAL(2, n) = 0.0f;
        }
        // A diversion source or an outflow target beyond the last segment
        // would address segments that do not exist.
        const int src = D.SEGDIV(1, n);
        const int dst = D.SEGOUT(n);
        // Only the upper limit is tested; zero and negative numbers pass. When both numbers are
        // too large, the message names the diversion source.
        if (src > D.NSS || dst > D.NSS) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(5X,'*** ERROR *** SEGMENT',I6,(A),I6,' IS GREATER THAN NSS (',I6,')')",
                          {n, src > D.NSS ? " DIVERTS FROM SEGMENT" : " FLOWS INTO SEGMENT", src > D.NSS ? src : dst,
                           D.NSS}));
            stop_blank();
        }
    }
}

// Stores 5 for a headwater, 6 for a diversion and 7 for a segment that another one flows into. If
// segment 1 flows into 3 and segment 2 diverts from 1, the classes are 5, 6 and 7 and each count
// is 1. Only rows 1 to NSS are written: in the parameter rows behind them SEGINT(3) holds the
// target segment, which SGWF2SFR7PARMOV reads.
void classify(GWFSFRMODULE_DATA& D, int IOUT) {
    int nhead = 0, ndiv = 0, ntrib = 0;
    for (int n = 1; n <= D.NSS; ++n) {
        int cls = 5;
        // The diversion test comes first, so a diversion that also receives another segment's
        // outflow stays in class 6. Any source number other than 0 counts, negative ones included.
        if (D.SEGDIV(1, n) != 0) {
            cls = 6;
        } else {
            for (int k = 1; k <= D.NSS; ++k) {
                if (D.SEGOUT(k) == n) {
                    cls = 7;
                    break;
                }
            }
        }
        D.SEGINT(3, n) = cls;
        if (cls == 5) ++nhead;
        if (cls == 6) ++ndiv;
        if (cls == 7) ++ntrib;
    }
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " CLASSIFICATION & COUNT OF STREAM SEGMENTS BASED ON SOURCE OF INFLOW:");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, std::string(16, ' ') + "HEADWATER     DIVERSION     RECEIVES TRIBUTARY FLOW");
    listing_out::line(IOUT, std::string(16, ' ') + "---------     ---------     -----------------------");
    listing_out::line(IOUT, std::string(16, ' ') + fmt("(I6,I15,I16)", {nhead, ndiv, ntrib}));
    listing_out::line(IOUT, "");
}

// Interpolates the values at both ends of a segment linearly to the middle of each reach. With
// length 100 and a streambed top falling from 10 to 8, the slope is 0.02, and two reaches of 50
// have midpoints 25 and 75 and tops 9.5 and 8.5. Segment lengths must not be zero, because every
// gradient is divided by them.
void reach_values(GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G) {
    const int IOUT = G.IOUT;
    int ierr = 0;
    // L counts reaches through all segments and is not reset between them, so the reaches must be
    // stored in segment order, with SEGINT(4) giving the number in each segment.
    int L = 0;
    for (int n = 1; n <= D.NSS; ++n) {
        const float len = D.SEGREAL(1, n);
        const int icalc = D.SEGINT(1, n);
        float gw = 0, gd = 0, s = 0, gk = 0, gt = 0;
        // Rows 9, 10, 14 and 15 are widths and depths only for these ICALC values. For ICALC 3
        // they hold the coefficients and exponents of the power relations, which must not be
        // interpolated along the segment.
        if (icalc == 0 || icalc == 1) {
            gw = (D.SEGREAL(9, n) - D.SEGREAL(14, n)) / len;
            if (icalc == 0) gd = (D.SEGREAL(10, n) - D.SEGREAL(15, n)) / len;
        }
        // With the other options slope, streambed top, thickness and conductivity stay as they
        // were stored for each reach.
        const bool bysegment = D.ISFROPT == 0 || D.ISFROPT == 4 || D.ISFROPT == 5;
        if (bysegment) {
            s = (D.SEGREAL(8, n) - D.SEGREAL(13, n)) / len;
            gk = (D.SEGREAL(6, n) - D.SEGREAL(11, n)) / len;
            gt = (D.SEGREAL(7, n) - D.SEGREAL(12, n)) / len;
        }
        // Distance from the head of the segment to the start of the current reach. It grows by the
        // reach length at the end of the pass, after x has been taken from it.
        float r = 0.0f;
        for (int rr = 1; rr <= D.SEGINT(4, n); ++rr) {
            ++L;
            const float l = D.RCHREAL(1, L);
            const float x = r + 0.5f * l;
            // The segment's SEGREAL(3) is shared out by length: a reach of 25 in a segment of 100
            // gets a quarter of it.
            D.RCHREAL(12, L) = (l / len) * D.SEGREAL(3, n);
            if (bysegment) {
                D.RCHREAL(2, L) = s;
                const float top = D.SEGREAL(8, n) - x * s;
                D.RCHREAL(3, L) = top;
                D.RCHREAL(6, L) = D.SEGREAL(6, n) - x * gk;
                const float b = D.SEGREAL(7, n) - x * gt;
                D.RCHREAL(8, L) = b;
                D.RCHREAL(4, L) = top - b;
                if (ICHKSTRBOT(G.LAYTHD(D.RCHINT(1, L)), L, ierr, IOUT) == 1) ierr = 1;
            } else if (rr == 1) {
                // Works back from the middle of the first reach to the head of the segment: length
                // 50, slope 0.02 and top 9.5 give 25*0.02 + 9.5 = 10. diversion_streambeds uses
                // this elevation as the head of the segment.
                D.SEGREAL(8, n) = D.RCHREAL(1, L) * 0.5f * D.RCHREAL(2, L) + D.RCHREAL(3, L);
            }
            // The thickness divides in the conductance at the end of the pass, so it has to be
            // made positive before that.
            if (D.RCHREAL(8, L) < 1.0e-15f) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, fmt("(' *** WARNING *** STREAMBED THICKNESSFOR SEGMENT ',I10,' REACH ',I10,' IS',E12.4,"
                              "' WHICH IS ZERO OR LESS. ')",
                              {n, L, D.RCHREAL(8, L)}));
                listing_out::line(IOUT, " VALUE MUST BE GREATER THAN ZERO-- IT HAS BEEN RESET TO 1.0");
                D.RCHREAL(8, L) = 1.0f;
            }
            switch (icalc) {
                case 0:
                case 1: {
                    const float w = D.SEGREAL(9, n) - x * gw;
                    D.RCHREAL(5, L) = w;
                    if (icalc == 0) {
                        const float dp = D.SEGREAL(10, n) - x * gd;
                        D.RCHREAL(7, L) = dp;
                        // With a specified depth the stage is known now. For the other ICALC
                        // values the stage starts at the streambed top.
                        D.RCHREAL(15, L) = D.RCHREAL(3, L) + dp;
                    } else {
                        D.RCHREAL(7, L) = 1.0f;
                        D.RCHREAL(15, L) = D.RCHREAL(3, L);
                    }
                    // With a known width the segment's rates become volumes per time here, as rate
                    // times length times width. For ICALC 2 to 4 the width depends on the flow, so
                    // the default branch stores rate times length alone.
                    D.RCHREAL(13, L) = D.SEGREAL(4, n) * l * w;
                    D.RCHREAL(14, L) = l * D.SEGREAL(5, n) * w;
                    break;
                }
                default:
                    D.RCHREAL(5, L) = 1.0f;
                    D.RCHREAL(7, L) = 1.0f;
                    D.RCHREAL(13, L) = D.SEGREAL(4, n) * l;
                    D.RCHREAL(14, L) = D.SEGREAL(5, n) * l;
                    D.RCHREAL(15, L) = D.RCHREAL(3, L);
                    break;
            }
            // Streambed conductance as conductivity times width times length over thickness:
            // 2*5*50/1 = 500. Where the default branch set the width to 1, the result is the
            // conductance per unit width. Width and thickness must have their final values by now.
            if (bysegment) D.RCHREAL(16, L) = D.RCHREAL(6, L) * D.RCHREAL(5, L) * l / D.RCHREAL(8, L);
            r += l;
        }
    }
}

// Works through the segments three times: the eight-point sections, then the roughness and power
// coefficients, then the rating tables. Values that the depth and flow relations would divide by,
// or take logarithms of, are either reset with a warning or stop the run.
void check_relations(GWFSFRMODULE_DATA& D, int IOUT) {
    for (int n = 1; n <= D.NSS; ++n) {
        if (D.SEGINT(1, n) != 2) continue;
        // A small tolerance rather than an exact comparison, so that a first distance within
        // 1.0E-07 of zero is accepted.
        if (std::fabs(D.XSECT(1, n)) > 1.0e-7f) {
            listing_out::line(IOUT, " ");
            listing_out::line(IOUT, fmt("(' *** ERROR *** EIGHT POINT CROSS SECTION FOR STREAM SEGMENT',I7,' DOES NOT BEGIN WITH "
                          "ZERO FOR FIRST VALUE --PROGRAM STOPPING')",
                          {n}));
            stop_blank();
        }
        for (int k = 1; k <= 8; ++k) {
            if (D.XSECT(k, n) < 0.0f) {
                listing_out::line(IOUT, " ");
                listing_out::line(IOUT, fmt("(' *** ERROR *** STREAM SEGMENT',I7,' HAS A NEGATIVE X DISTANCE FOR POINT',I6,"
                              "' INPUT VALUE IS',E11.3)",
                              {n, k, D.XSECT(k, n)}));
                listing_out::line(IOUT, " ALL VALUES MUST BE POSITIVE WITH FIRST X VALUE STARTING AT EXTREME LEFT EDGE OF SECTION "
                          "LOOKING DOWNSTREAM PROGRAM STOPPING");
                stop_blank();
            }
            // Z values sit behind the eight X values, so point k has its elevation in row 8 + k,
            // and the message gives that row number.
            if (D.XSECT(8 + k, n) < 0.0f) {
                listing_out::line(IOUT, " ");
                listing_out::line(IOUT, fmt("(' *** ERROR *** STREAM SEGMENT',I7,' HAS A NEGATIVE Z DISTANCE FOR POINT',I6,"
                              "' INPUT VALUE IS',E11.3)",
                              {n, 8 + k, D.XSECT(8 + k, n)}));
                listing_out::line(IOUT, " ALL VALUES MUST BE POSITIVE RELATIVE TO STREAMBED ELEVATION ");
                stop_blank();
            }
        }
        // The depth found for a flow is measured from the lowest point, while
        // the iteration hands its trial depth to the section as a level: a
        // section whose lowest point is not at 0 is shifted down to it.
        float zmin = D.XSECT(9, n);
        for (int k = 10; k <= 16; ++k) zmin = std::min(zmin, D.XSECT(k, n));
        if (zmin != 0.0f) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(' *** WARNING *** THE LOWEST Z VALUE OF THE CROSS SECTION OF SEGMENT',I7,' IS',1P,E12.4,"
                          "': THE SECTION IS SHIFTED SO THAT ITS LOWEST POINT IS 0')",
                          {n, zmin}));
            // zmin is a copy, so changing row 9 in the first pass does not disturb the rest.
            // Lowest point 0.5 and bank 3 become 0 and 2.5. A section reused in a later period
            // already has its lowest point at 0 and is not shifted twice.
            for (int k = 9; k <= 16; ++k) D.XSECT(k, n) -= zmin;
        }
    }
    // Lists the message and the offending value, then stops. The roughness has to be positive
    // because Manning's equation divides by it.
    const auto rough = [&](const char* what, float v) {
        listing_out::line(IOUT, what);
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, fmt("(' VALUE IS',1P,E11.3)", {v}));
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " PROGRAM STOPPING");
        stop_blank();
    };
    for (int n = 1; n <= D.NSS; ++n) {
        const int icalc = D.SEGINT(1, n);
        if (icalc == 1 && D.SEGREAL(16, n) <= 0.0f) {
            rough("*** ERROR *** ROUGHNESS COEFFICIENT WHEN ICALC = 1 IS LESS THAN OR EQUAL TO ZERO",
                  D.SEGREAL(16, n));
        }
        // GWF2SFR7FLW uses row 16 for the channel and row 17 for both banks, so ICALC 2 needs the
        // two of them.
        if (icalc == 2 && D.SEGREAL(16, n) <= 0.0f) {
            rough("*** ERROR *** ROUGHNESS COEFFICIENT FOR CHANNEL WHEN ICALC =2 IS LESS THAN OR EQUAL TO ZERO",
                  D.SEGREAL(16, n));
        }
        if (icalc == 2 && D.SEGREAL(17, n) <= 0.0f) {
            rough("*** ERROR *** ROUGHNESS COEFFICIENT FOR BANK WHEN ICALC =2 IS LESS THAN OR EQUAL TO ZERO",
                  D.SEGREAL(17, n));
        }
        // The wide-channel relation divides by the constant and the width,
        // the power relations by their coefficient and exponent.
        const auto refuse = [&](const std::string& what) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(' *** ERROR *** SEGMENT',I7,': ',A)", {n, what}));
            stop_blank();
        };
        if ((icalc == 1 || icalc == 2) && D.CMANN <= 0.0f) refuse("CMANN MUST BE GREATER THAN ZERO WHEN ICALC IS 1 OR 2");
        if (icalc == 1 && (D.SEGREAL(9, n) <= 0.0f || D.SEGREAL(14, n) <= 0.0f)) {
            refuse("STREAM WIDTH MUST BE GREATER THAN ZERO WHEN ICALC IS 1");
        }
        // With a positive exponent a flow of 0 gives depth 0. An exponent of 0 would give the
        // depth CDPTH at every flow, even without water.
        if (icalc == 3 && (D.SEGREAL(9, n) <= 0.0f || D.SEGREAL(10, n) <= 0.0f || D.SEGREAL(14, n) <= 0.0f)) {
            refuse("CDPTH, FDPTH AND AWDTH MUST BE GREATER THAN ZERO WHEN ICALC IS 3");
        }
    }
    for (int n = 1; n <= D.NSS; ++n) {
        if (D.SEGINT(1, n) != 4) continue;
        const int N = D.SEGINT(2, n);
        // GWF2SFR7TBD and GWF2SFR7TBF divide by the first flow and the first depth and take
        // logarithms of the first entries. The resets come before the order check below, so that
        // it sees the values in use: flows 0 and 0.05 become 0.1 and 0.05, and the run stops at
        // the second.
        if (D.QDWTAB(1, n) <= 0.0f) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(' *** WARNING *** FIRST FLOW VALUE IN TABLE OF FLOW VERSUS DEPTH AND WIDTH IS LESS THAN "
                          "OR EQUAL TO ZERO FOR SEGMENT NUMBER',I7)",
                          {n}));
            listing_out::line(IOUT, " VALUE SHOULD BE GREATER THAN ZERO-- IT HAS BEEN RESET TO 0.1 BUT MAY CAUSE INSTABILITY");
            D.QDWTAB(1, n) = 0.1f;
        }
        // Depths start at row N + 1 and widths at row 2N + 1. N is the segment's own number of
        // points, so the same row means different things in different segments.
        if (D.QDWTAB(N + 1, n) <= 0.0f) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(' *** WARNING *** FIRST DEPTH VALUE IN TABLE OF FLOW VERSUS DEPTH AND WIDTH IS LESS THAN "
                          "OR EQUAL TO ZERO FOR SEGMENT NUMBER',I7)",
                          {n}));
            listing_out::line(IOUT, " VALUE SHOULD BE GREATER THAN ZERO-- IT HAS BEEN RESET TO 0.01 BUT MAY CAUSE INSTABILITY");
            D.QDWTAB(N + 1, n) = 0.01f;
        }
        if (D.QDWTAB(2 * N + 1, n) <= 0.0f) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(' *** WARNING *** FIRST WIDTH VALUE IN TABLE OF FLOW VERSUS DEPTH AND WIDTH IS LESS THAN "
                          "OR EQUAL TO ZERO FOR SEGMENT NUMBER',I7)",
                          {n}));
            listing_out::line(IOUT, " VALUE SHOULD BE GREATER THAN ZERO-- IT HAS BEEN RESET TO 1.0 BUT MAY CAUSE INSTABILITY");
            D.QDWTAB(2 * N + 1, n) = 1.0f;
        }
        for (int i = 2; i <= N; ++i) {
            // Part 0 is the flows and part 1 the depths. Both serve as the known quantity of an
            // interpolation, where two equal neighbours would make the difference of their
            // logarithms, the divisor, zero.
            for (int part = 0; part < 2; ++part) {
                const float v = D.QDWTAB(part * N + i, n), p = D.QDWTAB(part * N + i - 1, n);
                if (v <= p) {
                    listing_out::line(IOUT, "");
                    listing_out::line(IOUT, fmt("(' *** ERROR *** SEGMENT NUMBER',I7,A,1P,E11.2,' IN LOCATION',I6,"
                                  "' THAT IS LESS THAN OR EQUAL TO PRECEDING VALUE')",
                                  {n, part == 0 ? "HAS SPECIFIED FLOW VALUE OF" : "HAS SPECIFIED DEPTH VALUE OF", v, i}));
                    listing_out::line(IOUT, part == 0 ? " FLOW VALUES MUST BE GREATER THAN PRECEDING VALUE IN TABLE-- PROGRAM STOPPING"
                                        : " DEPTH VALUES MUST BE GREATER THAN PRECEDING VALUE IN TABLE-- PROGRAM "
                                          "STOPPING");
                    stop_blank();
                }
            }
            // Widths are only looked up, never searched by, so equal neighbours do no harm and a
            // falling width draws just a warning.
            const float w = D.QDWTAB(2 * N + i, n), wp = D.QDWTAB(2 * N + i - 1, n);
            if (w < wp) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, fmt("(' *** WARNING *** SEGMENT NUMBER',I7,' HAS SPECIFIED WIDTH VALUE OF',1P,E11.2,"
                              "' IN LOCATION',I6,' THAT IS LESS THAN PRECEDING VALUE')",
                              {n, w, i}));
                listing_out::line(IOUT, " FOR MOST CHANNELS, WIDTH NORMALLY INCREASES WITH FLOW");
            }
        }
    }
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
}

// The streambed of diversion segments from the land surface. The
// downstream top of a diversion segment is read as a depth below the land
// surface at the head of the next segment; it is derived from the values
// read each time, never from an earlier conversion.
void diversion_streambeds(GWFSFRMODULE_DATA& D, const GLOBAL::GLOBAL_DATA& G, const std::vector<float>& seg13) {
    const int IOUT = G.IOUT;
    const auto land = [&](int i) { return G.ZBOT(D.RCHINT(3, i), D.RCHINT(2, i), 0); };
    // Entry 0 is unused, so that segment numbers index the vector directly. Working on a copy
    // leaves the values as read in seg13 untouched.
    std::vector<float> down(static_cast<std::size_t>(D.NSS) + 1, 0.0f);
    for (int s = 1; s <= D.NSS; ++s) down[static_cast<std::size_t>(s)] = seg13[static_cast<std::size_t>(s)];
    for (int i = 2; i <= D.NSTRM; ++i) {
        const int s = D.RCHINT(4, i);
        // The first reach of segment s gives the land surface at which the diversion s - 1 ends.
        // With land at 100 and 3 read as the depth, the downstream top is 97.
        if (D.RCHINT(5, i) == 1 && s > 1 && D.SEGDIV(1, s - 1) > 0) {
            down[static_cast<std::size_t>(s - 1)] = land(i) - seg13[static_cast<std::size_t>(s - 1)];
        }
    }
    for (int m = 1; m <= D.NSS; ++m) {
        if (D.SEGDIV(1, m) <= 0) continue;
        const float lm = D.SEGREAL(1, m);
        float r = 0.0f;
        for (int i = 1; i <= D.NSTRM; ++i) {
            const int s = D.RCHINT(4, i);
            if (D.SEGDIV(1, s) != D.SEGDIV(1, m)) continue;
            const float li = D.RCHREAL(1, i);
            const float x = r + 0.5f * li;
            r += li;
            const float u = D.RCHINT(5, i) == 1 ? land(i) - D.SEGREAL(8, s) : 0.0f;
            D.RCHREAL(3, i) = land(i) - (u - (u - down[static_cast<std::size_t>(s)]) / lm * x);
            D.RCHREAL(4, i) = D.RCHREAL(3, i) - (D.SEGREAL(7, m) - (D.SEGREAL(7, m) - D.SEGREAL(12, m)) / lm * x);
            // Has to follow the new streambed top, since the stage set by reach_values was based
            // on the old one. With ICALC 0 the specified depth is added to it.
            D.RCHREAL(15, i) = D.SEGINT(1, m) == 0 ? D.RCHREAL(3, i) + D.RCHREAL(7, i) : D.RCHREAL(3, i);
        }
        if (D.NSTRM >= 3) {
            // A second pass, because the slope of a reach needs the new tops of both its
            // neighbours. The first and the last reach of the whole list lack one of them and are
            // left out.
            for (int i = 2; i <= D.NSTRM - 1; ++i) {
                const int s = D.RCHINT(4, i);
                if (D.SEGDIV(1, s) != D.SEGDIV(1, m)) continue;
                const float lp = D.RCHREAL(1, i - 1), li = D.RCHREAL(1, i), ln = D.RCHREAL(1, i + 1);
                // Drop between the middles of the two neighbours over the distance between them.
                // Tops 10 and 8 around a reach, with all lengths 50, give 2/(25 + 50 + 25) = 0.02.
                float slope = (D.RCHREAL(3, i - 1) - D.RCHREAL(3, i + 1)) / (0.5f * lp + li + 0.5f * ln);
                // The first reach of a segment has no upstream neighbour within it, so the drop is
                // taken from the head of the segment, over the whole reach and half of the next.
                if (D.RCHINT(5, i) == 1) slope = (D.SEGREAL(8, s) - D.RCHREAL(3, i + 1)) / (0.5f * ln + li);
                // Reach numbers start again at 1 in each segment, so a smaller number in the next
                // place marks the last reach of a segment.
                if (D.RCHINT(5, i + 1) < D.RCHINT(5, i)) {
                    slope = (D.RCHREAL(3, i - 1) - (land(i) - down[static_cast<std::size_t>(s)])) / (0.5f * lp + li);
                }
                // Flat and rising beds are included here, so the stored slope is positive, as a
                // square root of it needs.
                if (slope < 1.0e-7f) {
                    listing_out::line(IOUT, fmt("(1X,'SLOPE FOR SEGMENT AND REACH ',2(1X,I5),'IS LESS THAN 1.0E-07: SETTING SLOPE "
                                  "TO 1.0E-06 ')",
                                  {s, D.RCHINT(5, i)}));
                    slope = 1.0e-6f;
                }
                D.RCHREAL(2, i) = slope;
            }
        }
    }
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
}

}  // namespace

namespace sfr_detail {

// Goes down from the reach's own layer to the first cell whose IBOUND is not 0. A reach in layer 1
// over inactive layers 1 and 2 and an active layer 3 gets 3. If the whole column below is
// inactive, the reach's own layer comes back, so the result alone does not prove that the cell is
// active.
int active_layer(const GLOBAL::GLOBAL_DATA& G, const GWFSFRMODULE_DATA& D, int L) {
    const int k0 = D.RCHINT(1, L), i = D.RCHINT(2, L), j = D.RCHINT(3, L);
    for (int k = k0; k <= G.NLAY; ++k) {
        if (G.IBOUND(j, i, k) != 0) return k;
    }
    return k0;
}

// True when the cell directly above belongs to a lake whose stage stands above the bottom of that
// cell. A lake that has fallen to the bottom or below it does not count. Layer 1 has nothing above
// it, and without lake data that are ready the answer is false.
bool under_lake(const GLOBAL::GLOBAL_DATA& G, int j, int i, int k, const water_link::WaterLink* lakes) {
    if (lakes == nullptr || k <= 1 || !lakes->lakes.ready()) return false;
    const auto& link = lakes->lakes;
    const int lake = link.lake_of_cell(j, i, k - 1);
    return lake > 0 && link.stage(lake) > static_cast<double>(G.ZBOT(j, i, G.LAYBOT(k - 1)));
}

double dry_width(const GWFSFRMODULE_DATA& D, int icalc, int seg) {
    // The same channel width, between points 3 and 6, from which GWF2SFR7DPTH takes its first
    // guess.
    if (icalc == 2) return static_cast<double>(D.XSECT(6, seg)) - D.XSECT(3, seg);
    if (icalc == 3) return 10.0;
    if (icalc == 4) {
        const int n = D.SEGINT(2, seg);
        return static_cast<double>(D.QDWTAB(2 * n + 1, seg)) + D.QDWTAB(3 * n, seg) / 2.0;
    }
    return D.SEGREAL(9, seg);
}

// Stores the rows of every parameter behind the NSS segment rows, one parameter after the other.
// They take effect only when SGWF2SFR7PARMOV copies them to their segments.
void sfr_read_parameters(GWFSFRMODULE_DATA& D, int IN, int nparseg) {
    (void)nparseg;
    const int IOUT = GLOBAL::g->IOUT;
    int nextrow = D.NSS + 1;
    for (int p = 1; p <= D.NSFRPAR; ++p) {
        int first = nextrow;
        int ip = 0, numinst = 0;
        UPARLSTRP(nextrow, D.NSEGROWS, IN, IOUT, ip, "SFR", "SFR", 1, numinst);
        // UPARLSTRP moves nextrow past the rows of the parameter. With NSS 4 and a parameter of 6
        // rows in 2 instances, first is 5 and nextrow becomes 11, leaving 3 rows for each
        // instance: 5 to 7 and 8 to 10.
        int nrows = nextrow - first;
        if (numinst > 1) nrows /= numinst;
        // A parameter without instances still needs one pass, but then no instance header is read.
        const int passes = std::max(numinst, 1);
        for (int inst = 1; inst <= passes; ++inst) {
            if (numinst > 0) UINSRP(inst, IN, IOUT, ip, 1);
            SGWF2SFR7RDSEG(nrows, first, IN, 0, 1);
            SGWF2SFR7PRSEG(nrows, first, 1);
            first += nrows;
        }
    }
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, "");
}

}  // namespace sfr_detail

// Reads one record with a parameter name, and an instance name where the parameter has instances,
// and copies the stored rows to the segments they name, scaling the conductivity by the parameter
// value. An unknown instance or a second activation in the same period stops the run.
void SGWF2SFR7PARMOV(int IN) {
    auto& D = *GWFSFRMODULE::g;
    auto& P = *PARAMMODULE::g;
    const int IOUT = GLOBAL::g->IOUT;
    std::string line;
    if (const int ios = fio::unit(IN).read_record(line)) fio::fatal(IN, ios);
    line += ' ';
    int icol = 1, istart = 0, istop = 0, n = 0;
    float r = 0.0f;
    URWORD(line, icol, istart, istop, 0, n, r, IOUT, IN);
    // Cuts out the word URWORD found last, turning its first and last positions, counted from 1,
    // into an offset and a length: positions 3 to 5 become offset 2 and length 3. Positions that
    // enclose nothing give an empty string, which the test for a blank instance name relies on.
    const auto word = [&]() {
        if (istart < 1 || istop < istart) return std::string();
        return line.substr(static_cast<std::size_t>(istart - 1), static_cast<std::size_t>(istop - istart + 1));
    };
    const std::string pname = word().substr(0, 10);
    listing_out::line(IOUT, "");
    listing_out::line(IOUT, " Parameter:  " + pname);
    int ip = 0;
    UPARFIND(pname, "SFR", "SFR", ip, IOUT);
    const int numinst = P.IPLIST(3, ip);
    int ni = 1;
    // Counts the rows of all instances together; the division below leaves those of one instance.
    int nrows = P.IPLIST(2, ip) - P.IPLIST(1, ip) + 1;
    if (numinst >= 1) {
        nrows /= numinst;
        URWORD(line, icol, istart, istop, 0, n, r, IOUT, IN);
        std::string inst = word().substr(0, std::min<std::size_t>(10, word().size()));
        if (inst.find_first_not_of(' ') == std::string::npos) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " Blank instance name in the SFR  file for parameter " + pname);
            stop_blank();
        }
        listing_out::line(IOUT, "   Instance:  " + inst);
        std::string up = inst;
        for (auto& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // 0 marks an instance not found, since instances are numbered from 1. Without instances ni
        // stays 1, which selects the first and only block.
        ni = 0;
        for (int k = 1; k <= numinst; ++k) {
            std::string nm = P.INSTNM(P.IPLIST(4, ip) + k - 1);
            // Stored names may end in blanks that the name from the record lacks. For an entirely
            // blank name the search returns npos, npos + 1 wraps to 0, and the whole string is
            // erased. Both names are then compared in upper case.
            nm.erase(nm.find_last_not_of(' ') + 1);
            for (auto& c : nm) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (nm == up) {
                ni = k;
                break;
            }
        }
        if (ni == 0) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " The SFR  file specifies undefined instance \"" + inst + "\" for parameter " + P.PNAME(ip));
            stop_blank();
        }
    }
    if (P.IPACTV(ip) > 0) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " *** ERROR: PARAMETER \"" + P.PNAME(ip) + "\" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD");
        listing_out::line(IOUT, " -- STOP EXECUTION (SGWF2SFR7PARMOV)");
        stop_blank();
    }
    // Serves as the mark for the check above and also records which instance is in use.
    P.IPACTV(ip) = ni;
    const float pv = P.PVALUE(ip);
    // For a parameter starting at row 5 with 3 rows per instance, instance 2 starts at 5 + 1*3 = 8
    // and covers rows 8 to 10.
    const int first = P.IPLIST(1, ip) + (ni - 1) * nrows;
    for (int J = first; J < first + nrows; ++J) {
        // J is the stored parameter row and S the segment it defines. Activating two parameters
        // that name the same S leaves the values of the later one, and NSEGDEF records the
        // repetition for check_segments.
        const int S = D.SEGINT(3, J);
        const int C = D.SEGINT(1, J);
        D.NSEGDEF(S) += 1;
        D.SEGINT(1, S) = C;
        D.SEGOUT(S) = D.SEGOUT(J);
        D.SEGDIV(1, S) = D.SEGDIV(1, J);
        if (D.SEGDIV(1, J) > 0) D.SEGDIV(2, S) = D.SEGDIV(2, J);
        for (int c = 2; c <= 5; ++c) D.SEGREAL(c, S) = D.SEGREAL(c, J);
        if (C == 1) D.SEGREAL(16, S) = D.SEGREAL(16, J);
        if (C == 2) {
            D.SEGREAL(16, S) = D.SEGREAL(16, J);
            D.SEGREAL(17, S) = D.SEGREAL(17, J);
        }
        // The general copy below ends at row 8 for ICALC 3, so the power coefficients and
        // exponents are copied here.
        if (C == 3) {
            for (int c : {9, 10, 14, 15}) D.SEGREAL(c, S) = D.SEGREAL(c, J);
        }
        if (C == 4) D.SEGINT(2, S) = D.SEGINT(2, J);
        // Rows 6 to last describe the upstream end and rows 11 to last + 5 the downstream end in
        // the same order. ICALC 1 has a width but no depth, so last is 9 and rows 6 to 9 and 11 to
        // 14 are copied. ICALC 0 adds the depths in 10 and 15; ICALC 2 to 4 need neither width nor
        // depth from here.
        const int last = C <= 0 ? 10 : (C == 1 ? 9 : 8);
        for (int c = 6; c <= last; ++c) D.SEGREAL(c, S) = D.SEGREAL(c, J);
        // The value multiplies a fresh copy of the stored row, so activating the parameter again
        // in a later period does not scale it twice.
        D.SEGREAL(6, S) *= pv;
        for (int c = 11; c <= last + 5; ++c) D.SEGREAL(c, S) = D.SEGREAL(c, J);
        D.SEGREAL(11, S) *= pv;
        if (C == 2) {
            for (int k = 1; k <= 16; ++k) D.XSECT(k, S) = D.XSECT(k, J);
        }
        if (C == 4) {
            // Depends on the number of points copied to segment S above; with the old count too
            // few or too many rows would be moved.
            for (int k = 1; k <= 3 * D.SEGINT(2, S); ++k) D.QDWTAB(k, S) = D.QDWTAB(k, J);
        }
    }
}

// Prepares the streams for a stress period: reads the counts, takes new segment data or keeps the
// old, activates parameters, checks and spreads the result over the reaches, and then sets the
// starting heads, the unsaturated zone, the lake outflow tables and the conductivity factors. The
// order matters, as the later steps work on the reach values that the earlier ones leave.
void GWF2SFR7RP(int IN, int IUNITLAK, int KKPER, int IGRID) {
    // Has to come before D is bound, so that D refers to the data of grid IGRID.
    SGWF2SFR7PNT(IGRID);
    auto& D = *GWFSFRMODULE::g;
    const auto& G = *GLOBAL::g;
    const int IOUT = G.IOUT;
    // In a first period without parameters the counts and the segments are already there from the
    // header, so nothing is read here. The record has a fourth number only when parameters exist.
    if (KKPER > 1 || D.NSFRPAR > 0) {
        if (D.NSFRPAR == 0) {
            read_list(IN, {&D.ISEGCNT, &D.IPRSEGIN, &D.IPRSEGOUT});
            D.NPARUSE = 0;
        } else {
            read_list(IN, {&D.ISEGCNT, &D.IPRSEGIN, &D.IPRSEGOUT, &D.NPARUSE});
        }
    }
    // Segment data fill the rows from 1 on, and the rows behind NSS belong to the parameters,
    // which a larger count could overwrite.
    if (D.ISEGCNT > D.NSS) {
        listing_out::line(IOUT, "");
        listing_out::line(IOUT, " CANNOT SPECIFY MORE THAN NSS STREAM SEGMENTS");
        // The count may have been read a period before; the stop names the
        // stream file, not the file read last.
        stop_input(IN);
    }
    bool newdata = true;
    // Without parameters a first period of no segments would leave the
    // segments read with the header unchecked and unspread: reaches without
    // a rating, whose depths and gradients are no numbers.
    if (D.ISEGCNT < 0 || (KKPER == 1 && D.ISEGCNT == 0 && D.NSFRPAR == 0)) {
        if (KKPER == 1) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, "  ***  STREAM SEGMENTS MUST BE DEFINED FOR FIRST STRESS PERIOD; CODE STOPPING ***");
            // Other packages' files have been read since the count was.
            stop_input(IN);
        }
        // With neither parameters nor unsaturated flow there is nothing to set up again. With
        // unsaturated flow the routine goes on with newdata false, which skips the checks and the
        // spreading but still reaches the loop over the reaches.
        if (D.NSFRPAR == 0 && D.IUNSAT == 0) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD");
            return;
        }
        if (D.NSFRPAR != 0) {
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, " REUSING STREAM SEGMENT DATA FROM LAST STRESS PERIOD");
            const auto& P = *PARAMMODULE::g;
            // Clears the definition counts of the segments named by parameters still active from
            // the last period, or activating them again would look like a double definition. This
            // needs the old activation marks and so must run before PRESET.
            for (int ip = 1; ip <= P.NPVAL; ++ip) {
                if (P.PTYPE(ip).rfind("SFR", 0) != 0 || P.IPACTV(ip) <= 0) continue;
                for (int row = P.IPLIST(1, ip); row <= P.IPLIST(2, ip); ++row) D.NSEGDEF(D.SEGINT(3, row)) = 0;
            }
        }
        // Activated parameters can change the segments even when no segment data are read, so the
        // checks and the spreading have to run again.
        newdata = D.NSFRPAR != 0;
    } else if (KKPER > 1) {
        // Each period with new data counts its definitions from zero, so that a segment defined
        // once in each of two periods is not taken for one defined twice.
        for (int n = 1; n <= D.NSS; ++n) D.NSEGDEF(n) = 0;
    }
    if (D.ISEGCNT > 0 && (D.NSFRPAR != 0 || KKPER > 1)) SGWF2SFR7RDSEG(D.ISEGCNT, 1, IN, 1, KKPER);
    // Parameters are applied after the segment data have been read, so an activated parameter
    // replaces what was read for the same segment.
    if (D.NSFRPAR != 0) {
        PRESET("SFR");
        for (int n = 1; n <= D.NPARUSE; ++n) SGWF2SFR7PARMOV(IN);
    }
    if (newdata && (D.ISEGCNT > 0 || D.NSFRPAR != 0)) {
        // The checks come first because they correct the priorities and refuse segment numbers
        // beyond NSS. The listing follows the classification, so it shows corrected data.
        check_segments(D, IOUT, KKPER);
        classify(D, IOUT);
        if (D.IPRSEGIN <= 0) SGWF2SFR7PRSEG(D.NSS, 1, KKPER);
        reach_values(D, G);
        check_relations(D, IOUT);
    }
    // Runs after reach_values, whose streambed tops, bottoms and stages it replaces for the
    // diversions.
    if (D.IPRSEGIN == 2 || D.IPRSEGIN == -2) {
        std::vector<float> tops(static_cast<std::size_t>(D.NSS) + 1, 0.0f);
        // Row 13 is not changed by the conversion, so a period that reuses its data starts again
        // from the same depths.
        for (int s = 1; s <= D.NSS; ++s) tops[static_cast<std::size_t>(s)] = D.SEGREAL(13, s);
        diversion_streambeds(D, G, tops);
    }
    // 1 in the first period, 2 when ISSPER goes from nonzero to 0, and 0 otherwise. For ISSPER 1,
    // 0, 0 the periods get 1, 2 and 0, and the third leaves the unsaturated zone as it stands.
    const int uzmode = KKPER == 1 ? 1 : (G.ISSPER(KKPER) == 0 && G.ISSPER(KKPER - 1) != 0 ? 2 : 0);
    // Allocated once with a value of 1 for each reach; entry 0 lets reach numbers index it
    // directly. Since it is filled only when the size differs, its contents survive from period to
    // period.
    if (D.IUNSAT == 1 && D.NCOLWET.size() != static_cast<std::size_t>(D.NSTRM) + 1) {
        D.NCOLWET.assign(static_cast<std::size_t>(D.NSTRM) + 1, 1);
    }
    for (int i = 1; i <= D.NSTRM; ++i) {
        // Keeps the head of the reach's cell as it stands at the start of the period.
        D.RCHHOLD(i) = G.HNEW(D.RCHINT(3, i), D.RCHINT(2, i), D.RCHINT(1, i));
        if (D.IUNSAT != 1) continue;
        const int seg = D.RCHINT(4, i);
        // The geometry of an eight-point section is renewed in each period that gets here, before
        // the unsaturated setup of the same reach.
        if (D.SEGINT(1, seg) == 2) CHANNELAREA(D, seg, i);
        if (uzmode != 0) sfr_unsat_setup(D, G, i, uzmode, G.ISSPER(KKPER) != 0);
    }
    // The lakes' Newton iteration interpolates the outflow of their outlets.
    if (IUNITLAK > 0) GWF2SFR7LAKOUTFLW();
    if (KKPER == 1 && D.NTABFILE > 0) {
        for (int f = 1; f <= D.NTABFILE; ++f) {
            // Each record names the segment, the number of rows and the unit to read them from.
            // The rows are stored by segment, so a second table for the same segment overwrites
            // the first from row 1 on.
            read_list(IN, {&D.TABIDX(1, f), &D.TABIDX(2, f), &D.TABIDX(3, f)});
            const int s = D.TABIDX(1, f), nrow = D.TABIDX(2, f), unit = D.TABIDX(3, f);
            // The tables hold MXTABROW rows of the segments 1 to NSS.
            if (s < 1 || s > D.NSS || nrow < 0 || nrow > D.MXTABROW) {
                listing_out::line(IOUT, "");
                listing_out::line(IOUT, fmt("(' *** ERROR *** TABULAR INFLOW FILE',I4,': SEGMENT',I6,' (1 TO',I6,') OR ROWS',I8,"
                              "' (AT MOST',I8,') OUT OF RANGE')",
                              {f, s, D.NSS, nrow, D.MXTABROW}));
                stop_input(IN);
            }
            listing_out::line(IOUT, fmt("('TABULAR INFLOWS WERE READ FOR SEGMENT ',I6,'FROM FILE UNIT NUMBER ',I6)", {s, unit}));
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, std::string(10, ' ') + "TIMES" + std::string(20, ' ') + "INFLOWS");
            for (int j = 1; j <= nrow; ++j) {
                read_list(unit, {&D.TABTIME(j, s), &D.TABFLOW(j, s)});
                if (D.TABFLOW(j, s) < 0.0f) {
                    listing_out::line(IOUT, "A NEGATIVE VALUE FOR FLOW WAS SPECIFIED IN A SFR TABULAR INFLOW FILE. VALUE WILL BE "
                              "RESET TO ZERO");
                    D.TABFLOW(j, s) = 0.0f;
                }
                listing_out::line(IOUT, fmt("(5X,F20.10,1X,F20.10)", {D.TABTIME(j, s), D.TABFLOW(j, s)}));
            }
            // No step takes a segment's inflow from its table: a run that
            // read one must not look as if it had used it.
            std::string table = fio::unit_name(unit);
            // A unit without a file name is named by its number, so that the warning still says
            // where the values came from.
            if (table.empty()) table = "UNIT " + std::to_string(unit);
            listing_out::line(IOUT, "");
            listing_out::line(IOUT, fmt("(' *** WARNING *** THE TABULAR INFLOWS OF SEGMENT',I6,' READ FROM ',A,' ARE NOT APPLIED:')",
                          {s, table}));
            listing_out::line(IOUT, "     THE SEGMENT CARRIES THE INFLOW OF ITS SEGMENT DATA IN EVERY STRESS PERIOD");
            listing_out::line(IOUT, "");
        }
    }
    // Tests the lowest bit alone: a value of 3 enters this block, a value of 2 does not.
    if ((VPESTRUN & 1) != 0 && D.NSTRM > 0) {
        // The factors scale the conductivity as read or interpolated, so
        // that they do not compound from period to period.
        std::vector<float>& as_read = D.KREAD;
        if (newdata || as_read.size() != static_cast<std::size_t>(D.NSTRM)) {
            as_read.resize(static_cast<std::size_t>(D.NSTRM));
            for (int i = 1; i <= D.NSTRM; ++i) as_read[static_cast<std::size_t>(i - 1)] = D.RCHREAL(6, i);
        }
        // One column for each reach, with layer, row, column and conductivity. The cell numbers
        // are stored as floats because the array has a single type.
        vesk::Array<float, 2> list(4, D.NSTRM);
        for (int i = 1; i <= D.NSTRM; ++i) {
            list(1, i) = static_cast<float>(D.RCHINT(1, i));
            list(2, i) = static_cast<float>(D.RCHINT(2, i));
            list(3, i) = static_cast<float>(D.RCHINT(3, i));
            list(4, i) = as_read[static_cast<std::size_t>(i - 1)];
        }
        PEST1ALPHA_LIST("SF", D.NSTRM, list, 4, 1, 0, IOUT);
        // Takes back row 4 alone, the row whose number is passed to PEST1ALPHA_LIST. KREAD keeps
        // the unscaled values for the next period.
        for (int i = 1; i <= D.NSTRM; ++i) D.RCHREAL(6, i) = list(4, i);
    }
}
