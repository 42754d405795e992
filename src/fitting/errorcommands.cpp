// The error-analysis commands of the Statistics menu that run on the active fit: Monte-Carlo
// error analysis and the GMMA information and consistency matrices.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/analysisadapter.h"
#include "fitting/confidence.h"
#include "fitting/constrainedfit.h"
#include "fitting/covariance.h"
#include "fitting/fitkeeper.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/fixedtask.h"
#include "fitting/gmma.h"
#include "fitting/groups.h"
#include "fitting/montecarlo.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "fitting/searchdialogues.h"
#include "fitting/services.h"
#include "fitting/trajectory.h"
#include "kit/numberprompt.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "kit/progressline.h"
#include "kit/winutil.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/memory.h"
#include "platform/ui/boxstyle.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "resources/commandids.h"
#include "shell/zeziwindow.h"

namespace {

const char* const kMC = "Monte-Carlo Error Analysis";

bool Ask(const std::string& text, const char* caption) {
  return plat::MessageBox(text, caption, plat::MB_YESNO) == plat::IDYES;
}

// A one-line progress text drawn straight onto the window (gone at the next repaint).
void WindowText(int x, int y, const std::string& text) {
  auto dc = plat::MainWindow().ClientDC();
  if (dc) dc->TextOut(x, y, text);
}

template <class Fn>
void ForActive(Fn fn) {
  if (!ppAllExperiments) return;
  for (int x = 1; x <= iMaxExp; ++x)
    if (ppAllExperiments[x] && ppAllExperiments[x]->bIsActive) fn(ppAllExperiments[x]);
}

// The reduced chi-square an iteration's fit should reach: each experiment's synthetic noise
// against the rms deviation of its fit scales its share of the fit's chi-square; the largest
// ratio bounds them all.
double MonteCarloExpectedChiSquare(double fitChiSquare) {
  double ratio = 1.0;
  ForActive([&](CExperiment* x) {
    if (x->locrmsd > 0 && x->fMonteCarloNoise > 0)
      ratio = std::max(ratio, static_cast<double>(x->fMonteCarloNoise) * x->fMonteCarloNoise / (x->locrmsd * x->locrmsd));
  });
  return fitChiSquare * ratio;
}

// Where an active experiment reads its scans interpolated onto the common grid and its fit's
// signal, read so, departs from itself by more than the rmsd of its residuals: the note of
// that reading's bias (the experiment with the largest departure in rmsd units), else "".
std::string GridReadingNote() {
  double worst = 1.0;
  std::string note;
  ForActive([&](CExperiment* x) {
    const CExperiment::GridReading g = x->GridReadingOfTheFit();
    if (g.scan == 0 || !(x->locrmsd > 0) || g.departure <= worst * x->locrmsd) return;
    worst = g.departure / x->locrmsd;
    const double step = x->pCommonDataGrid[2] - x->pCommonDataGrid[1];
    note = MonteCarloGridReadingNote(x->iExperimentNumber, g.scan, std::round(step * 1e6) / 1e6, g.departure,
                                     g.radius, x->locrmsd);
  });
  return note;
}

}  // namespace

bool MLMonteCarlo(ZEZIWindow* pWind, long nsims, float confidencelevel, char* datastoredir,
                  bool buseprev) {
  if (RefuseNothingFloated(kMC)) return true;
  // A start that is no fit (held or typed values) gives intervals about itself: said as the
  // covariance report says it at the same values.
  const std::string startnote = StartPointNoteByGradient(ActiveFitProblem(), pWind);
  // An evaluation that refused to run there (and said why) refuses at every iteration.
  if (RefusedThisCommand()) return false;
  int n = SimValuesToOptiPars(0, nullptr);
  // Integrals of the hybrid distribution as further recorded entries.
  bMonteCarloMixContiDiscMCIntegration = false;
  MonteCarloMCDIntegrationnranges = 0;
  if (bMixContiDisc && nMCDspecies1 > 2 && Ask("statistics of signal and sw from integrated c(s)?", kMC) &&
      MCDcont1S)
    AskMonteCarloIntegrationRanges(MCDcont1S[1], MCDcont1S[nMCDspecies1]);
  // The store holds the integrals after the vector's entries (filled by OptiParsToMCStore).
  const int nintegration = bMixContiDisc ? MonteCarloIntegrationEntries(nullptr, nullptr) : 0;
  // Every iteration keeps a row of the recorded values: refuse a count whose rows do not fit
  // in memory before anything is allocated.
  const std::string tooMany = MonteCarloStoreRefusal(nsims, n + nintegration, plat::UsableMemoryBytes());
  if (!tooMany.empty()) {
    plat::MessageBox(tooMany, kMC, plat::MB_OK);
    return false;
  }
  // Every iteration starts from the whole fit (its linear parameters, noise and loadings
  // too), and the fit is all there again when the analysis ends.
  FitStateKeeper kept;
  std::vector<float> start(n + 1);
  SimValuesToOptiPars(n, start.data());
  AllocateParameterStore(n + nintegration);
  OptiParsToMCStore(start.data());
  MonteCarloServices s;
  s.startNote = startnote;
  s.N = n + nintegration;
  s.labels.assign(s.N + 1, "");
  for (int i = 1; i <= s.N; ++i) s.labels[i] = ppParameterNames[i];
  s.best.assign(pExternParameterStore, pExternParameterStore + s.N + 1);
  ForActive([](CExperiment* x) { x->AllocateMonteCarloData(); });
  s.fitChiSquare = CalculateReducedChiSquare();
  s.expectedChiSquare = MonteCarloExpectedChiSquare(s.fitChiSquare);
  s.biasNote = MonteCarloModelBiasNote();
  if (s.biasNote.empty()) s.biasNote = GridReadingNote();
  bInMonteCarloProc = true;
  bMonteCarloRandomizeStartingPoints = Ask("randomize starting point at each iteration?", kMC);
  bool showResiduals = Ask("show residuals at each iteration?", kMC);
  MCJUMPOUT = false;
  CProgressLine progress;
  progress.Setup(pWind, 10, 10);
  progress.MakeItPurple();
  s.makeData = [] { ForActive([](CExperiment* x) { x->MakeMonteCarloData(true); }); };
  FitEnding ending;
  s.fit = [&](float* values, float* chisq) {
    ending = Optimize(pWind);
    for (int i = 1; i <= n + nintegration; ++i) values[i] = pExternParameterStore ? pExternParameterStore[i] : 0.0f;
    *chisq = static_cast<float>(CalculateReducedChiSquare());
    if (showResiduals && ppAllExperiments)
      for (int x = iMaxExp; x >= 1; --x)
        if (ppAllExperiments[x] && ppAllExperiments[x]->bShowExperiment) ppAllExperiments[x]->UpdateResMF(true);
    return !MCJUMPOUT;
  };
  s.notConverged = [&] { return ending.Converged() ? std::string() : ending.Text(); };
  s.restart = [&] { kept.Restore(); };
  s.askStop = [] {
    // An evaluation that refused to run (and said why) refuses at every iteration.
    if (LastFitRefused()) return true;
    if (Ask("stop further iterations?", kMC)) return true;
    MCJUMPOUT = false;
    return false;
  };
  s.progress = [&](double f) { progress.Progress(static_cast<float>(f), pWind); };
  MonteCarloResult r = RunMonteCarlo(s, nsims, confidencelevel, datastoredir, buseprev);
  progress.Close(pWind);
  bInMonteCarloProc = false;
  if (!LastFitRefused()) plat::MessageBox(r.summary, kMC, plat::MB_OK);
  ForActive([](CExperiment* x) { x->FreeMonteCarloData(true); });
  kept.Restore();
  CalculateReducedChiSquare();  // the fit's statistics of the whole fit again
  FreeParameterStore();
  bMonteCarloMixContiDiscMCIntegration = false;
  MonteCarloMCDIntegrationnranges = 0;
  return true;
}

void ZEZIWindow::CmMonteCarloNonlinearRegression() {
  if (GetNExpAllocated() <= 0) {
    plat::MessageBox("no data", kMC, plat::MB_OK);
    return;
  }
  plat::MessageBox("Note: Precision of Monte-Carlo errors can be limited by convergence of non-linear regression",
                   kMC, plat::MB_OK);
  long iterations = 1000;
  float level = 0.68f;
  // A Cancel at either prompt leaves the command, as at the file prompt after them.
  if (!AskCount(NumberPrompt::MonteCarloIterations, &iterations, 1000, "number of iterations", kMC)) return;
  if (!AskMonteCarloLevel(NumberPrompt::MonteCarloLevel, iterations, &level, 0.68f, "confidence level", kMC))
    return;
  char path[260] = "";
  if (!GetASavePath(path, sizeof path, "save Monte-Carlo results as", "dat")) return;
  bool useprev = Ask("add to pre-existing iterations?", kMC);
  MLMonteCarlo(this, iterations, level, path, useprev);
  ExPaint();
}

// ---- GMMA matrices ----

namespace {

const char* const kInfo = "Information Matrix";

enum class GroupChoice { Ungrouped, Grouped, Cancelled };

// The group choice of the GMMA commands. Cancelled: the user cancelled the picking, and the
// command ends there.
GroupChoice ChooseGroups(ZEZIWindow* w, const char* existingCaption) {
  int nactive = 0;
  ForActive([&](CExperiment*) { ++nactive; });
  if (!Ask("group experiments?", kInfo)) {
    UngroupExperiments();
    return GroupChoice::Ungrouped;
  }
  if (iiExptGroups && nActiveExptsOrGroups > 0 && AllGroupedXpsActive()) {
    int members = 0;
    for (int g = 1; g <= nActiveExptsOrGroups; ++g) members += iGroupSizes[g];
    if (members == nactive && Ask(std::string(strGroupHeader) + "\n\n - use existing groups?", existingCaption))
      return GroupChoice::Grouped;
  }
  return PickGroupsDialogue(w) ? GroupChoice::Grouped : GroupChoice::Cancelled;
}

void SetGroupActive(int g, bool on) {
  for (int k = 1; k <= iGroupSizes[g]; ++k) {
    CExperiment* x = ppAllExperiments[iiExptGroups[g][k]];
    if (x) x->bIsActive = on;
  }
}

GmmaServices ProductionGmma(ZEZIWindow* w, bool recomputeKinds) {
  GmmaServices s;
  s.G = nActiveExptsOrGroups;
  s.names.assign(s.G + 1, "");
  for (int g = 1; g <= s.G; ++g) s.names[g] = ppGroupNames && ppGroupNames[g] ? ppGroupNames[g] : "";
  s.problem = [w] { return ActiveAnalysisProblem(w); };
  s.setActive = [recomputeKinds](int g, bool on) {
    SetGroupActive(g, on);
    if (recomputeKinds) CheckActiveXpTypes();
  };
  auto list = [](const std::vector<int>& groups, int* nglob) {
    std::vector<int> l(groups.size() + 1);
    for (size_t i = 0; i < groups.size(); ++i) l[i + 1] = groups[i];
    return LocalGroupsReducedChiSquare(l.data(), static_cast<int>(groups.size()), nglob);
  };
  s.chisq = [list](const std::vector<int>& groups) {
    int nglob = 0;
    return list(groups, &nglob);
  };
  s.points = [list](const std::vector<int>& groups) {
    int nglob = 0;
    list(groups, &nglob);
    return static_cast<double>(nglob);
  };
  s.covariance = [w](std::vector<std::vector<double>>& C, std::vector<std::string>& labels) {
    int n = SimValuesToOptiPars(0, nullptr);
    if (n <= 0) return false;
    double** m = dmatrix(1, n, 1, n);
    int dim = n;
    bool ok = MLCovarianceMatrix(w, m, &dim) && dim == n;
    if (ok) {
      C.assign(n + 1, std::vector<double>(n + 1, 0.0));
      labels.assign(n + 1, "");
      for (int i = 1; i <= n; ++i) {
        labels[i] = ppParameterNames && ppParameterNames[i] ? ppParameterNames[i] : "";
        for (int j = 1; j <= n; ++j) C[i][j] = m[i][j];
      }
    }
    free_dmatrix(m, 1, n, 1, n);
    return ok;
  };
  s.progress = [](const std::string& text) { WindowText(250, 40, text); };
  return s;
}

void WriteReport(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    const std::error_code why = plat::LastError();
    plat::MessageBox(plat::FileFailureText("could not open file " + path + " for writing", path, plat::FileAccess::Write, why),
                     "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    plat::MessageBox(text, "ERROR ANALYSIS", plat::MB_OK);
    return;
  }
  std::fprintf(f, "%s ", text.c_str());
  std::fclose(f);
  OpenWrittenReport(path, "report", text, "ERROR ANALYSIS", plat::MB_OK | plat::MB_ICONEXCLAMATION | plat::MB_FIXEDFONT);
}

int ActiveCount() {
  int n = 0;
  ForActive([&](CExperiment*) { ++n; });
  return n;
}

// The GMMA commands compare the fits of experiments (or groups of them) with the floated
// parameters: without two active experiments, or with nothing floated, the command `id` says
// why it has no work. True then.
bool RefuseGmmaWithoutWork(int id) {
  const std::string caption = CommandLabel(id);
  std::string active;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x)
    if (ppAllExperiments[x] && ppAllExperiments[x]->bIsActive) active += (active.empty() ? "#" : ", #") + std::to_string(x);
  if (ActiveCount() < 2) {
    plat::MessageBox("no experiments to compare: GMMA compares two or more active experiments (or groups of them), and " +
                         (active.empty() ? std::string("none is active - load or activate two of them")
                                         : "only " + active + " is active - load or activate another experiment"),
                     caption, plat::MB_OK);
    return true;
  }
  return RefuseNothingFloated(caption.c_str());
}

// All active experiments picked into one group leave the command `id` nothing to compare: it
// says so and ends, its questions' answers (the groups picked, the fit options) put back.
bool RefuseOneGroup(int id, const char* why) {
  if (nActiveExptsOrGroups >= 2) return false;
  plat::MessageBox(std::string("one group of all active experiments: ") + why + " - pick at least two groups",
                   CommandLabel(id), plat::MB_OK);
  plat::NoteAbandoned();
  return true;
}

}  // namespace

void ZEZIWindow::CmGMMMInformationMat() {
  if (RefuseGmmaWithoutWork(CM_GMMMINFORMATIONMAT)) return;
  FitStateKeeper kept;  // the fits of groups of experiments leave their values behind
  MultiSignalSetsKept sets;  // a group run alone asks the multi-signal sets of its own experiments
  double chi2 = CalculateReducedChiSquare();
  const GroupChoice groups = ChooseGroups(this, kInfo);
  if (groups == GroupChoice::Cancelled) return;
  const bool grouped = groups == GroupChoice::Grouped;
  GmmaServices s = ProductionGmma(this, false);
  InformationResult r = ComputeInformationMatrix(s, chi2);
  std::string text = InformationMatrixReport(r, s.names, grouped ? strGroupHeader : "");
  WriteReport(GmmaReportPath(FitConfigPath(), FitWorkFolder(), "InformationMatrix_Results"), text);
}

void ZEZIWindow::CmGMMMConsistencyMat() {
  const char* caption = "Error Surface Projection";
  if (RefuseGmmaWithoutWork(CM_GMMMCONSISTENCYMAT)) return;
  FitStateKeeper kept;
  MultiSignalSetsKept sets;
  AskConstrainedFitOptions(caption);
  if (ChooseGroups(this, kInfo) == GroupChoice::Cancelled) return;
  if (RefuseOneGroup(CM_GMMMCONSISTENCYMAT, "the consistency matrix compares two or more groups")) return;
  GmmaServices s = ProductionGmma(this, true);
  ConsistencyResult r = ComputeConsistencyMatrix(s);
  CheckActiveXpTypes();
  WriteReport(GmmaReportPath(FitConfigPath(), FitWorkFolder(), "ConsistencyMatrix_Results"),
              ConsistencyMatrixReport(r, s.names));
  ExPaint();
}

// ---- GMMA weights ----

namespace {

// "group %d: %s (sigma = %f)" for one member, "group %d: xps a|b (sigma(1)= %f)\n" otherwise.
std::string GroupDescription(int g, const char* singleEnd) {
  char buf[400];
  char name[100] = "";
  int first = iiExptGroups[g][1];
  double sigma = ppAllExperiments[first] ? ppAllExperiments[first]->ExperimentalNoise : 0.0;
  if (iGroupSizes[g] == 1) {
    NameExpt(first, name);
    std::snprintf(buf, sizeof buf, "group %d: %s (sigma = %f)%s", g, name, sigma, singleEnd);
    return buf;
  }
  std::string members;
  for (int k = 1; k <= iGroupSizes[g]; ++k) members += (k > 1 ? "|" : "") + std::to_string(iiExptGroups[g][k]);
  std::snprintf(buf, sizeof buf, "group %d: xps %s (sigma(1)= %f)\n", g, members.c_str(), sigma);
  return buf;
}

std::string GroupShortName(int g) {
  char name[100] = "";
  if (iGroupSizes[g] == 1) {
    NameExpt(iiExptGroups[g][1], name);
    return name;
  }
  std::string s = "g" + std::to_string(g) + "{";
  for (int k = 1; k <= iGroupSizes[g]; ++k) s += (k > 1 ? "|" : "") + std::to_string(iiExptGroups[g][k]);
  return s + "}";
}

// The common start of the two weight commands: the current parameters (1-based; empty, and
// said, when fewer than two experiments are active or nothing floats; empty too when the
// picking of the groups was cancelled), then the fit options and groups.
std::vector<float> StartWeightCommand(ZEZIWindow* w, const char* caption, int id) {
  if (RefuseGmmaWithoutWork(id)) return {};
  const int n = SimValuesToOptiPars(0, nullptr);
  // A search or refit stopped earlier (a key, a failed fit) leaves its stop set: every refit of
  // this command would end at once.
  bSTOPSUBDIMSEARCH = false;
  std::vector<float> P0(n + 1);
  SimValuesToOptiPars(n, P0.data());
  AskConstrainedFitOptions(caption);
  if (ChooseGroups(w, caption) == GroupChoice::Cancelled) return {};
  return P0;
}

}  // namespace

void ZEZIWindow::CmGMMMAdjustWeights() {
  const char* caption = "FIND BEST GMMA WEIGHTS";
  std::vector<float> P0 = StartWeightCommand(this, caption, CM_GMMMADJUSTWEIGHTS);
  if (P0.empty()) return;
  if (RefuseOneGroup(CM_GMMMADJUSTWEIGHTS, "the weights are adjusted against one group kept for reference")) return;
  int G = nActiveExptsOrGroups;
  std::string text = "groups:  \n";
  for (int g = 1; g <= G; ++g) text += GroupDescription(g, "\n");
  text += "\n\nOne group (or xp) needs unchanged weights for reference - please decide which one!";
  plat::MessageBox(text, kInfo, plat::MB_OK);
  int reference = 1;
  // A Cancel at any of the command's prompts cancels the command.
  if (!AskCount(NumberPrompt::SigmaReference, &reference, 1, "which one is reference?", caption)) return;
  reference = std::min(G, reference);
  plat::MessageBox("OK, constant reference for optimization of weights is " + GroupShortName(reference), caption,
                   plat::MB_OK);
  float maxadj = 10;
  if (!AskNumber(NumberPrompt::MaxSigmaAdjustment, &maxadj, 10, true, "input maximum sigma adjustment", caption))
    return;

  // Starting fit, its sigmas and errors.
  std::vector<double> original(iMaxExp + 1, 0.0);
  for (int x = 1; x <= iMaxExp; ++x)
    if (ppAllExperiments[x]) original[x] = ppAllExperiments[x]->ExperimentalNoise;
  GmmaServices s = ProductionGmma(this, false);
  s.setNoiseFactor = [&](int g, double f) {
    for (int k = 1; k <= iGroupSizes[g]; ++k) {
      int x = iiExptGroups[g][k];
      if (ppAllExperiments[x]) ppAllExperiments[x]->ExperimentalNoise = f * original[x];
    }
  };
  GmmaWeights st;
  st.reference = reference;
  st.wmin.assign(G + 1, 0.0f);
  st.wmax.assign(G + 1, std::log(maxadj));
  {
    AnalysisProblem p = s.problem();
    SimplMLOptimize(p);
  }
  st.chi2_0 = CalculateReducedChiSquare();
  std::vector<std::vector<double>> C;
  std::vector<std::string> labels;
  if (!s.covariance(C, labels)) return;
  int np = static_cast<int>(labels.size()) - 1;
  st.iniSigmas.assign(np + 1, 0.0);
  for (int q = 1; q <= np; ++q) st.iniSigmas[q] = std::sqrt(std::max(st.chi2_0 * C[q][q], 0.0));
  for (int x = 1; x <= iMaxExp; ++x)
    if (ppAllExperiments[x]) original[x] = ppAllExperiments[x]->ExperimentalNoise;

  int ndim = G - 1;
  std::vector<float> best(ndim + 1, 0.0f);
  float bestval = GMMAWeightSim(best.data(), s, st);
  auto display = [&](const float* w, float val) {
    std::string line = "ssrs (" + std::to_string(st.evaluations) + ") = ";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%1.6f (", val);
    line += buf;
    for (int g = 1, k = 0; g <= G; ++g) {
      if (g > 1) line += ",";
      if (g == reference) {
        line += " (1.0)";
      } else {
        float v = std::clamp(w[++k], st.wmin[g], st.wmax[g]);
        std::snprintf(buf, sizeof buf, " %1.6f", std::exp(v));
        line += buf;
      }
    }
    WindowText(350, 200, line + ")         ");
    if (val < bestval) {
      bestval = val;
      for (int j = 1; j <= ndim; ++j) best[j] = w[j];
    }
  };
  display(best.data(), bestval);
  JUMPOUT = false;
  bInOptimization = true;
  float** p = matrix(1, G, 1, ndim);
  std::vector<float> y(G + 1);
  for (int i = 1; i <= G; ++i)
    for (int j = 1; j <= ndim; ++j) {
      int g = j < reference ? j : j + 1;
      p[i][j] = i == 1 ? 0.0f : std::clamp(gausdev(0.5f) + 0.5f, st.wmin[g], st.wmax[g]);
    }
  for (int i = G; i >= 1; --i) y[i] = GMMAWeightSim(p[i], s, st);
  int nfunk = 0;
  // The resolution depends on the factors within their allowed range only: a vertex beyond the
  // range whose clamped factors are those of the best point is that point. Refitting it gave a
  // value that differed by the refit's own scatter, and the simplex kept contracting outside
  // the range, a refit and a covariance each, until its vertices collapsed in float.
  auto sameAsBest = [&](const float* w) {
    for (int j = 1; j <= ndim; ++j) {
      int g = j < reference ? j : j + 1;
      if (std::clamp(w[j], st.wmin[g], st.wmax[g]) != std::clamp(best[j], st.wmin[g], st.wmax[g]))
        return false;
    }
    return true;
  };
  GMMASimplexMin(
      p, y.data(), ndim, 0.0001f,
      [&](const float* w) { return sameAsBest(w) ? bestval : GMMAWeightSim(w, s, st); }, &nfunk,
      [&] { return st.stop; }, display);
  free_matrix(p, 1, G, 1, ndim);

  // Final output and the choice to keep the weights.
  std::string out = "xp\tinitial sigma  estimated sigma";
  char buf[200];
  for (int g = 1; g <= G; ++g)
    for (int k = 1; k <= iGroupSizes[g]; ++k) {
      int x = iiExptGroups[g][k];
      std::snprintf(buf, sizeof buf, "\n%d\t%1.6e   %1.6e%s", x, original[x],
                    ppAllExperiments[x] ? ppAllExperiments[x]->ExperimentalNoise : 0.0, g == reference ? " (fixed)" : "");
      out += buf;
    }
  out += "\n\ncovariance parameter sigmas: initial - final(scaled)\n";
  double root = std::sqrt(std::max(st.chi2_0, 1e-300));
  for (int q = 1; q <= np; ++q) {
    std::string l = labels[q].size() >= 16 ? labels[q].substr(0, 10) : labels[q];
    // A search stopped before any refit's covariance has no final errors: 0 would read as exact.
    if (q < static_cast<int>(st.sigmas.size()))
      std::snprintf(buf, sizeof buf, "%15s:\t%1.6f\t\t%1.6f\n", l.c_str(), st.iniSigmas[q] / root, st.sigmas[q] / root);
    else
      std::snprintf(buf, sizeof buf, "%15s:\t%1.6f\t\t(not computed)\n", l.c_str(), st.iniSigmas[q] / root);
    out += buf;
  }
  if (st.stop) {
    std::snprintf(buf, sizeof buf, "\nthe search was stopped %s after %d evaluations: the weights are the best found before\n",
                  st.stoppedByKey ? "by a key" : "by a refit that failed", st.evaluations);
    out += buf;
  }
  out += "\n\nkeep new weights?";
  st.stop = false;
  if (plat::MessageBox(out, caption, plat::MB_YESNO) == plat::IDYES) {
    GMMAWeightSim(best.data(), s, st);
  } else {
    OptiParsToSimValues(P0.data());
    std::vector<float> zeros(ndim + 1, 0.0f);
    GMMAWeightSim(zeros.data(), s, st);
  }
  bInOptimization = false;
  ExPaint();
}

namespace {

// The limits of every parameter by F statistics after the weight-range examination: the
// level and, per parameter, the range and step to search (limits -999 until found).
struct AllParameterSearch {
  bool on = false;
  bool cancelled = false;  // a prompt of it was cancelled: the command ends
  std::vector<float> min, max, step, low, up;
};

// The matrix the weight commands take from the covariance is that of the parameters divided by
// their values (a parameter of 0 keeps its own units), so its diagonal's root is a relative error;
// a range or step around the value needs it in the value's units.
double ErrorInOwnUnits(double relative, float value) {
  return relative * (value != 0.0f ? std::fabs(static_cast<double>(value)) : 1.0);
}

AllParameterSearch AskAllParameterSearch(const char* caption, const std::vector<float>& start,
                                         const std::vector<double>& errors,
                                         const std::vector<std::string>& labels) {
  AllParameterSearch a;
  int np = static_cast<int>(start.size()) - 1;
  a.min.assign(np + 1, 0.0f);
  a.max.assign(np + 1, 0.0f);
  a.step.assign(np + 1, 0.0f);
  a.low.assign(np + 1, -999.0f);
  a.up.assign(np + 1, -999.0f);
  if (!Ask("search projections with F-statistics for all directions from current weights?", caption)) return a;
  const char* fcap = "F-statistics error analysis";
  float P = SearchConfidenceLevel;
  if (!AskNumber(NumberPrompt::ReportLevel, &P, SearchConfidenceLevel, true, "please enter P (or factor if > 1)", fcap)) {
    a.cancelled = true;
    return a;
  }
  for (int q = 1; q <= np; ++q) {
    float e = static_cast<float>(errors[q]);
    float sugg[3] = {start[q] - 100 * e, start[q] + 100 * e, e / 3};
    float* out[3] = {&a.min[q], &a.max[q], &a.step[q]};
    const char* prompts[3] = {"test min for %s", "test max for %s", "test step for %s"};
    for (int k = 0; k < 3; ++k) {
      char prompt[300];
      std::snprintf(prompt, sizeof prompt, prompts[k], labels[q].c_str());
      if (!AskNumber(NumberPrompt::AnyNumber, out[k], sugg[k], true, prompt, fcap)) {
        a.cancelled = true;
        return a;
      }
    }
  }
  SearchConfidenceLevel = P;
  a.on = true;
  return a;
}

}  // namespace

void ZEZIWindow::CmGMMAExamineRange() {
  const char* caption = "GMMA WEIGHTS RANGE";
  std::vector<float> P0 = StartWeightCommand(this, caption, CM_GMMAEXAMINERANGE);
  if (P0.empty()) return;
  int G = nActiveExptsOrGroups;
  if (G < 1) return;
  GmmaWeights st;
  st.scaleByChi2 = false;
  st.wmin.assign(G + 1, 0.0f);
  st.wmax.assign(G + 1, 0.0f);
  for (int g = 1; g <= G; ++g) {
    std::string d = GroupDescription(g, ":");
    float lo = 0.5f, hi = 3.0f;
    // A Cancel at any of the command's prompts cancels the command.
    if (!AskNumber(NumberPrompt::SigmaFactor, &lo, 0.5f, true, ("min sigma factor for " + d).c_str(), caption)) return;
    if (!AskNumber(NumberPrompt::SigmaFactor, &hi, 3.0f, true, ("max sigma factor for " + d).c_str(), caption)) return;
    st.wmin[g] = std::log(std::min(lo, hi));
    st.wmax[g] = std::log(std::max(lo, hi));
  }
  long R = 0;
  if (!AskCount(NumberPrompt::ExtraRandomWeights, &R, 0, "add # of extra random weights?", caption)) return;
  // Every group doubles the design: say how many refits that is before starting.
  double designs = std::ldexp(1.0, G) + static_cast<double>(R);
  char msg[200];
  std::snprintf(msg, sizeof msg, "the weight range needs %.0f refits with covariance matrices - start?", designs);
  if (!Ask(msg, caption)) return;

  std::vector<double> original(iMaxExp + 1, 0.0);
  GmmaServices s = ProductionGmma(this, false);
  s.setNoiseFactor = [&](int g, double f) {
    for (int k = 1; k <= iGroupSizes[g]; ++k) {
      int x = iiExptGroups[g][k];
      if (ppAllExperiments[x]) ppAllExperiments[x]->ExperimentalNoise = f * original[x];
    }
  };
  {
    AnalysisProblem p = s.problem();
    SimplMLOptimize(p);
  }
  st.chi2_0 = CalculateReducedChiSquare();
  std::vector<std::vector<double>> C;
  std::vector<std::string> labels;
  if (!s.covariance(C, labels)) return;
  int np = static_cast<int>(labels.size()) - 1;
  st.iniSigmas.assign(np + 1, 0.0);
  for (int q = 1; q <= np; ++q) st.iniSigmas[q] = std::sqrt(std::max(C[q][q], 0.0));
  for (int x = 1; x <= iMaxExp; ++x)
    if (ppAllExperiments[x]) original[x] = ppAllExperiments[x]->ExperimentalNoise;
  std::vector<float> start(np + 1);
  SimValuesToOptiPars(np, start.data());
  // The starting errors in the parameters' units: the search ranges and the report's first row.
  std::vector<double> errors(np + 1, 0.0);
  for (int q = 1; q <= np; ++q) errors[q] = ErrorInOwnUnits(st.iniSigmas[q], start[q]);
  AllParameterSearch all = AskAllParameterSearch(caption, start, errors, labels);
  if (all.cancelled) return;

  JUMPOUT = false;
  bInOptimization = true;
  long N = static_cast<long>(std::ldexp(1.0, G));
  std::vector<double> vmin(np + 1, 1e300), vmax(np + 1, -1e300), sum(np + 1, 0.0), sum2(np + 1, 0.0),
      serr(np + 1, 0.0);
  std::string rows;
  char buf[200];
  int counted = 0;
  std::vector<float> w(G + 1);
  for (long pt = 1; pt <= N + R; ++pt) {
    for (int g = 1; g <= G; ++g)
      w[g] = pt <= N ? (GmmaDesignLevel(pt, g, G) ? st.wmax[g] : st.wmin[g])
                     : static_cast<float>(randminmax(st.wmin[g], st.wmax[g]));
    float res = GMMAWeightSim(w.data(), s, st);
    if (st.stop) break;
    ++counted;
    std::vector<float> fitted(np + 1);
    SimValuesToOptiPars(np, fitted.data());
    std::snprintf(buf, sizeof buf, "ssrs (%d) = %1.6f (", st.evaluations, res);
    std::string line = buf;
    std::snprintf(buf, sizeof buf, "%3d  ", counted);
    rows += buf;
    for (int g = 1; g <= G; ++g) {
      std::snprintf(buf, sizeof buf, "%s %1.6f", g > 1 ? "," : "", std::exp(w[g]));
      line += buf;
      std::snprintf(buf, sizeof buf, "%6.3f       ", std::exp(w[g]));
      rows += buf;
    }
    WindowText(350, 200, line + ")         ");
    rows += " ---->  ";
    for (int q = 1; q <= np; ++q) {
      vmin[q] = std::min(vmin[q], static_cast<double>(fitted[q]));
      vmax[q] = std::max(vmax[q], static_cast<double>(fitted[q]));
      sum[q] += fitted[q];
      sum2[q] += static_cast<double>(fitted[q]) * fitted[q];
      double rel = st.iniSigmas[q] > 0 ? st.sigmas[q] / st.iniSigmas[q] : 0.0;
      serr[q] += rel;
      std::snprintf(buf, sizeof buf, "%-8f (%-8f) | ", fitted[q], rel);
      rows += buf;
    }
    std::snprintf(buf, sizeof buf, " (scaled resolution = %f)\n", res);
    rows += buf;
  }
  // Back to the starting weights and parameters. Refits a key (or a failed refit) stopped
  // stop the command's searches too.
  OptiParsToSimValues(P0.data());
  const bool refitsStopped = st.stop;
  st.stop = false;
  std::vector<float> zeros(G + 1, 0.0f);
  for (int g = 1; g <= G; ++g) s.setNoiseFactor(g, 1.0);
  int searched = 0;
  {
    AnalysisProblem p = s.problem();
    SimplMLOptimize(p);
    if (all.on && !refitsStopped)
      searched = SearchAllConfidenceIntervals(p, SearchConfidenceLevel, np, all.min.data(), all.max.data(),
                                              all.step.data(), all.low.data(), all.up.data(),
                                              GetNumberOfFloatingLinearBaselineParameters(), labels.data());
  }
  std::string t = "weight factors, best-fit parameters and normalized stddev(covar) (first row is absolute)\nw#:  ";
  for (int g = 1; g <= G; ++g) {
    std::snprintf(buf, sizeof buf, "%-12s ", GroupShortName(g).c_str());
    t += buf;
  }
  t += " ---->  ";
  for (int q = 1; q <= np; ++q) {
    std::snprintf(buf, sizeof buf, "%-15s       ", labels[q].c_str());
    t += buf;
  }
  t += "\n";
  std::snprintf(buf, sizeof buf, "%3d  ", 0);
  t += buf;
  for (int g = 1; g <= G; ++g) t += "  1.000       ";
  t += " ---->  ";
  for (int q = 1; q <= np; ++q) {
    std::snprintf(buf, sizeof buf, "%-8f (%-8f) | ", start[q], errors[q]);
    t += buf;
  }
  std::snprintf(buf, sizeof buf, " (expected scaled resolution = %d)\n\n", np);
  t += buf;
  t += rows;
  t += "\n\nsummary:\n                ";
  for (int q = 1; q <= np; ++q) {
    std::snprintf(buf, sizeof buf, "%-12s ", labels[q].c_str());
    t += buf;
  }
  auto summaryRow = [&](const char* head, auto value) {
    t += std::string("\n") + head;
    for (int q = 1; q <= np; ++q) {
      std::snprintf(buf, sizeof buf, "%-11f ", counted ? value(q) : 0.0);
      t += buf;
    }
  };
  summaryRow("range min:      ", [&](int q) { return vmin[q]; });
  summaryRow("range max:      ", [&](int q) { return vmax[q]; });
  summaryRow("avg sampled:    ", [&](int q) { return sum[q] / counted; });
  summaryRow("stddev sampled: ", [&](int q) {
    double m = sum[q] / counted;
    return std::sqrt(std::max(sum2[q] / counted - m * m, 0.0));
  });
  summaryRow("avg fact.(cov): ", [&](int q) { return serr[q] / counted; });
  if (all.on) {
    t += "\n";
    t += AllParameterSearchRows(SearchConfidenceLevel, all.low, all.up, static_cast<size_t>(searched));
    if (refitsStopped)
      t += "\nF-statistics search not run: the refits stopped";
    else if (searched < np)
      t += "\nF-statistics search stopped by a key after " + std::to_string(searched) + " of " + std::to_string(np) +
           " parameters";
  }
  t += "\n";
  bInOptimization = false;
  WriteReport(GmmaReportPath(FitConfigPath(), FitWorkFolder(), "WeightRangeDetailedResults"), t);
  ExPaint();
}
