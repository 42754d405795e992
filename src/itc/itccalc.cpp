#include "itc/itccalc.h"

// Two volume schemes for the cell during a titration. Unmixed neck: the cell keeps volume V and
// each injection displaces liquid that left the stirred volume unreacted; every state follows
// from the cumulative injected volume U with a = U/(2V). Growing volume: the injected liquid
// adds to the current volume W.
void ITCCalculateConcentrations(bool bunmixedneck, float cellvol, float inicellconc,
                                float syringeconc, float* injvolumes, int ninj,
                                double* usecellconcs, double* useinjconcs) {
  const double V = cellvol, c0 = inicellconc, S = syringeconc;
  usecellconcs[1] = c0;
  useinjconcs[1] = 0.0;
  if (V <= 0.0) {  // no cell volume: nothing is diluted
    for (int i = 1; i <= ninj; ++i) {
      usecellconcs[i + 1] = c0;
      useinjconcs[i + 1] = 0.0;
    }
    return;
  }
  if (bunmixedneck) {
    double U = 0.0, T = 0.0;  // added volume, undiluted titrant
    for (int i = 1; i <= ninj; ++i) {
      const double v = injvolumes[i];
      U += v;
      const double a = U / (2.0 * V);
      usecellconcs[i + 1] = c0 * (1.0 - a) / (1.0 + a);
      T += S * v / V;
      useinjconcs[i + 1] = T / (1.0 + a);
    }
    return;
  }
  double W = V;
  for (int i = 1; i <= ninj; ++i) {
    const double v = injvolumes[i];
    usecellconcs[i + 1] = usecellconcs[i] * (1.0 - v / W);
    useinjconcs[i + 1] = (useinjconcs[i] * W + S * v) / (W + v);
    W += v;
  }
}
