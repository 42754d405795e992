// Placeholders until the fitting engine is built. Replace with the real definitions.
#include "fitting/fitstate.h"

float FITTOL = 0.01f;
float concdetectionlimit = 0.001f;
bool bFitWithConstraints = false;
bool bDontRefreshScreen2 = false;
int iGroupMaxNbXp = 0;
int nActiveExptsOrGroups = 0;
int** iiExptGroups = nullptr;
int* iGroupSizes = nullptr;

void InitializeFloatStore() {}
void StartupInitializeConstraints() {}
