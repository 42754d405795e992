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
// With `cancelled`, a Cancel at a number prompt leaves the questions with the counts and links
// as they were and raises *cancelled; without it a Cancel keeps the prompt's suggestion.
bool bUserSetNWLLinks(bool* cancelled = nullptr);
// Asks the links of the loaded velocity experiments, unless they are known, before the
// multi-wavelength mode is selected; false when the questions were cancelled (nothing changed).
bool AskNWLLinksForSelection();
// Both clear the chromophore-spectrum fit flags.
void StopMultiWLVariation();
void StopFloContiDiscVariation();
// askLinks false: the links were asked before the selection (AskNWLLinksForSelection).
void InitializeMultiWLContiDiscArrays(bool askLinks = true);
void InitializeMultiWLPlot();
void InitializeMonoChromFloContiDiscArrays();
void InitializeMonoChromFloPlot();
// Sets the number of fluorescence signals (gNMULTIWLVEL, nMultiWLParametersEntered) and assigns
// the fluorophores to the continuous segments.
void FloSetgNMULTIContiMwls(int nwls);
