#pragma once
// The solute model as a part of the program: its connection to the
// post-processor's solute driver, and the salt exchange with the
// surface-water model in a coupled run.
#include <span>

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

}  // namespace dekanto
