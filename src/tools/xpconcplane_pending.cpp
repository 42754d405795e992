// Placeholder of the concentration-plane explorer until the tools subsystem builds it: it
// remembers its experiment and frame, shows nothing and reacts to no event.
#include "tools/xpconcplane.h"

#include "experiments/xpshell.h"
#include "platform/ui/ui.h"

CXConcPlaneIsotherm::CXConcPlaneIsotherm() = default;
CXConcPlaneIsotherm::~CXConcPlaneIsotherm() = default;
// Keeps just the experiment number; the window is ignored and nothing is calculated or drawn.
void CXConcPlaneIsotherm::SetupFromXPandShowExpData(ZEZIWindow*, int xpnb) {
  AssociatedXPNumber = xpnb;
}
// The order is top, left, bottom, right. All four are plain ints, so swapped arguments would
// compile unnoticed.
void CXConcPlaneIsotherm::SetAssociatedXPFrame(int top, int left, int bottom, int right) {
  FrameTop = top;
  FrameLeft = left;
  FrameBottom = bottom;
  FrameRight = right;
}
void CXConcPlaneIsotherm::ISOPPlotAction(float, float, ZEZIWindow*) {}
void CXConcPlaneIsotherm::ISOPButtonActions(int, ZEZIWindow*) {}
void CXConcPlaneIsotherm::ISOPMouseTrajStart(float, float, ZEZIWindow*) {}
void CXConcPlaneIsotherm::ISOPMouseTrajEnd(float, float, ZEZIWindow*) {}
void CXConcPlaneIsotherm::ISOPMouseTrajRDblClk(float, float, ZEZIWindow*) {}
void CXConcPlaneIsotherm::ISOPConcInfo(ZEZIWindow*, plat::gdi::Point) {}
// A double click is passed on with the same coordinates to the single-click handler, which does
// nothing here.
void CXConcPlaneIsotherm::ISOPlotActionDBL(float xclick, float yclick, ZEZIWindow* pTWindow) {
  ISOPPlotAction(xclick, yclick, pTWindow);
}
void CXConcPlaneIsotherm::MakeISOPPlot3d(ZEZIWindow* pTWindow) { MakeISOPPlot(pTWindow); }
void CXConcPlaneIsotherm::RecalculateISOPPlot3d(ZEZIWindow*, bool) {}
void CXConcPlaneIsotherm::ISOPSpeciesButtonActions(int, ZEZIWindow*) {}
void CXConcPlaneIsotherm::ISOPSpeciesSignalButtonActions(int, ZEZIWindow*) {}
void CXConcPlaneIsotherm::MakeISOPPlot(ZEZIWindow*) {}
// Nothing is allocated for a plot here, so resetting the shown flag is enough. The argument makes
// no difference, and repeated calls are harmless.
void CXConcPlaneIsotherm::DeleteIsoPPlot(bool) { bShowISOPPlot = false; }

// Not available until the explorer is built: no map, no template, no signals.
bool bAllConcPlanesOn = false;
int ConcPlaneSimulateXPNumber = 0;
// Refuses whatever experiment is given: the message appears even if the last argument is false,
// and the false result tells the caller that no explorer was set up.
bool CXConcPlaneIsotherm::SetupXConcPlaneIsothermGivenData(ZEZIWindow* w, CExperiment*, bool) {
  XPMessageBox(w, "the concentration-plane explorer is not available yet in this version",
               "NOT AVAILABLE", plat::MB_OK);
  return false;
}
void CXConcPlaneIsotherm::AddXpTemplate(CExperiment*) {}
// Reports zero signals and leaves both float arrays unwritten, so a caller must not read results
// from them.
int CXConcPlaneIsotherm::SpeciesRelativeSignals(CExperiment*, int, float*, float*, bool) { return 0; }
