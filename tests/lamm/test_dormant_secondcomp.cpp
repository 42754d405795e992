// Second sedimenting component: the caesium chloride correlations and the element integrals in
// closed form, the kept pivots against a fresh elimination, a cosolute with constant s and D
// against the ideal solution of that species (through the "comp2" scan files it writes), the
// amount of cosolute kept, coefficient files and the fallback without them, and the solvent
// gradient a cosolute forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lammfixture.h"

namespace {

const std::vector<double> kTimes = {600, 1500};

void Fixed(LammSetup& S) {
  S.autosim = S.autosize = S.optimize = S.mayshutoff = false;
  S.defngrid = 400;
}

// Fixed steps of 2 s: a species in a uniform solvent may plan its steps from the boundary's
// motion, the inhomogeneous solvent grows them from the change; a common step sequence
// compares the solutions themselves, whichever step control is on.
void FixedSteps(LammSetup& S) {
  Fixed(S);
  S.fixdt = true;
  S.userrinc = 2.0;
}

CLSecondComponentSettings Constant(double s, double D, double c0, int n = 400) {
  CLSecondComponentSettings c;
  c.nGrid = n;
  c.s = s;
  c.D = D;
  c.iniConc = c0;
  return c;
}

// A fresh temporary folder, removed with the object.
struct TempDir {
  std::string path;
  TempDir() {
    path = (std::filesystem::temp_directory_path() / "talvorn-comp2-XXXXXX").string();
    if (!::mkdtemp(path.data())) path.clear();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// A scan file read back, with linear interpolation in its radii.
struct Scan {
  XLAPARAMETER h{};
  int n = 0;
  float *r = nullptr, *a = nullptr, *nn = nullptr;
  bool tok = false, ok = false;
  explicit Scan(const std::string& file) {
    ok = LoadVUZFile(file.c_str(), &h, &n, &r, &a, &nn, &tok, 0) == 1;
  }
  ~Scan() {
    if (r) free_vector(r, 1, n);
    if (a) free_vector(a, 1, n);
    if (nn) free_vector(nn, 1, n);
  }
  double At(double x) const {
    for (int i = 1; i < n; i++)
      if (x <= r[i + 1]) return a[i] + (a[i + 1] - a[i]) * (x - r[i]) / (r[i + 1] - r[i]);
    return a[n];
  }
};

double MaxDiff(const LammSetup& a, const LammSetup& b) {
  double m = 0;
  for (int f = 1; f <= a.nfiles(); f++)
    for (int i = 1; i <= a.nout; i++) m = std::max(m, (double)std::fabs(a.out[f][i] - b.out[f][i]));
  return m;
}

// A loaded object with the cosolute's vectors and matrices ready, not run.
CLammIdeal& Ready(LammSetup& S, const CLSecondComponentSettings& c) {
  CLammIdeal& p = S.Load(1.0);
  p.CLSetSecondComponentParams(c);
  p.CLCalculateRotorSpeedProfile();
  p.CLbAccelerating = false;
  p.CLOmega = S.rpm;
  EXPECT_TRUE(p.CLInitializeSecondComponent());
  return p;
}

// One main step from t0 to t1 as the schemes report it to the cosolute.
void Step(CLammIdeal& p, double t0, double t1) {
  p.CLElapsedTime = t0;
  p.CLSecondComponentMarkStepStart();
  p.CLElapsedTime = t1;
  p.CLSecondComponentPropagateInTime();
}

}  // namespace

TEST(LammDormantSecondComponent, CorrelationsPolynomialsAndElements) {
  LammSetup S(4, 6e-7, 50000, kTimes);
  CLammIdeal& p = Ready(S, Constant(4, 6e-7, 1.0, 25));
  // caesium chloride in pure water
  EXPECT_NEAR(p.CLCsCltoS(0), 0.5327, 1e-12);
  EXPECT_NEAR(p.CLCsCltoD(0), 2.03e-5, 1e-17);
  EXPECT_TRUE(std::isfinite(p.CLCsCltoD(-1e-9)));  // a slightly negative value from rounding
  const double c3[] = {0, 1, 2, 3};
  EXPECT_EQ(p.CLExpandPolynomial(c3, 3, 2), 1 + 2 * 2 + 3 * 4);
  EXPECT_EQ(p.CLExpandPolynomial(nullptr, 3, 2), 0);
  EXPECT_EQ(p.CLExpandPolynomial(c3, 0, 2), 0);
  // element integrals on the cosolute's grid
  const int n = 25;
  const double d = 1.2 / (n - 1), r1 = p.CLC2Grid[1], r7 = p.CLC2Grid[7];
  EXPECT_NEAR(p.CLC2A1kji(1, 1, 1), (d + 3 * r1) / (6 * d), 1e-10);
  EXPECT_NEAR(p.CLC2A2kji(1, 1, 1), -(d * d + 5 * d * r1 + 10 * r1 * r1) / 30, 1e-10);
  EXPECT_NEAR(p.CLC2A2kji(7, 7, 7), -d * r7 / 3, 1e-10);
  EXPECT_DOUBLE_EQ(p.CLC2DZ, d);
  EXPECT_EQ(p.CLC2A1kji(3, 5, 4), 0);  // not adjacent
  EXPECT_EQ(p.CLC2A2kji(n, n + 1, n), 0);
  EXPECT_EQ(p.CLC2Bkj(0, 1), 0);
  // Φ assembled from equal local s and D is the constant-coefficient Φ, to rounding
  std::vector<double> sub(p.CLC2phisub, p.CLC2phisub + n + 1);
  std::vector<double> diag(p.CLC2phidiag, p.CLC2phidiag + n + 1);
  std::vector<double> up(p.CLC2phiup, p.CLC2phiup + n + 1);
  CLSecondComponentSettings c = Constant(4, 6e-7, 1.0, 25);
  c.bConcDependent = true;
  c.sCoeffs = {4};
  c.dCoeffs = {6e-7};
  LammSetup S2(4, 6e-7, 50000, kTimes);
  CLammIdeal& q = Ready(S2, c);
  for (int k = 1; k <= n; k++) {
    double scale = std::fabs(diag[k]);
    EXPECT_NEAR(q.CLC2phisub[k], sub[k], 1e-12 * scale) << k;
    EXPECT_NEAR(q.CLC2phidiag[k], diag[k], 1e-12 * scale) << k;
    EXPECT_NEAR(q.CLC2phiup[k], up[k], 1e-12 * scale) << k;
  }
}

TEST(LammDormantSecondComponent, KeptPivotsEqualAFreshElimination) {
  LammSetup S1(4, 6e-7, 50000, kTimes), S2(4, 6e-7, 50000, kTimes);
  CLSecondComponentSettings c = Constant(5, 1e-6, 1.0, 60);
  CLammIdeal& a = Ready(S1, c);
  CLammIdeal& b = Ready(S2, c);
  Step(a, 0, 20);
  Step(b, 0, 20);
  // a step of length 0 changes nothing
  std::vector<double> before(a.CLC2Free, a.CLC2Free + 61);
  Step(a, 20, 20);
  EXPECT_EQ(std::vector<double>(a.CLC2Free, a.CLC2Free + 61), before);
  // The second step of the same length re-solves with the kept pivots: a diagonal spoiled
  // after the first step is not read again. The other object eliminates afresh.
  for (int i = 1; i <= 60; i++) a.CLC2vol[i] = 1e300;
  b.CLC2newdiffmat = 1;
  Step(a, 20, 40);
  Step(b, 20, 40);
  for (int i = 1; i <= 60; i++) ASSERT_EQ(a.CLC2Free[i], b.CLC2Free[i]) << i;
  EXPECT_LT(b.CLC2Free[1], 1.0);  // it sedimented
  EXPECT_EQ(a.CLTriDiagError, 0);
}

TEST(LammDormantSecondComponent, BandStartsEmptyNearTheMeniscus) {
  LammSetup S(4, 6e-7, 50000, kTimes);
  CLammIdeal& p = S.Load(1.0);
  p.CLSetBandAnalysisParams(true, 0.1f, false);
  p.CLSetSecondComponentParams(Constant(0.5, 2e-5, 2.0, 121));  // spacing 0.01 cm
  p.CLOmega = 50000;
  ASSERT_TRUE(p.CLInitializeSecondComponent());
  EXPECT_EQ(p.CLC2Free[1], 0);
  EXPECT_EQ(p.CLC2Free[10], 0);   // 0.09 cm from the meniscus
  EXPECT_EQ(p.CLC2Free[12], 2.0);  // 0.11 cm
  EXPECT_EQ(p.CLC2Free[121], 2.0);
}

// A cosolute with the main species' s and D is that species: its profiles, written as scan
// files at every scan and read back, match the main species' scans, on both schemes and while
// the rotor accelerates (its speed follows the rotor after the ramp too).
TEST(LammDormantSecondComponent, ConstantCosoluteIsTheIdealSpecies) {
  plat::headless::defaultBackend().clear();
  struct Case {
    const char* name;
    bool movinghat, ramp, schedule;
    double tol;
  } cases[] = {{"static grid", false, false, false, 1e-3},
               {"moving hat", true, false, false, 1.5e-3},
               {"accelerating rotor", false, true, false, 1e-3},
               {"speed schedule", false, false, true, 1e-3}};
  static float stepTimes[3] = {0, 0, 300}, stepSpeeds[3] = {0, 30000, 50000};
  static float stepAccel[3] = {0, 300, 250};
  const double s = 4, D = 6e-7;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    LammSetup S(s, D, 50000, kTimes);
    Fixed(S);
    S.movinghat = k.movinghat;
    if (k.ramp) {
      S.ramp = true;
      S.acceleration = 300;
      S.acceltime = 50000.0 / 300;
    }
    if (k.schedule) S.defngrid = 1000;  // fine enough that the schedule keeps diffusion on
    CLammIdeal& p = S.Load(1.0);
    if (k.schedule) p.CLLoadVariableRotorSpeedParams(2, stepTimes, stepSpeeds, stepAccel, 0, 0);
    for (int f = 1; f <= S.nfiles(); f++) {
      S.hdr[f].ScanType = 'I';
      S.hdr[f].cell = 1;
    }
    p.CLbInOptimization = p.CLbInContiOpt = false;  // files are written outside fits only
    CLSecondComponentSettings c = Constant(s, D, 1.0, 600);
    c.savePath = dir.path + "/run.ip1";
    p.CLSetSecondComponentParams(c);
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    for (int f = 1; f <= S.nfiles(); f++) {
      Scan sc(dir.path + "/comp2_" + std::to_string(f) + ".r00");
      ASSERT_TRUE(sc.ok) << f;
      EXPECT_EQ(sc.n, 600);
      EXPECT_NE(std::string(sc.h.commentline).find("component 2"), std::string::npos);
      // the two grids differ: within the refinement error, and the steep pile-up at the bottom
      // within 1 %
      double worst = 0;
      for (double r = 6.0; r <= 7.1; r += 0.01) worst = std::max(worst, std::fabs(sc.At(r) - S.At(f, r)));
      EXPECT_LT(worst, k.tol) << "scan " << f;
      EXPECT_NEAR(sc.At(7.2), S.At(f, 7.2), 0.01 * S.At(f, 7.2)) << "scan " << f;

    }
    EXPECT_LT(S.At(2, 6.05), 0.2);  // the boundary left the meniscus
    EXPECT_EQ(p.CLC2PhiOmega, 50000);  // its matrices at the run speed after the changes
  }
}

// Caesium chloride, polynomial coefficients and constant s and D all keep the amount of
// cosolute in the cell: the uniform start holds c0 (b² − m²)/2 per radian and cm of height.
TEST(LammDormantSecondComponent, AmountOfCosoluteIsKept) {
  TempDir dir;
  std::ofstream(dir.path + "/s.txt") << "0.6\n-0.02\n";
  std::ofstream(dir.path + "/d.txt") << "2e-5\n1e-6\n";
  struct Case {
    const char* name;
    bool cdep, cscl, ramp;
  } cases[] = {{"constant", false, false, false},
               {"caesium chloride", true, true, false},
               {"caesium chloride, accelerating rotor", true, true, true},
               {"coefficient files", true, false, false}};
  const double c0 = 1.5;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LammSetup S(4, 6e-7, 50000, {1500, 6000});
    Fixed(S);
    if (k.ramp) {
      S.ramp = true;
      S.acceleration = 300;
      S.acceltime = 50000.0 / 300;
    }
    CLammIdeal& p = S.Load(1.0);
    CLSecondComponentSettings c = Constant(0.6, 2e-5, c0, 200);
    c.bConcDependent = k.cdep;
    c.bIsCsCl = k.cscl;
    c.sCoeffFile = dir.path + "/s.txt";
    c.dCoeffFile = dir.path + "/d.txt";
    p.CLSetSecondComponentParams(c);
    ASSERT_TRUE(p.bCLSecondCompLoadOK);
    if (k.cdep && !k.cscl) {
      EXPECT_EQ(p.CLnNonIdS, 2);
      EXPECT_EQ(p.CLNonIdCoeffD[2], 1e-6f);  // read in single precision
    }
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    const double expect = c0 * (7.2 * 7.2 - 6.0 * 6.0) / 2 * 1.2 * 0.03490658503988659;
    EXPECT_NEAR(p.CLC2CalculateAmount(), expect, 1e-10 * expect);
    EXPECT_GT(p.CLC2Free[200], 1.05 * p.CLC2Free[1]);  // a gradient formed
  }
}

class LammDormantSecondComponentLoad : public QuietBackendTest {};

TEST_F(LammDormantSecondComponentLoad, CoefficientsMissingOrInvalid) {
  // Coefficient files of one value each: the concentration-dependent step with constant
  // coefficients is the constant step, to rounding.
  TempDir dir;
  std::ofstream(dir.path + "/s.txt") << "0.6\n";
  std::ofstream(dir.path + "/d.txt") << "2e-5\n";
  auto run = [&](CLSecondComponentSettings c, std::vector<double>& prof) {
    LammSetup S(4, 6e-7, 50000, {1500});
    Fixed(S);
    CLammIdeal& p = S.Load(1.0);
    p.CLSetSecondComponentParams(c);
    int code = p.CLRunSedimentation();
    if (code == 0) prof.assign(p.CLC2Free + 1, p.CLC2Free + c.nGrid + 1);
    return code;
  };
  std::vector<double> constant, files, fallback, none;
  CLSecondComponentSettings c = Constant(0.6f, 2e-5f, 1.5, 150);  // as read from the files
  ASSERT_EQ(run(c, constant), 0);
  c.bConcDependent = true;
  c.sCoeffFile = dir.path + "/s.txt";
  c.dCoeffFile = dir.path + "/d.txt";
  ASSERT_EQ(run(c, files), 0);
  for (int i = 0; i < 150; i++) EXPECT_NEAR(files[i], constant[i], 1e-12) << i;
  EXPECT_TRUE(LammMessages().empty());
  // Neither caesium chloride nor both files: constant s and D, with a message.
  c.dCoeffFile = dir.path + "/missing.txt";
  ASSERT_EQ(run(c, fallback), 0);
  EXPECT_EQ(fallback, constant);
  bool said = false;
  for (const auto& m : LammMessages()) said |= m.find("constant s and D are used") != std::string::npos;
  EXPECT_TRUE(said);
  // Loads that cannot be solved are refused with a message, code 4.
  struct Bad {
    const char* name;
    CLSecondComponentSettings c;
  } bad[] = {{"too few points", Constant(0.6, 2e-5, 1.5, 4)},
             {"D = 0", Constant(0.6, 0, 1.5)},
             {"negative concentration", Constant(0.6, 2e-5, -1)},
             {"s not a number", Constant(NAN, 2e-5, 1.5)}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    size_t shown = LammMessages().size();
    EXPECT_EQ(run(b.c, none), 4);
    ASSERT_EQ(LammMessages().size(), shown + 1);
    EXPECT_EQ(LammMessages().back(), "the Lamm equation cannot be solved: the second component's parameters were not loaded (a "
              "fault of the program)");
  }
}

// A cosolute that does not sediment stays uniform: the gradient it forms is a solvent of one
// density and viscosity, and the main species sediments as one with s·b·f and D·f. A
// sedimenting cosolute without viscosity coefficients changes only the buoyancy.
TEST(LammDormantSecondComponent, GradientOfTheCosolute) {
  const double s = 4, D = 6e-7, c0 = 1.0;
  const double rho = 1.1, eta = 1.0 + 0.1 * c0;  // density and relative viscosity at c0
  const double f = 1 / eta, b = (1 - 0.73f * rho) / (1 - 0.73f * 0.99823f);
  LammSetup U(s * b * f, D * f, 50000, kTimes);
  FixedSteps(U);
  ASSERT_EQ(U.Load(1.0).CLRunSedimentation(), 0);
  LammSetup S(s, D, 50000, kTimes);
  FixedSteps(S);
  CLammIdeal& p = S.Load(1.0);
  CLSecondComponentSettings c = Constant(0, 1e-5, c0, 150);
  c.bDynamicGradient = true;
  c.densCoeffs = {rho};
  c.viscCoeffs = {1.0, 0, 10.0};
  p.CLSetSecondComponentParams(c);
  EXPECT_TRUE(p.CLbInhomogeneousSolvent && p.CLbDynamicGradient);
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  EXPECT_LT(MaxDiff(S, U), 1e-4);
  EXPECT_LT(S.At(2, 6.9), 0.99);  // it sedimented
  // with a compressible solvent of κ = 0: one density, the same solution
  LammSetup K(s, D, 50000, kTimes);
  FixedSteps(K);
  CLammIdeal& pk = K.Load(1.0);
  pk.CLSetStaticBufferGradient(false, true, false, false, 0, 0.73f, 1.0f, 0.99823f, 0.73f,
                               0.728708f, 0.99823f, 0.001002f, 1.0f, 0.728708f, 1, 1, 1, 1);
  c.bWithCompressibility = true;
  pk.CLSetSecondComponentParams(c);
  ASSERT_EQ(pk.CLRunSedimentation(), 0);
  EXPECT_LT(MaxDiff(K, U), 1e-4);

  LammSetup G(s, D, 50000, kTimes);
  FixedSteps(G);
  CLammIdeal& q = G.Load(1.0);
  c = Constant(0.6, 2e-5, c0, 150);
  c.bDynamicGradient = true;
  c.densCoeffs = {0.998, 0, 12.0};  // ρ = 0.998 + 0.12 c
  q.CLSetSecondComponentParams(c);
  ASSERT_EQ(q.CLRunSedimentation(), 0);
  const int n = q.CLnGridSize;
  for (int i = 1; i <= n; i += 7) EXPECT_EQ(q.CLrelvisc[i], 1);
  EXPECT_LT(q.CLrelbuoy[n], q.CLrelbuoy[1]);  // denser towards the bottom
  EXPECT_NEAR(q.CLrelbuoy[n], (1 - 0.73f * (0.998 + 0.12 * q.CLC2inMacroGrid[n])) / (1 - (double)0.73f * 0.99823f), 1e-12);
  // switching the cosolute off returns the uniform buffer
  c.bSediment = false;
  q.CLSetSecondComponentParams(c);
  EXPECT_FALSE(q.CLbInhomogeneousSolvent || q.CLbDynamicGradient || q.CLSedimentSecondComponent);
}

TEST_F(LammDormantSecondComponentLoad, ZeroPivotKeepsTheOldProfile) {
  LammSetup S(4, 6e-7, 50000, kTimes);
  CLammIdeal& p = Ready(S, Constant(5, 1e-6, 1.0, 60));
  Step(p, 0, 20);
  std::vector<double> before(p.CLC2Free, p.CLC2Free + 61);
  // a first row of B − dt/2·Φ that is exactly 0
  p.CLC2bdiag[1] = p.CLC2phidiag[1] = 0;
  p.CLC2newdiffmat = 1;
  Step(p, 20, 40);
  EXPECT_EQ(std::vector<double>(p.CLC2Free, p.CLC2Free + 61), before);
  EXPECT_EQ(p.CLTriDiagError, 1);
  ASSERT_FALSE(LammMessages().empty());
  EXPECT_EQ(LammMessages().back(), "Error 1 in tridag");
}
