#pragma once
#include "platform/ok.h"
#include "models/glue.h"
