// Placeholder of the B-v figure until the tools subsystem builds it: it shows nothing and only
// hides itself when asked.
#include "tools/ebelplot.h"

CXEbelPlotFigure::CXEbelPlotFigure() = default;
CXEbelPlotFigure::~CXEbelPlotFigure() = default;
void CXEbelPlotFigure::ISOPPlotAction(float, float, ZEZIWindow*) {}
void CXEbelPlotFigure::ISOPButtonActions(int, ZEZIWindow*) {}
void CXEbelPlotFigure::ISOPlotActionDBL(float, float, ZEZIWindow*) {}
void CXEbelPlotFigure::SliderActionPrepareforMoving(ZEZIWindow*) {}
void CXEbelPlotFigure::SliderActionMove(ZEZIWindow*, float) {}
void CXEbelPlotFigure::SliderAction(ZEZIWindow*, float) {}
void CXEbelPlotFigure::SliderActionStopMoving() {}
void CXEbelPlotFigure::DeleteIsoPPlot3d(bool) { bShowPlot = false; }
