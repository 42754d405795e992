#include "evaluation/sedeqnonideal.h"

#include <cmath>

#include "platform/ui/ui.h"

void SedEqNonidealTwoStepHomoAssoc(double* rgrid, double* cdata, int nrgrid, double refradius,
                                   [[maybe_unused]] double meniscus, double bottom, double caref,
                                   double* ccomplex1ref, double* ccomplex2ref,
                                   double NonIdealM1B, double Ka1, double Ka2, double eqsigma,
                                   double buoyMa, double stoichiometrie1,
                                   double stoichiometrie2) {
  double c1ref = caref > 0.0 ? Ka1 * std::pow(caref, stoichiometrie1) : 0.0;
  double c2ref = caref > 0.0 ? Ka2 * std::pow(caref, stoichiometrie2) : 0.0;
  if (ccomplex1ref) *ccomplex1ref = c1ref;
  if (ccomplex2ref) *ccomplex2ref = c2ref;
  if (nrgrid < 1) return;
  auto ideal = [&](double x) {
    return caref * std::exp(x) + c1ref * std::exp(stoichiometrie1 * x) +
           c2ref * std::exp(stoichiometrie2 * x);
  };
  auto exponent = [&](double r) { return buoyMa * eqsigma * (r * r - refradius * refradius); };
  double limit = 1e-6 * ideal(exponent(bottom));
  double c = ideal(exponent(rgrid[1]));
  bool warned = false;
  for (int i = 1; i <= nrgrid; ++i) {
    double x0 = exponent(rgrid[i]);
    bool converged = false;
    for (int step = 0; step < 200; ++step) {
      double next = 0.5 * (c + ideal(x0 - 2.0 * NonIdealM1B * c));
      bool close = std::fabs(next - c) <= limit;
      c = next;
      if (close) {
        converged = true;
        break;
      }
    }
    if (!converged && !warned) {
      plat::MessageBox("eq nonideality iteration not converged", "ERROR");
      warned = true;  // one message per profile, not one per radius
    }
    cdata[i] = c;
  }
}
