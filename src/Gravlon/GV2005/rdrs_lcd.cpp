// Line-coded barrier input.
#include "rdrs_lcd.hpp"

#include "gwf2bnd_list.hpp"
#include "gwf2bas7zor.hpp"
#include "listing_out.hpp"

// Uses only IU and IOUT: the message goes to the listing first, then bnd::stop_reading gets the
// unit and the list's name. NBARIN, BARLIST and NBARCAP are not changed here.
void RDLCD(int& NBARIN, vesk::Array<float, 2>& BARLIST, int IBARFST, int NVAL, int& NBARCAP, int IU, int IOUT,
           const std::string& LABEL, int NCOL, int NROW, int NLAY) {
    (void)NBARIN;
    (void)BARLIST;
    (void)IBARFST;
    (void)NVAL;
    (void)NBARCAP;
    (void)LABEL;
    (void)NCOL;
    (void)NROW;
    (void)NLAY;
    listing_out::line(IOUT, " LINE-CODED BARRIERS ARE NOT AVAILABLE IN THIS BUILD");
    bnd::stop_reading(IOUT, IU, "BARRIER LIST");
}
