/*
 * Computes equilibrium concentration profiles of a self-associating protein whose exponent depends
 * on its own concentration, so no closed form gives the concentration at a radius. Two separate
 * routes deal with this. One repeats a damped fixed-point step along a fine grid and maps the
 * result to the scan's radii; the other asks which squared radius a trial concentration belongs to
 * and searches for the root. The root search takes a function of one variable, so the other inputs
 * travel in the thread-local Inveq, which must be filled before InveqMismatch runs.
 */
#include "evaluation/sedeqnonideal.h"

#include <cmath>

#include "evaluation/evaluation.h"
#include "evaluation/physconstants.h"
#include "evaluation/sedeq.h"
#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "legacysolvers/simsettings.h"
#include "models/massaction.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"

// The result at one radius starts the iteration at the next, so neighbouring entries of rgrid
// should lie close together. Arrays are read from index 1. The reference oligomer concentrations
// are handed out even when nrgrid is below 1; a caref of zero or less makes them 0.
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
  // One absolute tolerance serves the whole profile: an ideal total of 2.0 at the bottom gives
  // 2e-6. With caref 0 it is 0, and the <= test still passes at once because c and next are both
  // 0.
  double limit = 1e-6 * ideal(exponent(bottom));
  double c = ideal(exponent(rgrid[1]));
  bool warned = false;
  for (int i = 1; i <= nrgrid; ++i) {
    double x0 = exponent(rgrid[i]);
    bool converged = false;
    for (int step = 0; step < 200; ++step) {
      // Taking the mean of old and new value damps the iteration: with positive NonIdealM1B a
      // larger c lowers the next estimate, and full steps could swing from side to side.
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

// ---- Inverse-equation method of the monomer-dimer system -----------------------------------

thread_local InveqState Inveq;

double InveqMismatch(double c) {
  double sigmaw = Inveq.SigmaMo;
  if (Inveq.Ka > 0 && c > 0) {
    // Positive root of c = cm + 2·Ka·cm². With Ka = 1 and c = 3 the square root is 5, so cm = 1,
    // cd = 1 and the weight-average factor is 5/3. The guard above also avoids dividing by a Ka of
    // 0.
    const double cm = (std::sqrt(1.0 + 8.0 * Inveq.Ka * c) - 1.0) / (4.0 * Inveq.Ka);
    const double cd = Inveq.Ka * cm * cm;
    sigmaw = Inveq.SigmaMo * (cm + 4.0 * cd) / (cm + 2.0 * cd);
  }
  double r2;
  // The logarithm of 0 is minus infinity; a finite, very negative squared radius keeps the
  // residual usable by the root search.
  if (c == 0) {
    r2 = -1e10;
  } else {
    const double S = 0.5 * sigmaw / (1.0 + Inveq.TwoBM * c);
    r2 = Inveq.Rref2 + std::log(c / Inveq.Cref) / S;
  }
  Inveq.residual = r2 - Inveq.TargetR2;
  return Inveq.residual;
}

namespace {

// The total concentration at squared radius r2 (ideal value c0 there); first: the scan's first
// point, whose bracket starts from the reference concentration. Sets *failed when the root
// search found no bracket.
double InveqPoint(double r2, double c0, bool first, bool insideWindow, double B, bool* failed) {
  Inveq.TargetR2 = r2;
  // A c0 of 0.9 gives the starting bracket 0.6 to 1.35.
  double low = c0 / 1.5, high = first ? 1.5 * Inveq.Cref : 1.5 * c0;
  const double lowstart = low, highstart = high;
  double rlow = InveqMismatch(low), rhigh = InveqMismatch(high);
  const double rlowstart = rlow, rhighstart = rhigh;
  auto same = [](double a, double b) { return (a < 0) == (b < 0); };
  const double down = B > 0 ? 1 / 1.5 : 1.5;
  for (int n = 0; n < 10 && same(rlow, rhigh) && (B > 0 ? rlow >= 0 : rlow <= 0); ++n) {
    low *= down;
    rlow = InveqMismatch(low);
    if (!same(rlow, rhigh)) break;
    high /= down;
    rhigh = InveqMismatch(high);
  }
  // A widened end that is still on its starting side goes back to its start if that residual lies
  // nearer the other end's, which tightens the bracket. The residual is computed again because the
  // tests below read it.
  if (same(rlow, rlowstart) && std::fabs(rlowstart - rhigh) < std::fabs(rlow - rhigh)) {
    low = lowstart;
    rlow = InveqMismatch(low);
  }
  if (same(rhigh, rhighstart) && std::fabs(rhighstart - rlow) < std::fabs(rhigh - rlow)) {
    high = highstart;
    rhigh = InveqMismatch(high);
  }
  // Beyond the reference radius a missing bracket just means no signal at this point; up to it the
  // search is tried, and its failure is passed on through *failed.
  if (same(rlow, rhigh) && !insideWindow) return 0;
  zbrenthiprecerror = false;
  const double c = zbrenthiprec(InveqMismatch, low, high, c0 * InveqPrecision);
  if (zbrenthiprecerror) {
    zbrenthiprecerror = false;
    *failed = true;
    return 0;
  }
  return c;
}

}  // namespace

void NonidealSedEqCalculateHomoAssocInveq(CExperiment* pxp) {
  CExperiment& e = *pxp;
  const double MbA = (1.0 - static_cast<double>(e.VBAR) * e.fBufferDensity) * AssocMassA;
  if (ihomoassocn > 2) return;
  const double B = EqSecondVirialB;
  // HomoAssocKa is a log10, and a negative one switches the dimer off: -1 gives Ka = 0, not 0.1.
  Inveq.Ka = (ihomoassocn >= 2 && HomoAssocKa >= 0) ? std::pow(10.0, double(HomoAssocKa)) : 0.0;
  Inveq.TwoBM = 0.002 * B * AssocMassA;
  const double optics = static_cast<double>(e.Pathlength) * e.xExtinctionCoeffA;
  CExperiment* partner = ConcentrationPartnerA(pxp);
  const bool common = SedEqCommonGridOutput(pxp);
  for (int f = 1; f <= e.NFILES; ++f) {
    const int s = e.CTIMEORDER[f];
    if (WinKbHit()) BKBINTERRUPT = true;
    // A right limit outside 1..NDAT falls back to the scan's last point, so the reference radius
    // is read from within the row.
    const int last = e.pFitRightLimInd ? e.pFitRightLimInd[s] : e.NDAT[s];
    const double rlast = e.ppRData[s][last >= 1 && last <= e.NDAT[s] ? last : e.NDAT[s]];
    Inveq.Rref2 = rlast * rlast;
    const double w = e.pAllParams[s].Omega * 2.0 * _PI_ / 60.0;
    Inveq.SigmaMo = MbA * w * w / (_GASCONSTANT_ * (e.pAllParams[s].Temperature + _ABSOLUTETEMPERATURE_));
    Inveq.Cref = partner->ppMultiLocalConcentrations ? partner->ppMultiLocalConcentrations[s][1] : 0.0;

    float* out = common ? e.pppACommonLammFitData[e.XPCurrentComponent][s] : e.ppAFit[s];
    const float* radii = common ? e.pCommonDataGrid : e.ppRData[s];
    const int n = common ? e.nCommonGrid : e.NDAT[s];
    bool failed = false;
    for (int i = 1; i <= n; ++i) {
      // Stays 0 after a failure, and also when the second virial coefficient is nonzero but the
      // reference concentration is not positive.
      double v = 0;
      if (!failed) {
        const double r2 = static_cast<double>(radii[i]) * radii[i];
        const double c0 = Inveq.Cref * std::exp(0.5 * Inveq.SigmaMo * (r2 - Inveq.Rref2));
        if (B == 0) v = c0;
        else if (Inveq.Cref > 0)
          v = InveqPoint(r2, c0, i == 1, r2 <= Inveq.Rref2, B, &failed);
      }
      // After a failed root search the rest of the scan carries no signal.
      if (common) out[i] = static_cast<float>(v * optics);
      else out[i] = static_cast<float>(out[i] + v * optics);
    }
  }
}

// ---- Nonideal branch of the self-association members on a 0.001 cm grid --------------------

void SedEqNonidealSelfAssocScan(CExperiment* pxp, int s, double sigma, double refrad, double men,
                                double bot, double MbA, double Ka1, double Ka2, double stoich1,
                                double stoich2, int oligomers) {
  CExperiment& e = *pxp;
  int count = 0;
  // Counts the 0.001 steps that fit, then adds a node for the bottom. From 6.0 to 6.0025 the count
  // is 3 and ngrid 4; the fourth node, first set to 6.003, is moved to 6.0025 below.
  for (double pos = men; pos <= bot; pos += 0.001) ++count;
  const int ngrid = 1 + count;
  double* grid = dvector(1, ngrid);
  double* cdata = dvector(1, ngrid);
  for (int i = 1; i <= ngrid; ++i) {
    grid[i] = men + (i - 1) * 0.001;
    cdata[i] = 0;
  }
  grid[ngrid] = bot;
  // Half of the factor used for Inveq.TwoBM, because the fixed-point exponent applies the 2
  // itself.
  const double M1B = 0.001 * EqSecondVirialB * AssocMassA;
  CExperiment* partner = ConcentrationPartnerA(pxp);
  float* row = partner->ppMultiLocalConcentrations ? partner->ppMultiLocalConcentrations[s] : nullptr;
  if (bSedEqMassConservation) {
    const double ctot = partner->pLocalConcentrations ? partner->pLocalConcentrations[1] : 0.0;
    double caref = row ? row[1] : 0.0;
    const bool solved = MassConservedSedEqNonidealTwoStepHomoAssoc(
        grid, cdata, ngrid, refrad, men, bot, e.Centerpiece, ctot, &caref,
        std::fabs(double(IncompetentFractA)), ihomoassocincompn, M1B, Ka1, Ka2, sigma, MbA,
        stoich1, stoich2);
    // With an incompetent fraction, an unsolved balance leaves the stored reference concentration
    // as it was.
    if (row && (solved || IncompetentFractA == 0)) row[1] = static_cast<float>(caref);
  } else {
    double c1 = 0, c2 = 0;
    SedEqNonidealTwoStepHomoAssoc(grid, cdata, ngrid, refrad, men, bot, row ? row[1] : 0.0, &c1,
                                  &c2, M1B, Ka1, Ka2, sigma, MbA, stoich1, stoich2);
    if (row) {
      // The oligomer terms are in monomer units; dividing by the size gives oligomer
      // concentration, so 0.6 as dimer is stored as 0.3.
      row[2] = static_cast<float>(stoich1 != 0 ? c1 / stoich1 : 0.0);
      if (oligomers == 2) row[3] = static_cast<float>(stoich2 != 0 ? c2 / stoich2 : 0.0);
    }
  }
  const double optics =
      static_cast<double>(e.Pathlength) * e.xExtinctionCoeffA * e.xConcentrationFactor;
  for (int i = 1; i <= ngrid; ++i) cdata[i] *= optics;
  const bool common = SedEqCommonGridOutput(pxp);
  float* out = common ? e.pppACommonLammFitData[e.XPCurrentComponent][s] : e.ppAFit[s];
  float* radii = common ? e.pCommonDataGrid : e.ppRData[s];
  const int n = common ? e.nCommonGrid : e.NDAT[s];
  for (int i = 1; i <= n; ++i) out[i] = 0;
  O1LinearMapToNewGrid(n, radii, out, ngrid, grid, cdata);
  free_dvector(cdata, 1, ngrid);
  free_dvector(grid, 1, ngrid);
}
