// The experiment collection: 30 numbered slots, the tables that let experiments share local
// parameters (links), the summary flags of the loaded experiment kinds, and the five buttons
// in the corner of each experiment panel.
#pragma once

#include <vector>

#include "experiments/xperimnt.h"

class CmwlXSet;
class CProgressLine;
class CXConcPlaneIsotherm;

extern int iMaxExp;                           // 30 slots, numbered 1..iMaxExp
extern CExperiment** ppAllExperiments;        // [1..iMaxExp], null = empty slot
extern CExperiment** ppAllExperimentsTEMP;    // scratch of the sort
extern CExperiment** ppMappedExperiments;     // active experiments of the global distributions
extern int iFirstAllocatedExperiment;
extern int newExperimentNumber;               // slot of the experiment added last, 0 after a failure
extern bool bLOADSILENT;                      // tools that create experiments: no dialog, sort, buttons
extern bool bAddExperimentSILENCED;           // tools: the panel buttons are not replayed
extern int iMaxmwlXSets;                      // 20
extern CmwlXSet** ppmwlXSets;                 // [1..iMaxmwlXSets]
extern CXConcPlaneIsotherm** ppAllConcPlanes; // [1..iMaxExp]
// Progress bar of the experiment file being loaded (set up by the experiment-file loader).
extern CProgressLine* CPLLoadingProgress;

// Link tables: entry i holds the number of the experiment whose value experiment i uses.
extern int* iLINKCONCSA;
extern int* iLINKCONCSB;
extern int* iLINKCONCSC;
extern int* iLINKMENBOTS;
extern int* iLINKEXTCOEFFA;
extern int* iLINKEXTCOEFFB;
extern int* iLINKEXTCOEFFC;
extern int** ppiLINKSPECCHANGES;  // [1..iMaxExp][1..NMAXSpectralChanges]
// Multi-signal set and signal of each experiment (0 = none; not links).
extern int* iLINKMWLSET;
extern int* iLINKMWLWL;

// Summary flags of the kinds of experiments loaded (CheckXpTypes) or active (CheckActiveXpTypes).
extern bool bXpContainITC, bXpContainAnisotropy, bXpContainSpectroscopy, bXpContainSVEL,
    bXpContainDLS, bXpContainSwIsotherm, bXpContainEPTIsotherm, bXpContansKinetics,
    bXpContainAUCDirect, bXpContainEquilibrium, bXpContainAUC, bXpContainIsotherm,
    bSomeXpContainQuenchFactors, bXpContainAUCorDLS, bXpContainSVELorDLS;
extern bool bAllXpVelocity, bAllXpDLS, bAllXpEquilibrium, bAllXpIsotherm, bAllXpITC;
extern bool bAllXpITC_TemperatureVariation, bAllXpITC_BufferVariation, bAllXpITC_pHVariation,
    bAllXpITC_saltVariation;

// Saved panel area while distribution plots are shown.
extern int CONTINFRAMEBOTTOM, CONTINFRAMELEFT, CONTINFRAMERIGHT, CONTINRESFRAMEBOTTOM;

void AllocateExperimentArray();
// New data files into the first empty slot; returns the slot tried, 0 when every slot was full.
int AddExperiment(ZEZIWindow* pTWindow, const char* pLoadDataDirectory, const char* DataFileNames,
                  EXPERIMENTTYPE type);
// An experiment file into the first empty slot; the slot, or 0.
int AddExperiment(ZEZIWindow* pTWindow, const char* pExperimentFilename);
int RemoveExperiment(ZEZIWindow* pTWindow, int which);
void SortExperiments();
void SwitchExperiments(int nb1, int nb2);
// Every experiment removed; the summary flags then say that no data are loaded.
void RemoveAllData();

// Takes every loaded experiment out of its slot, with its links and explorer, and leaves the
// slots empty and unlinked: a tool can show experiments of its own in the slots (their dialogs)
// and replace the open analysis only once the user has answered everything. PutBack (or the
// destructor) returns the experiments to their slots as they were; the slots must be empty again
// by then.
class ExperimentsSetAside {
 public:
  ExperimentsSetAside();
  ~ExperimentsSetAside() { PutBack(); }
  ExperimentsSetAside(const ExperimentsSetAside&) = delete;
  ExperimentsSetAside& operator=(const ExperimentsSetAside&) = delete;
  void PutBack();

 private:
  bool aside_ = false;
  std::vector<CExperiment*> xps_;
  std::vector<CXConcPlaneIsotherm*> explorers_;
  std::vector<std::vector<int>> links_;  // each link table [0..iMaxExp], then the spectral ones
};

void CheckXpTypes();
void CheckActiveXpTypes();
int GetNExpAllocated();
int GetNExpActive();
bool ChangeAllDisplayNth();
void UpdateABCConcs();
void PlayAllExperimentButtons(ZEZIWindow* pTWindow);
void ToggleExperimentButton(ZEZIWindow* pTWindow, int x);
void ExperimentButtonAction(ZEZIWindow* pTWindow, int xpnb, int buttonnb);
// Whether some isotherm experiment allows local concentration correction factors.
bool AnyIsothermAllowsConcCorrection();

// The logical top and bottom of experiment `plotnb`'s data frame; false when it has none.
bool ExperimentDataFrame(int plotnb, int& top, int& bottom);

// A link number that names an occupied slot 1..iMaxExp.
bool IsValidExperimentLink(int nb);

// Panel layout of all experiments.
void PlotTightMode();
void PlotRelaxedMode();
void ShrinkExperimentPlotsForDistribution();
void ExpandExperimentPlots();

// The global objective and the result text of all panels.
double CalculateReducedChiSquare();
void DisplayInfo(ZEZIWindow* pTWindow);
void PrintDisplayInfo(ZEZIWindow* pTWindow, TDC* hdc, int xoffset, int yoffset);
