#pragma once
// What a layer-flow package shows the transport link file of itself, for
// the link file's writer of the flow terms (lmt7_layer_flow.hpp). Each makes
// its own package's module data of IGRID current; the view reads the current
// grid (GLOBAL, GWFBASMODULE switched by the caller) when the terms are
// written, in the same step.
#include "lmt7_layer_flow.hpp"

lmt7::LayerFlow LMT7BCF7(int IGRID);
lmt7::LayerFlow LMT7LPF7(int IGRID);
// INLVDA > 0: the units' turned anisotropy is on and gives the horizontal
// face flows.
lmt7::LayerFlow LMT7HUF7(int INLVDA, int IGRID);

// The hydrogeologic units' storage rate of variable-head cell (J,I,K) over
// the step (TLED = 1/DELT), positive for water released: the primary
// capacity above the cell top and the specific yield of the units the water
// table crossed below it. Reads the current GLOBAL, GWFHUFMODULE and
// PARAMMODULE records; a convertible cell that needs specific yield and has
// none stops the run.
float LMT7HUFSTORAGE(int J, int I, int K, float TLED);
