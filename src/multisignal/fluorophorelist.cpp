// The whole fluorophore model as one flat list of named values, as the parameter files of the
// fluorescence mode keep it after the distribution values: the set's head, then every
// fluorophore (active or not) with its photophysics, resets and burn section.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "multisignal/fluorophore.h"

namespace {

// Collects values and, when asked, their names.
class ListWriter {
 public:
  // Names are formatted only when asked for, so a size query does not build the strings. When they
  // are kept, text_ and values_ grow together and names()[e] belongs to values()[e].
  explicit ListWriter(bool names) : names_(names) {}
  template <typename... A>
  void Add(double v, const char* fmt, A... a) {
    values_.push_back(static_cast<float>(v));
    if (!names_) return;
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, a...);
    text_.emplace_back(buf);
  }
  // The set-wide flags pass f as 0 with a name that has no %d in it; printf formatting ignores
  // surplus arguments.
  void Flag(bool b, const char* fmt, int f) { Add(b ? 1.0 : 0.0, fmt, f); }
  const std::vector<float>& values() const { return values_; }
  const std::vector<std::string>& names() const { return text_; }

 private:
  bool names_;
  std::vector<float> values_;
  std::vector<std::string> text_;
};

// The order of these calls is the list format: RestoreFrom reads by position alone, so a value
// added, dropped or moved here needs the same change there. Each count goes out ahead of the
// values it governs, which tells the reader how many to take. With one fluorophore of one signal,
// no resets and no initial burn points the list has 45 values: 10 for the set, 12 up to
// bRecoveryExponential and 23 for the burn section.
void WriteModel(const CAllFluorophores& s, ListWriter& w) {
  w.Add(s.nFLO, "nFLO");
  for (int f = 1; f <= s.nFLO; ++f) w.Flag(s.IsActive[f], "IsActive[%d]", f);
  w.Add(s.nresettimes, "nresettimes");
  for (int t = 1; t <= s.nresettimes; ++t) w.Add(s.pResetTimes[t], "pResetTimes[%d]", t);
  w.Flag(s.bFitLaserPowerTimeDrift, "bFitLaserPowerTimeDrift", 0);
  w.Add(s.LaserPowerTimeDrift, "LaserPowerTimeDrift");
  w.Flag(s.bFitRadialSigMagDrift, "bFitRadialSigMagDrift", 0);
  w.Add(s.RadialSigMagDrift, "RadialSigMagDrift");
  w.Flag(s.bFitLaserConeDiameter, "bFitLaserConeDiameter", 0);
  w.Add(s.LaserConeDiameter, "LaserConeDiameter");
  w.Add(s.ConvolutionRadius, "ConvolutionRadius");
  for (int f = 1; f <= s.nFLO; ++f) {
    const CFluorophore& F = s.pFLO[f];
    const int nW = F.nWavelengths, nR = F.nResetTimes;
    w.Add(nW, "pFLO[%d].nWavelengths", f);
    for (int k = 1; k <= nW; ++k) w.Add(F.pSpecificSignalCoeffs[k], "pFLO[%d].pSpecificSignalCoeffs[%d]", f, k);
    for (int k = 1; k <= nW; ++k) w.Add(F.pRateConstantsOn[k], "pFLO[%d].pRateConstantsOn[%d]", f, k);
    w.Flag(F.bFitRateConstants, "pFLO[%d].bFitRateConstants", f);
    for (int k = 1; k <= nW; ++k) w.Add(F.pInfTimeSteadyStateOn[k], "pFLO[%d].pInfTimeSteadyStateOn[%d]", f, k);
    w.Flag(F.bFitSteadyStateLevels, "pFLO[%d].bFitSteadyStateLevels", f);
    w.Flag(F.bSwitching, "pFLO[%d].bSwitching", f);
    w.Add(nR, "pFLO[%d].nResetTimes", f);
    for (int t = 1; t <= nR; ++t) w.Add(F.pResetTimes[t], "pFLO[%d].pResetTimes[%d]", f, t);
    // The reset runs in the outer loop although it is the second index: with two signals and two
    // resets the order is [1][1], [2][1], [1][2], [2][2].
    for (int t = 1; t <= nR; ++t)
      for (int k = 1; k <= nW; ++k)
        w.Add(F.ppRecoveryLevels[k][t], "pFLO[%d].ppRecoveryLevels[%d][%d]", f, k, t);
    for (int t = 1; t <= nR; ++t) w.Add(F.pbFitRecoveryLevels[t] ? 1 : 0, "pFLO[%d].pbFitRecoveryLevels[%d]", f, t);
    w.Flag(F.bRecoveryAllSame, "pFLO[%d].bRecoveryAllSame", f);
    w.Add(F.AllSameFrom, "pFLO[%d].AllSameFrom", f);
    w.Add(F.AllSameTo, "pFLO[%d].AllSameTo", f);
    w.Flag(F.bRecoveryExponential, "pFLO[%d].bRecoveryExponential", f);
    // The burn section starts here. RestoreFrom recognises it by BurnCenterRadius being its tenth
    // value, so nothing may be inserted or removed ahead of that one.
    w.Flag(F.bBurning, "pFLO[%d].bBurning", f);
    w.Flag(F.bWithBurnReset, "pFLO[%d].bWithBurnReset", f);
    w.Add(F.BurnStartTime, "pFLO[%d].BurnStartTime", f);
    w.Add(F.BurnEndTime, "pFLO[%d].BurnEndTime", f);
    w.Add(F.BurnResetTime, "pFLO[%d].BurnResetTime", f);
    w.Add(F.BurnBeamWidth, "pFLO[%d].BurnBeamWidth", f);
    w.Add(F.BurnDepth, "pFLO[%d].BurnDepth", f);
    w.Add(F.BurnRate, "pFLO[%d].BurnRate", f);
    w.Flag(F.bFitBurnRate, "pFLO[%d].bFitBurnRate", f);
    w.Add(F.BurnCenterRadius, "pFLO[%d].BurnCenterRadius", f);
    w.Flag(F.bFitBurnCenterRadius, "pFLO[%d].bFitBurnCenterRadius", f);
    w.Add(F.BurnZone, "pFLO[%d].BurnZone", f);
    w.Flag(F.bFitBurnZone, "pFLO[%d].bFitBurnZone", f);
    w.Flag(F.bWithInitialBurn, "pFLO[%d].bWithInitialBurn", f);
    w.Add(F.nInitialBurn, "pFLO[%d].nInitialBurn", f);
    for (int i = 1; i <= F.nInitialBurn; ++i) {
      w.Add(F.pInitialBurnFact[i], "pFLO[%d].pInitialBurnFact[%d]", f, i);
      w.Add(F.pInitialBurnRad[i], "pFLO[%d].pInitialBurnRad[%d]", f, i);
    }
    w.Add(F.BurnAsym, "pFLO[%d].BurnAsym", f);
    w.Flag(F.bFitBurnAsym, "pFLO[%d].bFitBurnAsym", f);
    w.Add(F.BurnCenterRadius2, "pFLO[%d].BurnCenterRadius2", f);
    w.Flag(F.bFitBurnCenterRadius2, "pFLO[%d].bFitBurnCenterRadius2", f);
    w.Add(F.BurnZone2, "pFLO[%d].BurnZone2", f);
    w.Flag(F.bFitBurnZone2, "pFLO[%d].bFitBurnZone2", f);
    w.Add(F.BurnRate2Fract, "pFLO[%d].BurnRate2Fract", f);
    w.Flag(F.bFitBurnRate2Fract, "pFLO[%d].bFitBurnRate2Fract", f);
  }
}

// Reads a list front to back; every read is checked against the list's end.
class ListReader {
 public:
  static constexpr int kMaxIndex = 1000000;
  // The list is 1-based and stays the caller's; n is the index of the last value that may be read.
  ListReader(const float* list, int n) : list_(list), n_(n) {}
  bool Value(float& v) {
    // Nothing sets ok_ back to true, so a caller may make many reads and test ok() once after
    // them. Past the end pos_ stays put and Next gives 0.
    if (pos_ + 1 > n_) return ok_ = false;
    v = list_[++pos_];
    return true;
  }
  float Next() {
    float v = 0;
    Value(v);
    return v;
  }
  double NextD() { return Next(); }
  // Only a value within 1e-6 of 1 counts as set; 0, 2 or a NaN reads as false.
  bool Flag() { return std::fabs(Next() - 1.0f) <= 1e-6f; }
  // A count in [0, max]; false (and the read fails) otherwise.
  bool Count(int& c, int max) {
    const float v = Next();
    // The negated comparison also turns away a NaN, and the range is tested before the cast, which
    // is undefined for a float outside the int range. A fraction is cut off: 2.9 gives 2.
    if (!ok_ || !(v >= 0) || v > static_cast<float>(max)) return ok_ = false;
    c = static_cast<int>(v);
    return true;
  }
  // A reset number (the tie range): a whole number the model's indices can take; anything
  // beyond (or not finite) fails the read.
  int Index() {
    const float v = Next();
    if (!ok_ || !(std::fabs(v) <= static_cast<float>(kMaxIndex))) {
      ok_ = false;
      return 0;
    }
    return static_cast<int>(v);
  }
  void Skip(int n) {
    for (int i = 0; i < n && ok_; ++i) Next();
  }
  // Looks ahead without moving pos_ or failing the read; beyond the end it gives 0.
  float Peek(int ahead) const { return pos_ + ahead <= n_ ? list_[pos_ + ahead] : 0.0f; }
  bool ok() const { return ok_; }
  int pos() const { return pos_; }

 private:
  const float* list_;
  int n_;
  int pos_ = 0;
  bool ok_ = true;
};

constexpr int kMaxCount = 1000;  // resets, signals and profile points per fluorophore

}  // namespace

float* CAllFluorophores::CreateListofTotalNumberOfParametersToBeSaved(int* count, char** names,
                                                                       int nnames, int namelength) {
  // Stored as the model is used: the tie range already normalised.
  StraightenOutRecoveryLevels();
  // With *count at zero or less the caller only learns the size and then calls again with it, so
  // names are collected on that second call alone.
  ListWriter w(names != nullptr && *count > 0);
  WriteModel(*this, w);
  const int n = static_cast<int>(w.values().size());
  if (*count <= 0) {
    *count = n;
    return nullptr;
  }
  // The caller owns this vector, allocated with bounds 1 to *count. A *count above the model's
  // size leaves zeros at the end, a smaller one cuts the list short.
  float* v = vector(1, *count);
  for (int e = 1; e <= *count; ++e) v[e] = e <= n ? w.values()[e - 1] : 0.0f;
  if (names && namelength > 0)
    for (int e = 1; e <= nnames && e <= n && e <= *count; ++e)
      std::snprintf(names[e], namelength, "%s", w.names()[e - 1].c_str());
  return v;
}

bool CAllFluorophores::RestoreListofTotalNumberOfParametersToBeSaved(const float* list, int nlist,
                                                                     int nfound) {
  // A trial on a copy first: a damaged list leaves the model as it was.
  CAllFluorophores trial;
  // The trial starts from the model's own fluorophores and resets, because RestoreFrom keeps what
  // the list does not supply and works out its expected length from the fluorophores' signal,
  // reset and burn point counts.
  trial.Allocate(nFLO);
  for (int f = 1; f <= nFLO; ++f) {
    pFLO[f].CopyFloTo(&trial.pFLO[f]);
    trial.IsActive[f] = IsActive[f];
  }
  trial.SetResetTimes(nresettimes, pResetTimes);
  if (!list || nlist < 1 || !trial.RestoreFrom(list, nlist, nfound)) {
    ErrorMessage("the fluorophore list of the parameter file is damaged (a count out of range or the list shorter than its counts): fluorophores not read", 0);
    return false;
  }
  // The same reading on the model itself, once it has gone through on the copy.
  return RestoreFrom(list, nlist, nfound);
}

// Reads in the order of WriteModel. A false return can leave this object half overwritten, which
// is why the restore above runs it on a copy first.
bool CAllFluorophores::RestoreFrom(const float* list, int nlist, int nfound) {
  ListReader r(list, nlist);
  int n = 0;
  if (!r.Count(n, kMaxFluorophores) || n < 1) return false;
  if (n != nFLO) Allocate(n);
  for (int f = 1; f <= nFLO; ++f) IsActive[f] = r.Flag();
  int nres = 0;
  if (!r.Count(nres, kMaxCount)) return false;
  std::vector<float> times(nres + 1, 0.0f);
  for (int t = 1; t <= nres; ++t) times[t] = r.Next();
  // Comes before the fluorophores are read: the set hands the times on to each of them, and the
  // recovery levels below are kept only up to F.nResetTimes.
  SetResetTimes(nres, times.data());
  bFitLaserPowerTimeDrift = r.Flag();
  LaserPowerTimeDrift = r.Next();
  bFitRadialSigMagDrift = r.Flag();
  RadialSigMagDrift = r.Next();
  bFitLaserConeDiameter = r.Flag();
  LaserConeDiameter = r.Next();
  ConvolutionRadius = r.Next();
  // The model's own count once its reset times are the file's.
  int needed = 0;
  // A size query on the partly restored model. It gives the length of a list with burn sections,
  // against which nfound is compared below.
  CreateListofTotalNumberOfParametersToBeSaved(&needed, nullptr, 0, 0);
  for (int f = 1; f <= nFLO; ++f) {
    CFluorophore& F = pFLO[f];
    // The stored signal count is taken as one: signal 1's values are kept, the others skipped.
    int nW = 0;
    if (!r.Count(nW, 3)) return false;
    auto perSignal = [&](float* dst) {
      for (int k = 1; k <= nW; ++k) {
        // Read before the test, so that a dropped value is still stepped over: with nW = 3 and
        // F.nWavelengths = 1, dst[1] is set and two values are passed by.
        const float v = r.Next();
        if (k <= F.nWavelengths) dst[k] = v;
      }
    };
    perSignal(F.pSpecificSignalCoeffs);
    perSignal(F.pRateConstantsOn);
    F.bFitRateConstants = r.Flag();
    perSignal(F.pInfTimeSteadyStateOn);
    F.bFitSteadyStateLevels = r.Flag();
    F.bSwitching = r.Flag();
    // The fluorophore's own reset times are the common ones.
    int nR = 0;
    if (!r.Count(nR, kMaxCount)) return false;
    r.Skip(nR);
    for (int t = 1; t <= nR; ++t)
      for (int k = 1; k <= nW; ++k) {
        const float v = r.Next();
        if (t <= F.nResetTimes && k <= F.nWavelengths) F.ppRecoveryLevels[k][t] = v;
      }
    for (int t = 1; t <= nR; ++t) {
      const bool b = r.Flag();
      if (t <= F.nResetTimes) F.pbFitRecoveryLevels[t] = b;
    }
    F.bRecoveryAllSame = r.Flag();
    F.AllSameFrom = r.Index();
    F.AllSameTo = r.Index();
    // Stops before the look ahead: after a failed read the position no longer tells where a burn
    // section would begin.
    if (!r.ok()) return false;
    F.bRecoveryExponential = r.Flag();
    // The last value read is bRecoveryExponential, so ten ahead is where BurnCenterRadius lies in
    // a list with burn values. A number between 5 and 8 there, such as the default 6.5, together
    // with enough values found, is taken as the sign of a burn section.
    const float centre = r.Peek(10);
    if (nfound >= needed && centre > 5.0f && centre < 8.0f) {
      F.bBurning = r.Flag();
      F.bWithBurnReset = r.Flag();
      F.BurnStartTime = r.NextD();
      F.BurnEndTime = r.NextD();
      F.BurnResetTime = r.NextD();
      F.BurnBeamWidth = r.NextD();
      F.BurnDepth = r.NextD();
      F.BurnRate = r.NextD();
      F.bFitBurnRate = r.Flag();
      F.BurnCenterRadius = r.NextD();
      F.bFitBurnCenterRadius = r.Flag();
      F.BurnZone = r.NextD();
      F.bFitBurnZone = r.Flag();
      F.bWithInitialBurn = r.Flag();
      int nIB = 0;
      if (!r.Count(nIB, kMaxCount)) return false;
      if (nIB > 0) {
        // Sized before the loop, which fills both arrays up to index nIB.
        F.SetInitialBurnSize(nIB);
        for (int i = 1; i <= nIB; ++i) {
          F.pInitialBurnFact[i] = r.NextD();
          F.pInitialBurnRad[i] = r.NextD();
        }
      }
      F.BurnAsym = r.NextD();
      F.bFitBurnAsym = r.Flag();
      F.BurnCenterRadius2 = r.NextD();
      F.bFitBurnCenterRadius2 = r.Flag();
      F.BurnZone2 = r.NextD();
      F.bFitBurnZone2 = r.Flag();
      F.BurnRate2Fract = r.NextD();
      F.bFitBurnRate2Fract = r.Flag();
      if (!F.bBurning) {
        // A fluorophore that never burned may carry zeros: the working defaults.
        auto dflt = [](double& v, double d) {
          if (v == 0) v = d;
        };
        dflt(F.BurnResetTime, -1);
        dflt(F.BurnBeamWidth, 0.01);
        dflt(F.BurnDepth, 0.4);
        dflt(F.BurnCenterRadius, 6.5);
        dflt(F.BurnZone, 0.1);
        dflt(F.BurnAsym, 0.1);
        dflt(F.BurnCenterRadius2, 6.5);
        dflt(F.BurnZone2, 0.3);
      }
    } else {
      // A list written before the burn parameters existed: the next fluorophore follows.
      F.bBurning = false;
    }
  }
  // One test is enough for the reads since the last check, because a failure sticks.
  if (!r.ok()) return false;
  StraightenOutRecoveryLevels();
  // The model must fit the list it is written into again (a file of it would not read back).
  int total = 0;
  CreateListofTotalNumberOfParametersToBeSaved(&total, nullptr, 0, 0);
  return total <= kListCapacity;
}
