// Reacting sedimentation velocity on the calling thread: the species table of the model, the
// run of the reacting-system solver (or of the earlier global-array solver), then the
// incompetent fractions and the non-participating species as ideal Lamm solutions.
#include <cstdlib>
#include <string>
#include <vector>

#include "distributions/kernelstate.h"
#include "evaluation/evaluation.h"
#include "evaluation/hydrodynamics.h"
#include "evaluation/reacting.h"
#include "evaluation/simsupport.h"
#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "kinetics/sedkinetix.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "experiments/xpcollection.h"

namespace {

// Reports and fails in one step, so that a refusing caller can write return Refuse(...) and leave
// without running anything.
bool Refuse(ZEZIWindow* w, const char* text) {
  XPMessageBox(w, text, "", plat::MB_OK);
  return false;
}

// A number prompt on value v; true when the answer differs from the suggestion as shown
// (accepting the suggestion leaves the table exactly as it was, not rounded to its display).
bool Ask(NumberPrompt row, const char* prompt, double* v) {
  float answer = static_cast<float>(*v);
  // When AskNumber returns false, v stays as it was and the caller treats the row as unchanged.
  if (!AskNumber(row, &answer, static_cast<float>(*v), true, prompt, "")) return false;
  char shown[15];
  FormatFloatSuggestion(static_cast<float>(*v), shown);
  // Both forms of the suggestion count as accepted: the number itself and the number as read back
  // from its display. If 1.23456 were shown as 1.235, an answer of 1.235 would leave 1.23456 in
  // the table.
  if (answer == static_cast<float>(*v) || answer == static_cast<float>(std::strtod(shown, nullptr)))
    return false;
  *v = answer;
  return true;
}

// One testing prompt: its text and the species (site isomers share one prompt).
struct Prompt {
  const char* text;
  // One-based rows of the species table. The first one supplies the suggested value, and a changed
  // answer is written to all of them.
  std::vector<int> species;
};

// The mass and extinction prompts of the hetero models, in order.
void HeteroPrompts(std::vector<Prompt>* mass, std::vector<Prompt>* ext) {
  // The species numbers here must match the row order of HeteroComplexes: free components come
  // first, then the complexes. With two components the first complex is species 3, with three it
  // is species 4. A model without a branch leaves both lists empty and is asked nothing.
  if (bHetABC) {
    *mass = {{"Mass AB", {3}}};
    *ext = {{"AB Extinction", {3}}};
  } else if (bHetABC2Site) {
    *mass = {{"Mass AB", {3}}, {"Mass ABB", {4}}};
    *ext = {{"AB Extinction", {3}}, {"ABB Extinction", {4}}};
  } else if (bHetAABC2Site) {
    *mass = {{"Mass AA", {3}}, {"Mass AB", {4}}, {"Mass AAB", {5}}, {"Mass AABB", {6}}};
    *ext = {{"AA Extinction", {3}}, {"AB Extinction", {4}}, {"AAB Extinction", {5}},
            {"AABB Extinction", {6}}};
  } else if (bHetABTrimer) {
    *mass = {{"Mass AB", {3}}, {"Mass ABB", {4}}, {"Mass ABBB", {5}}};
    *ext = {{"AB Extinction", {3}}, {"ABB Extinction", {4}}, {"ABBB Extinction", {5}}};
  } else if (bHetABCTriple) {
    *mass = {{"Mass AB", {4}}, {"Mass AC", {5}}, {"Mass ABC", {6}}};
    *ext = {{"AB Extinction", {4}}, {"AC Extinction", {5}}, {"ABC Extinction", {6}}};
  } else if (bHetABBCTriple) {
    *mass = {{"Mass AB", {4, 5}}, {"Mass BAB", {6}}, {"Mass AC", {7}}, {"Mass ABC", {8, 9}},
             {"Mass BABC", {10}}};
    *ext = {{"AB Extinction", {4, 5}}, {"BAB Extinction", {6}}, {"AC Extinction", {7}},
            {"ABC Extinction", {8, 9}}, {"BABC Extinction", {10}}};
  } else if (bHetABBCCTriple) {
    *mass = {{"Mass AB", {4, 5}}, {"Mass BAB", {6}}, {"Mass BC", {7}}, {"Mass ABC", {8, 9}},
             {"Mass BABC", {10, 11}}, {"Mass CBABC", {12}}};
    *ext = {{"AB Extinction", {4, 5}}, {"BAB Extinction", {6}}, {"BC Extinction", {7}},
            {"ABC Extinction", {8, 9}}, {"BABC Extinction", {10, 11}},
            {"CBABC Extinction", {12}}};
  }
}

// Species k's D recomputed from its s20 (the s20 behind its apparent s) and a new mass.
void NewMass(CExperiment* x, int k, double M, double s20) {
  x->XPMvecSpecies[k] = M;
  // s stays put while the mass changes, so D has to follow through the Svedberg relation. The
  // factor 1e-7 brings the result to the scale the table uses for D.
  x->XPDvecSpecies[k] =
      x->D20ToDapp(SvedbergEqS20MtoD20(static_cast<float>(s20), static_cast<float>(M)) * 1e-7);
}

// Undoes the conversion to apparent s with the solvent values of the same experiment, which gives
// NewMass the conserved quantity it needs.
double S20Of(CExperiment* x, int k) {
  return x->SappToS20(x->XPSvecSpecies[k], x->fBufferViscosity, x->fBufferDensity, x->VBAR);
}

// s20 is indexed by species number with slot 0 unused, so it must reach the highest species named
// in the mass prompts. The extinction prompts don't use it, because extinction affects neither s
// nor D.
void PromptMassesAndExtinctions(CExperiment* x, const std::vector<Prompt>& mass,
                                const std::vector<Prompt>& ext, const std::vector<double>& s20) {
  for (const Prompt& p : mass) {
    double M = x->XPMvecSpecies[p.species[0]];
    // Isomers get the same mass but keep their own s20, so their D differ. In the ABBC model one
    // answer to "Mass AB" rewrites species 4 and 5, each from its own s20.
    if (Ask(NumberPrompt::MolarMass, p.text, &M))
      for (int k : p.species) NewMass(x, k, M, s20[k]);
  }
  for (const Prompt& p : ext) {
    double e = x->XPExtivecSpecies[p.species[0]];
    if (Ask(NumberPrompt::ExtinctionCoefficient, p.text, &e))
      for (int k : p.species) x->XPExtivecSpecies[k] = e;
  }
}

void HeteroTestingPrompts(CExperiment* x) {
  // The size is one more than the species count because the slots are numbered from 1. The values
  // are collected before the first prompt, while the table is still as it was filled.
  std::vector<double> s20(x->XPNSEDREACTSPECIES + 1);
  for (int k = 1; k <= x->XPNSEDREACTSPECIES; ++k) s20[k] = S20Of(x, k);
  // The simple A+B model is handled apart because it also asks for s, which the prompt lists can't
  // express.
  if (bHetABC) {
    double M = x->XPMvecSpecies[3], s = SHetAB, e = x->XPExtivecSpecies[3];
    // At this point SHetAB is still the old value. If s is changed next, D is computed a second
    // time.
    if (Ask(NumberPrompt::MolarMass, "Mass AB", &M)) NewMass(x, 3, M, SHetAB);
    if (Ask(NumberPrompt::SLimit, "s AB", &s)) {
      SHetAB = static_cast<float>(s);  // the answer becomes the model parameter itself
      // SHetAB is an s20, whereas the table holds s at the conditions of the experiment.
      x->XPSvecSpecies[3] = x->S20ToSapp(SHetAB);
      // Reads the mass back from the table, so D combines the new s with whichever mass now holds,
      // the one just entered or the original.
      NewMass(x, 3, x->XPMvecSpecies[3], SHetAB);
    }
    if (Ask(NumberPrompt::ExtinctionCoefficient, "AB Extinction", &e)) x->XPExtivecSpecies[3] = e;
    return;
  }
  std::vector<Prompt> mass, ext;
  HeteroPrompts(&mass, &ext);
  PromptMassesAndExtinctions(x, mass, ext, s20);
}

void SelfTestingPrompts(CExperiment* x) {
  // These models have three species, the others two. The s20 lists are written out by species
  // number: a 0 for the unused slot, then the monomer and the oligomers. They come from the model
  // parameters, so nothing has to be converted back from apparent s.
  if (bMonoDimerTetramer || bMonoMmerNmer || bMonoTetraOctamer) {
    PromptMassesAndExtinctions(x, {{"Mass Oligomer 1", {2}}, {"Mass Oligomer 2", {3}}},
                               {{"Oligmomer 1 Extinction", {2}}, {"Oligmomer 2 Extinction", {3}}},
                               {0, SedCoeffMo148, SedCoeffTe148, SedCoeffOct148});
  } else {
    PromptMassesAndExtinctions(x, {{"Oligmomer Mass", {2}}}, {{"Oligmomer Extinction", {2}}},
                               {0, SedCoeffMo, SedCoeffDi});
  }
}

// Tells where the model curves of a run end up. When concentrations or systematic noise are fitted
// they stay apart by component on the common grid, otherwise they go straight onto the scan radii.
// AddComponentTwoIntoOne depends on this distinction.
bool CommonGridMode(const CExperiment* x) {
  return bAutoVaryConc || x->blocalFitRINoise || x->blocalFitTimeIndepNoise;
}

// The reacting run of x's table through the reacting-system solver, or through the earlier
// global-array solver when that is selected.
bool RunTable(CExperiment* x, ZEZIWindow* w) {
  if (bNewSedReactSimulation) {
    // Comes before the run because the call below reads XPSRSmallestSpecS and XPSRSmallestSpecM.
    // The other branch keeps the same order.
    x->MakeSedReactSmallestSpecies();
    CSedKinetix kx;
    LoadSedKinetixTable(x, &kx);
    // The second argument is a buoyant molar mass. With a partial specific volume of 0.73, a
    // density of 1.0 and M = 100000 it is 0.27 * 100000 = 27000.
    x->RunCKXLammSimStandard(x->XPSRSmallestSpecS,
                             (1 - x->VBAR * x->fBufferDensity) * x->XPSRSmallestSpecM,
                             x->XPCurrentComponent, &kx, w);
    return true;
  }
  // With a fixed time step requested, these three step-control values keep whatever they held
  // before.
  if (!bSRFixedDt) {
    MaxRelativeIncrease = 1.0;
    MinRelativeIncrease = 0.1;
    DesiredRelativeIncrease = 0.5;
  }
  bClaverieCN = true;
  bMovingGrid = false;
  // Checked before StartGlobalArrayRun, so a failed allocation leaves no run state or experiment
  // pointer behind.
  if (!GlobalArrayVectorsReady()) return false;
  StartGlobalArrayRun(x, w);
  // Starts from the setting of the experiment. The test below can clear this flag but does not
  // raise it.
  bTmpShutOffBackDiffusion = x->bContainsNoBackdiffusion;
  x->MakeSedReactSmallestSpecies();
  if (!TestNoBackDiffusion(x->XPSRSmallestSpecS, x->XPDvecSpecies[1],
                           (1 - x->VBAR * x->fBufferDensity) * x->XPSRSmallestSpecM, x))
    bTmpShutOffBackDiffusion = false;
  // Depends on the experiment's setting alone, whatever TestNoBackDiffusion answered.
  if (x->bContainsNoBackdiffusion) bForceShutOffBackDiffusion = true;
  x->ResetCLammErrors();
  // Cleared just before the evolution, so that a raised flag afterwards belongs to this run. The
  // follow-up runs for incompetent and non-participating species read it to decide whether to
  // start.
  BKBINTERRUPT = false;
  // Takes no arguments: it works on the global table copied by PrepareGlobalTable and on the
  // globals set by StartGlobalArrayRun, so both must have run before.
  SedReactEvolution();
  EndGlobalArrayRun();
  ReportSimulationErrors(TriDiagError, DiscretizationError, x);
  // True means that the run took place. An interrupted run or one with reported numerical errors
  // also ends here.
  return true;
}

// The allocation check runs only after a successful copy, and a failure of either step stops the
// evaluation before the solver starts.
bool PrepareGlobalTable(CExperiment* x) {
  return x->CopySedReactSpecTableToGlobal() && CheckSedReactMolarDistAllocation();
}

// Requests the experiment's table at full capacity, not at the size of the current model, then
// requires both the global vectors and those of the experiment to be present.
bool TablesAllocated(CExperiment* x) {
  if (!x->XPAllocateSedReactSpecTable(MAXSEDREACT, MAXSEDREACTCOMPONENTS)) return false;
  return bSedReactSpecVecsAllocated && x->XPbSedReactSpecVecsAllocated;
}

}  // namespace

// The second call runs only when the first returns false. If that fails as well, the caller has to
// give up the run.
bool GlobalArrayVectorsReady() {
  // Vectors made under another model or scheme lack the families this run needs: made again.
  return InitializeIterationVectors() || InitializeIterationVectors();
}

// Puts the shared solver state at time zero and aims it at the first scan to be fitted. Pair it
// with EndGlobalArrayRun, which drops the window and experiment pointers stored here.
void StartGlobalArrayRun(CExperiment* x, ZEZIWindow* w) {
  running = 1;
  NumberOfIterations = 0;
  ElapsedTime = 0;
  BKBINTERRUPT = false;
  nextcurve = firstcurvetofit;
  // CTIMEORDER maps a position in time order to the index of a scan, so this is the earliest
  // fitted scan even if the files were loaded in another order.
  const XLAPARAMETER& first = x->pAllParams[x->CTIMEORDER[firstcurvetofit]];
  nextcurvetime = first.ElapsedSeconds;
  // With a simulated rotor ramp the scan time is taken from RealTime instead of ElapsedSeconds.
  if (bRampOmega) {
    nextcurvetime = first.RealTime;
    bAccelerating = true;
  }
  // A ramp time below 10 counts as no ramp: 8 switches acceleration off even with bRampOmega set,
  // 10 leaves it as it is.
  if (SimRampTime < 10) bAccelerating = false;
  timeron = 1;
  timert = nextcurvetime;
  dt = userdefdt;
  exttmpTWind = w;
  pSimExperiment = x;
  // A main run starts with accumulation off. RunNonParticipatingSpecies raises the flag around its
  // own run, which has to add to a fit already there.
  bAccumulateSVData = false;
}

// Clears the two pointers that belong to the caller, so that later code can't reach a window or an
// experiment through a finished run.
void EndGlobalArrayRun() {
  exttmpTWind = nullptr;
  pSimExperiment = nullptr;
}

// One ideal, non-interacting Lamm solution with its own short-lived model object. s and D must
// already be apparent values, and compo names the component slot the result belongs to.
void RunIdealSpecies(CExperiment* x, double s, double D, double amplitude, int compo,
                     ZEZIWindow* w) {
  CLammIdeal lamm;
  lamm.CLSetGlobalModelNonIAIdeal();
  x->RunCLammSimStandard(s, D, amplitude, compo, &lamm, w);
}

void AddComponentTwoIntoOne(CExperiment* x) {
  if (!CommonGridMode(x)) return;  // on the scan radii the run added onto the fit itself
  // The indices are component, scan and grid point, each counted from 1.
  float*** F = x->pppACommonLammFitData;
  for (int k = 1; k <= x->NFILES; ++k)
    for (int r = 1; r <= x->nCommonGrid; ++r) F[1][k][r] += F[2][k][r];
}

// Borrows component 2 for one extra ideal species. The order matters: select the slot and its
// concentration, run, fold the result into component 1, then zero the slot and select component 1
// again. Without the last steps, later code would take the borrowed slot for a component of the
// model.
void RunIncompetentFraction(CExperiment* x, double s, double D, double amplitude, ZEZIWindow* w) {
  x->XPCurrentComponent = 2;
  x->localXPSimConcentration = static_cast<float>(amplitude);
  pfConcentration[2] = x->localXPSimConcentration;
  RunIdealSpecies(x, s, D, x->localXPSimConcentration, 2, w);
  AddComponentTwoIntoOne(x);
  pfConcentration[2] = 0;
  x->XPCurrentComponent = 1;
}

void RunNonParticipatingSpecies(CExperiment* x, ZEZIWindow* w) {
  // Written as a negated comparison so that a NaN concentration is turned away along with zero and
  // negative ones.
  if (!bWithNonPartiSpec || BKBINTERRUPT || !pSimNonPartiConcs || !(pSimNonPartiConcs[1] > 0)) return;
  // The limit is given in units of 1e-7 while SimNonPartiD is already scaled, hence the factor.
  if (SimNonPartiS <= 0 || SimNonPartiD < MINDIFFSEDLIMIT * 1e-7) {
    XPMessageBox(w, NonPartiRefusalText().c_str(), "simulate s-vel non-participating component", plat::MB_OK);
    return;
  }
  // Raised for this single run so that its curves add to the reacting boundary, and lowered at
  // once so that the next simulation starts fresh.
  bAccumulateSVData = true;
  RunIdealSpecies(x, SimNonPartiS, SimNonPartiD, pSimNonPartiConcs[1], x->XPCurrentComponent, w);
  bAccumulateSVData = false;
}

// Fills the species table, runs the reacting system, then adds what does not react as ideal
// species. A false return means that the reacting run did not take place; refused models are
// reported to the user before that.
bool RunHeteroAssociationVelocity(CExperiment* x, ZEZIWindow* w) {
  if (x->ExperimentType != SEDVELOCITY)
    return Refuse(w, "requested A+B <=> AB models not implemented");
  bSedReactSimulation = true;
  UpdateABCConcs();
  if (!TablesAllocated(x)) return false;
  bClaverieCN = true;
  bMovingGrid = false;
  if (!IsHeteroReactingModel()) {
    if (bHetABC2Site_indep)
      return Refuse(w, "not yet implemented for velocity analysis: use special case of multi-site "
                       "triple complex model");
    if (bHetABC_comp)
      return Refuse(w, "not yet implemented for velocity analysis: use special case of triple "
                       "complex model");
    // The compound two-site models, the A2B2C2 models and the linked ITC analyses have no
    // reacting table either.
    return Refuse(w, "not yet implemented for velocity analysis");
  }
  if (!FillSedReactSpeciesTable(x)) return false;
  // The prompts edit the experiment's table, so they have to come before it is copied to the
  // global one or loaded into the solver.
  if (SRTESTING) HeteroTestingPrompts(x);
  if (!bNewSedReactSimulation && !PrepareGlobalTable(x)) return false;
  x->XPCurrentComponent = 1;
  if (!RunTable(x, w)) return false;

  const int ncomp = IsThreeComponentInteractingSystem() || IsQuadComponentInteractingSystem() ? 3 : 2;
  const float fractions[] = {IncompetentFractA, IncompetentFractB, IncompetentFractC};
  for (int c = 1; c <= ncomp; ++c) {
    // After an interrupt the loop passes through the remaining components without starting another
    // run.
    if (!(fractions[c - 1] > 0) || BKBINTERRUPT) continue;
    double s, D;
    HeteroIncompetentCoefficients(x, c, &s, &D);
    // FillHetero has already taken this fraction out of the reacting amount. With a fraction of
    // 0.1, 90 percent of the component reacts and the other 10 percent is added here.
    RunIncompetentFraction(x, s, D, HeteroIncompetentAmplitude(x, c), w);
  }
  RunNonParticipatingSpecies(x, w);
  return true;
}

// Brings the parameters of the fixed-size models into the general ones, copies the apparent
// coefficients and fills the table from them. Unlike the hetero path, it prepares the global table
// for either solver, and a failure there ends the run.
bool RunSelfAssociationReacting(CExperiment* x, ZEZIWindow* w) {
  if (!TablesAllocated(x)) return false;
  bClaverieCN = true;
  bMovingGrid = false;
  // The fixed-size models carry their size and constant in the general parameters.
  if (bConfChangeKin) ihomoassocn = 1;
  else if (bMonoDimer) ihomoassocn = 2;
  else if (bMonoTrimer) ihomoassocn = 3;
  // Still a logarithm: FillSelfAssociation raises 10 to HomoAssocKa. The general bHomoNAssoc model
  // keeps the size and constant it already has.
  if (bConfChangeKin || bMonoDimer || bMonoTrimer) HomoAssocKa = logKaMoDi;
  // FillSelfAssociation derives the stoichiometry from these two numbers. Dimer and tetramer give
  // 4 / 2 = 2 units in the second step.
  if (bMonoDimerTetramer) MoMNassocM = 2, MoMNassocN = 4;
  if (bMonoTetraOctamer) MoMNassocM = 4, MoMNassocN = 8;
  // The table takes the apparent coefficients of this evaluation.
  x->XPSimSedCoeffMo = SimSedCoeffMo;
  x->XPSimSedCoeffDi = SimSedCoeffDi;
  x->XPSimDiffcoeffMo = static_cast<float>(SimDiffcoeffMo);
  x->XPSimDiffcoeffDi = static_cast<float>(SimDiffcoeffDi);
  x->XPSimSedCoeffMo148 = SimSedCoeffMo148;
  x->XPSimSedCoeffTe148 = SimSedCoeffTe148;
  x->XPSimSedCoeffOct148 = SimSedCoeffOct148;
  x->XPSimDiffcoeffMo148 = static_cast<float>(SimDiffcoeffMo148);
  x->XPSimDiffcoeffTe148 = static_cast<float>(SimDiffcoeffTe148);
  x->XPSimDiffcoeffOct148 = static_cast<float>(SimDiffcoeffOct148);
  // Has to follow the copies above, because the self-association table reads the XPSim fields
  // rather than the globals.
  if (!FillSedReactSpeciesTable(x)) return false;
  if (SRTESTING) SelfTestingPrompts(x);
  if (!PrepareGlobalTable(x)) return false;
  x->XPCurrentComponent = 1;
  return RunTable(x, w);
}
