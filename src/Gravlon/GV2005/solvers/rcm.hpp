#pragma once
// Reverse Cuthill-McKee ordering of a sparse symmetric graph, one connected
// component after another, each started from a pseudo-peripheral node. The
// ordering narrows the profile of a matrix whose structure the graph is; the
// parallel Krylov solver uses it to renumber its matrix.
//
// Graph: nodes 1..NNODE; the neighbours of node i are IALIST(IAPTR(i)) to
// IALIST(IAPTR(i+1)-1). All IAPTR entries are positive and non-decreasing;
// the graph is taken as symmetric. Lists are visited in their stored order,
// which decides ties. Nothing is allocated: the caller gives all work arrays,
// and reached nodes are marked in IMASK and by the sign of IAPTR (restored
// before return).
//
// Spans are 0-based views of 1-based Fortran arrays: entry n of a node array
// is element n-1.
#include <span>

// Fills IPERM with the reverse Cuthill-McKee ordering of all nodes: entry k
// is the node that takes position k. IMASK needs NNODE entries (all 0 on
// return), IWORK NNODE+1 (work only). NADJ is the length of IALIST. Nothing
// is touched when NNODE is 0 or less.
void GENRCM(int NNODE, int NADJ, std::span<int> IAPTR, std::span<const int> IALIST, std::span<int> IPERM,
            std::span<int> IMASK, std::span<int> IWORK);

// The rooted level structure of the free nodes (IMASK not 0) reachable from
// ROOT: LS lists them level by level, level k occupies LS(XLS(k)) to
// LS(XLS(k+1)-1). IMASK is back to 1 for every node of LS on return.
void ROOTLS(int ROOT, std::span<const int> IAPTR, std::span<const int> IALIST, std::span<int> IMASK, int& NLVL,
            std::span<int> XLS, std::span<int> LS);

// Replaces ROOT by a pseudo-peripheral node of its component; LS and XLS
// hold the level structure of the last root tried.
void FNROOT(int& ROOT, std::span<const int> IAPTR, std::span<const int> IALIST, std::span<int> IMASK, int& NLVL,
            std::span<int> XLS, std::span<int> LS);

// The component of ROOT over the free nodes: its nodes in LS in the order a
// breadth-first sweep reaches them, CCSIZE their count, and DEG(node) the
// number of free neighbours of each.
void DEGREE(int ROOT, std::span<int> IAPTR, std::span<const int> IALIST, std::span<const int> IMASK,
            std::span<int> DEG, int& CCSIZE, std::span<int> LS);

// Numbers the component of ROOT in reverse Cuthill-McKee order into PERM;
// CCSIZE receives its size and every node of it is marked (IMASK 0).
void RCM(int ROOT, std::span<int> IAPTR, std::span<const int> IALIST, std::span<int> IMASK, std::span<int> PERM,
         int& CCSIZE, std::span<int> DEG);
