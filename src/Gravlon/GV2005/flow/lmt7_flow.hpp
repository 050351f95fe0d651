#pragma once
// The flow terms of the layer-flow packages in the transport link file:
// saturated thickness, the flows across column, row and layer faces,
// storage and the constant-head cells' flows.

void LMT7BCF7(int ILNKFM, int ILNKSS, int ILNKUN, int KSTP, int KPER, int IGRID);
void LMT7LPF7(int ILNKFM, int ILNKSS, int ILNKUN, int KSTP, int KPER, int IGRID);
