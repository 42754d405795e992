// PLACEHOLDER, see xpcollection_stub.h.
#include "experiments/xpcollection_stub.h"

#include <string>

#include "shell/zeziwindow.h"

// No code in this file writes these flags: CheckXpTypes has an empty body, so they stay at the
// false they start with.
bool bXpContainITC = false, bXpContainEquilibrium = false, bXpContainIsotherm = false,
     bXpContainSwIsotherm = false;
bool bAllXpVelocity = false, bAllXpDLS = false, bAllXpEquilibrium = false, bAllXpIsotherm = false,
     bAllXpITC = false;
bool bAllXpITC_TemperatureVariation = false, bAllXpITC_BufferVariation = false,
     bAllXpITC_pHVariation = false, bAllXpITC_saltVariation = false;

void AllocateExperimentArray() {}
int GetNExpAllocated() { return 0; }
void RemoveAllData() {}
void CheckXpTypes() {}
bool AnyIsothermAllowsConcCorrection() { return false; }
void ChangeAllDisplayNth() {}
// Both pointers must be non-null, since the name is appended to a std::string and the window is
// dereferenced.
void AddExperiment(ZEZIWindow* window, const char* experimentFileName) {
  std::string text = std::string("could not load ") + experimentFileName +
                     "\nLoading experiment files is not available yet in this version.";
  window->MessageBox(text.c_str(), "LOADING FAILED", 0);
}
// Leaves top and bottom untouched, so callers may read them only after a true result.
bool ExperimentDataFrame(int, int&, int&) { return false; }
