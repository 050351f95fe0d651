#pragma once
// The solute model as a part of the program: its connection to the
// post-processor's solute driver, and the salt exchange with the
// surface-water model in a coupled run.
#include <span>
#include <string>

namespace dekanto {

// Fills the post-processor's solute side with the solute model's routines.
void DEKANTO_CONNECT();
// Surface-water salt per id to the coupling records of the solute model
// (N records; record r takes the positions OFF(r-1)+1..OFF(r) of MAP, the
// last one deciding); a value equal to NODATA arrives as missing. False
// after a position below 1.
bool DEKANTO_GETSALT(std::span<const float> SALT, int N, std::span<const int> MAP, std::span<const int> OFF,
                     float NODATA);
// Salt loads of the records (kg) into VALUES; true also without records.
bool DEKANTO_PUTSALT(std::span<float> VALUES, float NODATA);

// Step entries of the solute model as a component of the coupled run: it
// runs inside the unsaturated-zone model, whose tasks these are.
void DEKANTO_INITCOMPONENT();
// The post-processing of the step and with it the column steps (task 41).
void DEKANTO_PERFORMITER();
// End of the surface-water step (task 42).
void DEKANTO_FINISHTIMESTEP(double TIME);
// Iteration 2 or more repeats the step from its start (task -1).
void DEKANTO_PREPAREITER(int ITER);
// River stages, seepage and river and drain fluxes of the flow model per
// coupling record of the unsaturated zone, by LABEL ("srivp", "qseep", ...);
// a value equal to NODATA arrives as missing (stages) or 0 (fluxes).
bool DEKANTO_GETSEEPAGERIVERDRAIN(std::span<const float> VALUES, int N, std::span<const int> MAP,
                                  std::span<const int> OFF, float NODATA, const std::string& LABEL);

}  // namespace dekanto
