// Partial specific volume: which value applies to a species (invariant particle model) and the
// settings of the solvent compressibility.
#pragma once

#include "evaluation/physconstants.h"  // WATERCOMPRESSIBILITY

// True outside the ITC-only mode, with a hybrid distribution model and some sedimentation
// velocity or equilibrium experiment loaded.
bool ModelCanbVaryVBAR();
// ModelCanbVaryVBAR(), the invariant particle model on, and some active experiment with H/D
// exchange and a deuterium mole fraction above 0.
bool NeedAnyHDExchange();

extern bool bWithCompressibility;        // false
extern float COMPRESSIBILITY;            // per MPa, 0.000459
extern float CompressibilityCriticalRPM; // 40000
extern float& CompressLimit;             // the same, under its configuration-file name
