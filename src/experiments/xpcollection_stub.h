// PLACEHOLDER for the experiment collection, to be replaced by the experiments subsystem:
// the collection services the shell calls, with the kind flags that CheckXpTypes computes.
// Until experiments exist the collection is always empty.
#pragma once

class ZEZIWindow;

constexpr int iMaxExp = 30;

// Kind flags recomputed by CheckXpTypes (all cleared when slot 1 is empty).
extern bool bXpContainITC, bXpContainEquilibrium, bXpContainIsotherm, bXpContainSwIsotherm;
extern bool bAllXpVelocity, bAllXpDLS, bAllXpEquilibrium, bAllXpIsotherm, bAllXpITC;
extern bool bAllXpITC_TemperatureVariation, bAllXpITC_BufferVariation, bAllXpITC_pHVariation,
    bAllXpITC_saltVariation;

void AllocateExperimentArray();
int GetNExpAllocated();
void RemoveAllData();
void CheckXpTypes();
// Whether some isotherm experiment allows local concentration correction factors.
bool AnyIsothermAllowsConcCorrection();
// Re-applies the interference thinning preference to every velocity experiment.
void ChangeAllDisplayNth();
// Loads an experiment file into the first empty slot.
void AddExperiment(ZEZIWindow* window, const char* experimentFileName);
// The logical top and bottom of experiment `plotnb`'s data frame; false when it has none.
bool ExperimentDataFrame(int plotnb, int& top, int& bottom);
