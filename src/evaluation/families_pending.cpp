// Placeholders of the model families not built yet (self-association and single species, the
// reacting velocity run of the hetero-association models, the single nonideal species and the
// empirical boundary model): each refuses with "model not implemented", which ends the
// evaluation with the fit zero.
#include "evaluation/evaluation.h"
#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "platform/ui/ui.h"

namespace {
bool NotImplemented(ZEZIWindow* w) {
  XPMessageBox(w, "model not implemented", "", plat::MB_OK);
  return false;
}
}  // namespace

bool CExperiment::RunSelfAssociation(ZEZIWindow* w) { return NotImplemented(w); }
bool RunHeteroAssociationVelocity(CExperiment*, ZEZIWindow* w) { return NotImplemented(w); }
bool CExperiment::RunNonIdealSpecies(ZEZIWindow* w) { return NotImplemented(w); }
bool CExperiment::RunVelBoundSlope(ZEZIWindow* w) { return NotImplemented(w); }
