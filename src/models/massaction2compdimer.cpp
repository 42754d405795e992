// Mass conservation of A + B hetero-association in which A, and possibly B, also dimerise:
// the two-site model with A dimers, the two-site model with A and B dimers, and the
// homo-hetero model (dimers and one mixed tetramer).
#include <cmath>

#include "models/massactionimpl.h"

// Solves the two coupled balances of A and B as a search in free A alone. For each trial value the
// B balance is a quadratic in free B, whose positive root goes into the A balance, and the search
// drives that imbalance to zero. These variables hold each association constant times the average
// factor of its species, and work alongside totals and monomer factors shared with the other
// hetero-association models. A solver must therefore write the values its imbalance function reads
// before it searches. The homo-hetero model has no search of its own and runs the model with both
// dimers with two constants at zero.
constinit thread_local double mbKAAnaa = 0, mbKBBnbb = 0, mbKABnab = 0, mbK21naab = 0, mbK12nbba = 0,
                    mbK22naabb = 0;

using namespace massaction_detail;

namespace {

// Positive root of q·b² + w·b − t = 0.
double FreeB(double q, double w, double t) { return PositiveQuadraticRoot(q, w, t); }

// B balance of the A-dimer two-site model at free A x.
double FreeBOfAABC2Site(double x) {
  // w gathers the species with one B: free B, AB and AAB. AABB holds two, hence the factor 2 in
  // the quadratic term. With mbnb, mbKABnab and mbK22naabb at 1, mbK21naab at 0, x = 1 and a B
  // total of 4, 2b² + 2b − 4 = 0 gives b = 1.
  double w = mbnb + mbKABnab * x + mbK21naab * x * x;
  return FreeB(2.0 * mbK22naabb * x * x, w, mbbtot);
}

// B balance of the model with both dimers at free A x.
double FreeBOfAABBCC2Site(double x) {
  double w = mbnb + mbKABnab * x + mbK21naab * x * x;
  // BB, BBA and AABB each hold two B and so share the factor 2. The BB term does not depend on x,
  // so the equation stays quadratic even as free A goes to zero.
  double q = 2.0 * (mbK22naabb * x * x + mbKBBnbb + mbK12nbba * x);
  return FreeB(q, w, mbbtot);
}

// Self-association of one component alone (the other total is zero): A + A2.
void DimerOnly(CENTERPIECETYPE cp, double* c, double* c2, double ctot, double K, double eqsigma,
               double buoyM, double r0, double men, double bot) {
  // The factors land in locals and are dropped, as the calling models have already written their
  // own. The stoichiometry 2.0 sets the dimer's buoyant mass to twice buoyM; the 1.0 after it has
  // no effect because nincompc is null.
  double n1, n2;
  MassConservationAAn(cp, c, c2, &n1, &n2, nullptr, ctot, K, eqsigma, buoyM, 2.0, 1.0, r0, men, bot);
}

}  // namespace

// Each term is weighted by the number of A in its species. With all factors and constants 1,
// totals of 8 for A and 5 for B give a = b = 1: the A balance reads 1 + 2 + 1 + 2 + 2 = 8 and the
// B balance 3 + 2 = 5.
double MassImbalanceAABC2Site(double x) {
  if (x <= 0.0) return -mbatot;
  double b = FreeBOfAABC2Site(x);
  return mbna * x + 2.0 * mbKAAnaa * x * x + mbKABnab * x * b + 2.0 * mbK21naab * x * x * b +
         2.0 * mbK22naabb * x * x * b * b - mbatot;
}

// K21 and K22 are overall constants from free A and B, not stepwise ones: caab = K21·a²·b and
// caabb = K22·a²·b².
bool MassConservationAABC2Site(CENTERPIECETYPE centerpiece, double* ca, double* caa, double* cb,
                               double* cab, double* caab, double* caabb, double* na,
                               double* naa, double* nb, double* nab, double* naab,
                               double* naabb, double ctota, double ctotb, double KAA,
                               double KAB, double K21, double K22, double eqsigma,
                               double buoyMa, double buoyMaa, double buoyMb, double buoyMab,
                               double buoyMaab, double buoyMaabb, double refradius,
                               double meniscus, double bottom) {
  double Na = *na = Factor(centerpiece, eqsigma, buoyMa, refradius, meniscus, bottom);
  double Naa = *naa = Factor(centerpiece, eqsigma, buoyMaa, refradius, meniscus, bottom);
  double Nb = *nb = Factor(centerpiece, eqsigma, buoyMb, refradius, meniscus, bottom);
  double Nab = *nab = Factor(centerpiece, eqsigma, buoyMab, refradius, meniscus, bottom);
  double Naab = *naab = Factor(centerpiece, eqsigma, buoyMaab, refradius, meniscus, bottom);
  double Naabb = *naabb = Factor(centerpiece, eqsigma, buoyMaabb, refradius, meniscus, bottom);
  *cab = *caab = *caabb = 0.0;
  // Without A no complex can form, so B is all free and the answer is linear. The mixed species
  // were set to zero above, which lets the early returns skip them.
  if (ctota <= 0.0) {
    *ca = *caa = 0.0;
    *cb = ctotb > 0.0 ? ctotb / Nb : 0.0;
    return ctota == 0.0 && ctotb >= 0.0;
  }
  // With no B left, A and its dimer remain, which is the one-component problem. A negative B total
  // gets the same concentrations but returns false.
  if (ctotb <= 0.0) {
    *cb = 0.0;
    DimerOnly(centerpiece, ca, caa, ctota, KAA, eqsigma, buoyMa, refradius, meniscus, bottom);
    return ctotb == 0.0;
  }
  mbatot = ctota;
  mbbtot = ctotb;
  mbna = Na;
  mbnb = Nb;
  mbKAAnaa = KAA * Naa;
  mbKABnab = KAB * Nab;
  mbK21naab = K21 * Naab;
  mbK22naabb = K22 * Naabb;
  // At ctota / Na free A alone accounts for the whole total, so with constants of zero or more the
  // imbalance there is not negative, while at 0 it is −ctota.
  double a = zbrentrelative(MassImbalanceAABC2Site, 0.0, ctota / Na, kSearchTol * ctota);
  // A search that ends at zero free A leaves no complexes in the B balance, so B is then all free.
  double b = a > 0.0 ? FreeBOfAABC2Site(a) : ctotb / Nb;
  *ca = a;
  *cb = b;
  *caa = KAA * a * a;
  *cab = KAB * a * b;
  *caab = K21 * a * a * b;
  *caabb = K22 * a * a * b * b;
  return std::fabs(MassImbalanceAABC2Site(a)) < kSuccessTol * ctota;
}

// BBA adds one A and two B, so its term has no factor 2 here but does in the B balance. With all
// factors and constants 1 and both totals 9, a = b = 1: the A terms 1 + 2 + 1 + 2 + 1 + 2 sum to
// 9.
double MassImbalanceAABBCC2Site(double x) {
  if (x <= 0.0) return -mbatot;
  double b = FreeBOfAABBCC2Site(x);
  return mbna * x + 2.0 * mbKAAnaa * x * x + mbKABnab * x * b + 2.0 * mbK21naab * x * x * b +
         mbK12nbba * x * b * b + 2.0 * mbK22naabb * x * x * b * b - mbatot;
}

namespace {

// The search shared by the two models with both dimers (the homo-hetero model has no AAB and
// no BBA). Writes the free concentrations; returns the success test.
bool SolveBothDimers(double* a_out, double* b_out, double ctota, double ctotb,
                     double Na, double Nb, double KAAnaa, double KBBnbb, double KABnab,
                     double K21naab, double K12nbba, double K22naabb) {
  // All values read by the imbalance function are set here, zeros included. Leaving one out would
  // let a constant from an earlier solve on this thread enter the balance.
  mbatot = ctota;
  mbbtot = ctotb;
  mbna = Na;
  mbnb = Nb;
  mbKAAnaa = KAAnaa;
  mbKBBnbb = KBBnbb;
  mbKABnab = KABnab;
  mbK21naab = K21naab;
  mbK12nbba = K12nbba;
  mbK22naabb = K22naabb;
  double a = zbrentrelative(MassImbalanceAABBCC2Site, 0.0, ctota / Na, kSearchTol * ctota);
  *a_out = a;
  *b_out = a > 0.0 ? FreeBOfAABBCC2Site(a) : 0.0;
  if (!(a > 0.0)) {  // free A at zero: B balance alone, b from Nb·b + 2·KBB·Nbb·b² = Btot
    *b_out = FreeB(2.0 * KBBnbb, Nb, ctotb);
  }
  return std::fabs(MassImbalanceAABBCC2Site(a)) < kSuccessTol * ctota;
}

}  // namespace

bool MassConservationAABBCC2Site(CENTERPIECETYPE centerpiece, double* ca, double* caa,
                                 double* cb, double* cbb, double* cab, double* caab,
                                 double* cbba, double* caabb, double* na, double* naa,
                                 double* nb, double* nbb, double* nab, double* naab,
                                 double* nbba, double* naabb, double ctota, double ctotb,
                                 double KAA, double KBB, double KAB, double K21, double K12,
                                 double K22, double eqsigma, double buoyMa, double buoyMaa,
                                 double buoyMb, double buoyMbb, double buoyMab, double buoyMaab,
                                 double buoyMbba, double buoyMaabb, double refradius,
                                 double meniscus, double bottom) {
  double Na = *na = Factor(centerpiece, eqsigma, buoyMa, refradius, meniscus, bottom);
  double Naa = *naa = Factor(centerpiece, eqsigma, buoyMaa, refradius, meniscus, bottom);
  double Nb = *nb = Factor(centerpiece, eqsigma, buoyMb, refradius, meniscus, bottom);
  double Nbb = *nbb = Factor(centerpiece, eqsigma, buoyMbb, refradius, meniscus, bottom);
  double Nab = *nab = Factor(centerpiece, eqsigma, buoyMab, refradius, meniscus, bottom);
  double Naab = *naab = Factor(centerpiece, eqsigma, buoyMaab, refradius, meniscus, bottom);
  double Nbba = *nbba = Factor(centerpiece, eqsigma, buoyMbba, refradius, meniscus, bottom);
  double Naabb = *naabb = Factor(centerpiece, eqsigma, buoyMaabb, refradius, meniscus, bottom);
  *cab = *caab = *cbba = *caabb = 0.0;
  // This test must come before the single-component cases, which hand the other total to the dimer
  // solver and return a result based on the missing component only.
  if (ctota <= 0.0 && ctotb <= 0.0) {
    *ca = *caa = *cb = *cbb = 0.0;
    return ctota == 0.0 && ctotb == 0.0;
  }
  // The model is symmetric in A and B, so the two cases mirror each other: here B dimerises alone
  // with KBB, below A does with KAA.
  if (ctota <= 0.0) {
    *ca = *caa = 0.0;
    DimerOnly(centerpiece, cb, cbb, ctotb, KBB, eqsigma, buoyMb, refradius, meniscus, bottom);
    return ctota == 0.0;
  }
  if (ctotb <= 0.0) {
    *cb = *cbb = 0.0;
    DimerOnly(centerpiece, ca, caa, ctota, KAA, eqsigma, buoyMa, refradius, meniscus, bottom);
    return ctotb == 0.0;
  }
  double a, b;
  // Constants go in multiplied by their factors, as the balances need cell averages; the
  // concentrations below use the bare constants, as they refer to local species.
  bool ok = SolveBothDimers(&a, &b, ctota, ctotb, Na, Nb, KAA * Naa, KBB * Nbb,
                            KAB * Nab, K21 * Naab, K12 * Nbba, K22 * Naabb);
  *ca = a;
  *cb = b;
  *caa = KAA * a * a;
  *cbb = KBB * b * b;
  *cab = KAB * a * b;
  *caab = K21 * a * a * b;
  *cbba = K12 * a * b * b;
  *caabb = K22 * a * a * b * b;
  return ok;
}

bool MassConservationAABBCCHomoHetero(CENTERPIECETYPE centerpiece, double* ca, double* caa,
                                      double* cb, double* cbb, double* cab, double* caabb,
                                      double* na, double* naa, double* nb, double* nbb,
                                      double* nab, double* naabb, double ctota, double ctotb,
                                      double KAA, double KBB, double KAB, double K22,
                                      double eqsigma, double buoyMa, double buoyMaa,
                                      double buoyMb, double buoyMbb, double buoyMab,
                                      double buoyMaabb, double refradius, double meniscus,
                                      double bottom) {
  // The two-site model without AAB and BBA; their masses are irrelevant (no such species).
  double caab, cbba, naab, nbba;
  // The zeros for K21 and K12 remove AAB and BBA from both balances. The callee writes through all
  // its output pointers, so the four locals must exist even though their values are dropped. With
  // the other constants and the factors at 1, totals of 6 each give a = b = 1, since 1 + 2 + 1 + 2
  // = 6.
  return MassConservationAABBCC2Site(centerpiece, ca, caa, cb, cbb, cab, &caab, &cbba, caabb, na,
                                     naa, nb, nbb, nab, &naab, &nbba, naabb, ctota, ctotb, KAA,
                                     KBB, KAB, 0.0, 0.0, K22, eqsigma, buoyMa, buoyMaa, buoyMb,
                                     buoyMbb, buoyMab, buoyMab, buoyMab, buoyMaabb, refradius,
                                     meniscus, bottom);
}
