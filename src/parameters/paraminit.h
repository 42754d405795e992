// Whether the local concentrations were initialised for the species and non-ideal models.
#pragma once

extern bool bParamsInitialized;  // set by the local-concentration command
