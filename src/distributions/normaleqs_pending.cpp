// Placeholders of the distribution and multi-signal work-area releases until those subsystems
// are built: nothing allocates these areas yet, so releasing only forgets their sizes.
#include "experiments/xperimnt.h"

void CExperiment::FreeNormalEquationData() {
  hNormalEquations = nullptr;
  NormalEquationnmws = 0;
}
void CExperiment::FreeContiLammFitData() { ContiLammFitnmws = 0; }
void CExperiment::FreePrimaryLammFitDataFlo() { MCDLammNFlo = 0; }

// The allocations are not available yet: nothing is made and the sizes stay as they were, so
// callers see the failure (the runs of these modes are refused as not available).
bool CExperiment::AllocateLocalFloLammAndNormalEqs() { return false; }
