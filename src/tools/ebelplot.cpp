// The B-v figure's global.
#include "tools/ebelplot.h"

CXEbelPlotFigure* pCEbelPlot = nullptr;
