// Monte-Carlo error analysis: selection against std::nth_element, percentile indices, the
// statistics of a linear model against σ√Cⱼⱼ, the raw file's continuation and the summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "fitting/montecarlo.h"
#include "multisignal/flomcseries.h"
#include "platform/headless/headless.h"
#include "kit/stats.h"
#include "parameters/modeltable.h"
#include "linear_fixture.h"
#include "../../bench/montecarlomeanfits.h"

using namespace linfit;

namespace {

std::filesystem::path TempDir() {
  auto dir = std::filesystem::temp_directory_path() / ("talvorn_mc_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

int CountLines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) ++n;
  return n;
}

// A linear model refitted in closed form after every synthetic data set.
struct LinearMonteCarlo {
  LinearModel lm = Polynomial(2, 30, 0.1);
  std::vector<double> fit0, y0;
  std::mt19937 gen{11};
  std::normal_distribution<double> noise{0.0, 0.1};
  int fits = 0, failAt = -1;
  MonteCarloServices services() {
    fit0 = lm.leastSquares();
    y0 = lm.y;
    MonteCarloServices s;
    s.N = 2;
    s.labels = {"", "a", "log10(b)"};
    s.makeData = [this] {
      for (int k = 0; k < lm.npts; ++k)
        lm.y[k] = fit0[1] * lm.X[k][0] + fit0[2] * lm.X[k][1] + noise(gen);
    };
    s.fit = [this](float* v, float* c) {
      ++fits;
      if (fits == failAt) return false;
      auto t = lm.leastSquares();
      for (int i = 1; i <= 2; ++i) v[i] = lm.theta[i] = static_cast<float>(t[i]);
      *c = static_cast<float>(lm.reduced(lm.theta.data()));
      return true;
    };
    s.restart = [this] {
      lm.theta[1] = static_cast<float>(fit0[1]);
      lm.theta[2] = static_cast<float>(fit0[2]);
    };
    return s;
  }
};

}  // namespace

TEST(ErrorAnalysisMonteCarlo, SelectEqualsNthElementForEveryK) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(-5, 5);
  for (int n : {1, 2, 3, 7, 64, 101}) {
    std::vector<float> data(n);
    for (float& v : data) v = std::round(u(gen) * 4) / 4;  // with ties
    for (int k = 1; k <= n; ++k) {
      std::vector<float> a(n + 1);
      std::copy(data.begin(), data.end(), a.begin() + 1);
      std::vector<float> b = data;
      std::nth_element(b.begin(), b.begin() + (k - 1), b.end());
      EXPECT_EQ(select(k, n, a.data()), b[k - 1]) << "n " << n << " k " << k;
    }
  }
}

TEST(ErrorAnalysisMonteCarlo, PercentileIndices) {
  struct Row {
    unsigned long m;
    double c;
    unsigned long kl, ku;
  };
  for (const Row& r : {Row{1000, 0.68, 160, 840}, Row{1000, 0.6827, 158, 841}, Row{5, 0.68, 1, 4},
                       Row{3, 0.99, 1, 2}, Row{10, 0.0, 5, 5}}) {
    unsigned long kl, ku;
    MonteCarloPercentileIndices(r.m, static_cast<float>(r.c), &kl, &ku);
    EXPECT_EQ(kl, r.kl) << r.m << " " << r.c;
    EXPECT_EQ(ku, r.ku) << r.m << " " << r.c;
  }
}

TEST(ErrorAnalysisMonteCarlo, StatisticsOfALinearModelMatchTheCovariance) {
  LinearMonteCarlo mc;
  MonteCarloServices s = mc.services();
  auto path = (TempDir() / "lin.dat").string();
  MonteCarloResult r = RunMonteCarlo(s, 1000, 0.6827f, path, false);
  ASSERT_EQ(r.counted, 1000);
  auto C = mc.lm.covariance();
  // Parse "error +/- %e" and "(std = %e)" of both parameters from the summary.
  size_t at = 0;
  for (int p = 1; p <= 2; ++p) {
    at = r.summary.find("error +/- ", at);
    ASSERT_NE(at, std::string::npos);
    double half = std::stod(r.summary.substr(at + 10));
    size_t sdat = r.summary.find("(std = ", at);
    double sd = std::stod(r.summary.substr(sdat + 7));
    double expect = std::sqrt(C[p][p]);  // C already holds the weights 1/σ²
    EXPECT_NEAR(sd / expect, 1.0, 0.08) << p;
    EXPECT_NEAR(half / expect, 1.0, 0.1) << p;
    at = sdat;
  }
  EXPECT_EQ(r.summary.rfind("Monte-Carlo Error Analysis, 1000 iterations, confidence level 0.682700", 0), 0u);
  EXPECT_NE(r.summary.find("\nlog10(b): error +/- "), std::string::npos);
  EXPECT_EQ(CountLines(path + "-raw"), 1000);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(ErrorAnalysisMonteCarlo, ContinuationFromTheRawFile) {
  LinearMonteCarlo mc;
  MonteCarloServices s = mc.services();
  auto path = (TempDir() / "cont.dat").string();
  // A raw file of 300 lines with long lines of identifiable numbers.
  {
    std::ofstream raw(path + "-raw");
    for (int i = 1; i <= 300; ++i) raw << 1000.0 + i << "\t" << 2000.0 + i << "\t" << 0.5 << "\t\n";
  }
  MonteCarloResult r = RunMonteCarlo(s, 1000, 0.68f, path, true);
  EXPECT_EQ(r.previous, 300);
  EXPECT_EQ(r.counted, 1000);
  EXPECT_EQ(mc.fits, 700);
  EXPECT_EQ(CountLines(path + "-raw"), 1000);
  std::ifstream in(path + "-raw");
  double a, b, c;
  in >> a >> b >> c;
  EXPECT_EQ(a, 1001.0);
  EXPECT_EQ(b, 2001.0);
  EXPECT_EQ(c, 0.5);

  // Reading lines far longer than 1000 characters.
  int N = 150;
  {
    std::ofstream raw(path + "-wide");
    for (int i = 1; i <= 2; ++i) {
      for (int p = 1; p <= N + 1; ++p) raw << 1.234567e+01 * p << "\t";
      raw << "\n";
    }
  }
  float** store = new float*[4];
  std::vector<std::vector<float>> rows(4, std::vector<float>(N + 2));
  for (int i = 0; i < 4; ++i) store[i] = rows[i].data();
  float chisq[4];
  EXPECT_EQ(ReadMonteCarloRaw(path + "-wide", N, 10, store, chisq), 2);
  EXPECT_NEAR(store[2][N], 1.234567e+01 * N, 1e-2);
  EXPECT_NEAR(chisq[1], 1.234567e+01 * (N + 1), 1e-2);
  EXPECT_EQ(ReadMonteCarloRaw(path + "-missing", N, 10, store, chisq), -1);
  delete[] store;
}

// A bad number in the raw file ends the rows that are used, names its line, and the file is
// kept aside before the continuation rewrites it (the rows after it were lost before).
TEST(ErrorAnalysisMonteCarlo, BadNumberInTheRawFileIsNamedAndTheFileKept) {
  LinearMonteCarlo mc;
  MonteCarloServices s = mc.services();
  auto path = (TempDir() / "bad.dat").string();
  const std::string text = "1\t2\t0.5\n3\t1e300\t0.5\n5\t6\t0.5\n";
  std::ofstream(path + "-raw") << text;
  std::filesystem::remove(path + "-raw.unreadable");
  plat::headless::defaultBackend().expectMessageBox("line 2", plat::IDOK);
  MonteCarloResult r = RunMonteCarlo(s, 10, 0.68f, path, true);
  EXPECT_EQ(r.previous, 1);
  EXPECT_EQ(r.counted, 10);
  std::ifstream kept(path + "-raw.unreadable");
  std::string back((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, text);
}

// An iteration whose fit stopped short (here every fourth, left at the start values) is no
// sample: it is not recorded, the statistics are those of the recorded rows alone, and the
// summary ends with how many stopped and why the last did. Where every fit converged (or the
// services say nothing of convergence) the summary has no such line.
TEST(ErrorAnalysisMonteCarlo, IterationsThatDidNotConvergeAreLeftOutAndCounted) {
  for (const bool stopping : {true, false}) {
    SCOPED_TRACE(stopping ? "every fourth fit stops short" : "every fit converges");
    LinearMonteCarlo mc;
    MonteCarloServices s = mc.services();
    const auto converging = s.fit;
    bool capped = false;
    // The values of the converged fits, rows 1.. as the store holds them.
    std::vector<std::vector<float>> rows(1, std::vector<float>(3));
    s.fit = [&](float* v, float* c) {
      const bool ok = converging(v, c);
      capped = stopping && mc.fits % 4 == 0;
      if (capped)
        for (int i = 1; i <= 2; ++i) v[i] = static_cast<float>(mc.fit0[i]);
      else
        rows.push_back({0.0f, v[1], v[2]});
      return ok;
    };
    s.notConverged = [&] { return capped ? std::string("stopped after 3 evaluations, at its limit of 3: not converged") : ""; };
    const auto path = (TempDir() / "stopped.dat").string();
    const MonteCarloResult r = RunMonteCarlo(s, 40, 0.5f, path, false);
    const int kept = stopping ? 30 : 40;
    EXPECT_EQ(mc.fits, 40);
    EXPECT_EQ(r.counted, kept);
    EXPECT_EQ(r.notConverged, 40 - kept);
    EXPECT_EQ(CountLines(path + "-raw"), kept);
    // The summary's statistics are those of the converged fits alone.
    ASSERT_EQ(static_cast<int>(rows.size()), kept + 1);
    std::vector<float*> store(kept + 1);
    for (int i = 0; i <= kept; ++i) store[i] = rows[i].data();
    const std::string statistics = MonteCarloSummary(store.data(), kept, 2, s.labels, 0.5);
    const std::string line =
        "\n10 of 40 iterations did not converge and are left out of the statistics (the last: stopped after 3 "
        "evaluations, at its limit of 3: not converged)";
    EXPECT_EQ(r.summary, statistics + (stopping ? line : ""));
    // The result file holds the summary as shown.
    std::ifstream in(path);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, r.summary);
  }
  EXPECT_EQ(MonteCarloNotConvergedLine(1, 1, ""), "1 of 1 iteration did not converge and is left out of the statistics");
}

TEST(ErrorAnalysisMonteCarlo, FewIterationsInterruptsAndUnwritableFiles) {
  LinearMonteCarlo mc;
  MonteCarloServices s = mc.services();
  // An interrupted fit answered "no" is redone; the row does not advance.
  mc.failAt = 3;
  int asked = 0;
  s.askStop = [&] {
    ++asked;
    return false;
  };
  auto path = (TempDir() / "few.dat").string();
  std::filesystem::remove(path);
  MonteCarloResult r = RunMonteCarlo(s, 50, 0.68f, path, false);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(r.counted, 49);
  EXPECT_EQ(CountLines(path + "-raw"), 49);

  // Two iterations: no statistics, no result file.
  std::filesystem::remove(path);
  mc.failAt = -1;
  r = RunMonteCarlo(s, 2, 0.68f, path, false);
  EXPECT_EQ(r.counted, 2);
  EXPECT_NE(r.summary.find("no statistics"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));

  // A folder that does not exist: said once before the loop, and the loop still runs.
  plat::headless::defaultBackend().expectMessageBox("could not create", plat::IDOK);
  r = RunMonteCarlo(s, 5, 0.68f, (TempDir() / "nofolder" / "x.dat").string(), false);
  EXPECT_FALSE(r.filesWritable);
  EXPECT_EQ(r.counted, 5);

  // The 10-power forms of log10 labels.
  // (Four iterations at 0.5: the limits are the first and third of the sorted values.)
  float row1[4] = {0, 5, 1}, row2[4] = {0, 6, 2}, row3[4] = {0, 5.5f, 1.5f}, row4[4] = {0, 6, 2};
  float* store[5] = {nullptr, row1, row2, row3, row4};
  std::string sum = MonteCarloSummary(store, 4, 2, {"", "log10(KAB)", "log10(c)"}, 0.5);
  EXPECT_NE(sum.find("[5.000000e+00,6.000000e+00] (std = 4.787136e-01) i.e. [1.000000e-06, 1.000000e-05]"),
            std::string::npos) << sum;
  EXPECT_NE(sum.find(" i.e. [1.000000e+01, 1.000000e+02]"), std::string::npos) << sum;
}

// The store of the iterations is checked against the memory before anything is allocated: the
// refusal names the most iterations that fit; a count that fits, or an unknown memory, passes.
TEST(ErrorAnalysisMonteCarlo, StoreThatDoesNotFitInMemoryIsRefused) {
  const unsigned long long gib = 1ull << 30;
  EXPECT_EQ(MonteCarloStoreRefusal(1000, 10, 8 * gib), "");
  EXPECT_EQ(MonteCarloStoreRefusal(1000000, 10, 0), "");  // memory not known
  const std::string r = MonteCarloStoreRefusal(1000000, 100000, gib);
  // 100001 floats and a row pointer per row: 3/4 GiB holds 2013 rows, 2011 iterations.
  EXPECT_NE(r.find("1000000 iterations of 100000 values need"), std::string::npos) << r;
  EXPECT_NE(r.find("at most 2011 iterations fit"), std::string::npos) << r;
  EXPECT_NE(MonteCarloStoreRefusal(3000000000L, 2, 0), "");  // beyond what a row index holds
}

// The levels m iterations resolve, 1/m to 1 - 2/m in six decimals: within them the ranks of
// the limits put m(1 - c)/2 values beyond each limit and m c between them to within a factor of
// two (a property of the ranks the summaries take, the error analysis's and the distributions'
// of single precision, checked for every m to 400 at levels in steps of 0.001 and at the ends
// and the floats beside them); 20 iterations at 0.01 or 0.999 lie outside and miss by a factor
// of 5 and 100.
TEST(ErrorAnalysisMonteCarlo, ResolvedLevelsKeepTheRanksWithinAFactorOfTwo) {
  auto ratios = [](long m, float c, bool single) {
    unsigned long kl = 0, ku = 0;
    int il = 0, iu = 0;
    if (single) {
      MCMCRanks(static_cast<int>(m), c, &il, &iu);
      kl = il, ku = iu;
    } else {
      MonteCarloPercentileIndices(m, c, &kl, &ku);
    }
    const double tail = m * (1.0 - c) / 2;
    return std::vector<double>{(static_cast<double>(ku) - kl) / (m * static_cast<double>(c)), kl / tail,
                               (static_cast<double>(m) - ku) / tail};
  };
  for (long m = 3; m <= 400; ++m) {
    const TypedRange r = MonteCarloResolvedLevels(m);
    std::vector<float> levels;
    for (int i = 1; i < 1000; ++i) levels.push_back(i / 1000.0f);
    for (double end : {r.lo, r.hi}) {
      const float f = static_cast<float>(end);
      levels.insert(levels.end(), {std::nextafter(f, 0.0f), f, std::nextafter(f, 1.0f)});
    }
    for (float c : levels) {
      if (!InTypedRange(r, c)) continue;
      for (bool single : {false, true})
        for (double q : ratios(m, c, single)) {
          ASSERT_GE(q, 0.5 - 1e-5) << m << " " << c << " " << single;
          ASSERT_LE(q, 2.0 + 1e-5) << m << " " << c << " " << single;
        }
    }
  }
  EXPECT_FALSE(InTypedRange(MonteCarloResolvedLevels(20), 0.01f));
  EXPECT_FALSE(InTypedRange(MonteCarloResolvedLevels(20), 0.999f));
  EXPECT_NEAR(ratios(20, 0.01f, false)[0], 5.0, 1e-3);
  EXPECT_NEAR(ratios(20, 0.999f, false)[1], 100.0, 0.1);
  // The twin: the ends 20 iterations resolve, and the least counts of common levels.
  EXPECT_TRUE(InTypedRange(MonteCarloResolvedLevels(20), 0.05f));
  EXPECT_TRUE(InTypedRange(MonteCarloResolvedLevels(20), 0.9f));
  EXPECT_FALSE(InTypedRange(MonteCarloResolvedLevels(20), 0.95f));
  EXPECT_EQ(MonteCarloResolvedLevels(7).lo, 0.142858);
  EXPECT_EQ(MonteCarloResolvedLevels(7).hi, 0.714285);
  const struct {
    float c;
    long m;
  } least[] = {{0.68f, 7}, {0.9f, 20}, {0.95f, 40}, {0.999f, 2000}, {0.01f, 100}, {0.5f, 4}};
  for (const auto& l : least) EXPECT_EQ(MonteCarloIterationsForLevel(l.c), l.m) << l.c;
  EXPECT_GT(MonteCarloResolvedLevels(3).lo, MonteCarloResolvedLevels(3).hi);  // none
}

// A summary at a level its iterations do not resolve (a run stopped early) gives the spread only
// and the count the level needs; at a resolved level the limits as before.
TEST(ErrorAnalysisMonteCarlo, SummaryAtAnUnresolvedLevelGivesTheSpreadOnly) {
  std::vector<std::vector<float>> rows(21, std::vector<float>(2));
  std::vector<float*> store(21);
  for (int k = 1; k <= 20; ++k) {
    rows[k][1] = static_cast<float>(k);
    store[k] = rows[k].data();
  }
  const std::string unresolved = MonteCarloSummary(store.data(), 20, 1, {"", "a"}, 0.99f);
  EXPECT_NE(unresolved.find("confidence level 0.99 needs at least 200 iterations: no limits are given"),
            std::string::npos) << unresolved;
  EXPECT_NE(unresolved.find("\na: (std = 5.916080e+00)"), std::string::npos) << unresolved;
  EXPECT_EQ(unresolved.find("error +/-"), std::string::npos) << unresolved;
  const std::string resolved = MonteCarloSummary(store.data(), 20, 1, {"", "a"}, 0.9f);
  EXPECT_EQ(resolved.find("needs at least"), std::string::npos) << resolved;
  EXPECT_NE(resolved.find("\na: error +/- 9.000000e+00, [1.000000e+00,1.900000e+01]"), std::string::npos)
      << resolved;
}

// Iterations that stand around the fit give their statistics; iterations whose chi-square is far
// above the noise's (data the model cannot reach) say so in place of intervals, naming the fit
// and their mean; iterations of another curve (their mean far from the fit) keep their intervals
// and say beside them by how much their mean stands off.
TEST(ErrorAnalysisMonteCarlo, IterationsAwayFromTheFitSaySo) {
  struct Case {
    const char* name;
    double shift, noise;  // of the synthetic data against the fit's curve and its noise 0.1
    bool refused, meanOff;
  };
  for (const Case c : {Case{"around the fit", 0.0, 0.1, false, false}, Case{"another curve", 0.5, 0.1, false, true},
                       Case{"noise far above the fit's", 0.0, 0.5, true, false}}) {
    LinearMonteCarlo mc;
    MonteCarloServices s = mc.services();
    s.best = {0.0f, static_cast<float>(mc.fit0[1]), static_cast<float>(mc.fit0[2])};
    s.fitChiSquare = mc.lm.reduced(mc.lm.theta.data());
    s.expectedChiSquare = 1.0;
    s.makeData = [&] {
      std::normal_distribution<double> noise{0.0, c.noise};
      for (int k = 0; k < mc.lm.npts; ++k)
        mc.lm.y[k] = (mc.fit0[1] + c.shift) * mc.lm.X[k][0] + mc.fit0[2] * mc.lm.X[k][1] + noise(mc.gen);
    };
    const MonteCarloResult r = RunMonteCarlo(s, 40, 0.68f, (TempDir() / "away.dat").string(), false);
    ASSERT_EQ(r.counted, 40) << c.name;
    EXPECT_EQ(r.offFit, c.refused) << c.name << "\n" << r.summary;
    EXPECT_EQ(r.summary.find("error +/- ") == std::string::npos, c.refused) << c.name << "\n" << r.summary;
    EXPECT_EQ(r.summary.find("standard errors of the mean") != std::string::npos, c.meanOff) << c.name << "\n" << r.summary;
    if (!c.refused) continue;
    EXPECT_EQ(r.summary.rfind("Monte-Carlo Error Analysis, 40 iterations: the iterations landed away from the fit", 0), 0u)
        << r.summary;
    EXPECT_NE(r.summary.find("\na: fit "), std::string::npos) << r.summary;
  }
}

// The mean test's threshold is Student's t with m - 1 degrees of freedom at 1e-3 per report,
// split over the entries tested: the two-sided 0.9995 quantiles of the tables.
TEST(ErrorAnalysisMonteCarlo, MeanAlarmIsStudentsTAtTheRatePerReport) {
  const struct {
    double df, t;
  } table[] = {{1, 636.619}, {2, 31.599}, {3, 12.924}, {4, 8.610}, {5, 6.869},
               {9, 4.781},   {19, 3.883}, {29, 3.659}, {1e6, 3.291}};
  for (const auto& q : table) EXPECT_NEAR(StudentTCritical(q.df, 1e-3), q.t, 1e-3 * q.t) << q.df;
  EXPECT_NEAR(StudentTCritical(10, 0.05), 2.228, 1e-3);
  EXPECT_TRUE(std::isnan(StudentTCritical(0, 1e-3)));
  EXPECT_NEAR(MonteCarloMeanAlarmT(5, 1), 8.610, 1e-2);
  EXPECT_NEAR(MonteCarloMeanAlarmT(20, 1), 3.883, 1e-2);
  // Two entries: each at half the rate (the 0.99975 quantile, 4.187 at 19 degrees of freedom).
  EXPECT_NEAR(MonteCarloMeanAlarmT(20, 2), StudentTCritical(19, 5e-4), 1e-9);
  EXPECT_NEAR(MonteCarloMeanAlarmT(20, 2), 4.187, 0.002);
}

// Iterations whose values are given, so that their mean stands a known number of their standard
// deviations from the fit 1.0 (spread 0.01).
MonteCarloResult GivenIterations(int m, double offsetSD) {
  std::vector<double> v(m + 1);
  double mean = 0, ss = 0;
  for (int k = 1; k <= m; ++k) mean += (v[k] = std::sin(1.7 * k) + 0.3 * std::cos(5.1 * k)) / m;
  for (int k = 1; k <= m; ++k) ss += (v[k] - mean) * (v[k] - mean);
  for (int k = 1; k <= m; ++k) v[k] = (v[k] - mean) / std::sqrt(ss / (m - 1));
  MonteCarloServices s;
  s.N = 1;
  s.labels = {"", "s1"};
  s.best = {0.0f, 1.0f};
  s.biasNote = "the method's bias, named";
  int k = 0;
  s.makeData = [] {};
  s.restart = [] {};
  s.fit = [&](float* values, float* chisq) {
    values[1] = static_cast<float>(1.0 + 0.01 * (offsetSD + v[++k]));
    *chisq = 1.0f;
    return true;
  };
  // A level five iterations resolve, so that every count gives its limits.
  return RunMonteCarlo(s, m, 0.5f, (TempDir() / "given.dat").string(), false);
}

// A mean one standard deviation off the fit is 4.5 standard errors at 20 iterations: said beside
// the intervals, with its size, what it may mean and the method's bias; 3.2 standard deviations
// at 5 iterations are 7.2 standard errors, within Student's 8.6 at 4 degrees of freedom: chance,
// and the intervals stand alone. Twins: 0.3 at 20 and 2 at 5 say nothing either way.
TEST(ErrorAnalysisMonteCarlo, MeanOffTheFitIsSaidInStandardErrorsBesideTheIntervals) {
  const struct {
    int m;
    double offsetSD;
    bool said;
  } cases[] = {{20, 1.0, true}, {20, -1.0, true}, {20, 0.3, false}, {5, 3.2, false}, {5, 2.0, false}, {10, 1.6, true}};
  for (const auto& c : cases) {
    const MonteCarloResult r = GivenIterations(c.m, c.offsetSD);
    const std::string what = std::to_string(c.m) + " iterations, " + std::to_string(c.offsetSD) + " SD\n" + r.summary;
    ASSERT_EQ(r.counted, c.m) << what;
    EXPECT_FALSE(r.offFit) << what;
    EXPECT_NE(r.summary.find("\ns1: error +/- "), std::string::npos) << what;
    EXPECT_EQ(r.meanOff, c.said ? 1 : 0) << what;
    EXPECT_EQ(r.summary.find("stands off the fit") != std::string::npos, c.said) << what;
    EXPECT_EQ(r.summary.find("the method's bias, named") != std::string::npos, c.said) << what;
    if (!c.said) continue;
    char line[200];
    std::snprintf(line, sizeof line, "standard errors of the mean (%.2f standard deviations) %s the fit 1.000000e+00",
                  std::fabs(c.offsetSD), c.offsetSD > 0 ? "above" : "below");
    EXPECT_NE(r.summary.find(line), std::string::npos) << what;
    char se[40];
    std::snprintf(se, sizeof se, "stands %.1f standard errors", std::fabs(c.offsetSD) * std::sqrt(c.m));
    EXPECT_NE(r.summary.find(se), std::string::npos) << what;
    EXPECT_NE(r.summary.find("a bias of the method, or a fit not at its optimum"), std::string::npos) << what;
  }
}

// On Monte Carlos of a sound fit (a line refitted to its curve plus white noise) the test alarms
// in at most its stated share of reports at every count of iterations, and it sees a fit held 1.5
// standard deviations off at 20 iterations in nearly every report (bench_montecarlomean measures
// both on 200 000 reports).
TEST(ErrorAnalysisMonteCarlo, SoundFitsAlarmAtTheStatedRateAndAnOffsetIsSeen) {
  for (int m : {3, 5, 10, 20}) {
    const mcmean::Alarms a = mcmean::CountAlarms(2000, m, 7u + m);
    // 2 expected at the stated rate; 7 or more has a chance below 5e-3.
    EXPECT_LE(a.alarmed, 6) << m << " iterations";
  }
  const mcmean::Alarms held = mcmean::CountAlarms(200, 20, 3u, 1.5);
  EXPECT_GE(held.alarmed, 180) << held.alarmed;
  EXPECT_EQ(held.threeSD, 0) << held.threeSD;  // the former rule saw none of them
}

// A distribution model's Monte Carlo names the bias of its non-negative solve where a mean stands
// off; a model of discrete species fitted as such names none (its offset is said without it).
TEST(ErrorAnalysisMonteCarlo, DistributionModelsNameTheirBias) {
  int n = 0;
  const ModelRow* rows = ModelRows(&n);
  std::vector<bool> kept;
  for (int i = 0; i < n; ++i) kept.push_back(*rows[i].flag);
  const struct {
    int command;
    bool named;
  } cases[] = {{520, true}, {513, true}, {527, true}, {198, false}};
  for (const auto& c : cases) {
    for (int i = 0; i < n; ++i) *rows[i].flag = rows[i].id == c.command;
    ASSERT_NE(SelectedModelRow(), nullptr) << c.command;
    EXPECT_EQ(SelectedModelRow()->id, c.command);
    const std::string note = MonteCarloModelBiasNote();
    EXPECT_EQ(note.find("solved non-negative") != std::string::npos, c.named) << c.command << ": " << note;
  }
  for (int i = 0; i < n; ++i) *rows[i].flag = kept[static_cast<std::size_t>(i)];
}
