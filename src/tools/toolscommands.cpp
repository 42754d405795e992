// The tools' menu commands.
#include "shell/zeziwindow.h"
#include "tools/ebelplot.h"
#include "tools/pipetting.h"
#include "tools/pppredict.h"

void ZEZIWindow::CmPPPredictS() { PPPredictCommand(this); }
void ZEZIWindow::CmEbelPlot() { EbelPlotCommand(this); }
void ZEZIWindow::CmPipetting() { PipettingCommand(this); }

// The concentration-space explorers.
#include "tools/xpconcplane.h"

void ZEZIWindow::CmDisplaySurfCompIsoxp() { DisplaySurfCompIsoxpCommand(this); }
