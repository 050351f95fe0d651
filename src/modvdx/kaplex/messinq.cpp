#include "kaplex.hpp"

// No routine of the program changes the switches: messages go to the
// console, and the library keeps no log of its own (the data-file
// initialisation names the log of its parse).
void MESSINQ(bool& TOSCR, bool& TOLOG, int& IUNLOG) {
    TOSCR = true;
    TOLOG = false;
    IUNLOG = 0;
}
