// Placeholders until the global parameters and model selection are built. Replace with the
// real definitions.
#include "parameters/modelstate.h"
#include "shell/zeziwindow.h"

bool bShouldSaveGlobal = false;
bool bNonidealSelfAssoc = false;
bool bNonidealHeteroAssoc = false;
bool bDontRefreshScreen = false;
bool bWithSSROutput = false;
bool bVisualizeFreeComplex = false;
bool bIsoConcCorrectionUsed = false;
bool bNonIdealMode = false;
bool bMixContiDisc = false, bGlobMixContiDisc = false, bMultiWLContiDisc = false,
     bFloMultiContiDisc = false, bVelBoundSlope = false;

void InitializeParameter() {}
void ZEZIWindow::ReadLammEqParameterPreferences() {}
