// Settings of the synthetic experiment generator that the shell reads.
#pragma once

class ZEZIWindow;
class CExperiment;

extern bool bXPSimStandardParams;  // generate with standard parameters (menu 1019)

// The template experiment of a generator run from the isotherm explorer (null when none).
extern CExperiment* pSIMParameterTemplateXP;
// Removes and deletes that template experiment.
void FinishWithoutSimulations(ZEZIWindow* pTWindow);
