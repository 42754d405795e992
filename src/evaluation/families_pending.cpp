// Placeholders of the model families not built yet (self-association and single species,
// hetero-association by experiment type and reacting velocity, the single nonideal species and
// the empirical boundary model): each refuses with "model not implemented", which ends the
// evaluation with the fit zero.
#include "evaluation/families.h"
#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "platform/ui/ui.h"

namespace {
bool NotImplemented(ZEZIWindow* w) {
  ReportNoModel(w, "model not implemented");
  return false;
}
}  // namespace

bool CExperiment::RunSelfAssociation(ZEZIWindow* w) { return NotImplemented(w); }
bool CExperiment::RunHeteroAssociation(ZEZIWindow* w) { return NotImplemented(w); }
bool CExperiment::RunNonIdealSpecies(ZEZIWindow* w) { return NotImplemented(w); }
bool CExperiment::RunVelBoundSlope(ZEZIWindow* w) { return NotImplemented(w); }
