// The probe a fit runs before it ends where some entries seem to have no effect: an off-rate
// on its instantaneous plateau, a log K on its complete-binding plateau, the s of a species
// placed beyond the data. Locally the chi-square is flat along such an entry, but it may fall
// far away. Each such entry is moved across its physical range in a handful of steps, with the
// other entries held and then refitted by a few Gauss-Newton steps (where the problem reports its
// fitted points); of an entry's points lower by more than a few units of chi-square, the lowest
// is handed back for the fit to go on from. Otherwise the entries whose chi-square changes by
// less than one unit one physical scale away (on either side) are the ones the data leave
// undetermined. A probed value whose fits are those of a value probed before takes that
// value's refit: the entry had no effect between them.
#pragma once

#include <vector>

class FitProblem;
class ZEZIWindow;
struct EntryDomain;

// A fall of chi-square (in units of the fit's own variance per degree of freedom) larger than
// this (three standard errors' worth) makes a probed point one the fit goes on from.
extern const double kProbeGain;

// The physical scale of an entry at value v: a decade for the log of a constant (from log K 8,
// complete binding at micromolar loadings, the probe steps down through 7, 6, ... to where the
// binding fades), a quarter of another bounded domain, the distance from
// the bound of a half-open one (the value itself for a molar mass or a D), a quarter of the
// span of a signed one whose range in this analysis is known (a baseline against the span of
// the heats, a virial coefficient), for another signed one a quarter of its magnitude but at
// least one unit (a decade of a log K or log k; an s of 24 S
// placed beyond the data is probed 6, 12, 18, 24 and 48 S away, down to where the data are).
double EntryPhysicalScale(const EntryDomain& d, double v);

// The values between the pair the judgment of entry v reads (one physical scale away on either
// side; of a half-open domain, half and twice the distance from the bound), v among them.
void ProbeReach(const EntryDomain& d, double v, double* lo, double* hi);

struct PlateauProbe {
  bool lower = false;            // a point lower by more than kProbeGain units was found
  std::vector<float> point;      // that point (1..n)
  float y = 0.0f;                // and its reduced chi-square
  std::vector<int> undetermined;  // entries the data leave undetermined (when !lower)
  // Entries went onto a bound where their answer can lie, the chi-square no higher there
  // (when !lower): point and y hold the point the fit ends at.
  bool moved = false;
  int evaluations = 0;
};

// What a probe of one entry found where it found no lower point. A later probe from a point
// where the entry still lies between the values judged (lo to hi) and the chi-square has fallen
// by no more than kReprobeUnits since (chi: where it was judged) would find the same: the entry
// keeps this verdict instead.
struct ProbeVerdict {
  bool known = false;
  bool undetermined = false;
  double lo = 0.0, hi = 0.0;
  float chi = 0.0f;
};
extern const double kReprobeUnits;

// True when verdict v still holds for the entry at value x of a point of reduced chi-square y,
// with dof degrees of freedom.
bool VerdictStands(const ProbeVerdict& v, double x, float y, double dof);

// Keeps in verdicts[j] (1..n) what probe pr found of each entry j of `probed`, probed from point
// `at` (1..n) of reduced chi-square `chi`; nothing where the probe found a lower point, moved
// entries onto their bounds, or was stopped.
void KeepVerdicts(const PlateauProbe& pr, const std::vector<int>& probed, const std::vector<EntryDomain>& domains,
                  const float* at, float chi, std::vector<ProbeVerdict>& verdicts);

// The verdicts (1..n) of an optimizer working on its own representation of the problem's
// vector, at its end point `at` (1..n), in the problem's packed representation: entries such as
// the loading concentrations are scaled by constant factors during a fit, which the end point
// and the packed vector tell. An entry whose factor cannot be told (at 0) keeps none.
std::vector<ProbeVerdict> PackedVerdicts(FitProblem& fp, const std::vector<ProbeVerdict>& verdicts, const float* at);

// True when v lies on a bound of d where the answer can lie (an absent species' loading at 0):
// such an entry has converged there, and the probe passes it by.
bool OnAnswerBound(const EntryDomain& d, double v);

// Probes the candidates (entries 1..n) of the point best (1..n) of value ybest through sim, the
// fit's objective. Domains are the problem's (empty: every entry signed). JUMPOUT ends it; a
// probed point the model cannot be computed at counts as no lower.
PlateauProbe ProbePlateaus(FitProblem& fp, float (*sim)(float*, ZEZIWindow*), const float* best, float ybest,
                           const std::vector<int>& candidates, ZEZIWindow* pWind);

// The domains of the problem's n entries, each one signed and labelled "pj" where the problem
// gives none.
std::vector<EntryDomain> ProbeDomains(FitProblem& fp, int n);

// The reduced chi-square at point x (1..n, of value y) with entry j set to v and the other
// entries refitted by the probe's few Gauss-Newton steps; +inf where the model cannot be
// computed there. Its evaluations are added to *evaluations.
float ProbeAt(FitProblem& fp, float (*sim)(float*, ZEZIWindow*), const float* x, float y, int j, double v,
              ZEZIWindow* pWind, int* evaluations);
