// Placeholders of the fitting engine's pre-evaluation service until it is built.
#include "fitting/fitstate.h"

bool bDiscretErrorWasWarned = false;
void CheckGlobalLocalIncomp() {}
