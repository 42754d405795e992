// The model flags in tests: the program's start state, and one interaction model selected for a
// test's lifetime with every flag restored afterwards.
#pragma once

#include <utility>
#include <vector>

#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"

// The model state of the program's start (other suites in a binary change it). No parameter
// file has supplied the component block yet, so the start sets its start-up species (a program
// started after another in the process would skip that and keep what the last one left).
inline void StartModels() {
  int n = 0;
  const ModelRow* rows = ModelRows(&n);
  for (int i = 0; i < n; i++) *rows[i].flag = false;
  bSpeciesAnalysis = bNonInteract = bFitMandS = bAutoVaryConc = true;
  bStartupParametersRead = false;
}

class ModelScope {
 public:
  explicit ModelScope(bool* flag) {
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; ++i) {
      saved_.push_back({rows[i].flag, *rows[i].flag});
      *rows[i].flag = false;
    }
    if (flag) *flag = true;
  }
  ~ModelScope() {
    for (auto& [flag, value] : saved_) *flag = value;
  }
  ModelScope(const ModelScope&) = delete;
  ModelScope& operator=(const ModelScope&) = delete;

 private:
  std::vector<std::pair<bool*, bool>> saved_;
};
