// The concentration-volume isotherm explorer: a stack of concentration planes (slices along
// the third total concentration) over the whole main window, with a slice slider, buttons that
// choose the quantity held constant across the slices, and a bank that picks the injection
// type of a simulated titration.
#pragma once

#include "tools/xpconcplane.h"

class CWINPlot3d;
class CScreenButtonBank;
class CScreenSliderDiscreteValueButton;

class CXConcVolumeIsotherm : public CXConcPlaneIsotherm {
 public:
  CXConcVolumeIsotherm();
  ~CXConcVolumeIsotherm() override;

  // Chooses the quantity held constant across the slices (button 1..nselectionbuttons).
  void SelectionButtonsAction(int whichone, ZEZIWindow* pTWindow);
  // Takes the injection type picked in the bank and removes the bank.
  void SelectITCSimType(ZEZIWindow* pTWindow, int which);
  // Removes the bank and restores the background under it.
  void RemoveITCSelectionButtons(ZEZIWindow* pTWindow);
  // The slider: hold a device context for a drag, follow it, jump to the slice nearest a
  // fraction, end the drag.
  void SliderActionPrepareforMoving(ZEZIWindow* pTWindow);
  void SliderActionMove(ZEZIWindow* pTWindow, float fraction);
  void SliderAction(ZEZIWindow* pTWindow, float fraction);
  void SliderActionStopMoving();
  // Releases the figure (its buttons with bKillButtons) and hides it.
  void DeleteIsoPPlot3d(bool bKillButtons);
  // Per point the relative species signals of the current three-component model (log10 molar
  // totals with bconcarelog, 999999 for a zero total); the number of rows, 0 when none.
  int SpeciesRelativeSignals3d(CExperiment* pXp, long nvals, float* pA, float* pB, float* pC,
                               bool bconcarelog);
  // Makes the template from `xp` and shows the volume (generator's explorer).
  int SetupXConcVolumeIsothermGivenData(ZEZIWindow* pTWindow, CExperiment* xp, bool withoutput);

  CWINPlot3d* pISOPPlot3d = nullptr;                   // one recording per slice
  CScreenSliderDiscreteValueButton* pSlider = nullptr;  // the slice slider
  bool bSliderClicked = false;                          // a slider drag is under way
  int nselectionbuttons = 0;
  CScreenButton** pCSelectionButtons = nullptr;  // 1..nselectionbuttons, entries may be null
  CScreenButtonBank* pITCSelectionButtons = nullptr;  // the injection-type bank, may be null
  int PlayMouseTrajMetafile = 0;                      // slice of the user's trajectory
  int npp1dIsoC = 31;                                 // slices along C
  int SymbolSize3d = 5;
};

// The volume explorer over the whole main window (null while none is open).
extern CXConcVolumeIsotherm* pMainConcVolumeIsotherm;
