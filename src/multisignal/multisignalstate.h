// State of the multi-signal and fluorescence-detected modes that model selection uses.
#pragma once

class CAllFluorophores;

extern bool bMultiWL_1, bMultiWL_2, bMultiWL_3;  // wavelength count switches
extern CAllFluorophores* pFLUOROPHORES;          // the one fluorophore set, created once
// Extinction of chromophore c at signal w, [1..3][1..3], and whether each entry floats.
extern float MultiWLChromoExt[4][4];
extern bool bFitChromo1WL1, bFitChromo1WL2, bFitChromo1WL3, bFitChromo2WL1, bFitChromo2WL2, bFitChromo2WL3,
    bFitChromo3WL1, bFitChromo3WL2, bFitChromo3WL3;

// Asks the number of wavelengths and the assignment of experiments to sets and wavelengths.
bool bUserSetNWLLinks();
// Both clear the chromophore-spectrum fit flags.
void StopMultiWLVariation();
void StopFloContiDiscVariation();
void InitializeMultiWLContiDiscArrays();
void InitializeMultiWLPlot();
void InitializeMonoChromFloContiDiscArrays();
void InitializeMonoChromFloPlot();
// Sets the number of fluorescence signals (gNMULTIWLVEL, nMultiWLParametersEntered) and assigns
// the fluorophores to the continuous segments.
void FloSetgNMULTIContiMwls(int nwls);
