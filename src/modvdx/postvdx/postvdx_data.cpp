/*
 * Overwrites the five shared state structures with default-constructed ones, dropping whatever
 * they held.
 */
#include "postvdx_data.hpp"

namespace postvdx {

void POSTVDX_RESET() {
    postvdxswitch() = POSTVDXSWITCH_T{};
    pvdxselect() = PVDXSELECT_T{};
    postvdxvar() = POSTVDXVAR_T{};
    pvdxdriver() = PVDXDRIVER_T{};
    pvdxstep() = PVDXSTEP_T{};
}

}  // namespace postvdx
