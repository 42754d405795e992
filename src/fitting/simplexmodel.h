// A linear model of the fitted curves over the start vertices of a simplex: the vertices
// around vertex 1 give the change of every fitted point along each edge, and so, without
// further evaluations, the gradient and the Gauss-Newton curvature of the sum of squares at
// vertex 1 in the coordinates of the edges. From them the restarted simplex takes how far
// vertex 1 lies from a stationary point, measured in standard errors of the parameters, the
// point the model predicts as the minimum, and the principal axes of the error ellipsoid,
// along which the next start simplex is laid out.
#pragma once

#include <vector>

class FitProblem;
struct EntryDomain;

class SimplexSecantModel {
 public:
  // Whether a model of n parameters can be built on the problem: it must report its fits,
  // have more points than parameters, and be small enough to keep n + 1 sets of fits.
  static bool Usable(FitProblem& fp, int n);

  // The scales of entries 1..n (entry 0 unused) whose own value says nothing of their size: a
  // quarter of the range their quantity takes in the analysis (a baseline against the span of
  // the heats), 0 for none. Relative sizes of such an entry are taken against it where it is
  // larger than the entry's magnitude: from a baseline of 0, a unit of the heats is no size.
  void SetScales(const std::vector<double>& scales);
  // The domains of entries 1..n (entry 0 unused; empty: none). An entry the model's step would
  // carry beyond a bound of its domain is stopped on it: the step and the distance are those to
  // the optimum the fit can reach, with that entry on its bound, and Held says so.
  void SetDomains(const std::vector<EntryDomain>& domains);
  // Starts collecting the fits of the n + 1 vertices of one start simplex.
  void Begin(FitProblem& fp, int n);
  // The fits of the problem's last evaluation as those of vertex i (1..n+1).
  void Take(FitProblem& fp, int i);
  // Copies fits kept elsewhere as those of vertex i.
  void Put(int i, const std::vector<double>& fits);
  // Builds the model from the vertices p[1..n+1] whose fits were taken. False when the fits
  // give no curvature (every edge changes nothing) or the sum of squares is 0.
  bool Build(FitProblem& fp, float** p);

  bool Valid() const { return valid_; }
  // Distance of the stationary point the model predicts from vertex 1, in standard errors
  // (the residuals' own scale): the square root of the decrease it predicts over the
  // variance per degree of freedom.
  double Distance() const { return distance_; }
  // The directions the step and the distance take (with curvature, moving no entry by more than
  // its magnitude per standard error): with none the distance says nothing.
  int Determined() const { return determined_; }
  // Vertex 1 plus the fraction t of the model's step to its minimum, into out[1..n]; each
  // entry moves by at most maxrel of its magnitude (or maxrel where it is 0; or of its scale), the whole step
  // shortened alike.
  void StepPoint(double t, double maxrel, float* out) const;
  // True when the step stops entry i (1..n) on a bound it would otherwise cross.
  bool Held(int i) const { return valid_ && i >= 1 && i <= static_cast<int>(held_.size()) && held_[i - 1]; }
  // Rows 2..n+1 of p: row 1 plus c standard errors along each principal axis of the error
  // ellipsoid, each entry moved by at most maxrel of its magnitude (the axis shortened).
  // False when the model is not valid.
  bool OrientedRows(float** p, double c, double maxrel) const;
  // The standard error of entry i (1..n) at vertex 1 by the model: infinite where a direction
  // without curvature moves the entry. 0 when the model is not valid.
  double StandardError(int i) const;
  // The derivatives of the fits by each entry at vertex 1, from the secants along the edges:
  // column i - 1 for entry i, the problem's points each (the fits as it reports them); and
  // vertex 1 itself. False when the model is not valid or its edges span no n dimensions.
  bool Jacobian(std::vector<double>& columns) const;
  const std::vector<double>& Vertex() const { return base_; }

 private:
  int n_ = 0, npts_ = 0;
  bool valid_ = false;
  double distance_ = 0;
  int determined_ = 0;
  std::vector<double> fits_;  // (n + 1) × npts, vertex by vertex
  std::vector<double> base_;  // vertex 1
  std::vector<double> edges_;  // n × n: edge j (vertex j + 1 − vertex 1), column by column
  std::vector<double> axes_;   // n × n: principal axes in parameter units, one SE long each
  std::vector<double> step_;   // the model's step to its minimum, in parameter units
  std::vector<double> se_;     // standard error of each entry, infinite along a flat direction
  std::vector<double> scales_;  // the scales of SetScales, 0-based
  std::vector<EntryDomain> domains_;  // of SetDomains, 1-based
  std::vector<bool> held_;            // entries held on a bound, 0-based

  // The step and distance over the determined axes (dirs: each in parameter units per unit of
  // its coefficient, with its gradient grad and curvature curv), entries that would cross a
  // bound stopped on it (held_); var is the variance per degree of freedom.
  void StepHeld(const std::vector<std::vector<double>>& dirs, const std::vector<double>& grad,
                const std::vector<double>& curv, double var);
};
