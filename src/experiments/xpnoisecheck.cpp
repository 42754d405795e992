// The noise check of the active experiments after a fit or a covariance estimate.
#include "experiments/xpnoisecheck.h"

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

namespace {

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
    return Name(c) + Format(": reduced chi-square %.3g with noise %.4g (rmsd %.4g), and %.0f %% of its misfit "
                            "follows a smooth curve along its data: ",
                            c.redchisq, c.noise, c.rmsd, 100.0 * c.smoothshare) +
           kMisfitEnding;
  }
  if (c.noise <= 0) {
    return Name(c) + Format(": no noise set, its residuals (rmsd %.4g) are weighted 1 against the other "
                            "experiments; set its noise in the experiment's dialog",
                            c.rmsd);
  }
  // A default noise that the residuals confirm is only noted in the result text; one that
  // differs from them by more than NOISEDEFAULTFACTOR changes the errors and is reported.
  if (c.assumed && c.npoints > 0 &&
      (c.rmsd > NOISEDEFAULTFACTOR * c.noise || c.rmsd * NOISEDEFAULTFACTOR < c.noise))
    w = Name(c) + Format(": weighted by the default noise %.4g of its type, never set", c.noise);
  if (c.npoints > 0 && (c.redchisq > NOISECHISQFACTOR || c.redchisq < 1.0 / NOISECHISQFACTOR)) {
    w += w.empty() ? Name(c) + ":" : ";";
    w += Format(" reduced chi-square %.3g with noise %.4g (rmsd %.4g): its weight and the error estimates are "
                "off by a factor %.3g",
                c.redchisq, c.noise, c.rmsd, std::sqrt(c.redchisq) >= 1 ? std::sqrt(c.redchisq)
                                                                       : 1.0 / std::sqrt(c.redchisq));
    if (c.undecided) w += " (or the fit misses the data: its points are too few to tell)";
    if (c.correlated) w += " (its noise is correlated between neighbouring points)";
  }
  if (!w.empty()) w += Format("; the noise of its residuals is about %.4g", c.rmsd);
  return w;
}

std::string TypeName(int type) {
  std::string t = XpTypeName(type);
  return t.empty() || t[0] != ' ' ? t : t.substr(1);
}

}  // namespace

std::vector<NoiseCheck> CheckExperimentNoise() {
  std::vector<NoiseCheck> out;
  if (!ppAllExperiments) return out;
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
    c.redchisq = c.noise > 0 && c.npoints > 0 ? (c.rmsd / c.noise) * (c.rmsd / c.noise) : 0.0;
    // A reduced chi-square far above 1 is a noise set too small or a fit that misses the data:
    // the residuals along the data tell which. (Far below 1 no fit is to blame.)
    if (c.redchisq > NOISECHISQFACTOR) {
      const SerialResidualTest t = TestSerialResiduals(e->ResidualCurves());
      c.smoothshare = t.lag1;
      c.serialz = t.z;
      c.systematic = t.systematic;
      c.correlated = t.correlated;
      c.undecided = !t.decidable;
    }
    c.warning = Warning(c);
    out.push_back(c);
  }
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
