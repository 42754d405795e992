// The Ebel B-v figure of detergent binding from density-contrast sedimentation: a stack of
// maps over the partial specific volume and the bound amount, with a slider through the stack
// and a column of input buttons.
#pragma once

class ZEZIWindow;
class CWINPlot3d;
class CScreenButton;
class CScreenSliderDiscreteValueButton;

class CXEbelPlotFigure {
 public:
  CXEbelPlotFigure();
  ~CXEbelPlotFigure();
  CXEbelPlotFigure(const CXEbelPlotFigure&) = delete;
  CXEbelPlotFigure& operator=(const CXEbelPlotFigure&) = delete;

  // A press into the plot: reports the particle of the clicked vbar and bound amount.
  void ISOPPlotAction(float xclick, float yclick, ZEZIWindow* pTWindow);
  // The input button `whichone` (1..nISOPButtons) was pressed.
  void ISOPButtonActions(int whichone, ZEZIWindow* pTWindow);
  // A left double click into the plot.
  void ISOPlotActionDBL(float xclick, float yclick, ZEZIWindow* pTWindow);
  // The slider, as the volume explorer's.
  void SliderActionPrepareforMoving(ZEZIWindow* pTWindow);
  void SliderActionMove(ZEZIWindow* pTWindow, float fraction);
  void SliderAction(ZEZIWindow* pTWindow, float fraction);
  void SliderActionStopMoving();
  // Releases the figure (its buttons with bKillButtons) and hides it.
  void DeleteIsoPPlot3d(bool bKillButtons);

  CWINPlot3d* pISOPPlot3d = nullptr;
  bool bShowPlot = false;
  int currentHMetaFilenumber = 0;
  int nISOPButtons = 0;
  CScreenButton** ppISOPButtons = nullptr;  // 1..nISOPButtons, entries may be null
  CScreenSliderDiscreteValueButton* pSlider = nullptr;
  bool bSliderClicked = false;
};

// The B-v figure (null while none is open).
extern CXEbelPlotFigure* pCEbelPlot;
