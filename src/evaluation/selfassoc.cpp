// The one-component interacting models (a single species, the conformational change, the
// monomer-n-mer, monomer-dimer(-tetramer), monomer-m-mer-n-mer, monomer-tetramer-octamer and
// the two-step isodesmic model): the coefficients at the experiment's conditions, then by type
// the equilibrium, DLS, anisotropy and isotherm calculators, and for velocity data a rapid
// equilibrium run of the global-array solvers, the slow-reaction run or one Lamm solution, with
// the incompetent oligomer and the non-participating species added.
#include <cmath>
#include <cstdio>
#include <string>

#include "evaluation/dls.h"
#include "distributions/kernelstate.h"
#include "evaluation/evaluation.h"
#include "evaluation/hydrodynamics.h"
#include "evaluation/isodesmicxp.h"
#include "evaluation/reacting.h"
#include "evaluation/sedeq.h"
#include "evaluation/sedeqnonideal.h"
#include "evaluation/simsupport.h"
#include "evaluation/evalwords.h"
#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "isotherms/isothermcalc.h"
#include "isotherms/isotherms.h"
#include "kit/numberprompt.h"
#include "kit/physdomain.h"
#include "kit/fitrunstate.h"
#include "kit/winutil.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simsettings.h"
#include "models/isodesmic.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"

namespace {

// These two groups leave out bIASingleSpec and b2StepIsodesmic, so callers have to test for those
// two separately.
bool ThreeSpecies() { return bMonoDimerTetramer || bMonoMmerNmer || bMonoTetraOctamer; }
bool TwoSpecies() { return bHomoNAssoc || bConfChangeKin || bMonoDimer || bMonoTrimer; }

// The (n, K) pair the calculators read.
void SetNK() {
  // For bHomoNAssoc no branch applies, and ihomoassocn and HomoAssocKa keep the values they
  // already hold. The other models overwrite these globals, so this has to run before a calculator
  // or anything else that reads the pair.
  if (bIASingleSpec || bConfChangeKin) {
    ihomoassocn = 1;
    HomoAssocKa = 0;
  } else if (bMonoDimer) {
    ihomoassocn = 2;
    HomoAssocKa = logKaMoDi;
  } else if (bMonoTrimer) {
    ihomoassocn = 3;
    HomoAssocKa = logKaMoDi;
  }
}

// The (m, n) pair of the three-species models.
void SetMN() {
  // The monomer-m-mer-n-mer model keeps its own sizes; only the tetramer-octamer model is mapped
  // onto them, as 4 and 8. The globals stay changed after the call.
  if (bMonoTetraOctamer) {
    MoMNassocM = 4;
    MoMNassocN = 8;
  }
}

void Prompt(const char* text, float* v) {
  // The dialog works on a copy, so *v keeps its value when AskNumber returns false.
  float answer = *v;
  if (AskNumber(NumberPrompt::ExtinctionCoefficient, &answer, *v, true, text, "")) *v = answer;
}

// The apparent coefficients and the working values of the model.
void Coefficients(CExperiment* x) {
  // D20 in double (the float globals keep a copy); the apparent values from the double.
  auto D20 = [](float s20, double M) {
    return SvedbergEqS20MtoD20(s20, static_cast<float>(M)) * 1e-7;
  };
  const double MA = AssocMassA;
  if (bIASingleSpec) {
    ihomoassocn = 1;
    const double d = D20(SedCoeffMo, MA);
    DiffcoeffMo = static_cast<float>(d);
    SimDiffcoeffMo = x->D20ToDapp(d);
    SimSedCoeffMo = static_cast<float>(x->S20ToSapp(SedCoeffMo));
  } else if (TwoSpecies()) {
    // The size has to be settled before the diffusion coefficients, since the oligomer's mass is
    // ihomoassocn times the monomer's: a dimer of a 50000 monomer is computed with 100000. For
    // bConfChangeKin the size is 1, so both forms share one mass and differ only through their
    // sedimentation coefficients. A bHomoNAssoc model uses the size already set.
    if (bConfChangeKin) ihomoassocn = 1;
    else if (bMonoDimer) ihomoassocn = 2;
    else if (bMonoTrimer) ihomoassocn = 3;
    const double dmo = D20(SedCoeffMo, MA), ddi = D20(SedCoeffDi, ihomoassocn * MA);
    DiffcoeffMo = static_cast<float>(dmo);
    DiffcoeffDi = static_cast<float>(ddi);
    SimDiffcoeffMo = x->D20ToDapp(dmo);
    SimSedCoeffMo = static_cast<float>(x->S20ToSapp(SedCoeffMo));
    SimDiffcoeffDi = x->D20ToDapp(ddi);
    SimSedCoeffDi = static_cast<float>(x->S20ToSapp(SedCoeffDi));
  } else if (ThreeSpecies()) {
    // The defaults 2 and 4 are those of the monomer-dimer-tetramer model. In all three models the
    // Te148 variables hold the middle species and the Oct148 variables the largest one: with
    // MoMNassocM = 3, MoMNassocN = 6 and a monomer mass of 50000 they stand for masses of 150000
    // and 300000.
    double a = 2, b = 4;
    if (bMonoMmerNmer) a = MoMNassocM, b = MoMNassocN;
    else if (bMonoTetraOctamer) a = 4, b = 8;
    const double dmo = D20(SedCoeffMo148, MA), dte = D20(SedCoeffTe148, a * MA),
                 doc = D20(SedCoeffOct148, b * MA);
    DiffcoeffMo148 = static_cast<float>(dmo);
    DiffcoeffTe148 = static_cast<float>(dte);
    DiffcoeffOct148 = static_cast<float>(doc);
    SimDiffcoeffMo148 = x->D20ToDapp(dmo);
    SimDiffcoeffTe148 = x->D20ToDapp(dte);
    SimDiffcoeffOct148 = x->D20ToDapp(doc);
    SimSedCoeffMo148 = static_cast<float>(x->S20ToSapp(SedCoeffMo148));
    SimSedCoeffTe148 = static_cast<float>(x->S20ToSapp(SedCoeffTe148));
    SimSedCoeffOct148 = static_cast<float>(x->S20ToSapp(SedCoeffOct148));
  } else if (b2StepIsodesmic) {
    // No diffusion coefficients are prepared for this model; those of its oligomers are derived
    // from SimIsodeM1buoy when they are asked for.
    SimIsodeFirstStepN = IsodeFirstStepN;
    SimIsodeAddN = IsodeAddN;
    SimIsodeSedcoeffExponent = IsodeSedcoeffExponent;
    SimIsodeSedcoeff1 = static_cast<float>(x->S20ToSapp(IsodeSedcoeff1));
    SimIsodeSedcoeff2 = static_cast<float>(x->S20ToSapp(IsodeSedcoeff2));
    SimIsodeM1buoy = x->Mbuoy20ToMbuoyapp(M20ToMbuoy20(AssocMassA), x->VBAR, x->fBufferDensity);
  }
}

// The apparent (s, D) of the incompetent oligomer of size ihomoassocincompn; an unknown size
// warns and takes the monomer's.
void SelfAssocIncompetentOligomer(ZEZIWindow* w, double* s, double* D) {
  // The outputs are filled with the monomer's values first, so each way out of the function leaves
  // both set, including the one that only warns.
  const int k = ihomoassocincompn;
  const bool three = ThreeSpecies();
  const double smo = three ? SimSedCoeffMo148 : SimSedCoeffMo;
  const double dmo = three ? SimDiffcoeffMo148 : SimDiffcoeffMo;
  *s = smo, *D = dmo;
  if (bIASingleSpec || k == 1) return;
  if (b2StepIsodesmic) {
    *s = IsodesGetOligomerSedcoeff(k);
    *D = IsodesGetOligomerDiffcoeff(k, SimIsodeM1buoy);
    return;
  }
  if (TwoSpecies() && k == ihomoassocn) {
    *s = SimSedCoeffDi, *D = SimDiffcoeffDi;
    return;
  }
  if (three) {
    // Matches the size against the two oligomers of the model. In the monomer-dimer-tetramer model
    // an incompetent size of 4 takes the Oct148 values, while 3 matches neither 2 nor 4 and ends
    // in the warning with the monomer's values.
    int mid = 2, big = 4;
    if (bMonoMmerNmer) mid = static_cast<int>(MoMNassocM), big = static_cast<int>(MoMNassocN);
    else if (bMonoTetraOctamer) mid = 4, big = 8;
    if (k == mid) {
      *s = SimSedCoeffTe148, *D = SimDiffcoeffTe148;
      return;
    }
    if (k == big) {
      *s = SimSedCoeffOct148, *D = SimDiffcoeffOct148;
      return;
    }
  }
  XPMessageBox(w, "incompetent n: unknown incompetent oligomer - assume to be incompentent monomer",
               "simulate monomer - n-mer sedimentation", plat::MB_OK);
}

bool RunEquilibrium(CExperiment* x, ZEZIWindow* w) {
  UpdateABCConcs();
  if (bWithEqNonIdeality) {
    // The inverse-equation calculator takes its reference concentration from the stored scan rows
    // and knows only monomer and dimer, so it has no place for a mass balance or for a further
    // species. These settings are refused rather than ignored.
    if (bWithNonPartiSpec || bSedEqMassConservation || IncompetentFractA > 0) {
      XPMessageBox(w,
                   "nonideal eq with mass conservation, incompetent species, or non-participating "
                   "species not yet implemented",
                   "", plat::MB_OK);
      return false;
    }
    // The mismatch function splits the total into monomer and dimer only. The advice in the
    // message works because a negative logKaMoDi makes the calculator set its constant to 0, which
    // leaves the monomer alone.
    if (!bMonoDimer) {
      XPMessageBox(w,
                   "nonideal eq only implemented for monomer-dimer system \n(for single species "
                   "switch off dimer by setting logKa very small)",
                   "", plat::MB_OK);
      return false;
    }
    // The calculator reads the size and constant from these globals and returns without output for
    // a size above 2, so a value left by another model must not remain here.
    ihomoassocn = 2;
    HomoAssocKa = logKaMoDi;
    NonidealSedEqCalculateHomoAssocInveq(x);
    return true;
  }
  if (!IsAUCData(x->DataType))
    return RefuseNumbered(x, w, "no AUC data in sedimentation equilibrium experiment #%d");
  if (bIASingleSpec || TwoSpecies()) {
    SetNK();
    // The value offered is the monomer's extinction times the oligomer size, 100000 for a dimer of
    // a 50000 monomer. It needs the size from SetNK, so the order of the two matters.
    if (SRTESTING) {
      testExt1 = ihomoassocn * x->xExtinctionCoeffA;
      Prompt("Oligmomer Extinction", &testExt1);
    }
    SedEqCalculateHomoAssoc(x);
  } else if (bMonoDimerTetramer) {
    if (SRTESTING) {
      testExt1 = 2 * x->xExtinctionCoeffA;
      Prompt("Dimer Extinction", &testExt1);
      testExt2 = 4 * x->xExtinctionCoeffA;
      Prompt("Tetramer Extinction", &testExt2);
    }
    SedEqCalculateHomoAssocMoDiTe(x);
  } else if (bMonoMmerNmer || bMonoTetraOctamer) {
    // The sizes have to be in place before the extinction defaults below are formed from them.
    SetMN();
    if (SRTESTING) {
      testExt1 = MoMNassocM * x->xExtinctionCoeffA;
      Prompt("Small Oligomer Extinction", &testExt1);
      testExt2 = MoMNassocN * x->xExtinctionCoeffA;
      Prompt("Large Oligomer Extinction", &testExt2);
    }
    SedEqCalculateHomoMN(x);
  } else if (b2StepIsodesmic) {
    SedEqCalculate2StepIsodesmic(x);
  }
  // Runs after the model's calculator, whose signal the non-participating species is added to.
  if (bWithNonPartiSpec) SedEqAddNonPartiSpec(x);
  return true;
}

bool RunDLS(CExperiment* x, ZEZIWindow* w) {
  UpdateABCConcs();
  // The reset is made in the global setting, so it outlasts this call and the message does not
  // come up again until the size is changed.
  if (IncompetentFractA > 0 && ihomoassocincompn != 1) {
    XPMessageBox(w, "only incompetent monomer implemented with DLS - setting to 1", "ERROR",
                 plat::MB_OK);
    ihomoassocincompn = 1;
  }
  if (bIASingleSpec || TwoSpecies()) {
    SetNK();
    DLSCalculateHomoAssoc(x);
  } else if (bMonoDimerTetramer) {
    DLSCalculateHomoAssocMoDiTe(x);
  } else if (bMonoMmerNmer || bMonoTetraOctamer) {
    SetMN();
    DLSCalculateHomoMN(x);
  } else {
    // Among the models tested above, only the two-step isodesmic one has no branch and ends here.
    return RefuseNumbered(x, w, "model not yet implemented for DLS experiment #%d");
  }
  return true;
}

using Calc = void (*)(CExperiment*);

// Returns false in every case, so a caller can report and give up in one return statement. The
// second message hints at the data file when it has more than one concentration column.
bool NotForIsotherm(CExperiment* x, ZEZIWindow* w) {
  RefuseNumbered(x, w, "model not implemented for isotherm experiment #%d");
  if (x->PCIsoNComp > 1)
    XPMessageBox(w, "(too many concentration columns in isotherm data file?)", "", plat::MB_OK);
  return false;
}

bool RunIsotherm(CExperiment* x, ZEZIWindow* w) {
  if (bConfChangeKin)
    return RefuseNumbered(x, w, "no conformational change models implemented for isotherms #%d");
  const bool nk = bMonoDimer || bMonoTrimer || bHomoNAssoc;
  const bool mn = bMonoMmerNmer || bMonoTetraOctamer;
  // The self-association calculators expect a single concentration column; the isodesmic model is
  // chosen before this is tested.
  const bool one = x->PCIsoNComp == 1;
  switch (x->DataType) {
    case SWISOTHERMDATA:
    case SWCOMPLEXISOTHERM:
    case SWLIMITSISOTHERM:
    case SIGFRACTCOMPLEXISOTHERM: {
      // The isotherm calculators get the incompetent species through SimSedcoeff, so it has to be
      // set before any of them is called. Only s is passed on; D is filled but not used here.
      if (IncompetentFractA > 0 && !BKBINTERRUPT) {
        double s, D;
        if (b2StepIsodesmic) s = IsodesGetOligomerSedcoeff(ihomoassocincompn);
        else SelfAssocIncompetentOligomer(w, &s, &D);
        SimSedcoeff = s;
      }
      if (x->DataType == SWLIMITSISOTHERM) return true;  // nothing is computed
      Calc calc = nullptr;
      // Index into the three tables below, whose entries must stay in this order: weight-average
      // s, complex, signal fraction of the complex. SWCOMPLEXISOTHERM gives 1 and so picks the
      // second function of a row.
      const int t = x->DataType == SWISOTHERMDATA ? 0 : x->DataType == SWCOMPLEXISOTHERM ? 1 : 2;
      static const Calc homo[] = {SwIsothermCalculateHomoAssoc, SwComplexIsothermCalculateHomoAssoc,
                                  SwSigFractComplxIsothermCalculateHomoAssoc};
      static const Calc moditi[] = {SwIsothermCalculateHomoAssocMoDiTe,
                                    SwComplexIsothermCalculateHomoAssocMoDiTe,
                                    SwSigFractComplxIsothermCalculateHomoAssocMoDiTe};
      static const Calc homomn[] = {SwIsothermCalculateHomoMN, SwComplexIsothermCalculateHomoMN,
                                    SwSigFractComplxIsothermCalculateHomoMN};
      // A null calc means refusal. That covers the isodesmic model for the two complex types,
      // files with several concentration columns, and the single species, which belongs to none of
      // the groups tested here.
      if (b2StepIsodesmic) calc = t == 0 ? SwIsothermCalculate2StepIsodesmic : nullptr;
      else if (!one) calc = nullptr;
      else if (nk) SetNK(), calc = homo[t];
      else if (bMonoDimerTetramer) calc = moditi[t];
      else if (mn) SetMN(), calc = homomn[t];
      if (!calc) return NotForIsotherm(x, w);
      calc(x);
      // The flag limits the message to one appearance; the isotherm itself has been computed and
      // counts as a success.
      if (bWithNonPartiSpec && !bNonPartiSpecIsothermWarned) {
        RefuseNumbered(x, w, "non-participatinc species not implemented for isotherm #%d");
        bNonPartiSpecIsothermWarned = true;
      }
      return true;
    }
    case MWISOTHERMDATA: {
      Calc calc = nullptr;
      // As for the s isotherms, the isodesmic model is taken whatever the number of columns, while
      // the others need exactly one.
      if (b2StepIsodesmic) calc = MwIsothermCalculate2StepIsodesmic;
      else if (one && nk) SetNK(), calc = MwIsothermCalculateHomoAssoc;
      else if (one && bMonoDimerTetramer) calc = MwIsothermCalculateHomoAssocMoDiTe;
      else if (one && mn) SetMN(), calc = MwIsothermCalculateHomoMN;
      if (!calc) return RefuseNumbered(x, w, "model not implemented for isotherm experiment #%d");
      calc(x);
      if (bWithNonPartiSpec) RefuseNumbered(x, w, "non-participatinc species not implemented for isotherm #%d");
      return true;
    }
    case PPOPISOTHERM:
      // The number of species in the data has to equal that of the model, 2 for a monomer with one
      // oligomer and 3 for a monomer with two. A monomer-dimer model on data with 3 species is
      // refused.
      if (one && (bMonoDimer || bMonoTrimer || bHomoNAssoc) && x->PCIsoNSpec == 2) {
        SetNK();
        PopIsothermCalculateHomoAssoc(x);
      } else if (one && bMonoDimerTetramer && x->PCIsoNSpec == 3) {
        PopIsothermCalculateHomoAssocMoDiTe(x);
      } else if (one && mn && x->PCIsoNSpec == 3) {
        SetMN();
        PopIsothermCalculateHomoMN(x);
      } else {
        return RefuseNumbered(x, w, "model not yet implemented for isotherm experiment #%d");
      }
      return true;
    default:
      return RefuseNumbered(x, w, "no known isotherm model for isotherm experiment #%d");
  }
}

// The rapid-equilibrium run of the global-array solvers.
constexpr int kRapidGridRefinements = 3;  // up to 8 times the set grid
// Applies to the refined runs alone; the run on the set grid gets a step limit of 0.
constexpr long kRapidRefinedSteps = 20000;

bool RunRapid(CExperiment* x, ZEZIWindow* w) {
  // Only monomer-dimer and monomer-trimer without the nonideal option let AdjustSedMethod choose,
  // from the monomer's s and the rotor speed of the last scan. All others are forced onto
  // MoDiEvolution by switching bMovingGrid off. These settings are global and are not put back at
  // the end.
  if (!bNonidealSelfAssoc && !bHomoNAssoc && !ThreeSpecies() && !b2StepIsodesmic) {
    SimSedcoeff = SimSedCoeffMo;
    AdjustSedMethod(x->pAllParams[x->CTIMEORDER[x->NFILES]].Omega);
  } else {
    bClaverieCN = true;
    bFixedDt = false;
    bMovingGrid = false;
    ChangeNGrid(nGridSize);
  }
  if (b2StepIsodesmic && !b2StepIsodesmicMoDiEvolutionWarned) {
    XPMessageBox(w, "warning:  still need to test and debug b2StepIsodesmic with MoDiEvolution", "",
                 plat::MB_OK);
    b2StepIsodesmicMoDiEvolutionWarned = true;
  }
  // Checked after the branch above, which may have called ChangeNGrid, and before Free is written.
  if (!GlobalArrayVectorsReady()) {
    bSimForDistributionError = true;
    return false;
  }
  // A rapid equilibrium whose boundary sharpens with concentration (large oligomers sediment
  // faster) can be steeper than the set grid resolves: its profile goes negative step after
  // step and the run ends in a discretisation error. The run is then made again on a grid
  // twice as fine, up to kRapidGridRefinements times, each within kRapidRefinedSteps steps
  // projected to the last scan (a boundary no grid resolves, as of a polymer far above its
  // critical concentration, would otherwise creep on in ever shorter steps: such a refinement
  // is given up once its pace shows it cannot finish); the set grid size is kept for the next
  // run.
  const int setGrid = nGridSize;
  const XLAPARAMETER& last = x->pAllParams[x->CTIMEORDER[x->NFILES]];
  // The loop has no condition of its own and ends at the break below, after at most four runs.
  for (int refinement = 0;; ++refinement) {
    MDStepLimit = refinement > 0 ? kRapidRefinedSteps : 0;
    // The end time must be on the clock the run uses: ElapsedSeconds with bTimesFromWWT, RealTime
    // otherwise.
    MDStepLimitEndTime = bTimesFromWWT ? last.ElapsedSeconds : last.RealTime;
    // Each pass starts again from a uniform loading concentration, since the run before it has
    // used the array and the grid may have grown since. Entries run from 1 to the current
    // nGridSize.
    for (int i = 1; i <= nGridSize; ++i) Free[i] = pfConcentration[1];
    MaxRelativeIncrease = 1.0;
    MinRelativeIncrease = 0.1;
    DesiredRelativeIncrease = 0.5;
    StartGlobalArrayRun(x, w);
    x->ResetCLammErrors();
    if (bMovingGrid) MHMoDiEvolution();
    else if (bClaverieCN) MoDiEvolution();
    EndGlobalArrayRun();
    // A set grid of 500 is tried as 500, 1000, 2000 and 4000 points. ChangeNGrid stands last on
    // purpose: it has a side effect and must run only when another pass is due. If it fails, the
    // result of the pass just made is kept.
    if (!DiscretizationError || BKBINTERRUPT || refinement == kRapidGridRefinements ||
        2 * nGridSize > kFieldGridSizeMax || !ChangeNGrid(2 * nGridSize))
      break;
  }
  // Both limits are globals read by the solver, so they are cleared to keep them from cutting
  // short a later run.
  MDStepLimit = 0;
  MDStepLimitEndTime = 0;
  if (nGridSize != setGrid) ChangeNGrid(setGrid);
  // Reports the errors of the last pass alone; a coarser run that was repeated leaves no message.
  // The function returns true even if an error remains.
  ReportSimulationErrors(TriDiagError, DiscretizationError, x);
  return true;
}

bool RunVelocity(CExperiment* x, ZEZIWindow* w) {
  // The dispatcher sends every experiment type it has no case for to this function, so the type
  // has to be checked here.
  if (x->ExperimentType != SEDVELOCITY) {
    XPMessageBox(w, "A+A+... <=> [nA] only implemented for AUC analysis", "", plat::MB_OK);
    return false;
  }
  if (!IsAUCData(x->DataType)) {
    bSimForDistributionError = true;
    return RefuseNumbered(x, w, "no AUC data in sedimentation velocity experiment #%d");
  }
  // The setting is changed globally, so the message appears once and the constraint stays on for
  // what is calculated later.
  if (!bSedEqMassConservation) {
    XPMessageBox(w,
                 "switching on mass balance constraint!\n this is required for fitting with "
                 "sedimentation velocity data",
                 "PROBLEM", plat::MB_OK);
    bSedEqMassConservation = true;
  }
  // The conformational change and the single species are not tested here; for the other models one
  // zero coefficient is enough to stop the run.
  bool bad = false;
  if (TwoSpecies() && !bConfChangeKin)
    bad = SimSedCoeffMo == 0 || SimDiffcoeffMo == 0 || SimSedCoeffDi == 0 || SimDiffcoeffDi == 0;
  if (ThreeSpecies())
    bad = SimSedCoeffMo148 == 0 || SimDiffcoeffMo148 == 0 || SimSedCoeffTe148 == 0 ||
          SimDiffcoeffTe148 == 0 || SimSedCoeffOct148 == 0 || SimDiffcoeffOct148 == 0;
  if (b2StepIsodesmic)
    bad = SimIsodeSedcoeff1 == 0 || SimIsodeSedcoeff2 == 0 || SimIsodeSedcoeffExponent == 0 ||
          SimIsodeM1buoy == 0 || SimIsodeFirstStepN == 0 || SimIsodeAddN == 0;
  if (bad) {
    // A point of a fit (an s of 0, a D lost to the float range) the model cannot compute: the
    // fit ends there once, naming the point, instead of a box at every such trial.
    bSimForDistributionError = true;
    const std::string text = Numbered("bad parameters in velocity self-association model of experiment #%d",
                                      x->iExperimentNumber);
    // A true result means the failure has been taken up elsewhere, so no box is shown; only
    // otherwise is the user told directly.
    if (RaiseSolverFailure(text)) return false;
    XPMessageBox(w, text.c_str(), "", plat::MB_OK);
    return false;
  }

  bNoSed = false;
  bSedReactSimulation = true;
  // logHetkoff2 is relative to the first rate constant. With logHetkoff = 0 and logHetkoff2 = -2,
  // k1 is 1 and k2 is 0.01: a two-species model then counts as instantaneous, but a three-species
  // one does not, because its slower step lies below 0.1.
  const double k1 = std::pow(10.0, static_cast<double>(logHetkoff));
  const double k2 = k1 * std::pow(10.0, static_cast<double>(logHetkoff2));
  bSedReactInstantEq = k1 > 0.1;
  if (ThreeSpecies() && k2 < 0.1) bSedReactInstantEq = false;
  // These overrides must follow the rate tests. The isodesmic model goes to the rapid run whatever
  // the rate constants say, and a single species has no reaction at all.
  if (b2StepIsodesmic) bSedReactInstantEq = true;
  if (bIASingleSpec) {
    bSedReactSimulation = false;
    bSedReactInstantEq = true;
  }

  // A conformational change takes this path even when its rate counts as instantaneous, so
  // RunRapid does not see that model.
  if (!bSedReactInstantEq || bConfChangeKin) {
    if (!RunSelfAssociationReacting(x, w)) return false;
  } else if (!bIASingleSpec) {
    if (!RunRapid(x, w)) return false;
  } else {
    // s in double, as the non-interacting species has it (SimSedCoeffMo keeps the float).
    SimSedcoeff = x->S20ToSapp(SedCoeffMo);
    SimDiffcoeff = SimDiffcoeffMo;
    RunIdealSpecies(x, SimSedcoeff, SimDiffcoeffMo,
                    fSimCompoConcentrations[x->XPCurrentComponent], x->XPCurrentComponent, w);
  }

  // Supplies the share that the main run left out. With IncompetentFractA = 0.2 and a total signal
  // of 1.0, the interacting part was loaded with 0.8 and this species carries 0.2. It is skipped
  // after a user interrupt.
  if (IncompetentFractA > 0 && !BKBINTERRUPT) {
    double s, D;
    SelfAssocIncompetentOligomer(w, &s, &D);
    const CExperiment* partner = ConcentrationPartnerA(x);
    const double amp = static_cast<double>(IncompetentFractA) * x->Pathlength *
                       x->xExtinctionCoeffA * x->xConcentrationFactor *
                       partner->pLocalConcentrations[1];
    RunIncompetentFraction(x, s, D, amp, w);
  }
  RunNonParticipatingSpecies(x, w);
  return true;
}

}  // namespace

// Sets up the shared simulation globals, then hands over to the calculator for the experiment
// type. The calculators read these globals instead of taking arguments, so the whole preparation
// has to come before the final switch. False means that the experiment was refused or the run
// failed.
bool CExperiment::RunSelfAssociation(ZEZIWindow* pTWindow) {
  firstexistcompo = 1;
  XPCurrentComponent = 1;
  fSimCompoConcentrations[1] = 1.0f;
  // Components 2 to 4 are cleared so that nothing set by a model with more components enters this
  // one.
  for (int c = 2; c <= 4; ++c) {
    piComponentExist[c] = 0;
    pfConcentration[c] = 0;
  }
  const double cA = ConcentrationPartnerA(this)->pLocalConcentrations[1];
  // Loading signal of the interacting part. Pathlength 1.2, extinction 1, factor 1 and
  // concentration 0.5 give 0.6; an incompetent fraction of 0.25 leaves 0.45, and RunVelocity adds
  // the rest as a species of its own.
  double amp = static_cast<double>(Pathlength) * xExtinctionCoeffA * xConcentrationFactor * cA;
  if (IncompetentFractA > 0) amp *= 1.0 - IncompetentFractA;
  localXPSimConcentration = static_cast<float>(amp);
  pfConcentration[1] = localXPSimConcentration;
  SimExtinctionCoeffMono = Pathlength * xExtinctionCoeffA;
  switch (ExperimentType) {
    case SEDVELOCITY: case SEDEQUILIBRIUM: case MULTISEDEQ: case ISOTHERM: case SURFBIND:
    case SPECTROSCOPY: case ANISOTROPY:
      // Asked of the user's own value, not of a point a fit reaches (evaluated as it stands).
      if (xExtinctionCoeffA == 0 && !bFitUnderWay &&
          XPMessageBox(pTWindow,
                       Numbered("oops - in xp#%d xExtinctionCoeffA = 0... continue?",
                                iExperimentNumber).c_str(),
                       "ERROR", plat::MB_YESNO) != plat::IDYES)
        return false;
      break;
    default:
      break;
  }
  Coefficients(this);
  if (b2StepIsodesmic) SimMolarConcentration = xConcentrationFactor * cA;
  PrepareNonPartiSpecies(this, true);
  bBufferCorrectionsMade = true;
  if (bNonidealSelfAssoc) {
    const double ks = std::pow(10.0, static_cast<double>(logkcdepsmgml));
    // Converts a coefficient per weight concentration into one per signal: signal is molar
    // concentration times extinction times path, weight concentration is molar concentration times
    // mass. A mass of 60000, an extinction of 50000 and a path of 1.2 give a factor of 1.
    const double perSignal = AssocMassA / (static_cast<double>(xExtinctionCoeffA) * Pathlength);
    kcdepsSelfAssoc = static_cast<float>(ks * perSignal);
    // The diffusion term is the second-virial contribution less ks: 0.03 and 0.01 leave 0.02,
    // scaled by perSignal. Without bWithHydrodynamicsdepkd diffusion gets no concentration
    // dependence.
    kcdepdSelfAssoc = bWithHydrodynamicsdepkd
                          ? static_cast<float>((0.002 * EqSecondVirialB - ks) * perSignal)
                          : 0.0f;
  }

  switch (ExperimentType) {
    case SEDEQUILIBRIUM:
    case MULTISEDEQ:
      return RunEquilibrium(this, pTWindow);
    case DLS:
      return RunDLS(this, pTWindow);
    case ITC:
      return RefuseNumbered(this, pTWindow, "no single component models implemented for ITC #%d");
    case SPRSOLCOMP:
      return RefuseNumbered(this, pTWindow,
                    "no single component models implemented for SPR competition data #%d");
    case SPECTROSCOPY:
      return RefuseNumbered(this, pTWindow,
                    "no single component models implemented yet for SPECTROSCOPY data #%d");
    case SURFBIND:
      return RefuseNumbered(this, pTWindow, "no single component models implemented for SURFBIND #%d");
    case ANISOTROPY:
      // Of the one-component models only monomer-dimer with a single concentration column has an
      // anisotropy calculator. It sets the size and constant itself, as SetNK is not called on
      // this path.
      if (PCIsoNComp == 1 && bMonoDimer) {
        ihomoassocn = 2;
        HomoAssocKa = logKaMoDi;
        AnisotropyBindCalcMoDi(this);
        return true;
      }
      return RefuseNumbered(this, pTWindow, "no single component models implemented for ANISOTROPY data #%d");
    case ISOTHERM:
      return RunIsotherm(this, pTWindow);
    default:
      return RunVelocity(this, pTWindow);
  }
}
