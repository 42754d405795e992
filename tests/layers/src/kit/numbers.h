#pragma once
#include "models/species.h"
