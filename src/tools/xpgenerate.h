// Settings of the synthetic experiment generator that the shell reads.
#pragma once

class ZEZIWindow;
class CExperiment;

extern bool bXPSimStandardParams;  // generate with standard parameters (menu 1019)

// The template experiment of a generator run from the isotherm explorer (null when none).
extern CExperiment* pSIMParameterTemplateXP;
// Removes and deletes that template experiment.
void FinishWithoutSimulations(ZEZIWindow* pTWindow);

// ---- the generator's services that the explorers call ----
// The ITC plan shared by the explorers and the generator (molar, µl).
extern int SimITCtype;              // 0; 1 A into B, 2 B into A, … 13 AB into C
extern float SimITCtotinjfraction;  // 0.25: total injected volume per cell volume
extern float SimITCsyringconc, SimITCcellconc, SimITCInjVols;  // 0
extern int SimITCnInjections;       // 25
extern float SimITCmixcellratio, SimITCmixcellratio2, SimITCmixsyringeratio;  // 0
// The template's collection slot and the number of points picked for the generation.
extern int iSIMTemplateXP;
extern int iSIMnpoints;
// Holders of one pointer each: the explorer stores there the 1-based molar totals it picked.
extern float **ppSIMcavecs, **ppSIMcbvecs, **ppSIMccvecs;
// The explorers hand back (or abandon) the picked concentrations.
void CXConcPlaneIsothermFollowUp(ZEZIWindow* pWind, bool withsimulation);
void CXConcVolumeIsothermFollowUp(ZEZIWindow* pWind, bool withsimulation);
// A generation started from an experiment's explorer after the fact.
void AfterthoughtPrepareSimulation(ZEZIWindow* pWind, CExperiment* pSimExp);
// Puts the planned ITC conditions into an experiment.
void TranslateSimITCConditions(CExperiment* pExp);
// Simulates a titration on the template; with a null savepath nothing is written (preview).
bool NewMakeSimulatedITCxpFromScratch(bool bsilent, bool bdisplaydata, ZEZIWindow* pWind,
                                      char* savepath, CExperiment* pTemplateXP, float fninj,
                                      float injvol, int itemplate);
