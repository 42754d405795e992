// State of the multi-signal and fluorescence-detected modes that model selection uses.
#pragma once

class CAllFluorophores;

extern bool bMultiWL_1, bMultiWL_2, bMultiWL_3;  // wavelength count switches
extern CAllFluorophores* pFLUOROPHORES;          // the one fluorophore set, created once

// Asks the number of wavelengths and the assignment of experiments to sets and wavelengths.
bool bUserSetNWLLinks();
// Both clear the chromophore-spectrum fit flags.
void StopMultiWLVariation();
void StopFloContiDiscVariation();
void InitializeMultiWLContiDiscArrays();
void InitializeMultiWLPlot();
void InitializeMonoChromFloContiDiscArrays();
void InitializeMonoChromFloPlot();
