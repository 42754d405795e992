// Whole program runs, headless: a synthetic A + B titration (closed-form single-site heats with
// 1 % noise, written as the program's ITC table) loads through its menu command, runs and is
// fitted by Global Fit from start values off the truth, recovering log K and ΔH.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/itcfiles.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/newoptimize.h"
#include "itc_fixture.h"
#include "kit/gausdev.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "resources/globaltemplates.h"
#include "shell/entry.h"
#include "shell/settings.h"
#include "shell/program_fixture.h"

namespace {

constexpr double kLogK = 6.0, kDH = -10.0;

class ITCWholeProgram : public WholeProgramTest {
 protected:
  // B titrated into 10 µM A (1414.4 µl, the table's cell volume) from a 100 µM syringe, 20
  // injections of 10 µl; heats per mole of injectant with 1 % of the first heat as noise.
  std::string WriteTitration() {
    Titration t;
    t.n = 20;
    t.V = static_cast<float>(kITCTableCellVolume);
    const std::vector<double> q = SingleSiteHeats(t, kLogK, kDH);
    std::mt19937 gen(4711);
    std::normal_distribution<double> noise(0.0, 0.01 * std::fabs(q[0]));
    std::vector<float> r(t.n + 1), h(t.n + 1), v(t.n + 1, t.v), s(t.n + 2), c(t.n + 2);
    for (int k = 1; k <= t.n + 1; ++k) {
      double cell, inj;
      StateConcs(t, k, &cell, &inj);
      s[k] = static_cast<float>(inj);
      c[k] = static_cast<float>(cell);
    }
    for (int i = 1; i <= t.n; ++i) {
      r[i] = s[i + 1] / c[i + 1];
      h[i] = static_cast<float>(q[i - 1] + noise(gen));
    }
    const std::string path = dir_ + "titration.dat";
    EXPECT_TRUE(WriteITCDatFile(path.c_str(), t.n, r.data(), h.data(), v.data(), s.data(), c.data()));
    return path;
  }
  static std::string Id(const char* name) { return std::to_string(GlobalParamsControlId(name)); }
};

// The least-squares optimum of single-site heats plus a constant baseline B and a slope s per
// molar ratio r (heat_i = ΔH g_i(log K) + B + 1000 s r_i), independent of the program: ΔH, B
// and s are linear and solved exactly at each log K, log K by a golden-section search. Also the
// standard errors of (log K, ΔH, B, s) from the Jacobian at the optimum.
struct HeatOptimum {
  double p[4] = {};   // log K, ΔH, B, s
  double se[4] = {};
};

// Solves the n × n system A x = b in place (Gauss-Jordan with partial pivoting); A becomes its
// inverse's companion and is not used afterwards.
std::vector<double> Solve(std::vector<std::vector<double>> A, std::vector<double> b) {
  const int n = static_cast<int>(b.size());
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[piv][c])) piv = r;
    std::swap(A[c], A[piv]);
    std::swap(b[c], b[piv]);
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      const double m = A[r][c] / A[c][c];
      for (int k = c; k < n; ++k) A[r][k] -= m * A[c][k];
      b[r] -= m * b[c];
    }
  }
  for (int c = 0; c < n; ++c) b[c] /= A[c][c];
  return b;
}

HeatOptimum FitHeats(const Titration& t, const std::vector<float>& r, const std::vector<float>& h, bool slope) {
  const int n = t.n, nl = slope ? 3 : 2;
  // The basis columns at log K: g (ΔH = 1), 1, 1000 r.
  auto basis = [&](double logK) {
    std::vector<std::vector<double>> X(n, std::vector<double>(nl));
    const std::vector<double> g = SingleSiteHeats(t, logK, 1.0);
    for (int i = 0; i < n; ++i) {
      X[i][0] = g[i];
      X[i][1] = 1.0;
      if (slope) X[i][2] = 1000.0 * r[i + 1];
    }
    return X;
  };
  auto linear = [&](double logK, std::vector<double>* coef) {
    const auto X = basis(logK);
    std::vector<std::vector<double>> A(nl, std::vector<double>(nl, 0.0));
    std::vector<double> b(nl, 0.0);
    for (int i = 0; i < n; ++i)
      for (int a = 0; a < nl; ++a) {
        b[a] += X[i][a] * h[i + 1];
        for (int c = 0; c < nl; ++c) A[a][c] += X[i][a] * X[i][c];
      }
    *coef = Solve(A, b);
    double rss = 0;
    for (int i = 0; i < n; ++i) {
      double f = 0;
      for (int a = 0; a < nl; ++a) f += X[i][a] * (*coef)[a];
      rss += (h[i + 1] - f) * (h[i + 1] - f);
    }
    return rss;
  };
  std::vector<double> coef;
  double lo = 4.0, hi = 8.0;
  const double gr = (std::sqrt(5.0) - 1) / 2;
  for (int it = 0; it < 80; ++it) {
    const double a = hi - gr * (hi - lo), b = lo + gr * (hi - lo);
    if (linear(a, &coef) < linear(b, &coef)) hi = b; else lo = a;
  }
  HeatOptimum o;
  o.p[0] = 0.5 * (lo + hi);
  const double rss = linear(o.p[0], &coef);
  for (int a = 0; a < nl; ++a) o.p[1 + a] = coef[a];
  // Jacobian columns: ∂/∂log K numerically, the linear ones from the basis.
  const int np = nl + 1;
  const double dk = 1e-5;
  const auto X = basis(o.p[0]), Xp = basis(o.p[0] + dk), Xm = basis(o.p[0] - dk);
  std::vector<std::vector<double>> JtJ(np, std::vector<double>(np, 0.0));
  for (int i = 0; i < n; ++i) {
    std::vector<double> j(np);
    j[0] = o.p[1] * (Xp[i][0] - Xm[i][0]) / (2 * dk);
    for (int a = 0; a < nl; ++a) j[1 + a] = X[i][a];
    for (int a = 0; a < np; ++a)
      for (int c = 0; c < np; ++c) JtJ[a][c] += j[a] * j[c];
  }
  const double s2 = rss / (n - np);
  for (int a = 0; a < np; ++a) {
    std::vector<double> e(np, 0.0);
    e[a] = 1.0;
    o.se[a] = std::sqrt(s2 * Solve(JtJ, e)[a]);
  }
  return o;
}

TEST_F(ITCWholeProgram, SyntheticTitrationLoadsRunsAndFitsItsConstantAndEnthalpy) {
  const std::string table = WriteTitration();
  const std::string fit = dir_ + "fitted.dat";
  const std::string script =
      "autoack on\ncommand 267\n"
      // The table through the ITC load command: its dialog, the syringe concentration, the
      // experiment file.
      "open \"" + table + "\"\ndialog 893 press 1\ninput 100\nsave \"" + table + ".xp\"\ncommand 905\n" +
      "command 213\n" +
      // Start values off the truth, then Global Fit.
      "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=5.2 " + Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") +
      "=-7 " + Id("HetEnthalpyABCh") + "=1 press 1\ncommand 212\ncommand 215\n"
      // The thermodynamic report, then the fitted table saved and loaded back as a new
      // experiment.
      "command 963\n"
      "save \"" + fit + "\"\ninput 0\ncommand 203\n"
      "open \"" + fit + "\"\ndialog 893 press 1\ninput 100\nsave \"" + fit + ".xp\"\ncommand 905\n";
  const int rc = Run(script);
  ASSERT_EQ(rc, 0) << err_;
  ASSERT_NE(ppAllExperiments[1], nullptr);
  EXPECT_EQ(ppAllExperiments[1]->ExperimentType, ITC);
  EXPECT_NEAR(logHetKa, kLogK, 0.05) << out_;
  EXPECT_NEAR(HetEnthalpyAB, kDH, 0.2) << out_;
  // The report is handed to an outside viewer: recorded as one process event naming its file.
  EXPECT_NE(out_.find("process"), std::string::npos) << out_;
  ASSERT_TRUE(std::filesystem::exists(fit));
  ASSERT_NE(ppAllExperiments[2], nullptr) << out_;
  EXPECT_EQ(ppAllExperiments[2]->ExperimentType, ITC);
  EXPECT_EQ(ppAllExperiments[2]->NDAT[1], ppAllExperiments[1]->NDAT[1]);
}

// Parameters whose natural start is 0 (the baseline of the heats, its slope over the molar
// ratio), floated from 0 with the default optimizer, end at the least-squares optimum: the
// titration of 25 injections with a baseline of -70 cal/mol, started at log K 5.4 and ΔH -7.5,
// whose baseline once stayed near 0 while log K and ΔH went off by more than a standard error.
// The baseline alone takes about 60 evaluations at the tests' seed: sized against its own value
// of 0 instead of the span of the heats, it once hid the start's distance from the optimum, and
// a long Nelder-Mead run took 156.

// A titration's table of single-site heats (log K, enthalpy), a baseline, a slope per molar
// ratio (times 1000) and Gaussian noise of a fraction of the first heat, drawn from seed,
// written to path; the molar ratios and heats go to r and h (1-based).
// The table states the cell concentration `stated` times the one the heats were made with.
bool WriteNoisyTitration(const Titration& t, double logK, double dH, unsigned seed, double noiseFraction,
                         double baseline, double slope, const std::string& path, std::vector<float>* r,
                         std::vector<float>* h, double stated = 1.0) {
  const std::vector<double> q = SingleSiteHeats(t, logK, dH);
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, noiseFraction * std::fabs(q[0]));
  r->assign(t.n + 1, 0.0f);
  h->assign(t.n + 1, 0.0f);
  std::vector<float> v(t.n + 1, t.v), s(t.n + 2), c(t.n + 2);
  for (int i = 1; i <= t.n + 1; ++i) {
    double cell, inj;
    StateConcs(t, i, &cell, &inj);
    s[i] = static_cast<float>(inj);
    c[i] = static_cast<float>(cell * stated);
  }
  for (int i = 1; i <= t.n; ++i) {
    (*r)[i] = s[i + 1] / c[i + 1];
    (*h)[i] = static_cast<float>(q[i - 1] + baseline + 1000.0 * slope * (*r)[i] + noise(gen));
  }
  return WriteITCDatFile(path.c_str(), t.n, r->data(), h->data(), v.data(), s.data(), c.data());
}
class ITCFloatedFromZero : public ITCWholeProgram {
 protected:
  void TearDown() override {
    ITCWholeProgram::TearDown();
    bMarquardLevenbergMin = false;  // the default method for the next test
  }
  // method: the script lines that choose the fit method (none: the default simplex); logK: the
  // start of log K.
  void FitFromZero(double baseline, double slope, bool fitSlope, int maxEvaluations = 0,
                   const std::string& method = "", const char* logK = "5.4") {
    Titration t;
    t.n = 25;
    t.V = static_cast<float>(kITCTableCellVolume);
    std::vector<float> r, h;
    const std::string table = dir_ + "base.dat";
    ASSERT_TRUE(WriteNoisyTitration(t, 6.05, -9.7, 2024, 0.01, baseline, slope, table, &r, &h));
    const HeatOptimum best = FitHeats(t, r, h, fitSlope);

    // Baseline ticked at 0 (and the slope) in the experiment's dialog, then Global Fit.
    const std::string script =
        "autoack on\ncommand 267\n"
        "open \"" + table + "\"\ndialog 893 463=1 458=0" + (fitSlope ? " 673=1 479=0" : "") +
        " press 1\ninput 100\nsave \"" + table + ".xp\"\ncommand 905\ncommand 213\n" +
        "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=" + logK + " " + Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") +
        "=-7.5 " + Id("HetEnthalpyABCh") + "=1 press 1\ncommand 212\n" + method + "command 215\n";
    ASSERT_EQ(Run(script), 0) << err_;
    CExperiment* x = ppAllExperiments[1];
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->VaryITCBaseline);
    const double got[4] = {logHetKa, HetEnthalpyAB, x->ITCBaseline, x->ITCBaselineSlope};
    const char* names[4] = {"log K", "dH", "baseline", "slope"};
    for (int p = 0; p < (fitSlope ? 4 : 3); ++p)
      EXPECT_NEAR(got[p], best.p[p], 0.3 * best.se[p]) << names[p] << ", standard error " << best.se[p];
    // A baseline of tens of cal/mol within about one standard error of 0, on heats that span
    // thousands: the data determine it, and the fit at the optimum says nothing of it.
    EXPECT_EQ(LastFitEnding().Text(), "") << "baseline " << best.p[2] << " +- " << best.se[2];
    EXPECT_TRUE(LastFitEnding().Converged());
    EXPECT_EQ(out_.find("not converged"), std::string::npos) << out_;
    EXPECT_EQ(out_.find("messagebox\tError"), std::string::npos) << out_;
    if (maxEvaluations > 0) EXPECT_LE(nOptiItTot, maxEvaluations);
  }
};

TEST_F(ITCFloatedFromZero, BaselineFloatedFromZeroReachesTheLeastSquaresOptimum) {
  FitFromZero(-70.0, 0.0, false, 100);
}

TEST_F(ITCFloatedFromZero, BaselineAndSlopeFloatedFromZeroReachTheLeastSquaresOptimum) {
  FitFromZero(-70.0, 0.03, true);
}

// Marquardt-Levenberg from log K 2 and 3, four and three decades below the optimum (log K 6.11,
// reduced chi-square 0.735), reaches it and ends converged, without a box. After a long run of
// accepted steps its damping had fallen to 1e-29, and near the optimum, where the single-precision
// heats reject the undamped step, each tenfold rise tried that same step again: 25 evaluations
// lost at each such turn. From log K 3 that spent its limit at the optimum ("not converged"); from
// log K 2 it left the baseline near 0, 5 units of chi-square above the optimum, with no word.
TEST_F(ITCFloatedFromZero, MarquardtLevenbergFromLogK2Converges) {
  FitFromZero(-70.0, 0.0, false, 0, "command 818\n", "2");
}
TEST_F(ITCFloatedFromZero, MarquardtLevenbergFromLogK3Converges) {
  FitFromZero(-70.0, 0.0, false, 0, "command 818\n", "3");
}
// From log K 4 it took 250 evaluations where about 100 had done: the baseline, from 0, crawled
// to its optimum by a quarter of its own magnitude per step. Held while log K and the enthalpy
// settle, then let go with steps of up to a quarter of the heats' span, it goes there at once;
// a baseline of -2000 cal/mol, far from its start, is reached as well.
TEST_F(ITCFloatedFromZero, MarquardtLevenbergFromLogK4ConvergesWithinAHundredEvaluations) {
  FitFromZero(-70.0, 0.0, false, 100, "command 818\n", "4");
}
TEST_F(ITCFloatedFromZero, MarquardtLevenbergReachesABaselineFarFromItsStart) {
  FitFromZero(-2000.0, 0.0, false, 150, "command 818\n", "3");
}
// With the slope floated beside it the baseline once drew the fit from log K 4 into a valley of
// weak binding (log K 3.6, reduced chi-square 18) that it ended in without a word.
TEST_F(ITCFloatedFromZero, MarquardtLevenbergWithBaselineAndSlopeFromLogK4ReachesTheOptimum) {
  FitFromZero(-70.0, 0.03, true, 150, "command 818\n", "4");
}

// The simplex from log K 3, three decades below the optimum, can end in a valley of weak binding
// (log K 3.3, an enthalpy of -1460 kcal/mol, a baseline of 2e4 cal/mol: reduced chi-square 26,
// where the optimum has 0.50). At the program's seed 36 it spent its limit there and the
// Marquardt-Levenberg polish from its best point settled in the valley, so the fit ended as
// converged with the valley said only in a note. The test at the end point finds the chi-square
// still falling along the valley, goes on within its budget without getting out, and says so:
// the fall left, not converged, in a NOT CONVERGED box, and no box blaming the noise.
// Twin: seed 2 from the same start reaches the optimum and says nothing.
class ITCFromLogK3 : public ITCWholeProgram {
 protected:
  // Fits the titration from log K 3 and ΔH -9 kcal/mol, the baseline from 0, at the program's
  // seed; valley: whether that seed's fit ends in the valley; keyedRun: a key stops the Global
  // Run before the fit.
  void FitAtSeed(const char* seed, bool valley, bool keyedRun = false) {
    const std::string table = dir_ + "valley.dat";
    {
      std::ofstream f(table);
      f << R"(DH	INJV	Xt	Mt	XMt	NDH
0.000000	10.00	0.000000	0.010000	0.070952	-8806.591044
0.000000	10.00	0.000705	0.009930	0.142410	-8667.664939
0.000000	10.00	0.001404	0.009860	0.214378	-8641.578716
0.000000	10.00	0.002099	0.009790	0.286862	-8537.384209
0.000000	10.00	0.002789	0.009721	0.359868	-8353.016618
0.000000	10.00	0.003474	0.009653	0.433401	-7997.275866
0.000000	10.00	0.004154	0.009585	0.507467	-7783.483313
0.000000	10.00	0.004830	0.009517	0.582072	-7455.131276
0.000000	10.00	0.005501	0.009450	0.657222	-6882.105085
0.000000	10.00	0.006167	0.009383	0.732923	-6396.029608
0.000000	10.00	0.006829	0.009317	0.809181	-5810.558138
0.000000	10.00	0.007486	0.009251	0.886001	-5349.452268
0.000000	10.00	0.008139	0.009186	0.963391	-4659.805051
0.000000	10.00	0.008787	0.009121	1.041357	-4067.165593
0.000000	10.00	0.009431	0.009057	1.119904	-3630.961399
0.000000	10.00	0.010071	0.008993	1.199041	-2940.077989
0.000000	10.00	0.010707	0.008929	1.278772	-2512.785294
0.000000	10.00	0.011338	0.008866	1.359106	-1948.249776
0.000000	10.00	0.011965	0.008804	1.440049	-1821.262374
0.000000	10.00	0.012588	0.008741	1.521607	-1585.506470
0.000000	10.00	0.013207	0.008679	1.603788	-1243.001284
0.000000	10.00	0.013821	0.008618	1.686599	-1152.110798
0.000000	10.00	0.014432	0.008557	1.770048	-938.151866
0.000000	10.00	0.015039	0.008496	1.854141	-925.334580
0.000000	10.00	0.015641	0.008436	1.938886	-768.720862
--	0.01624	0.00838	-	-)";
    }
    const std::string script = std::string("seed ") + seed + "\nautoack on\ncommand 267\nopen \"" + table +
                               "\"\ndialog 893 463=1 458=0 press 1\ninput 100\nsave \"" + table +
                               ".xp\"\ncommand 905\n" + (keyedRun ? "key 1\n" : "") +
                               "command 213\ndialog \"A + B <--> AB\" " + Id("s4Edit") + "=3 " +
                               Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") + "=-9 " + Id("HetEnthalpyABCh") +
                               "=1 press 1\ncommand 212\ncommand 215\n";
    ASSERT_EQ(Run(script), 0) << err_;
    const FitEnding& ending = LastFitEnding();
    const std::string text = ending.Text();
    if (!valley) {
      EXPECT_NEAR(logHetKa, 6.094, 0.01);
      EXPECT_EQ(text, "");
      EXPECT_EQ(out_.find("messagebox\tError"), std::string::npos) << out_;
      return;
    }
    ASSERT_LT(logHetKa, 4.5) << "the start no longer reaches the valley at this seed";
    EXPECT_EQ(ending.kind, FitEndKind::OptimizerCap) << text;
    EXPECT_EQ(text.rfind("stopped after ", 0), 0u) << text;
    EXPECT_NE(text.find(" still lowering the chi-square by "), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 15), ": not converged") << text;
    EXPECT_NE(out_.find("messagebox\tGlobal Fit: NOT CONVERGED\tSimplex stopped after "), std::string::npos) << out_;
    EXPECT_EQ(out_.find("NOISE"), std::string::npos) << out_;
  }
};

TEST_F(ITCFromLogK3, ASimplexPolishedInAValleyOfWeakBindingSaysItDidNotConverge) { FitAtSeed("36", true); }
TEST_F(ITCFromLogK3, ASimplexFromTheSameStartAtTheOptimumSaysNothing) { FitAtSeed("2", false); }
// A key pressed during the Global Run before the fit stops that run; it once stayed set, and the
// fit ended at its second evaluation with "stopped: the model could not be computed at ...".
// The fit after it runs as without the key (twin: the fit above).
TEST_F(ITCFromLogK3, AKeyThatStoppedTheRunBeforeTheFitLeavesTheFitAlone) { FitAtSeed("2", false, true); }

// A low-c titration (log K 5, ΔH -12 kcal/mol, c = 3, 25 injections, baseline +40 cal/mol and a
// slope of 30 cal/mol per molar ratio, heats with 131 cal/mol of noise: 1.5 % of the first heat)
// fitted by Marquardt-Levenberg with log K, ΔH, the baseline and the slope floated. From the
// valley of weak binding a simplex from log K 2 ends in (log K 3.25, ΔH -1170 kcal/mol, baseline
// 5.1e4 cal/mol) it stays there: a true local minimum whose residuals (rmsd 161) look like noise.
// At the default noise of 100, never set, the box once said only that the default was off and
// that the residuals' noise is about 161, which reads as "set the noise to 161"; it now says that
// residuals above a noise never set may be a false minimum as well, and that the instrument's
// noise tells the two apart. Twins: the instrument's noise typed, no word of a noise never set;
// from log K 5 at the default noise the fit reaches the optimum (that of the heats fitted apart
// from the program) and no box opens.
class ITCDefaultNoise : public ITCWholeProgram {
 protected:
  void TearDown() override {
    ITCWholeProgram::TearDown();
    bMarquardLevenbergMin = false;
  }
  // Fits from log K, ΔH, baseline and slope; noise: the noise typed into the experiment's dialog
  // ("" leaves the default).
  void Fit(const char* logK, const char* dH, const char* baseline, const char* slope, const std::string& noise) {
    const std::string table = dir_ + "lowc.dat";
    Titration t;
    t.n = 25, t.V = static_cast<float>(kITCTableCellVolume), t.c0 = 30.0f, t.S = 600.0f;
    ASSERT_TRUE(WriteNoisyTitration(t, 5.0, -12.0, 2024, 0.015, 40.0, 0.03, table, &r_, &h_));
    best_ = FitHeats(t, r_, h_, true);
    const std::string script =
        "autoack on\ncommand 267\nopen \"" + table + "\"\ndialog 893 463=1 458=" + baseline + " 673=1 479=" + slope +
        (noise.empty() ? "" : " 471=" + noise) + " press 1\ninput 600\nsave \"" + table +
        ".xp\"\ncommand 905\ncommand 213\ndialog \"A + B <--> AB\" " + Id("s4Edit") + "=" + logK + " " +
        Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") + "=" + dH + " " + Id("HetEnthalpyABCh") +
        "=1 press 1\ncommand 212\ncommand 818\ncommand 215\n";
    ASSERT_EQ(Run(script), 0) << err_;
    ASSERT_TRUE(LastFitEnding().Converged()) << LastFitEnding().Text();
    ASSERT_EQ(ppAllExperiments[1]->bNoiseIsDefault, noise.empty());
  }
  std::vector<float> r_, h_;  // the table's molar ratios and heats (1-based)
  HeatOptimum best_;          // their optimum, fitted apart from the program
  // The box after the fit that blames the noise, "" where none opened.
  std::string NoiseBox() const {
    const std::string head = "messagebox\tGlobal Fit: NOISE\t";
    const size_t at = out_.find(head);
    return at == std::string::npos ? "" : out_.substr(at, out_.find('\n', at) - at);
  }
};

TEST_F(ITCDefaultNoise, AFalseMinimumAtANoiseNeverSetIsSaidBesideTheNoise) {
  Fit("3.25488", "-1170.854", "50974.32", "-4.910328", "");
  ASSERT_LT(logHetKa, 4.0) << "the fit no longer stays in the valley of weak binding";
  const std::string box = NoiseBox();
  EXPECT_NE(box.find("xp #1 (ITC): weighted by the default noise 100 of its type, never set"), std::string::npos)
      << out_;
  EXPECT_NE(box.find("the noise of its residuals is about 16"), std::string::npos) << box;
  EXPECT_NE(box.find("a false minimum (start the fit again from other values)"), std::string::npos) << box;
  EXPECT_NE(box.find("set the instrument's noise to tell a false minimum from a wrong noise"), std::string::npos)
      << box;
}

TEST_F(ITCDefaultNoise, TheInstrumentsNoiseTypedSaysNothingOfANoiseNeverSet) {
  Fit("3.25488", "-1170.854", "50974.32", "-4.910328", "131");
  ASSERT_LT(logHetKa, 4.0) << "the fit no longer stays in the valley of weak binding";
  EXPECT_EQ(out_.find("never set"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("instrument's noise"), std::string::npos) << out_;
}

TEST_F(ITCDefaultNoise, TheRightModelAtTheOptimumRaisesNoAlarmAtTheDefaultNoise) {
  Fit("5", "-12", "0", "0", "");
  // The optimum of the heats, fitted apart from the program.
  const HeatOptimum& best = best_;
  EXPECT_NEAR(logHetKa, best.p[0], 0.3 * best.se[0]);
  EXPECT_NEAR(HetEnthalpyAB, best.p[1], 0.3 * best.se[1]);
  EXPECT_EQ(NoiseBox(), "");
  EXPECT_EQ(out_.find("messagebox\tGlobal Fit"), std::string::npos) << out_;
}

// Residuals judged in one family whose tests all can alarm: a titration of 25 injections whose
// cell was stated 5 % low (log K 5, ΔH -12 kcal/mol, 100 µM in the cell, 1 % noise), fitted
// with the 1:1 model, log K, ΔH and its baseline floated, beside ten titrations of 10
// injections of the same reaction, each too short for its residuals ever to reach an alarm
// (9 pairs: z at most 3). The misfit's residuals follow a smooth curve (71 % of their variance
// over 24 pairs: z 3.5): counted with the ten that cannot alarm, the family's alarm was 3.74 and
// the box blamed the noise ("its weight and the error estimates are off by a factor 2.04"); with
// the alarm of the one test that can reach it (3.09) the box names the systematic residuals.
// Twin: the cell stated right, no box.
class ITCShortTitrations : public ITCWholeProgram {
 protected:
  void TearDown() override {
    ITCWholeProgram::TearDown();
    bMarquardLevenbergMin = false;
  }
  void Fit(double stated) {
    std::string script = "autoack on\ncommand 267\n";
    for (int k = 0; k <= 10; ++k) {
      Titration t;
      t.n = k == 0 ? 25 : 10;
      t.V = static_cast<float>(kITCTableCellVolume), t.c0 = 100.0f, t.S = 2000.0f;
      std::vector<float> r, h;
      const std::string table = dir_ + "t" + std::to_string(k) + ".dat";
      ASSERT_TRUE(WriteNoisyTitration(t, 5.0, -12.0, 2024 + k, 0.01, k == 0 ? 40.0 : 0.0, 0.0, table, &r, &h,
                                      k == 0 ? stated : 1.0));
      script += "open \"" + table + "\"\ndialog 893 " + (k == 0 ? "463=1 458=0 " : "") +
                "471=108 press 1\ninput 2000\nsave \"" + table + ".xp\"\ncommand 905\n";
    }
    script += "command 213\ndialog \"A + B <--> AB\" " + Id("s4Edit") + "=5 " + Id("s4Ch") + "=1 " +
              Id("HetEnthalpyABEdit") + "=-12 " + Id("HetEnthalpyABCh") + "=1 press 1\ncommand 212\ncommand 818\n"
              "command 215\n";
    ASSERT_EQ(Run(script), 0) << err_;
    ASSERT_NE(ppAllExperiments[11], nullptr);
  }
};

TEST_F(ITCShortTitrations, AMisfitBesideTitrationsTooShortToAlarmIsNamed) {
  Fit(0.95);
  EXPECT_EQ(LastFitEnding().kind, FitEndKind::Misfit) << LastFitEnding().Text() << out_;
  EXPECT_NE(out_.find("messagebox\tGlobal Fit: SYSTEMATIC RESIDUALS\tThe residuals are systematic:\\nxp #1 (ITC): "),
            std::string::npos)
      << out_;
  EXPECT_EQ(out_.find("Global Fit: NOISE"), std::string::npos) << out_;
}

TEST_F(ITCShortTitrations, TheCellStatedRightRaisesNoAlarm) {
  Fit(1.0);
  EXPECT_TRUE(LastFitEnding().Converged()) << LastFitEnding().Text();
  EXPECT_EQ(LastFitEnding().Text(), "");
  EXPECT_EQ(out_.find("messagebox\tGlobal Fit"), std::string::npos) << out_;
}

// Generate ITCxps Config over a loaded titration: a Cancel at its save dialog (of one
// configuration, or of a series) leaves the titration loaded; the series made (below) replaces it.
TEST_F(ITCWholeProgram, DesignConfigCancelledKeepsTheLoadedExperiment) {
  const std::string table = WriteTitration();
  const std::string script =
      "autoack on\ncommand 267\nopen \"" + table + "\"\ndialog 893 press 1\ninput 100\nsave \"" + table +
      ".xp\"\ncommand 905\n"
      "messagebox No match \"create series of configs?\"\nsave cancel\ncommand 580\n"
      "messagebox Yes match \"create series of configs?\"\n"
      "messagebox Yes match \"model and model parameters set?\"\nsave cancel\ncommand 580\n";
  ASSERT_EQ(Run(script), 0) << err_;
  ASSERT_NE(ppAllExperiments[1], nullptr);
  EXPECT_EQ(ppAllExperiments[1]->ExperimentType, ITC);
}

// The design tool as a new user runs it: a 2 × 2 series of cell concentrations made by command
// 580, analysed serially (582), its map shown (583) and saved as a picture; then one
// configuration of the series is loaded and Global Fit from start values off the truth recovers
// the constant and enthalpy it was simulated with.
TEST_F(ITCWholeProgram, DesignSeriesIsMadeAnalysedShownAndOneConfigurationFitted) {
  const std::string series = dir_ + "plan.talvorn_series/";
  const std::string config = series + "cellc_1_cellc_2.talvorn/cellc_1_cellc_2.talvorn";
  const std::string script =
      "autoack on\ncommand 267\n"
      "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=6 " + Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") + "=-10 " +
      Id("HetEnthalpyABCh") + "=1 press 1\ncommand 212\n"
      // The series: noise 1 cal/mol per µM of cell, syringe ten times the cell, 12 injections.
      "messagebox Yes match \"create series of configs?\"\n"
      "messagebox Yes match \"model and model parameters set?\"\n"
      "save \"" + dir_ + "plan\"\n"
      "input 0 match \"constant noise\"\ninput 1 match \"noise ~\"\n"
      "messagebox No match \"1-d map\"\nmessagebox Yes match \"2-d map\"\n"
      "input 2 match \"number of cell concentrations in series\"\ninput 1 match \"reference Kd\"\n"
      "input 5 match \"minimal cell\"\ninput 50 match \"maximal cell\"\n"
      "messagebox No match \"optimal final molar ratio\"\nmessagebox No match \"final xfold Kd\"\n"
      "input 1 match \"# of syringe/cell ratios\"\ninput 10 match \"use syringe/cell ratio\"\n"
      "input 1 match \"# of replicates\"\nmessagebox Yes match \"all xp's same\"\n"
      "input 12 match \"number of injections\"\ninput 10 match \"injection volume\"\n"
      "dialog 893 press 1\ndialog \"A + B <--> AB\" press 1\ncommand 580\n"
      // The serial analysis of log K.
      "dialog \"A + B <--> AB\" press 1\n"
      "dialog \"A + B <--> AB\" " + Id("s4Ch") + "=0 press 1\n"
      "input 0 match \"edit experiment#\"\n"
      "input 0.683 match \"please enter P\"\ninput 6.5 match \"maximum value\"\n"
      "input 5.5 match \"minimum value\"\ninput 0.02 match \"search step-size\"\n"
      "messagebox No match \"add Simplex before\"\ncommand 582\n"
      // The map from the written results, as a picture.
      "open \"" + series + "log10(KAB).dat\"\ncommand 583\npicture \"" + dir_ + "map.png\"\n"
      // One configuration, fitted from start values off the truth.
      "open \"" + config + "\"\ndialog \"A + B <--> AB\" press 1\ncommand 804\n"
      "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=5.3 " + Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") +
      "=-8 " + Id("HetEnthalpyABCh") + "=1 press 1\ncommand 212\ncommand 215\n";
  const int rc = Run(script);
  ASSERT_EQ(rc, 0) << err_;
  EXPECT_TRUE(std::filesystem::exists(series + "log10(KAB).dat"));
  EXPECT_TRUE(std::filesystem::exists(series + "cellc_2_cellc_2.talvorn/log10(KAB).dat"));
  EXPECT_GT(std::filesystem::file_size(dir_ + "map.png"), 1000u);
  ASSERT_NE(ppAllExperiments[2], nullptr);
  // Noise of 5 and 50 cal/mol on heats of up to 10 kcal/mol.
  EXPECT_NEAR(logHetKa, kLogK, 0.03) << out_;
  EXPECT_NEAR(HetEnthalpyAB, kDH, 0.1) << out_;
}

}  // namespace

namespace {

// A titration of a fully active protein (log K 5.5, ΔH -12 kcal/mol, 10 µM in the cell: c = 3,
// heats with 2 % noise and a baseline of +40 cal/mol), fitted with the incompetent fraction of A
// floated from 0, its bound, and the baseline from 0. The noise pushes the fraction below 0: the
// optimum has it on its bound, log K, ΔH and the baseline those of the independent fit with the
// fraction at 0. Marquardt-Levenberg once stopped after some 30 evaluations, the baseline still
// at 0 and 3 to 36 units of chi-square above the optimum, saying only that the fraction was at
// its limit (and blaming the noise); the simplex, and Marquardt-Levenberg from a fraction of
// 0.01, reached the optimum. Each now ends at the optimum, converged, with the one note.
// A whole-program ITC case run with the optimizer its parameter names; the start-up optimizer
// is put back after it.
class ITCOptimizerCase : public ITCWholeProgram, public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    ITCWholeProgram::TearDown();
    bMarquardLevenbergMin = false;
  }
};

class ITCFullyActive : public ITCOptimizerCase {};

TEST_P(ITCFullyActive, FloatedFromItsBoundEndsAtTheOptimumWithOneNote) {
  Titration t;
  t.n = 20;
  t.V = static_cast<float>(kITCTableCellVolume);
  std::vector<float> r, h;
  const std::string table = dir_ + "active.dat";
  ASSERT_TRUE(WriteNoisyTitration(t, 5.5, -12.0, 31, 0.02, 40.0, 0.0, table, &r, &h));
  const HeatOptimum best = FitHeats(t, r, h, false);
  const std::string script =
      "autoack on\ncommand 267\n"
      "open \"" + table + "\"\ndialog 893 463=1 458=0 press 1\ninput 100\nsave \"" + table +
      ".xp\"\ncommand 905\ncommand 213\n" + "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=5.4 " + Id("s4Ch") +
      "=1 " + Id("HetEnthalpyABEdit") + "=-10 " + Id("HetEnthalpyABCh") + "=1 " + Id("s2Edit") + "=0 " + Id("s3Ch") +
      "=1 press 1\ncommand 212\n" + GetParam() + "command 215\n";
  ASSERT_EQ(Run(script), 0) << err_;
  CExperiment* x = ppAllExperiments[1];
  ASSERT_NE(x, nullptr);
  ASSERT_LT(best.p[0], 5.7) << "the noise no longer keeps the optimum's fraction on its bound";
  EXPECT_EQ(IncompetentFractA, 0.0f);
  const double got[3] = {logHetKa, HetEnthalpyAB, x->ITCBaseline};
  const char* names[3] = {"log K", "dH", "baseline"};
  for (int p = 0; p < 3; ++p)
    EXPECT_NEAR(got[p], best.p[p], 0.3 * best.se[p]) << names[p] << ", standard error " << best.se[p];
  EXPECT_EQ(LastFitEnding().Text(), "incomp A fraction at its limit 0 (the data favour a value beyond it)");
  EXPECT_EQ(out_.find("not converged"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("messagebox\tError"), std::string::npos) << out_;
}
INSTANTIATE_TEST_SUITE_P(Optimizers, ITCFullyActive, ::testing::Values("command 818\n", "command 959\n"));

}  // namespace

namespace {

// A Monte Carlo of an A + B titration (log K 6.05, ΔH -9.7 kcal/mol, a baseline of -70 cal/mol,
// 1 % noise; log K, ΔH and the baseline floated) after a Marquardt-Levenberg fit. With the
// concentrations recalculated the evaluation rebuilt the heats from the raw heats at every step,
// over the synthetic data: each iteration fitted the measured heats again and the spread was 0.
// Now every iteration fits the best fit plus noise, so the spread of log K is that of the
// standard error of the heats fitted apart from the program, and the fit is left as it was.
// Twin: the stored concentrations, whose evaluation reads the heats as they are.
class ITCMonteCarlo : public ITCOptimizerCase {};

TEST_P(ITCMonteCarlo, SpreadOfLogKIsItsStandardErrorAndTheFitStays) {
  Titration t;
  t.n = 25;
  t.V = static_cast<float>(kITCTableCellVolume);
  std::vector<float> r, h;
  const std::string table = dir_ + "mc.dat";
  ASSERT_TRUE(WriteNoisyTitration(t, 6.05, -9.7, 2024, 0.01, -70.0, 0.0, table, &r, &h));
  const HeatOptimum best = FitHeats(t, r, h, false);
  const std::string mc = dir_ + "mc-iterations.dat";
  const std::string script =
      "seed 3\nautoack on\ncommand 267\nopen \"" + table + "\"\ndialog 893 463=1 458=0 " + GetParam() +
      " press 1\ninput 100\nsave \"" + table + ".xp\"\ncommand 905\ncommand 213\n" + "dialog \"A + B <--> AB\" " +
      Id("s4Edit") + "=5.6 " + Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") + "=-9 " + Id("HetEnthalpyABCh") +
      "=1 press 1\ncommand 212\ncommand 818\ncommand 215\n" +
      "input 20 match \"number of iterations\"\ninput 0.683 match \"confidence level\"\nsave \"" + mc +
      "\"\nmessagebox No match \"add to pre-existing\"\nmessagebox No match randomize\n"
      "messagebox No match \"show residuals\"\ncommand 547\n";
  ASSERT_EQ(Run(script), 0) << err_;
  CExperiment* x = ppAllExperiments[1];
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->bITCRecalcConcs, std::string(GetParam()).empty());
  // The fit is at the optimum after the analysis, its data those measured.
  EXPECT_NEAR(logHetKa, best.p[0], 0.3 * best.se[0]);
  EXPECT_NEAR(HetEnthalpyAB, best.p[1], 0.3 * best.se[1]);
  EXPECT_NEAR(x->ITCBaseline, best.p[2], 0.3 * best.se[2]);
  for (int i = 1; i <= t.n; ++i) ASSERT_NEAR(x->ppAData[1][i], h[i], 1e-5 * std::fabs(h[i])) << "heat " << i;
  const std::string head = "messagebox\tMonte-Carlo Error Analysis\t";
  const std::size_t box = out_.rfind(head);
  ASSERT_NE(box, std::string::npos) << out_;
  // The summary's parameters in the order of the columns of its iterations file.
  const std::string summary = out_.substr(box, out_.find('\n', box) - box);
  int column = 0, p = 0;
  for (std::size_t at = summary.find("\\n"); at != std::string::npos; at = summary.find("\\n", at + 2)) {
    const std::string line = summary.substr(at + 2, summary.find("\\n", at + 2) - at - 2);
    if (line.find("(std = ") == std::string::npos) continue;
    ++p;
    if (line.rfind("log10(KAB): ", 0) == 0) column = p;
  }
  ASSERT_GT(column, 0) << summary;
  double sd = 0;
  ASSERT_EQ(std::sscanf(summary.c_str() + summary.find("(std = ", summary.find("log10(KAB): ")), "(std = %le)", &sd), 1);
  std::ifstream raw(mc + "-raw");
  double sum = 0;
  int rows = 0;
  for (std::string line; std::getline(raw, line);) {
    std::istringstream in(line);
    double v = 0;
    for (int k = 1; k <= column; ++k) in >> v;
    sum += v;
    ++rows;
  }
  ASSERT_EQ(rows, 20);
  // 20 iterations estimate a spread within about 16 %: between half and twice the error, and
  // their mean within a few of its standard errors of the fit.
  EXPECT_GT(sd, 0.5 * best.se[0]) << "standard error " << best.se[0];
  EXPECT_LT(sd, 2.0 * best.se[0]) << "standard error " << best.se[0];
  EXPECT_NEAR(sum / rows, best.p[0], 3.0 * sd / std::sqrt(20.0));
}
INSTANTIATE_TEST_SUITE_P(Concentrations, ITCMonteCarlo, ::testing::Values("", "675=0 677=1"));

}  // namespace
