// Placeholders of the quaternary ring isotherms until they are built: each says that the model
// values are not available and abandons the command, leaving the experiment's fit as it was.
#include "isotherms/isothermring.h"

#include "platform/abandon.h"
#include "platform/ui/ui.h"

namespace {
[[noreturn]] void NotAvailable() {
  plat::MessageBox("\"quaternary ring isotherm\"\n\nThis model signal is not available yet in this version.",
                   "NOT AVAILABLE", plat::MB_OK);
  throw plat::CommandAbandoned("quaternary ring isotherm not available");
}
}  // namespace

void SignalSlowIsothermCalculateQuadABCD(CExperiment*) { NotAvailable(); }
void SignalFastIsothermCalculateQuadABCD(CExperiment*) { NotAvailable(); }
void SwIsothermCalculateQuadABCD(CExperiment*) { NotAvailable(); }
void SwFastIsothermCalculateQuadABCD(CExperiment*) { NotAvailable(); }
