// Reaction-boundary isotherms of rapidly reacting A + B systems: per loading composition the
// s-value of the fast (reaction) boundary, or the signals of the slow boundary (data set 1)
// and the fast boundary (data set 2). The two boundaries come from the closed-form effective
// particle theory or, when bPseudoParticleIsotherm is false, from a numerical Gilbert-Jenkins
// construction along the fast characteristic.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "experiments/xperimnt.h"
#include "isotherms/isothermflags.h"
#include "isotherms/isotherms.h"
#include "kit/winutil.h"
#include "models/ept.h"
#include "models/massaction.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/sys/files.h"

namespace {

// ---- the frame ----

struct BoundaryResult {
  // The zero defaults matter: a point whose model is refused never fills the result, so its
  // s-value and both amplitudes stay 0.
  double sslow = 0, sfast = 0, aslow = 0, afast = 0;
};

// The boundary routine of one model, bound to its s-values and constants.
struct BoundaryModel {
  double sA = 0, sB = 0;
  // RunBoundaryIsotherm ignores the returned bool, so a routine must report a failure through the
  // values it leaves in the result.
  bool (*routine)(const BoundaryModel&, double sigA, double sigB, double atot, double btot,
                  BoundaryResult&) = nullptr;
  double s[5] = {};  // sA, sB, sAB, sABB, sABBB
  // K[0] belongs to the first binding step. The two-site models also use K[1], and the trimer uses
  // all three.
  double K[3] = {};
  int ncx = 1;        // complexes of the model
  bool valid = true;  // the theory accepts the s-values (checked once per call)
};

// The theory needs the complexes to sediment faster than the free components (after ordering
// the two components by s-value); a model that fails is refused once per call.
bool EptAcceptsOrder(int ncomplexes, const double* s, std::string& message) {
  // The component with the smaller s-value counts as slow, and with equal s-values the order stays
  // A, B.
  const bool switched = s[1] < s[0];
  const double slow = switched ? s[1] : s[0], fast = switched ? s[0] : s[1];
  bool wrong = false;
  const char* name = "EPT_ABC";
  // With one complex equality passes: sA = 3, sB = 5, sAB = 5 is accepted. The models with more
  // complexes use >= and refuse a tie.
  if (ncomplexes == 1) {
    wrong = slow > s[2] || fast > s[2];
  } else if (!switched) {
    name = ncomplexes == 2 ? "EPT_ABBC" : "EPT_ABBBC";
    wrong = slow >= s[2] || fast >= s[2];
    // Only the faster component is compared here, since a complex that outruns it outruns the
    // slower one as well.
    for (int k = 3; k < 2 + ncomplexes; ++k) wrong = wrong || fast >= s[k];
  } else {
    // The faster A carries several of the slower B.
    name = ncomplexes == 2 ? "EPT_AABC" : "EPT_AAABC";
    // With A the faster, the complexes are compared with B alone. For sA = 5, sB = 3, sAB = 4,
    // sABB = 6 the test is 3 >= 4 and 3 >= 6, so the model is accepted.
    for (int k = 2; k < 2 + ncomplexes; ++k) wrong = wrong || slow >= s[k];
  }
  if (wrong) message = std::string("wrong order of velocities in ") + name;
  return !wrong;
}

// Evaluates one bound model at each loading composition of each data set. The lambda below turns a
// pair of totals into one fit value, and the same lambda serves the data points and the smooth
// curve, so both follow the same rules for incompetent material and missing components.
void RunBoundaryIsotherm(CExperiment* x, BoundaryModel& bm, bool gilbert) {
  IsoFlagGuard mc(bMCForIsotherm, true);
  // The magnitude is used, so a fraction that a fit drives below 0 acts like its positive
  // counterpart: -0.1 removes 10 % of the material, as 0.1 does.
  const double dA = std::fabs(IncompetentFractA), dB = std::fabs(IncompetentFractB);
  const bool noInc = IncompetentFractA == 0.0f && IncompetentFractB == 0.0f;
  const double corrA = x->bConcCorrectionLocalAllowed ? CtotHetACorrection : 1.0;
  const double corrB = x->bConcCorrectionLocalAllowed ? CtotHetBCorrection : 1.0;
  // Signal per unit of total concentration. The complexes need no coefficient of their own, as
  // their signal is the sum of their components' signals.
  const double sigA = double(x->Pathlength) * x->xExtinctionCoeffA * x->xConcentrationFactor;
  const double sigB = double(x->Pathlength) * x->xExtinctionCoeffB * x->xConcentrationFactor;
  const double sA = bm.sA, sB = bm.sB;
  bool refusedShown = false;
  std::string refusal;
  // The order of s-values is a condition of the closed-form theory alone, so a Gilbert-Jenkins
  // model keeps valid = true and is never refused here.
  if (!gilbert) bm.valid = EptAcceptsOrder(bm.ncx, bm.s, refusal);

  auto point = [&](int f, double ctotA, double ctotB) -> double {
    // A key press only sets the flag. The point is still calculated, and this function does not
    // stop its loops on it.
    if (WinKbHit()) BKBINTERRUPT = true;
    // Written as a negated comparison so that a NaN total also counts as no material.
    if (!(ctotA > 0.0) && !(ctotB > 0.0)) return 0.0;  // no material
    BoundaryResult r;
    // gA and gB are the signals of the incompetent parts. They stay 0 unless both components have
    // a competent part, because the one-component branch already counts the full totals.
    double gA = 0.0, gB = 0.0;
    const double cA = noInc ? ctotA : (1.0 - dA) * ctotA;
    const double cB = noInc ? ctotB : (1.0 - dB) * ctotB;
    if (cA > 0.0 && cB > 0.0) {
      if (!noInc) {
        // With dA = 0.2 and ctotA = 5, the routine gets cA = 4 and the remaining 1 gives gA = sigA
        // * 1, which is added to a boundary after the routine has run.
        gA = sigA * dA * ctotA;
        gB = sigB * dB * ctotB;
      }
      if (bm.valid) {
        bm.routine(bm, sigA, sigB, cA, cB, r);
      } else if (!refusedShown) {
        // The result stays zero for a refused model, and refusedShown limits the message to one
        // per call however many points follow.
        CountedErrorMessage(&EPTErrorCount, EPTMaxErrorCount, refusal.c_str());
        refusedShown = true;
      }
    } else {
      // One component only: it sediments by itself, so its signal forms the boundary of its
      // own s-value; the other boundary is empty.
      const double aA = sigA * std::max(ctotA, 0.0), aB = sigB * std::max(ctotB, 0.0);
      // This branch is also reached when both totals are present but one component is entirely
      // incompetent. Nothing binds then, so each total forms its own boundary, and the faster
      // component fills the fast one.
      if (sA > sB) {
        r = {sB, sA, aB, aA};
      } else {
        r = {sA, sB, aA, aB};
      }
    }
    if (bPartialPop) {
      if (f == 1) {
        // The exact comparison asks which free component forms the slow boundary. It works where
        // the routine copies the input s-value into sslow, as GilbertPath does; a recomputed value
        // could miss the match and lose the incompetent signal.
        if (r.sslow == sA) return r.aslow + gA;
        if (r.sslow == sB) return r.aslow + gB;
        return r.aslow;
      }
      if (f == 2) {
        // The incompetent part of the faster component goes here only if the slow boundary is the
        // other component. Otherwise data set 1 has already counted it, and adding it again would
        // count it twice.
        if (sA > sB) return r.afast + (r.sslow == sB ? gA : 0.0);
        return r.afast + (r.sslow == sA ? gB : 0.0);
      }
      // Amplitudes are defined for data sets 1 and 2 only; further data sets get a fit of 0.
      return 0.0;
    }
    // The incompetent part of the faster free component joins the reaction boundary; where
    // neither carries signal the reaction boundary's own s-value stands.
    double y = r.sfast;
    // Signal-weighted mean of the reaction boundary and the free incompetent material. With afast
    // = 3 at 6 S and gB = 1 at 4 S, y = (18 + 4) / 4 = 5.5 S. The test of the sum prevents a
    // division by 0.
    if (sA <= sB && r.sslow == sA && r.afast + gB != 0.0)
      y = (r.afast * r.sfast + gB * sB) / (r.afast + gB);
    else if (sB < sA && r.sslow == sB && r.afast + gA != 0.0)
      y = (r.afast * r.sfast + gA * sA) / (r.afast + gA);
    return y;
  };

  for (int f = 1; f <= x->NFILES; ++f) {
    {
      // Path files are meant for the measured compositions, so this flag is set in a block that
      // ends before the smooth curve is calculated.
      IsoFlagGuard files(bGilbertOutputToDisk, gilbert && bIntermediateSpeciesOutput);
      for (int c = 1; c <= x->NDAT[f]; ++c) {
        // Must be set before the point is calculated, because GilbertPath takes the number in its
        // file names from this global.
        GilbertFilenameCount = c;
        x->ppAFit[f][c] = static_cast<float>(
            point(f, corrA * x->ppCAData[f][c], corrB * x->ppCBData[f][c]));
      }
    }
    // The smooth curve does not enter the optimisation, so it is left out while a fit is running.
    if (bInOptimization || !x->PrettyNDAT || !x->ppPrettyFit) continue;
    for (int c = 1; c <= x->PrettyNDAT[f]; ++c)
      x->ppPrettyFit[f][c] = static_cast<float>(
          point(f, corrA * x->ppPrettyCAData[f][c], corrB * x->ppPrettyCBData[f][c]));
  }
}

// Two-site constants: by default K1 and the stepwise ratio; the competition models whose C
// column is all zero and the independent-site model reduce to two macroscopic steps.
void TwoSiteConstants(CExperiment* x, double* K1, double* K2) {
  *K1 = std::pow(10.0, double(logHetKa));
  *K2 = *K1 * std::pow(10.0, double(logKa2Ka1ratio));
  // The order of the two conditions matters: the branch below overwrites whatever K1 and K2 were
  // set before it.
  if (bHetABC2Site_compMACRO && x->bAllComponentCZero) *K2 = *K1 * std::pow(10.0, double(logCoopAB12));
  if (bHetABC2Site_indep || (bHetABC2Site_comp && x->bAllComponentCZero)) {
    // The two single-site forms are lumped into one first step, and K2 is chosen so that K1 * K2
    // still equals the constant of the full complex. With logHetKa = 6 and the other two logs 0,
    // kab = kba = 1e6 and kbab = 1e12, so K1 = 2e6 and K2 = 5e5.
    const double kab = std::pow(10.0, double(logHetKa));
    const double kba = std::pow(10.0, double(logHetKa) + logHetKab2Kab);
    const double kbab = std::pow(10.0, 2.0 * logHetKa + logHetKab2Kab + logCoopAB12);
    *K1 = kab + kba;
    *K2 = kbab / (kab + kba);
  }
}

// ---- Gilbert-Jenkins construction ----

// Characteristic of the coupled transport at free (a, b): the larger of the two characteristic
// velocities and the path slope dMa/dMb of the fast characteristic.
void Characteristic(double a, double b, double K, double L, double w, double y, double z1,
                    double z2, double* v, double* R1) {
  // P, Q, R and S are the derivatives of the totals: dMa = P da + Q db and dMb = R da + S db, with
  // Ma = a + Kab + KLab² and Mb = b + Kab + 2KLab². T, U, V and W are the same derivatives with
  // each species weighted by its s-value, that is, of the fluxes. With m = da/db, both components
  // must move at one velocity, which gives the quadratic in m.
  const double P = 1 + K * b + K * L * b * b, Q = K * a + 2 * K * L * a * b;
  const double R = K * b + 2 * K * L * b * b, S = 1 + K * a + 4 * K * L * a * b;
  const double T = w + z1 * K * b + z2 * K * L * b * b, U = z1 * K * a + 2 * z2 * K * L * a * b;
  const double V = z1 * K * b + 2 * z2 * K * L * b * b, W = y + z1 * K * a + 4 * z2 * K * L * a * b;
  // (T m + U)(R m + S) = (V m + W)(P m + Q)
  const double c2 = T * R - V * P, c1 = T * S + U * R - V * Q - W * P, c0 = U * S - W * Q;
  double roots[2];
  int nroots = 0;
  const double scale = std::fabs(c1) + std::fabs(c0) + std::fabs(c2);
  // When the quadratic term is negligible against the others, dividing by it would blow up
  // rounding errors, so the equation is solved as a linear one.
  if (std::fabs(c2) > 1e-14 * scale) {
    double D = c1 * c1 - 4 * c2 * c0;
    // Rounding can push a vanishing discriminant slightly below 0, and the square root would then
    // be NaN.
    if (D < 0) D = 0;
    // Giving the root the sign of c1 avoids subtracting nearly equal numbers; the second root
    // follows from the product c0 / c2. For m² - 3m + 2, D = 1 and q = 2, so the roots are 2 / 1 =
    // 2 and 2 / 2 = 1.
    const double q = -0.5 * (c1 + (c1 >= 0 ? 1 : -1) * std::sqrt(D));
    roots[nroots++] = q / c2;
    if (q != 0) roots[nroots++] = c0 / q;
  } else if (c1 != 0) {
    roots[nroots++] = -c0 / c1;
  }
  bool found = false;
  double best = 0, bestR = 0;
  for (int i = 0; i < nroots; ++i) {
    const double m = roots[i];
    const double den = P * m + Q, denR = R * m + S;
    // A root that makes either total stationary has no finite velocity or slope and is passed
    // over.
    if (!std::isfinite(m) || den == 0 || denR == 0) continue;
    const double vi = (T * m + U) / den;
    if (!found || vi > best) {
      best = vi;
      // The slope must come from the same root as the velocity, as GilbertPath steps along it.
      bestR = den / denR;
      found = true;
    }
  }
  if (!found) {  // a change of free a alone
    best = P != 0 ? T / P : w;
    bestR = R != 0 ? P / R : 0;
  }
  *v = best;
  *R1 = bestR;
}

void WritePathFile(const std::string& name, const std::string& text) {
  const std::string path = plat::WorkFolder() + name;
  // A failed write is reported on stderr only, so the isotherm calculation goes on.
  if (!plat::WriteFileAtomic(path, text))
    std::fprintf(stderr, "Attention: could not open %s\n", path.c_str());
}

std::string Line(const char* fmt, double x, double y) {
  char buf[128];
  // The format must take exactly two doubles. A longer text is cut at the buffer size rather than
  // overrunning it.
  std::snprintf(buf, sizeof buf, fmt, x, y);
  return buf;
}

// The path from the loading composition (a0, b0 free; Ma, Mb totals, scaled so that K = 1)
// down to total b = 0 or total a = 0.
void GilbertPath(bool twoSite, double Ma, double Mb, double L, double w, double y, double z1,
                 double z2, double ea, double eb, double f, bool replaceTotals, double* swslow,
                 double* swfast, double* ampslow, double* ampfast) {
  // The arrays count from 1, and point i + 1 is written in step i, so the last index is n + 1 =
  // 1001 and n + 2 elements are needed.
  constexpr int n = 1000;
  std::vector<double> a(n + 2), b(n + 2), c(n + 2), d(n + 2), v(n + 2);
  const double ec = ea + eb, ed = ea + 2 * eb;
  auto solve = [&](double ta, double tb, double* fa, double* fb, double* fc, double* fd) {
    // The solver's other outputs are required by its signature but not used here. For the one-site
    // model d stays 0, which lets the later sums treat both models alike.
    double n1, n2, n3, n4;
    *fd = 0;
    if (twoSite)
      MassConservationABB(NOCENTERPIECE, fa, fb, fc, fd, &n1, &n2, &n3, &n4, ta, tb, 1.0, L, 0, 0,
                          0, 0, 0, 0);
    else
      MassConservationABC(NOCENTERPIECE, fa, fb, fc, &n1, &n2, &n3, ta, tb, 1.0, 0, 0, 0, 0, 0, 0);
  };
  solve(Ma, Mb, &a[1], &b[1], &c[1], &d[1]);
  // Rebuilds the totals from the solved species, so that the path starts from totals that agree
  // with its own free concentrations. The sums leave out d and so fit the one-site model, which is
  // the one that asks for this.
  if (replaceTotals) {
    Ma = a[1] + c[1];
    Mb = b[1] + c[1];
  }
  double R1;
  Characteristic(a[1], b[1], 1.0, L, w, y, z1, z2, &v[1], &R1);
  // Total b falls in equal steps, and total a follows the slope R1 found at the previous point.
  // With Mb = 2 each step is -0.002.
  const double dMb = -Mb / n;
  double Ma1 = Ma, Mb1 = Mb, step = dMb;
  int nstop = 1;
  // A shortened step no longer equals dMb, so the loop ends right after the step that exhausts a.
  for (int i = 1; i <= n && step == dMb; ++i) {
    // Cuts the step so that a ends at 0 instead of going negative. With Ma1 = 0.001, R1 = 1 and
    // step = -0.002, the step becomes -0.001. R1 = 0 cannot reach the division while Ma1 is not
    // negative.
    if (Ma1 + R1 * step < 0) step = -Ma1 / R1;
    Ma1 += R1 * step;
    Mb1 += step;
    if (Ma1 > 1e-10 && Mb1 > 1e-10) {
      solve(Ma1, Mb1, &a[i + 1], &b[i + 1], &c[i + 1], &d[i + 1]);
    } else {
      // Once a total is practically gone there is nothing left to bind, so the totals are taken as
      // free concentrations and the solver is not called.
      a[i + 1] = Ma1;
      b[i + 1] = Mb1;
      c[i + 1] = d[i + 1] = 0;
    }
    if (twoSite) {
      if (a[i + 1] <= 0) a[i + 1] = 1e-10;
      if (b[i + 1] <= 0) b[i + 1] = 1e-10;
    } else {
      if (a[i + 1] == 0) a[i + 1] = 1e-10;
      if (b[i + 1] == 0) b[i + 1] = 1e-10;
    }
    // Must follow the adjustment of a and b above, and also supplies the slope for the next step.
    Characteristic(a[i + 1], b[i + 1], 1.0, L, w, y, z1, z2, &v[i + 1], &R1);
    nstop = i + 1;
  }
  // What is still free at the end of the path is the material the reaction boundary leaves behind,
  // and it makes up the slow boundary.
  const double Fa = a[nstop], Fb = b[nstop];
  double sumS = 0, sumVS = 0;
  for (int i = 1; i < nstop; ++i) {
    // Each interval counts with its midpoint velocity, weighted by its signal change. Midpoints 6
    // and 5 with changes -1 and -3 give (-6 - 15) / -4 = 5.25; the common negative sign cancels.
    const double dv = v[i + 1] - v[i], vbar = v[i] + dv / 2;
    const double dS = ea * (a[i + 1] - a[i]) + eb * (b[i + 1] - b[i]) + ec * (c[i + 1] - c[i]) +
                      (twoSite ? ed * (d[i + 1] - d[i]) : 0.0);
    sumS += dS;
    sumVS += vbar * dS;
  }
  // Σ v̄ ΔS / Σ ΔS; a path without signal change keeps the loading characteristic.
  *swfast = sumS != 0 ? sumVS / sumS : v[1];
  *ampfast = (Ma - Fa) * ea + (Mb - Fb) * eb;
  // The larger remainder names the slow boundary, and only its signal is reported. A tie goes to
  // a.
  if (Fb > Fa) {
    *swslow = y;
    *ampslow = Fb * eb;
  } else {
    *swslow = w;
    *ampslow = Fa * ea;
  }
  if (!bGilbertOutputToDisk) return;
  std::string g, ga, gb;
  auto mid = [&](int i) { return v[i] + (v[i + 1] - v[i]) / 2; };
  // Keeps the index at 1 if no step was taken, so that mid() does not read below the first point.
  const int last = nstop > 1 ? nstop - 1 : 1;
  // A zero entry at the first and the last interval's velocity brings the written gradient curves
  // down to the baseline at both ends.
  g += Line("%f   %f\n", mid(1), 0.0);
  ga += Line("%f   %e\n", mid(1), 0.0);
  gb += Line("%f   %e\n", mid(1), 0.0);
  for (int i = 1; i < nstop; ++i) {
    const double dv = v[i + 1] - v[i];
    const double dS = ea * (a[i + 1] - a[i]) + eb * (b[i + 1] - b[i]) + ec * (c[i + 1] - c[i]) +
                      (twoSite ? ed * (d[i + 1] - d[i]) : 0.0);
    const double dAa = (a[i + 1] - a[i]) + (c[i + 1] - c[i]) + (twoSite ? d[i + 1] - d[i] : 0.0);
    // The second complex holds two b for one a, hence the factor 2 here and not in the line for a.
    // The factor f = 1 / K in the output turns scaled amounts back into concentrations.
    const double dBb = (b[i + 1] - b[i]) + (c[i + 1] - c[i]) + (twoSite ? 2 * (d[i + 1] - d[i]) : 0.0);
    // An interval without velocity change has no finite gradient: it is written as 0.
    g += Line("%f   %f\n", mid(i), dv != 0 ? dS / dv : 0.0);
    ga += Line("%f   %e\n", mid(i), dv != 0 ? dAa * f / dv : 0.0);
    gb += Line("%f   %e\n", mid(i), dv != 0 ? dBb * f / dv : 0.0);
  }
  g += Line("%f   %f\n", mid(last), 0.0);
  ga += Line("%f   %e\n", mid(last), 0.0);
  gb += Line("%f   %e\n", mid(last), 0.0);
  g += Line("%f   %f\n", *swslow, *ampslow);
  g += Line("%f   %f\n", *swfast, *ampfast);
  // The signal file ends with the slow and the fast boundary, while the component files end with
  // the free remainder at the component's own s-value.
  ga += Line("%f   %e\n", w, Fa * f);
  gb += Line("%f   %e\n", y, Fb * f);
  const std::string count = std::to_string(GilbertFilenameCount);
  WritePathFile("Gilbert_" + count + ".dat", g);
  WritePathFile("Gilbert_A_" + count + ".dat", ga);
  WritePathFile("Gilbert_B_" + count + ".dat", gb);
}

}  // namespace

// ---- effective particle theory ----

bool CalculatePP_ABC(double velA, double velB, double velC, double Ka, double extincA,
                     double extincB, double matot, double mbtot, double* swslow, double* swfast,
                     double* ampslow, double* ampfast) {
  double vs = 0, vf = 0, as = 0, af = 0, bs = 0, bf = 0;
  const bool ok = EPT_ABC(nullptr, velA, velB, velC, Ka, matot, mbtot, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, &vs, &vf, &as, &af, &bs, &bf);
  // Partial results of a failed calculation are discarded, so a failure yields s-values and
  // amplitudes of 0 instead of stale numbers.
  if (!ok) vs = vf = as = af = bs = bf = 0;
  *swslow = vs;
  *swfast = vf;
  *ampslow = extincA * as + extincB * bs;
  *ampfast = extincA * af + extincB * bf;
  return ok;
}

bool CalculatePP_ABC2Site(double velA, double velB, double velC, double velABB, double Ka,
                          double K2seq, double extincA, double extincB, double matot,
                          double mbtot, double* swslow, double* swfast, double* ampslow,
                          double* ampfast) {
  double vs = 0, vf = 0, as = 0, af = 0, bs = 0, bf = 0;
  const bool ok = EPT_ABC2Site(nullptr, velA, velB, velC, velABB, Ka, K2seq, matot, mbtot, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &vs, &vf, &as,
                               &af, &bs, &bf);
  // As in the one-site routine, a failure clears all six values before the amplitudes are formed
  // from them.
  if (!ok) vs = vf = as = af = bs = bf = 0;
  *swslow = vs;
  *swfast = vf;
  *ampslow = extincA * as + extincB * bs;
  *ampfast = extincA * af + extincB * bf;
  return ok;
}

bool CalculatePP_ABTrimer(double velA, double velB, double velC, double velABB, double velABBB,
                          double Ka, double K2seq, double K3seq, double extincA, double extincB,
                          double matot, double mbtot, double* swslow, double* swfast,
                          double* ampslow, double* ampfast) {
  double vs = 0, vf = 0, as = 0, af = 0, bs = 0, bf = 0;
  const bool ok = EPT_ABTrimer(nullptr, velA, velB, velC, velABB, velABBB, Ka, K2seq, K3seq, matot,
                               mbtot, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &vs, &vf, &as, &af, &bs, &bf);
  // Clearing before the sums below keeps a failed point at exactly 0 in both boundaries.
  if (!ok) vs = vf = as = af = bs = bf = 0;
  *swslow = vs;
  *swfast = vf;
  *ampslow = extincA * as + extincB * bs;
  *ampfast = extincA * af + extincB * bf;
  return ok;
}

void PseudoParticleIsothermABC(CExperiment* pxp, double sA, double sB, double sAB) {
  BoundaryModel bm;
  bm.sA = sA;
  bm.sB = sB;
  bm.s[0] = sA;
  bm.s[1] = sB;
  bm.s[2] = sAB;
  bm.K[0] = std::pow(10.0, double(logHetKa));
  // The lambda captures nothing, so it converts to the plain function pointer that BoundaryModel
  // stores. Its constants therefore travel in the model argument and are computed once per call,
  // not per point.
  bm.routine = +[](const BoundaryModel& m, double sigA, double sigB, double a, double b,
                   BoundaryResult& r) {
    return CalculatePP_ABC(m.s[0], m.s[1], m.s[2], m.K[0], sigA, sigB, a, b, &r.sslow, &r.sfast,
                           &r.aslow, &r.afast);
  };
  RunBoundaryIsotherm(pxp, bm, false);
}

void PseudoParticleIsothermABC2Site(CExperiment* pxp, double sA, double sB, double sAB,
                                    double sABB) {
  // This global is changed before the first point and is not restored here, so it stays false for
  // later calculations.
  bMCABBExtControl = false;
  BoundaryModel bm;
  bm.sA = sA;
  bm.sB = sB;
  bm.s[0] = sA;
  bm.s[1] = sB;
  bm.s[2] = sAB;
  bm.s[3] = sABB;
  // ncx tells EptAcceptsOrder how many complex s-values to read; left at 1, sABB would go
  // unchecked.
  bm.ncx = 2;
  TwoSiteConstants(pxp, &bm.K[0], &bm.K[1]);
  bm.routine = +[](const BoundaryModel& m, double sigA, double sigB, double a, double b,
                   BoundaryResult& r) {
    return CalculatePP_ABC2Site(m.s[0], m.s[1], m.s[2], m.s[3], m.K[0], m.K[1], sigA, sigB, a, b,
                                &r.sslow, &r.sfast, &r.aslow, &r.afast);
  };
  RunBoundaryIsotherm(pxp, bm, false);
}

void PseudoParticleIsothermABTrimer(CExperiment* pxp, double sA, double sB, double sAB,
                                    double sABB, double sABBB) {
  bMCABBExtControl = false;
  BoundaryModel bm;
  bm.sA = sA;
  bm.sB = sB;
  bm.s[0] = sA;
  bm.s[1] = sB;
  bm.s[2] = sAB;
  bm.s[3] = sABB;
  bm.s[4] = sABBB;
  bm.ncx = 3;
  bm.K[0] = std::pow(10.0, double(logHetKa));
  bm.K[1] = bm.K[0] * std::pow(10.0, double(logKa2Ka1ratiotrimer));
  // Both ratios refer to the first constant, not to the preceding step. With logHetKa = 6 and
  // ratios -1 and -2 the constants are 1e6, 1e5 and 1e4.
  bm.K[2] = bm.K[0] * std::pow(10.0, double(logKa3Ka1ratio));
  bm.routine = +[](const BoundaryModel& m, double sigA, double sigB, double a, double b,
                   BoundaryResult& r) {
    return CalculatePP_ABTrimer(m.s[0], m.s[1], m.s[2], m.s[3], m.s[4], m.K[0], m.K[1], m.K[2],
                                sigA, sigB, a, b, &r.sslow, &r.sfast, &r.aslow, &r.afast);
  };
  RunBoundaryIsotherm(pxp, bm, false);
}

// ---- Gilbert-Jenkins ----

bool CalculateGilbertABC(double velA, double velB, double velC, double Ka, double extincA,
                         double extincB, double matot, double mbtot, double* swslow,
                         double* swfast, double* ampslow, double* ampfast) {
  // a is the faster free component.
  const bool aIsA = velA >= velB;
  // With a 1:1 complex the two components are interchangeable, so they can be swapped without
  // changing the chemistry. Signals and s-values must be swapped together with the totals.
  double Ma = aIsA ? matot : mbtot, Mb = aIsA ? mbtot : matot;
  double ea = aIsA ? extincA : extincB, eb = aIsA ? extincB : extincA;
  const double w = aIsA ? velA : velB, y = aIsA ? velB : velA, z = velC;
  if (Ma <= 0 || Mb <= 0) {
    *swslow = y;
    *swfast = w;
    *ampslow = eb * std::max(Mb, 0.0);
    *ampfast = ea * std::max(Ma, 0.0);
    // The result is false on every path of this function, so it says nothing about success; the
    // values arrive through the pointers.
    return false;
  }
  // Dimensionless concentrations K·c; signals keep their units.
  const double f = 1.0 / Ka;
  // Concentrations are multiplied by Ka and signals divided by it, so their product keeps its
  // units. With Ka = 1e6, 2e-6 becomes 2 and a coefficient of 5e4 becomes 0.05; both forms give a
  // signal of 0.1.
  Ma *= Ka;
  Mb *= Ka;
  ea /= Ka;
  eb /= Ka;
  GilbertPath(false, Ma, Mb, 0.0, w, y, z, 0.0, ea, eb, f, true, swslow, swfast, ampslow, ampfast);
  return false;
}

bool CalculateGilbertABC2Site(double velA, double velB, double velAB, double velABB, double Ka1,
                              double Ka2, double extincA, double extincB, double matot,
                              double mbtot, double* swslow, double* swfast, double* ampslow,
                              double* ampfast) {
  // RunBoundaryIsotherm calls the routine with two positive amounts only, so this branch serves
  // direct callers.
  if (matot <= 0 || mbtot <= 0) {
    *swslow = velB;
    *swfast = velA;
    *ampslow = extincB * std::max(mbtot, 0.0);
    *ampfast = extincA * std::max(matot, 0.0);
    return false;
  }
  const double f = 1.0 / Ka1;
  // A and B are not swapped here, because only A carries two sites. Scaling by Ka1 leaves the
  // ratio Ka2 / Ka1 as the second constant: 1e6 and 2e5 give L = 0.2.
  GilbertPath(true, matot * Ka1, mbtot * Ka1, Ka2 / Ka1, velA, velB, velAB, velABB, extincA / Ka1,
              extincB / Ka1, f, false, swslow, swfast, ampslow, ampfast);
  return false;
}

void GilbertIsothermABC(CExperiment* pxp, double sA, double sB, double sAB) {
  BoundaryModel bm;
  bm.sA = sA;
  bm.sB = sB;
  bm.s[0] = sA;
  bm.s[1] = sB;
  bm.s[2] = sAB;
  bm.K[0] = std::pow(10.0, double(logHetKa));
  bm.routine = +[](const BoundaryModel& m, double sigA, double sigB, double a, double b,
                   BoundaryResult& r) {
    return CalculateGilbertABC(m.s[0], m.s[1], m.s[2], m.K[0], sigA, sigB, a, b, &r.sslow,
                               &r.sfast, &r.aslow, &r.afast);
  };
  // The last argument skips the order check and allows path files. ncx can keep its default, since
  // only that check reads it.
  RunBoundaryIsotherm(pxp, bm, true);
}

void GilbertIsothermABC2Site(CExperiment* pxp, double sA, double sB, double sAB, double sABB) {
  bMCABBExtControl = false;
  BoundaryModel bm;
  bm.sA = sA;
  bm.sB = sB;
  bm.s[0] = sA;
  bm.s[1] = sB;
  bm.s[2] = sAB;
  bm.s[3] = sABB;
  // Shares its constants with the effective-particle version, so both methods describe the same
  // binding model and their results can be compared.
  TwoSiteConstants(pxp, &bm.K[0], &bm.K[1]);
  bm.routine = +[](const BoundaryModel& m, double sigA, double sigB, double a, double b,
                   BoundaryResult& r) {
    return CalculateGilbertABC2Site(m.s[0], m.s[1], m.s[2], m.s[3], m.K[0], m.K[1], sigA, sigB, a,
                                    b, &r.sslow, &r.sfast, &r.aslow, &r.afast);
  };
  RunBoundaryIsotherm(pxp, bm, true);
}
