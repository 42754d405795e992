// The cell types belong with the models that take them.
#pragma once

#include "models/centerpiece.h"
