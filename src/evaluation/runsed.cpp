// The evaluation of one experiment: the frame every evaluation passes through (checks, solver
// state, fit limits), the dispatch to the model family, the algebraic step of the experiment
// type and the conversion of INTENSITY fits.
#include <cmath>
#include <string>

#include "distributions/kernelstate.h"
#include "evaluation/evaluation.h"
#include "evaluation/families.h"
#include "evaluation/hydrodynamics.h"
#include "evaluation/physconstants.h"
#include "evaluation/sedeq.h"
#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "isotherms/isothermcalc.h"
#include "kit/nrutil.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"

// Counted from 1 and null outside an evaluation that uses the species. Readers must test the
// pointer first, as RunNonParticipatingSpecies does.
double* pSimNonPartiConcs = nullptr;
// Values at the conditions of the current experiment, set by PrepareNonPartiSpecies. They are not
// reset when the option is off, so the concentration vector decides whether they apply.
double SimNonPartiS = 0, SimNonPartiD = 0, SimNonPartiBuoyantMass = 0;

namespace {
// Must stay in step with the allocation, because free_dvector needs the same upper bound that
// dvector was given.
int nSimNonPartiConcs = 0;

// May be called repeatedly: once the pointer is null nothing is freed. PrepareNonPartiSpecies,
// RunSedimentation and the scope guard can therefore all call it in one evaluation.
void ReleaseNonPartiConcs() {
  if (pSimNonPartiConcs) free_dvector(pSimNonPartiConcs, 1, nSimNonPartiConcs);
  pSimNonPartiConcs = nullptr;
  nSimNonPartiConcs = 0;
}

// The non-participating vector lives for one evaluation, whichever way it ends.
struct NonPartiScope {
  ~NonPartiScope() { ReleaseNonPartiConcs(); }
};

// The comparison with 1.0 is exact, since 1.0 is the value that stands for no correction.
bool AnyCorrectionFactor() {
  return CtotHetACorrection != 1.0 || CtotHetBCorrection != 1.0 || CtotHetCCorrection != 1.0 ||
         CtotHetDCorrection != 1.0;
}

// Steps 3 to 5 of the frame: the concentration-correction prompts and the ITC corrections.
// False when the user declined to proceed.
bool ConcentrationCorrections(ZEZIWindow* w) {
  if (AnyCorrectionFactor()) {
    const char* suppress = "suppress this warning in the rest of this TALVORN session?";
    if (bXpContainITC && !bITCConcentrationCorrectionWarned) {
      // Answering no does not stop the evaluation; it only keeps the factors from being applied to
      // ITC. The second question decides whether this one appears again.
      bApplyITCConcentrationCorrection =
          XPMessageBox(w, "Concentration correction factors != 1.0 --> apply to ITC?", "Warning",
                       plat::MB_YESNO) == plat::IDYES;
      bITCConcentrationCorrectionWarned =
          XPMessageBox(w, suppress, "Warning", plat::MB_YESNO) == plat::IDYES;
    }
    if (bXpContainIsotherm && bIsoConcCorrectionUsed && !bIsothermCorrectionWarned) {
      // Here a refusal ends the evaluation before anything is computed. The warning flag is then
      // left unset, so the question returns next time.
      if (XPMessageBox(w,
                       "Concentration correction factors != 1.0, will change nominal isotherm "
                       "concentrations --> proceed?",
                       "Warning", plat::MB_YESNO) != plat::IDYES)
        return false;
      bIsothermCorrectionWarned =
          XPMessageBox(w, suppress, "Warning", plat::MB_YESNO) == plat::IDYES;
    }
  }
  if (bXpContainITC && ppAllExperiments) {
    // Slots are counted from 1 and may be empty. An ITC experiment takes over a shared factor only
    // if it is marked for the global fit, and otherwise keeps its own.
    for (int x = 1; x <= iMaxExp; ++x) {
      CExperiment* e = ppAllExperiments[x];
      if (!e || e->ExperimentType != ITC) continue;
      if (e->bFitITCSyringConcCorrGlobal) e->ITCSyringConcCorrFactor = GlobalITCSyringConcCorrection;
      if (e->bFitITCCellConcCorrGlobal) e->ITCCellConcCorrFactor = GlobalITCCellConcCorrection;
    }
  }
  // With ITC data alone the factors return to 1.0 and their fit flags are cleared too, so a fit
  // can't move them away again.
  if (bAllXpITC && AnyCorrectionFactor()) {
    bIsoConcCorrectionUsed = false;
    CtotHetACorrection = CtotHetBCorrection = CtotHetCCorrection = CtotHetDCorrection = 1.0;
    bIsoConcCorrectionFitA = bIsoConcCorrectionFitB = bIsoConcCorrectionFitC =
        bIsoConcCorrectionFitD = false;
    XPMessageBox(w, "setting concentration correction factors back to 1.0", "Warning",
                 plat::MB_OK);
  }
  return true;
}
}  // namespace

// Shows the values as entered rather than the converted ones, so the user can recognise which
// input to change.
std::string NonPartiRefusalText() {
  return plat::CFormat("invalid non-participating component\nnon-participating species M %g, vbar %g, s %g",
                       NonPartiMass, NonPartiVbar, NonPartiS);
}

// Converts the species to the conditions of the experiment and allocates its concentrations. The
// old vector is released first, so with the option off, or for an experiment type without such a
// species, the pointer ends up null.
void PrepareNonPartiSpecies(CExperiment* x, bool dlsAsVelocity) {
  ReleaseNonPartiConcs();
  if (!bWithNonPartiSpec) return;
  const float vbar = static_cast<float>(NonPartiVbar);
  const float mass = static_cast<float>(NonPartiMass), s20 = static_cast<float>(NonPartiS);
  // Uses the partial specific volume of the species itself, which may differ from that of the
  // experiment.
  SimNonPartiS = x->S20ToSapp(NonPartiS, x->fBufferViscosity, x->fBufferDensity, vbar);
  SimNonPartiBuoyantMass =
      x->Mbuoy20ToMbuoyapp(M20ToMbuoy20(mass, vbar), vbar, x->fBufferDensity, vbar);
  SimNonPartiD = x->D20ToDapp(SvedbergEqS20MtoD20(s20, mass, vbar), x->fBufferViscosity,
                              x->fAverageTemperature) * 1e-7;
  const EXPERIMENTTYPE t = x->ExperimentType;
  float** extra = x->ppMultiLocalExtraConcs;
  // Decides between one concentration per scan and a single one. An equilibrium experiment with
  // three scans and no mass conservation gets three entries; velocity data, or any type under mass
  // conservation, get one. dlsAsVelocity moves DLS into the second group.
  if (!bSedEqMassConservation && t != SEDVELOCITY && (!dlsAsVelocity || t != DLS)) {
    if (t != MULTISEDEQ && t != ISOTHERM && t != SURFBIND && t != SEDEQUILIBRIUM) return;
    nSimNonPartiConcs = x->NFILES;
    pSimNonPartiConcs = dvector(1, nSimNonPartiConcs);
    // Without local extra concentrations the vector exists but holds zeros.
    for (int k = 1; k <= x->NFILES; ++k) pSimNonPartiConcs[k] = extra ? extra[k][1] : 0.0;
  } else {
    nSimNonPartiConcs = 1;
    pSimNonPartiConcs = dvector(1, 1);
    pSimNonPartiConcs[1] = extra ? extra[1][1] : 0.0;
  }
}

// Restores the reporting and error state that builds up over a series of evaluations.
// RunSedimentation keeps an earlier failure recorded, so this has to be called before a new series
// and not between its experiments.
void ResetEvaluationRunState() {
  bSimForDistributionError = false;
  ResetNoModelReports();
  bUnsupportedCenterpieceWarned = false;
  ResetIsothermRunState();
}

// Prepares solver state and limits, lets one model family compute the fit, then applies the linear
// parameters and converts INTENSITY data. Most early exits raise bSimForDistributionError for the
// caller. During a distribution run the call produces a basis curve, so the fit is neither
// cleared, optimised nor painted.
void CExperiment::RunSedimentation(ZEZIWindow* pTWindow) {
  if (!bIsActive) return;
  // Declared before the first check that can fail, so that every later return releases the
  // concentration vector.
  NonPartiScope nonparti;

  // The setting is switched off, but this evaluation is abandoned. The next one runs without the
  // interaction.
  if (bNonidealHeteroAssoc && !bXpContainSwIsotherm) {
    XPMessageBox(pTWindow,
                 "bNonidealHeteroAssoc only implemented for sw isotherms - switching "
                 "hydrodynamic IA on s-value off.",
                 "ERROR", plat::MB_OK);
    bNonidealHeteroAssoc = false;
    bFitkcdepsSelfAssoc = false;
    XPUpdateXPDependentMenu(pTWindow);
    return;
  }
  if (!ConcentrationCorrections(pTWindow)) return;

  // A solvent or cell value the dialog refuses computes no boundary: said (once per command)
  // before the limits are adjusted to it; a distribution's basis is then not made.
  if (const std::string stored = StoredSedimentationFault(*this); !stored.empty()) {
    if (!bSimForDistribution) {
      for (int k = 1; k <= NFILES; ++k)
        for (int i = 1; i <= NDAT[k]; ++i) ppAFit[k][i] = 0;
      bNoModelFit = true;
    }
    ReportNoModel(pTWindow, stored);
    bSimForDistributionError = true;
    return;
  }
  bTmpShutOffBackDiffusion = false;
  bBufferCorrectionsMade = false;
  CheckGlobalLocalIncomp();
  MakeMeniscusBottomRunSedimentationAdjustments(pTWindow);
  AdjustSpectroscopyData();
  GetGlobalLINKToLocalXPExtinctionData();
  // A refused simulation is a failed one: a distribution basis left unwritten must not pass as made.
  if (!CheckRotorSpeedsCompatible(pTWindow)) {
    bSimForDistributionError = true;
    return;
  }
  if (!CheckMeniscusBottomSet(pTWindow)) {
    bSimForDistributionError = true;
    return;
  }

  SimMeniscus = Meniscus;
  SimBottom = Bottom;
  if (ExperimentType == SEDVELOCITY) ChangeBottomPos();
  SimFitRightLim = FitRightLim;
  SimFitLeftLim = FitLeftLim;
  if (ExperimentType == SEDVELOCITY || ExperimentType == SEDEQUILIBRIUM) {
    // The last scan in time order supplies the final rotor speed, and with a ramp its acceleration
    // data too.
    const XLAPARAMETER& last = pAllParams[CTIMEORDER[NFILES]];
    SimOmega = last.Omega;
    if (ExperimentType == SEDVELOCITY && bRampOmega) {
      bAccelerating = true;
      // StartGlobalArrayRun reads this value again and ignores a ramp shorter than 10.
      SimRampTime = last.AccelerationTime;
      SimRotorAcceleration = last.Accelerationdwdt;
      SimConstOmega = last.Omega;
      SimRampdt = 10.0;
    }
  }

  if (ExperimentType == SEDVELOCITY || ExperimentType == ELECTROPHORESIS ||
      ExperimentType == MULTISEDEQ) {
    // Allocates the solver vectors on first use and resizes them when the grid has changed.
    // itervecalloc is tested again below because a failed attempt leaves it at 0.
    if (itervecalloc == 0) InitializeIterationVectors();
    else if (nGridSize != oldgridsize) ChangeNGrid(nGridSize);
    if (itervecalloc == 0) {
      bSimForDistributionError = true;
      return;
    }
  }

  if (ExperimentType != ISOTHERM && ExperimentType != SURFBIND) {
    // A limit of 0 means that none was set. It becomes the meniscus or the bottom, and the data
    // indices must be renewed with it or they would still describe the old range.
    if (FitLeftLim == 0) {
      FitLeftLim = Meniscus;
      SetFitLeftLimIndices();
    }
    if (FitRightLim == 0) {
      FitRightLim = Bottom;
      SetFitRightLimIndices();
    }
  }

  firstcurvetofit = 1;
  const bool kernel = bSimForDistribution;
  if (!kernel) {
    for (int k = 1; k <= NFILES; ++k)
      for (int i = 1; i <= NDAT[k]; ++i) ppAFit[k][i] = 0;
    // Assumes failure until a model has succeeded. Each return from here on then leaves a zero fit
    // marked as no fit, without having to set the flag itself.
    bNoModelFit = true;
    bZeroModel = bRunFailed = false;
    if (bSimulationOutput) XPExPaint(pTWindow);
  }

  // An equilibrium experiment in a cell without a cell average cannot be evaluated: it is
  // reported once and its fit stays zero.
  if ((ExperimentType == SEDEQUILIBRIUM || ExperimentType == MULTISEDEQ) &&
      !SedEqCenterpieceSupported(this)) {
    bSimForDistributionError = true;
    return;
  }

  // An experiment the current model cannot evaluate keeps its fit at zero and counts in no
  // chi-square; the run and fit commands refuse it before they start, so this says it once.
  // The species of a distribution run in this experiment's buffer too.
  if (kernel) {
    // A basis run checks buoyancy alone; whether the selected model can be evaluated is asked only
    // for a normal run. Only the first fault is shown.
    const std::vector<std::string> why = BuoyancyFaults(*this, false);
    if (!why.empty()) {
      ReportNoModel(pTWindow, plat::CFormat("experiment #%d: ", iExperimentNumber) + why.front());
      bSimForDistributionError = true;
      return;
    }
  }
  if (!kernel) {
    const std::string why = WhyNotEvaluable(*this);
    if (!why.empty()) {
      ReportNoModel(pTWindow, why);
      bSimForDistributionError = true;
      return;
    }
  }
  bool done = false;
  // A solver whose failure was said (its box) leaves this experiment without a fit, not with the
  // chi-square of the curves it did not compute; an earlier experiment's failure stays recorded.
  const bool failedBefore = bSimForDistributionError;
  // Lowered so that after the switch the flag speaks for this experiment alone. The earlier state
  // is merged back in below.
  if (!kernel) bSimForDistributionError = false;
  // The basis of a distribution consists of non-interacting species, whatever model is selected.
  // The boundary-slope model is the exception and keeps its own family.
  switch (kernel && !bVelBoundSlope ? ModelFamily::NonInteracting : CurrentModelFamily()) {
    case ModelFamily::NonInteracting:
      done = RunNonInteractingSpecies(pTWindow);
      break;
    case ModelFamily::SelfAssociation:
      done = RunSelfAssociation(pTWindow);
      break;
    case ModelFamily::HeteroAssociation:
      done = RunHeteroAssociation(pTWindow);
      break;
    case ModelFamily::NonIdealSpecies:
      done = RunNonIdealSpecies(pTWindow);
      break;
    case ModelFamily::VelBoundSlope:
      CalculateVelBoundIndices();  // the boundary window of each scan for this model
      done = RunVelBoundSlope(pTWindow);
      break;
    case ModelFamily::None:
      // done stays false, so the function returns below with the fit still zero and bNoModelFit
      // still set.
      ReportNoModel(pTWindow, "model not implemented");
      break;
  }
  if (!kernel) {
    const bool failed = done && bSimForDistributionError;
    // Suppose an earlier experiment failed and this one succeeded: failed is false, so the fit
    // here counts, yet the combined flag stays raised for the caller.
    bSimForDistributionError = bSimForDistributionError || failedBefore;
    if (failed) {
      bRunFailed = true;
      return;
    }
  }
  if (!done) return;
  if (!kernel) bNoModelFit = false;
  NoteZeroModel(*this);

  // The vector has served its purpose once the model is computed. The guard at the end of the
  // function then finds a null pointer and does nothing.
  if (bWithNonPartiSpec) ReleaseNonPartiConcs();
  bNoGlobalBaselineActions = false;
  // Linear parameters are left alone for a basis curve, for the boundary-slope model, and when
  // NoAlgebOpt asks for it.
  if (!bVelBoundSlope && !kernel && !NoAlgebOpt) AlgebraicStep();

  if (!kernel) {
    // The fit is an absorbance up to here and becomes an intensity, reference * 10^-A; 2.30258509
    // is ln 10. A reference of 1000 and a fit of 0.3 give about 501. This must follow
    // AlgebraicStep and run once per evaluation, because it overwrites the fit in place.
    if (DataType == INTENSITY && ppADataRef) {
      for (int f = firstcurvetofit; f <= NFILES; ++f)
        for (int i = 1; i <= NDAT[f]; ++i)
          ppAFit[f][i] = static_cast<float>(ppADataRef[f][i] * std::exp(-2.30258509 * ppAFit[f][i]));
    }
    bPaintFit = true;
    if (bSimulationOutput) XPExPaint(pTWindow);
  }
}

// Picks the routine that solves for the parameters entering the fit linearly: baseline,
// concentrations and systematic noise. The choice depends on the experiment type and on which of
// them are free.
void CExperiment::AlgebraicStep() {
  const bool base = blocalAutoVaryBaseline, RI = blocalFitRINoise, TI = blocalFitTimeIndepNoise;
  switch (ExperimentType) {
    case SEDVELOCITY:
      VelocityBaselineStuff();
      break;
    case ISOTHERM:
    case SPRSOLCOMP:
      // Clears a baseline that an earlier evaluation may have left, since none is fitted for these
      // types.
      xBaseline = 0;
      break;
    case SURFBIND:
      if (base) {
        OptimizeBaseline();
        // The smooth display curve is separate from the fitted points, so the baseline has to be
        // added to it as well.
        AddBaselineToPrettyFit();
      } else {
        xBaseline = 0;
      }
      break;
    case ITC:
    case SPECTROSCOPY:
    case ANISOTROPY:
      if (base) OptimizeBaseline();
      else xBaseline = 0;
      break;
    case DLS:
      // DLS does not look at the baseline switch: a baseline is fitted in each of the three cases.
      // RI noise matters only when the concentrations are free too.
      if (!bAutoVaryConc) OptimizeBaseline();
      else if (!RI) OptimizeBaselineAndConcs();
      else OptimizeRIDNoiseAndConcs();
      break;
    case SEDEQUILIBRIUM:
      // RI noise is considered only when both baseline and concentrations are free. With a fixed
      // baseline the choice is between fitting concentrations and adding the known baseline.
      if (!base) {
        if (bAutoVaryConc) OptimizeConcs();
        else AddBaseline();
      } else if (!bAutoVaryConc) {
        OptimizeBaseline();
      } else if (!RI) {
        OptimizeBaselineAndConcs();
      } else {
        OptimizeRIDNoiseAndConcs();
      }
      break;
    case MULTISEDEQ:
      // TI noise takes precedence: once it is fitted, the baseline switch is not consulted. RI
      // noise and free concentrations then select one of four routines, in a version with or
      // without rotor stretch correction.
      if (TI) {
        if (bCorrectRotorStretchTI) {
          if (bAutoVaryConc) RI ? MultiEQStretchOptimizeTimeIDRIDNoiseAndConcs()
                                : MultiEQStretchOptimizeTimeIDNoiseAndConcs();
          else RI ? MultiEQStretchOptimizeTimeIDRIDNoise() : MultiEQStretchOptimizeTimeIDNoise();
        } else {
          if (bAutoVaryConc) RI ? MultiEQOptimizeTimeIDRIDNoiseAndConcs()
                                : MultiEQOptimizeTimeIDNoiseAndConcs();
          else RI ? MultiEQOptimizeTimeIDRIDNoise() : MultiEQOptimizeTimeIDNoise();
        }
      } else if (base) {
        // Without TI noise, an RI fit needs the baseline switch on as well. If it is off, the
        // branch below ignores RI and handles concentrations or the fixed baseline alone.
        if (bAutoVaryConc) RI ? MultiEqOptimizeRIDNoiseAndConcs() : MultiEqOptimizeBaselineAndConcs();
        else RI ? MultiEQOptimizeRIDNoise() : MultiEqOptimizeBaseline();
      } else {
        if (bAutoVaryConc) MultiEqOptimizeConcs();
        else MultiEqAddBaseline();
      }
      break;
    default:  // ELECTROPHORESIS: nothing
      break;
  }
}
