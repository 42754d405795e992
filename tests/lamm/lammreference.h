// An independent high-accuracy solution of the Lamm equation in the sector-shaped cell, at
// constant rotor speed or after a linear acceleration from rest, for checking the finite-element
// solver against something it does not share code or discretisation with.
//
// Finite volumes on a uniform grid of cell centres (conservative fluxes, central differences,
// no flux through meniscus and bottom), Crank-Nicolson in time after two backward-Euler half
// steps (which damp the start-up layer at the meniscus). Both errors are even expansions in h
// and Δt, so one run with (N, Δt) and one with (2N, Δt/2) combine as (4 fine − coarse)/3 into a
// solution whose leading h² and Δt² terms cancel. Values between cell centres are read with
// four-point Lagrange interpolation, accurate to O(h⁴).
//
// With `accel` > 0 (rpm/s) the rotor starts from rest at t = 0 and speeds up linearly until it
// reaches `rpm`. Each step uses the exact mean of ω² over its interval (the operator is linear
// in ω²), and steps end where the ramp ends, so the extrapolation keeps its order.
#pragma once

#include <cmath>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

struct LammReference {
  double s, D, rpm, men, bot, c0;
  double accel = 0;  // rpm/s from rest; 0: at `rpm` from t = 0

  // Time at which the rotor reaches `rpm` (0 without a ramp).
  double RampEnd() const { return accel > 0 ? rpm / accel : 0; }

  // Mean of ω² over [t0, t1] (rad²/s²).
  double MeanOmegaSquare(double t0, double t1) const {
    const double k = 2 * M_PI / 60, wc = rpm * k;
    const double te = RampEnd();
    auto W = [&](double t) {  // ∫_0^t ω² dt
      if (te <= 0) return wc * wc * t;
      double a = accel * k, tr = t < te ? t : te;
      return a * a * tr * tr * tr / 3 + (t > te ? wc * wc * (t - te) : 0);
    };
    return (W(t1) - W(t0)) / (t1 - t0);
  }

  // Profiles at `times` (s, increasing), read at `radii`: result[k][j].
  std::vector<std::vector<double>> Solve(const std::vector<double>& times,
                                         const std::vector<double>& radii, int ncells,
                                         double dt) const {
    auto coarse = Run(times, radii, ncells, dt, 1);
    auto fine = Run(times, radii, 2 * ncells, dt, 2);
    for (size_t k = 0; k < coarse.size(); k++)
      for (size_t j = 0; j < coarse[k].size(); j++)
        coarse[k][j] = (4 * fine[k][j] - coarse[k][j]) / 3;
    return coarse;
  }

 private:
  std::vector<std::vector<double>> Run(const std::vector<double>& times,
                                       const std::vector<double>& radii, int N, double dt,
                                       int refine) const {
#if defined(__SSE__)
    // the depleted region near the meniscus decays into subnormal numbers, which are slow
    // and far below any tolerance: flush them to zero for this run
    const unsigned csr = _mm_getcsr();
    _mm_setcsr(csr | 0x8040);
#endif
    const double h = (bot - men) / N;
    std::vector<double> r(N), V(N), c(N, c0);
    for (int i = 0; i < N; i++) {
      r[i] = men + (i + 0.5) * h;
      V[i] = r[i] * h;  // ∫ r dr over the cell
    }
    // d(V c)/dt = (rJ)_{i−1/2} − (rJ)_{i+1/2}, J = −D ∂c/∂r + ω²s r c: the operator
    // A = Ad + ω² As c with Ad, As tridiagonal (lo, di, up per row), divided by V.
    std::vector<double> dlo(N, 0), ddi(N, 0), dup(N, 0), slo(N, 0), sdi(N, 0), sup(N, 0);
    for (int i = 0; i + 1 < N; i++) {
      double rf = men + (i + 1) * h;
      // face between i and i+1: rf J = rf(−D (c_{i+1} − c_i)/h + ω²s rf (c_i + c_{i+1})/2)
      double ad = rf * D / h, as = 0.5 * s * 1e-13 * rf * rf;
      // flux rf J = (ad + ω²as) c_i + (−ad + ω²as) c_{i+1} leaves cell i and enters cell i+1
      ddi[i] -= ad / V[i];
      dup[i] += ad / V[i];
      dlo[i + 1] += ad / V[i + 1];
      ddi[i + 1] -= ad / V[i + 1];
      sdi[i] -= as / V[i];
      sup[i] -= as / V[i];
      slo[i + 1] += as / V[i + 1];
      sdi[i + 1] += as / V[i + 1];
    }
    std::vector<double> lo(N), di(N), up(N);
    double fw2 = -1;  // the ω² that lo, di, up hold
    auto setOmegaSquare = [&](double w2) {
      if (w2 == fw2) return;
      fw2 = w2;
      for (int i = 0; i < N; i++) {
        lo[i] = dlo[i] + w2 * slo[i];
        di[i] = ddi[i] + w2 * sdi[i];
        up[i] = dup[i] + w2 * sup[i];
      }
    };
    std::vector<std::vector<double>> out;
    std::vector<double> rhs(N), cp(N), im(N), a(N);
    double fk = -1, ftheta = -1, fkw2 = -1;  // the step whose factorisation cp, im, a hold
    // (I − θΔt A) c_new = (I + (1 − θ)Δt A) c_old, A at the mean ω² of the step
    double t = 0;
    auto step = [&](double k, double theta) {
      setOmegaSquare(MeanOmegaSquare(t, t + k));
      t += k;
      if (k != fk || theta != ftheta || fw2 != fkw2) {
        fk = k;
        ftheta = theta;
        fkw2 = fw2;
        double prev = 0;
        for (int i = 0; i < N; i++) {
          a[i] = i > 0 ? -theta * k * lo[i] : 0;
          double m = 1 - theta * k * di[i] - a[i] * prev;
          im[i] = 1 / m;
          prev = cp[i] = -theta * k * up[i] * im[i];
        }
      }
      const double e = (1 - theta) * k;
      for (int i = 0; i < N; i++) {
        double Ac = di[i] * c[i] + (i > 0 ? lo[i] * c[i - 1] : 0) + (i + 1 < N ? up[i] * c[i + 1] : 0);
        rhs[i] = c[i] + e * Ac;
      }
      double d = 0;
      for (int i = 0; i < N; i++) d = rhs[i] = (rhs[i] - a[i] * d) * im[i];
      c[N - 1] = rhs[N - 1];
      for (int i = N - 2; i >= 0; i--) c[i] = rhs[i] - cp[i] * c[i + 1];
    };
    bool started = false;
    // interval ends: the scan times, and the end of the ramp where it falls between them
    std::vector<double> ends;
    const double te = RampEnd();
    for (double T : times) {
      double last = ends.empty() ? 0 : ends.back();
      if (te > last && te < T) ends.push_back(te);
      ends.push_back(T);
    }
    double t0 = 0;
    size_t next = 0;
    for (double T : ends) {
      double span = T - t0;
      int nsteps = (int)std::ceil(span / dt - 1e-9);
      if (nsteps < 1) nsteps = 1;
      nsteps *= refine;
      double k = span / nsteps;
      for (int q = 0; q < nsteps; q++) {
        if (!started) {
          step(0.5 * k, 1.0);
          step(0.5 * k, 1.0);
          started = true;
        } else {
          step(k, 0.5);
        }
      }
      t = t0 = T;  // no drift from summing the steps
      if (next >= times.size() || T != times[next]) continue;
      next++;
      std::vector<double> row;
      for (double x : radii) row.push_back(Interpolate(r, c, x, h));
      out.push_back(row);
    }
#if defined(__SSE__)
    _mm_setcsr(csr);
#endif
    return out;
  }

  double Interpolate(const std::vector<double>& r, const std::vector<double>& c, double x,
                     double h) const {
    int N = (int)r.size();
    int i = (int)std::floor((x - r[0]) / h) - 1;  // first of the four cells
    if (i < 0) i = 0;
    if (i > N - 4) i = N - 4;
    double v = 0;
    for (int a = 0; a < 4; a++) {
      double l = 1;
      for (int b = 0; b < 4; b++)
        if (b != a) l *= (x - r[i + b]) / (r[i + a] - r[i + b]);
      v += l * c[i + a];
    }
    return v;
  }
};
