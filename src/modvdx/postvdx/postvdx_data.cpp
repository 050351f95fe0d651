#include "postvdx_data.hpp"

namespace postvdx {

POSTVDXSWITCH_T& postvdxswitch() {
    static POSTVDXSWITCH_T s;
    return s;
}

PVDXSELECT_T& pvdxselect() {
    static PVDXSELECT_T s;
    return s;
}

POSTVDXVAR_T& postvdxvar() {
    static POSTVDXVAR_T s;
    return s;
}

PVDXDRIVER_T& pvdxdriver() {
    static PVDXDRIVER_T s;
    return s;
}

PVDXSTEP_T& pvdxstep() {
    static PVDXSTEP_T s;
    return s;
}

void POSTVDX_RESET() {
    postvdxswitch() = POSTVDXSWITCH_T{};
    pvdxselect() = PVDXSELECT_T{};
    postvdxvar() = POSTVDXVAR_T{};
    pvdxdriver() = PVDXDRIVER_T{};
    pvdxstep() = PVDXSTEP_T{};
}

}  // namespace postvdx
