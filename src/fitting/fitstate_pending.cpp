// Placeholders until the fitting engine is built. Replace with the real definitions.
#include "fitting/fitstate.h"

int iGroupMaxNbXp = 0;
int nActiveExptsOrGroups = 0;
int** iiExptGroups = nullptr;
int* iGroupSizes = nullptr;

void InitializeFloatStore() {}
void StartupInitializeConstraints() {}
void CheckGlobalLocalIncomp() {}
