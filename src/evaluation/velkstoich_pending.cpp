// Placeholder of the model table of the sw-limits isotherms until the hetero-association
// evaluation builds it: it says that the table is not available and abandons the command,
// leaving the experiment's fit as it was.
#include "evaluation/velkstoich.h"
#include "platform/abandon.h"
#include "platform/ui/ui.h"

void MakeModelVelKStoich(CExperiment*, int*, int*, double**, double**, double***, double**) {
  plat::MessageBox("\"sw limits isotherm\"\n\nThe model table of this isotherm is not available yet in this version.",
                   "NOT AVAILABLE", plat::MB_OK);
  throw plat::CommandAbandoned("sw limits model table not available");
}
