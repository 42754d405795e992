// Zeros of a real polynomial by the three-stage algorithm of Jenkins and Traub for real
// coefficients: ACM TOMS Algorithm 493 (M. A. Jenkins, 1975), with its scaling, its Cauchy
// lower bound on the root moduli, fixed-shift, quadratic and linear iterations and deflation.
#include <cmath>
#include <vector>

#include "kit/polint.h"

namespace {

class Rpoly {
 public:
  int Solve(const double* op, int degree, double* zeror, double* zeroi);

 private:
  void fxshfr(int l2, int* nz);
  void quadit(double* uu, double* vv, int* nz);
  void realit(double* sss, int* nz, int* iflag);
  void calcsc(int* type);
  void nextk(int* type);
  void newest(int type, double* uu, double* vv);
  static void quadsd(int nn, double u, double v, const std::vector<double>& p,
                     std::vector<double>& q, double* a, double* b);
  static void quad(double a, double b1, double c, double* sr, double* si, double* lr, double* li);
  bool ScaleAndBound(double* bnd);

  std::vector<double> p, qp, k, qk, svk;
  double sr = 0, si = 0, u = 0, v = 0, a = 0, b = 0, c = 0, d = 0, a1 = 0, a3 = 0, a7 = 0;
  double e = 0, f = 0, g = 0, h = 0, szr = 0, szi = 0, lzr = 0, lzi = 0;
  double eta = 2.22e-16, are = 2.22e-16, mre = 2.22e-16;
  int n = 0;
};

constexpr double kBase = 2.0, kInfin = 3.4e38, kSmalno = 1.2e-38;

int Rpoly::Solve(const double* op, int degree, double* zeror, double* zeroi) {
  double xx = std::sqrt(0.5), yy = -xx;
  const double rot = 94.0 * 0.017453293;
  const double cosr = std::cos(rot), sinr = std::sin(rot);
  n = degree;
  if (degree < 1 || op[0] == 0.0) return -1;
  for (int i = 0; i <= degree; ++i)
    if (!std::isfinite(op[i])) return -1;
  // Zeros at the origin.
  while (n > 0 && op[n] == 0.0) {
    int j = degree - n;
    zeror[j] = 0.0;
    zeroi[j] = 0.0;
    --n;
  }
  if (n < 1) return -1;
  p.assign(op, op + n + 1);
  qp.assign(n + 1, 0.0);
  k.assign(n + 1, 0.0);
  qk.assign(n + 1, 0.0);
  svk.assign(n + 1, 0.0);

  for (;;) {
    if (n == 1) {
      zeror[degree - 1] = -p[1] / p[0];
      zeroi[degree - 1] = 0.0;
      n -= 1;
      break;
    }
    if (n == 2) {
      quad(p[0], p[1], p[2], &zeror[degree - 2], &zeroi[degree - 2], &zeror[degree - 1],
           &zeroi[degree - 1]);
      n -= 2;
      break;
    }
    double bnd;
    ScaleAndBound(&bnd);
    // Stage 1: the derivative as the first K polynomial, then five shift-free steps.
    int nm1 = n - 1;
    for (int i = 1; i < n; ++i) k[i] = double(n - i) * p[i] / double(n);
    k[0] = p[0];
    double aa = p[n], bb = p[n - 1];
    bool zerok = k[n - 1] == 0.0;
    for (int jj = 0; jj < 5; ++jj) {
      double cc = k[n - 1];
      if (!zerok) {
        double t = -aa / cc;
        for (int i = 0; i < nm1; ++i) {
          int j = n - i - 1;
          k[j] = t * k[j - 1] + p[j];
        }
        k[0] = p[0];
        zerok = std::fabs(k[n - 1]) <= std::fabs(bb) * eta * 10.0;
      } else {
        for (int i = 0; i < nm1; ++i) {
          int j = n - i - 1;
          k[j] = k[j - 1];
        }
        k[0] = 0.0;
        zerok = k[n - 1] == 0.0;
      }
    }
    std::vector<double> temp(k.begin(), k.begin() + n);
    // Stage 2: fixed shifts of modulus bnd, rotated by 94° before every attempt.
    bool found = false;
    for (int cnt = 0; cnt < 20 && !found; ++cnt) {
      double xxx = cosr * xx - sinr * yy;
      yy = sinr * xx + cosr * yy;
      xx = xxx;
      sr = bnd * xx;
      si = bnd * yy;
      u = -2.0 * sr;
      v = bnd;
      int nz;
      fxshfr(20 * (cnt + 1), &nz);
      if (nz != 0) {
        // Deflate and store the zero or zeros found.
        int j = degree - n;
        zeror[j] = szr;
        zeroi[j] = szi;
        n -= nz;
        for (int i = 0; i <= n; ++i) p[i] = qp[i];
        if (nz != 1) {
          zeror[j + 1] = lzr;
          zeroi[j + 1] = lzi;
        }
        found = true;
      } else {
        for (int i = 0; i < n; ++i) k[i] = temp[i];
      }
    }
    if (!found) break;  // no convergence with 20 shifts
  }
  return degree - n;
}

// Scales the coefficients by a power of the base against overflow and undetected underflow,
// then returns the Cauchy lower bound on the moduli of the zeros.
bool Rpoly::ScaleAndBound(double* bnd) {
  const double lo = kSmalno / eta;
  double max = 0.0, min = kInfin;
  for (int i = 0; i <= n; ++i) {
    double x = std::fabs(p[i]);
    if (x > max) max = x;
    if (x != 0.0 && x < min) min = x;
  }
  double sc = lo / min;
  bool scale = true;
  if (sc > 1.0 && kInfin / sc < max) scale = false;
  if (sc <= 1.0) {
    if (max < 10.0) scale = false;
    if (sc == 0.0) sc = kSmalno;
  }
  if (scale) {
    int l = static_cast<int>(std::log(sc) / std::log(kBase) + 0.5);
    double factor = std::pow(kBase, l);
    if (factor != 1.0)
      for (int i = 0; i <= n; ++i) p[i] *= factor;
  }
  std::vector<double> pt(n + 1);
  for (int i = 0; i <= n; ++i) pt[i] = std::fabs(p[i]);
  pt[n] = -pt[n];
  double x = std::exp((std::log(-pt[n]) - std::log(pt[0])) / double(n));
  if (pt[n - 1] != 0.0) {
    double xm = -pt[n] / pt[n - 1];
    if (xm < x) x = xm;
  }
  // Chop the interval (0, x) until ff <= 0.
  for (;;) {
    double xm = x * 0.1;
    double ff = pt[0];
    for (int i = 1; i <= n; ++i) ff = ff * xm + pt[i];
    if (ff <= 0.0) break;
    x = xm;
  }
  double dx = x;
  // Newton iteration until x converges to two decimal places.
  while (std::fabs(dx / x) > 0.005) {
    double ff = pt[0], df = ff;
    for (int i = 1; i < n; ++i) {
      ff = ff * x + pt[i];
      df = df * x + ff;
    }
    ff = ff * x + pt[n];
    dx = ff / df;
    x -= dx;
  }
  *bnd = x;
  return scale;
}

// Stage 2 with l2 fixed-shift steps; on convergence of the shift sequences it enters the
// quadratic (stage 3, variable shift) or the linear iteration. nz = zeros found.
void Rpoly::fxshfr(int l2, int* nz) {
  double svu, svv, ui, vi, s;
  double betas = 0.25, betav = 0.25, oss = sr, ovv = v, ss, vv, ts, tv;
  double ots = 0.0, otv = 0.0, tvv, tss;
  int type, iflag;
  bool vpass, spass, vtry, stry;
  *nz = 0;
  quadsd(n, u, v, p, qp, &a, &b);
  calcsc(&type);
  for (int j = 0; j < l2; ++j) {
    nextk(&type);
    calcsc(&type);
    newest(type, &ui, &vi);
    vv = vi;
    ss = 0.0;
    if (k[n - 1] != 0.0) ss = -p[n] / k[n - 1];
    tv = 1.0;
    ts = 1.0;
    if (j != 0 && type != 3) {
      if (vv != 0.0) tv = std::fabs((vv - ovv) / vv);
      if (ss != 0.0) ts = std::fabs((ss - oss) / ss);
      tvv = tv < otv ? tv * otv : 1.0;
      tss = ts < ots ? ts * ots : 1.0;
      vpass = tvv < betav;
      spass = tss < betas;
      if (spass || vpass) {
        svu = u;
        svv = v;
        for (int i = 0; i < n; ++i) svk[i] = k[i];
        s = ss;
        vtry = false;
        stry = false;
        // Iterate on the faster converging sequence; each failure lowers its criterion.
        enum Next { Quadratic, Linear, Restore } next =
            ((spass && !vpass) || tss < tvv) ? Linear : Quadratic;
        for (;;) {
          if (next == Quadratic) {
            quadit(&ui, &vi, nz);
            if (*nz > 0) return;
            vtry = true;
            betav *= 0.25;
            if (stry || !spass) {
              next = Restore;
              continue;
            }
            for (int i = 0; i < n; ++i) k[i] = svk[i];
            next = Linear;
          } else if (next == Linear) {
            realit(&s, nz, &iflag);
            if (*nz > 0) return;
            stry = true;
            betas *= 0.25;
            if (iflag == 0) {
              next = Restore;
              continue;
            }
            // An almost double real zero: try the quadratic iteration from it.
            ui = -(s + s);
            vi = s * s;
            next = Quadratic;
          } else {
            u = svu;
            v = svv;
            for (int i = 0; i < n; ++i) k[i] = svk[i];
            if (vpass && !vtry) {
              next = Quadratic;
              continue;
            }
            quadsd(n, u, v, p, qp, &a, &b);
            calcsc(&type);
            break;
          }
        }
      }
    }
    ovv = vv;
    oss = ss;
    otv = tv;
    ots = ts;
  }
}

// Variable-shift iteration for a quadratic factor starting from x² + uu·x + vv.
void Rpoly::quadit(double* uu, double* vv, int* nz) {
  double ui, vi, omp = 0.0, relstp = 0.0;
  int type;
  bool tried = false;
  *nz = 0;
  u = *uu;
  v = *vv;
  int j = 0;
  for (;;) {
    quad(1.0, u, v, &szr, &szi, &lzr, &lzi);
    // Return if the roots of the quadratic are real and not close to multiple or nearly
    // equal and of opposite sign.
    if (std::fabs(std::fabs(szr) - std::fabs(lzr)) > 0.01 * std::fabs(lzr)) return;
    quadsd(n, u, v, p, qp, &a, &b);
    double mp = std::fabs(a - szr * b) + std::fabs(szi * b);
    // A rigorous bound on the rounding error in evaluating p.
    double zm = std::sqrt(std::fabs(v));
    double ee = 2.0 * std::fabs(qp[0]);
    double t = -szr * b;
    for (int i = 1; i < n; ++i) ee = ee * zm + std::fabs(qp[i]);
    ee = ee * zm + std::fabs(a + t);
    ee *= (5.0 * mre + 4.0 * are);
    ee = ee - (5.0 * mre + 2.0 * are) * (std::fabs(a + t) + std::fabs(b)) * zm;
    ee = ee + 2.0 * are * std::fabs(t);
    if (mp <= 20.0 * ee) {
      *nz = 2;
      return;
    }
    ++j;
    if (j > 20) return;
    if (j >= 2 && !(relstp > 0.01 || mp < omp || tried)) {
      // A cluster appears to stall the convergence: five fixed-shift steps with a u, v close
      // to the cluster.
      if (relstp < eta) relstp = eta;
      relstp = std::sqrt(relstp);
      u = u - u * relstp;
      v = v + v * relstp;
      quadsd(n, u, v, p, qp, &a, &b);
      for (int i = 0; i < 5; ++i) {
        calcsc(&type);
        nextk(&type);
      }
      tried = true;
      j = 0;
    }
    omp = mp;
    calcsc(&type);
    nextk(&type);
    calcsc(&type);
    newest(type, &ui, &vi);
    if (vi == 0.0) return;  // not converging
    relstp = std::fabs((vi - v) / vi);
    u = ui;
    v = vi;
  }
}

// Variable-shift iteration for a real zero starting at *sss; iflag signals a cluster of zeros
// near the real axis (the caller then tries the quadratic iteration).
void Rpoly::realit(double* sss, int* nz, int* iflag) {
  double pv, kv, t = 0.0, s = *sss, ms, mp, omp = 0.0, ee;
  *nz = 0;
  *iflag = 0;
  int j = 0;
  for (;;) {
    pv = p[0];
    qp[0] = pv;
    for (int i = 1; i <= n; ++i) {
      pv = pv * s + p[i];
      qp[i] = pv;
    }
    mp = std::fabs(pv);
    ms = std::fabs(s);
    ee = (mre / (are + mre)) * std::fabs(qp[0]);
    for (int i = 1; i <= n; ++i) ee = ee * ms + std::fabs(qp[i]);
    if (mp <= 20.0 * ((are + mre) * ee - mre * mp)) {
      *nz = 1;
      szr = s;
      szi = 0.0;
      return;
    }
    ++j;
    if (j > 10) return;
    if (j >= 2 && !(std::fabs(t) > 0.001 * std::fabs(s - t) || mp < omp)) {
      *iflag = 1;
      *sss = s;
      return;
    }
    omp = mp;
    kv = k[0];
    qk[0] = kv;
    for (int i = 1; i < n; ++i) {
      kv = kv * s + k[i];
      qk[i] = kv;
    }
    if (std::fabs(kv) <= std::fabs(k[n - 1]) * 10.0 * eta) {
      k[0] = 0.0;
      for (int i = 1; i < n; ++i) k[i] = qk[i - 1];
    } else {
      t = -pv / kv;
      k[0] = qp[0];
      for (int i = 1; i < n; ++i) k[i] = t * qk[i - 1] + qp[i];
    }
    kv = k[0];
    for (int i = 1; i < n; ++i) kv = kv * s + k[i];
    t = 0.0;
    if (std::fabs(kv) > std::fabs(k[n - 1]) * 10.0 * eta) t = -pv / kv;
    s += t;
  }
}

// Scalars for the next K polynomial and the new shift; type 3 means the quadratic is almost a
// factor of K, types 1 and 2 divide the formulas by c or d.
void Rpoly::calcsc(int* type) {
  quadsd(n - 1, u, v, k, qk, &c, &d);
  if (std::fabs(c) <= std::fabs(k[n - 1] * 100.0 * eta) &&
      std::fabs(d) <= std::fabs(k[n - 2] * 100.0 * eta)) {
    *type = 3;
    return;
  }
  if (std::fabs(d) < std::fabs(c)) {
    *type = 1;
    e = a / c;
    f = d / c;
    g = u * e;
    h = v * b;
    a3 = a * e + (h / c + g) * b;
    a1 = b - a * (d / c);
    a7 = a + g * d + h * f;
    return;
  }
  *type = 2;
  e = a / d;
  f = c / d;
  g = u * b;
  h = v * b;
  a3 = (a + g) * e + h * (b / d);
  a1 = b * f - a;
  a7 = (f + u) * a + h;
}

void Rpoly::nextk(int* type) {
  if (*type == 3) {
    k[0] = 0.0;
    k[1] = 0.0;
    for (int i = 2; i < n; ++i) k[i] = qk[i - 2];
    return;
  }
  double temp = *type == 1 ? b : a;
  if (std::fabs(a1) <= std::fabs(temp) * eta * 10.0) {
    // a1 nearly zero: the special form of the recurrence.
    k[0] = 0.0;
    k[1] = -a7 * qp[0];
    for (int i = 2; i < n; ++i) k[i] = a3 * qk[i - 2] - a7 * qp[i - 1];
    return;
  }
  a7 /= a1;
  a3 /= a1;
  k[0] = qp[0];
  k[1] = qp[1] - a7 * qp[0];
  for (int i = 2; i < n; ++i) k[i] = a3 * qk[i - 2] - a7 * qp[i - 1] + qp[i];
}

void Rpoly::newest(int type, double* uu, double* vv) {
  if (type == 3) {
    *uu = 0.0;
    *vv = 0.0;
    return;
  }
  double a4, a5;
  if (type == 2) {
    a4 = (a + g) * f + h;
    a5 = (f + u) * c + v * d;
  } else {
    a4 = a + u * b + h * f;
    a5 = c + (u + v * f) * d;
  }
  double b1 = -k[n - 1] / p[n];
  double b2 = -(k[n - 2] + b1 * p[n - 1]) / p[n];
  double c1 = v * b2 * a1;
  double c2 = b1 * a7;
  double c3 = b1 * b1 * a3;
  double c4 = c1 - c2 - c3;
  double temp = a5 + b1 * a4 - c4;
  if (temp == 0.0) {
    *uu = 0.0;
    *vv = 0.0;
    return;
  }
  *uu = u - (u * (c3 + c2) + v * (b1 * a1 + b2 * a7)) / temp;
  *vv = v * (1.0 + c4 / temp);
}

// Synthetic division of p[0..nn] by x² + u·x + v: quotient in q, remainder a·(x + u) + b.
void Rpoly::quadsd(int nn, double u, double v, const std::vector<double>& p,
                   std::vector<double>& q, double* a, double* b) {
  *b = p[0];
  q[0] = *b;
  *a = p[1] - (*b) * u;
  q[1] = *a;
  for (int i = 2; i <= nn; ++i) {
    double c = p[i] - (*a) * u - (*b) * v;
    q[i] = c;
    *b = *a;
    *a = c;
  }
}

// Zeros of a·x² + b1·x + c, avoiding overflow in the discriminant; sr, si the smaller.
void Rpoly::quad(double a, double b1, double c, double* sr, double* si, double* lr, double* li) {
  if (a == 0.0) {
    *sr = b1 != 0.0 ? -c / b1 : 0.0;
    *lr = 0.0;
    *si = 0.0;
    *li = 0.0;
    return;
  }
  if (c == 0.0) {
    *sr = 0.0;
    *lr = -b1 / a;
    *si = 0.0;
    *li = 0.0;
    return;
  }
  double b = b1 / 2.0, d, e;
  if (std::fabs(b) < std::fabs(c)) {
    e = c < 0.0 ? -a : a;
    e = b * (b / std::fabs(c)) - e;
    d = std::sqrt(std::fabs(e)) * std::sqrt(std::fabs(c));
  } else {
    e = 1.0 - (a / b) * (c / b);
    d = std::sqrt(std::fabs(e)) * std::fabs(b);
  }
  if (e < 0.0) {
    *sr = -b / a;
    *lr = *sr;
    *si = std::fabs(d / a);
    *li = -(*si);
  } else {
    if (b >= 0.0) d = -d;
    *lr = (-b + d) / a;
    *sr = *lr != 0.0 ? (c / (*lr)) / a : 0.0;
    *si = 0.0;
    *li = 0.0;
  }
}

}  // namespace

int rpoly(double* op, int degree, double* zeror, double* zeroi) {
  Rpoly solver;
  return solver.Solve(op, degree, zeror, zeroi);
}

int realcubroot(double a0, double a1, double a2, double a3, double* res, int* nres) {
  double cubinput[4], cuboutputre[4], cuboutputim[4];
  int degree = a3 != 0.0 ? 3 : a2 != 0.0 ? 2 : a1 != 0.0 ? 1 : 0;
  int nrealcubroots = 0;
  if (degree > 0) {
    const double coeffs[4] = {a3, a2, a1, a0};
    for (int i = 0; i <= degree; ++i) cubinput[i] = coeffs[3 - degree + i];
    int cuboutputn = rpoly(cubinput, degree, cuboutputre, cuboutputim);
    if (cuboutputn < 0) {
      // Only the leading coefficient is non-zero: every root lies at 0.
      cuboutputn = degree;
      for (int i = 0; i < degree; ++i) cuboutputre[i] = cuboutputim[i] = 0.0;
    }
    for (int i = 0; i < cuboutputn; ++i)
      if (std::fabs(cuboutputim[i]) < 1e-12) res[++nrealcubroots] = cuboutputre[i];
  }
  if (nres) *nres = nrealcubroots;
  return nrealcubroots;
}
