// Placeholders of the global-parameter subsystem until it is built: the component block with
// its start values (one species of 4 S, 5e-7 cm²/s at 0.5), the model options the evaluation
// reads, and the deuterium-exchange query.
#include "parameters/ormodels.h"

namespace {
int componentExist[5] = {0, 1, 0, 0, 0};
float sed[5] = {0, 4, 4, 4, 4};
float diff[5] = {0, 5, 5, 5, 5};
float conc[5] = {0, 0.5f, 0, 0, 0};
}  // namespace

int* piComponentExist = componentExist;
float* pfSed = sed;
float* pfDiffCoeff = diff;
float* pfConcentration = conc;
bool bFitMandS = false;
bool bWithNonPartiSpec = false;
bool bFitkcdepsSelfAssoc = false;
double CtotHetBCorrection = 1.0, CtotHetCCorrection = 1.0, CtotHetDCorrection = 1.0;
bool bIsoConcCorrectionFitA = false, bIsoConcCorrectionFitB = false,
     bIsoConcCorrectionFitC = false, bIsoConcCorrectionFitD = false;
bool bITCConcentrationCorrectionWarned = false, bIsothermCorrectionWarned = false,
     bApplyITCConcentrationCorrection = false;

bool NeedAnyHDExchange() { return false; }
