// Placeholder of the isotherm model run (CExperiment::RunISOTHERM) until the isotherm models are
// built: it says that the model values are not available and abandons the command, leaving the
// experiment as it was.
#include "experiments/xperimnt.h"
#include "platform/abandon.h"
#include "platform/ui/ui.h"

void CExperiment::RunISOTHERM(ZEZIWindow*) {
  plat::MessageBox("\"isotherm model\"\n\nThe isotherm model values are not available yet in this version.",
                   "NOT AVAILABLE", plat::MB_OK);
  throw plat::CommandAbandoned("isotherm model not available");
}
