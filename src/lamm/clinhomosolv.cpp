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

double CLammIdeal::CLGetAverageSinSolvent(double s) {
  const double b0 = 1 - CLVBAR * STANDARDDENSITY;
  double b = 1, f = 1;
  int n = CLnGridSolvent;
  if (CLbLinearSolventGradient && n > 0 && !CLbCompressibleSolvent) {
    b = (CLrelbuoy[1] + CLrelbuoy[n]) / 2;
    f = (CLrelvisc[1] + CLrelvisc[n]) / 2;
  } else if (CLbCompressibleSolvent) {
    b = (1 - CLVBAR * CLbufferdensity) / b0;
    f = 1 / CLbufferrelviscosity;
  } else if (CLbDynamicGradient) {
    b = (1 - CLVBARPHI * CLbufferdensity) / b0;
    f = 1 / CLbufferrelviscosity;
  }
  return s * b * f;
}

namespace {
// ∫ over the elements of [r_1, r_m] of g(x, e) by three-point Gauss (exact up to degree 5:
// the integrands are products of linear interpolants and powers of r of degree ≤ 5).
template <class G>
double Elements(const double* r, int k, int m, G g) {
  static const double xg[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
  static const double wg[3] = {5.0 / 9, 8.0 / 9, 5.0 / 9};
  double sum = 0;
  for (int e = k - 1; e <= k; e++) {
    if (e < 1 || e >= m) continue;
    double a = r[e], b = r[e + 1], mid = 0.5 * (a + b), half = 0.5 * (b - a);
    for (int q = 0; q < 3; q++) sum += wg[q] * half * g(mid + half * xg[q], e);
  }
  return sum;
}
struct Lin {  // hats and node-interpolated values on element e = [r_e, r_e+1]
  const double* r;
  double t(double x, int e) const { return (x - r[e]) / (r[e + 1] - r[e]); }
  double val(const double* v, double x, int e) const { return v[e] + (v[e + 1] - v[e]) * t(x, e); }
  double hat(int k, double x, int e) const {
    return k == e ? 1 - t(x, e) : k == e + 1 ? t(x, e) : 0;
  }
  double der(int k, int e) const {
    double h = r[e + 1] - r[e];
    return k == e ? -1 / h : k == e + 1 ? 1 / h : 0;
  }
};
}  // namespace

double CLammIdeal::CLMHA1InhomogeneousSolvent(int k, int j, double* r, int nmax) {
  int m = nmax < CLnGridSize ? nmax : CLnGridSize;
  if (k < 1 || k > m || j < 1 || j > m || std::abs(k - j) > 1 || CLnGridSolvent < m) return 0;
  Lin L{r};
  const double* f = CLrelvisc.data();
  return Elements(r, k, m, [&](double x, int e) {
    return L.val(f, x, e) * x * L.der(k, e) * L.der(j, e);
  });
}

double CLammIdeal::CLMHA2InhomogeneousSolvent(int k, int j, double* r, int nmax) {
  int m = nmax < CLnGridSize ? nmax : CLnGridSize;
  if (k < 1 || k > m || j < 1 || j > m || std::abs(k - j) > 1 || CLnGridSolvent < m) return 0;
  Lin L{r};
  const double *f = CLrelvisc.data(), *b = CLrelbuoy.data();
  return Elements(r, k, m, [&](double x, int e) {
    return L.val(f, x, e) * L.val(b, x, e) * x * x * L.hat(j, x, e) * L.der(k, e);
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
