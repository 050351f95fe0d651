#pragma once
// Coupling tables: two components are coupled wherever their ids are equal.
// A table from a source id list to a target id list holds, per target, the
// 1-based positions of the sources with the same id (OFFSETS[i-1] is the
// number of positions stored for targets 1 ... i together; MAP holds them
// target after target, ascending within a target).
#include <string>
#include <vector>

namespace DRIVER_MODULE {

// In the ascending LIST(1 ... N), from POSITION on, the run of entries equal
// to ID: FIRST and LAST are its first and last index and POSITION becomes
// LAST + 1; when there is none (or POSITION > N), FIRST = LAST = -1 and
// POSITION is unchanged.
void FINDID(const int* LIST, int N, int ID, int& POSITION, int& FIRST, int& LAST);

// Returns when 1 <= INDEX <= BOUND; otherwise writes "Program error: " with
// LABEL, INDEX and BOUND and stops the run with status 99.
void CHECKBOUND(int INDEX, int BOUND, const std::string& LABEL);

// Fills OFFSETS (NT entries, resized to at least NT) and MAP (CAPACITY
// entries, resized to at least CAPACITY) of the table from the NS source
// ids SIDS to the NT target ids TIDS. More pairs than CAPACITY stop the run.
void MAPIDS(std::vector<int>& MAP, int CAPACITY, std::vector<int>& OFFSETS, const int* TIDS, int NT, const int* SIDS,
            int NS);

}  // namespace DRIVER_MODULE
