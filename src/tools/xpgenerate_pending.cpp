// Placeholder until the tools subsystem builds the experiment generator: the ITC plan exists,
// nothing sets a template experiment, and the hand-back and preview say that the generator is
// not available.
#include "platform/ui/ui.h"
#include "tools/xpgenerate.h"

int SimITCtype = 0;
float SimITCtotinjfraction = 0.25f;
float SimITCsyringconc = 0, SimITCcellconc = 0, SimITCInjVols = 0;
int SimITCnInjections = 25;
float SimITCmixcellratio = 0, SimITCmixcellratio2 = 0, SimITCmixsyringeratio = 0;
int iSIMTemplateXP = 0;
int iSIMnpoints = 0;
float **ppSIMcavecs = nullptr, **ppSIMcbvecs = nullptr, **ppSIMccvecs = nullptr;

namespace {
void NotAvailable() {
  plat::MessageBox("the experiment generator is not available in this build", "", plat::MB_OK);
}
}  // namespace

void FinishWithoutSimulations(ZEZIWindow*) {}
void CXConcPlaneIsothermFollowUp(ZEZIWindow*, bool withsimulation) {
  if (withsimulation) NotAvailable();
}
void CXConcVolumeIsothermFollowUp(ZEZIWindow*, bool withsimulation) {
  if (withsimulation) NotAvailable();
}
void AfterthoughtPrepareSimulation(ZEZIWindow*, CExperiment*) { NotAvailable(); }
void TranslateSimITCConditions(CExperiment*) {}
bool NewMakeSimulatedITCxpFromScratch(bool, bool, ZEZIWindow*, char*, CExperiment*, float, float,
                                      int) {
  return false;
}
