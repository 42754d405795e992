// The parameter table of the global distributions (s, D, M, f/f0, Rh and the amounts per
// species), the two-dimensional grids (coarse grid with a focus region, or a grid file), the
// results file, the exchange of normal equations, distribution and amplitudes with an
// outside optimiser through text files, and the distribution plot.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "distributions/mcdplot.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "kit/textnum.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "kit/winvecmo.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"

// ---- settings (start values) ----
DISTRIBUTIONPLOTTYPE DistributionPlotType = S_DISTRIB;
bool bUseGridFromFile = false;
int nDistribSpecies = 100;
float Smin = 1.0f, Smax = 10.0f;
float PriorFrictionalRatio = 1.2f;
int iFitPriorFrictionalRatio = 0;
float AcceptedVarianceRatio = 0.9f;
float Smin2dfocus = 3.5f, Smax2dfocus = 5.5f, Sinc2dfocus = 0.2f, SminCoarse2d = 1.0f,
      SmaxCoarse2d = 10.0f, SincCoarse2d = 0.5f;
float ff0min2dfocus = 1.2f, ff0max2dfocus = 1.6f, ff0inc2dfocus = 0.1f, ff0minCoarse2d = 1.0f,
      ff0maxCoarse2d = 2.0f, ff0incCoarse2d = 0.2f;
float Rmin2dfocus = 8.0f, Rmax2dfocus = 13.0f, Rinc2dfocus = 1.0f, RminCoarse2d = 1.0f,
      RmaxCoarse2d = 50.0f, RincCoarse2d = 5.0f;
float Mmin2dfocus = 30000.0f, Mmax2dfocus = 100000.0f, Minc2dfocus = 10000.0f,
      MminCoarse2d = 1000.0f, MmaxCoarse2d = 1000000.0f;
float MngridCoarse2d = 10.0f;
bool bUse2grids2d = true;
bool bExportNormalEquations = true;
bool bGenerateContiSed = false;

// ---- table and plot ----
bool bDistributionDataAllocated = false;
bool bDistributionPlotArraysAllocated = false;
float *pSArray = nullptr, *pDArray = nullptr, *pMArray = nullptr, *pFF0Array = nullptr,
      *pRhArray = nullptr, *pDistributionArray = nullptr;
float grid2dnx = 0, grid2dny = 0, grid2dxcol = 0, grid2dycol = 0, grid2dnongridspecs = 0;
char EXTERNALCOMMFILE[260] = "", EXTERNALCONCSFILE[260] = "", EXTERNALAMPSFILE[260] = "";

namespace {

CWINPlot* pContiMPlot = nullptr;
CVector* pMasses = nullptr;
CVector* pWeights = nullptr;
CCurve* pDistribution = nullptr;
bool gTwoDPlot = false;  // the plot shown is a colour plot of two coordinates
int gTableN = 0;  // length of the table arrays

void CannotOpen(const std::string& name, plat::FileAccess how) {
  char text[400];
  std::snprintf(text, sizeof text, "\n\aAttention: could not open %s", name.c_str());
  plat::MessageBox(plat::FileFailureText(text, name, how), "ERROR", plat::MB_OK);
}

void FreeTable() {
  float** cols[] = {&pSArray, &pDArray, &pMArray, &pFF0Array, &pRhArray, &pDistributionArray};
  for (float** c : cols) {
    std::free(*c);
    *c = nullptr;
  }
  gTableN = 0;
  bDistributionPlotArraysAllocated = false;
}

void DeletePlot() {
  delete pDistribution;
  pDistribution = nullptr;
  delete pMasses;
  pMasses = nullptr;
  delete pWeights;
  pWeights = nullptr;
  delete pContiMPlot;
  pContiMPlot = nullptr;
  gTwoDPlot = false;
}

bool IsTwoDPlot(DISTRIBUTIONPLOTTYPE t) {
  return t == M_FF_2dDISTRIBUTION || t == S_FF_2dDISTRIBUTION || t == S_D_2dDISTRIBUTION ||
         t == s_M_2dDISTRIBUTION || t == Rh_FF_2dDISTRIBUTION || t == S_Rh_2dDISTRIBUTION;
}

// ---- two-dimensional grids ----

constexpr double kGridEps = 1e-6;
constexpr long long kTooMany = kMaxDistributionNodes + 1LL;

// The number of values a, a + d, a + 2d, ... (by index, in double) up to b, for d > 0; any
// number above kMaxDistributionNodes counts as kTooMany.
long long IndexCount(double a, double d, double b) {
  if (!(a <= b)) return 0;
  const double q = std::floor((b - a) / d);
  if (!(q < static_cast<double>(kMaxDistributionNodes))) return kTooMany;
  long long n = static_cast<long long>(q) + 1;
  while (n > 0 && a + static_cast<double>(n - 1) * d > b) --n;
  while (n < kTooMany && a + static_cast<double>(n) * d <= b) ++n;
  return n;
}

// A run of grid values from + k·step, k = 0 .. count − 1; `stepName` names the setting that
// spaces them (empty for a single value), `span` the two settings it runs between with their
// values ("s min 3.5 to s max 5.5").
struct AxisRun {
  double from = 0, step = 0;
  long long count = 0;
  std::string stepName;
  std::string span;
};

// One axis of a grid: its values in runs, or why it cannot be made.
struct GridAxis {
  std::vector<AxisRun> runs;
  std::vector<float> extra;  // explicit values (the coarse M nodes), merged by MAxisValues
  std::string fault;
  long long Count() const {
    long long n = 0;
    for (const AxisRun& r : runs) n += r.count;
    return n;
  }
  std::vector<float> Values() const {
    std::vector<float> v;
    for (const AxisRun& r : runs)
      for (long long k = 0; k < r.count; ++k) v.push_back(static_cast<float>(r.from + static_cast<double>(k) * r.step));
    return v;
  }
};

// The names of an axis's settings as the dialog labels them ("s increment", ...).
struct AxisNames {
  std::string axis;  // "s", "ff0", "R", "M"
  std::string Of(const char* what, bool coarse) const {
    return axis + " " + what + (coarse ? " (coarse)" : "");
  }
};

std::string StepFault(const std::string& name, double v) {
  const std::string why = DistributionStepFault(v);
  return why.empty() ? why : name + ": " + why;
}

// "s min 3.5 to s max 5.5": the settings a run lies between, as the dialog labels them.
std::string Span(const AxisNames& n, const char* lo, bool loCoarse, double a, const char* hi, bool hiCoarse,
                 double b) {
  return plat::CFormat("%s %g to %s %g", n.Of(lo, loCoarse).c_str(), a, n.Of(hi, hiCoarse).c_str(), b);
}

// The runs' counts are bounded; a run beyond the bound names its step and the range it spaces
// (a range typed far too wide is as likely a cause as a step too fine).
void CheckRuns(GridAxis& g, const AxisNames& n) {
  for (const AxisRun& r : g.runs)
    if (r.count >= kTooMany && g.fault.empty())
      g.fault = plat::CFormat("%s of %g gives more than %d nodes on the %s axis from %s", r.stepName.c_str(), r.step,
                              kMaxDistributionNodes, n.axis.c_str(), r.span.c_str());
  if (g.fault.empty() && g.Count() > kMaxDistributionNodes) {
    std::string spans;
    for (const AxisRun& r : g.runs)
      if (!r.stepName.empty()) spans += (spans.empty() ? "" : "; ") + r.span + " in steps of " + r.stepName;
    g.fault = plat::CFormat("the %s axis would have %lld nodes, more than %d (from %s)", n.axis.c_str(), g.Count(),
                            kMaxDistributionNodes, spans.c_str());
  }
}

// An axis of a coarse grid with a finer focus region: below the focus the coarse steps (or the
// coarse minimum alone), the focus, above it the coarse steps (or the coarse maximum alone).
GridAxis FocusAxis(const GridAxisSettings& s, const AxisNames& n) {
  GridAxis g;
  const std::string fstep = n.Of("increment", false), cstep = n.Of("increment", true);
  g.fault = StepFault(fstep, s.inc);
  if (g.fault.empty()) g.fault = StepFault(cstep, s.incCoarse);
  if (!g.fault.empty()) return g;
  const double cmin = s.minCoarse, cmax = s.maxCoarse, cinc = s.incCoarse;
  const double fmin = s.min, fmax = s.max, finc = s.inc;
  if (fmin - cinc + kGridEps >= cmin || fmin - finc + kGridEps <= cmin)
    g.runs.push_back({cmin, cinc, IndexCount(cmin, cinc, fmin - cinc + kGridEps), cstep,
                      Span(n, "min", true, cmin, "min", false, fmin)});
  else
    g.runs.push_back({cmin, 0, 1, "", ""});
  g.runs.push_back({fmin, finc, IndexCount(fmin, finc, fmax + kGridEps), fstep, Span(n, "min", false, fmin, "max", false, fmax)});
  const double w = fmax + cinc;
  if (cmax + kGridEps >= w || w <= fmax + finc + kGridEps)
    g.runs.push_back({w, cinc, IndexCount(w, cinc, cmax + kGridEps), cstep, Span(n, "max", false, fmax, "max", true, cmax)});
  else
    g.runs.push_back({cmax, 0, 1, "", ""});
  CheckRuns(g, n);
  return g;
}

// The focus range alone: min + (m − 1)·step up to max (+ ε).
GridAxis RangeAxis(const GridAxisSettings& s, const AxisNames& n, bool withEps) {
  GridAxis g;
  const std::string name = n.Of("increment", false);
  g.fault = StepFault(name, s.inc);
  if (!g.fault.empty()) return g;
  g.runs.push_back({s.min, s.inc, IndexCount(s.min, s.inc, s.max + (withEps ? kGridEps : 0.0)), name,
                    Span(n, "min", false, s.min, "max", false, s.max)});
  CheckRuns(g, n);
  return g;
}

// The M axis: the focus nodes, with the coarse nodes equally spaced in M^0.66666666 (their
// number set by the M resolution) below and above the focus.
GridAxis MAxis(const GridAxisSettings& s, bool two, const AxisNames& n) {
  GridAxis g = RangeAxis(s, n, true);
  if (!g.fault.empty() || !two) return g;
  const std::string why = DistributionCountFault(s.incCoarse, 2);
  if (!why.empty()) {
    g.fault = "M resolution: " + why;
    return g;
  }
  const int nc = static_cast<int>(std::floor(s.incCoarse));
  const float fmin = static_cast<float>(s.min), fmax = static_cast<float>(s.max);
  const float cmin = static_cast<float>(s.minCoarse), cmax = static_cast<float>(s.maxCoarse);
  std::vector<float> coarse;
  const double p = 0.66666666;
  const double a = std::pow(cmin, p), b = std::pow(cmax, p);
  for (int m = 1; m <= nc; ++m)
    coarse.push_back(static_cast<float>(std::pow(a + (b - a) * (m - 1) / (nc - 1), 1.5)));
  coarse.front() = cmin;
  coarse.back() = cmax;
  const std::vector<float> focus = g.Values();
  std::vector<float>& v = g.extra;
  for (float x : coarse)
    if (x < fmin - static_cast<float>(kGridEps)) v.push_back(x);
  v.insert(v.end(), focus.begin(), focus.end());
  size_t first = 0;
  while (first < coarse.size() && coarse[first] < fmax + static_cast<float>(kGridEps)) ++first;
  for (size_t i = first; i < coarse.size(); ++i) v.push_back(coarse[i]);
  g.runs.clear();
  if (static_cast<long long>(v.size()) > kMaxDistributionNodes)
    g.fault = plat::CFormat("the M axis would have %d nodes, more than %d", static_cast<int>(v.size()),
                            kMaxDistributionNodes);
  return g;
}

std::vector<float> AxisValues(const GridAxis& g) { return g.runs.empty() ? g.extra : g.Values(); }
long long AxisCount(const GridAxis& g) {
  return g.runs.empty() ? static_cast<long long>(g.extra.size()) : g.Count();
}

// Both axes of the selected mode, or why they cannot be made.
bool MakeAxes(const GridAxisSettings& x, const GridAxisSettings& y, bool two, GridAxis& gx, GridAxis& gy,
              std::string& fault) {
  const AxisNames xn{b2dDistMFFAnalysis ? "M" : "s"}, yn{b2dDistSRAnalysis ? "R" : "ff0"};
  if (b2dDistSFFAnalysis || b2dDistSRAnalysis) {
    gx = two ? FocusAxis(x, xn) : RangeAxis(x, xn, true);
    gy = two ? FocusAxis(y, yn) : RangeAxis(y, yn, true);
  } else if (b2dDistMFFAnalysis) {
    gx = MAxis(x, two, xn);
    gy = two ? FocusAxis(y, yn) : RangeAxis(y, yn, false);
  } else {
    fault.clear();
    return false;
  }
  fault = !gx.fault.empty() ? gx.fault : gy.fault;
  if (!fault.empty()) return false;
  const long long nx = AxisCount(gx), ny = AxisCount(gy);
  const AxisNames* empty = nx == 0 ? &xn : ny == 0 ? &yn : nullptr;
  if (empty) {
    fault = plat::CFormat("the %s axis has no node: its %s lies above its %s", empty->axis.c_str(),
                          empty->Of("min", false).c_str(), empty->Of("max", false).c_str());
    return false;
  }
  if (nx * ny > kMaxDistributionNodes) {
    fault = plat::CFormat("the grid would have %lld x %lld = %lld nodes, more than %d", nx, ny, nx * ny,
                          kMaxDistributionNodes);
    return false;
  }
  return true;
}

}  // namespace

std::string DistributionCountFault(double v, int least) {
  if (!std::isfinite(v)) return plat::CFormat("%g is not a number of nodes", v);
  const double n = std::floor(v);
  if (n >= least && n <= kMaxDistributionNodes) return std::string();
  return plat::CFormat("%.17g nodes: a whole number from %d to %d is needed", v, least, kMaxDistributionNodes);
}

std::string DistributionStepFault(double v) {
  if (InPhysDomain(PhysDomain::GridStep, v)) return std::string();
  return plat::CFormat("a grid step of %g: a step %s is needed", v,
                       PhysDomainText(PhysDomain::GridStep).c_str());
}

namespace {
struct GridSettingSourceEntry {
  const float* setting;
  float value;
  std::string where;
};
std::vector<GridSettingSourceEntry>& GridSettingSources() {
  static std::vector<GridSettingSourceEntry> sources;
  return sources;
}
}  // namespace

void NoteGridSettingSource(const float* setting, const std::string& where) {
  auto& all = GridSettingSources();
  for (auto& e : all)
    if (e.setting == setting) {
      e = {setting, *setting, where};
      return;
    }
  all.push_back({setting, *setting, where});
}

void ForgetGridSettingSources() { GridSettingSources().clear(); }

std::string GridSettingSource(const float* setting) {
  for (const auto& e : GridSettingSources())
    if (e.setting == setting) return *setting == e.value ? e.where : std::string();
  return std::string();
}

GridAxisSettings TwoDAxisSettings(bool second) {
  if (!second) {
    if (b2dDistMFFAnalysis)
      return {Mmin2dfocus, Mmax2dfocus, Minc2dfocus, MminCoarse2d, MmaxCoarse2d, MngridCoarse2d};
    return {Smin2dfocus, Smax2dfocus, Sinc2dfocus, SminCoarse2d, SmaxCoarse2d, SincCoarse2d};
  }
  if (b2dDistSRAnalysis)
    return {Rmin2dfocus, Rmax2dfocus, Rinc2dfocus, RminCoarse2d, RmaxCoarse2d, RincCoarse2d};
  return {ff0min2dfocus, ff0max2dfocus, ff0inc2dfocus, ff0minCoarse2d, ff0maxCoarse2d, ff0incCoarse2d};
}

std::string TwoDGridFault(const GridAxisSettings& x, const GridAxisSettings& y, bool twoGrids,
                          long long* nodes) {
  GridAxis gx, gy;
  std::string fault;
  if (!MakeAxes(x, y, twoGrids, gx, gy, fault)) return fault.empty() ? "no two-dimensional mode" : fault;
  if (nodes) *nodes = AxisCount(gx) * AxisCount(gy);
  return std::string();
}

int Calculate2dGrid(float* svals, float* Mvals, float* ff0vals, int nvals) {
  if (bUseGridFromFile) return Read2dGridFromFile(svals, Mvals, ff0vals, nvals);
  grid2dnongridspecs = 0;
  GridAxis gx, gy;
  std::string fault;
  // A grid that cannot be made has no node; the run says why before it asks for the grid.
  if (!MakeAxes(TwoDAxisSettings(false), TwoDAxisSettings(true), bUse2grids2d, gx, gy, fault)) return 0;
  const std::vector<float> xs = AxisValues(gx), ys = AxisValues(gy);
  grid2dxcol = b2dDistMFFAnalysis ? 1 : 2;
  grid2dycol = 5;
  const int nx = static_cast<int>(xs.size()), ny = static_cast<int>(ys.size());
  grid2dnx = static_cast<float>(nx);
  grid2dny = static_cast<float>(ny);
  for (int x = 1; x <= nx; ++x)
    for (int y = 1; y <= ny; ++y) {
      const int k = (x - 1) * ny + y;
      if (k > nvals) continue;
      const float xv = xs[x - 1], yv = ys[y - 1];
      if (b2dDistMFFAnalysis) {
        if (Mvals) Mvals[k] = xv;
      } else if (svals) {
        svals[k] = xv;
      }
      if (ff0vals) ff0vals[k] = yv;  // f/f0, or Rh (nm) in the s × Rh mode
    }
  return nx * ny;
}

namespace {

// The numbers of one line, each a whole token through the checked reader (no decimal comma,
// nothing glued to a number); false with the reason at the first token that is not a finite
// number.
bool LineNumbers(std::string_view line, std::vector<double>& out, std::string& why) {
  out.clear();
  std::size_t p = 0;
  while (true) {
    p = line.find_first_not_of(" \t\r", p);
    if (p == std::string_view::npos) return true;
    std::size_t e = line.find_first_of(" \t\r", p);
    if (e == std::string_view::npos) e = line.size();
    const std::string_view token = line.substr(p, e - p);
    double v = 0;
    const NumberFault f = ParseFileNumber(token, v);
    if (f != NumberFault::None) {
      why = DescribeNumberFault(f, "", token);
      return false;
    }
    out.push_back(v);
    p = e;
  }
}

}  // namespace

int Read2dGridFromFile(float* Svals, float* Mvals, float* FF0vals, int nvals) {
  std::string text;
  if (!plat::ReadTextFile(GRIDFILE2D, text)) {
    CannotOpen(GRIDFILE2D, plat::FileAccess::Read);
    return 0;
  }
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  int lineNo = 1;
  // A file that cannot be a grid is refused whole, with the line that is wrong.
  auto refuse = [&](const std::string& why) {
    char msg[600];
    std::snprintf(msg, sizeof msg, "grid file %s, line %d: %s: no grid read", GRIDFILE2D, lineNo,
                  why.c_str());
    plat::MessageBox(msg, "ERROR", plat::MB_OK);
    return 0;
  };
  if (lines.empty()) {
    // A run takes its nodes from the file: an empty one is said, not run as a grid of none.
    plat::MessageBox(plat::CFormat("grid file %s is empty: no grid read", GRIDFILE2D).c_str(), "ERROR",
                     plat::MB_OK);
    return 0;
  }
  std::vector<double> h;
  std::string why;
  // The header's first five numbers count; the writer puts a sixth (0) after them.
  if (!LineNumbers(lines[0], h, why)) return refuse(why);
  if (h.size() < 5) return refuse("the header needs five numbers");
  for (int i = 0; i < 5; ++i)
    if (CheckFileFloat(h[static_cast<size_t>(i)]) != NumberFault::None)
      return refuse("the header holds a number beyond the float range");
  // The dimensions index the grid's nodes: whole numbers of a sane size.
  for (int d = 0; d < 2; ++d)
    if (h[static_cast<size_t>(d)] < 0 || h[static_cast<size_t>(d)] > 1e6 ||
        h[static_cast<size_t>(d)] != std::floor(h[static_cast<size_t>(d)]))
      return refuse("the grid dimensions must be whole numbers from 0 to 1000000");
  grid2dnx = static_cast<float>(h[0]);
  grid2dny = static_cast<float>(h[1]);
  grid2dxcol = static_cast<float>(h[2]);
  grid2dycol = static_cast<float>(h[3]);
  grid2dnongridspecs = static_cast<float>(h[4]);
  int k = 0;
  std::vector<double> n;
  std::map<std::pair<float, float>, int> nodeLines;  // each node and its line
  int repeats = 0, firstRepeat = 0, firstRepeated = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    lineNo = static_cast<int>(i) + 1;
    if (lines[i].find_first_not_of(" \t\r") == std::string::npos) continue;
    if (!LineNumbers(lines[i], n, why)) return refuse(why);
    if (n.size() != 6)
      return refuse(plat::CFormat("a node needs six numbers, the line holds %d", static_cast<int>(n.size())));
    float v[6];
    for (int c = 0; c < 6; ++c) {
      if (CheckFileFloat(n[static_cast<size_t>(c)]) != NumberFault::None)
        return refuse(DescribeNumberFault(NumberFault::OutOfRange, "",
                                          plat::CFormat("%g", n[static_cast<size_t>(c)])));
      v[c] = static_cast<float>(n[static_cast<size_t>(c)]);
    }
    // The columns the mode takes, each within the range its dialog field has: a node outside
    // (an f/f0 of 0, an s beyond the range a typed s has) has no hydrodynamics.
    const struct {
      int c;
      PhysDomain d;
      const char* name;
      bool used;
    } quantities[] = {{0, PhysDomain::MolarMass, "M", b2dDistMFFAnalysis},
                      {1, PhysDomain::SedimentationCoefficient, "s", !b2dDistMFFAnalysis},
                      {3, PhysDomain::Positive, "Rh", b2dDistSRAnalysis},
                      {4, PhysDomain::SpeciesFrictionRatio, "f/f0", !b2dDistSRAnalysis}};
    for (const auto& q : quantities) {
      const std::string fault = q.used ? PhysDomainFault(q.d, q.name, v[q.c]) : std::string();
      if (!fault.empty()) return refuse(fault);
    }
    // The Rh column is in metres; the grid holds nm.
    v[3] *= 1e9f;
    if (!std::isfinite(v[3])) return refuse("the radius is beyond the float range in nm");
    // A node written twice is one species: two equal columns of the fit that split its loading
    // at random. The repeat is left out, and said.
    const std::pair<float, float> node = b2dDistMFFAnalysis  ? std::make_pair(v[0], v[4])
                                         : b2dDistSRAnalysis ? std::make_pair(v[1], v[3])
                                                             : std::make_pair(v[1], v[4]);
    const auto seen = nodeLines.emplace(node, lineNo);
    if (!seen.second) {
      if (repeats++ == 0) {
        firstRepeat = lineNo;
        firstRepeated = seen.first->second;
      }
      continue;
    }
    if (++k > kMaxDistributionNodes)
      return refuse(plat::CFormat("more than %d nodes (a distribution holds at most that many)",
                                  kMaxDistributionNodes));
    if (k > nvals) continue;
    if (b2dDistMFFAnalysis) {
      if (Mvals) Mvals[k] = v[0];
      if (FF0vals) FF0vals[k] = v[4];
    } else if (b2dDistSRAnalysis) {
      // The radius column, converted to the nm of the grid.
      if (Svals) Svals[k] = v[1];
      if (FF0vals) FF0vals[k] = v[3];
    } else {
      if (Svals) Svals[k] = v[1];
      if (FF0vals) FF0vals[k] = v[4];
    }
  }
  // A run counts the nodes first (no arrays given): a file without one is said then.
  if (k == 0 && !Svals && !Mvals && !FF0vals) {
    lineNo = static_cast<int>(lines.size());
    return refuse("no node line follows the header");
  }
  // The nodes are the lines that follow, each node once; a header that promises another number,
  // and repeated nodes, are said once, when the nodes are taken (the counting call stays silent).
  const double promised = h[0] * h[1] + h[4];
  if (k > 0 && (Svals || Mvals || FF0vals) && (promised != k || repeats > 0)) {
    std::string msg = plat::CFormat("grid file %s:", GRIDFILE2D);
    if (repeats > 0)
      msg += plat::CFormat(" line %d repeats the node of line %d%s: %s left out;", firstRepeat, firstRepeated,
                           repeats == 1   ? ""
                           : repeats == 2 ? ", and 1 more line repeats an earlier node"
                                          : plat::CFormat(", and %d more lines repeat earlier nodes", repeats - 1).c_str(),
                           repeats > 1 ? "the repeats were" : "the repeat was");
    if (promised != k)
      msg += plat::CFormat(" the header gives %g x %g grid nodes and %g others, but %d %snode lines follow: the %d "
                           "lines were taken as the nodes",
                           h[0], h[1], h[4], k, repeats > 0 ? "distinct " : "", k);
    if (msg.back() == ';') msg.pop_back();
    plat::MessageBox(msg, "WARNING", plat::MB_OK);
  }
  return k;
}

void MakeParameterDistributionTable() {
  if (bGenerateContiSed || !pSArray) return;
  const int n = nDistribSpecies;
  for (int k = 1; k <= n; ++k) pDistributionArray[k] = 0;
  if (bDiscreteDistribution) {
    int k = 0;
    for (int i = 1; i <= 4 && k < n; ++i) {
      if (!piComponentExist[i]) continue;
      ++k;
      pSArray[k] = pfSed[i];
      if (bFitMandS) {
        pMArray[k] = pfDiffCoeff[i];
        pDArray[k] = SvedbergEqS20MtoD20(pSArray[k], pMArray[k]) * 1e-7f;
      } else {
        pDArray[k] = pfDiffCoeff[i] * 1e-7f;
        pMArray[k] = SvedbergEqS20D20toM(pSArray[k], pfDiffCoeff[i]);
      }
      pDistributionArray[k] = pfConcentration[i];
      pFF0Array[k] = CalculateHydratedFrictionalRatio20(pMArray[k], pSArray[k]);
      pRhArray[k] = CalculateD20toRh20(pDArray[k]);
    }
    return;
  }
  if (bContinuousSDistribution) {
    for (int k = 1; k <= n; ++k) {
      pSArray[k] = n > 1 ? Smin + static_cast<float>(k - 1) * (Smax - Smin) / static_cast<float>(n - 1) : Smin;
      pFF0Array[k] = PriorFrictionalRatio;
      pMArray[k] = static_cast<float>(CalculateS20andff0ToM(pSArray[k], pFF0Array[k]));
      pDArray[k] = SvedbergEqS20MtoD20(pSArray[k], pMArray[k]) * 1e-7f;
      pRhArray[k] = CalculateD20toRh20(pDArray[k]);
    }
    return;
  }
  if (b2dDistSFFAnalysis) {
    Calculate2dGrid(pSArray, pMArray, pFF0Array, n);
    for (int k = 1; k <= n; ++k) {
      pMArray[k] = static_cast<float>(CalculateS20andff0ToM(pSArray[k], pFF0Array[k]));
      pDArray[k] = SvedbergEqS20MtoD20(pSArray[k], pMArray[k]) * 1e-7f;
      pRhArray[k] = CalculateD20toRh20(pDArray[k]);
    }
    return;
  }
  if (b2dDistSRAnalysis) {
    Calculate2dGrid(pSArray, pMArray, pRhArray, n);
    for (int k = 1; k <= n; ++k) {
      pRhArray[k] *= 1e-9f;
      pDArray[k] = CalculateRh20toD20(pRhArray[k]);
      pMArray[k] = SvedbergEqS20D20toM(pSArray[k], pDArray[k] * 1e7f);
      pFF0Array[k] = CalculateAnHydrousFrictionalRatio20(pMArray[k], pSArray[k]);
    }
    return;
  }
  if (b2dDistMFFAnalysis) {
    Calculate2dGrid(pSArray, pMArray, pFF0Array, n);
    for (int k = 1; k <= n; ++k) {
      pSArray[k] = CalculateM20andff0ToS20(pMArray[k], pFF0Array[k]);
      pDArray[k] = SvedbergEqS20MtoD20(pSArray[k], pMArray[k]) * 1e-7f;
      pRhArray[k] = CalculateD20toRh20(pDArray[k]);
    }
    return;
  }
  for (int k = 1; k <= n; ++k) pSArray[k] = pDArray[k] = pMArray[k] = pFF0Array[k] = pRhArray[k] = 1;
}

// ---- plots ----

namespace {
// Room right of the two-dimensional plot's frame (thousandths of the width) for the colour bar
// and its tick labels, and the bar's distance from the frame (logical units).
constexpr int kColourBarRoom = 60;
constexpr int kColourBarOffset = 12;
}  // namespace

bool Allocate2dPlot() {
  if (!bDistributionPlotArraysAllocated) return false;
  const int n = gTableN;
  pContiMPlot = new CWINPlot;
  // The colour bar with its tick labels stands right of the frame: the frame gives it room.
  pContiMPlot->SetFrame(CONTINFRAMETOP, CONTINFRAMELEFT, CONTINFRAMEBOTTOM, CONTINFRAMERIGHT - kColourBarRoom);
  float* x = pSArray;
  float* y = pFF0Array;
  const char* xl = "sed coefficient [S]";
  const char* yl = "frictional ratio";
  switch (DistributionPlotType) {
    case M_FF_2dDISTRIBUTION: x = pMArray; xl = "molar mass [Da]"; break;
    case M_Rh_2dDISTRIBUTION: x = pMArray; y = pRhArray; xl = "molar mass [Da]"; yl = "Rh (m)"; break;
    case Rh_M_2dDISTRIBUTION: x = pRhArray; y = pMArray; xl = "Rh (m)"; yl = "molar mass [Da]"; break;
    case Rh_FF_2dDISTRIBUTION: x = pRhArray; xl = "Rh (m)"; break;
    case S_D_2dDISTRIBUTION: y = pDArray; yl = "diffusion coefficient [m^2/sec]"; break;
    case s_M_2dDISTRIBUTION: y = pMArray; yl = "molar mass [Da]"; break;
    case S_Rh_2dDISTRIBUTION: y = pRhArray; yl = "Rh [m]"; break;
    default: break;
  }
  pMasses = new CVector;
  pMasses->UseNRCArray(x, static_cast<unsigned>(n), 1);
  pWeights = new CVector;
  pWeights->UseNRCArray(y, static_cast<unsigned>(n), 1);
  pDistribution = new CCurve(pMasses, pWeights);
  pContiMPlot->AddCurve(pDistribution);
  pContiMPlot->AddColorDensity(0, pDistributionArray, 1, n, false);
  // The bar's ticks run from 0 to the largest amount of a node, so that a colour reads as an
  // amount in signal units.
  pContiMPlot->AddColorDensityBar(kColourBarOffset);
  pContiMPlot->AddColorDensityTicks();
  pContiMPlot->AddColorDensityBarCaption(0, -10, "c per node");
  pContiMPlot->SetSymbol(0, SOLIDSQUARE);
  if (SymbolSize2d >= 0) pContiMPlot->SetSymbolSize(SymbolSize2d);
  pContiMPlot->NoLine();
  pContiMPlot->SetXLabel(xl);
  pContiMPlot->SetYLabel(yl);
  gTwoDPlot = true;
  return true;
}

bool AllocateDistributionData() {
  FreeDistributionData();
  const int n = nDistribSpecies;
  if (n < 1) return false;
  // 1-based columns, zeroed; a table the memory cannot hold is said, not fatal.
  float** cols[] = {&pSArray, &pDArray, &pMArray, &pFF0Array, &pRhArray, &pDistributionArray};
  bool held = true;
  for (float** c : cols) {
    *c = static_cast<float*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(float)));
    held = held && *c;
  }
  gTableN = n;
  if (!held) {
    FreeTable();
    char text[200];
    std::snprintf(text, sizeof text, "the table of a distribution of %d nodes could not be allocated", n);
    plat::MessageBox(text, "ERROR", plat::MB_OK);
    return false;
  }
  bDistributionPlotArraysAllocated = true;
  ShrinkExperimentPlotsForDistribution();
  // A two-dimensional view only of a two-dimensional distribution: a c(s) or discrete run after
  // one is drawn over s.
  if (IsTwoDPlot(DistributionPlotType) && (b2dDistSFFAnalysis || b2dDistSRAnalysis || b2dDistMFFAnalysis)) {
    Allocate2dPlot();
  } else {
    if (DistributionPlotType != MASS_DISTRIB && DistributionPlotType != D_DISTRIB)
      DistributionPlotType = S_DISTRIB;
    pContiMPlot = new CWINPlot;
    pContiMPlot->SetFrame(CONTINFRAMETOP, CONTINFRAMELEFT, CONTINFRAMEBOTTOM, CONTINFRAMERIGHT);
    float* x = pSArray;
    const char* xl = "sed coefficient [S]";
    const char* yl = "c(s)";
    if (DistributionPlotType == MASS_DISTRIB) {
      x = pMArray;
      xl = "molar mass [Da]";
      yl = "c(M)";
    } else if (DistributionPlotType == D_DISTRIB) {
      x = pDArray;
      xl = "diffusion coefficient [F]";
      yl = "c(D)";
    }
    pMasses = new CVector;
    pMasses->UseNRCArray(x, static_cast<unsigned>(n), 1);
    pWeights = new CVector;
    pWeights->UseNRCArray(pDistributionArray, static_cast<unsigned>(n), 1);
    pDistribution = new CCurve(pMasses, pWeights);
    pContiMPlot->AddCurve(pDistribution);
    pContiMPlot->SetXLabel(xl);
    pContiMPlot->SetYLabel(yl);
    pContiMPlot->ToggleAbszissaFromZero();
    pContiMPlot->ToggleLine();
    if (bDiscreteDistribution) {
      pContiMPlot->SetSymbol(0, CIRCLEDROP);
      pContiMPlot->ToggleLine();
    }
  }
  bDistributionDataAllocated = true;
  return true;
}

int DistributionTableLength() { return bDistributionDataAllocated && pSArray ? gTableN : 0; }

bool ResizeDistributionTable(int n) {
  if (n <= 0) {
    if (bDistributionDataAllocated || bDistributionPlotArraysAllocated || pContiMPlot) FreeDistributionData();
    return true;
  }
  if (DistributionTableLength() == n) return true;
  const int setting = nDistribSpecies;
  nDistribSpecies = n;
  const bool made = AllocateDistributionData();
  nDistribSpecies = setting;
  return made;
}

void AddDistributionSolutionRegions(SolutionRegions& r) {
  const int n = DistributionTableLength();
  for (float* c : {pSArray, pDArray, pMArray, pFF0Array, pRhArray, pDistributionArray})
    r.emplace_back(n > 0 && c ? c + 1 : nullptr, n > 0 && c ? static_cast<std::size_t>(n) * sizeof(float) : 0);
  for (float* v : {&grid2dnx, &grid2dny, &grid2dxcol, &grid2dycol, &grid2dnongridspecs})
    r.emplace_back(v, sizeof(float));
  AddHybridListRegions(r);
}

void FreeDistributionData() {
  const bool had = bDistributionDataAllocated || pContiMPlot;
  FreeTable();
  DeletePlot();
  if (had) ExpandExperimentPlots();
  bDistributionDataAllocated = false;
  ForgetGlobalDistRegularizationNote();
}

bool TwoDDistributionPlotShown() { return pContiMPlot && gTwoDPlot; }

void Change2dPlot() {
  if (!bDistributionPlotArraysAllocated) return;
  DeletePlot();
  ExpandExperimentPlots();
  ShrinkExperimentPlotsForDistribution();
  Allocate2dPlot();
}

HMETAFILE GetContiDistributionMetaFile() {
  if (!pContiMPlot) return HMETAFILE();
  pContiMPlot->Rescale();
  pContiMPlot->MakeMetaFile();
  return pContiMPlot->GetHMetaFile();
}

// ---- files ----

namespace {

void WriteHeader(std::FILE* f) {
  std::fprintf(f, "%e\t%e\t%e\t%e\t%e\t0\n", grid2dnx, grid2dny, grid2dxcol, grid2dycol,
               grid2dnongridspecs);
}

void WriteTable(std::FILE* f, bool withAmounts) {
  WriteHeader(f);
  for (int k = 1; k <= nDistribSpecies; ++k)
    std::fprintf(f, "%e\t%e\t%e\t%e\t%e\t%e\n", pMArray[k], pSArray[k], pDArray[k], pRhArray[k],
                 pFF0Array[k], withAmounts ? pDistributionArray[k] : 0.0f);
}

}  // namespace

void Write2dResultsToFile() {
  if (!pSArray) return;
  std::FILE* f = std::fopen(RESULTSFILE2D, "w");
  if (!f) {
    CannotOpen(RESULTSFILE2D, plat::FileAccess::Write);
    return;
  }
  WriteTable(f, true);
  std::fclose(f);
}

namespace {

// The files of one exchange with an outside solver as they are written. A file that cannot be
// opened or written whole (a full disk cuts it) ends the export: every file written so far is
// removed, as when a key stops it, since half an exchange would be read as a whole one.
class ExchangeFiles {
 public:
  // Opens `name` for writing; null (the failure said, the exchange removed) when it cannot.
  std::FILE* Open(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) {
      CannotOpen(name, plat::FileAccess::Write);
      Remove();
      return nullptr;
    }
    written_.push_back(name);
    return f;
  }
  // Closes `f`; false (the failure said, the exchange removed) when a write into it failed.
  bool Close(std::FILE* f, const std::string& name) {
    const bool ok = !std::ferror(f) && std::fflush(f) == 0;
    if (std::fclose(f) == 0 && ok) return true;
    char text[600];
    std::snprintf(text, sizeof text,
                  "could not write %s (is the disk full?): the export of the normal equations was removed",
                  name.c_str());
    plat::MessageBox(text, "ERROR", plat::MB_OK);
    Remove();
    return false;
  }
  void Remove() {
    for (const std::string& w : written_) std::remove(w.c_str());
    written_.clear();
  }

 private:
  std::vector<std::string> written_;
};

// The distribution and the amplitudes into the exchange files; false when one could not be
// written (said, and the files of `files` removed).
bool WriteDistributionFiles(ExchangeFiles& files) {
  if (!GlobDistSolution || !ExperimentAmplitudes) return true;
  std::FILE* f = files.Open(EXTERNALCONCSFILE);
  if (!f) return false;
  for (int k = 1; k <= nDistribSpecies; ++k) std::fprintf(f, "%e\n", GlobDistSolution[k]);
  if (!files.Close(f, EXTERNALCONCSFILE)) return false;
  f = files.Open(EXTERNALAMPSFILE);
  if (!f) return false;
  for (int e = 1; e <= iMappedMaxExp; ++e) std::fprintf(f, "%e\n", ExperimentAmplitudes[e]);
  return files.Close(f, EXTERNALAMPSFILE);
}

}  // namespace

bool ExportNormalEquations() {
  const std::string R = RESULTSFILE2D;
  std::snprintf(EXTERNALCOMMFILE, sizeof EXTERNALCOMMFILE, "%s_export.txt", R.c_str());
  std::snprintf(EXTERNALAMPSFILE, sizeof EXTERNALAMPSFILE, "%s_expamps.mat", R.c_str());
  std::snprintf(EXTERNALCONCSFILE, sizeof EXTERNALCONCSFILE, "%s_distconcs.mat", R.c_str());
  ExchangeFiles files;
  std::FILE* comm = files.Open(EXTERNALCOMMFILE);
  if (!comm) return false;
  // A key stops the export: the files written so far are removed.
  auto stopped = [&](std::FILE* open) {
    if (!WinKbHit()) return false;
    BKBINTERRUPT = true;
    if (open) std::fclose(open);
    std::fclose(comm);
    files.Remove();
    return true;
  };
  const int n = nDistribSpecies;
  long npts = 0;
  for (int e = 1; e <= iMappedMaxExp; ++e) npts += ppMappedExperiments[e]->nlocres;
  std::fprintf(comm, "%d %d %ld\n", iMappedMaxExp, n, npts);
  const std::string specs = R + "_normaleq_specs.mat";
  std::fprintf(comm, "%s\n", specs.c_str());
  std::FILE* f = files.Open(specs);
  if (!f) {
    std::fclose(comm);
    return false;
  }
  WriteTable(f, false);
  if (!files.Close(f, specs)) {
    std::fclose(comm);
    return false;
  }
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    char name[400];
    std::snprintf(name, sizeof name, "%s_normaleq%d.mat", R.c_str(), e);
    f = files.Open(name);
    if (!f) {
      std::fclose(comm);
      return false;
    }
    std::fprintf(comm, "%s\n", name);
    const CExperiment& x = *ppMappedExperiments[e];
    // "%e " per number, a line at a time (n² numbers: the formatting of the C library took
    // seconds at a few thousand nodes).
    std::string line;
    auto put = [&](const double* v, int from, int to) {
      line.clear();
      for (int q = from; q <= to; ++q) {
        AppendScientific(line, v[q]);
        line += ' ';
      }
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), f);
    };
    put(&x.NormalEquationSumSquareData, 0, 0);
    put(x.pNormalEquationsInhomo, 1, n);
    for (int p = 1; p <= n; ++p) {
      if (stopped(f)) return false;  // the keyboard is read a line at a time
      // A full disk fails every write from here on: the export ends at the first.
      if (std::ferror(f)) break;
      put(x.ppNormalEquationsMatrix[p], 1, n);
    }
    if (!files.Close(f, name)) {
      std::fclose(comm);
      return false;
    }
  }
  std::fprintf(comm, "%s\n", EXTERNALCONCSFILE);
  std::fprintf(comm, "%s\n", EXTERNALAMPSFILE);
  if (!files.Close(comm, EXTERNALCOMMFILE)) return false;
  return WriteDistributionFiles(files);
}

void WriteDistributionToDisk() {
  ExchangeFiles files;
  WriteDistributionFiles(files);
}

bool ImportResults(double* pAmps, double* pDist) {
  const int n = nDistribSpecies, E = iMappedMaxExp;
  if (!EXTERNALCONCSFILE[0]) {
    const std::string R = RESULTSFILE2D;
    std::snprintf(EXTERNALAMPSFILE, sizeof EXTERNALAMPSFILE, "%s_expamps.mat", R.c_str());
    std::snprintf(EXTERNALCONCSFILE, sizeof EXTERNALCONCSFILE, "%s_distconcs.mat", R.c_str());
  }
  std::vector<double> c(static_cast<size_t>(n) + 1), a(static_cast<size_t>(E) + 1);
  // Exactly `count` numbers, each a whole token through the checked reader: a decimal comma
  // or a file of another problem (more numbers than nodes) imports nothing.
  auto readAll = [&](const char* name, std::vector<double>& v, int count, bool nodes) {
    std::string text;
    if (!plat::ReadTextFile(name, text)) {
      CannotOpen(name, plat::FileAccess::Read);
      return false;
    }
    std::string why;
    // The writers end every line with a line end: a last line without one was cut, perhaps in
    // the middle of its number ("9.900000" of "9.900000e-02"), and nothing is imported from it.
    int cutLine = 0;
    if (UnterminatedRowStart(text, &cutLine) != std::string_view::npos)
      why = plat::CFormat("line %d has no line end (the file may have been cut)", cutLine);
    std::vector<std::string> lines;
    plat::SplitLines(text, lines);
    int found = 0;
    std::vector<double> row;
    std::vector<int> lineOf(static_cast<size_t>(count) + 1, 0);
    for (std::size_t i = 0; i < lines.size() && why.empty(); ++i) {
      if (!LineNumbers(lines[i], row, why)) {
        why = plat::CFormat("line %d: ", static_cast<int>(i) + 1) + why;
        break;
      }
      // The distribution and the amplitudes end in single-precision tables.
      for (double x : row) {
        if (CheckFileFloat(x) != NumberFault::None) {
          why = plat::CFormat("line %d: ", static_cast<int>(i) + 1) +
                DescribeNumberFault(NumberFault::OutOfRange, "", plat::CFormat("%g", x)) +
                " (beyond what the table holds)";
          break;
        }
        if (++found <= count) {
          v[static_cast<size_t>(found)] = x;
          lineOf[static_cast<size_t>(found)] = static_cast<int>(i) + 1;
        }
      }
    }
    if (why.empty() && found != count) why = plat::CFormat("the file holds %d", found);
    // The nodes are amounts of signal: none below 0 and none beyond any signal. A negative
    // value within the round-off of an outside solver (a millionth of the largest node) is 0.
    if (why.empty() && nodes) {
      double largest = 0;
      for (int k = 1; k <= count; ++k) largest = std::max(largest, std::fabs(v[static_cast<size_t>(k)]));
      for (int k = 1; k <= count && why.empty(); ++k) {
        double& x = v[static_cast<size_t>(k)];
        if (x < 0 && -x <= 1e-6 * largest) x = 0;
        why = PhysDomainFault(PhysDomain::NodeAmount, plat::CFormat("node %d", k), x);
        if (!why.empty()) why = plat::CFormat("line %d: ", lineOf[static_cast<size_t>(k)]) + why;
      }
    }
    if (why.empty()) return true;
    char msg[600];
    std::snprintf(msg, sizeof msg, "could not read %d numbers from %s: nothing imported\n%s", count, name,
                  why.c_str());
    plat::MessageBox(msg, "ERROR", plat::MB_OK);
    return false;
  };
  // Only a complete read replaces the distribution and the amplitudes.
  if (!readAll(EXTERNALCONCSFILE, c, n, true) || !readAll(EXTERNALAMPSFILE, a, E, false)) return false;
  for (int k = 1; k <= n; ++k) pDist[k] = c[static_cast<size_t>(k)];
  for (int e = 1; e <= E; ++e) pAmps[e] = a[static_cast<size_t>(e)];
  return true;
}
