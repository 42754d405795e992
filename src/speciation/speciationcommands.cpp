// The speciation tools of the Options menu: the mass-action-law calculator, the effective-particle
// boundary structure and the species population plot, with the explorer's piggy-back mode.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "models/cmodels.h"
#include "models/massaction.h"
#include "models/speciation.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "shell/zeziwindow.h"
#include "speciation/pspplot.h"
#include "speciation/relpop.h"

namespace {

// Asks the molar totals of the first n components (uM at the prompt, suggested 1 uM). False when
// a prompt is cancelled: the tool then ends without a result.
bool AskTotals(int n, double tot[4]) {
  static const char* const kPrompts[4] = {"c(A) [uM]", "c(B) [uM]", "c(C) [uM]", "c(D) [uM]"};
  for (int k = 0; k < n; ++k) {
    float v = 1.0f;
    if (!AskNumber(NumberPrompt::TotalMicromolar, &v, v, true, kPrompts[k], "")) return false;
    tot[k] = v * 1.0E-6;
  }
  return true;
}

}  // namespace

void ZEZIWindow::CmMassActionLaw() {
  PlainSpeciation plain;
  const SpecModel m = SelectedSpeciationModel();
  if (m == SpecModel::None) {
    WrongModelSaid(CM_MASSACTIONLAW, "no mass action law to solve",
                   "the calculator solves the equilibria of a self-association or of an interaction of two, three or "
                   "four components");
    return;
  }
  const int nc = SpeciationComponents(m);
  double tot[4] = {0, 0, 0, 0};
  if (!AskTotals(nc, tot)) return;
  std::string message = TotalsHeading(nc, tot);
  WriteSelfAssociationParameters(m);
  // With A + B selected by one of the ITC linkage analyses, the constant is theirs.
  const SpeciationSetup setup = SpeciationConstants(m, m == SpecModel::AB && !bHetABC);
  std::vector<double> species;
  SolveSpeciation(setup, tot, &species);
  message += SpeciationResultText(setup, species);
  if (m == SpecModel::QuadABCD) message += "\n\n" + RingEPTPatternText(tot);
  bMCForIsotherm = false;
  MessageBox(message.c_str(), "", plat::MB_OK);
}

void ZEZIWindow::CmPPPredict() {
  CInteractionModel model;
  std::string message = plat::CFormat("%s model ", model.ModelString);
  int n = 0;
  if (IsTwoComponentInteractingSystem())
    n = 2;
  else if (IsThreeComponentInteractingSystem())
    n = 3;
  else if (IsQuadComponentInteractingSystem())
    n = 4;
  if (n == 0) {
    MessageBox("only for multi-component models", "", plat::MB_OK);
    return;
  }
  double tot[4] = {0, 0, 0, 0};
  if (!AskTotals(n, tot)) return;
  message += TotalsHeading(n, tot);
  double totals[5] = {0, tot[0], tot[1], tot[2], tot[3]};
  if (model.CalculateEPT(n, totals))
    message += BoundaryStructureText(model);
  else
    message += " -- error in general EPT module";
  MessageBox(message.c_str(), "", plat::MB_OK);
}

namespace {

constexpr int kTrajectoryPoints = 100;
constexpr float kDefaultMin = 1e-9f, kDefaultMax = 1e-3f;  // M

// A molar range from two prompts in uM; the max prompt follows only an answered min prompt. A
// bound at or below zero has no logarithm and is asked again.
bool AskRange(const char* minPrompt, const char* maxPrompt, float* lo, float* hi) {
  float umin = 0, umax = 0;
  if (!AskNumber(NumberPrompt::PositiveMicromolar, &umin, kDefaultMin * 1e6f, true, minPrompt, "")) return false;
  if (!AskNumber(NumberPrompt::PositiveMicromolar, &umax, kDefaultMax * 1e6f, true, maxPrompt, "")) return false;
  *lo = umin * 1e-6f;
  *hi = umax * 1e-6f;
  return true;
}

bool Ask(ZEZIWindow* w, const char* question) {
  return w->MessageBox(question, "input isotherm data", plat::MB_YESNO) == plat::IDYES;
}

// The two-component trajectory chosen by the three questions: totals of A and B and the abscissa
// (the component that varies). False when a prompt was cancelled or every question answered No.
bool AskTwoComponentTrajectory(ZEZIWindow* w, int nvals, std::vector<float>* a, std::vector<float>* b,
                               std::vector<float>* x) {
  float first = 0, lo = 0, hi = 0;
  auto firstThenRange = [&](NumberPrompt row, const char* firstPrompt, float sugg, const char* minPrompt,
                            const char* maxPrompt) {
    // The first prompt is always followed by the range prompts; a cancel anywhere ends the tool.
    const bool okFirst = AskNumber(row, &first, sugg, true, firstPrompt, "");
    const bool okRange = AskRange(minPrompt, maxPrompt, &lo, &hi);
    return okFirst && okRange;
  };
  if (Ask(w, "titration of constant A?")) {
    if (!firstThenRange(NumberPrompt::TotalMicromolar, "cA const [uM]", 1.0f * 1e6f, "cB min [uM]", "cB max [uM]")) return false;
    *b = LogSpacedTotals(lo, hi, nvals);
    a->assign(nvals, first * 1e-6f);
    *x = *b;
    return true;
  }
  if (Ask(w, "titration of constant B?")) {
    if (!firstThenRange(NumberPrompt::TotalMicromolar, "cB const [uM]", 1.0f * 1e6f, "cA min [uM]", "cA max [uM]")) return false;
    *a = LogSpacedTotals(lo, hi, nvals);
    b->assign(nvals, first * 1e-6f);
    *x = *a;
    return true;
  }
  if (Ask(w, "constant ratio B/A?")) {
    if (!firstThenRange(NumberPrompt::MolarRatio, "cB/cA ratio", 1.0f, "cA min [uM]", "cA max [uM]")) return false;
    *a = LogSpacedTotals(lo, hi, nvals);
    b->resize(nvals);
    for (int i = 0; i < nvals; ++i) (*b)[i] = (*a)[i] * first;
    *x = *a;
    return true;
  }
  w->MessageBox("sorry, no other trajectory implemented", "", plat::MB_OK);
  return false;
}

// 1-based copies for the figure and its files.
std::vector<float> OneBased(const std::vector<float>& v) {
  std::vector<float> r(v.size() + 1, 0.0f);
  std::copy(v.begin(), v.end(), r.begin() + 1);
  return r;
}

// The piggy-back inputs as 0-based vectors (a null vector gives zeros).
std::vector<float> Input(const float* p, int n) {
  std::vector<float> v(static_cast<std::size_t>(n), 0.0f);
  if (p)
    for (int i = 0; i < n; ++i) v[i] = p[i + 1];
  return v;
}

// Hands the result to the explorer: a new output block with the rows, copies of the names.
void ReturnPiggyBack(const SpeciesPopulation& pop, int nvals) {
  const int nspec = static_cast<int>(pop.rows.size());
  AllocateExtRelPopSpecs(nspec, nvals);
  for (int s = 1; s <= nspec; ++s)
    for (int i = 1; i <= nvals; ++i) ppExternRelPopspeciespercentconcmat[s][i] = pop.rows[s - 1][i - 1];
  if (ExternRelPopspeciesnamemat) {
    for (int s = 1; s <= iExternRelPopnspec; ++s) delete[] ExternRelPopspeciesnamemat[s];
    delete[] ExternRelPopspeciesnamemat;
    ExternRelPopspeciesnamemat = nullptr;
  }
  iExternRelPopnamemaxlength = 100;
  ExternRelPopspeciesnamemat = new char*[nspec + 1]();
  for (int s = 1; s <= nspec; ++s) {
    ExternRelPopspeciesnamemat[s] = new char[iExternRelPopnamemaxlength]();
    std::snprintf(ExternRelPopspeciesnamemat[s], iExternRelPopnamemaxlength, "%s", pop.names[s - 1].c_str());
  }
  iExternRelPopnspec = nspec;
  iExternRelPopnvals = nvals;
}

bool PiggyBackInputs() {
  return iExternalRelPopInputnmax > 0 && pExternalRelPopInputpAiconc && pExternalRelPopInputpBiconc;
}

}  // namespace

void ZEZIWindow::CmSpeciesRelPopPlot() {
  const bool piggy = bPiggyBackForNamesAndPercentOnly;
  int nvals = kTrajectoryPoints;
  std::vector<float> a, b, c, x;
  if (piggy) {
    iExternRelPopnamemaxlength = 100;
    FreeExtRelPopSpecs();
    nvals = PiggyBackInputs() ? iExternalRelPopInputnmax : 0;
    a = Input(pExternalRelPopInputpAiconc, nvals);
    b = Input(pExternalRelPopInputpBiconc, nvals);
    c = Input(pExternalRelPopInputpCiconc, nvals);
  } else {
    a.assign(nvals, 0.0f);
    b.assign(nvals, 0.0f);
    c.assign(nvals, 0.0f);
  }
  SpeciesPopulation pop;
  {
    PlainSpeciation plain;
    const SpecModel m = SelectedSpeciationModel();
    const int nc = SpeciationComponents(m);
    bool go = true;
    if (nc == 1) {
      if (!piggy) {
        float lo = 0, hi = 0;
        go = AskRange("c min [uM]", "c max [uM]", &lo, &hi);
        if (go) a = LogSpacedTotals(lo, hi, nvals);
      }
      x = a;
    } else if (nc == 2 && (m != SpecModel::AB || bHetABC)) {
      if (piggy)
        x = b;
      else
        go = AskTwoComponentTrajectory(this, nvals, &a, &b, &x);
    } else if (nc >= 3) {
      MessageBox("not yet implemented", "", plat::MB_OK);
      go = false;
    } else {
      // A model without species populations: said where the user asked for the plot.
      if (!piggy)
        WrongModelSaid(CM_SPECIESRELPOPPLOT, "no species populations to plot",
                       "the plot is that of a self-association or of an interaction of two components");
      go = false;
    }
    if (go) OneTwoComponentPopulations(m, a, b, &pop);
  }
  if (piggy) {
    ReturnPiggyBack(pop, nvals);
    return;
  }
  const int nspec = static_cast<int>(pop.rows.size());
  if (nspec == 0) return;
  std::vector<std::vector<float>> rows1;
  std::vector<float*> rowPtr(nspec + 1, nullptr);
  std::vector<std::vector<char>> names1;
  std::vector<char*> namePtr(nspec + 1, nullptr);
  rows1.reserve(nspec);
  names1.reserve(nspec);
  for (int s = 1; s <= nspec; ++s) {
    rows1.push_back(OneBased(pop.rows[s - 1]));
    rowPtr[s] = rows1.back().data();
    names1.emplace_back(pop.names[s - 1].begin(), pop.names[s - 1].end());
    names1.back().push_back('\0');
    namePtr[s] = names1.back().data();
  }
  std::vector<float> x1 = OneBased(x), a1 = OneBased(a), b1 = OneBased(b), c1 = OneBased(c);
  MakePSPPlot(this, nvals, nspec, x1.data(), rowPtr.data(), namePtr.data());
  SavePSPPlot(this, nvals, nspec, x1.data(), rowPtr.data(), a1.data(), b1.data(), c1.data(), namePtr.data());
}

void ZEZIWindow::CmSpeciesRelPopPlot3() {
  if (!bPiggyBackForNamesAndPercentOnly) return;
  iExternRelPopnamemaxlength = 100;
  FreeExtRelPopSpecs();
  const int nvals = PiggyBackInputs() ? iExternalRelPopInputnmax : 0;
  const std::vector<float> a = Input(pExternalRelPopInputpAiconc, nvals);
  const std::vector<float> b = Input(pExternalRelPopInputpBiconc, nvals);
  const std::vector<float> c = Input(pExternalRelPopInputpCiconc, nvals);
  SpeciesPopulation pop;
  {
    PlainSpeciation plain;
    const SpecModel m = bHetABCTriple ? SpecModel::TernABC : bHetABC_comp ? SpecModel::TernABCcomp : SpecModel::None;
    if (m == SpecModel::None)
      MessageBox("not yet implemented", "", plat::MB_OK);
    else
      ThreeComponentPopulations(m, a, b, c, &pop);
  }
  ReturnPiggyBack(pop, nvals);
}
