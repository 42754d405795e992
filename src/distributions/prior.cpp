// Prior probabilities of the hybrid model's continuous segments, built from peak lists: every
// grid point starts at 1 and each peak adds a Gaussian (positive width) or, for width 0, a pair
// of values on the two neighbouring grid points whose linear profile is centred on the peak.
// Twelve lists (three single-signal, nine multi-signal) are kept for the whole program run and
// saved with a configuration as the prior file: 120 lines "\t%f\t%f\t%f" (position, width,
// amplitude), list after list, ten peaks each.
#include "distributions/prior.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "distributions/mcdsignals.h"
#include "distributions/mixcontidisc.h"
#include "kit/brent.h"
#include "kit/filenumbers.h"
#include "kit/winutil.h"
#include "parameters/modelstate.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"

// Keeps twelve peak lists and turns them into prior values on the grids of the continuous
// segments. Lists 1 to 3 feed one prior per segment, lists 4 to 12 one per segment and spectrum,
// which MWLMapPrior then points to in the present signal order. PriorList gives the builders, the
// file routines and the switch checks one common numbering. The grids and prior arrays must exist
// before a build, and since the mapping copies pointers and switches, it has to be repeated when
// either changes.
#define PRIOR_LIST(E)                                                          \
  double MaxEntPriorAssembleSList##E[MAXPRIORPEAKS + 1];                       \
  double MaxEntPriorAssembleFWHList##E[MAXPRIORPEAKS + 1];                     \
  double MaxEntPriorAssembleAmplitudeList##E[MAXPRIORPEAKS + 1];
// Entry 0 is unused. As globals the lists start at zero, and a width of 0 counts as a peak in
// PriorListHoldsPeak, so IniMaxEntPriorLists has to run before the switches are judged.
PRIOR_LIST(1)
PRIOR_LIST(2)
PRIOR_LIST(3)
PRIOR_LIST(MWLSeg11)
PRIOR_LIST(MWLSeg12)
PRIOR_LIST(MWLSeg13)
PRIOR_LIST(MWLSeg21)
PRIOR_LIST(MWLSeg22)
PRIOR_LIST(MWLSeg23)
PRIOR_LIST(MWLSeg31)
PRIOR_LIST(MWLSeg32)
PRIOR_LIST(MWLSeg33)
#undef PRIOR_LIST

bool bWithPriorProb1 = false, bWithPriorProb2 = false, bWithPriorProb3 = false;
bool bWithPriorProbMWLSeg11 = false, bWithPriorProbMWLSeg12 = false, bWithPriorProbMWLSeg13 = false;
bool bWithPriorProbMWLSeg21 = false, bWithPriorProbMWLSeg22 = false, bWithPriorProbMWLSeg23 = false;
bool bWithPriorProbMWLSeg31 = false, bWithPriorProbMWLSeg32 = false, bWithPriorProbMWLSeg33 = false;
// The mapped pointers only refer to the PriorProbMWLSeg arrays and own nothing.
double *MapPriorProbMWLSeg11P = nullptr, *MapPriorProbMWLSeg12P = nullptr,
       *MapPriorProbMWLSeg13P = nullptr;
double *MapPriorProbMWLSeg21P = nullptr, *MapPriorProbMWLSeg22P = nullptr,
       *MapPriorProbMWLSeg23P = nullptr;
double *MapPriorProbMWLSeg31P = nullptr, *MapPriorProbMWLSeg32P = nullptr,
       *MapPriorProbMWLSeg33P = nullptr;
bool bMapWithPriorProbMWLSeg11 = false, bMapWithPriorProbMWLSeg12 = false,
     bMapWithPriorProbMWLSeg13 = false;
bool bMapWithPriorProbMWLSeg21 = false, bMapWithPriorProbMWLSeg22 = false,
     bMapWithPriorProbMWLSeg23 = false;
bool bMapWithPriorProbMWLSeg31 = false, bMapWithPriorProbMWLSeg32 = false,
     bMapWithPriorProbMWLSeg33 = false;

// The list of segment g and spectrum w is 4 + 3*(g-1) + (w-1): segment 2, spectrum 3 gives list 9.
PriorPeakList PriorList(int k) {
  switch (k) {
#define CASE(K, E, SW) \
  case K:              \
    return {MaxEntPriorAssembleSList##E, MaxEntPriorAssembleFWHList##E, MaxEntPriorAssembleAmplitudeList##E, &SW};
    CASE(1, 1, bWithPriorProb1)
    CASE(2, 2, bWithPriorProb2)
    CASE(3, 3, bWithPriorProb3)
    CASE(4, MWLSeg11, bWithPriorProbMWLSeg11)
    CASE(5, MWLSeg12, bWithPriorProbMWLSeg12)
    CASE(6, MWLSeg13, bWithPriorProbMWLSeg13)
    CASE(7, MWLSeg21, bWithPriorProbMWLSeg21)
    CASE(8, MWLSeg22, bWithPriorProbMWLSeg22)
    CASE(9, MWLSeg23, bWithPriorProbMWLSeg23)
    CASE(10, MWLSeg31, bWithPriorProbMWLSeg31)
    CASE(11, MWLSeg32, bWithPriorProbMWLSeg32)
    CASE(12, MWLSeg33, bWithPriorProbMWLSeg33)
#undef CASE
  }
  // Outside 1 to 12 all pointers are null; the callers here dereference them unchecked, so k must
  // be in range.
  return {nullptr, nullptr, nullptr, nullptr};
}

std::string PriorPeaksAboveGuide() {
  std::string lines;
  for (int k = 1; k <= NPRIORLISTS; ++k) {
    const PriorPeakList l = PriorList(k);
    if (!*l.on) continue;
    for (int i = 1; i <= MAXPRIORPEAKS; ++i)
      if (l.amplitude[i] > kPriorPeakAmplitudeGuide) {
        char v[32];
        std::snprintf(v, sizeof v, "%g", l.amplitude[i]);
        lines += "\npeak #" + std::to_string(i) + " amplitude " + v + (k > 1 ? " (list " + std::to_string(k) + ")" : "");
      }
  }
  return lines;
}

void IniMaxEntPriorLists() {
  for (int k = 1; k <= NPRIORLISTS; ++k) {
    PriorPeakList l = PriorList(k);
    for (int i = 1; i <= MAXPRIORPEAKS; ++i) {
      l.s[i] = 0.0;
      // Unused is -1 because 0 is a valid width, the two-point peak.
      l.width[i] = -1.0;
      l.amplitude[i] = 0.0;
    }
    *l.on = false;
  }
}

// ---- building the prior arrays ----

double TwoPointIntegrateFun(const TwoPointContext& c, double delta) {
  // The profile is linear between the four grid points and zero at the outer two. The result is
  // its centroid minus the wanted position, so the root in delta centres it. For points 1, 2, 3,
  // 4, cavg 1 and sw 2.25, delta 0 gives 2.5 - 2.25 = 0.25, and delta 0.5 gives 0.
  const double x[4] = {c.s0, c.s1, c.s2, c.s3};
  const double y[4] = {0.0, c.cavg + delta, c.cavg - delta, 0.0};
  double area = 0, moment = 0;
  for (int j = 0; j < 3; ++j) {
    const double a = x[j], b = x[j + 1];
    // Coinciding points add no area and would divide by zero in the slope.
    if (b == a) continue;
    const double m = (y[j + 1] - y[j]) / (b - a), q = y[j] - m * a;
    area += (y[j] + y[j + 1]) / 2 * (b - a);
    moment += m * (b * b * b - a * a * a) / 3 + q * (b * b - a * a) / 2;
  }
  return moment / area - c.sw;
}

namespace {

bool PeakUnused(const PriorPeakList& l, int i) {
  // Any one of the three marks is enough, so a peak placed exactly at 0 is ignored too.
  return l.s[i] == 0 || l.width[i] == -1 || l.amplitude[i] == 0;
}

// Width 0: the amplitude goes to the two grid points around the peak.
void AddTwoPoint(double A, double sp, const float* s, int n, double* prior) {
  int t = 0;
  for (int j = 1; j <= n - 2; ++j)
    if (s[j] <= sp && sp < s[j + 1]) {
      t = j;
      break;
    }
  // The profile needs a grid point on each side of the pair: t = 1 would read the unused s[0], and
  // the search stops at n - 2 for s[t + 2]. With n = 5 only t = 2 or 3 remains, and peaks
  // elsewhere add nothing.
  if (t <= 1) return;
  // The grid points widened to double before any difference is formed.
  TwoPointContext c{s[t - 1], s[t], s[t + 1], s[t + 2], 0.0, sp};
  // The pair's mean height times their spacing is A: amplitude 2 on a spacing of 0.5 gives 4.
  c.cavg = A / (c.s2 - c.s1);
  // On a grid point the whole pair sum goes there, which equals delta = cavg with nothing left for
  // the right neighbour.
  if (sp == s[t]) {
    prior[t] += 2 * c.cavg;
    return;
  }
  // A negative amplitude makes cavg negative, so the bracket uses its size; within it neither
  // value changes sign against cavg.
  const double lim = std::fabs(c.cavg);
  BrentOutcome r = BrentIterate([&](double d) { return TwoPointIntegrateFun(c, d); }, -lim, lim,
                                1e-4, 3.0e-8, 100,
                                [] { ErrorMessage("Root must be bracketed in zbrent", 0); });
  // Without convergence the amplitude is split evenly over the two points.
  const double delta = r.converged ? r.root : 0.0;
  if (!r.converged) ErrorMessage("Maximum number of iterations exceeded in zbrent", 0);
  prior[t] += c.cavg + delta;
  prior[t + 1] += c.cavg - delta;
}

void AddPeak(double A, double sp, double w, const float* s, int n, double* prior) {
  if (w == 0) {
    AddTwoPoint(A, sp, s, n, prior);
    return;
  }
  // Here A is the height at the peak, not an area. At a distance w the value has dropped to A/e,
  // so w is not the full width at half height, which is about 1.67 w.
  for (int i = 1; i <= n; ++i) prior[i] += A * std::exp(-(sp - s[i]) * (sp - s[i]) / (w * w));
}

}  // namespace

void MCDMakePriorProb() {
  double* prior[] = {PriorProb1P, PriorProb2P, PriorProb3P};
  const float* grid[] = {MCDcont1S, MCDcont2S, MCDcont3S};
  const int n[] = {nMCDspecies1, nMCDspecies2, nMCDspecies3};
  for (int k = 0; k < 3; ++k) {
    if (!prior[k] || n[k] < 1) continue;
    // Starting from 1 keeps repeated builds from adding up, and a list that is off leaves this
    // flat prior.
    for (int i = 1; i <= n[k]; ++i) prior[k][i] = 1.0;
    PriorPeakList l = PriorList(k + 1);
    if (!*l.on || !grid[k]) continue;
    for (int p = 1; p <= MAXPRIORPEAKS; ++p)
      if (!PeakUnused(l, p)) AddPeak(l.amplitude[p], l.s[p], l.width[p], grid[k], n[k], prior[k]);
  }
}

void MWLMakePriorProbToArrays(double* Slist, double* Fwhlist, double* Amplist, float* sarray,
                              int nsp, double* Prior) {
  PriorPeakList l{Slist, Fwhlist, Amplist, nullptr};
  for (int p = 1; p <= MAXPRIORPEAKS; ++p) {
    if (PeakUnused(l, p)) return;  // the first unused peak ends the list
    AddPeak(Amplist[p], Slist[p], Fwhlist[p], sarray, nsp, Prior);
  }
}

void MWLMakePriorProb() {
  double* arrays[] = {PriorProbMWLSeg11P, PriorProbMWLSeg12P, PriorProbMWLSeg13P,
                      PriorProbMWLSeg21P, PriorProbMWLSeg22P, PriorProbMWLSeg23P,
                      PriorProbMWLSeg31P, PriorProbMWLSeg32P, PriorProbMWLSeg33P};
  float* grid[] = {MCDcont1S, MCDcont2S, MCDcont3S};
  const int n[] = {nMCDspecies1, nMCDspecies2, nMCDspecies3};
  // All arrays are reset before any peak is added. j / 3 is the segment index: j = 5 is segment 2,
  // spectrum 3, list 9.
  for (int j = 0; j < 9; ++j) {
    const int seg = j / 3;
    if (!arrays[j] || n[seg] < 1) continue;
    for (int i = 1; i <= n[seg]; ++i) arrays[j][i] = 1.0;
  }
  for (int j = 0; j < 9; ++j) {
    const int seg = j / 3;
    PriorPeakList l = PriorList(4 + j);
    if (!*l.on || !arrays[j] || !grid[seg] || n[seg] < 1) continue;
    MWLMakePriorProbToArrays(l.s, l.width, l.amplitude, grid[seg], n[seg], arrays[j]);
  }
}

// Returns a reference so that the mapping can be repointed through it; both indices must be 1 to
// 3.
double*& MWLMappedPrior(int s, int r) {
  static double** const map[3][3] = {{&MapPriorProbMWLSeg11P, &MapPriorProbMWLSeg12P, &MapPriorProbMWLSeg13P},
                                     {&MapPriorProbMWLSeg21P, &MapPriorProbMWLSeg22P, &MapPriorProbMWLSeg23P},
                                     {&MapPriorProbMWLSeg31P, &MapPriorProbMWLSeg32P, &MapPriorProbMWLSeg33P}};
  return *map[s - 1][r - 1];
}

bool& MWLMappedPriorOn(int s, int r) {
  static bool* const on[3][3] = {
      {&bMapWithPriorProbMWLSeg11, &bMapWithPriorProbMWLSeg12, &bMapWithPriorProbMWLSeg13},
      {&bMapWithPriorProbMWLSeg21, &bMapWithPriorProbMWLSeg22, &bMapWithPriorProbMWLSeg23},
      {&bMapWithPriorProbMWLSeg31, &bMapWithPriorProbMWLSeg32, &bMapWithPriorProbMWLSeg33}};
  return *on[s - 1][r - 1];
}

void MWLMapPrior(const int* cont1indx, const int* cont2indx, const int* cont3indx) {
  double* arrays[3][3] = {{PriorProbMWLSeg11P, PriorProbMWLSeg12P, PriorProbMWLSeg13P},
                          {PriorProbMWLSeg21P, PriorProbMWLSeg22P, PriorProbMWLSeg23P},
                          {PriorProbMWLSeg31P, PriorProbMWLSeg32P, PriorProbMWLSeg33P}};
  const int* order[3] = {cont1indx, cont2indx, cont3indx};
  for (int k = 0; k < 3; ++k) {
    if (!order[k]) continue;
    for (int j = 1; j <= 3; ++j) {
      const int w = order[k][j];
      // An entry outside 1 to 3 keeps the slot's earlier mapping, as does a null order for its
      // whole segment.
      if (w < 1 || w > 3) continue;
      // If the order of segment 2 names spectrum 3 first, slot (2, 1) gets PriorProbMWLSeg23P and
      // the switch of list 4 + 3 + 2 = 9.
      MWLMappedPrior(k + 1, j) = arrays[k][w - 1];
      MWLMappedPriorOn(k + 1, j) = *PriorList(4 + 3 * k + (w - 1)).on;
    }
  }
}

void MWLMapPrior() {
  int order[3][4] = {};
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 3; ++j) order[k - 1][j] = MCDSegmentSignalOrder(k, j);
  MWLMapPrior(order[0], order[1], order[2]);
}

// ---- the prior file ----

std::string PriorFileText() {
  std::string out;
  char line[160];
  for (int k = 1; k <= NPRIORLISTS; ++k) {
    PriorPeakList l = PriorList(k);
    for (int i = 1; i <= MAXPRIORPEAKS; ++i) {
      // Six decimals are kept, so 1.23456789 comes back as about 1.234568.
      std::snprintf(line, sizeof line, "\t%f\t%f\t%f\n", l.s[i], l.width[i], l.amplitude[i]);
      out += line;
    }
  }
  return out;
}

bool WritePriorToFile(const char* path) {
  if (!path) return false;
  if (plat::WriteFileAtomic(path, PriorFileText())) return true;
  const std::string msg = plat::FileFailureText(std::string("could not write prior file ") + path, path, plat::FileAccess::Write);
  ErrorMessage(msg.c_str(), 0);
  return false;
}

namespace {

// The 120 rows of three numbers, or false (nothing changed, `why` says what is wrong) when the
// text is not a prior file.
bool ParsePriorText(const std::string& text, std::vector<double>& values, std::string& why) {
  constexpr int kRows = NPRIORLISTS * MAXPRIORPEAKS;
  // The writer ends every row with a line end: a last row without one was cut, perhaps in
  // the middle of its last number.
  int cutLine = 0;
  if (UnterminatedRowStart(text, &cutLine) != std::string_view::npos) {
    why = plat::CFormat("line %d has no line end (the file may have been cut)", cutLine);
    return false;
  }
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  // Every line counts, blank ones included (a final line end makes no extra line).
  if (lines.size() != static_cast<size_t>(kRows)) {
    why = plat::CFormat("it holds %d lines, not %d", static_cast<int>(lines.size()), kRows);
    return false;
  }
  values.clear();
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    size_t pos = 0;
    // Text after the third number of a line is not looked at.
    for (int c = 0; c < 3; ++c) {
      while (pos < l.size() && (l[pos] == ' ' || l[pos] == '\t')) ++pos;
      size_t end = pos;
      while (end < l.size() && l[end] != ' ' && l[end] != '\t') ++end;
      const std::string_view token = std::string_view(l).substr(pos, end - pos);
      double v = 0;
      NumberFault f = ParseFileNumber(token, v);
      if (f == NumberFault::None) f = CheckFileFloat(v);
      if (f != NumberFault::None) {
        why = plat::CFormat("line %d: ", static_cast<int>(n) + 1) + DescribeNumberFault(f, "", token);
        return false;
      }
      values.push_back(static_cast<float>(v));  // read in single precision
      pos = end;
    }
  }
  return true;
}

}  // namespace

bool ReadPriorFromFile(const char* path, bool bswitchon) {
  std::string text;
  std::vector<double> values;
  // Stays as the reason when the path is null or the read fails; the parser replaces it with its
  // own.
  std::string why = "it could not be read";
  bool ok = path && plat::ReadTextFile(path, text) && ParsePriorText(text, values, why);
  if (ok) {
    // The lists are written only after the whole text was accepted, so a bad file leaves them
    // unchanged.
    for (int k = 1; k <= NPRIORLISTS; ++k) {
      PriorPeakList l = PriorList(k);
      for (int i = 1; i <= MAXPRIORPEAKS; ++i) {
        // List 2, peak 3 is row 12 counted from 0, so its numbers start at values[36].
        const size_t r = static_cast<size_t>((k - 1) * MAXPRIORPEAKS + (i - 1)) * 3;
        l.s[i] = values[r];
        l.width[i] = values[r + 1];
        l.amplitude[i] = values[r + 2];
      }
    }
  } else {
    ErrorMessage(plat::CFormat("could not load prior file %s\n%s", path ? path : "", why.c_str()).c_str(), 0);
  }
  // Also runs after a failed load, on the lists still held. It only turns switches on, and only
  // those of the present mode.
  if (bswitchon) {
    const bool multi = bMultiWLContiDisc || bFloMultiContiDisc;
    const int from = multi ? 4 : 1, to = multi ? 12 : 3;
    for (int k = from; k <= to; ++k)
      if (PriorListHoldsPeak(k)) *PriorList(k).on = true;
  }
  return ok;
}

bool PriorListHoldsPeak(int k) {
  const PriorPeakList l = PriorList(k);
  // Only the width is tested, so a peak of amplitude 0 still counts here although the builders
  // skip it.
  for (int i = 1; i <= MAXPRIORPEAKS; ++i)
    if (l.width[i] >= 0) return true;
  return false;
}

// Both ends are included, and no switch is turned on here.
void DropPriorSwitchesWithoutPeaks(int from, int to) {
  for (int k = from; k <= to; ++k)
    if (!PriorListHoldsPeak(k)) *PriorList(k).on = false;
}
