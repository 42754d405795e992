// Placeholders of the steady-state fluorescence, anisotropy, surface-binding and surface
// competition isotherms until these models are built: each says that the model signal is not
// available and abandons the command, leaving the experiment's fit as it was.
#include "isotherms/isothermcalc.h"

#include <string>

#include "platform/abandon.h"
#include "platform/ui/ui.h"

namespace {
// Common exit of the calculators below: it shows the notice and then throws, so control does not
// come back to the calculator. [[noreturn]] promises this, and a path that returned would be
// undefined behaviour. The default label serves the fluorescence group. The argument must not be
// null, because it is joined into a std::string.
[[noreturn]] void NotAvailable(const char* what = "steady-state fluorescence isotherm") {
  // Kept in a named string so that the pointer from c_str() stays valid during the message box
  // call. For "anisotropy isotherm" the box shows that label in quotes, a blank line and then the
  // notice.
  const std::string text =
      std::string("\"") + what + "\"\n\nThis model signal is not available yet in this version.";
  plat::MessageBox(text.c_str(), "NOT AVAILABLE", plat::MB_OK);
  // Thrown after the box, so the user has been told the reason before the command unwinds.
  throw plat::CommandAbandoned(std::string(what) + " not available");
}
}  // namespace

// The parameter is unnamed because the experiment is not touched, which is how its fit stays as it
// was.
void FluoroSSBindCalcABC(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC2Site(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC2Site_indep(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC_comp(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC2Site_comp(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC2Site_compMACRO(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABC2Site_comp2(CExperiment*) { NotAvailable(); }
void FluoroSSBindCalcABTrimer(CExperiment*) { NotAvailable(); }

// Passes its own label, since the default would make the notice speak of fluorescence.
void AnisotropyBindCalcABC(CExperiment*) { NotAvailable("anisotropy isotherm"); }
void AnisotropyBindCalcABC2Site(CExperiment*) { NotAvailable("anisotropy isotherm"); }
void AnisotropyBindCalcABC2Site_indep(CExperiment*) { NotAvailable("anisotropy isotherm"); }
void AnisotropyBindCalcABC_comp(CExperiment*) { NotAvailable("anisotropy isotherm"); }
void AnisotropyBindCalcABC2Site_comp(CExperiment*) { NotAvailable("anisotropy isotherm"); }
void AnisotropyBindCalcABC2Site_compMACRO(CExperiment*) { NotAvailable("anisotropy isotherm"); }
void AnisotropyBindCalcABC2Site_comp2(CExperiment*) { NotAvailable("anisotropy isotherm"); }

void SURFBINDCalcABC(CExperiment*) { NotAvailable("surface binding isotherm"); }
void SURFBINDCalcABC2Site(CExperiment*) { NotAvailable("surface binding isotherm"); }
void SURFBINDCalcHetABCTriple(CExperiment*) { NotAvailable("surface binding isotherm"); }
void SURFBINDCalcABC2Site_compMACRO_compAllCZero(CExperiment*) {
  NotAvailable("surface binding isotherm");
}

// The label is the same for the whole group, so the notice tells the signal but not which model
// was chosen.
void SPRSurfCompCalcABC(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcABC2Site(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcABTrimer(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcAABC2Site(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcAABBCC2Site(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcAABBCCHomoHetero(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcHetABCTriple(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcHetABBCTriple(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcHetABBCCTriple(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcABC2Site_indep(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcHetABC_comp(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcABC2Site_comp(CExperiment*) { NotAvailable("SPR competition isotherm"); }
void SPRSurfCompCalcABC2Site_compMACRO(CExperiment*) { NotAvailable("SPR competition isotherm"); }
