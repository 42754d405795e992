// Placeholders of the global-parameter subsystem until it is built: the flags with their
// start values and the model queries over them.
#include "parameters/ormodels.h"

// Gives the model flags and a set of global parameters their storage and start values, and sorts
// the selected model by its number of components. The state at start is species analysis with
// bNonInteract on, so IsInteractingSystem is false until a hetero-association or four-component
// flag is set. The three component queries are plain ORs over these flags, read afresh at each
// call, and IsInteractingSystem is the OR of the three.
bool bHetABC = false, bHetABCGlobalITCSalt = false, bHetABCGlobalITCTemp = false,
     bHetABCGlobalITCTempPHBuffer = false, bHetABCGlobalITCBuffer = false, bHetABC2Site = false,
     bHetABTrimer = false, bHetAABC2Site = false, bHetAABBCC2Site = false,
     bHetAABBCCHomoHetero = false, bQuadABCD = false, bHetABCTriple = false, bHetABC_comp = false,
     bHetABBCTriple = false, bHetABC2Site_indep = false, bHetABBCCTriple = false,
     bHetABC2Site_comp = false, bHetABC2Site_compMACRO = false, bHetABC2Site_comp2 = false,
     bHomoNAssoc = false, bIASingleSpec = false, bConfChangeKin = false, bMonoDimer = false,
     bMonoTrimer = false, bMonoDimerTetramer = false, bMonoMmerNmer = false,
     b2StepIsodesmic = false, bMonoTetraOctamer = false, bNonIdealSedimentation = false,
     bContinuous = false, bNonInteract = true, bSpeciesAnalysis = true,
     bSpeciesMassBalance = false;

bool bSedEqMassConservation = false;
bool bConcBMolarRatio = false;
bool bTimesFromWWT = false;
bool bAllSpectralChangesWerePickedIdentical = false;
int InteractingModelMacroscopicSpeciesNumber = 0;
float VBAR20 = 0.73f;
float HYDRATION = 0.3f;
float GlobalITCCellConcCorrection = 1.0f;
float GlobalITCSyringConcCorrection = 1.0f;
int VaryGlobalITCCellConcCorrection = 0;
int VaryGlobalITCSyringConcCorrection = 0;
bool bInvariantParticleVBARoverwrite = false;
bool bUseVBAR20alt = false;
float fVaryVBARSmin = 0.0f, fVaryVBARSmax = 100.0f, VBAR20alt = 0.73f;

// The self-association flags, such as bMonoDimer or b2StepIsodesmic, are in none of the three
// lists, so IsInteractingSystem returns false for those models.
bool IsTwoComponentInteractingSystem() {
  return bHetABC || bHetABCGlobalITCSalt || bHetABCGlobalITCTemp || bHetABCGlobalITCTempPHBuffer ||
         bHetABCGlobalITCBuffer || bHetABC2Site_indep || bHetAABC2Site || bHetABC2Site ||
         bHetABTrimer || bHetAABBCC2Site || bHetAABBCCHomoHetero;
}

// Membership here has side effects elsewhere: TParamsBox::CanClose skips the grid-size check for
// these models, because their grEdit carries a model parameter, and ConstrainParameters counts the
// fit flag of correction factor C.
bool IsThreeComponentInteractingSystem() {
  return bHetABBCCTriple || bHetABC2Site_comp || bHetABC2Site_comp2 || bHetABC2Site_compMACRO ||
         bHetABCTriple || bHetABC_comp || bHetABBCTriple;
}

bool IsQuadComponentInteractingSystem() { return bQuadABCD; }

bool IsInteractingSystem() {
  return IsTwoComponentInteractingSystem() || IsThreeComponentInteractingSystem() ||
         IsQuadComponentInteractingSystem();
}

void ResetWarningMessages() {}
void InitializeSedEqABC(ZEZIWindow*, int) {}
