// The commands of the ITC design tool (on no menu; reached through the command table).
#include "experiments/xpcollection.h"
#include "fitting/fitstate.h"
#include "itcdesign/itcdesigntool.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

void ClearForGeneratedITCConfig(ZEZIWindow* pWind) {
  int guard = iMaxExp + 1;
  while (ppAllExperiments[1] && guard-- > 0) RemoveExperiment(pWind, 1);
  pWind->ConfigUnknown();
}

void ZEZIWindow::CmGenerateITCxpsConfig() {
  if (plat::MessageBox("create series of configs?", "simulate ITC config", plat::MB_YESNO) == plat::IDYES)
    GenerateITCConfigSeries(this);
  else
    GenerateITCConfig(this);
}

void ZEZIWindow::CmSerialAnalysisSimulatedITCConfigs() {
  RunSerialAnalysis(this);
  bDontRefreshScreen2 = false;
}

void ZEZIWindow::CmSerialAnalysisPlot() { ShowSerialAnalysisPlot(this); }
