// Placeholders until the model flags are built: the flags the model-key table reads that no
// other stand-in defines yet.
#include "parameters/ormodels.h"

bool bDiscreteDistribution = false;
bool bMultiWL_1 = false, bMultiWL_2 = false, bMultiWL_3 = false;
