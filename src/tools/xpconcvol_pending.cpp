// Placeholder of the volume explorer until the tools subsystem builds it: it shows nothing and
// only hides itself and drops its selection bank when asked.
#include "kit/screenbutton.h"
#include "platform/ui/ui.h"
#include "tools/xpconcvol.h"

CXConcVolumeIsotherm::CXConcVolumeIsotherm() = default;
CXConcVolumeIsotherm::~CXConcVolumeIsotherm() = default;
void CXConcVolumeIsotherm::SelectionButtonsAction(int, ZEZIWindow*) {}
void CXConcVolumeIsotherm::SelectITCSimType(ZEZIWindow*, int) {}
void CXConcVolumeIsotherm::RemoveITCSelectionButtons(ZEZIWindow*) {
  delete pITCSelectionButtons;
  pITCSelectionButtons = nullptr;
}
void CXConcVolumeIsotherm::SliderActionPrepareforMoving(ZEZIWindow*) {}
void CXConcVolumeIsotherm::SliderActionMove(ZEZIWindow*, float) {}
void CXConcVolumeIsotherm::SliderAction(ZEZIWindow*, float) {}
void CXConcVolumeIsotherm::SliderActionStopMoving() {}
void CXConcVolumeIsotherm::DeleteIsoPPlot3d(bool) { bShowISOPPlot = false; }
int CXConcVolumeIsotherm::SetupXConcVolumeIsothermGivenData(ZEZIWindow*, CExperiment*, bool) {
  plat::MessageBox("the concentration-volume explorer is not available in this build", "", plat::MB_OK);
  return 0;
}
