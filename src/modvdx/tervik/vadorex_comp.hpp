#pragma once
// The unsaturated-zone model as a component of the coupled driver: one entry
// per step of the component convention, each a task of the model, and the
// Put and Get routines that move values between the model's coupling records
// and the driver's exchange arrays.
#include <string>

void VADOREX_INITCOMPONENT();
void VADOREX_INITSIMULATION(double TIME);
void VADOREX_INITTIMESTEP(double DT);
void VADOREX_PREPAREITER(int& ITER);
void VADOREX_PERFORMITER(int ITER);
void VADOREX_FINISHITER(int ITER, bool& LCONVERGED);
void VADOREX_FINISHTIMESTEP(double TIME);
void VADOREX_FINISHSIMULATION();
void VADOREX_SAVERESTORE(bool LSAVE, bool LRESTORE);
void VADOREX_PREPARETIMESTEP();
bool VADOREX_GETENDOFCURRENTTIMESTEP(double& TIME);
void VADOREX_SAVESTATE();
void VADOREX_RESTORESTATE();

bool VADOREX_PUTGRVTVKNUMBEROFIDS(int& N);
bool VADOREX_PUTGRVTVKIDS(int* IDS);
// HEADS per flow-model element (exchanged across processes first); the
// table flow model -> unsaturated zone with N targets.
bool VADOREX_GETHEADS(float* HEADS, int N, const int* MAP, const int* OFF, float NODATA);
bool VADOREX_PUTGRVTVKUNSATURATEDZONEFLUX(float* VALUES, float NODATA);
bool VADOREX_PUTSTORAGEFACTOR(float* VALUES, float NODATA);
bool VADOREX_PUTTVKKRVUNSATURATEDZONEFLUX(float* VALUES);
bool VADOREX_PUTGRVKRVNUMBEROFIDS(int& N);
bool VADOREX_PUTGRVKRVIDS(int* IDS);
bool VADOREX_PUTCUMSWSPRINKLINGDEMANDFLUXES(float* VALUES, float NODATA);
bool VADOREX_PUTCUMRUNONFLUXES(float* VALUES, float NODATA);
bool VADOREX_GETFRACTIONS(const float* FRACTIONS, int N, const int* MAP, const int* OFF, float NODATA);
