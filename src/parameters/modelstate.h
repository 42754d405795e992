// Model and display flags of the global-parameter subsystem that the shell reads.
#pragma once

extern bool bShouldSaveGlobal;      // global parameters changed since they were saved
extern bool bNonidealSelfAssoc;     // hydrodynamic nonideality in self-association isotherms
extern bool bNonidealHeteroAssoc;   // ... in hetero-association isotherms
extern bool bDontRefreshScreen;     // set while the global-parameter dialog runs: paint nothing
extern bool bWithSSROutput;         // the next paint recomputes chi-square and draws result text
extern bool bVisualizeFreeComplex;  // visualisation curves of free and complex species shown
extern bool bIsoConcCorrectionUsed;  // isotherm concentration correction factors are used
extern bool bNonIdealMode;           // nonideal single-species mode: no v-bar question after a load
// Distribution and boundary model flags read by the paint.
extern bool bMixContiDisc, bGlobMixContiDisc, bMultiWLContiDisc, bFloMultiContiDisc, bVelBoundSlope;

// Initialises the global model parameters to their start values.
void InitializeParameter();
// The molar masses (D without M and s) and s-values of the species block at their start values:
// species 1 of 50 kg/mol (D 5) and 4 S, the others 0.
void InitialSpeciesValues();
