#pragma once
// Variable-density flow: the solver works on freshwater heads, each cell
// carries the density of its fluid (from a concentration field read every
// stress period), and every term of the cell equations is a mass rate. The
// package's data are in vdfmodule.hpp; these are its steps and the density
// forms of the layer flow packages.
#include <span>

#include "vdfmodule.hpp"

// Set-up: allocates the data and writes the banner and the equation of
// state; IN is the package's unit.
void VDF2AR(int IN, int IGRID);
// Cell-centre elevations and the starting heads, taken as heads in the
// cells' own fluid.
void VDF2IZ();
// Period input: one concentration array per layer, turned into densities;
// in period 1 the starting heads become freshwater heads.
void VDF2RPSS(int IPER, int IN, int IGRID);
// Density of cell (J,I,K) for the concentrations CONC, by species.
float CALCDENS(int J, int I, int K, std::span<const float> CONC);
// Own-fluid heads from the freshwater heads.
void VDF2HSALT();
// Buoyancy terms of every face on the right-hand side and the
// density-weighted conductances the solver receives (IBCF, ILPF, IHUF: the
// units of the flow packages, selecting whose layer types count).
void VDF2FM(int IBCF, int ILPF, int IHUF);
// Hands the density-weighted conductances to the solver in place of the
// plain ones (which the budgets read) and, called again after the solve,
// takes them back.
void VDF2SOLVERCOND();
void VDF2DA();

// Density forms of the layer flow packages.
void VDF2BCF7FM(int KITER, int KSTP, int KPER, int IGRID);
void VDF2LPF7FM(int KITER, int KSTP, int KPER, int IGRID);
void VDF2BCF7BDS(int KSTP, int KPER, int IGRID);
void VDF2BCF7BDCH(int KSTP, int KPER, int IGRID);
void VDF2BCF7BDADJ(int KSTP, int KPER, int IDIR, int IBDRET, int IC1, int IC2, int IR1, int IR2, int IL1, int IL2,
                   int IGRID);
void VDF2LPF7BDS(int KSTP, int KPER, int IGRID);
void VDF2LPF7BDCH(int KSTP, int KPER, int IGRID);
void VDF2LPF7BDADJ(int KSTP, int KPER, int IDIR, int IBDRET, int IC1, int IC2, int IR1, int IR2, int IL1, int IL2,
                   int IGRID);

// End-of-step output: own-fluid heads and drawdowns and the mass budget.
void VDF2BAS7OT(int KSTP, int KPER, int ICNVG, int IGRID, float& BUDPERC);
