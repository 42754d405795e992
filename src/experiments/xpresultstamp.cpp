// The stamp of the result lines (experiments/xpresultstamp.h).
#include "experiments/xpresultstamp.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "config/ioconfig.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpfile.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "parameters/vbar.h"

namespace {

ResultStamps gStamps;

// FNV-1a over the bytes of every region added.
class StampHash {
 public:
  void Add(const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ c[i]) * 1099511628211ull;
  }
  template <class T>
  void Value(const T& v) {
    Add(&v, sizeof v);
  }
  // Entries 1..n of a 1-based array (its entry 0 is never written).
  template <class T>
  void Entries(const T* a, int n) {
    if (a && n > 0) Add(a + 1, sizeof(T) * static_cast<std::size_t>(n));
  }
  std::size_t Value() const { return static_cast<std::size_t>(h_); }

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

// What every experiment's run reads beside its own fields: the model, every parameter value (not
// its fit flag: ticking one changes no run), the species, the settings of the solvers and the
// links between experiments.
std::size_t StampGlobalDigest() {
  StampHash h;
  const ModelRow* model = SelectedModelRow();
  h.Value(model ? model->id : 0);
  int n = 0;
  const ParamRow* rows = ParameterRows(&n);
  for (int i = 0; i < n; ++i) {
    const ParamRow& row = rows[i];
    // The automatic floating of the loadings is a fit choice, as a fit flag is: no run reads it.
    if (row.name && std::strcmp(row.name, "bAutoVaryConc") == 0) continue;
    h.Add(row.value, row.type == ParamType::Float    ? sizeof(float)
                     : row.type == ParamType::Double ? sizeof(double)
                     : row.type == ParamType::Int    ? sizeof(int)
                                                     : sizeof(bool));
  }
  for (const auto* a : {pfConcentration, pfSed, pfDiffCoeff}) h.Entries(a, NMAXCOMPONENTS);
  h.Entries(piComponentExist, NMAXCOMPONENTS);
  h.Value(VBAR20);
  h.Value(HYDRATION);
  const std::string settings = ConfigSettingLines();
  h.Add(settings.data(), settings.size());
  for (const int* link : {iLINKCONCSA, iLINKCONCSB, iLINKCONCSC, iLINKMENBOTS, iLINKEXTCOEFFA, iLINKEXTCOEFFB,
                          iLINKEXTCOEFFC, iLINKMWLSET, iLINKMWLWL})
    h.Entries(link, iMaxExp);
  return h.Value();
}

// The fields of an experiment a run does not read: its fit flags, the search limits of meniscus
// and bottom, the Monte Carlo's noise choice and the warnings already given.
bool StampSkipsField(const char* label) {
  static const std::set<std::string> skipped = {
      "blocalVaryBottom", "blocalVaryMeniscus", "blocalVaryMeniscusWarned", "bVaryExtinctionCoeffA",
      "bVaryExtinctionCoeffB", "bVaryExtinctionCoeffC", "bVaryExtinctionCoeffD", "MAXMENISCUS", "MINMENISCUS",
      "MAXBOTTOM", "MINBOTTOM", "FitITCLocalIncompA", "FitITCLocalIncompB", "FitITCLocalIncompC",
      "FitITCLocalIncompD", "FitITCBaselineSlope", "VarydeltaHapplocal", "VaryITCBaseline",
      "bFitITCSyringConcCorrLocal", "bFitITCSyringConcCorrGlobal", "bFitITCCellConcCorrLocal",
      "bFitITCCellConcCorrGlobal", "bUseMonteCarloNoise", "bUseMonteCarloResiduals", "MonteCarloNoise",
      "normal conditions warned"};
  return skipped.count(label) > 0;
}

// What experiment x's run read and left: the global part, the experiment itself (an experiment
// made anew, even from the same files, holds no run), its fields, window and excluded points,
// and its data, fitted curves, linear parameters, noise and solved distributions. Left out are
// what the result text derives again from the curves when drawn: the residuals, the smooth
// curves of the plot, the common-grid averages and the statistics.
std::size_t StampExperimentDigest(CExperiment& x, std::size_t global) {
  StampHash h;
  h.Value(global);
  const CExperiment* self = &x;
  h.Value(self);
  for (const XpItem& it : XpTableItems(x, 0, INT_MAX)) {
    if (StampSkipsField(it.label)) continue;
    if (it.f) h.Value(*it.f);
    if (it.d) h.Value(*it.d);
    if (it.i) h.Value(*it.i);
    if (it.b) h.Value(*it.b);
  }
  h.Value(x.NFILES);
  h.Entries(x.NDAT, x.NFILES);
  h.Entries(x.pFitLeftLimInd, x.NFILES);
  h.Entries(x.pFitRightLimInd, x.NFILES);
  h.Value(x.nNumberExcludedIsothermDataPoints);
  if (x.NDAT && x.NFILES > 0) h.Entries(x.piMaskExcludedIsothermDataPoints, x.NDAT[1]);
  std::set<const void*> derived = {&x.nlocres, &x.locrmsd, &x.locssr, &x.fFitAbsTotal, &x.nFitTotal};
  for (const float* a : {x.pCommonAvgData, x.pCommonScanAvgData}) if (a) derived.insert(a + 1);
  for (float** rows : {x.ppARes, x.ppPrettyFit, x.ppACommonGridAbs})
    for (int f = 1; rows && f <= x.NFILES; ++f)
      if (rows[f]) derived.insert(rows[f] + 1);
  for (const CExperiment::FitStateRegion& r : x.FitStateRegions())
    if (!derived.count(r.at)) h.Add(r.at, r.bytes);
  return h.Value();
}

}  // namespace

void StampRunResults() {
  // Experiments removed since their run hold no stamp (a new one may come to their address).
  std::set<const CExperiment*> present;
  for (int i = 1; ppAllExperiments && i <= iMaxExp; ++i)
    if (ppAllExperiments[i]) present.insert(ppAllExperiments[i]);
  for (auto at = gStamps.experiments.begin(); at != gStamps.experiments.end();)
    at = present.count(at->first) ? std::next(at) : gStamps.experiments.erase(at);
  const std::size_t global = StampGlobalDigest();
  for (int i = 1; ppAllExperiments && i <= iMaxExp; ++i)
    if (CExperiment* x = ppAllExperiments[i]; x && x->bIsActive)
      gStamps.experiments[x] = StampExperimentDigest(*x, global);
}

bool RunResultsCurrent(const CExperiment& x) {
  // While a fit runs, its own evaluations are the result shown.
  if (bInOptimization) return true;
  const auto at = gStamps.experiments.find(&x);
  return at != gStamps.experiments.end() &&
         at->second == StampExperimentDigest(const_cast<CExperiment&>(x), StampGlobalDigest());
}

namespace {

std::vector<const CExperiment*> ActiveExperiments() {
  std::vector<const CExperiment*> active;
  for (int i = 1; ppAllExperiments && i <= iMaxExp; ++i)
    if (const CExperiment* x = ppAllExperiments[i]; x && x->bIsActive) active.push_back(x);
  return active;
}

}  // namespace

void NoteChiSquareSummed() { gStamps.summed = ActiveExperiments(); }

bool GlobalRunResultsCurrent() {
  if (bInOptimization) return true;
  // An experiment loaded, removed, switched on or off since: the sum is of others.
  const std::vector<const CExperiment*> active = ActiveExperiments();
  if (active != gStamps.summed) return false;
  const std::size_t global = StampGlobalDigest();
  for (const CExperiment* x : active) {
    const auto at = gStamps.experiments.find(x);
    if (at == gStamps.experiments.end() ||
        at->second != StampExperimentDigest(const_cast<CExperiment&>(*x), global))
      return false;
  }
  return true;
}

ResultStamps KeepResultStamps() { return gStamps; }

void PutBackResultStamps(const ResultStamps& s) { gStamps = s; }
