// What the hybrid model's species list, priors and plot need of the multi-signal and
// fluorescence-detected analyses, which build on this folder. Defined on their side
// (src/multisignal/mcdsignals.cpp), so that no header of theirs is reached from here.
#pragma once

// Largest number of signals; rows [1..MCDMAXSIGNALS] of the per-signal tables.
constexpr int MCDMAXSIGNALS = 3;

// How many signals (spectra or fluorophores) use continuous segment k (1..3), and the signal
// 1..3 that slot j (1..3) of segment k uses (the switched-on signals first).
int MCDSegmentSignalCount(int k);
int MCDSegmentSignalOrder(int k, int j);

// In the fluorescence mode: the stoichiometry, in active discrete species k (1..MCDnactivedisc,
// in the order of the active list), of the j-th fluorophore in use (0 where it carries none).
float MCDDiscreteSignalCount(int k, int j);

// Completes the species list of the current mode after the single-signal list is made: the
// extinction rows of the present discrete species (multi-wavelength mode); the short lists and
// every segment's block once per further fluorophore of the segment (fluorescence mode).
void MCDMakeSignalLists();
