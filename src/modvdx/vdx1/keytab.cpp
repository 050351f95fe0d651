/*
 * Holds the single key table, built on the first call.
 */
#include "keytab.hpp"

namespace vdx {

KEYTAB_T& keytab() {
    static KEYTAB_T s;
    return s;
}

}  // namespace vdx
