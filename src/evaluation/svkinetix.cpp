// The reacting velocity experiments on worker threads: when every loaded experiment is a
// velocity experiment and the model reacts at finite rate, the experiments are prepared once
// on the calling thread and then simulated in parallel, one reacting-system run each: every
// worker takes the next experiment not yet taken, so that a dear experiment does not hold up
// the ones a fixed dealing would have queued behind it.
//
// Workers read the model parameters, the settings and the component map and write only the
// experiments dealt to them; the one flag they share is the interrupt, which the calling
// thread raises on a key while it waits and a failing worker raises to stop the others (its
// solver's message tells the two apart). The component map is
// built by the preparation and held (bNoGlobalBaselineActions) until the last worker is joined.
#include "evaluation/svkinetix.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "distributions/kernelstate.h"
#include "evaluation/evaluation.h"
#include "evaluation/families.h"
#include "evaluation/hydrodynamics.h"
#include "evaluation/reacting.h"
#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "kinetics/sedkinetix.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "lamm/clammid.h"
#include "legacysolvers/sedreact.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/threads.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"

bool bparallel = true;

namespace {

bool ThreeSpecies() { return bMonoDimerTetramer || bMonoMmerNmer || bMonoTetraOctamer; }
bool TwoSpecies() { return bHomoNAssoc || bConfChangeKin || bMonoDimer || bMonoTrimer; }
bool Hetero() {
  return IsTwoComponentInteractingSystem() || IsThreeComponentInteractingSystem() ||
         IsQuadComponentInteractingSystem();
}

int Threads() { return iNUMBEROFLAMMTHREADS < 1 ? 1 : iNUMBEROFLAMMTHREADS; }

double D20(double s20, double M) {
  return SvedbergEqS20MtoD20(static_cast<float>(s20), static_cast<float>(M)) * 1e-7;
}

// The apparent coefficients of the self-association species in x's buffer.
void SelfAssociationCoefficients(CExperiment* x) {
  const double MA = AssocMassA;
  if (TwoSpecies()) {
    if (bConfChangeKin) ihomoassocn = 1;
    else if (bMonoDimer) ihomoassocn = 2;
    else if (bMonoTrimer) ihomoassocn = 3;
    if (bConfChangeKin || bMonoDimer || bMonoTrimer) HomoAssocKa = logKaMoDi;
    DiffcoeffMo = static_cast<float>(D20(SedCoeffMo, MA));
    DiffcoeffDi = static_cast<float>(D20(SedCoeffDi, ihomoassocn * MA));
    x->XPSimDiffcoeffMo = static_cast<float>(x->D20ToDapp(D20(SedCoeffMo, MA)));
    x->XPSimSedCoeffMo = static_cast<float>(x->S20ToSapp(SedCoeffMo));
    x->XPSimDiffcoeffDi = static_cast<float>(x->D20ToDapp(D20(SedCoeffDi, ihomoassocn * MA)));
    x->XPSimSedCoeffDi = static_cast<float>(x->S20ToSapp(SedCoeffDi));
  } else if (ThreeSpecies()) {
    if (bMonoDimerTetramer) MoMNassocM = 2, MoMNassocN = 4;
    if (bMonoTetraOctamer) MoMNassocM = 4, MoMNassocN = 8;
    DiffcoeffMo148 = static_cast<float>(D20(SedCoeffMo148, MA));
    DiffcoeffTe148 = static_cast<float>(D20(SedCoeffTe148, MoMNassocM * MA));
    DiffcoeffOct148 = static_cast<float>(D20(SedCoeffOct148, MoMNassocN * MA));
    x->XPSimDiffcoeffMo148 = static_cast<float>(x->D20ToDapp(D20(SedCoeffMo148, MA)));
    x->XPSimDiffcoeffTe148 = static_cast<float>(x->D20ToDapp(D20(SedCoeffTe148, MoMNassocM * MA)));
    x->XPSimDiffcoeffOct148 = static_cast<float>(x->D20ToDapp(D20(SedCoeffOct148, MoMNassocN * MA)));
    x->XPSimSedCoeffMo148 = static_cast<float>(x->S20ToSapp(SedCoeffMo148));
    x->XPSimSedCoeffTe148 = static_cast<float>(x->S20ToSapp(SedCoeffTe148));
    x->XPSimSedCoeffOct148 = static_cast<float>(x->S20ToSapp(SedCoeffOct148));
  }
}

void NonParticipatingSpecies(CExperiment* x, ZEZIWindow* w) {
  const float vbar = static_cast<float>(NonPartiVbar);
  const float mass = static_cast<float>(NonPartiMass), s20 = static_cast<float>(NonPartiS);
  x->XPSimNonPartiS = x->S20ToSapp(NonPartiS, x->fBufferViscosity, x->fBufferDensity, vbar);
  x->XPSimNonPartiBuoyantMass =
      x->Mbuoy20ToMbuoyapp(M20ToMbuoy20(mass, vbar), vbar, x->fBufferDensity, vbar);
  x->XPSimNonPartiD = x->D20ToDapp(SvedbergEqS20MtoD20(s20, mass, vbar), x->fBufferViscosity,
                                   x->fAverageTemperature) * 1e-7;
  x->XPSimNonPartiConc = x->ppMultiLocalExtraConcs ? x->ppMultiLocalExtraConcs[1][1] : 0.0;
  if (x->XPSimNonPartiS <= 0 || x->XPSimNonPartiD < MINDIFFSEDLIMIT * 1e-7)
    XPMessageBox(w, NonPartiRefusalText().c_str(), "simulate s-vel non-participating component", plat::MB_OK);
}

void UnknownOligomer(ZEZIWindow* w) {
  XPMessageBox(w, "incompetent n: unknown incompetent oligomer - assume to be incompentent monomer",
               "simulate monomer - n-mer sedimentation", plat::MB_OK);
}

void IncompetentFractions(CExperiment* x, ZEZIWindow* w) {
  if (IncompetentFractA > 0) {
    const int k = ihomoassocincompn;
    double s = 0, D = 0;
    if (TwoSpecies()) {
      s = x->XPSimSedCoeffMo, D = x->XPSimDiffcoeffMo;
      if (k != 1 && k == ihomoassocn) s = x->XPSimSedCoeffDi, D = x->XPSimDiffcoeffDi;
      else if (k != 1) UnknownOligomer(w);
    } else if (ThreeSpecies()) {
      const int mid = bMonoMmerNmer ? static_cast<int>(MoMNassocM) : bMonoTetraOctamer ? 4 : 2;
      const int big = bMonoMmerNmer ? static_cast<int>(MoMNassocN) : bMonoTetraOctamer ? 8 : 4;
      s = x->XPSimSedCoeffMo148, D = x->XPSimDiffcoeffMo148;
      if (k == 1) {
      } else if (k == mid) {
        s = x->XPSimSedCoeffTe148, D = x->XPSimDiffcoeffTe148;
      } else if (k == big) {
        s = x->XPSimSedCoeffOct148, D = x->XPSimDiffcoeffOct148;
      } else {
        UnknownOligomer(w);
      }
    }
    x->XPIncompLocSimSedcoeffA = s;
    x->XPIncompLocSimDiffcoeffA = D;
  }
  // The hetero fractions sediment as their free component (the table's species 1..3), A and B
  // as an external dimer when so set; written when the run's table is built.
}

// The first failed check ends the preparation: false then.
bool PrepareExperiment(CExperiment* x, ZEZIWindow* w) {
  x->MakeMeniscusBottomRunSedimentationAdjustments(w);
  x->GetGlobalLINKToLocalXPExtinctionData();
  if (!x->CheckRotorSpeedsCompatible(w)) return false;
  if (!x->CheckMeniscusBottomSet(w)) {
    bSimForDistributionError = true;
    return false;
  }
  if (x->FitLeftLim == 0) {
    x->FitLeftLim = x->Meniscus;
    x->SetFitLeftLimIndices();
  }
  if (x->FitRightLim == 0) {
    x->FitRightLim = x->Bottom;
    x->SetFitRightLimIndices();
  }
  for (int k = 1; k <= x->NFILES; ++k)
    for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAFit[k][i] = 0;
  SelfAssociationCoefficients(x);
  if (bWithNonPartiSpec) NonParticipatingSpecies(x, w);
  IncompetentFractions(x, w);
  x->bBufferCorrectionsMade = true;
  return true;
}

void DrawProgress(const CExperiment* x, ZEZIWindow* w, const char* text) {
  CLDrawProgressText(w, static_cast<int>(x->XFrameLeft * 1.2) + 100, x->XDataFrameTop, text);
}

void ProgressStart(const CExperiment* x, ZEZIWindow* w, int i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "simulating xp #%d   ", i);
  DrawProgress(x, w, buf);
}

}  // namespace

// One worker: the experiments it takes from the shared count, until none is left.
class MultiThreadCKXLamm {
 public:
  MultiThreadCKXLamm() = default;
  void SetThreadNb(int n) { ithreadnb = n; }
  int Run() {
    for (int i; (i = nextxp->fetch_add(1)) <= iMaxExp;) {
      icurrentsimxp = i;
      CExperiment* x = ppAllExperiments[i];
      if (!x || !x->bIsActive || x->bNoModelFit) continue;
      x->xpDiscretizationError = x->xpTriDiagError = 0;
      if (BKBINTERRUPT) continue;
      if (simoutput) ProgressStart(x, pTWindow, i);
      const int err = RunSVKinetixSedimentationInThread(x, pTWindow, &(*why)[i]);
      if (XPTranslateCLammErrors(x, err)) {
        BKBINTERRUPT = true;  // the other workers stop, within a step of their solvers
        break;
      }
      if (simoutput) DrawProgress(x, pTWindow, "- done                ");
    }
    return 0;
  }

  int ithreadnb = 0;
  int icurrentsimxp = 0;
  std::atomic<int>* nextxp = nullptr;  // the next experiment to take, shared by the workers
  std::vector<std::string>* why = nullptr;  // the solvers' messages, by experiment
  bool simoutput = false;
  ZEZIWindow* pTWindow = nullptr;
};

bool CanRunMultiThreadSVKinetix() {
  if (!bAllXpVelocity || !bNewSedReactSimulation || SRTESTING) return false;
  if (bHetABC || bHetABC2Site || bHetABTrimer || bHetABCTriple || bQuadABCD || bHetABBCTriple ||
      bHetABBCCTriple || bConfChangeKin)
    return true;
  if (!TwoSpecies() && !ThreeSpecies()) return false;
  const double k1 = std::pow(10.0, static_cast<double>(logHetkoff));
  const double k2 = k1 * std::pow(10.0, static_cast<double>(logHetkoff2));
  if (ThreeSpecies()) return !(k1 > 0.1 && k2 >= 0.1);
  return !(k1 > 0.1);
}

bool PrepareMultiThreadSVKinetix(ZEZIWindow* pTWindow) {
  CheckGlobalLocalIncomp();
  fSimCompoConcentrations[1] = 1.0f;
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments[i];
    if (!x || !x->bIsActive) continue;
    // What the model cannot evaluate (a value its dialogs refuse, stored in its file) is left
    // out, with its fit at zero, as on the single-threaded path: the run command has said why.
    x->bNoModelFit = !WhyNotEvaluable(*x).empty();
    if (x->bNoModelFit) {
      for (int k = 1; k <= x->NFILES; ++k)
        for (int j = 1; j <= x->NDAT[k]; ++j) x->ppAFit[k][j] = 0;
      continue;
    }
    if (!PrepareExperiment(x, pTWindow)) return false;
  }
  bSedEqMassConservation = true;
  bClaverieCN = true;
  bMovingGrid = false;
  UpdateABCConcs();
  bNoGlobalBaselineActions = false;
  MapComps();
  return true;
}

namespace {

// Waits for the workers: on the user-interface thread it serves what they ask of it and polls
// the keyboard at the pace of InterruptPoll; a key raises BKBINTERRUPT, which the workers'
// solvers read at every step, so that one long experiment stops as well.
void JoinPollingKeys(std::vector<std::unique_ptr<plat::WorkerThread>>& threads, int N) {
  if (plat::OnUiThread()) {
    InterruptPoll poll;
    auto done = [&] {
      for (int m = 1; m <= N; ++m)
        if (!threads[m]->Done()) return false;
      return true;
    };
    while (!done()) {
      if (!BKBINTERRUPT && poll.Stop()) BKBINTERRUPT = true;
      plat::backend().peekKey();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  for (int m = 1; m <= N; ++m) {
    threads[m]->Join();
    if (!BKBINTERRUPT && WinKbHit()) BKBINTERRUPT = true;
  }
}

// The first failed experiment's message: inside a fit the fit says it once at its end; else
// the solver's own message, or the box of its error code.
void ReportFailure(ZEZIWindow* pTWindow, const std::vector<std::string>& why) {
  // A failed experiment keeps no fit: its rows hold no computed scans, and no chi-square is shown
  // for them.
  struct MarkFailed {
    const std::vector<std::string>& why;
    ~MarkFailed() {
      for (int i = 1; i <= iMaxExp; ++i)
        if (CExperiment* x = ppAllExperiments[i];
            x && x->bIsActive && !x->bNoModelFit &&
            (x->xpDiscretizationError || x->xpTriDiagError || !why[i].empty()))
          x->bNoModelFit = x->bRunFailed = true;
    }
  } mark{why};
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments[i];
    if (!x || !x->bIsActive || x->bNoModelFit) continue;
    const bool coded = x->xpDiscretizationError || x->xpTriDiagError;
    if (!coded && why[i].empty()) continue;
    // The solver's own words name the values it ran with, as on the single-threaded path.
    const std::string text = !why[i].empty()        ? ReactingFailureInWords(why[i], x)
                             : x->xpTriDiagError     ? std::string("singular tridiagonal matrix")
                                                     : std::string("discretization error: change grid size and readjust max dc/c");
    if (RaiseSolverFailure(text)) return;
    if (!why[i].empty())
      XPMessageBox(pTWindow, text.c_str(), "ERROR in simulation", plat::MB_OK | plat::MB_ICONEXCLAMATION);
    else
      XPSimulationErrorCheck(x, pTWindow);
    return;
  }
}

}  // namespace

void RunMultiThreadSVKinetix(ZEZIWindow* pTWindow) {
  if (!ppAllExperiments) return;
  const bool output = bSimulationOutput;
  bSimulationOutput = false;
  plat::backend().setCursor(plat::Cursor::Wait);
  BKBINTERRUPT = false;
  // A failed check leaves later experiments unprepared: none is run then (the check has said
  // why), instead of workers running on the coefficients of an earlier run.
  const bool prepared = PrepareMultiThreadSVKinetix(pTWindow);
  bNoGlobalBaselineActions = true;
  int active = 0;
  for (int i = 1; i <= iMaxExp; ++i)
    if (ppAllExperiments[i] && ppAllExperiments[i]->bIsActive) ++active;
  const int N = std::max(1, std::min(Threads(), active));  // no idle threads started
  std::vector<std::string> why(iMaxExp + 1);
  if (prepared && bparallel) {
    std::atomic<int> nextxp{1};
    std::vector<MultiThreadCKXLamm> work(N + 1);
    std::vector<std::unique_ptr<plat::WorkerThread>> threads(N + 1);
    for (int m = 1; m <= N; ++m) {
      work[m].SetThreadNb(m);
      work[m].nextxp = &nextxp;
      work[m].simoutput = output;
      work[m].pTWindow = pTWindow;
      work[m].why = &why;
    }
    for (int m = 1; m <= N; ++m) {
      MultiThreadCKXLamm* wk = &work[m];
      threads[m] = std::make_unique<plat::WorkerThread>([wk] { wk->Run(); });
      if (!BKBINTERRUPT && WinKbHit()) BKBINTERRUPT = true;
    }
    JoinPollingKeys(threads, N);
  } else if (prepared) {
    for (int i = 1; i <= iMaxExp; ++i) {
      CExperiment* x = ppAllExperiments[i];
      if (!x || !x->bIsActive || x->bNoModelFit) continue;
      x->xpDiscretizationError = x->xpTriDiagError = 0;
      if (output) ProgressStart(x, pTWindow, i);
      const int err = RunSVKinetixSedimentationInThread(x, pTWindow, &why[i]);
      if (XPTranslateCLammErrors(x, err) || BKBINTERRUPT) break;
      if (output) DrawProgress(x, pTWindow, "- done                ");
    }
  }
  bNoGlobalBaselineActions = false;
  ReportFailure(pTWindow, why);
  plat::backend().setCursor(plat::Cursor::Arrow);
  bSimulationOutput = output;
  if (output) XPExPaint(pTWindow);
}

bool XPTranslateCLammErrors(CExperiment* x, int LammEqError) {
  if (LammEqError <= 0) return false;
  if (LammEqError == 2) x->xpDiscretizationError = 1;
  if (LammEqError == 3) x->xpTriDiagError = 1;
  return true;
}

void XPSimulationErrorCheck(CExperiment* x, ZEZIWindow*) {
  ReportSimulationErrors(x->xpTriDiagError, x->xpDiscretizationError, x);
}

namespace {

// An ideal run of x on a worker: no key polling of its own, the experiment's error number.
int IdealRunInThread(CExperiment* x, double s, double D, double c, int compo, bool accumulate,
                     ZEZIWindow* w) {
  CLammIdeal lamm;
  lamm.CLSetGlobalModelNonIAIdeal();
  lamm.CLINOWNTHREAD = true;
  x->SetCLammSimStandardParameters(s, D, c, compo, &lamm, w, accumulate);
  return lamm.CLRunSedimentation();
}

bool CommonGridMode(const CExperiment* x) {
  return bAutoVaryConc || x->blocalFitRINoise || x->blocalFitTimeIndepNoise;
}

}  // namespace

int RunSVKinetixSedimentationInThread(CExperiment* x, ZEZIWindow* pTWindow, std::string* why) {
  CExperiment& e = *x;
  if (!e.bIsActive || e.ExperimentType != SEDVELOCITY) return -1;
  e.bBufferCorrectionsMade = false;
  e.bZeroModel = false;
  e.XPCurrentComponent = 1;
  e.XPAllocateSedReactSpecTable(MAXSEDREACT, MAXSEDREACTCOMPONENTS);
  if (!FillSedReactSpeciesTable(x)) return 4;
  e.MakeSedReactSmallestSpecies();
  int err;
  {
    CSedKinetix kx;
    kx.CKXINOWNTHREAD = true;
    LoadSedKinetixTable(x, &kx);
    LoadCKXStandard(x, e.XPSRSmallestSpecS, (1 - e.VBAR * e.fBufferDensity) * e.XPSRSmallestSpecM,
                    e.XPCurrentComponent, &kx, pTWindow);
    err = kx.CKXRunSedimentationReact();
    if (err > 0 && why) *why = kx.CKXFailure;
  }
  if (err > 0) return err;

  // The incompetent fractions, as ideal species added onto the reacting system's signal.
  auto fraction = [&](double s, double D, double amplitude) {
    e.XPCurrentComponent = 2;
    e.localXPSimConcentration = static_cast<float>(amplitude);
    int r = IdealRunInThread(x, s, D, e.localXPSimConcentration, 2, false, pTWindow);
    if (r <= 0 && CommonGridMode(x)) {
      for (int k = 1; k <= e.NFILES; ++k)
        for (int i = 1; i <= e.nCommonGrid; ++i)
          e.pppACommonLammFitData[1][k][i] += e.pppACommonLammFitData[2][k][i];
    }
    e.XPCurrentComponent = 1;
    return r;
  };
  const bool hetero = Hetero();
  if (IncompetentFractA > 0 && !BKBINTERRUPT) {
    double s = e.XPIncompLocSimSedcoeffA, D = e.XPIncompLocSimDiffcoeffA, amp;
    if (hetero) {
      HeteroIncompetentCoefficients(x, 1, &s, &D);
      e.XPIncompLocSimSedcoeffA = s, e.XPIncompLocSimDiffcoeffA = D;
      amp = HeteroIncompetentAmplitude(x, 1);
    } else {
      amp = static_cast<double>(IncompetentFractA) * e.Pathlength * e.xExtinctionCoeffA *
            e.xConcentrationFactor * ConcentrationPartnerA(x)->pLocalConcentrations[1];
    }
    if ((err = fraction(s, D, amp)) > 0) return err;
  }
  if (hetero && IncompetentFractB > 0 && !BKBINTERRUPT) {
    HeteroIncompetentCoefficients(x, 2, &e.XPIncompLocSimSedcoeffB, &e.XPIncompLocSimDiffcoeffB);
    if ((err = fraction(e.XPIncompLocSimSedcoeffB, e.XPIncompLocSimDiffcoeffB,
                        HeteroIncompetentAmplitude(x, 2))) > 0)
      return err;
  }
  if (hetero && !IsTwoComponentInteractingSystem() && IncompetentFractC > 0 && !BKBINTERRUPT) {
    HeteroIncompetentCoefficients(x, 3, &e.XPIncompLocSimSedcoeffC, &e.XPIncompLocSimDiffcoeffC);
    if ((err = fraction(e.XPIncompLocSimSedcoeffC, e.XPIncompLocSimDiffcoeffC,
                        HeteroIncompetentAmplitude(x, 3))) > 0)
      return err;
  }
  if (bWithNonPartiSpec && !BKBINTERRUPT && e.XPSimNonPartiConc > 0) {
    err = IdealRunInThread(x, e.XPSimNonPartiS, e.XPSimNonPartiD, e.XPSimNonPartiConc,
                           e.XPCurrentComponent, true, pTWindow);
    if (err > 0) return err;
  }
  NoteZeroModel(e);  // before the linear step adds baseline and systematic noise
  e.VelocityBaselineStuff();
  if (e.DataType == INTENSITY && e.ppADataRef)
    for (int k = 1; k <= e.NFILES; ++k)
      for (int i = 1; i <= e.NDAT[k]; ++i)
        e.ppAFit[k][i] =
            static_cast<float>(e.ppADataRef[k][i] * std::exp(-2.30258509 * e.ppAFit[k][i]));
  e.bPaintFit = true;
  return 0;
}
