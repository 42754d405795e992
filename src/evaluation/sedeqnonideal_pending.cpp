// Placeholder of the nonideal branch of the self-association equilibrium signals: reports once
// that the model is not available and leaves the scan's output empty.
#include "evaluation/sedeqnonideal.h"

#include "platform/ui/ui.h"

void SedEqNonidealSelfAssocScan(CExperiment*, int, double, double, double, double, double, double,
                                double, double, double, int) {
  static bool warned = false;
  if (!warned) plat::MessageBox("nonideal self-association model not implemented", "ERROR");
  warned = true;
}
