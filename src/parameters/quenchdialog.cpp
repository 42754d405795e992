// The quench-factor dialog: the factors of the complexes and their link, experiment by
// experiment, through the parameter-array dialog.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "kit/paramarraydlg.h"
#include "models/cmodels.h"
#include "parameters/ormodels.h"
#include "shell/zeziwindow.h"

namespace {

bool IsQuenchFactorExperiment(const CExperiment* e) {
  return e && e->DataType == SWLIMITSISOTHERM && e->bXpWithQuenchFactors && e->pSpectralChanges &&
         e->piFitSpectralChanges;
}

}  // namespace

void CInteractionModel::AskUserForQuenchFactorsAllXp(ZEZIWindow* pTWindow) {
  if (ncomps <= 0 || nspecs <= 0 || !ppAllExperiments || !ppiLINKSPECCHANGES) return;
  std::vector<CExperiment*> xps;
  for (int x = 1; x <= iMaxExp; x++)
    if (IsQuenchFactorExperiment(ppAllExperiments[x])) xps.push_back(ppAllExperiments[x]);
  if (xps.empty()) return;
  bAllSpectralChangesWerePickedIdentical = true;
  for (std::size_t i = 1; i < xps.size(); i++)
    if (ppiLINKSPECCHANGES[xps[i]->iExperimentNumber][1] != ppiLINKSPECCHANGES[xps[0]->iExperimentNumber][1]) {
      bAllSpectralChangesWerePickedIdentical = false;
      break;
    }

  const int n = std::min(nspecs - ncomps, NMAXSpectralChanges);
  const int nqf = n + 1;
  std::vector<float> vals(nqf + 1);
  std::vector<int> vary(nqf + 1);
  std::vector<std::vector<char>> nameBuf(nqf + 1, std::vector<char>(120)), extraBuf(nqf + 1, std::vector<char>(60));
  std::vector<char*> names(nqf + 1), extras(nqf + 1);
  for (int k = 1; k <= nqf; k++) {
    names[k] = nameBuf[k].data();
    extras[k] = extraBuf[k].data();
  }
  for (int k = 1; k <= n; k++) {
    std::snprintf(names[k], 120, "(%d) Quench Complex %s", k, SpecNames[ncomps + k]);
    std::snprintf(extras[k], 60, "(factor, or '-x' to redir to complex #x)");
  }
  char boxText[] = "all experiments like this one";
  char* boxTexts[2] = {nullptr, boxText};
  int box[2] = {0, 0};
  // The link row takes 0 (every experiment like this one) or the number of an experiment with
  // quench factors; anything else would be taken as the experiment itself.
  std::string numbers;
  for (const CExperiment* o : xps) numbers += (numbers.empty() ? "" : ", ") + std::to_string(o->iExperimentNumber);
  const std::string linkRange = "must be 0 (all experiments like this one) or the number of an experiment with "
                                "quench factors (" + numbers + ")";
  // A factor row takes a factor of 0 or above, or -x redirecting the complex to another
  // complex x of the same experiment; anything else (-2.5, a complex that is not there, the
  // complex itself) would be taken as a redirection that gives no factor.
  const ParameterRowRule rowRule = [&](int p, double v) {
    if (p < nqf) return QuenchFactorFault(v, p, n);
    const bool named = v == 0 || std::any_of(xps.begin(), xps.end(), [v](const CExperiment* o) {
                         return v == static_cast<double>(o->iExperimentNumber);
                       });
    return named ? std::string() : linkRange;
  };

  for (CExperiment* e : xps) {
    const int self = e->iExperimentNumber;
    char title[80];
    std::snprintf(title, sizeof title, "Quench Factors for xp#%d", self);
    std::snprintf(names[nqf], 120, "link xp#%d to xp#: ", self);
    for (int k = 1; k <= n; k++) {
      vals[k] = e->pSpectralChanges[k];
      vary[k] = e->piFitSpectralChanges[k];
    }
    vals[nqf] = static_cast<float>(ppiLINKSPECCHANGES[self][1]);
    vary[nqf] = ppiLINKSPECCHANGES[self][1] != self ? 1 : 0;
    box[1] = bAllSpectralChangesWerePickedIdentical ? 1 : 0;
    // Cancel leaves this experiment as it was: no factor, flag or link is applied.
    if (!GetParameterArray(pTWindow, nqf, vals.data(), vary.data(), names.data(), extras.data(), 1, box,
                           boxTexts, title, rowRule))
      continue;
    for (int k = 1; k <= n; k++) {
      e->pSpectralChanges[k] = vals[k];
      e->piFitSpectralChanges[k] = vary[k];
    }
    for (int k = n + 1; k <= NMAXSpectralChanges; k++) {
      e->pSpectralChanges[k] = 1.0f;
      e->piFitSpectralChanges[k] = 0;
    }
    const int link = static_cast<int>(vals[nqf]);  // 0 or an experiment's number (the rule)
    if (link > 0) {
      for (int k = 1; k <= n; k++) ppiLINKSPECCHANGES[self][k] = link;
      if (link != self)
        for (int k = 1; k <= n; k++) e->piFitSpectralChanges[k] = 1;
    }
    bAllSpectralChangesWerePickedIdentical = box[1] != 0;
    if (link == 0 || box[1] != 0) {
      bAllSpectralChangesWerePickedIdentical = true;
      for (CExperiment* o : xps) {
        for (int k = 1; k <= NMAXSpectralChanges; k++) ppiLINKSPECCHANGES[o->iExperimentNumber][k] = self;
        if (o != e)
          for (int k = 1; k <= NMAXSpectralChanges; k++) o->piFitSpectralChanges[k] = 1;
      }
      break;
    }
  }
}
