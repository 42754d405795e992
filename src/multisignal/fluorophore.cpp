/*
 * Holds one fluorophore's model: per-signal brightness, rate and steady level, recovery levels per
 * reset, and the burn values. It gives the relative signal level at a time and exchanges fitted
 * values with an optimiser as flat lists. One table of fittable values drives those lists, so
 * flags and values stay in the same order when read and written back. StraightenOutRecoveryLevels
 * runs around the list calls, because tied recovery levels must lose their fit flags before
 * counting and follow their predecessor after new values arrive. The arrays are owned raw memory,
 * freed with the counts they were allocated with, so a count may change only after its arrays are
 * released.
 */
#include "multisignal/fluorophore.h"

#include <cmath>
#include <cstring>

#include "kit/nrutil.h"
#include "kit/winutil.h"

namespace {

// One fittable value of a fluorophore: read, written (to every signal where it is per signal)
// and its fit flag. The adjustable list and the flag list are both made from this table.
struct Fittable {
  // The int argument is the reset index. Only the recovery item uses it; the others ignore it and
  // are passed 0.
  float (*get)(const CFluorophore&, int);
  void (*set)(CFluorophore&, int, float);
  bool* (*flag)(CFluorophore&, int);
};

// The burn members are doubles but travel through the lists as float, so a value that is read and
// written back returns rounded to float precision.
#define FLO_BURN_ITEM(member, fitflag)                                                    \
  Fittable {                                                                              \
    [](const CFluorophore& f, int) { return static_cast<float>(f.member); },              \
        [](CFluorophore& f, int, float v) { f.member = v; },                              \
        [](CFluorophore& f, int) { return &f.fitflag; }                                   \
  }

// Reads signal 1 but writes all signals, so one list entry and one flag stand for the whole array.
// After a write every signal has the same rate, whatever it had before.
const Fittable kRate{[](const CFluorophore& f, int) { return f.pRateConstantsOn[1]; },
                     [](CFluorophore& f, int, float v) {
                       for (int w = 1; w <= f.nWavelengths; ++w) f.pRateConstantsOn[w] = v;
                     },
                     [](CFluorophore& f, int) { return &f.bFitRateConstants; }};
const Fittable kSteady{[](const CFluorophore& f, int) { return f.pInfTimeSteadyStateOn[1]; },
                       [](CFluorophore& f, int, float v) {
                         for (int w = 1; w <= f.nWavelengths; ++w) f.pInfTimeSteadyStateOn[w] = v;
                       },
                       [](CFluorophore& f, int) { return &f.bFitSteadyStateLevels; }};
// One item serves all resets: the reset index picks the column and the flag, and a write puts the
// same level into that column for every signal.
const Fittable kRecovery{[](const CFluorophore& f, int t) { return f.ppRecoveryLevels[1][t]; },
                         [](CFluorophore& f, int t, float v) {
                           for (int w = 1; w <= f.nWavelengths; ++w) f.ppRecoveryLevels[w][t] = v;
                         },
                         [](CFluorophore& f, int t) { return &f.pbFitRecoveryLevels[t]; }};
const Fittable kBurn[] = {
    FLO_BURN_ITEM(BurnRate, bFitBurnRate),
    FLO_BURN_ITEM(BurnCenterRadius, bFitBurnCenterRadius),
    FLO_BURN_ITEM(BurnZone, bFitBurnZone),
    FLO_BURN_ITEM(BurnAsym, bFitBurnAsym),
    FLO_BURN_ITEM(BurnCenterRadius2, bFitBurnCenterRadius2),
    FLO_BURN_ITEM(BurnZone2, bFitBurnZone2),
    FLO_BURN_ITEM(BurnRate2Fract, bFitBurnRate2Fract),
};
#undef FLO_BURN_ITEM

struct Entry {
  // Points into the constant tables above, so an entry stays valid after the list it came from is
  // gone.
  const Fittable* item;
  int reset;
};

// The fittable values in list order: rate, steady level, the recovery levels (only for a
// switching fluorophore with resets), the seven burn values.
std::vector<Entry> FittableEntries(const CFluorophore& f) {
  std::vector<Entry> e{{&kRate, 0}, {&kSteady, 0}};
  if (f.bSwitching && f.nResetTimes > 0 && f.pbFitRecoveryLevels)
    for (int t = 1; t <= f.nResetTimes; ++t) e.push_back({&kRecovery, t});
  for (const Fittable& b : kBurn) e.push_back({&b, 0});
  return e;
}

}  // namespace

CFluorophore::CFluorophore() { SetSize(1, 0); }

CFluorophore::~CFluorophore() {
  Release();
  SetInitialBurnSize(0);
}

// Leaves nResetTimes as it was, because the frees need the old count. The caller must set the new
// count afterwards.
void CFluorophore::ReleaseResets() {
  if (pResetTimes) free_vector(pResetTimes, 1, nResetTimes > 0 ? nResetTimes : 1);
  if (ppRecoveryLevels)
    free_matrix(ppRecoveryLevels, 1, nWavelengths > 0 ? nWavelengths : 1, 1,
                nResetTimes > 0 ? nResetTimes : 1);
  delete[] pbFitRecoveryLevels;
  pResetTimes = nullptr;
  ppRecoveryLevels = nullptr;
  pbFitRecoveryLevels = nullptr;
}

void CFluorophore::Release() {
  ReleaseResets();
  // SetSize allocates at least one element even for zero signals, so the upper bound is raised to
  // 1 here to match.
  const int nw = nWavelengths > 0 ? nWavelengths : 1;
  if (pSpecificSignalCoeffs) free_vector(pSpecificSignalCoeffs, 1, nw);
  if (pRateConstantsOn) free_vector(pRateConstantsOn, 1, nw);
  if (pInfTimeSteadyStateOn) free_vector(pInfTimeSteadyStateOn, 1, nw);
  pSpecificSignalCoeffs = pRateConstantsOn = pInfTimeSteadyStateOn = nullptr;
}

void CFluorophore::SetSize(int nwavelengths, int nresettimes) {
  // Must come before the counts change, since the release uses the old ones.
  Release();
  nWavelengths = nwavelengths > 0 ? nwavelengths : 0;
  nResetTimes = nresettimes > 0 ? nresettimes : 0;
  // With at least one element, reading index 1 as the fit table does stays within the array even
  // when nWavelengths is 0.
  const int nw = nWavelengths > 0 ? nWavelengths : 1;
  pSpecificSignalCoeffs = vector(1, nw);
  pRateConstantsOn = vector(1, nw);
  pInfTimeSteadyStateOn = vector(1, nw);
  for (int w = 1; w <= nw; ++w) {
    pSpecificSignalCoeffs[w] = 1.0f;
    pRateConstantsOn[w] = 0.0f;
    pInfTimeSteadyStateOn[w] = 1.0f;
  }
  if (nResetTimes > 0) {
    pResetTimes = vector(1, nResetTimes);
    ppRecoveryLevels = matrix(1, nw, 1, nResetTimes);
    // One element more than the resets because indexing starts at 1; the trailing brackets set
    // every flag to false.
    pbFitRecoveryLevels = new bool[nResetTimes + 1]();
    for (int t = 1; t <= nResetTimes; ++t) {
      pResetTimes[t] = 0;
      for (int w = 1; w <= nw; ++w) ppRecoveryLevels[w][t] = 1.0f;
    }
  }
}

// Earlier contents are dropped, not carried over, even for an unchanged size. A size of 0 or less
// leaves both pointers null, which is how the destructor frees them.
void CFluorophore::SetInitialBurnSize(int n) {
  if (pInitialBurnFact) free_dvector(pInitialBurnFact, 1, nInitialBurn > 0 ? nInitialBurn : 1);
  if (pInitialBurnRad) free_dvector(pInitialBurnRad, 1, nInitialBurn > 0 ? nInitialBurn : 1);
  pInitialBurnFact = pInitialBurnRad = nullptr;
  nInitialBurn = n > 0 ? n : 0;
  if (nInitialBurn > 0) {
    pInitialBurnFact = dvector(1, nInitialBurn);
    pInitialBurnRad = dvector(1, nInitialBurn);
    for (int i = 1; i <= nInitialBurn; ++i) pInitialBurnFact[i] = pInitialBurnRad[i] = 0;
  }
}

void CFluorophore::CopyFloTo(CFluorophore* t) const {
  if (!t || t == this) return;
  // Gives the target arrays of matching size first, so the loops below can write by index. Without
  // resets the reset arrays stay null and those loops do not run.
  t->SetSize(nWavelengths, nResetTimes);
  for (int w = 1; w <= nWavelengths; w++) {
    t->pSpecificSignalCoeffs[w] = pSpecificSignalCoeffs[w];
    t->pRateConstantsOn[w] = pRateConstantsOn[w];
    t->pInfTimeSteadyStateOn[w] = pInfTimeSteadyStateOn[w];
    for (int k = 1; k <= nResetTimes; k++) t->ppRecoveryLevels[w][k] = ppRecoveryLevels[w][k];
  }
  for (int k = 1; k <= nResetTimes; k++) {
    t->pResetTimes[k] = pResetTimes[k];
    t->pbFitRecoveryLevels[k] = pbFitRecoveryLevels[k];
  }
  t->bFitRateConstants = bFitRateConstants;
  t->bFitSteadyStateLevels = bFitSteadyStateLevels;
  t->bSwitching = bSwitching;
  t->bRecoveryAllSame = bRecoveryAllSame;
  t->AllSameFrom = AllSameFrom;
  t->AllSameTo = AllSameTo;
  t->bRecoveryExponential = bRecoveryExponential;
  t->bBurning = bBurning;
  t->bWithBurnReset = bWithBurnReset;
  t->BurnStartTime = BurnStartTime;
  t->BurnEndTime = BurnEndTime;
  t->BurnResetTime = BurnResetTime;
  t->BurnBeamWidth = BurnBeamWidth;
  t->BurnRate = BurnRate;
  t->bFitBurnRate = bFitBurnRate;
  t->BurnCenterRadius = BurnCenterRadius;
  t->bFitBurnCenterRadius = bFitBurnCenterRadius;
  t->BurnZone = BurnZone;
  t->bFitBurnZone = bFitBurnZone;
  t->BurnAsym = BurnAsym;
  t->bFitBurnAsym = bFitBurnAsym;
  t->BurnDepth = BurnDepth;
  t->BurnCenterRadius2 = BurnCenterRadius2;
  t->bFitBurnCenterRadius2 = bFitBurnCenterRadius2;
  t->BurnZone2 = BurnZone2;
  t->bFitBurnZone2 = bFitBurnZone2;
  t->BurnRate2Fract = BurnRate2Fract;
  t->bFitBurnRate2Fract = bFitBurnRate2Fract;
  t->bWithInitialBurn = bWithInitialBurn;
  // SetSize does not touch the initial burn arrays, so they are sized separately before being
  // filled.
  t->SetInitialBurnSize(nInitialBurn);
  for (int i = 1; i <= nInitialBurn; i++) {
    t->pInitialBurnFact[i] = pInitialBurnFact[i];
    t->pInitialBurnRad[i] = pInitialBurnRad[i];
  }
  t->nMAXSTATICFLOATPARAMS = nMAXSTATICFLOATPARAMS;
}

// Everything the Lamm solver reads from a fluorophore, the reset times and the beam width
// included (both change the solutions).
bool CFluorophore::AreLammSimParamsSameAs(const CFluorophore* o) const {
  if (!o) return false;
  // The counts are compared before the elements, here and for the resets and the initial burn
  // below, so that no loop reads past the other object's arrays.
  if (o->nWavelengths != nWavelengths) return false;
  for (int w = 1; w <= nWavelengths; ++w)
    if (o->pSpecificSignalCoeffs[w] != pSpecificSignalCoeffs[w] ||
        o->pRateConstantsOn[w] != pRateConstantsOn[w] ||
        o->pInfTimeSteadyStateOn[w] != pInfTimeSteadyStateOn[w])
      return false;
  if (o->nResetTimes != nResetTimes || o->bSwitching != bSwitching) return false;
  for (int t = 1; t <= nResetTimes; ++t) {
    if (o->pResetTimes[t] != pResetTimes[t]) return false;
    for (int w = 1; w <= nWavelengths; ++w)
      if (o->ppRecoveryLevels[w][t] != ppRecoveryLevels[w][t]) return false;
  }
  // Values are compared exactly, with no tolerance, so the smallest change counts as a difference.
  // Fit flags and tie settings are not compared.
  if (o->bBurning != bBurning || o->bWithBurnReset != bWithBurnReset ||
      o->BurnStartTime != BurnStartTime || o->BurnEndTime != BurnEndTime ||
      o->BurnResetTime != BurnResetTime || o->BurnBeamWidth != BurnBeamWidth ||
      o->BurnDepth != BurnDepth || o->BurnRate != BurnRate || o->BurnAsym != BurnAsym ||
      o->BurnCenterRadius != BurnCenterRadius || o->BurnZone != BurnZone ||
      o->BurnRate2Fract != BurnRate2Fract || o->BurnZone2 != BurnZone2 ||
      o->BurnCenterRadius2 != BurnCenterRadius2 || o->bWithInitialBurn != bWithInitialBurn ||
      o->nInitialBurn != nInitialBurn)
    return false;
  for (int i = 1; i <= nInitialBurn; ++i)
    if (o->pInitialBurnFact[i] != pInitialBurnFact[i] || o->pInitialBurnRad[i] != pInitialBurnRad[i])
      return false;
  return true;
}

void CFluorophore::StraightenOutRecoveryLevels() {
  // Without switching the recovery levels do not enter the signal, so they must not be floated.
  if (pbFitRecoveryLevels && !bSwitching)
    for (int t = 1; t <= nResetTimes; ++t) pbFitRecoveryLevels[t] = false;
  // Swapping comes before clamping. With 4 resets, a range from 5 to 2 becomes 2 to 5 and then 2
  // to 4. The result is stored back in the members.
  if (AllSameTo < AllSameFrom) {
    const int k = AllSameTo;
    AllSameTo = AllSameFrom;
    AllSameFrom = k;
  }
  if (AllSameTo > nResetTimes) AllSameTo = nResetTimes;
  if (AllSameFrom < 1) AllSameFrom = 1;
  if (bRecoveryAllSame && AllSameFrom < nResetTimes && ppRecoveryLevels) {
    // Starts one after AllSameFrom, whose own level stays free and leads the group. Ascending
    // order matters, as each level is built from the one before. In exponential mode level 1 is
    // the factor: from reset 1 with level 0.8 the next ones become 0.64 and 0.512. Otherwise they
    // all become 0.8.
    for (int t = AllSameFrom + 1; t <= AllSameTo; ++t) {
      if (pbFitRecoveryLevels) pbFitRecoveryLevels[t] = false;
      for (int w = 1; w <= nWavelengths; ++w)
        ppRecoveryLevels[w][t] = bRecoveryExponential
                                     ? ppRecoveryLevels[w][t - 1] * ppRecoveryLevels[w][1]
                                     : ppRecoveryLevels[w][t - 1];
    }
  }
}

// Not a pure query: the call also normalises the tie range, the tied levels and their flags.
int CFluorophore::CountAdjustableParameters() { return CreateListOfAdjustableParameters(0, nullptr); }

int CFluorophore::CreateListOfAdjustableParameters(int nmax, float* values) {
  StraightenOutRecoveryLevels();
  // For one signal the limit equals the longest possible list, for example 3 resets + 9 = 12. It
  // is checked against all fittable values, not just the floated ones, and only when a list is to
  // be filled.
  if (values && nmax < (nResetTimes + nMAXSTATICFLOATPARAMS) * nWavelengths) {
    ErrorMessage("too few places for the fluorophore parameters (a fault of the program)", 0);
    return 0;
  }
  int n = 0;
  for (const Entry& e : FittableEntries(*this))
    if (*e.item->flag(*this, e.reset)) {
      // Incremented before storing, so the first value lands in values[1] and n is also the count
      // returned.
      ++n;
      if (values) values[n] = e.item->get(*this, e.reset);
    }
  return n;
}

bool CFluorophore::ApplyListOfAdjustableParameters(const float* values, int n) {
  // Checked before anything is written, so a mismatch leaves the parameter values as they were,
  // apart from the tie normalisation done by the count.
  if (n != CountAdjustableParameters()) {
    ErrorMessage("the fluorophore parameters given do not match those floated (a fault of the program)", 0);
    return false;
  }
  int k = 0;
  // Takes values in the order CreateListOfAdjustableParameters wrote them. If only the rate and
  // BurnZone are floated, values[1] is the rate and values[2] is BurnZone.
  for (const Entry& e : FittableEntries(*this))
    if (*e.item->flag(*this, e.reset)) e.item->set(*this, e.reset, values[++k]);
  // Passes a newly set leading level on to the levels tied to it.
  StraightenOutRecoveryLevels();
  return true;
}

// Adds to the end of the vector without clearing it, so several fluorophores can be gathered in
// one list. A tied recovery level still has its entry, with flag 0.
void CFluorophore::AppendPotentialVariables(std::vector<int>& flags) {
  StraightenOutRecoveryLevels();
  for (const Entry& e : FittableEntries(*this)) flags.push_back(*e.item->flag(*this, e.reset) ? 1 : 0);
}

int CFluorophore::CountPotentialVariables() {
  StraightenOutRecoveryLevels();
  return static_cast<int>(FittableEntries(*this).size());
}

// Reads flags[1] up to flags[CountPotentialVariables()] with no length check; the caller must
// supply that many.
void CFluorophore::ApplyPotentialVariables(const int* flags) {
  int k = 0;
  for (const Entry& e : FittableEntries(*this)) *e.item->flag(*this, e.reset) = flags[++k] != 0;
  // Switches off again any flag just set on a tied recovery level.
  StraightenOutRecoveryLevels();
}

void CFluorophore::LoadResetTimes(int n, const float* times) {
  if (n <= 0 || !times || nWavelengths < 1) return;
  // With an unchanged count only the times are replaced, and recovery levels and their flags
  // survive. A different count starts again with levels of 1 and flags off.
  if (n != nResetTimes) {
    ReleaseResets();
    nResetTimes = n;
    pResetTimes = vector(1, n);
    ppRecoveryLevels = matrix(1, nWavelengths, 1, n);
    pbFitRecoveryLevels = new bool[n + 1]();
    for (int t = 1; t <= n; ++t)
      for (int w = 1; w <= nWavelengths; ++w) ppRecoveryLevels[w][t] = 1.0f;
  }
  for (int t = 1; t <= n; ++t) pResetTimes[t] = times[t];
}

void CFluorophore::ClearResetTimes() {
  ReleaseResets();
  nResetTimes = 0;
}

void CFluorophore::ExpandWavelengths(int n) {
  // Only ever grows: in this system every fluorophore keeps one signal.
  if (n < 2 || n <= nWavelengths) return;
  // New arrays are filled before the old ones are freed, because the existing signals are copied
  // across. Added signals get the same defaults as in SetSize.
  float* c = vector(1, n);
  float* k = vector(1, n);
  float* s = vector(1, n);
  for (int w = 1; w <= n; ++w) {
    const bool old = w <= nWavelengths;
    c[w] = old ? pSpecificSignalCoeffs[w] : 1.0f;
    k[w] = old ? pRateConstantsOn[w] : 0.0f;
    s[w] = old ? pInfTimeSteadyStateOn[w] : 1.0f;
  }
  float** levels = nullptr;
  if (nResetTimes > 0 && ppRecoveryLevels) {
    levels = matrix(1, n, 1, nResetTimes);
    for (int w = 1; w <= n; ++w)
      for (int t = 1; t <= nResetTimes; ++t)
        levels[w][t] = w <= nWavelengths ? ppRecoveryLevels[w][t] : 1.0f;
    free_matrix(ppRecoveryLevels, 1, nWavelengths, 1, nResetTimes);
  }
  const int nw = nWavelengths > 0 ? nWavelengths : 1;
  free_vector(pSpecificSignalCoeffs, 1, nw);
  free_vector(pRateConstantsOn, 1, nw);
  free_vector(pInfTimeSteadyStateOn, 1, nw);
  pSpecificSignalCoeffs = c;
  pRateConstantsOn = k;
  pInfTimeSteadyStateOn = s;
  if (levels) ppRecoveryLevels = levels;
  // Set last, since the copying and freeing above still need the old count.
  nWavelengths = n;
}

void CFluorophore::LoadRecoveryLevels(int w, int t, float level) {
  // An index below 1 is ignored silently, while one that is too large brings a message. Nothing is
  // stored in either case.
  if (w < 1 || t < 1) return;
  if (w > nWavelengths) {
    ErrorMessage("LoadRecoveryLevels error: wl index exceeding nWavelengths", 0);
    return;
  }
  if (t > nResetTimes || !ppRecoveryLevels) {
    ErrorMessage("LoadRecoveryLevels error: n index exceeding nResetTimes", 0);
    return;
  }
  ppRecoveryLevels[w][t] = level;
}

// Photophysics: after switching on (or after the last reset) the signal relaxes from its start
// level S towards the steady level I with the rate k_on (per hour).
void CFluorophore::ResetState(int w, double t, double* tau, double* start) const {
  *tau = t;
  *start = 1.0;
  if (!bSwitching) return;
  // Stops at the first reset not yet passed, so the times must be ascending. With resets at 100
  // and 200 s, t = 250 gives tau = 50 and the level of reset 2. At exactly t = 100 the first reset
  // does not count yet, so tau is 100 and the start level 1.
  for (int k = 1; k <= nResetTimes && t > pResetTimes[k]; k++) {
    *tau = t - pResetTimes[k];
    *start = ppRecoveryLevels[w][k];
  }
}

double CFluorophore::GetRelativeTemporalSignalLevel(int w, double t) const {
  if (w < 1 || w > nWavelengths) return 1.0;
  double tau, S;
  ResetState(w, t, &tau, &S);
  double I = pInfTimeSteadyStateOn[w];
  // The rate is per hour and tau in seconds, hence the 3600. The absolute value makes a negative
  // rate act as a decay too. With S = 1, I = 0.5, rate 1 and tau = 3600 the level is 0.5 + 0.5 ·
  // e^-1, about 0.68.
  double level = S * (I + (1.0 - I) * std::exp(-std::fabs(pRateConstantsOn[w]) * tau / 3600.0));
  return level < 0 ? 0 : level;
}

// The molecules sediment through an excitation that decreases with radius (∝ 5.8/r); the
// factor T averages exp(ω²s τ) over the decay time.
static double RefinedLevel(double S, double I, double kon, double tau, double T, double r) {
  // The radius scales the rate: at r = 5.8 the factor is 1, at r = 7.25 it is 0.8. A radius of 0
  // or less drops the factor, which avoids a division by zero.
  double ex = r > 0 ? -std::fabs(kon) * tau * T * (5.8 / r) / 3600.0
                    : -std::fabs(kon) * tau * T / 3600.0;
  double level = S * (I + (1.0 - I) * std::exp(ex));
  return level < 0 ? 0 : level;
}

bool CFluorophore::GetRelativeTemporalSignalLevelRefined(int w, double t, int nrads,
                                                         float* radiusvec, double* out,
                                                         double omomS) const {
  // On false the output is left untouched, so the caller must check the result before using it.
  if (nrads < 1 || !out || !radiusvec) return false;
  if (w < 1 || w > nWavelengths) return false;
  double tau, S;
  ResetState(w, t, &tau, &S);
  double x = omomS * tau;
  // The mean of exp over 0 to x, for example about 1.052 for x = 0.1. It tends to 1 as x goes to
  // 0, where the formula itself would be 0/0. It does not depend on radius, so it is computed once
  // before the loop.
  double T = x > 0 ? (std::exp(x) - 1.0) / x : 1.0;
  for (int i = 1; i <= nrads; i++)
    out[i] = RefinedLevel(S, pInfTimeSteadyStateOn[w], pRateConstantsOn[w], tau, T, radiusvec[i]);
  return true;
}

double CFluorophore::GetRelativeTemporalSignalLevelRefined(int w, double t, double radius,
                                                           double omomS) const {
  // An index out of range yields 1, which leaves a signal unchanged when used as a factor, where
  // the array form returns false.
  if (w < 1 || w > nWavelengths) return 1.0;
  double tau, S;
  ResetState(w, t, &tau, &S);
  double x = omomS * tau;
  double T = x > 0 ? (std::exp(x) - 1.0) / x : 1.0;
  return RefinedLevel(S, pInfTimeSteadyStateOn[w], pRateConstantsOn[w], tau, T, radius);
}

