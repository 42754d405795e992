// Placeholders of the effective-particle calculator until the tools subsystem builds it:
// nothing makes its plot or movie, so the actions do nothing; switching a cursor off and
// removing the plot or the movie leave the state they promise.
#include "kit/cwinplot.h"
#include "platform/ui/ui.h"
#include "tools/pppredict.h"

void PPPlotAction(float, float, ZEZIWindow*) {}
void PPPlotActionDBL(float, float, ZEZIWindow*) {}
void PPMouseTrajStart(float, float, ZEZIWindow*) {}
void PPMouseTrajEnd(float, float, ZEZIWindow*) {}
void PPConcInfo(ZEZIWindow*, plat::gdi::Point) {}

void PPSvalueButtonAction(ZEZIWindow*) {}
void PPMvalueButtonAction(ZEZIWindow*) {}
void PPSwvalueButtonAction(ZEZIWindow*) {}
void PPSunvalueButtonAction(ZEZIWindow*) {}
void PPCompositionButtonAction(ZEZIWindow*) {}
void PPUndistFractButtonAction(ZEZIWindow*) {}
void PPBoundaryRatioButtonAction(ZEZIWindow*) {}
void PPConcInputButtonAction(ZEZIWindow*) {}
void PPParamInputButtonAction(ZEZIWindow*) {}
void PPCancelButtonAction(ZEZIWindow*) {}
void PPSaveToFileButtonAction(ZEZIWindow*) {}
void PPMovieButtonAction(ZEZIWindow*) {}
void PPExport3dButtonAction(ZEZIWindow*) {}
void PPInfoButtonAction(ZEZIWindow*) {}
void PPCropConcButtonAction(ZEZIWindow*) {}

void PPMovieButtonSwitchOff(ZEZIWindow*) {
  bPPCursor = false;
  plat::backend().setCursor(plat::Cursor::Arrow);
}
void PPInfoButtonSwitchOff(ZEZIWindow*) {
  bPPCursorI = false;
  plat::backend().setCursor(plat::Cursor::Arrow);
}
void DeletePPPlot(ZEZIWindow*, bool) {
  delete pPPPlot;
  pPPPlot = nullptr;
  bShowPPPlot = false;
}
void KillPPMovie(ZEZIWindow*) {
  delete pPPMoviePlot;
  pPPMoviePlot = nullptr;
  bShowPPMovie = false;
}
