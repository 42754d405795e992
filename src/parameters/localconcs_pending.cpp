// Placeholder until the local loading concentrations and their links are built: new
// experiments keep the loading concentrations they were read with.
#include "parameters/ormodels.h"

void InitializeSedEqABC(ZEZIWindow*, int) {}
