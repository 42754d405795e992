// The model of the program's first start (non-interacting species by s and M, loadings
// solved), for tests that start the program or run a session in a process where an earlier
// test selected another model.
#pragma once

#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

inline void StartModels() {
  int n = 0;
  const ModelRow* rows = ModelRows(&n);
  for (int i = 0; i < n; i++) *rows[i].flag = false;
  bSpeciesAnalysis = bNonInteract = bFitMandS = bAutoVaryConc = true;
}
