// Placeholders of the steady-state fluorescence isotherms until the isotherm models are built:
// each says that the model signal is not available and abandons the command, leaving the
// experiment's fit as it was.
#include "isotherms/isothermcalc.h"

#include "platform/abandon.h"
#include "platform/ui/ui.h"

namespace {
[[noreturn]] void NotAvailable() {
  const char* text =
      "\"steady-state fluorescence isotherm\"\n\nThis model signal is not available yet in this "
      "version.";
  plat::MessageBox(text, "NOT AVAILABLE", plat::MB_OK);
  throw plat::CommandAbandoned("steady-state fluorescence isotherm not available");
}
}  // namespace

void FluoroSSBindCalcABC(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC2Site(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC2Site_indep(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC_comp(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC2Site_comp(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC2Site_compMACRO(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC2Site_comp2(CExperiment*) { NotAvailable(); }
