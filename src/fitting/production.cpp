// The production fit: the parameter vector of the current model and experiments, evaluated
// over every active experiment in the current analysis mode.
#include <limits>
#include <vector>

#include "distributions/kernelstate.h"
#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/mlcore.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "fitting/randomstart.h"
#include "fitting/services.h"
#include "fitting/xpweight.h"
#include "parameters/modelstate.h"

namespace {

// The data region of scan f: the velocity-boundary points of visible scans in that mode,
// else the fit window (stretch-corrected when so set). False when the scan contributes none.
bool DataRegion(const CExperiment& e, int f, int* lo, int* hi) {
  // The three sources are tried in this order, so in velocity-boundary mode a fit window is
  // ignored even where one is set. Where this returns false, lo and hi stay unset and must not be
  // read.
  if (bVelBoundSlope) {
    if (!e.iVelBoundVisible || !e.iVelBoundVisible[f]) return false;
    *lo = e.iVelBoundMin[f];
    *hi = e.iVelBoundMax[f];
  } else if (e.bCorrectRotorStretchTI && e.pStretchFitLeftLimInd) {
    *lo = e.pStretchFitLeftLimInd[f];
    *hi = e.pStretchFitRightLimInd[f];
  } else {
    if (!e.pFitLeftLimInd || !e.pFitRightLimInd) return false;
    *lo = e.pFitLeftLimInd[f];
    *hi = e.pFitRightLimInd[f];
  }
  // Both ends are inclusive: 5 to 5 is one point, 5 to 4 is an empty scan and gives false.
  return *hi >= *lo;
}

// Slots run from 1 to iMaxExp. Null slots and inactive experiments are passed over, and without a
// table f is not called.
template <class F>
void ForEachActive(F f) {
  if (!ppAllExperiments) return;
  for (int xp = 1; xp <= iMaxExp; xp++) {
    CExperiment* e = ppAllExperiments[xp];
    if (e && e->bIsActive) f(*e);
  }
}

// Every counted point of every active experiment, in slot, scan and point order.
template <class F>
void ForEachPoint(F f) {
  ForEachActive([&](CExperiment& e) {
    for (int s = 1; s <= e.NFILES; s++) {
      int lo, hi;
      if (!DataRegion(e, s, &lo, &hi)) continue;
      for (int j = lo; j <= hi; j++)
        if (e.PointCounts(s, j)) f(e, s, j);
    }
  });
}

// Joins the optimizer's interface to the global model: a parameter vector (1..n) is written into
// the model, the experiments are run, and the point methods then read the results out of the
// experiments. The only state kept here is the failure mark of the last evaluation.
class Production : public FitProblem {
 public:
  int Count() override { return SimValuesToOptiPars(0, nullptr); }
  void Pack(int n, float* v) override { SimValuesToOptiPars(n, v); }
  void Unpack(float* v) override { OptiParsToSimValues(v); }
  void Randomize(int npoints, float** pp) override { RandomizePoints(npoints, pp); }
  void DerivativeSteps(int n, const double* x, double* out) override {
    // The steps are built in the global MLDPARAMS. The copy is skipped when the caller passed that
    // very array as out.
    MakeMLDPARAMS(n, const_cast<double*>(x));
    if (out != MLDPARAMS)
      for (int i = 1; i <= n; i++) out[i] = MLDPARAMS[i];
  }

  // Ranges carry an extra slot 0 while labels start at 0, so entry k takes labels[k - 1]: 4 ranges
  // go with 3 labels. When the counts disagree the result is empty, which the plateau probe reads
  // as every entry being signed.
  std::vector<EntryDomain> Domains() override {
    const std::vector<ParameterRange> ranges = ParameterRanges();
    const std::vector<std::string> labels = ParameterLabels();
    if (ranges.size() != labels.size() + 1) return {};
    std::vector<EntryDomain> out(1, EntryDomain{ranges[0].lo, ranges[0].hi, ""});
    for (size_t k = 1; k < ranges.size(); k++)
      out.push_back({ranges[k].lo, ranges[k].hi, labels[k - 1], ranges[k].answerAtLo, ranges[k].answerAtHi,
                     ranges[k].decades, ranges[k].span, ranges[k].loCap, ranges[k].hiCap});
    return out;
  }

  float Evaluate(float* v, ZEZIWindow* pWind) override {
    OptiParsToSimValues(v);
    ++nOptiItTot;
    if (AnnealingAtATemperature()) ++nOptiIt;
    // The solvers raise the command's failure flag; this evaluation's own is read around it.
    const bool earlier = bSimForDistributionError;
    // Cleared so that the flag read after the run speaks of this run alone. It is then joined with
    // the earlier one: after a failed run followed by a good one, failed_ is false but the
    // command's flag stays true.
    bSimForDistributionError = false;
    EvaluateAllExperiments(pWind);
    failed_ = bSimForDistributionError;
    bSimForDistributionError = earlier || failed_;
    const double chi = CalculateReducedChiSquare();
    // Runs that left no point to compare (failed, or refused before computing) have no
    // chi-square: not the 0 of an empty sum, which the optimizer would take for the best point.
    if (CExperiment::nglobres == 0) return std::numeric_limits<float>::infinity();
    return static_cast<float>(chi);
  }
  bool LastEvaluationFailed() override { return failed_; }

  // Counts by the same walk that CurrentFits and PointWeights use, so its result is the array size
  // they need, and index k means the same point in both.
  int NumPoints() override {
    int n = 0;
    ForEachPoint([&](CExperiment&, int, int) { ++n; });
    return n;
  }
  // Fills from index 0, unlike the parameter vectors, with the curves now held by the experiments;
  // they belong to a given vector only after Evaluate has run on it.
  void CurrentFits(double* fit) override {
    int k = 0;
    ForEachPoint([&](CExperiment& e, int s, int j) { fit[k++] = e.ppAFit[s][j]; });
  }
  void PointWeights(MLPointWeight* w) override {
    int k = 0;
    const CExperiment* last = nullptr;
    double wexp = 1;
    ForEachPoint([&](CExperiment& e, int s, int j) {
      // The walk finishes one experiment before the next, so the weight is worked out once at each
      // change of experiment and reused for its remaining points.
      if (&e != last) {
        wexp = ExperimentWeight(e);
        if (e.bMultiplyWeightSqrtNxN1) wexp /= e.flocextraweightfact;
        last = &e;
      }
      MLPointWeight& p = w[k++];
      p.data = e.ppAData[s][j];
      p.weight = wexp;
      p.dyscale = e.ExperimentType == ITC ? e.ITCSyringConcCorrFactor : 1.0;
      p.cneg = p.cpos = 1.0;
      if (e.bWeightWithDataConfidenceLimit && e.DataConfidenceLimitAverage != 0 &&
          e.ppADataConfidenceLimitUp && e.ppADataConfidenceLimitDown && e.CTIMEORDER) {
        int r = e.CTIMEORDER[s];
        const float* up = e.ppADataConfidenceLimitUp[r];
        const float* down = e.ppADataConfidenceLimitDown[r];
        const float* data = e.ppAData[r];
        if (up && down) {
          double avg = e.DataConfidenceLimitAverage;
          // Each factor is the average limit over this point's own distance to the limit. With an
          // average of 0.02 and an upper limit 0.04 above the data, cneg is 0.5; a point with
          // average limits keeps 1.
          p.cneg = 1.0 / ((up[j] - data[j]) / avg);
          p.cpos = 1.0 / ((data[j] - down[j]) / avg);
        }
      }
    });
  }

  bool Prepare(ZEZIWindow* pWind) override { return PrepareProductionFit(pWind); }
  void ScaleConcentrations(bool on) override { SimplexScaleConcs(on); }
  void BeforeFinalEvaluation() override { MarkNormalEquationsForRecalc(); }
  void AfterFinalEvaluation() override { FinishDiscreteDistributionFit(); }
  void AfterRelease(ZEZIWindow* pWind) override { RerunContinuousDistribution(pWind); }
  void BestSoFar(ZEZIWindow* pWind) override {
    // The fits run inside a confidence search or a projection hold parameters at trial values, so
    // their points are not saved as the best configuration.
    if (!bSearchConfidenceInterval && !bTraceErrorProjection) SaveBestSoFarConfiguration(pWind, true);
  }
  void TmpSave(ZEZIWindow* pWind) override {
    if (!bSearchConfidenceInterval && !bTraceErrorProjection) SaveBestSoFarConfiguration(pWind, false);
  }
  void IterationDisplay(ZEZIWindow* pWind) override {
    ShowFitInfo(pWind);
    RedrawFitCurves(pWind);
  }
  void Display(ZEZIWindow* pWind) override { ShowFitInfo(pWind); }
  void Repaint(ZEZIWindow* pWind) override { RepaintFitWindow(pWind); }
  void ShowResult(ZEZIWindow* pWind) override { ShowFitResult(pWind, true); }
  void StoreParameters(float* v) override { OptiParsToMCStore(v); }
  std::string DescribePoint(const float* v) override { return DescribeOptiPars(v); }

 private:
  bool failed_ = false;
};

}  // namespace

FitProblem& ProductionFitProblem() {
  // One instance, built at the first call and shared by all callers, who therefore also share
  // failed_.
  static Production p;
  return p;
}
