// The decomposition of a multi-signal set: the global matrix against the stacked design built
// here, the sum of squares against the fitted curves, the recovery of known loadings and
// component distributions, the single-signal case against the hybrid model, and the run's
// refusals.
#include <cmath>
#include <string>

#include "fitting/analysisadapter.h"
#include "multisignalfixture.h"
#include "parameters/modelstate.h"

namespace {

using MultiSignalDecomposition = MultiSignalTest;

// Two chromophores with spectra (1.0, 0.3) and (0.2, 0.9) at two signals.
void TwoChromophores() {
  MultiWLChromoExt[1][1] = 1.0f, MultiWLChromoExt[1][2] = 0.3f;
  MultiWLChromoExt[2][1] = 0.2f, MultiWLChromoExt[2][2] = 0.9f;
}

// Species 3.0 S (chromophore 1) at 0.4 and 7.0 S (chromophore 1 + 2× chromophore 2) at 0.6.
TEST_F(MultiSignalDecomposition, TwoDiscreteSpeciesAtTwoSignalsReturnTheirLoadings) {
  TwoChromophores();
  Discrete(1, 3.0), Discrete(2, 7.0);
  MultiWLExtDisc[1][1] = 1;
  MultiWLExtDisc[2][1] = 1, MultiWLExtDisc[2][2] = 2;
  CExperiment& a = Signal(1, 1, 1, 10, 80);
  CExperiment& b = Signal(2, 1, 2, 10, 80);
  Ready(2);
  const double E[3][3] = {{}, {0, 1.0, 0.3}, {0, 1.4, 2.1}};  // effective, worked out by hand
  const double c[] = {0, 0.4, 0.6};
  for (int w = 1; w <= 2; ++w) {
    CExperiment& x = w == 1 ? a : b;
    DataFromBases(x, {0, c[1] * x.Pathlength * E[1][w], c[2] * x.Pathlength * E[2][w]});
  }
  RunMultiWLContiDisc(nullptr);
  ASSERT_NE(ppmwlXSets[1], nullptr);
  const CmwlXSet& set = *ppmwlXSets[1];
  EXPECT_NEAR(set.ExtScale, 0.6, 1e-7);
  for (int r = 1; r <= 2; ++r) EXPECT_NEAR(set.MultiWLDiscConcs[r], c[r], 1e-5 * c[r]) << r;
  // Both experiments show the set's concentrations and fit their own data.
  EXPECT_FLOAT_EQ(a.LocMultiWLDiscConcs[2], set.MultiWLDiscConcs[2]);
  EXPECT_FLOAT_EQ(b.LocMultiWLDiscConcs[1], set.MultiWLDiscConcs[1]);
  EXPECT_LT(MaxResidual(a), 1e-5);
  EXPECT_LT(MaxResidual(b), 1e-5);
  EXPECT_TRUE(a.bPaintFit && b.bPaintFit);
  // Each run replaces the sets: the slot holds a new one with the same results.
  RunMultiWLContiDisc(nullptr);
  EXPECT_NEAR(ppmwlXSets[1]->MultiWLDiscConcs[1], c[1], 1e-5 * c[1]);
}

// With noise of σ 0.005 the loadings lie within three standard errors, from σ²A⁻¹ of the
// set's normal matrix (both species stay in the passive set).
TEST_F(MultiSignalDecomposition, NoisyLoadingsLieWithinTheirStandardErrors) {
  TwoChromophores();
  Discrete(1, 3.0), Discrete(2, 7.0);
  MultiWLExtDisc[1][1] = 1;
  MultiWLExtDisc[2][1] = 1, MultiWLExtDisc[2][2] = 2;
  CExperiment& a = Signal(1, 1, 1, 10, 80);
  CExperiment& b = Signal(2, 1, 2, 10, 80);
  Ready(2);
  const double E[3][3] = {{}, {0, 1.0, 0.3}, {0, 1.4, 2.1}};
  const double c[] = {0, 0.4, 0.6}, sigma = 0.005;
  for (int w = 1; w <= 2; ++w) {
    CExperiment& x = w == 1 ? a : b;
    DataFromBases(x, {0, c[1] * x.Pathlength * E[1][w], c[2] * x.Pathlength * E[2][w]}, sigma, 40 + w);
  }
  RunMultiWLContiDisc(nullptr);
  const CmwlXSet& set = *ppmwlXSets[1];
  const double p = set.ppMultiWLGlobMatrixSOSQ[1][1], q = set.ppMultiWLGlobMatrixSOSQ[1][2],
               r = set.ppMultiWLGlobMatrixSOSQ[2][2], det = p * r - q * q;
  const double se[] = {0, std::sqrt(sigma * sigma * r / det) / set.ExtScale,
                       std::sqrt(sigma * sigma * p / det) / set.ExtScale};
  for (int k = 1; k <= 2; ++k) {
    EXPECT_GT(set.MultiWLDiscConcs[k], 0.0f);
    EXPECT_LE(std::fabs(set.MultiWLDiscConcs[k] - c[k]), 3 * se[k]) << k << " se " << se[k];
  }
}

// A floated chromophore extinction reaches the decomposition through the fit objective: the
// objective is smallest at the value that made the data.
TEST_F(MultiSignalDecomposition, FloatedChromophoreExtinctionIsFittedThroughTheObjective) {
  TwoChromophores();
  Discrete(1, 3.0), Discrete(2, 7.0);
  MultiWLExtDisc[1][1] = 1;
  MultiWLExtDisc[2][1] = 1, MultiWLExtDisc[2][2] = 2;
  CExperiment& a = Signal(1, 1, 1, 10, 80);
  CExperiment& b = Signal(2, 1, 2, 10, 80);
  Ready(2);
  const double E[3][3] = {{}, {0, 1.0, 0.3}, {0, 1.4, 2.1}};
  for (int w = 1; w <= 2; ++w) {
    CExperiment& x = w == 1 ? a : b;
    DataFromBases(x, {0, 0.4 * x.Pathlength * E[1][w], 0.6 * x.Pathlength * E[2][w]}, 0.002, 50 + w);
  }
  bMultiWLContiDisc = true;
  bFitChromo2WL2 = true;
  AnalysisProblem p = ActiveAnalysisProblem(nullptr);
  int k = 0;
  for (int i = 1; i <= p.n; ++i)
    if (p.label(i) == "MultiWLChromoExt[2][2]") k = i;
  ASSERT_GT(k, 0);
  std::vector<float> v(p.n + 1);
  p.pack(v.data());
  EXPECT_FLOAT_EQ(v[k], 0.9f);
  double best = 1e300;
  float at = 0;
  for (float e : {0.6f, 0.75f, 0.9f, 1.05f, 1.2f}) {
    v[k] = e;
    const double chi = p.objective(v.data());
    if (chi < best) best = chi, at = e;
  }
  EXPECT_FLOAT_EQ(at, 0.9f);
  bFitChromo2WL2 = false;
  bMultiWLContiDisc = false;
}

// A segment of 60 points split into two components, each a Gaussian c(s) of its own spectrum.
TEST_F(MultiSignalDecomposition, TwoComponentsOfASegmentSeparateByTheirSpectra) {
  TwoChromophores();
  Segment(0.5f, 12.0f, 60);
  MultiWLExtCont1[1][1] = 1;  // component 1: chromophore 1
  MultiWLExtCont1[2][2] = 1;  // component 2: chromophore 2
  CExperiment& a = Signal(1, 1, 1, 12, 90);
  CExperiment& b = Signal(2, 1, 2, 12, 90);
  Ready(2);
  const int m = nMCDspecies1;
  auto gauss = [](double s, double mu, double sd) { return std::exp(-0.5 * (s - mu) * (s - mu) / (sd * sd)); };
  std::vector<double> g1(m + 1), g2(m + 1);
  for (int i = 1; i <= m; ++i) {
    g1[i] = 0.05 * gauss(MCDcont1S[i], 3.0, 0.6);
    g2[i] = 0.03 * gauss(MCDcont1S[i], 8.0, 0.8);
  }
  for (int w = 1; w <= 2; ++w) {
    CExperiment& x = w == 1 ? a : b;
    std::vector<double> amps(nMCDlist + 1, 0.0);
    for (int i = 1; i <= m; ++i)
      amps[i] = x.Pathlength * (g1[i] * MultiWLChromoExt[1][w] + g2[i] * MultiWLChromoExt[2][w]);
    DataFromBases(x, amps);
  }
  RunMultiWLContiDisc(nullptr);
  ASSERT_EQ(gNMULTIWLCONT1, 2);
  const CmwlXSet& set = *ppmwlXSets[1];
  const std::vector<double>* truth[] = {nullptr, &g1, &g2};
  const double step = MCDcont1S[2] - MCDcont1S[1];
  for (int rank = 1; rank <= 2; ++rank) {
    double area = 0, first = 0, tarea = 0, tfirst = 0;
    for (int i = 1; i <= m; ++i) {
      const double v = set.MultiWLCont1Concs[rank][i], t = (*truth[rank])[i];
      area += v, first += v * MCDcont1S[i], tarea += t, tfirst += t * MCDcont1S[i];
    }
    EXPECT_NEAR(area, tarea, 0.01 * tarea) << rank;
    EXPECT_NEAR(first / area, tfirst / tarea, step) << rank;
  }
  // The experiment of signal w shows the component of rank w.
  EXPECT_FLOAT_EQ(b.LocMultiWLCont1Concs[20], set.MultiWLCont1Concs[2][20]);
}

// The global matrix is DᵀD of the design stacked over the signals, D[point][u] =
// h_i(u)·basis L(u); the sum of squares equals the residuals of the written-back fits, with
// and without time-invariant noise.
TEST_F(MultiSignalDecomposition, GlobalMatrixIsTheStackedDesignAndSumOfSquaresTheResiduals) {
  TwoChromophores();
  Discrete(1, 5.0);
  MultiWLExtDisc[1][1] = 1, MultiWLExtDisc[1][2] = 1;
  Segment(1.0f, 4.0f, 6);
  MultiWLExtCont1[1][1] = 1;
  MultiWLExtCont1[2][1] = 1, MultiWLExtCont1[2][2] = 3;
  CExperiment& a = Signal(1, 1, 1, 8, 50);
  CExperiment& b = Signal(2, 1, 2, 8, 50);
  b.Pathlength = 0.3f;
  Ready(2);
  for (int w = 1; w <= 2; ++w) {
    CExperiment& x = w == 1 ? a : b;
    std::vector<double> amps(nMCDlist + 1, 0.0);
    amps[1] = 0.3 * w, amps[3] = 0.2, amps[5] = 0.1 * w;
    DataFromBases(x, amps, 0.004, 3 + w);
  }
  for (bool ti : {false, true}) {
    SCOPED_TRACE(ti ? "time-invariant noise" : "plain");
    a.blocalFitTimeIndepNoise = b.blocalFitTimeIndepNoise = ti;
    a.MCDNormalEquationsNeedRecalc = b.MCDNormalEquationsNeedRecalc = true;
    RunMultiWLContiDisc(nullptr);
    CmwlXSet& set = *ppmwlXSets[1];
    const int n = set.nMultiWLlistalloc;
    ASSERT_EQ(n, 1 + 2 * 6);
    const std::vector<MWLUnknown> order = MWLUnknownOrder();
    if (!ti) {
      std::vector<std::vector<double>> A(n + 1, std::vector<double>(n + 1, 0.0));
      for (int w = 1; w <= 2; ++w) {
        CExperiment& x = w == 1 ? a : b;
        for (int f = 1; f <= x.NFILES; ++f)
          for (int i = x.pFitLeftLimInd[f]; i <= x.pFitRightLimInd[f]; ++i)
            for (int u = 1; u <= n; ++u) {
              const double du = x.Pathlength * MWLExtinction(order[u], w) / set.ExtScale *
                                x.pppAMCDLammFitData[order[u].L][f][i];
              for (int v = 1; v <= n; ++v)
                A[u][v] += du * x.Pathlength * MWLExtinction(order[v], w) / set.ExtScale *
                           x.pppAMCDLammFitData[order[v].L][f][i];
            }
      }
      for (int u = 1; u <= n; ++u)
        for (int v = 1; v <= n; ++v)
          EXPECT_NEAR(set.ppMultiWLGlobMatrixSOSQ[u][v], A[u][v], 1e-12 * std::fabs(A[u][u]) + 1e-300)
              << u << "," << v;
    }
    const double direct = SumSquaredResiduals(a) + SumSquaredResiduals(b);
    EXPECT_NEAR(set.MultiWLCalculateSOSQ(), direct, 1e-6 * direct);
  }
}

// One signal and one component: the hybrid local c(s) of the same experiment.
TEST_F(MultiSignalDecomposition, OneSignalEqualsTheHybridModel) {
  Segment(1.0f, 8.0f, 15);
  bExtInChromophoreMultiples = false;
  MultiWLExtCont1[1][1] = 1;
  CExperiment& x = Signal(1, 1, 1, 10, 80);
  Ready(1);
  std::vector<double> amps(nMCDlist + 1, 0.0);
  amps[4] = 0.3, amps[11] = 0.2;
  DataFromBases(x, amps, 0.003);
  RunMultiWLContiDisc(nullptr);
  const CmwlXSet& set = *ppmwlXSets[1];
  const double sosq = set.MultiWLCurrentSOSQ;
  std::vector<float> concs(set.MultiWLCont1Concs[1] + 1, set.MultiWLCont1Concs[1] + 16);
  x.MCDNormalEquationsNeedRecalc = true;
  x.RunMixContiDiscLocal(nullptr);
  EXPECT_NEAR(x.MCDCurrentSOSQ, sosq, 1e-9 * sosq);
  for (int i = 1; i <= 15; ++i)
    EXPECT_NEAR(x.MCDlocCont1Concs[i], x.Pathlength * concs[i - 1], 1e-5) << i;
}

TEST_F(MultiSignalDecomposition, RunRefusesWhatItCannotDecompose) {
  Discrete(1, 3.0);
  MultiWLExtDisc[1][1] = 1;
  MultiWLChromoExt[1][1] = 1;
  Signal(1, 1, 1), Signal(2, 1, 2);
  Bare(3, SEDEQUILIBRIUM);
  Ready(2);
  hb().expectMessageBox("multi-wavelength mode implemented only for 1, 2, or 3 velocity experiments", plat::IDOK);
  RunMultiWLContiDisc(nullptr);
  EXPECT_EQ(ppmwlXSets[1], nullptr);

  // Two sets with the total-concentration constraint: nothing is run.
  ppAllExperiments[3] = nullptr;
  Signal(3, 2, 1), Signal(4, 2, 2);
  gNSETS = 2;
  bNWLLINKSknown = true;
  bWithMultWLTotalConcReg = true;
  hb().expectMessageBox("total concentration constraint only possible for single multi-wavelength data set",
                        plat::IDOK);
  RunMultiWLContiDisc(nullptr);
  EXPECT_EQ(ppmwlXSets[1], nullptr);

  // More sets than the table holds: refused with the count.
  bWithMultWLTotalConcReg = false;
  gNSETS = 21;
  gNMULTIWLVEL = 1;
  nMultiWLParametersEntered = 1;
  for (int x = 1; x <= 21; ++x) {
    if (x > 4) Bare(x);
    iLINKMWLSET[x] = x, iLINKMWLWL[x] = 1;
  }
  bNWLLINKSknown = true;
  hb().expectMessageBox("21 multi-wavelength sets", plat::IDOK);
  RunMultiWLContiDisc(nullptr);
  EXPECT_EQ(ppmwlXSets[1], nullptr);
}

// The total-concentration constraint needs the species in chromophore multiples: without them
// it is switched off with its message, and the run decomposes unconstrained.
TEST_F(MultiSignalDecomposition, ConstraintWithoutMultiplesIsSwitchedOff) {
  TwoChromophores();
  Discrete(1, 3.0), Discrete(2, 7.0);
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k) bExtInChromMultiplesDisc[k] = 0;
  bExtInChromophoreMultiples = false;
  MultiWLExtDisc[1][1] = 1.0f, MultiWLExtDisc[1][2] = 0.3f;
  MultiWLExtDisc[2][1] = 0.6f, MultiWLExtDisc[2][2] = 2.1f;
  CExperiment& a = Signal(1, 1, 1, 10, 80);
  CExperiment& b = Signal(2, 1, 2, 10, 80);
  Ready(2);
  const double c[] = {0, 0.4, 0.6};
  for (int w = 1; w <= 2; ++w) {
    CExperiment& x = w == 1 ? a : b;
    DataFromBases(x, {0, c[1] * x.Pathlength * MultiWLExtDisc[1][w], c[2] * x.Pathlength * MultiWLExtDisc[2][w]});
  }
  bWithMultWLTotalConcReg = true;
  hb().expectMessageBox("switching Total Conc constraints off (needs species chromophores in multiples of ext coeffs)",
                        plat::IDOK);
  RunMultiWLContiDisc(nullptr);
  EXPECT_FALSE(bWithMultWLTotalConcReg);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  ASSERT_NE(ppmwlXSets[1], nullptr);
  for (int r = 1; r <= 2; ++r) EXPECT_NEAR(ppmwlXSets[1]->MultiWLDiscConcs[r], c[r], 1e-5 * c[r]) << r;
}

// A set left over from an earlier run with more sets is gone after the next run.
TEST_F(MultiSignalDecomposition, EveryRunReplacesAllSets) {
  Discrete(1, 3.0);
  MultiWLExtDisc[1][1] = 1;
  MultiWLChromoExt[1][1] = 1, MultiWLChromoExt[2][2] = 1;
  CExperiment& a = Signal(1, 1, 1), &b = Signal(2, 1, 2);
  Ready(2);
  DataFromBases(a, {0, a.Pathlength * 0.5});
  DataFromBases(b, {0, 0.0});
  ppmwlXSets[5] = new CmwlXSet;
  RunMultiWLContiDisc(nullptr);
  EXPECT_EQ(ppmwlXSets[5], nullptr);
  ASSERT_NE(ppmwlXSets[1], nullptr);
  EXPECT_NEAR(ppmwlXSets[1]->MultiWLDiscConcs[1], 0.5, 1e-5);
}

}  // namespace
