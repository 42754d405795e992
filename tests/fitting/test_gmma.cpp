// GMMA matrices and weights on a straight line whose points form groups: the information
// matrix against the inverses of the groups' normal matrices, the consistency of groups with
// and without an offset, the weight resolution against its closed form, and the report texts.
#include <gtest/gtest.h>

#include <cmath>

#include "fitting/constrainedfit.h"
#include "fitting/gmma.h"
#include "kit/nrutil.h"
#include "linear_fixture.h"

using namespace linfit;

namespace {

// Groups of points k with k % G == g − 1.
struct GroupedLine {
  LinearModel lm;
  int G;
  // One flag per group, with index 0 unused. It changes nothing in the model until sync() copies
  // it into the points' use flags.
  std::vector<char> active;  // [1..G]
  // The errors as built, before any noise factor; setNoiseFactor scales from these.
  std::vector<double> sigma0;
  // The offset goes into the data before the least-squares step, so theta starts at the optimum of
  // the shifted data and not of the clean line. sync() comes last and fills the use flags from the
  // groups, all active at first.
  GroupedLine(int groups, double offsetOfLast = 0.0) : lm(Polynomial(2, 45, 0.05)), G(groups) {
    active.assign(G + 1, 1);
    for (int k = 0; k < lm.npts; ++k)
      if (group(k) == G) lm.y[k] += offsetOfLast;
    sigma0 = lm.sigma;
    lm.setToLeastSquares();
    sync();
  }
  int group(int k) const { return k % G + 1; }
  // Rebuilds the use flag of each point from its group's flag. A test that writes lm.use directly
  // calls this afterwards to get the grouped state back.
  void sync() {
    lm.use.assign(lm.npts, 0);
    for (int k = 0; k < lm.npts; ++k) lm.use[k] = active[group(k)];
  }
  // Mean squared normalized residual of the listed groups at the current theta. It ignores lm.use,
  // so a group left out of the fit can still be judged by that fit. The sum is divided by the
  // number of points, with no deduction for parameters, and is 0 when no point matches.
  double chisqOf(const std::vector<int>& groups) const {
    double s = 0;
    int n = 0;
    for (int k = 0; k < lm.npts; ++k) {
      if (std::find(groups.begin(), groups.end(), group(k)) == groups.end()) continue;
      double e = (lm.y[k] - lm.theta[1] - lm.theta[2] * lm.X[k][1]) / lm.sigma[k];
      s += e * e;
      ++n;
    }
    return n ? s / n : 0.0;
  }
  // The callbacks hold `this`, so the GroupedLine must outlive the services and stay where it is.
  // Each callback acts on the one shared model: what setActive or setNoiseFactor changes is seen
  // by the next problem, chisq or covariance call.
  GmmaServices services() {
    GmmaServices s;
    s.G = G;
    s.names.assign(G + 1, "");
    for (int g = 1; g <= G; ++g) s.names[g] = "xp" + std::to_string(g);
    s.problem = [this] { return lm.problem(); };
    s.setActive = [this](int g, bool on) {
      active[g] = on;
      sync();
    };
    s.chisq = [this](const std::vector<int>& g) { return chisqOf(g); };
    s.points = [this](const std::vector<int>& gs) {
      double n = 0;
      for (int k = 0; k < lm.npts; ++k)
        n += std::find(gs.begin(), gs.end(), group(k)) != gs.end();
      return n;
    };
    s.covariance = [this](std::vector<std::vector<double>>& C, std::vector<std::string>& labels) {
      C = lm.covariance();
      labels = lm.labels;
      return true;
    };
    // Scales from sigma0 and not from the present sigma, so factors do not pile up: 2 followed by
    // 3 leaves three times the starting error.
    s.setNoiseFactor = [this](int g, double f) {
      for (int k = 0; k < lm.npts; ++k)
        if (group(k) == g) lm.sigma[k] = sigma0[k] * f;
    };
    return s;
  }
};

}  // namespace

using ErrorAnalysisGMMA = ErrorAnalysisFixture;

TEST_F(ErrorAnalysisGMMA, InformationMatrixFromTheGroupsNormalMatrices) {
  GroupedLine gl(3);
  GmmaServices s = gl.services();
  InformationResult r = ComputeInformationMatrix(s, 1.0);
  ASSERT_EQ(r.n, 2);
  auto C = gl.lm.covariance();
  for (int g = 1; g <= 3; ++g) {
    // Closed form: the covariance of the points of g alone and of all others.
    for (int k = 0; k < gl.lm.npts; ++k) gl.lm.use[k] = gl.group(k) == g;
    auto Cg = gl.lm.covariance();
    for (int k = 0; k < gl.lm.npts; ++k) gl.lm.use[k] = gl.group(k) != g;
    auto Cm = gl.lm.covariance();
    for (int p = 1; p <= 2; ++p) {
      // I[g][p] is the relative growth of the error of p when g is left out: a variance 1.44 times
      // as large gives sqrt(1.44) − 1 = 0.2.
      EXPECT_NEAR(r.I[g][p], std::sqrt(Cm[p][p] / C[p][p]) - 1, 1e-9) << g << " " << p;
      EXPECT_NEAR(r.Cg[g][p][p], Cg[p][p], 1e-12);
    }
    // Puts all groups back in use after the two hand-made selections.
    gl.sync();
  }
  std::string report = InformationMatrixReport(r, s.names, "");
  EXPECT_EQ(report.rfind("Information matrix: I[p][e] = ", 0), 0u);
  EXPECT_NE(report.find("      Parameter \tall xps \txp1 \txp2 \txp3 \t\n"), std::string::npos) << report;
  EXPECT_NE(report.find("for comparison of weights:  scaled parameter errors"), std::string::npos);
  for (int g = 1; g <= 3; ++g) EXPECT_TRUE(gl.active[g]) << "active flags restored";
}

TEST_F(ErrorAnalysisGMMA, ConsistencyFlagsTheGroupWithAnOffset) {
  // A global switch, so it is set back to true at the end. The checks in between are EXPECTs,
  // which do not return early, and the reset is reached.
  bAUTOCONSTRAINEDFITWITHSIMPLEX = false;
  GroupedLine consistent(3), offset(3, 0.5);
  double jOk = 0;
  ConsistencyResult a;
  {
    GmmaServices s = consistent.services();
    a = ComputeConsistencyMatrix(s);
    // The largest relative rise in a group's chi-square when the fit no longer includes that
    // group; small when the groups agree.
    for (int e = 1; e <= 3; ++e) jOk = std::max(jOk, (a.eWithout[e] - a.eAll[e]) / a.eAll[e]);
  }
  GmmaServices s = offset.services();
  std::vector<float> before(offset.lm.theta.begin(), offset.lm.theta.end());
  ConsistencyResult r = ComputeConsistencyMatrix(s);
  double jBad = (r.eWithout[3] - r.eAll[3]) / r.eAll[3];
  EXPECT_LT(jOk, 0.3);
  EXPECT_GT(jBad, 1.0);
  // Pairwise: group 3 is not predicted by group 1.
  double j31 = (r.eFitF[3][1] - r.eFitEF[3][1]) / r.eFitEF[3][1];
  // Above 1 means that the fit of group 1 alone gives the points of group 3 more than twice the
  // chi-square they have in the joint fit of both.
  EXPECT_GT(j31, 1.0);
  // chisq{e,fit e} is the chi-square of the fit of e alone: the closed form for its points.
  for (int k = 0; k < offset.lm.npts; ++k) offset.lm.use[k] = offset.group(k) == 2;
  auto t2 = offset.lm.leastSquares();
  float v2[3] = {0, static_cast<float>(t2[1]), static_cast<float>(t2[2])};
  EXPECT_NEAR(r.eFitF[2][2], offset.lm.reduced(v2), 1e-4 * r.eFitF[2][2]);
  offset.sync();
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(offset.lm.theta[i], before[i]) << "parameters restored";
  bAUTOCONSTRAINEDFITWITHSIMPLEX = true;
}

TEST_F(ErrorAnalysisGMMA, ConsistencyReportOfTwoGroups) {
  // Filled by hand, so the text is checked without a fit. Index 0 is padding in the vectors and in
  // the rows of the matrices.
  ConsistencyResult r;
  r.G = 2;
  auto vec = [](double a, double b) { return std::vector<double>{0, a, b}; };
  r.eAll = vec(1.0, 2.0);
  r.restAll = vec(2.0, 1.0);
  r.eWithout = vec(1.5, 0.0);
  r.restWithout = vec(1.0, 0.0);
  r.restPoints = vec(100, 100);
  r.pointsOf = vec(100, 100);
  r.mWithout = {0, 2, 2};
  r.mAlone = {0, 2, 2};
  r.eFitF = {vec(0, 0), vec(1.0, 3.0), vec(4.0, 2.0)};
  r.eFitEF = {vec(0, 0), vec(1.0, 1.5), vec(2.5, 2.0)};
  std::string t = ConsistencyMatrixReport(r, {"", "a", "b"});
  // From the values above: (1.5 − 1.0) / 1.0 = 0.5.
  EXPECT_NE(t.find("a         \t0.500000    (chisq{e,fit all except e} = 1.500000;\t chisq{e,fit all} = 1.000000)\n"),
            std::string::npos) << t;
  EXPECT_NE(t.find("b \tn.d.  (chisq{all except e,fit all except e} = 0.000000;"), std::string::npos);
  // The ratio table: one value, at row 2 (f = b), column 1 (e = a).
  size_t at = t.find("Ratios J[e][f]/J[f][e]\n");
  ASSERT_NE(at, std::string::npos);
  // Cut off at the next table's title, so a match cannot come from another table. The value
  // expected in row b is J[a][b] / J[b][a] = 1 / 0.6 = 1.666667.
  std::string section = t.substr(at, t.find("local chisquare{e,fit f}") - at);
  EXPECT_NE(section.find("a         \t  -        \t  -        \t \n"), std::string::npos) << section;
  // J[a][b] = (3 − 1.5)/1.5 = 1, J[b][a] = (4 − 2.5)/2.5 = 0.6.
  EXPECT_NE(section.find("b         \t" "1.666667e+00\t  -        \t \n"), std::string::npos) << section;
  EXPECT_EQ(t.substr(t.size() - 3), "\n\n\n");
}

TEST_F(ErrorAnalysisGMMA, ReportPaths) {
  // An underscore goes before the extension and another after it. With an empty configuration name
  // both parts vanish and the two underscores remain side by side.
  EXPECT_EQ(GmmaReportPath("/data/run1.talvorn", "/tmp/w", "ConsistencyMatrix_Results"),
            "/data/run1_.talvorn_ConsistencyMatrix_Results.txt");
  // No configuration current: the work folder, not the process's folder.
  EXPECT_EQ(GmmaReportPath("", "/tmp/w", "InformationMatrix_Results"), "/tmp/w/__InformationMatrix_Results.txt");
}

TEST_F(ErrorAnalysisGMMA, WeightResolutionAndItsSimplex) {
  bAUTOCONSTRAINEDFITWITHSIMPLEX = false;
  GroupedLine gl(2, 0.2);
  GmmaServices s = gl.services();
  GmmaWeights st;
  st.reference = 1;
  st.wmin = {0, 0.0f, 0.0f};
  // The limits are logarithms of the noise factor, indexed by group. The reference group 1 has 0
  // for both, a fixed factor of 1; group 2 may go from 1 to 10.
  st.wmax = {0, 0.0f, static_cast<float>(std::log(10.0))};
  auto C0 = gl.lm.covariance();
  st.chi2_0 = gl.lm.reduced(gl.lm.theta.data());
  // Errors at factor 1, used as the unit for each parameter. Both parameters then contribute 1,
  // which is why the first check expects 2.
  st.iniSigmas = {0, std::sqrt(st.chi2_0 * C0[1][1]), std::sqrt(st.chi2_0 * C0[2][2])};
  // The closed form at factor f for group 2.
  auto closed = [&](double f) {
    // Works on a copy, so the closed form leaves the shared model's errors and parameters alone.
    LinearModel m = gl.lm;
    for (int k = 0; k < m.npts; ++k) m.sigma[k] = gl.sigma0[k] * (gl.group(k) == 2 ? f : 1.0);
    m.setToLeastSquares();
    auto C = m.covariance();
    double chi2 = m.reduced(m.theta.data());
    return chi2 * C[1][1] / (st.iniSigmas[1] * st.iniSigmas[1]) + chi2 * C[2][2] / (st.iniSigmas[2] * st.iniSigmas[2]);
  };
  // Holds only the groups that are not the reference: w[1] belongs to group 2.
  float w[2] = {0, 0.0f};
  EXPECT_NEAR(GMMAWeightSim(w, s, st), 2.0, 1e-3) << "factor 1 reproduces the starting errors";
  w[1] = 1.0f;
  EXPECT_NEAR(GMMAWeightSim(w, s, st), closed(std::exp(1.0)), 1e-3 * closed(std::exp(1.0)));
  w[1] = 5.0f;  // clamped to the largest factor 10
  EXPECT_NEAR(GMMAWeightSim(w, s, st), closed(10.0), 1e-3 * closed(10.0));

  // One dimension, two vertices: the simplex minimum agrees with a scan over the factor.
  double bestScan = 1e30, bestV = 0;
  // Steps of 0.01 up to 2.30, just short of the upper limit ln 10 ≈ 2.303.
  for (int i = 0; i <= 230; ++i) {
    double v = i * 0.01;
    double val = closed(std::exp(v));
    if (val < bestScan) bestScan = val, bestV = v;
  }
  float** p = matrix(1, 2, 1, 1);
  float y[3];
  p[1][1] = 0.0f;
  p[2][1] = 0.7f;
  auto funk = [&](const float* x) { return GMMAWeightSim(x, s, st); };
  // The simplex takes the function values at its starting vertices as input, so y is filled before
  // the call.
  y[2] = funk(p[2]);
  y[1] = funk(p[1]);
  int nfunk = 0;
  GMMASimplexMin(p, y, 1, 0.0001f, funk, &nfunk, nullptr, nullptr);
  EXPECT_LE(y[1], bestScan * (1 + 1e-3));
  // The function clamps its argument, so a vertex may end outside the limits with the same value
  // as on the edge; p is clamped likewise before the comparison. p counts free dimensions but wmax
  // counts groups, hence index 1 against 2.
  EXPECT_NEAR(std::clamp(p[1][1], 0.0f, st.wmax[2]), bestV, 0.05);
  free_matrix(p, 1, 2, 1, 1);

  // A stop makes every later evaluation return 1e10 at once.
  st.stop = true;
  int before = st.evaluations;
  EXPECT_EQ(GMMAWeightSim(w, s, st), 1e10f);
  EXPECT_EQ(st.evaluations, before);
  bAUTOCONSTRAINEDFITWITHSIMPLEX = true;
}

TEST_F(ErrorAnalysisGMMA, FactorialDesign) {
  // Two groups: min/min, min/max, max/min, max/max.
  int expect[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  // The levels are the binary digits of s − 1, with group 1 the highest: s = 3 gives 2, binary 10,
  // so group 1 is at its maximum and group 2 at its minimum.
  for (int s = 1; s <= 4; ++s)
    for (int g = 1; g <= 2; ++g) EXPECT_EQ(GmmaDesignLevel(s, g, 2), expect[s - 1][g - 1]);
  // With 30 groups, group 1 is bit 29. For s = 2^29, s − 1 still has that bit clear; one step
  // later it is set. At s = 2^30 all 30 bits are set, the lowest, group 30, included.
  EXPECT_EQ(GmmaDesignLevel(1L << 29, 1, 30), 0);
  EXPECT_EQ(GmmaDesignLevel((1L << 29) + 1, 1, 30), 1);
  EXPECT_EQ(GmmaDesignLevel(1L << 30, 30, 30), 1);
}
