// Cell averages of the sedimentation-equilibrium exponential: sector-shaped cells in closed
// form, the six-channel cell with its constricted bottom end by Romberg integration.
#include <cmath>

#include "legacysolvers/qromb.h"
#include "models/massaction.h"
#include "platform/ui/ui.h"

double ExtLoadCutDR = 0.0373;
double ExtLoadConstriction = 0.311;
double ExtLoadCutVolume = 0.0121;
double ExtLoadCellWidth = 0.32;
double ExtLoadCellHeight = 1.2;
float ExtLoadOilVolume = 0.01f;
// Radius where the narrowing starts. ExternalLoadFunseq reads it, so it has to be set before any
// integration.
double ExtLoadOilCutR = 0.0373;
double ExtLoadOilHeight = 0.0;
double oilvolume = 0.0;
bool bGeometryInitialized = false;
// The integrands take only a radius, so the exponent and squared reference radius reach them
// through these globals; two averages must not run at once.
double Iexponent = 0.0;
double rr0sq = 0.0;
double Ibot = 0.0;

// Relative channel width: 1 up to the cut, then falling linearly. With the initial values it
// reaches 1 − 0.311 = 0.689 at 0.0373 past the cut.
double ExternalLoadFunseq(double r) {
  if (r >= ExtLoadOilCutR) return 1.0 - (ExtLoadConstriction / ExtLoadCutDR) * (r - ExtLoadOilCutR);
  return 1.0;
}

double IntegrateFunParallel(double radius) { return std::exp((radius * radius - rr0sq) * Iexponent); }

double IntegrateFunConstrict(double radius) {
  return ExternalLoadFunseq(radius) * IntegrateFunParallel(radius);
}

void ExtLoadInitializeGeometry(double bottom) {
  oilvolume = ExtLoadOilVolume;
  if (oilvolume != 0.0) {
    if (oilvolume >= ExtLoadCutVolume) {
      ExtLoadOilHeight = (oilvolume - ExtLoadCutVolume) / (ExtLoadCellWidth * ExtLoadCellHeight);
    } else {
      double k = ExtLoadConstriction, L = ExtLoadCutDR;
      // Positive root h of (1 − k)·h + k·h²/(2L) = volume/(width·height), the filled volume of the
      // narrowing measured from its narrow end. A volume of 0.01 gives h ≈ 0.0317.
      ExtLoadOilHeight =
          (std::sqrt((1 - k) * (1 - k) + 2 * k * oilvolume / (ExtLoadCellHeight * ExtLoadCellWidth * L)) +
           k - 1) *
          L / k;
    }
  } else {
    ExtLoadOilHeight = 0.0;
  }
  ExtLoadOilCutR = bottom - (ExtLoadCutDR - ExtLoadOilHeight);
  bGeometryInitialized = true;
}

double AvConcSedEqExponential(CENTERPIECETYPE centerpiece, double amplitude, double eqsigma,
                              double buoyM, double refradius, double meniscus, double bottom) {
  if (bMCForIsotherm || centerpiece == NOCENTERPIECE) return amplitude;
  switch (centerpiece) {
    case DOUBLESECTOR: {
      // Sector weight r: ∫ r·exp(a(r² − r0²)) dr = exp(a(r² − r0²))/(2a).
      double halfarea = 0.5 * (bottom * bottom - meniscus * meniscus);
      // A zero exponent makes the integrand constant, and the closed form below would become 0/0.
      if (buoyM == 0.0 || eqsigma == 0.0) return amplitude;
      double a = buoyM * eqsigma;
      double integral = amplitude *
                        (std::exp(a * (bottom * bottom - refradius * refradius)) -
                         std::exp(a * (meniscus * meniscus - refradius * refradius))) /
                        (2.0 * eqsigma * buoyM);
      return integral / halfarea;
    }
    case SIXCHANNEL: {
      ExtLoadOilCutR = bottom - ExtLoadCutDR;
      Iexponent = buoyM * eqsigma;
      rr0sq = refradius * refradius;
      Ibot = bottom;
      // The range is split at the cut because the width has a kink there, and Romberg
      // extrapolation relies on a smooth integrand.
      double num = qromb(IntegrateFunParallel, meniscus, ExtLoadOilCutR) +
                   qromb(IntegrateFunConstrict, ExtLoadOilCutR, bottom);
      // Dividing by the integral of the width alone makes this an average: with a zero exponent
      // both integrals agree and the amplitude comes back.
      double den = qromb(ExternalLoadFunseq, meniscus, ExtLoadOilCutR) +
                   qromb(ExternalLoadFunseq, ExtLoadOilCutR, bottom);
      return amplitude * num / den;
    }
    default:
      plat::MessageBox("centerpiece type not implemented", "ERROR");
      return amplitude;
  }
}
