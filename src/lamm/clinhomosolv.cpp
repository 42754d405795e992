// Inhomogeneous solvent: the relative fluidity f = η0/η(r) and buoyancy
// b = (1 − v̄'ρ(r))/(1 − v̄ρ0) at every node for a compressible solvent, a static linear
// gradient or the gradient of a sedimenting cosolute, and the element integrals of the
// diffusion and sedimentation terms with node-wise f and b. s(r) = s·f·b, D(r) = D·f.
#include <cmath>

#include "evaluation/physconstants.h"
#include "kit/units.h"
#include "lamm/clammid.h"

void CLammIdeal::CLSetStaticBufferGradient(bool binh, bool bunif, bool bcompress, bool blinear,
                                           double compressibility, float vbarphi, float relvisc,
                                           float globalbufferdens, float vbar, float globalvbarrho,
                                           float bufferdens, float buffervisc,
                                           float bufferrelvisc, float vbarrho, double startdens,
                                           double enddens, double startvisc, double endvisc) {
  CLbInhomogeneousSolvent = binh;
  CLbUniformSolvent = bunif;
  CLbCompressibleSolvent = bcompress;
  CLbLinearSolventGradient = blinear;
  CLCOMPRESSIBILITY = compressibility;
  CLVBARPHI = vbarphi;
  CLRELVISCOSITY = relvisc;
  CLBUFFERDENSITY = globalbufferdens;
  CLVBAR = vbar;
  CLVBARRHO = globalvbarrho;
  CLbufferdensity = bufferdens;
  CLbufferviscosity = buffervisc;
  CLbufferrelviscosity = bufferrelvisc;
  CLvbarrho = vbarrho;
  CLstartdens = startdens;
  CLenddens = enddens;
  CLstartvisc = startvisc;
  CLendvisc = endvisc;
}

namespace {
// p_1 + p_2·0.001·√c + p_3·0.01·c + p_4·0.001·c² + p_5·0.0001·c³ + p_6·1e-6·c⁴, the terms
// present up to the number of coefficients (at most `most`).
double CosolutePolynomial(const std::vector<double>& p, int most, double c) {
  const int n = (int)p.size() - 1;
  const double term[7] = {0, 1, 0.001 * std::sqrt(c > 0 ? c : 0), 0.01 * c, 0.001 * c * c,
                          0.0001 * c * c * c, 1e-6 * c * c * c * c};
  double v = 0;
  for (int i = 1; i <= n && i <= most; i++) v += p[i] * term[i];
  return v;
}
}  // namespace

double CLammIdeal::CLConcToVisc(double c) {
  if (CLpViscosityCoefficients.size() < 2) return STANDARDVISCOSITY;
  return STANDARDVISCOSITY * CosolutePolynomial(CLpViscosityCoefficients, 5, c);
}

double CLammIdeal::CLConcToDens(double c) {
  if (CLpDensityCoefficients.size() < 2) return STANDARDDENSITY;
  return CosolutePolynomial(CLpDensityCoefficients, 6, c);
}

void CLammIdeal::CLCalculateLocalDensity(double* rho, double* r, double rho0, double kappa) {
  double w = RpmToRadPerSec(CLOmega), m = CLMeniscus;
  for (int i = 1; i <= CLnGridSize; i++)
    rho[i] = kappa != 0 ? rho0 / (1 - (r[i] * r[i] - m * m) *
                                          (kappa * rho0 * 1000 * 0.5 * w * w * 1e-6) * 1e-4)
                        : rho0;
}

void CLammIdeal::CLInitializeSolvent(double* r) {
  int n = CLnGridSize;
  if (CLnGridSolvent != n) {
    for (auto* v : {&CLrelvisc, &CLrelbuoy, &CLlocalpressuredensity, &CLC2inMacroGrid})
      v->assign(n + 1, 0.0);
    CLnGridSolvent = n;
  }
  const double rho0 = STANDARDDENSITY, eta0 = STANDARDVISCOSITY, vb = CLVBAR;
  const double b0 = 1 - vb * rho0;
  double* f = CLrelvisc.data();
  double* b = CLrelbuoy.data();
  double* rl = CLlocalpressuredensity.data();
  if (CLbCompressibleSolvent) {
    CLCalculateLocalDensity(rl, r, CLbufferdensity, CLCOMPRESSIBILITY);
    for (int i = 1; i <= n; i++) {
      f[i] = 1 / CLbufferrelviscosity;
      b[i] = (1 - vb * rl[i]) / b0;
    }
  } else if (CLbLinearSolventGradient) {
    for (int i = 1; i <= n; i++) {
      double x = (r[i] - r[1]) / (r[n] - r[1]);
      f[i] = eta0 / (CLstartvisc + x * (CLendvisc - CLstartvisc));
      b[i] = (1 - vb * (CLstartdens + x * (CLenddens - CLstartdens))) / b0;
    }
  } else if (CLbDynamicGradient) {
    double eta = CLConcToVisc(CLC2IniConc), rho = CLConcToDens(CLC2IniConc);
    if (CLbDynamicGradientWithCompressibility) CLCalculateLocalDensity(rl, r, rho0, CLCOMPRESSIBILITY);
    for (int i = 1; i <= n; i++) {
      f[i] = eta0 / eta;
      if (CLbDynamicGradientWithCompressibility) {
        CLpressuredensinc = (float)(rl[i] - rho0);
        b[i] = (1 - CLVBARPHI * (rho + rl[i] - rho0)) / b0;
      } else {
        b[i] = (1 - CLVBARPHI * rho) / b0;
      }
    }
  } else {
    for (int i = 1; i <= n; i++) f[i] = b[i] = 1;
  }
}

// The meniscus and bottom values of the static gradient are taken from its ends directly, so
// that the moving-hat grid, whose coefficient is set before the profiles exist, gets them too.
double CLammIdeal::CLGetAverageSinSolvent(double s) {
  const double rho0 = STANDARDDENSITY, eta0 = STANDARDVISCOSITY, b0 = 1 - CLVBAR * rho0;
  double b = 1, f = 1;
  if (CLbCompressibleSolvent) {
    b = (1 - CLVBAR * CLbufferdensity) / b0;
    f = 1 / CLbufferrelviscosity;
  } else if (CLbLinearSolventGradient) {
    b = ((1 - CLVBAR * CLstartdens) / b0 + (1 - CLVBAR * CLenddens) / b0) / 2;
    f = (eta0 / CLstartvisc + eta0 / CLendvisc) / 2;
  } else if (CLbDynamicGradient) {
    b = (1 - CLVBARPHI * CLbufferdensity) / b0;
    f = 1 / CLbufferrelviscosity;
  }
  return s * b * f;
}

namespace {
// Element integrals in closed form. On the element [a, b] (h = b − a, t = (r − a)/h) every
// factor of the integrand is linear in t; a product of linear factors is kept in the basis
// (1 − t)^(n−i) t^i, whose integrals over [0, 1] are i!(n − i)!/(n + 1)!.
struct Bern {
  double c[6] = {0, 0, 0, 0, 0, 0};
  int n = 0;
  // times the linear factor x0 (1 − t) + x1 t
  void Times(double x0, double x1) {
    for (int i = n + 1; i >= 0; i--) c[i] = (i <= n ? c[i] * x0 : 0) + (i > 0 ? c[i - 1] * x1 : 0);
    n++;
  }
  double Integral() const {
    static const double w[6][6] = {{1},
                                   {1.0 / 2, 1.0 / 2},
                                   {1.0 / 3, 1.0 / 6, 1.0 / 3},
                                   {1.0 / 4, 1.0 / 12, 1.0 / 12, 1.0 / 4},
                                   {1.0 / 5, 1.0 / 20, 1.0 / 30, 1.0 / 20, 1.0 / 5},
                                   {1.0 / 6, 1.0 / 30, 1.0 / 60, 1.0 / 60, 1.0 / 30, 1.0 / 6}};
    double v = 0;
    for (int i = 0; i <= n; i++) v += c[i] * w[n][i];
    return v;
  }
};

// Elements e = k − 1 and k that lie inside [r_1, r_m] and hold both hats φ_k and φ_j; `g`
// gives the integral over element e divided by the signs of φ_k′ (and φ_j′).
template <class G>
double OverElements(int k, int j, int m, G g) {
  double sum = 0;
  for (int e = k - 1; e <= k; e++) {
    if (e < 1 || e >= m || j < e || j > e + 1) continue;
    sum += g(e);
  }
  return sum;
}
// Sign of φ_k′ on the element [r_e, r_e+1].
inline double Slope(int k, int e) { return k == e ? -1.0 : 1.0; }
}  // namespace

// ∫ f r φ_k′ φ_j′ = φ_k′ φ_j′ h (f_a (2a + b) + f_b (a + 2b))/6 on each element.
double CLammIdeal::CLMHA1InhomogeneousSolvent(int k, int j, double* r, int nmax) {
  int m = nmax < CLnGridSize ? nmax : CLnGridSize;
  if (k < 1 || k > m || j < 1 || j > m || std::abs(k - j) > 1 || CLnGridSolvent < m) return 0;
  const double* f = CLrelvisc.data();
  return OverElements(k, j, m, [&](int e) {
    double a = r[e], b = r[e + 1];
    return Slope(k, e) * Slope(j, e) * (f[e] * (2 * a + b) + f[e + 1] * (a + 2 * b)) /
           (6 * (b - a));
  });
}

// ∫ f b r² φ_j φ_k′: φ_k′ = ±1/h cancels the h of dr, leaving ∫₀¹ f b r r φ_j dt.
double CLammIdeal::CLMHA2InhomogeneousSolvent(int k, int j, double* r, int nmax) {
  int m = nmax < CLnGridSize ? nmax : CLnGridSize;
  if (k < 1 || k > m || j < 1 || j > m || std::abs(k - j) > 1 || CLnGridSolvent < m) return 0;
  const double *f = CLrelvisc.data(), *b = CLrelbuoy.data();
  return OverElements(k, j, m, [&](int e) {
    Bern p;
    p.c[0] = 1;
    p.Times(f[e], f[e + 1]);
    p.Times(b[e], b[e + 1]);
    p.Times(r[e], r[e + 1]);
    p.Times(r[e], r[e + 1]);
    p.Times(j == e ? 1 : 0, j == e ? 0 : 1);
    return Slope(k, e) * p.Integral();
  });
}

double CLammIdeal::CLMHA1InhomogeneousSolventCorrBackDiff(double* r, int nmax) {
  int n = nmax < CLnGridSize ? nmax : CLnGridSize;
  return r[n] * CLrelvisc[n] / (r[n] - r[n - 1]);
}

double CLammIdeal::CLMHA2InhomogeneousSolventCorrBackDiff(double* r, int nmax) {
  int n = nmax < CLnGridSize ? nmax : CLnGridSize;
  return CLrelvisc[n] * CLrelbuoy[n] * r[n] * r[n];
}
