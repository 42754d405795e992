// Internal core shared by the closed-form effective-particle forms (scalar, vector, transition
// line). Not part of the public interface: include models/ept.h instead.
#pragma once

namespace eptcore {

enum class Kind { ABC, ABBC, AABC, ABBBC, AAABC };

// One two-component model: the free-component velocities, the complex velocities (in the
// order AB, then the two- and three-fold complexes) and the sequential constants.
struct Model {
  Kind kind;
  double vA, vB;
  double v[3];  // complex velocities, S
  double K[3];  // K, K2seq, K3seq (sequential, linear)
  int ncx;      // number of complexes
};

// Results of one composition.
struct Point {
  double afree = 0, bfree = 0;
  double cx[3] = {0, 0, 0};  // complexes in model order
  double crit = 0;           // critical B total at the A total
  bool phaseA = false, phaseB = false;
  double vslow = 0, vfast = 0, aslow = 0, afast = 0, bslow = 0, bfast = 0;
};

// Velocity-order and constant checks; shows the message with `fname` and returns false.
bool CheckModel(const Model& m, const char* fname);
// One composition. `wantcrit`: search the critical total (always done for ABC).
// `checkneg`: reject negative totals with the message. Returns the scalar form's result.
bool ComputePoint(const Model& m, const char* fname, double Atot, double Btot, bool wantcrit,
                  bool checkneg, Point* out);
// Critical B total at Atot; `transline` selects the bracket starts of the transition-line form.
double CriticalBtot(const Model& m, double Atot, bool transline);

}  // namespace eptcore
