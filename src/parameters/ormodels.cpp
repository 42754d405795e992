// The model flags with their start values, the flags of the display and model state that the
// shell reads, the classification queries and the reset of the one-time warnings.
#include "parameters/ormodels.h"

#include "parameters/modelstate.h"

// bSpeciesAnalysis is the only model flag that starts true, so a fresh program has a selected
// model and all classification queries return false. The flags are independent variables; nothing
// in their definition stops two from being set at once.
bool bSpeciesAnalysis = true, bVelBoundSlope = false, bSpeciesMassBalance = false,
     bDiscreteDistribution = false, bContinuousSDistribution = false, b2dDistSFFAnalysis = false,
     b2dDistMFFAnalysis = false, b2dDistSRAnalysis = false;
bool bMixContiDisc = false, bGlobMixContiDisc = false, bMultiWLContiDisc = false,
     bFloMultiContiDisc = false;
// Only the last two count as interacting: the one-component query lists them, while
// bNonIdealSedimentation is in no query list.
bool bNonIdealSedimentation = false, bIASingleSpec = false, bConfChangeKin = false;
bool bMonoDimer = false, bMonoTrimer = false, bHomoNAssoc = false, bMonoDimerTetramer = false,
     bMonoTetraOctamer = false, bMonoMmerNmer = false, b2StepIsodesmic = false;
bool bHetABC = false, bHetABC2Site = false, bHetABC2Site_indep = false, bHetABTrimer = false,
     bHetAABC2Site = false, bHetAABBCC2Site = false, bHetAABBCCHomoHetero = false;
bool bHetABCGlobalITCSalt = false, bHetABCGlobalITCTemp = false,
     bHetABCGlobalITCTempPHBuffer = false, bHetABCGlobalITCBuffer = false;
bool bHetABC_comp = false, bHetABCTriple = false, bHetABC2Site_comp = false,
     bHetABC2Site_compMACRO = false, bHetABC2Site_comp2 = false, bHetABBCTriple = false,
     bHetABBCCTriple = false;
bool bQuadABCD = false;
bool bContinuous = false;

// Agrees with the start flags above. The classification queries work from the model flags and do
// not read this one.
bool bNonInteract = true;
bool bSimulateSeparateExperiments = true;
bool bGlobalFitTotalConcs = false;
bool bAutoSimMethod = true;

bool bTimesFromWWT = false;
bool bAllSpectralChangesWerePickedIdentical = false;

// modelstate.h
bool bShouldSaveGlobal = false;
bool bNonidealSelfAssoc = false;
bool bNonidealHeteroAssoc = false;
bool bDontRefreshScreen = false;
bool bWithSSROutput = false;
bool bVisualizeFreeComplex = false;
bool bIsoConcCorrectionUsed = false;
bool bNonIdealMode = false;

// Written only as a side effect of a classification query that returns true, and 0 until then.
// Being atomic covers this number alone; the model flags are plain bools, so the two are not read
// as one consistent state.
std::atomic<int> InteractingModelMacroscopicSpeciesNumber{0};

namespace {

// Keeps a pointer, so the static lists below are built once and still see later changes of the
// flags.
struct CountedFlag {
  const bool* flag;
  int count;
};

// Stores the count of the first set flag; false (count untouched) when none is set.
template <std::size_t N>
bool FirstSet(const CountedFlag (&list)[N]) {
  for (const CountedFlag& c : list)
    if (*c.flag) {
      InteractingModelMacroscopicSpeciesNumber = c.count;
      return true;
    }
  // The old count survives a miss: after bQuadABCD stored 13, a switch to species analysis leaves
  // 13. Use the number only after a query returned true.
  return false;
}

}  // namespace

// The counts are fixed numbers of macroscopic species, not the species of the model table.
bool IsOneComponentInteractingSystem() {
  static const CountedFlag list[] = {
      {&bHomoNAssoc, 2},        {&bIASingleSpec, 1}, {&bConfChangeKin, 2},
      {&bMonoDimerTetramer, 3}, {&bMonoMmerNmer, 3}, {&b2StepIsodesmic, 3},
      {&bMonoDimer, 2},         {&bMonoTetraOctamer, 3}, {&bMonoTrimer, 2}};
  return FirstSet(list);
}

bool IsTwoComponentInteractingSystem() {
  // The count includes the free components: bHetABC2Site has 4 for A, B, AB and ABB.
  static const CountedFlag list[] = {
      {&bHetABC, 3},          {&bHetABCGlobalITCSalt, 3},         {&bHetABCGlobalITCTemp, 3},
      {&bHetABCGlobalITCTempPHBuffer, 3},                         {&bHetABCGlobalITCBuffer, 3},
      {&bHetABC2Site_indep, 4}, {&bHetABTrimer, 5},               {&bHetABC2Site, 4},
      {&bHetAABC2Site, 6},    {&bHetAABBCC2Site, 8},              {&bHetAABBCCHomoHetero, 6}};
  return FirstSet(list);
}

bool IsThreeComponentInteractingSystem() {
  static const CountedFlag list[] = {
      {&bHetABC_comp, 5},   {&bHetABC2Site_comp, 7}, {&bHetABC2Site_comp2, 7},
      {&bHetABC2Site_compMACRO, 9}, {&bHetABCTriple, 6}, {&bHetABBCTriple, 8},
      {&bHetABBCCTriple, 9}};
  return FirstSet(list);
}

bool IsQuadComponentInteractingSystem() {
  static const CountedFlag list[] = {{&bQuadABCD, 13}};
  return FirstSet(list);
}

// Stops at the first class that matches, so at most one count is stored. With bMonoDimer and
// bHetABC both set, the one-component query wins and stores 2, not 3.
bool IsInteractingSystem() {
  return IsOneComponentInteractingSystem() || IsTwoComponentInteractingSystem() ||
         IsThreeComponentInteractingSystem() || IsQuadComponentInteractingSystem();
}

bool bNonPartiSpecIsothermWarned = false, bIsothermCorrectionWarned = false,
     b2StepIsodesmicMoDiEvolutionWarned = false, bITCGlobalCompositionWarned1 = false,
     bITCGlobalCompositionWarned2 = false, bITCGlobalCompositionWarned3 = false,
     bITCConcentrationCorrectionWarned = false, bApplyITCConcentrationCorrection = false;

// Leaves the model flags and the species count alone.
void ResetWarningMessages() {
  bNonPartiSpecIsothermWarned = false;
  bIsothermCorrectionWarned = false;
  b2StepIsodesmicMoDiEvolutionWarned = false;
  bITCGlobalCompositionWarned1 = false;
  bITCGlobalCompositionWarned2 = false;
  bITCGlobalCompositionWarned3 = false;
  bITCConcentrationCorrectionWarned = false;
  // Cleared together with its warning flag, so a correction that was switched on does not outlast
  // the reset.
  bApplyITCConcentrationCorrection = false;
}
