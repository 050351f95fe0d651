// Entry lines of the module and package blocks of a run file, and where each
// taken line is stored in the writers' records.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "rf2gv_internal.hpp"
#include "rf2gv_entry.hpp"
#include "fio_format.hpp"
#include "rf2gv_zor.hpp"
#include "rf2gv_zor_conv.hpp"
#include "vesk_utl_msg.hpp"
#include "vesk_utl_path.hpp"
#include "vesk_utl_str.hpp"
#include "vesk_utl_units.hpp"

namespace ZOR_RF2GV {

namespace RF = RF2GV_MODULE;

namespace {

using rf2gv_detail::trim;

using rf2gv_detail::master;

// Short text of a number for the echo lines only. The records keep the full double, so rounding
// here does not reach the stored data.
std::string g(double v) { return trim(VESK_UTL::VESK_UTL_DTOS(v, "G", 4)); }

// The three layouts of the numbers in front of the value: Full is layer, factor, addition; NoLayer
// is factor, addition; LayerOnly is just the layer.
enum class Form { Full, NoLayer, LayerOnly };

// Module and package numbers both start at 1 and overlap, so J means nothing without IKIND; each
// test here needs both.
Form form_of(int IKIND, int J) {
    if (IKIND == 0 && (J == GRS || J == PWT)) return Form::NoLayer;
    if (IKIND == 1 && J == VSG) return Form::LayerOnly;
    return Form::Full;
}

// Splits one entry line into its leading numbers and its value word, then tests and echoes it. The
// line is taken by value because the text is rewritten first. Errors stop through RFERROR, which
// does not return, so a caller that gets control back has a filled entry.
void parse(std::string line, Form form, int IKIND, int J, Entry& e) {
    Settings& s = S();
    VESK_UTL::VESK_UTL_STRING(line);
    // The callers use one Entry for a whole block, so it is cleared here; otherwise a short line
    // would keep numbers from the line before.
    e = Entry{};
    int ios = 0;
    switch (form) {
        case Form::Full:
            ios = fio::read_list(line, {&e.ILAY, &e.FCT, &e.IMP});
            break;
        case Form::NoLayer:
            ios = fio::read_list(line, {&e.FCT, &e.IMP});
            // A line without a layer counts as layer 1, which lets it pass the layer tests below
            // and the test in gate.
            e.ILAY = 1;
            break;
        case Form::LayerOnly:
            ios = fio::read_list(line, {&e.ILAY});
            // Factor 1 and addition 0 leave the value as written, so the common sum CNST * FCT +
            // IMP still holds for these lines.
            e.FCT = 1.0;
            e.IMP = 0.0;
            break;
    }
    if (ios != 0) {
        // The count is that of the numbers before the value: 3, 2 or 1 by form. If this call finds
        // nothing to refuse, the general message after it still stops the run.
        refuse_leading_items(line, form == Form::Full ? 3 : form == Form::NoLayer ? 2 : 1, form != Form::NoLayer,
                             IKIND, J);
        RFERROR("Expected to read more on line: [" + trim(line) + "]");
    }
    // Only layers above MXNLAY are an error. With NLAY 3 and MXNLAY 10, layer 5 is read and then
    // left out by gate, while layer 11 stops the run.
    if (e.ILAY > s.MXNLAY) {
        RFERROR("Error reading ILAY=" + std::to_string(e.ILAY) + " that is larger than MXNLAY (" +
                std::to_string(s.MXNLAY) + ")");
    }
    e.WORD = VESK_UTL::VESK_UTL_GETFNAME(line);
    Row& r = IKIND == 0 ? s.mdl(J) : s.pck(J);
    // IOS is 0 when the word is a number and 1 when it names a file. The word 2.5 gives 0 with
    // CNST 2.5; head.vgf gives 1. The later steps choose between constant and file by this field
    // alone.
    e.IOS = is_constant_word(e.WORD, e.CNST) ? 0 : 1;
    if (e.IOS != 0) e.CNST = 0.0;
    // Lines of an inactive row are still split, and a broken one still stops the run above, but
    // they get no value tests and no echo.
    if (r.ACT == 0) return;
    // The leading items of a line one item short read the value as the
    // addition, and the value from the item before: refused, as is a value
    // that cannot be what the line gives.
    check_entry(line, form == Form::Full ? 4 : form == Form::NoLayer ? 3 : 2, form != Form::LayerOnly, IKIND, J, e);
    bool echo = false;
    if (IKIND == 0) {
        echo = (e.ILAY >= 1 && e.ILAY <= s.NLAY) || (J == HFB && e.ILAY == 0);
        // A vertical resistance or vertical conductivity belongs between a layer and the one below
        // it, so the bottom layer has none to report. This only decides what is printed; gate
        // decides what is stored.
        if ((J == VCW || J == KVV) && e.ILAY == s.NLAY) echo = false;
    } else {
        echo = e.ILAY >= -1 && e.ILAY <= s.NLAY;
    }
    const std::string where = "\t* Modellayer: " + std::to_string(e.ILAY) + "; Mult. Factor: " + g(e.FCT) +
                              "; Addition: " + g(e.IMP);
    if (e.IOS == 0) {
        if (echo) {
            master("Read Constant Value " + g(e.CNST));
            master(where);
            // For a constant of 2, a factor of 1.5 and an addition of 0.5 this prints 3.5. The
            // product is only shown: store keeps the three numbers apart.
            master("\tConstant Value becomes " + g(e.CNST * e.FCT + e.IMP));
        }
    } else {
        // Only a file name is rewritten. A constant keeps its word as typed, and refuse_negative
        // and the vcw test quote that word in their messages.
        e.WORD = trim(e.WORD);
        VESK_UTL::VESK_UTL_FILENAME(e.WORD);
        if (echo) {
            master("Assigned " + trim(e.WORD));
            master(where);
        }
    }
    if (IKIND == 0) {
        // Both conductivity tests run on each line of an active module, whatever module it belongs
        // to, so the run stops at the first such line and not only at the khv or kvv block.
        if (s.mact(KHV) && (!s.mact(TOP) || !s.mact(BOT))) RFERROR("Horizontal K value needs usage TOP and BOT!");
        if (s.mact(KVV) && (!s.mact(TOP) || !s.mact(BOT))) RFERROR("Vertical K value needs usage TOP and BOT!");
        // Horizontal barriers are the one module that may give layer 0. For the others the layer
        // becomes an index in store_module, so 0 or less must stop here.
        if (e.ILAY <= 0 && J != HFB) RFERROR(trim(r.NAME) + " ilay less or equal zero!");
    } else if (e.ILAY <= 0) {
        // Recharge refuses layer 0 outright. The other packages may use it when both TOP and BOT
        // are active, since the layer is then worked out from those surfaces.
        if (J == RCH && e.ILAY == 0)
            RFERROR("Modellayer number equal to zero for " + trim(s.pck(RCH).NAME) + " package!");
        if (e.ILAY == 0 && !(s.mact(TOP) && s.mact(BOT)))
            RFERROR("Usage of modellayers equal to zero only sustained in combination with both TOP and BOT!");
    }
    if (e.ILAY < 0) master("\t# Will be assigned to first active model layer");
    if (e.ILAY == 0) master("\t# Layer will be computed by TOP and BOT data");
}

// Fills one array record from a parsed line (with the line's status) or as
// a constant (without).
void store(RF::ARRREAD& a, const Entry& e, int itype, int iup, int idown, bool with_status = true) {
    a.FCT = e.FCT;
    a.IMP = e.IMP;
    // KEYW tells which field holds the value: FNAME after open/close, CNST after constant. The
    // field not used keeps what it had, so read KEYW first. LINE keeps the run file's line for a
    // file name and 0 for a constant.
    if (with_status && e.IOS != 0) {
        a.KEYW = "open/close";
        a.FNAME = trim(e.WORD);
        a.LINE = S().LINENO;
    } else {
        a.KEYW = "constant";
        a.CNST = e.CNST;
        a.LINE = 0;
    }
    a.ILAY = e.ILAY;
    a.ITYPE = itype;
    a.IUPSCL = iup;
    a.IDWNSCL = idown;
}

// Layers count from 1 and the vector from 0. There is no range test here, so ilay must already lie
// between 1 and the vector's size, as gate or the caller's own test ensures.
RF::ARRREAD& layer(std::vector<RF::ARRREAD>& v, int ilay) { return v[static_cast<std::size_t>(ilay - 1)]; }

// Decides whether a parsed line is stored; a refused line is read and passed over without a
// message. With NLAY 3, vcw and kvv keep layers 1 and 2, hfb keeps 0 to 3, and the other modules
// keep 1 to 3.
bool gate(int IKIND, int J, int ilay) {
    const int nlay = S().NLAY;
    if (IKIND == 0) {
        if (J == HFB) return ilay >= 0 && ilay <= nlay;
        if (J == VCW || J == KVV) return ilay >= 1 && ilay <= nlay - 1;
        return ilay >= 1 && ilay <= nlay;
    }
    // Evapotranspiration and recharge let negative layers through because store_package turns them
    // into an option with layer 1. Layer 0 is left out for both.
    if (J == EVT || J == RCH) return ilay <= nlay && ilay != 0;
    return ilay >= 0 && ilay <= nlay;
}

// Finds system number no, counted from 1, and makes it when needed. Each topic of a package asks
// for the same numbers again, so its arrays come together in one system. Use the reference before
// the next call, because a resize can move the systems.
RF::PCKSYS& system_at(RF::PCKPER& p, int no, std::size_t narr, const std::string& key) {
    if (no > RF::kMaxSystems) {
        RFERROR("More than " + std::to_string(RF::kMaxSystems) + " systems of package " + key + " in stress period " +
                std::to_string(S().KPER));
    }
    // The list only grows here. Cutting it to the number asked for would drop systems stored by an
    // earlier topic or by the package that shares the period.
    if (static_cast<int>(p.SYS.size()) < no) p.SYS.resize(static_cast<std::size_t>(no));
    RF::PCKSYS& sys = p.SYS[static_cast<std::size_t>(no - 1)];
    if (sys.ARR.size() < narr) sys.ARR.resize(narr);
    return sys;
}

// A storage coefficient, transmissivity or conductivity is never below 0:
// a negative constant makes a model whose storage gives water as heads rise
// or whose flow runs uphill, and the solver meets it as a run that does not
// converge. (A raster's cells are checked where the flow model reads them.)
void refuse_negative(int J, const Entry& e) {
    if (e.IOS != 0) return;
    // The test is on the final value, not on the constant as typed: 5 with factor 1 and addition
    // -6 gives -1 and is refused, while -2 with factor -1 gives 2 and passes.
    const double v = e.CNST * e.FCT + e.IMP;
    // Written as a test for what is accepted, so that a NaN, which compares false with everything,
    // is refused too.
    if (v >= 0.0) return;
    Row& r = S().mdl(J);
    RFERROR("ERROR the value \"" + trim(e.WORD) + "\" of the entry for layer " + std::to_string(e.ILAY) +
            " of module " + trim(r.NAME) + " (" + trim(r.KEY) + ") gives " + run_file_number(v) + ": it must not be negative");
}

// Puts one kept line into the record of its module. The layer must have passed gate, because most
// cases index by it. The topic picks the array where a module has several, and iline matters only
// to scr.
void store_module(int J, int topic, int iline, const Entry& e) {
    Settings& s = S();
    RF::Module& m = RF::M();
    if (J == STO || J == KDW || J == KHV || J == KVV || J == VCW) refuse_negative(J, e);
    switch (J) {
        case BND:
            store(layer(m.BAS.IBOUND, e.ILAY), e, 2, 1, 0);
            break;
        case SHD:
            store(layer(m.BAS.STRT, e.ILAY), e, 1, 2, 1);
            break;
        case KDW:
            store(layer(m.BCF.KDW, e.ILAY), e, 1, 3, 1);
            break;
        case VCW:
            // The layer-flow file takes the reciprocal of the resistance: a
            // constant of 0, or one too small to invert, has none (a raster's
            // cells are checked where the flow model reads them).
            if (e.IOS == 0 && std::fabs(e.CNST * e.FCT + e.IMP) < 1.0 / std::numeric_limits<float>::max()) {
                RFERROR("A vertical resistance (vcw) of " + trim(e.WORD) +
                        " d has no leakance: give a resistance larger than 0");
            }
            store(layer(m.BCF.VCW, e.ILAY), e, 1, 6, 1);
            break;
        case STO:
            store(layer(m.BCF.STO, e.ILAY), e, 1, 2, 1);
            break;
        case PWT: {
            const int up = topic == 1 ? 7 : topic == 6 ? 6 : 2;
            // These arrays are chosen by topic, one for each of the six, and not by layer; the
            // layer 1 that parse filled in is not used as an index.
            store(m.PWT[static_cast<std::size_t>(topic - 1)], e, 1, up, topic == 1 ? 0 : 1);
            break;
        }
        case ANI:
            if (topic == 1) store(layer(m.ANIFCT, e.ILAY), e, 1, 2, 1);
            if (topic == 2) store(layer(m.ANIANG, e.ILAY), e, 1, 7, 0);
            break;
        case HFB:
            // Barriers are not tied to a stress period, so the line is added to each period in
            // PER. NLCD is both the number of barriers and the position of the newest one, and the
            // limit is tested before it is raised.
            for (RF::PCKPER& p : m.HFB.PER) {
                p.LREUSE = false;
                if (p.NLCD >= RF::kMaxSystems) {
                    RFERROR("More than " + std::to_string(RF::kMaxSystems) + " barrier lines (hfb)");
                }
                ++p.NLCD;
                if (static_cast<int>(p.LCD.size()) < p.NLCD) p.LCD.resize(static_cast<std::size_t>(p.NLCD));
                RF::PCKSYS& l = p.LCD[static_cast<std::size_t>(p.NLCD - 1)];
                l.ILAY = e.ILAY;
                // The barrier's value is the line's factor times its
                // addition: 1,1.0,0.25 is a barrier of 0.25 and 1,1.0,0.0 a
                // closed one.
                l.RVAL = static_cast<float>(e.FCT * e.IMP);
                if (l.ARR.empty()) l.ARR.resize(1);
                l.ARR[0].FNAME = trim(e.WORD);
            }
            break;
        case TOP:
            store(layer(m.DIS.TOP, e.ILAY), e, 1, 2, 1);
            m.DIS.LTOP = true;
            break;
        case BOT:
            store(layer(m.DIS.BOT, e.ILAY), e, 1, 2, 1);
            m.DIS.LBOT = true;
            break;
        case CON:
            store(layer(m.CONREC, e.ILAY), e, 1, 2, 1);
            break;
        case KHV:
            store(layer(m.BCF.KHV, e.ILAY), e, 1, 3, 1);
            // Any of khv, kvv and kva switches LLPF on, while kdw and vcw leave it alone.
            m.BCF.LLPF = true;
            break;
        case KVV:
            store(layer(m.BCF.KVV, e.ILAY), e, 1, 3, 1);
            m.BCF.LLPF = true;
            break;
        case KVA:
            store(layer(m.BCF.KVA, e.ILAY), e, 1, 2, 1);
            m.BCF.LLPF = true;
            break;
        case SFT:
            // Both stream flow records live with the rivers and hold one value each, without a
            // layer index. RF2GV_READ1MAIN therefore reads one line for each topic.
            store(topic == 1 ? m.RIV.SFTTHK : m.RIV.SFTPERM, e, 1, 2, 1);
            m.RIV.LSFT = true;
            break;
        case SCR:
            if (topic <= 6) {
                // Indexed by topic and then by line, so the second line of topic 3 goes to [2][1].
                // The second index needs the system count that RF2GV_READ1MAIN sets before it
                // allocates.
                RF::ARRREAD& a = m.SCR.SCRSYS[static_cast<std::size_t>(topic - 1)][static_cast<std::size_t>(iline - 1)];
                store(a, e, 1, topic == 6 ? 7 : 2, 1);
            }
            break;
        default:
            break;  // IBS, CPP, SSC: read and tested only
    }
    (void)s;
}

// Sets the reuse mark of a package for this period before its lines are read. A negative count
// brings no lines, so for such a block this is the only change made.
void prepare_period(int J) {
    Settings& s = S();
    RF::Module& m = RF::M();
    const auto k = static_cast<std::size_t>(s.KPER - 1);
    const bool reuse = s.NLINES < 0;
    switch (J) {
        case WEL:
            m.WEL.PER[k].LREUSE = reuse;
            break;
        case GHB:
            m.GHB.PER[k].LREUSE = reuse;
            break;
        case CHD:
            m.CHD.PER[k].LREUSE = reuse;
            break;
        case EVT:
            m.EVT.PER[k].LREUSE = reuse;
            break;
        case RCH:
            m.RCH.PER[k].LREUSE = reuse;
            break;
        default: {
            // Rivers and segment rivers share one period record, as do drains and overland flow.
            // Reuse is a property of the record, so the two packages must agree on it in whichever
            // order their blocks come.
            RF::PCKPER& p = (J == RIV || J == VSG) ? m.RIV.PER[k] : m.DRN.PER[k];
            bool& own = J == RIV ? p.RIVGIVEN : J == VSG ? p.SEGGIVEN : J == DRN ? p.DRNGIVEN : p.OLFGIVEN;
            const bool partner = J == RIV ? p.SEGGIVEN : J == VSG ? p.RIVGIVEN : J == DRN ? p.OLFGIVEN : p.DRNGIVEN;
            // A count of 0 also marks the package as given: it states that there are no systems,
            // which is not the same as repeating the previous period.
            if (!reuse) own = true;
            // If rivers gave 5 lines and segments then give -1, neither branch runs and LREUSE
            // stays false, so the rivers are kept. Setting it to true there would discard them in
            // favour of the period before.
            if (!partner) {
                p.LREUSE = reuse;
            } else if (!reuse) {
                p.LREUSE = false;
            }
        }
    }
}

void store_package(int J, int topic, int iline, int taken, int base, const Entry& in) {
    Settings& s = S();
    RF::Module& m = RF::M();
    // Worked on as a copy, because some packages change the layer, factor or addition before
    // storing and the caller keeps its entry.
    Entry e = in;
    const auto k = static_cast<std::size_t>(s.KPER - 1);
    const int isys = s.IPERSUB == 1 ? 1 : iline;
    const std::string& key = s.pck(J).KEY;
    switch (J) {
        case WEL:
        case GHB:
        case CHD: {
            RF::LISTREC& r = J == WEL ? m.WEL : J == GHB ? m.GHB : m.CHD;
            RF::PCKPER& p = r.PER[k];
            p.LREUSE = false;
            RF::PCKSYS& sys = system_at(p, taken, J == WEL ? 1 : 3, key);
            // These three lists belong to one package each, so the count starts from 0 and needs
            // no base.
            p.NSYS = taken;
            sys.ILAY = e.ILAY;
            sys.ISYS = isys;
            if (J == WEL) {
                // Well rates are not upscaled: the flow model can take them
                // from a point file or a constant, and a raster would stop it
                // only after the whole run file was translated.
                if (e.IOS != 0 && VESK_UTL::VESK_UTL_HAS_EXT(trim(e.WORD), "vgf")) {
                    RFERROR("A well entry cannot take its rates from a raster: " + trim(e.WORD) +
                            " (give a point file (vpf) or a constant)");
                }
                store(sys.ARR[0], e, 1, -1, -1);
            }
            if (J == GHB) store(sys.ARR[static_cast<std::size_t>(topic - 1)], e, 1, topic == 1 ? 5 : 2, 0);
            if (J == CHD) {
                // The line gives a single head, which fills both arrays of the system.
                store(sys.ARR[0], e, 1, 2, 1);
                store(sys.ARR[1], e, 1, 2, 1);
            }
            break;
        }
        case RIV:
        case VSG:
        case DRN:
        case OLF: {
            const bool river = J == RIV || J == VSG;
            RF::PCKPER& p = river ? m.RIV.PER[k] : m.DRN.PER[k];
            p.LREUSE = false;
            // Numbering goes on after the systems the sharing package has already stored. With a
            // base of 4, the second segment line becomes system 6.
            RF::PCKSYS& sys = system_at(p, base + taken, river ? 5 : 3, key);
            sys.ILAY = e.ILAY;
            // The minus sign keeps segment and overland flow subsystems apart from the river and
            // drain subsystems with the same number in the shared list.
            sys.ISYS = (J == VSG || J == OLF) ? -isys : isys;
            if (J == RIV) {
                p.RIVGIVEN = true;
                sys.FROMRIV = true;
                store(sys.ARR[static_cast<std::size_t>(topic - 1)], e, 1, topic == 1 ? 5 : 2, 0);
            } else if (J == VSG) {
                p.SEGGIVEN = true;
                sys.FROMSEG = true;
                e.FCT = 1.0;
                e.IMP = 0.0;
                store(sys.ARR[0], e, 1, -1, -1);
            } else if (J == DRN) {
                p.DRNGIVEN = true;
                sys.FROMDRN = true;
                store(sys.ARR[static_cast<std::size_t>(topic - 1)], e, 1, topic == 1 ? 5 : 2, 0);
            } else {
                p.OLFGIVEN = true;
                sys.FROMOLF = true;
                store(sys.ARR[1], e, 1, 2, 1);
                // The conductance of overland flow is the cell area times the
                // line's factor (a conductance per square metre).
                Entry area = e;
                area.CNST = s.CSIZE * s.CSIZE;
                area.IMP = 0.0;
                // The entry may still carry the status of a file name, so the status is ignored
                // here and the area is stored as a constant. With a cell size of 25 and a factor
                // of 0.1 the conductance is 625 * 0.1 = 62.5.
                store(sys.ARR[0], area, 1, -1, -1, false);
            }
            // The flag is needed once for each system: drains set it with their second topic,
            // overland flow with its only one.
            const bool check_flag = (J == DRN && topic == 2) || J == OLF;
            if (check_flag && s.ICONCHK == 1) {
                // The drain-check flag is a switch: exactly 1, whatever the
                // line's factor and addition.
                Entry flag;
                flag.CNST = 1.0;
                flag.ILAY = e.ILAY;
                store(sys.ARR[2], flag, 1, 7, 0, false);
            }
            break;
        }
        case EVT: {
            RF::EVTPERREC& p = m.EVT.PER[k];
            if (e.ILAY < 0) {
                // The option holds for the whole package, not for this period alone. Layer 1 then
                // stands in for the negative number in the stored record.
                m.EVT.NEVTOP = 3;
                e.ILAY = 1;
            }
            p.LREUSE = false;
            p.INSW = {1, 1, 1};
            if (topic == 1) {
                store(p.RATE, e, 1, 11, 1);
                // Rates are given in millimetres per day.
                p.RATE.FCT *= 0.001;
                p.RATE.IMP *= 0.001;
            } else if (topic == 2) {
                store(p.SURF, e, 1, 2, 0);
            } else {
                store(p.EXDP, e, 1, 2, 0);
            }
            break;
        }
        case RCH: {
            RF::RCHPERREC& p = m.RCH.PER[k];
            if (e.ILAY < 0) {
                m.RCH.NRCHOP = 3;
                e.ILAY = 1;
            }
            p.LREUSE = false;
            // Each kept line takes the next array of the period. The limit is tested before the
            // count is used as an index, since RECH is not enlarged here.
            p.NRCHARR += 1;
            if (p.NRCHARR > RF::kMaxRechargeArrays) RFERROR("Error, increase mxrech");
            RF::ARRREAD& a = p.RECH[static_cast<std::size_t>(p.NRCHARR - 1)];
            store(a, e, 1, 11, 1);
            a.FCT *= 0.001;
            a.IMP *= 0.001;
            break;
        }
        default:
            break;
    }
}

// Returns true or not at all, because RFERROR ends the run. That is why the callers ignore the
// result.
bool read_entry(std::string& line, int IKIND, int J) {
    if (READLINE(line)) return true;
    master("Error reading " + trim(line));
    RFERROR(std::string(IKIND == 0 ? "Busy processing module: " : "Busy processing package: ") +
            (IKIND == 0 ? S().mdl(J).KEY : S().pck(J).KEY));
}

}  // namespace

bool is_constant_word(const std::string& word, double& value) {
    std::string t = trim(word);
    if (t.empty()) return false;
    // Fortran writes double exponents with a D, which strtod does not know: 1.5D-3 becomes 1.5E-3.
    // The change is made on a copy, so a file name keeps its letters.
    for (char& c : t) {
        if (c == 'd' || c == 'D') c = 'E';
    }
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The whole word must be the number: "12/kd.vgf" names a file.
    if (end == t.c_str() || *end != '\0') return false;
    // Written only on success; after a false result the caller's value is what it was before.
    value = v;
    return true;
}

void RF2GV_READ_VGF(std::string line, int IKIND, int JMODPCK, Entry& e) {
    parse(std::move(line), form_of(IKIND, JMODPCK), IKIND, JMODPCK, e);
}

// Reads all lines of one block. The block finder must have set NLINES, and KPER must be the
// current period for a package. Lines come topic by topic, and each goes through parse, gate and
// one of the two store methods.
void RF2GV_READ1MAIN(int J, int IKIND) {
    Settings& s = S();
    RF::Module& m = RF::M();
    Row& r = IKIND == 0 ? s.mdl(J) : s.pck(J);
    // An inactive block leaves its lines unread; the block finder passes over them because they
    // carry no key in brackets.
    if (r.ACT == 0) return;
    const int ntopics = r.NTOPICS;
    if (IKIND == 1) prepare_period(J);
    std::string line;
    Entry e;
    if (IKIND == 0 && J == SCR) {
        // The system count must be set before ALLOCSCR, and a negative count is taken as 0. Three
        // lines for the whole package come before the lines of the systems.
        m.SCR.NSCRSYS = std::max(s.NLINES, 0);
        RF::ALLOCSCR(1);
        for (int i = 0; i < 3; ++i) {
            read_entry(line, IKIND, J);
            parse(line, Form::NoLayer, IKIND, J, e);
            store(m.SCR.SCRGLB[static_cast<std::size_t>(i)], e, 1, 2, 1);
        }
    }
    if (IKIND == 0 && J == SFT) s.NLINES = 1;
    int base = 0;
    if (IKIND == 1 && (J == RIV || J == VSG || J == DRN || J == OLF)) {
        const auto k = static_cast<std::size_t>(s.KPER - 1);
        // Taken once before the loop and kept, so that all topics of this package start at the
        // same system.
        base = (J == RIV || J == VSG) ? m.RIV.PER[k].NSYS : m.DRN.PER[k].NSYS;
    }
    int most = 0;
    ModuleLayers layers;
    for (int topic = 1; topic <= ntopics && s.NLINES > 0; ++topic) {
        int taken = 0;
        for (int iline = 1; iline <= s.NLINES; ++iline) {
            read_entry(line, IKIND, J);
            RF2GV_READ_VGF(line, IKIND, J, e);
            if (!gate(IKIND, J, e.ILAY)) continue;
            if (IKIND == 1) {
                ++taken;
                store_package(J, topic, iline, taken, base, e);
            } else if (!(J == SCR && topic == 7)) {
                layers.take(J, topic, e.ILAY, s.LINENO);
                store_module(J, topic, iline, e);
            }
        }
        most = std::max(most, taken);
    }
    if (IKIND == 1 && s.NLINES > 0 && (J == RIV || J == VSG || J == DRN || J == OLF)) {
        const auto k = static_cast<std::size_t>(s.KPER - 1);
        RF::PCKPER& p = (J == RIV || J == VSG) ? m.RIV.PER[k] : m.DRN.PER[k];
        // Raised only after all topics are read; doing it inside the loop would not change base,
        // but the count is known only from the fullest topic. Two rivers followed by three
        // segments give 5.
        p.NSYS = base + most;
    }
    if (IKIND == 0 && J == SCR) {
        // One line for each model layer closes the block, whatever the number of systems. The
        // layer on the line decides its place, so the lines may come in any order.
        for (int i = 0; i < s.NLAY; ++i) {
            read_entry(line, IKIND, J);
            parse(line, Form::Full, IKIND, J, e);
            if (e.ILAY >= 1 && e.ILAY <= s.NLAY) store(layer(m.SCR.SCRLAY, e.ILAY), e, 1, 2, 1);
        }
    }
}

}  // namespace ZOR_RF2GV
