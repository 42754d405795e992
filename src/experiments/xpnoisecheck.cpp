// The noise check of the active experiments after a fit or a covariance estimate.
#include "experiments/xpnoisecheck.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "experiments/xpcollection.h"
#include "experiments/xpfile.h"
#include "experiments/xperimnt.h"
#include "kit/serialresiduals.h"

const double NOISECHISQFACTOR = 4.0;
const double NOISEDEFAULTFACTOR = 1.5;
const char* const kMisfitEnding = "systematic residuals: a false minimum, the wrong model, or correlated noise";
// The chi-square (in units of the noise the experiment is weighted by) that the smooth part of
// its residuals must carry to be named a misfit: three standard deviations of one degree of
// freedom. Far smaller, it is no misfit the noise leaves visible (an exact fit of noise-free
// data, whose residuals are the roundings of the table and the model).
const double kMisfitUnits = 9.0;

namespace {

// The words that end the warning of an experiment weighted by the default noise of its type,
// never set, whose residuals lie above it.
const char* const kNeverSetMisfit =
    "; residuals above the noise are a false minimum (start the fit again from other values) or a noise that is "
    "not the instrument's: set the instrument's noise to tell them apart";

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

std::string Name(const NoiseCheck& c) { return Format("xp #%d (%s)", c.number, c.type.c_str()); }

std::string Warning(const NoiseCheck& c) {
  std::string w;
  if (c.systematic) {
    // Its residuals are mostly a smooth curve, not noise: neither its rmsd nor its reduced
    // chi-square says anything about the noise.
    const std::string where = c.scan > 0 ? Format("its scan %d", c.scan) : std::string("its data");
    return Name(c) + Format(": reduced chi-square %.3g with noise %.4g (rmsd %.4g), and %.0f %% of the residuals' "
                            "variance follows a smooth curve along %s: ",
                            c.redchisq, c.noise, c.rmsd, 100.0 * c.smoothshare, where.c_str()) +
           kMisfitEnding;
  }
  if (c.noise <= 0) {
    return Name(c) + Format(": no noise set, its residuals (rmsd %.4g) are weighted 1 against the other "
                            "experiments; set its noise in the experiment's dialog",
                            c.rmsd);
  }
  // A default noise that the residuals confirm is only noted in the result text; one that
  // differs from them by more than NOISEDEFAULTFACTOR changes the errors and is reported, and so
  // is one whose chi-square lies beyond what that noise explains.
  if (c.assumed && c.npoints > 0 &&
      (c.rmsd > NOISEDEFAULTFACTOR * c.noise || c.rmsd * NOISEDEFAULTFACTOR < c.noise || c.excess))
    w = Name(c) + Format(": weighted by the default noise %.4g of its type, never set", c.noise);
  if (c.excess) {
    w += w.empty() ? Name(c) + ":" : ";";
    w += Format(" reduced chi-square %.3g with noise %.4g (rmsd %.4g), %.1f standard deviations above what that noise "
                "explains: a false minimum (start the fit again from other values), or a noise set too low by a "
                "factor %.3g",
                c.redchisq, c.noise, c.rmsd, c.excessz, std::sqrt(c.redchisq));
  }
  if (c.npoints > 0 && (c.redchisq > NOISECHISQFACTOR || c.redchisq < 1.0 / NOISECHISQFACTOR)) {
    w += w.empty() ? Name(c) + ":" : ";";
    w += Format(" reduced chi-square %.3g with noise %.4g (rmsd %.4g): its weight and the error estimates are "
                "off by a factor %.3g",
                c.redchisq, c.noise, c.rmsd, std::sqrt(c.redchisq) >= 1 ? std::sqrt(c.redchisq)
                                                                       : 1.0 / std::sqrt(c.redchisq));
    if (c.undecided) w += " (or the fit misses the data: its points are too few to tell)";
  }
  if (!w.empty()) w += Format("; the noise of its residuals is about %.4g", c.rmsd);
  // At a noise never set, residuals above it may be a misfit as well as a noise that is not the
  // instrument's; the scatter of the residuals cannot tell them apart, the instrument's noise can.
  if (!w.empty() && c.assumed && c.rmsd > c.noise)
    w += c.excess ? "; set the instrument's noise to tell a false minimum from a wrong noise" : kNeverSetMisfit;
  return w;
}

std::string TypeName(int type) {
  std::string t = XpTypeName(type);
  return t.empty() || t[0] != ' ' ? t : t.substr(1);
}

}  // namespace

void JudgeExperimentNoise(std::vector<NoiseCheck>& checks, const std::vector<ExperimentResiduals>& curves) {
  // Each experiment's residuals are tested pooled, and scan by scan where it has several (a
  // misfit confined to one cell or scan is diluted in the pool): every such test that can alarm
  // counts towards the family whose false-alarm rate on white noise is kSerialFalseAlarm.
  std::vector<int> pairs;
  for (const ExperimentResiduals& mine : curves) {
    pairs.push_back(SerialPairs(mine));
    for (size_t s = 0; s < mine.size() && mine.size() > 1; ++s) pairs.push_back(SerialPairs({mine[s]}));
  }
  const double alarm = SerialFamilyAlarmZ(pairs);
  // The chi-square excess is one test per experiment weighted by a noise, a family of its own.
  int weighted = 0;
  for (const NoiseCheck& c : checks) weighted += c.noise > 0 && c.npoints > 1;
  const double excessAlarm = SerialAlarmZ(weighted);
  for (size_t k = 0; k < checks.size() && k < curves.size(); ++k) {
    NoiseCheck& c = checks[k];
    c.redchisq = c.noise > 0 && c.npoints > 0 ? (c.rmsd / c.noise) * (c.rmsd / c.noise) : 0.0;
    // Whatever the reduced chi-square, the residuals along the data tell a fit that misses them
    // from noise; a reduced chi-square far from 1 is then the fit's, not the noise's.
    const ExperimentResiduals& mine = curves[k];
    // The chi-square the smooth part of residual curves cs carries (test t of them).
    auto visible = [&](const SerialResidualTest& t, const ExperimentResiduals& cs) {
      if (c.noise <= 0) return true;
      double ss = 0.0;
      for (const auto& curve : cs)
        for (const ResidualPoint& p : curve)
          if (std::isfinite(p.r) && std::isfinite(p.w) && p.w > 0.0) ss += p.r * p.r * p.w;
      return t.lag1 * ss / (c.noise * c.noise) >= kMisfitUnits;
    };
    const SerialResidualTest t = TestSerialResiduals(mine, alarm);
    c.smoothshare = t.lag1;
    c.serialz = t.z;
    c.systematic = t.systematic && visible(t, mine);
    c.undecided = !t.decidable;
    for (size_t s = 0; s < mine.size() && mine.size() > 1 && !c.systematic; ++s) {
      const SerialResidualTest one = TestSerialResiduals({mine[s]}, alarm);
      if (!one.systematic || !visible(one, {mine[s]})) continue;
      c.systematic = true;
      c.scan = static_cast<int>(s) + 1;
      c.smoothshare = one.lag1;
      c.serialz = one.z;
    }
    if (c.noise > 0 && c.npoints > 1) {
      c.excessz = ChiSquareExcessZ(c.redchisq, c.npoints);
      c.excess = !c.systematic && c.redchisq <= NOISECHISQFACTOR && c.excessz > excessAlarm;
    }
    c.warning = Warning(c);
  }
}

std::vector<NoiseCheck> CheckExperimentNoise() {
  std::vector<NoiseCheck> out;
  if (!ppAllExperiments) return out;
  std::vector<ExperimentResiduals> curves;
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive || e->bNoModelFit) continue;
    NoiseCheck c;
    c.slot = x;
    c.number = e->iExperimentNumber;
    c.type = TypeName(e->ExperimentType);
    c.noise = e->ExperimentalNoise;
    c.assumed = e->bNoiseIsDefault;
    c.npoints = e->nlocres;
    c.rmsd = e->nlocres > 0 ? e->locrmsd : 0.0;
    out.push_back(c);
    curves.push_back(e->ResidualCurves());
  }
  JudgeExperimentNoise(out, curves);
  return out;
}

std::string NoiseWarningText(const std::vector<NoiseCheck>& checks) {
  std::string t;
  for (const NoiseCheck& c : checks)
    if (!c.warning.empty() && !c.systematic) t += c.warning + "\n";
  return t;
}

std::string MisfitWarningText(const std::vector<NoiseCheck>& checks) {
  std::string t;
  for (const NoiseCheck& c : checks)
    if (c.systematic) t += c.warning + "\n";
  return t;
}

std::string NoiseAssumedText(const std::vector<NoiseCheck>& checks) {
  std::string t;
  for (const NoiseCheck& c : checks) {
    t += Name(c);
    if (c.noise > 0)
      t += Format(": noise %.4g%s, rmsd %.4g over %d points, reduced chi-square %.4g\n", c.noise,
                  c.assumed ? " (default of its type, never set)" : "", c.rmsd, c.npoints, c.redchisq);
    else
      t += Format(": no noise set (weight 1), rmsd %.4g over %d points\n", c.rmsd, c.npoints);
  }
  return t;
}
