// State of the fluorescence-detected multi-component mode: one excitation, the signals standing
// for the active fluorophores; every unknown species carries a count of each fluorophore.
#pragma once

class ZEZIWindow;

extern bool bMonoChromSimulationMode;  // the run makes synthetic scans instead of fitting
extern int MCDnSimSpecsFlo;            // unknowns of the decomposition
extern char MultiWLMessageFlo[200];
// The short species list: the distinct s and D of the hybrid model (discrete species, then the
// grid points of segments 1, 2, 3), [1..nMCDShortList]. In this mode the hybrid list
// (nMCDlist, MCDSlist, MCDDlist) is the long list of unknowns.
extern int nMCDShortList;
extern double* MCDShortSlist;
extern double* MCDShortDlist;

// Counts the active fluorophores and velocity experiments and sets the component counts;
// -1 (and the switches cleared) when the count is not 1..3 or there is no fluorophore set.
int GetNWLsFlo();
// Active discrete species + Σ components × grid points; stored in MCDnSimSpecsFlo.
int CalculateMCDnSimSpecsFlo();
// The hybrid lists, which in the fluorescence mode end with MakeFloLongList.
void MakeFloMCDLists();
// The single-signal list just made becomes the short list, and the hybrid list (nMCDlist,
// MCDSlist, MCDDlist) the long list of the unknowns in their order.
void MakeFloLongList();
// The order of the unknowns: short species of unknown u [1..n] (index 0 unused), with the
// component rank and segment (0 for a discrete species).
struct FloUnknown {
  int m = 0, rank = 0, seg = 0, point = 0;  // point: grid point (or active species number)
};
void FloUnknownOrder(FloUnknown* out, int n);
