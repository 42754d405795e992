// The concentration-plane isotherm explorer: a figure over the plane of two total
// concentrations, shown for one experiment's panel (`ppAllConcPlanes`) or over the whole main
// window (`pMainConcPlaneIsotherm`). The main window hit-tests its plot and buttons and hands
// the events to the operations below; the volume explorer overrides the virtual ones.
#pragma once

#include "platform/gdi/gdi.h"

class ZEZIWindow;
class CExperiment;
class CWINPlot;
class CScreenButton;

class CXConcPlaneIsotherm {
 public:
  CXConcPlaneIsotherm();
  virtual ~CXConcPlaneIsotherm();
  CXConcPlaneIsotherm(const CXConcPlaneIsotherm&) = delete;
  CXConcPlaneIsotherm& operator=(const CXConcPlaneIsotherm&) = delete;

  // Builds the explorer from experiment `xpnb` and shows its data.
  void SetupFromXPandShowExpData(ZEZIWindow* pTWindow, int xpnb);
  // Places the explorer over the experiment's panel.
  void SetAssociatedXPFrame(int top, int left, int bottom, int right);

  // A press into the plot at data point (xclick, yclick).
  virtual void ISOPPlotAction(float xclick, float yclick, ZEZIWindow* pTWindow);
  // The command button `whichone` (1..nISOPButtons) was pressed.
  virtual void ISOPButtonActions(int whichone, ZEZIWindow* pTWindow);
  // A right press into the plot starts a user trajectory (cross cursor, trajectory cursor on);
  // the release ends it and computes along it.
  virtual void ISOPMouseTrajStart(float xclick, float yclick, ZEZIWindow* pTWindow);
  virtual void ISOPMouseTrajEnd(float xclick, float yclick, ZEZIWindow* pTWindow);
  // A right double click into the plot.
  virtual void ISOPMouseTrajRDblClk(float xclick, float yclick, ZEZIWindow* pTWindow);
  // The concentrations at the pointer while the trajectory cursor is on.
  virtual void ISOPConcInfo(ZEZIWindow* pTWindow, plat::gdi::Point point);
  // A left double click into the plot; by default the single-click action.
  virtual void ISOPlotActionDBL(float xclick, float yclick, ZEZIWindow* pTWindow);
  // Rebuild the figure (the plane's versions only rebuild its plot).
  virtual void MakeISOPPlot3d(ZEZIWindow* pTWindow);
  virtual void RecalculateISOPPlot3d(ZEZIWindow* pTWindow, bool recalcall);

  // Select the species (or species signal) shown; MakeISOPPlot then rebuilds the plot.
  void ISOPSpeciesButtonActions(int whichone, ZEZIWindow* pTWindow);
  void ISOPSpeciesSignalButtonActions(int whichone, ZEZIWindow* pTWindow);
  void MakeISOPPlot(ZEZIWindow* pTWindow);
  // Releases the figure's trajectories, curves and buttons (with bKillButtons) and hides it.
  void DeleteIsoPPlot(bool bKillButtons);

  int AssociatedXPNumber = 0;
  int FrameTop = 0, FrameLeft = 0, FrameBottom = 0, FrameRight = 0;

  CWINPlot* pISOPPlot = nullptr;  // may be null
  bool bShowISOPPlot = false;
  // Button lists, 1-based; entries may be null.
  int nISOPButtons = 0;
  CScreenButton** ppISOPButtons = nullptr;
  int nISOPSpeciesButtons = 0;
  CScreenButton** ppISOPSpeciesButtons = nullptr;
  int nISOPSpeciesSignalButtons = 0;
  CScreenButton** ppISOPSpeciesSignalButtons = nullptr;
  // The user's trajectory (points 1..ntrIsoPoints) and the slice shown (volume explorer).
  bool bISOPUserMouseTraj = false;
  float* pAIsoTraj = nullptr;
  float* pBIsoTraj = nullptr;
  int ntrIsoPoints = 0;
  int currentHMetaFilenumber = 0;

  // ---- hand-back to the experiment generator ----
  // Builds the explorer on a parameter copy of `experiment` and, with withoutput, draws it.
  bool SetupXConcPlaneIsothermGivenData(ZEZIWindow* pTWindow, CExperiment* experiment,
                                        bool withoutput);
  // A parameter copy of `experiment` as the explorer's template.
  void AddXpTemplate(CExperiment* experiment);
  // Relative species signals over nvals points (log10 molar totals when bconcarelog); the
  // number of signals, 0 when there are none. With bPiggyBackSpeciesSignalsToMass it stores the
  // mass of the model's largest complex in largestcomplexmass.
  int SpeciesRelativeSignals(CExperiment* experiment, int nvals, float* pA, float* pB,
                             bool bconcarelog);
  int npp1dIso = 86;                    // grid points per axis
  bool bISOPWaitingForReturn = false;   // a caller waits for the trajectory's concentrations
  int* pnReturnIsothermN = nullptr;     // where to deliver them (not owned)
  float** ppReturnIsothermcA = nullptr;
  float** ppReturnIsothermcB = nullptr;
  float** ppReturnIsothermcC = nullptr;
  bool bPiggyBackSpeciesSignalsToMass = false;
  float largestcomplexmass = 0.0f;
};

// The explorer over the whole main window (null while none is open).
extern CXConcPlaneIsotherm* pMainConcPlaneIsotherm;
// State of "Display 2d Isotherms" (explorers of every experiment, ppAllConcPlanes).
extern bool bAllConcPlanesOn;
// Experiment whose explorer delivered the last trajectory (0: the main explorer).
extern int ConcPlaneSimulateXPNumber;
