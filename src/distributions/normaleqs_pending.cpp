// Placeholders of the multi-signal work-area release and allocation until that subsystem is
// built: nothing allocates these areas yet, so releasing only forgets their sizes.
#include "experiments/xperimnt.h"

void CExperiment::FreePrimaryLammFitDataFlo() { MCDLammNFlo = 0; }

// The allocations are not available yet: nothing is made and the sizes stay as they were, so
// callers see the failure (the runs of these modes are refused as not available).
bool CExperiment::AllocateLocalFloLammAndNormalEqs() { return false; }
