// Placeholder until the experiment generator is built. Replace with the real definition.
#include "tools/xpgenerate.h"

bool bXPSimStandardParams = true;
