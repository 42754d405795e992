// Point speciation of a reacting-system run: the engine's own mass-action solvers, or, for the
// earlier global-array solver (CKXbModelSolvers), the interaction-model solvers at one point of
// a uniform cell (no centrepiece, cell-average factors discarded, sedimentation-equilibrium
// arguments 0), with the search controls handed over just before and cleared just after each
// call.
#include "kinetics/sedkinetix.h"
#include "models/massaction.h"
#include "models/ternary.h"

namespace {
// Hands the engine's search controls to the model solvers for one call.
struct ModelSolverCall {
  // The controls live outside this object, so an instance covers exactly one solver call. Were two
  // alive at once, the first to be destroyed would clear the flags for the other.
  ModelSolverCall(const CSedKinetix& k) {
    bMCForIsotherm = true;
    bMCABBExtControl = k.CKXbMCABBExtControl;
    bMCTernABCExtControl = k.CKXbMCTernABCExtControl;
    // The precision and starting values are set anew for every call because the destructor leaves
    // them as they are; after a call they still hold what this engine handed over.
    MCABBPrecision = k.CKXMCABBPrecision;
    MCABBInitial = k.CKXMCABBInitial;
    MCTernABCInitial = k.CKXMCTernABCInitial;
    MCTernABBCInitial = k.CKXMCTernABBCInitial;
    MCTernABBCCInitial = k.CKXMCTernABBCCInitial;
  }
  // Runs when the calling method's scope ends, hence after the solver has written its results, and
  // also if the solver throws. It sets the three flags to false rather than to the values they had
  // before.
  ~ModelSolverCall() {
    bMCForIsotherm = false;
    bMCABBExtControl = false;
    bMCTernABCExtControl = false;
  }
  // Thirteen elements let the solvers' outputs use the species numbers 1 to 12 as indices, with
  // n[0] spare. SpeciateTernABBCC needs all twelve, so a model with more species needs a longer
  // array.
  double n[13] = {0};  // cell-average factors, not read
};
}  // namespace

void CSedKinetix::SpeciateABC(double* ca, double* cb, double* cab, double At, double Bt,
                              double Ka) {
  // Returning before the hand-over keeps the model solvers' controls untouched when the engine's
  // own solver does the work.
  if (!CKXbModelSolvers) {
    CKXMassConservationABC(ca, cb, cab, At, Bt, Ka);
    return;
  }
  // It has to be a named local: an unnamed temporary would be destroyed at the end of its own
  // statement, and the flags would be cleared before the solver runs.
  ModelSolverCall c(*this);
  MassConservationABC(NOCENTERPIECE, ca, cb, cab, &c.n[1], &c.n[2], &c.n[3], At, Bt, Ka, 0, 0, 0,
                      0, 0, 0);
}

// Results go to w[1] to w[4], counted from 1 like the species, so the caller's array needs at
// least five elements; w[0] is left alone.
void CSedKinetix::SpeciateABB(double* w, double At, double Bt, double K1, double K2) {
  if (!CKXbModelSolvers) {
    CKXMassConservationABB(&w[1], &w[2], &w[3], &w[4], At, Bt, K1, K2);
    return;
  }
  ModelSolverCall c(*this);
  MassConservationABB(NOCENTERPIECE, &w[1], &w[2], &w[3], &w[4], &c.n[1], &c.n[2], &c.n[3],
                      &c.n[4], At, Bt, K1, K2, 0, 0, 0, 0, 0, 0);
}

void CSedKinetix::SpeciateAABC2Site(double* w, double At, double Bt, double KAA, double KAB,
                                    double K21, double K22) {
  if (!CKXbModelSolvers) {
    CKXMassConservationAABC2Site(&w[1], &w[2], &w[3], &w[4], &w[5], &w[6], At, Bt, KAA, KAB, K21,
                                 K22);
    return;
  }
  // The model solver delivers A, AA, B, AB, AAB, AABB; the species order is A, B, AA, ...
  ModelSolverCall c(*this);
  double* n = c.n;
  // Outputs two and three are crossed: AA goes to w[3] and B to w[2]. If the solver delivers A =
  // 3, AA = 1, B = 2, then w[1] to w[3] hold 3, 2, 1, as the engine's own solver leaves them.
  // Passed straight through, the dimer would be read as free B. The factors are crossed alike to
  // keep their indices matched.
  MassConservationAABC2Site(NOCENTERPIECE, &w[1], &w[3], &w[2], &w[4], &w[5], &w[6], &n[1],
                            &n[3], &n[2], &n[4], &n[5], &n[6], At, Bt, KAA, KAB, K21, K22, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0);
}

void CSedKinetix::SpeciateABTrimer(double* w, double At, double Bt, double K1, double K2,
                                   double K3) {
  if (!CKXbModelSolvers) {
    CKXMassConservationABTrimer(&w[1], &w[2], &w[3], &w[4], &w[5], At, Bt, K1, K2, K3);
    return;
  }
  ModelSolverCall c(*this);
  double* n = c.n;
  MassConservationABTrimer(NOCENTERPIECE, &w[1], &w[2], &w[3], &w[4], &w[5], &n[1], &n[2], &n[3],
                           &n[4], &n[5], At, Bt, K1, K2, K3, 0, 0, 0, 0, 0, 0);
}

// Takes one pointer per species instead of an array, so the caller decides where each result is
// stored. Both solvers receive the pointers and constants in the same order.
void CSedKinetix::SpeciateAB1B2(double* a, double* b, double* ab, double* ba, double* bab,
                                double At, double Bt, double KAB, double KBA, double KBAB) {
  if (!CKXbModelSolvers) {
    CKXMassConservationAB1B2(a, b, ab, ba, bab, At, Bt, KAB, KBA, KBAB);
    return;
  }
  ModelSolverCall c(*this);
  double* n = c.n;
  MassConservationAB1B2(NOCENTERPIECE, a, b, ab, ba, bab, &n[1], &n[2], &n[3], &n[4], &n[5], At,
                        Bt, KAB, KBA, KBAB, 0, 0, 0, 0, 0, 0);
}

void CSedKinetix::SpeciateTernABC(double* w, double At, double Bt, double Ct, double KAB,
                                  double KAC, double KABC) {
  if (!CKXbModelSolvers) {
    CKXMassConservationTernABC(&w[1], &w[2], &w[3], &w[4], &w[5], &w[6], At, Bt, Ct, KAB, KAC,
                               KABC);
    return;
  }
  ModelSolverCall c(*this);
  double* n = c.n;
  MassConservationTernABC(NOCENTERPIECE, &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &n[1], &n[2],
                          &n[3], &n[4], &n[5], &n[6], At, Bt, Ct, KAB, KAC, KABC, 0, 0, 0, 0, 0,
                          0, 0, 0, 0, 0);
}

// The two arrays count differently: w runs from 1 to 10, K from 0 to 6. Ten species less the three
// free components leave seven constants.
void CSedKinetix::SpeciateTernABBC(double* w, double At, double Bt, double Ct, const double* K) {
  if (!CKXbModelSolvers) {
    CKXMassConservationTernABBC(&w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8], &w[9],
                                &w[10], At, Bt, Ct, K[0], K[1], K[2], K[3], K[4], K[5], K[6]);
    return;
  }
  ModelSolverCall c(*this);
  double* n = c.n;
  MassConservationTernABBC(NOCENTERPIECE, &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8],
                           &w[9], &w[10], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8],
                           &n[9], &n[10], At, Bt, Ct, K[0], K[1], K[2], K[3], K[4], K[5], K[6], 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Fills w[1] to w[12] and reads K[0] to K[8], so w needs thirteen elements and K nine.
void CSedKinetix::SpeciateTernABBCC(double* w, double At, double Bt, double Ct,
                                    const double* K) {
  if (!CKXbModelSolvers) {
    CKXMassConservationTernABBCC(&w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8], &w[9],
                                 &w[10], &w[11], &w[12], At, Bt, Ct, K[0], K[1], K[2], K[3], K[4],
                                 K[5], K[6], K[7], K[8]);
    return;
  }
  ModelSolverCall c(*this);
  double* n = c.n;
  MassConservationTernABBCC(NOCENTERPIECE, &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7],
                            &w[8], &w[9], &w[10], &w[11], &w[12], &n[1], &n[2], &n[3], &n[4],
                            &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], &n[12], At, Bt, Ct,
                            K[0], K[1], K[2], K[3], K[4], K[5], K[6], K[7], K[8], 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void CSedKinetix::SpeciateAAn(double* ca, double* cn, double At, double Ka, double n) {
  if (!CKXbModelSolvers) {
    CKXMassConservationAAn(ca, cn, At, Ka, n);
    return;
  }
  ModelSolverCall c(*this);
  // The factors are written as c.n because n is already the parameter here. That parameter comes
  // after two of the zeros, not directly after Ka as in the engine's solver; since the
  // neighbouring arguments are plain numbers too, a misplaced one would still compile.
  MassConservationAAn(NOCENTERPIECE, ca, cn, &c.n[1], &c.n[2], nullptr, At, Ka, 0, 0, n, 0, 0, 0,
                      0);
}

void CSedKinetix::SpeciateAmn(double* c1, double* cm, double* cn, double At, double KM,
                              double KN, int m, int n) {
  if (!CKXbModelSolvers) {
    CKXMassConservationAmn(c1, cm, cn, At, KM, KN, m, n);
    return;
  }
  ModelSolverCall c(*this);
  // Unlike in SpeciateAAn, m and n directly follow the constants here and the zeros come after
  // them.
  MassConservationAmn(NOCENTERPIECE, c1, cm, cn, &c.n[1], &c.n[2], &c.n[3], nullptr, At, KM, KN,
                      m, n, 0, 0, 0, 0, 0, 0, 0, 0);
}
