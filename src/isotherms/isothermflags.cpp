#include "isotherms/isothermflags.h"

bool bPartialPop = false;
