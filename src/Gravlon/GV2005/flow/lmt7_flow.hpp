#pragma once
// The flow terms of the layer-flow packages in the transport link file:
// saturated thickness, the flows across column, row and layer faces,
// storage and the constant-head cells' flows.
//
// Every writer reads the current grid (GLOBAL, GWFBASMODULE switched by the
// caller) and switches its own package's module data with IGRID.

void LMT7BCF7(int ILNKFM, int ILNKSS, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7LPF7(int ILNKFM, int ILNKSS, int ILNKUN, int KSTP, int KPER, int IGRID);
// INLVDA > 0: the units' turned anisotropy is on and gives the horizontal
// face flows.
void LMT7HUF7(int ILNKFM, int ILNKSS, int ILNKUN, int KSTP, int KPER, int INLVDA, int IGRID);

// The hydrogeologic units' storage rate of variable-head cell (J,I,K) over
// the step (TLED = 1/DELT), positive for water released: the primary
// capacity above the cell top and the specific yield of the units the water
// table crossed below it. Reads the current GLOBAL, GWFHUFMODULE and
// PARAMMODULE records; a convertible cell that needs specific yield and has
// none stops the run.
float LMT7HUFSTORAGE(int J, int I, int K, float TLED);
