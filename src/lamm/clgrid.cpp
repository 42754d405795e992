// Radial grids: the number of points (enough points per diffusion length at the time the
// boundary reaches the fitted window), the test for negligible back diffusion from the bottom,
// the three grid shapes, and the static grid that widens towards the bottom.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "datafiles/xladat.h"
#include "kit/brent.h"
#include "kit/units.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"

static constexpr double kRgas = 8.31451e7;  // erg/(mol K)

// Reduced molar mass σ at `rpm` and the equilibrium profile at the right fit limit relative
// to the loading: back diffusion is negligible when that is below the settings' limit.
static double ReducedMolarMass(double s, double D, double tempC, double rpm) {
  double T = tempC + 273.15;
  double Mb = s * 1e-13 * T * kRgas / D;
  double w = RpmToRadPerSec(rpm);
  return Mb * w * w / (T * 166289440.0);
}

static bool NoBackDiffusionAt(double s, double D, double tempC, double rpm, double m, double b,
                              double r, double limit) {
  double sigma = ReducedMolarMass(s, D, tempC, rpm);
  if (sigma > 100) return true;
  if (sigma * (b * b - r * r) > 100) return true;
  double E = (std::exp(sigma * (b * b - r * r)) - std::exp(sigma * (m * m - r * r))) / (2 * sigma);
  double A = E / (0.5 * (b * b - m * m));
  return 1.0 / A < limit;
}

bool CLammIdeal::CLTestNoBackDiffusion(double s, double D) {
  if (CLbForceShutOffBackDiffusion) return true;
  if (!CLbSettingsMayShutOffBackDiffusion || s <= 0 || D <= 0) return false;
  const XLAPARAMETER& last = pVUZDataToSimulate[CLpCTIMEORDER[CLNFILES]];
  return NoBackDiffusionAt(s, D, last.Temperature, last.Omega, CLMeniscus, CLBottom,
                           CLFitRightLim, CLSettingsBackDiffusionLimit);
}

bool CLammIdeal::CLDynamicTestNoBackDiffusionRamping(double time, double currentomega, double s,
                                                     double D) {
  if (CLbForceShutOffBackDiffusion) return true;
  if (!CLbSettingsMayShutOffBackDiffusion || s <= 0 || D <= 0) return false;
  if (!CLCheckSpeedsEqAreRampingUp(time)) return false;
  const XLAPARAMETER& last = pVUZDataToSimulate[CLpCTIMEORDER[CLNFILES]];
  return NoBackDiffusionAt(s, D, last.Temperature, currentomega, CLMeniscus, CLBottom,
                           CLFitRightLim, CLSettingsBackDiffusionLimit);
}

// The sizes the automatic choice of the static grid may take: 100 · 2^(k/8), rounded up, for
// integer k (steps of 9 %). A size that followed the wanted size point by point changed the solution, and with
// it chi-square, in a step of up to a standard error whenever s, D or the meniscus moved the
// wanted size across an integer; on the ladder the size stays the same over a range of 9 %,
// in which the nodes move continuously with the parameters. Returns the smallest size of the
// ladder not below x (x itself when it is not a positive number).
static double GridLadder(double x) {
  if (!(x > 0) || !std::isfinite(x)) return x;
  double k = std::ceil(8 * std::log2(x / 100));
  double v = std::ceil(100 * std::exp2(k / 8));
  if (v < x) v = std::ceil(100 * std::exp2((k + 1) / 8));  // rounding of the logarithm
  return v;
}

// The largest size of the ladder not above x (x ≥ 1).
static double GridLadderBelow(double x) {
  if (!(x >= 1) || !std::isfinite(x)) return x;
  double k = std::floor(8 * std::log2(x / 100));
  double v = std::ceil(100 * std::exp2(k / 8));
  while (v > x) v = std::ceil(100 * std::exp2(--k / 8));
  return v;
}

// Spacing of the widening grid after the point r: dr0 up to rcrit, then growing as
// sqrt(((r − m)/(rcrit − m)) (rcrit/r)); `stretch` scales the growth (1: as it is, 0: none).
static double WideningSpacing(double r, double m, double rcrit, double dr0, double stretch) {
  return dr0 * (1 + stretch * (std::sqrt(((r - m) / (rcrit - m)) * (rcrit / r)) - 1));
}

// The widening grid of n points as a function of its stretch: the equidistant part up to rcrit
// does not depend on the stretch and is walked once; End(stretch) is where the spacing after
// the (n − 1)th point ends (the bottom, when the grid of n points fits the cell exactly),
// increasing in the stretch.
struct WideningGridWalk {
  double m, rcrit, dr0, r0;
  int k0, n;
  WideningGridWalk(double m_, double rcrit_, double dr0_, int n_)
      : m(m_), rcrit(rcrit_), dr0(dr0_), r0(m_), k0(1), n(n_) {
    while (k0 < n - 1 && r0 <= rcrit) {
      r0 = m + k0 * dr0;
      k0++;
    }
  }
  double End(double stretch) const {
    double r = r0;
    if (r <= rcrit) return r + dr0;
    for (int k = k0; k < n - 1; k++) r += WideningSpacing(r, m, rcrit, dr0, stretch);
    return r + WideningSpacing(r, m, rcrit, dr0, stretch);
  }
  // The stretch that ends the grid on b: bracketed by doubling, then Brent's iteration to a
  // few rounding units (a bisection to the last bit took some 60 walks over all points).
  double StretchFor(double b) const {
    double lo = 0, hi = 1, flo = End(lo) - b, fhi = End(hi) - b;
    for (int it = 0; it < 40 && fhi < 0; it++) {
      lo = hi;
      flo = fhi;
      hi *= 2;
      fhi = End(hi) - b;
    }
    if (!(flo < 0) || !(fhi >= 0)) return flo >= 0 ? lo : hi;
    BrentOutcome o = BrentIterateKnownEnds([&](double x) { return End(x) - b; }, lo, flo, hi,
                                           fhi, 1e-15, 4e-16, 100, [] {});
    return o.root;
  }
};

constexpr int kBottomRefinedCountCap = 1 << 30;

// The count of the bottom-refined grid (as BottomRefinedNodes places it).
static int BottomRefinedCount(double m, double b, double h0, double hb, double layer) {
  const double k = (h0 / hb - 1) * layer / h0;
  const double total = (b - m) / h0 + k * (1 - std::exp(-(b - m) / layer));
  // Far beyond any grid limit (a huge density of points asked) the count is held below the
  // int range: the callers compare it with the upper grid limit.
  const double n = GridLadder(std::ceil(total) + 1);
  return n <= kBottomRefinedCountCap ? (int)n : kBottomRefinedCountCap;
}

// Nodes of a static grid refined towards the bottom: the node density
// ρ(r) = (1 + (h0/hb − 1) e^{−(b − r)/layer}) / h0 (spacing hb at the bottom, h0 a few layers
// away) is integrated to F(r), and node i sits where F = (i − 1) F(b)/(n − 1), n ≥ ⌈F(b)⌉ + 1.
// n is taken from the ladder of grid sizes: the nodes move continuously with h0, hb and the
// layer, and the count changes only where the wanted count crosses a size of the ladder.
// Ascending, 0-based.
static std::vector<double> BottomRefinedNodes(double m, double b, double h0, double hb,
                                              double layer) {
  const double k = (h0 / hb - 1) * layer / h0, e0 = std::exp(-(b - m) / layer);
  auto F = [&](double r) { return (r - m) / h0 + k * (std::exp(-(b - r) / layer) - e0); };
  auto rho = [&](double r) { return (1 + (h0 / hb - 1) * std::exp(-(b - r) / layer)) / h0; };
  const double total = F(b);
  // the count on the ladder of sizes, so that it holds while the nodes move with h0, hb and
  // the layer
  const int n = BottomRefinedCount(m, b, h0, hb, layer);
  std::vector<double> r(n);
  r[0] = m;
  r[n - 1] = b;
  double x = m;
  for (int i = 1; i < n - 1; i++) {
    double target = i * total / (n - 1);
    for (int it = 0; it < 30; it++) {  // Newton on the increasing F, from the node below
      double dx = (target - F(x)) / rho(x);
      x += dx;
      if (std::fabs(dx) < 1e-13 * b) break;
    }
    r[i] = x;
  }
  return r;
}

// The bottom-refined static grid for a base size: spacing h0 in the cell and hb at the
// bottom, over two decay lengths of the pile-up; false when back diffusion is not solved or
// the layer is resolved by h0 already.
bool CLammIdeal::CLBottomRefinement(double base, double& h0, double& hb, double& width) const {
  if (CLSedcoeff <= 0 || CLDiffcoeff <= 0 || CLbShutOffBackDiffusion || base < 3) return false;
  const XLAPARAMETER& last = pVUZDataToSimulate[CLpCTIMEORDER[CLNFILES]];
  double w = RpmToRadPerSec(last.Omega);
  // the spacing of the wanted size, not of the ladder's: it moves continuously with s and D
  h0 = (CLBottom - CLMeniscus) / (base - 1);
  double layer = CLDiffcoeff / (w * w * CLSedcoeff * 1e-13 * CLBottom);
  // The pile-up's whole amplitude lies within a few decay lengths of the bottom, where the
  // fit window usually ends: it takes sixteen times the points per length that the settings
  // ask per diffusion length of the boundary (at eight M of a 2 S, 22 kg/mol species stayed
  // 0.9 standard errors off with the window 0.05 cm from the bottom, at sixteen 0.2).
  hb = layer / (16 * CLfGridSizePPS);
  if (!(hb < 0.5 * h0)) return false;  // the layer is resolved already
  // the spacing reaches h0 within about two decay lengths of the transition (three cost a
  // quarter more points for a few hundredths of a standard error)
  width = 2 * layer;
  return true;
}

bool CLammIdeal::CLRefineGridAtBottom() {
  if (CLnGridSize < 3) return false;
  double h0, hb, width;
  if (!CLBottomRefinement(CLGridBaseSize(), h0, hb, width)) return false;
  // beyond the limit the nodes are not placed at all
  if (BottomRefinedCount(CLMeniscus, CLBottom, h0, hb, width) > CLnGridSizeUpperLimit) return false;
  std::vector<double> r = BottomRefinedNodes(CLMeniscus, CLBottom, h0, hb, width);
  int n = (int)r.size();
  if (n > CLnGridSizeUpperLimit) return false;
  CLRemoveIterationVectors();
  CLnGridSize = n;
  CLBottomGridH0 = h0;
  CLBottomGridHB = hb;
  CLBottomGridLayer = width;
  CLbClaverieMakeBottomGrid = true;
  CLInitializeIterationVectors();
  CLbClaverieMakeBottomGrid = false;
  return CLitervecalloc != 0;
}

// Density of the widening static grid relative to the points per diffusion length asked.
constexpr double kWideningDensity = 1.4;

namespace {
std::atomic<double> gGridHeldAtUpper{0.0};

// Records a size the automatic grid wanted beyond its upper limit (the largest one kept).
void NoteGridHeldAtUpper(double wanted) {
  double seen = gGridHeldAtUpper.load();
  while (wanted > seen && !gGridHeldAtUpper.compare_exchange_weak(seen, wanted)) {
  }
}
}  // namespace

void ResetGridHeldAtUpperLimit() { gGridHeldAtUpper.store(0.0); }
double GridHeldAtUpperLimit() { return gGridHeldAtUpper.load(); }

static int ClampGrid(double x, int lo, int hi) {
  double v = std::floor(x);
  if (!(v <= hi)) v = hi;  // also catches NaN
  if (v < lo) v = lo;
  return (int)v;
}

// The left end of the region the grid must resolve: the left fit limit, at least 0.001 cm
// inside the meniscus.
float CLammIdeal::CLGridLeftRadius() const {
  float rmin = CLFitLeftLim;
  if ((float)(CLMeniscus + 0.001) > rmin) rmin = (float)(CLMeniscus + 0.001);
  return rmin;
}

// How far the boundary travels during the acceleration (cm).
float CLammIdeal::CLRampTravel() const {
  float alpha = (float)RpmToRadPerSec(CLRotorAcceleration);  // rad/s²
  return (float)(std::fabs(CLSedcoeff) * (1.0 / 3) * 1e-13 * alpha * alpha * CLMeniscus *
                 CLRampTime * CLRampTime * CLRampTime);
}

// The static grid's wanted size, unclamped: the points per diffusion length asked over the
// cell, with the diffusion length at the time the boundary leaves the left end of the region.
double CLammIdeal::CLStaticWantedSize() const {
  float rmin = CLGridLeftRadius(), travel = CLRampTravel();
  double td = rmin - CLMeniscus > travel
                  ? (rmin - travel - CLMeniscus) / (std::fabs(CLOmOmS) * rmin) + CLRampTime
                  : (rmin - CLMeniscus) / (std::fabs(CLOmOmS) * rmin);
  double Ld = std::sqrt(CLDiffcoeff * td);
  if (!(Ld >= 0.001)) Ld = 0.001;
  return (CLBottom - CLMeniscus) * CLfGridSizePPS / Ld;
}

// Whether the automatic static grid gives the species the points it asks for within the upper
// grid limit: its wanted size, and with back diffusion the count of the grid refined at the
// bottom. Beyond the limit the static grid stays equidistant and the unresolved boundary or
// pile-up costs some hundred times the error of a resolved grid (a 12 S species at 50 000 rpm:
// window rms 9e-3 of the loading on 1903 points). True where the size is not chosen
// automatically, and for the widening grid without back diffusion (it widens to fit).
bool CLammIdeal::CLStaticGridWithinLimit() {
  if (CLVariableRotorSpeed || !CLbAutoDynamicGridSize || CLbBandAnalysis ||
      CLbSynthBoundStepAnalysis || CLDiffcoeff <= 0 || CLff0 < 0.5f)
    return true;
  bool shutoff = CLTestNoBackDiffusion(CLSedcoeff, CLDiffcoeff);
  if (shutoff && CLbOptimizeClaverieGrid) return true;
  double wanted = CLStaticWantedSize();
  if (!(wanted <= CLnGridSizeUpperLimit)) return false;
  if (shutoff) return true;
  if (wanted < CLnGridSizeLowerLimit) wanted = CLnGridSizeLowerLimit;
  double h0, hb, width;
  bool keep = CLbShutOffBackDiffusion;
  CLbShutOffBackDiffusion = false;
  bool refined = CLBottomRefinement(wanted, h0, hb, width);
  CLbShutOffBackDiffusion = keep;
  return !refined ||
         BottomRefinedCount(CLMeniscus, CLBottom, h0, hb, width) <= CLnGridSizeUpperLimit;
}

// The moving hat carries the boundary with its nodes: at the points per diffusion length the
// static grid asks, its error in the boundary is some 1e-6 of the loading, and at a quarter of
// them still 2e-5 to 4e-5. What it does not resolve is the pile-up at the bottom, whose
// decay length λ = D/(ω²s b) its nodes, evenly spaced in ln r, cannot follow: its window error
// lies in the pile-up's tail where the window ends x from the bottom, and falls with the node
// spacing h at the bottom. Against the independent reference (43 runs of 8-40 S, 30-60 krpm,
// f/f0 1.2 and 1.6, x 0.005-0.02 cm, whole swap intervals per step; within a factor 1.3) the
// window rms in units of the loading is
//   e ≈ 1.1e6 (λ/(b − m))^2.1 exp(−1.15 x/λ) (exp(0.08 (x/λ) (h/λ)²) − 1).
// The size is the smallest that keeps e at the accuracy the static grid's defaults give
// (5e-4 of the loading at 5 points per diffusion length, falling with their square), with
// h/λ at most 1.8 (from 2 on the steady exponential at the bottom oscillates and the run
// fails), and never below a quarter of the size the points per diffusion length ask (within
// the upper grid limit) nor above it.
// Where the window ends within 2.5 decay lengths of the bottom (outside the calibration),
// steps are shorter than the swap interval (max dc/c below 1, or s below 1 S), or s and D
// vary (local s and D, an inhomogeneous solvent, a second component), that size stays.
double CLammIdeal::CLMovingHatAccurateSize(double wanted) const {
  if (CLSedcoeff < 1 || CLDiffcoeff <= 0 || CLUserRelativeIncrease < 1 || !(wanted > 0) ||
      !(CLfGridSizePPS > 0) || CLbLocalSandD || CLbInhomogeneousSolvent ||
      CLSedimentSecondComponent)
    return wanted;
  const XLAPARAMETER& last = pVUZDataToSimulate[CLpCTIMEORDER[CLNFILES]];
  double w = RpmToRadPerSec(last.Omega), m = CLMeniscus, b = CLBottom;
  double lam = CLDiffcoeff / (w * w * CLSedcoeff * 1e-13 * b);
  double xl = (b - CLFitRightLim) / lam;
  if (!(lam > 0) || !(xl >= 2.5)) return wanted;
  double tol = 5e-4 * std::pow(5.0 / CLfGridSizePPS, 2);
  double amp = 1.1e6 * std::pow(lam / (b - m), 2.1) * std::exp(-1.15 * xl);
  double p = std::min(std::sqrt(std::log1p(tol / amp) / (0.08 * xl)), 1.8);
  double n = 1 + b * std::log(b / m) / (p * lam);
  return std::min(std::max(n, 0.25 * wanted), wanted);
}

void CLammIdeal::CLSetGridSize() {
  if (CLbSelfAssociation || CLbNonIdealInteract) {
    CLbCantUseGridCutoffs = true;
    CLnGridSize = CLnDefaultGridSize;
    CLInitializeIterationVectors();
    if (CLTestNoBackDiffusion(CLSedCoeffMo, CLDiffcoeffMo)) CLbShutOffBackDiffusion = true;
    return;
  }
  bool wantOptimised = false, autoSized = false;
  CLGridWantedSize = 0;
  float rmin = 0;
  if (CLVariableRotorSpeed) {
    CLbNoUplimCutoff = true;
    CLbShutOffBackDiffusion = false;
    CLnGridSize = CLnDefaultGridSize;
  } else if (!CLbAutoDynamicGridSize || CLbBandAnalysis || CLbSynthBoundStepAnalysis ||
             CLDiffcoeff <= 0) {
    CLnGridSize = CLnDefaultGridSize;
  } else if (CLff0 < 0.5f) {
    CLbShutOffBackDiffusion = false;
    CLbCantUseGridCutoffs = true;
    CLnGridSize = CLnDefaultGridSize;
  } else {
    CLbCantUseGridCutoffs = false;
    CLbShutOffBackDiffusion = CLTestNoBackDiffusion(CLSedcoeff, CLDiffcoeff);
    rmin = CLGridLeftRadius();
    float travel = CLRampTravel();
    float t;
    if (rmin - CLMeniscus > travel)
      t = (float)((rmin - travel - CLMeniscus) / (std::fabs(CLOmOmS) * rmin) + CLRampTime);
    else
      t = (float)((rmin - CLMeniscus) / (std::fabs(CLOmOmS) * rmin));
    float L = std::sqrt((float)(CLDiffcoeff * t));
    if (!(L >= 0.001f)) L = 0.001f;
    float delta = L / CLfGridSizePPS;
    float N = std::floor((float)((CLBottom - CLMeniscus) * CLfGridSizePPS / L));
    CLfMinMovingHatGridSize = CLfMinClaverieGridSize = N;
    CLfMinClaverieMinr = rmin;
    // Smallest moving-hat size whose first interior cell is at most delta wide.
    float Nm = CLfMinMovingHatGridSize;
    float q = (float)(CLBottom / CLMeniscus);
    if (Nm > CLnGridSizeUpperLimit) Nm = (float)CLnGridSizeUpperLimit;
    while (Nm > CLnGridSizeLowerLimit) {
      float w = (std::pow(q, 1.5f / (Nm - 1)) - std::pow(q, 0.5f / (Nm - 1))) * (float)CLMeniscus;
      if (w > delta) {
        Nm = Nm + 1;
        break;
      }
      Nm = Nm - 1;
    }
    // Fewer where they reach the accuracy asked.
    Nm = std::floor((float)CLMovingHatAccurateSize(Nm));
    CLfMinMovingHatGridSize = Nm;
    double chosen = CLbMovingGrid ? Nm : CLfMinClaverieGridSize;
    if (!CLbMovingGrid && chosen > CLnGridSizeUpperLimit) NoteGridHeldAtUpper(chosen);
    // The static grid takes its size from the ladder (the moving hat ties its steps to its
    // nodes and keeps the size it wants).
    CLnGridSize = ClampGrid(CLbMovingGrid ? chosen : GridLadder(chosen), CLnGridSizeLowerLimit,
                            CLnGridSizeUpperLimit);
    // The static grid's wanted size before rounding (in double): the spacing of the refined
    // and of the widening grid follow it continuously.
    if (!CLbMovingGrid) {
      double wanted = CLStaticWantedSize();
      if (!(wanted <= CLnGridSizeUpperLimit)) wanted = CLnGridSizeUpperLimit;
      if (wanted < CLnGridSizeLowerLimit) wanted = CLnGridSizeLowerLimit;
      CLGridWantedSize = wanted;
    }
    autoSized = true;
    wantOptimised = CLbClaverieCN && CLbOptimizeClaverieGrid && CLbShutOffBackDiffusion &&
                    !CLbBandAnalysis && !CLbSynthBoundStepAnalysis;
    // The widening grid starts from 1.4 times the wanted density: its spacing grows with the
    // boundary's width, so the points per diffusion length asked hold along the whole run,
    // and at that bare minimum the boundary's shape left M of a 6 S, 150 kg/mol species 0.4
    // standard errors high (0.2 at 1.4 times; the widening grid has the fewest points).
    if (wantOptimised && CLGridWantedSize > 0) {
      double wanted = kWideningDensity * CLGridWantedSize;
      if (wanted > CLnGridSizeUpperLimit) wanted = CLnGridSizeUpperLimit;
      CLGridWantedSize = wanted;
      CLnGridSize = ClampGrid(GridLadder(wanted), CLnGridSizeLowerLimit, CLnGridSizeUpperLimit);
    }
  }
  CLInitializeIterationVectors();
  if (CLDiffcoeff == 0) {
    CLbShutOffBackDiffusion = false;
    return;
  }
  double Mb = CLSedcoeff * 1e-13 * (CLTEMPERATURE + 273.15) * kRgas / CLDiffcoeff;
  if (Mb < -1e7 && CLDiffcoeff < 1e-8 && CLSedcoeff < -10) {
    CLbShutOffBackDiffusion = true;
    return;
  }
  if (autoSized && !wantOptimised && CLbClaverieCN && !CLbMovingGrid && !CLbBandAnalysis &&
      !CLbSynthBoundStepAnalysis)
    CLRefineGridAtBottom();
  if (wantOptimised) {
    CLMakeClaverieGridDynamic(rmin);
    // with back diffusion shut off this leaves the grid as it is
    const XLAPARAMETER& last = pVUZDataToSimulate[CLpCTIMEORDER[CLNFILES]];
    CLAdjustClaverieNonEqDistGridBackDiff(
        ReducedMolarMass(CLSedcoeff, CLDiffcoeff, last.Temperature, last.Omega));
  }
}

void CLammIdeal::CLChangeBottomPos() {
  if (!CLitervecalloc) return;
  CLbClaverieGridNonEquiDistant = false;
  int N = CLnGridSize;
  double m = CLMeniscus, b = CLBottom;
  double* r = CLGrid;
  if (CLbMovingGrid) {
    double q = b / m, e = std::pow(q, 1.0 / (N - 1));
    r[1] = m;
    r[2] = CLGridSedCoeff >= 0 ? m * std::pow(q, 0.5 / (N - 1)) : m * std::pow(q, 1.5 / (N - 1));
    for (int i = 3; i <= N - 1; i++) r[i] = e * r[i - 1];
    r[N] = b;
  } else if (CLbClaverieCN && CLbClaverieMakeBottomGrid) {
    std::vector<double> x = BottomRefinedNodes(m, b, CLBottomGridH0, CLBottomGridHB,
                                               CLBottomGridLayer);
    for (int i = 1; i <= N; i++) r[i] = x[std::min<size_t>(i - 1, x.size() - 1)];
    r[N] = b;
    CLbClaverieGridNonEquiDistant = true;
  } else if (CLbClaverieCN && CLbClaverieMakeDecreasingGrid) {
    double dr0 = CLClaverieDecreasingGridDR0, rc = CLClaverieDecreasingGridRCrit;
    r[1] = m;
    int k = 1;
    while (k < N && r[k] <= rc) {
      r[k + 1] = m + k * dr0;
      k++;
    }
    double dr = dr0;
    while (k < N) {
      double x = r[k];
      dr = WideningSpacing(x, m, rc, dr0, CLClaverieDecreasingGridStretch);
      if (x + dr >= b || k + 1 == N) {
        r[k + 1] = b;
        k++;
        break;
      }
      r[k + 1] = x + dr;
      k++;
    }
    CLCBPri = r[k];
    CLCBPdr = dr;
    CLbClaverieGridNonEquiDistant = true;
  } else if (CLbClaverieCN) {
    for (int i = 1; i <= N; i++) r[i] = m + (i - 1) * (b - m) / (N - 1);
  } else {
    for (int i = 1; i <= N; i++) r[i] = m + (i - 0.5) * (b - m) / N;
  }
}

int CLammIdeal::CLMakeClaverieGridDynamic(float rcrit) {
  int N = CLnGridSize;
  double m = CLMeniscus, b = CLBottom;
  if (m == 0 || b == 0 || rcrit <= m || N < 50 || CLbMovingGrid || !CLbClaverieCN) {
    CLChangeNGrid(N);
    return CLnGridSize;
  }
  double dr0 = (b - m) / (CLGridBaseSize() - 1);
  double r = m;
  int k = 1;
  while (r <= rcrit && k < N) {
    r += dr0;
    k++;
  }
  int newsize = N;
  for (int i = k; i <= N; i++) {
    double dr = dr0 * std::sqrt(((r - m) / (rcrit - m)) * (rcrit / r));
    if (r + dr >= b) {
      newsize = i + 1;
      break;
    }
    r += dr;
  }
  CLRemoveIterationVectors();
  if (newsize < 50) {
    CLnGridSize = 50;
    CLInitializeIterationVectors();
  } else {
    // The count from the ladder of sizes (at most N), and the widening scaled so that its
    // last spacing ends exactly on the bottom: the nodes then move continuously with the
    // meniscus, rcrit and N, where the walk's own count changed in steps and left a last
    // spacing anywhere between nothing and a full one.
    // With the spacing dr0 of the base size W, no more than W points fit without widening.
    int n = (int)GridLadder(newsize), nmax = (int)GridLadderBelow(CLGridBaseSize());
    if (n > nmax) n = nmax;
    if (n < 50) n = 50;
    CLnGridSize = n;
    CLClaverieDecreasingGridStretch = WideningGridWalk(m, rcrit, dr0, n).StretchFor(b);
    CLbClaverieMakeDecreasingGrid = true;
    CLClaverieDecreasingGridRCrit = rcrit;
    CLClaverieDecreasingGridDR0 = dr0;
    CLInitializeIterationVectors();
    CLbClaverieMakeDecreasingGrid = false;
  }
  return CLnGridSize;
}

// ---- back-diffusion adjustment of the widening static grid (no run reaches its work) ----
namespace {
// The last of `steps` points continued from r with spacings dr·f, dr·f², …
double ContinuedEnd(double r, double dr, double f, int steps) {
  for (int k = 0; k < steps; k++) {
    dr *= f;
    r += dr;
  }
  return r;
}
}  // namespace

double CLammIdeal::CLACNEAdjustFun(double fact) {
  int i = CLacnebackdiffi;
  return CLBottom - ContinuedEnd(CLGrid[i], CLacnebackdiffDR, fact, CLnGridSize - i);
}

double CLammIdeal::CLzbrent(double a, double c, double tol) {
  BrentOutcome r = BrentIterate([this](double x) { return CLACNEAdjustFun(x); }, a, c, tol, 6e-8,
                                200, [] { ErrorMessage("too many iterations finding root", 0); });
  if (r.converged) return r.root;
  ErrorMessage("Maximum number of iterations exceeded in zbrent", 0);
  return 0;
}

// The grid is stretched by 1.1 about the meniscus up to the first point beyond the critical
// radius; the points beyond that index are rebuilt with spacings that grow by a common factor,
// the root that puts the last point on the bottom.
bool CLammIdeal::CLAdjustClaverieNonEqDistGridBackDiff(double eqMsigma) {
  if (!CLitervecalloc || CLbShutOffBackDiffusion || !CLbClaverieGridNonEquiDistant) return false;
  const int N = CLnGridSize;
  const double m = CLMeniscus, b = CLBottom, sigma = eqMsigma;
  double rcrit = b * (10 / b) >= sigma ? m + 0.1 * (b - m) : std::sqrt(1 - 10 / (b * b * sigma)) * b;
  if (!(rcrit >= m + 0.1 * (b - m))) rcrit = m + 0.1 * (b - m);
  CLacnebackdiffRcrit = rcrit;
  // A stretched point at or beyond the bottom, or a continuation that cannot reach the bottom
  // with a factor up to 10, would leave no grid: the grid then stays as it was.
  std::vector<double> r(CLGrid, CLGrid + N + 1);
  int idx = 0;
  for (int i = 2; i <= N && idx == 0; i++) {
    r[i] = m + 1.1 * (r[i] - m);
    if (r[i] > rcrit) idx = i;
  }
  if (idx == 0 || idx >= N || !(r[idx] < b)) return false;
  double dr = r[idx] - r[idx - 1];
  if (ContinuedEnd(r[idx], dr, 10, N - idx) <= b) return false;
  std::copy(r.begin() + 2, r.begin() + idx + 1, CLGrid + 2);
  CLacnebackdiffi = idx;
  CLacnebackdiffDR = dr;
  CLacneeqsig = 0.1 * sigma;
  CLacnebottdiffFACT = CLzbrent(0, 10, 1e-6);
  for (int k = idx + 1; k < N; k++) {
    dr *= CLacnebottdiffFACT;
    CLGrid[k] = CLGrid[k - 1] + dr;
  }
  CLGrid[N] = b;
  return true;
}
