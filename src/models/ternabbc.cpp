// A with two sites for B and one for C: AB, BA, BAB, AC, ABC, BAC, BABC; and the independent
// two-site model A + B (AB, BA, BAB) as its C-free case. Free B is searched; a and c follow from
// the A and C balances in closed form.
#include <cmath>

#include "models/massaction.h"
#include "models/ternary.h"
#include "models/ternary_common.h"

using terncommon::Cell;

namespace {

// Turns total A, B and C into free and bound concentrations by reducing three mass balances to one
// equation in free B. MassConservationTernABBC settles the cases where a component is absent or B
// hardly binds, and otherwise fills ctx and searches for the root of MassImbalanceTernABBC. Each
// evaluation at positive b leaves its a and c in ctx, so the function is run once more at the root
// before they are read. A searched result counts as solved when all three totals are recovered.
struct TernABBCContext {
  double mbatot, mbbtot, mbctot;
  double Na, Nb, Nc;
  double K;  // KAB·N_AB + KBA·N_BA
  double M;  // KBAB·N_BAB
  double N;  // KAC·N_AC
  double O;  // KABC·N_ABC + KBAC·N_BAC
  double Q;  // KBABC·N_BABC
  double ternfreea, ternfreec;
};
// The search calls a function of b alone, so totals and constants reach it through here;
// per-thread storage keeps concurrent solves apart.
thread_local TernABBCContext ctx;

// a and c at free B = b. With D = N_A + K·b + M·b² and E = N + O·b + Q·b² the A balance reads
// a·(D + E·c) = Atot and the C balance c·(N_C + E·a) = Ctot, so c solves
// N_C·E·c² + S·c − Ctot·D = 0, S = N_C·D + E·(Atot − Ctot).
void FreeAC(double b, double* a, double* c) {
  const double D = ctx.Na + ctx.K * b + ctx.M * b * b;
  const double E = ctx.N + ctx.O * b + ctx.Q * b * b;
  if (ctx.mbctot == 0) {
    *c = 0;
  } else if (E == 0) {
    *c = ctx.mbctot / ctx.Nc;  // nothing binds C at this b
  } else {
    // The roots have opposite signs, so one is positive. For S > 0, root − S would lose digits,
    // hence the form that adds them. With N_C = D = E = 1 and Atot = Ctot = 1, S = 1, root = 2.236
    // and c = 2/3.236 = 0.618; with Ctot = 3, S = −1, root = 3.606 and c = 4.606/2 = 2.303.
    const double S = ctx.Nc * D + E * (ctx.mbatot - ctx.mbctot);
    const double root = std::sqrt(S * S + 4 * ctx.Nc * E * ctx.mbctot * D);
    *c = S > 0 ? 2 * ctx.mbctot * D / (S + root) : (root - S) / (2 * ctx.Nc * E);
  }
  *a = ctx.mbatot / (D + E * *c);
}

// B takes no part when at most a millionth of B, of A and of C can be bound through B.
bool BNoPart(double Atot, double Btot, double Ctot, double KAB, double KBA, double KBAB,
             double KABC, double KBAC, double KBABC) {
  // Totals stand in for free concentrations; each sum is a bound amount over that component's
  // total, with BAB and BABC counted twice for B. KAB = 1e3 alone, Atot = 1e-10 and Btot = 1e-8
  // give share_b = 1e-7 but share_a = 1e-5, so B still takes part.
  const double K1 = KAB + KBA, K3 = KABC + KBAC;
  const double share_b = K1 * Atot + 2 * KBAB * Atot * Btot + K3 * Atot * Ctot +
                         2 * KBABC * Atot * Btot * Ctot;
  const double share_a = K1 * Btot + KBAB * Btot * Btot + K3 * Btot * Ctot +
                         KBABC * Btot * Btot * Ctot;
  const double share_c = K3 * Atot * Btot + KBABC * Atot * Btot * Btot;
  return share_b < 1e-6 && share_a < 1e-6 && share_c < 1e-6;
}

}  // namespace

// Total B implied by a trial b, minus the given total. A non-positive b returns the value for no B
// at all and leaves the stored a and c untouched.
double MassImbalanceTernABBC(double b) {
  if (b <= 0) return -ctx.mbbtot;
  double a, c;
  FreeAC(b, &a, &c);
  ctx.ternfreea = a;
  ctx.ternfreec = c;
  return b * ctx.Nb + ctx.K * a * b + 2 * ctx.M * a * b * b + ctx.O * a * b * c +
         2 * ctx.Q * a * b * b * c - ctx.mbbtot;
}

bool MassConservationTernABBC(CENTERPIECETYPE cp, double* ca, double* cb, double* cc,
                              double* cab, double* cba, double* cbab, double* cac, double* cabc,
                              double* cbac, double* cbabc, double* na, double* nb, double* nc,
                              double* nab, double* nba, double* nbab, double* nac, double* nabc,
                              double* nbac, double* nbabc, double ctota, double ctotb,
                              double ctotc, double KAB, double KBA, double KBAB, double KAC,
                              double KABC, double KBAC, double KBABC, double eqsigma,
                              double buoyMa, double buoyMb, double buoyMc, double buoyMab,
                              double buoyMba, double buoyMbab, double buoyMac, double buoyMabc,
                              double buoyMbac, double buoyMbabc, double refradius,
                              double meniscus, double bottom) {
  const Cell cell{cp, eqsigma, refradius, meniscus, bottom};
  const double Na = *na = cell.N(buoyMa), Nb = *nb = cell.N(buoyMb), Nc = *nc = cell.N(buoyMc);
  const double Nab = *nab = cell.N(buoyMab), Nba = *nba = cell.N(buoyMba);
  const double Nbab = *nbab = cell.N(buoyMbab), Nac = *nac = cell.N(buoyMac);
  const double Nabc = *nabc = cell.N(buoyMabc), Nbac = *nbac = cell.N(buoyMbac);
  const double Nbabc = *nbabc = cell.N(buoyMbabc);
  // AC is left out because it holds no B; each path sets it separately or leaves it to the A + C
  // solver.
  auto zeroBComplexes = [&] { *cab = *cba = *cbab = *cabc = *cbac = *cbabc = 0; };

  if (ctota == 0) {
    *ca = 0;
    *cb = ctotb / Nb;
    *cc = ctotc / Nc;
    zeroBComplexes();
    *cac = 0;
    return true;
  }
  if (ctotb == 0 && ctotc == 0) {
    *ca = ctota / Na;
    *cb = *cc = 0;
    zeroBComplexes();
    *cac = 0;
    return true;
  }
  const bool noBConstants = KAB == 0 && KBA == 0 && KBAB == 0 && KABC == 0 && KBAC == 0 &&
                            KBABC == 0;
  // What remains is A + C <-> AC. Free B is set here because the two-component solver is not given
  // it.
  if (ctotb == 0 || noBConstants ||
      BNoPart(ctota, ctotb, ctotc, KAB, KBA, KBAB, KABC, KBAC, KBABC)) {
    *cb = ctotb / Nb;
    zeroBComplexes();
    return MassConservationABC(cp, ca, cc, cac, na, nc, nac, ctota, ctotc, KAC, eqsigma, buoyMa,
                               buoyMc, refradius, meniscus, bottom);
  }

  // Positional: the values must keep the struct's field order, ending with ternfreea and
  // ternfreec.
  ctx = TernABBCContext{ctota,
                        ctotb,
                        ctotc,
                        Na,
                        Nb,
                        Nc,
                        KAB * Nab + KBA * Nba,
                        KBAB * Nbab,
                        KAC * Nac,
                        KABC * Nabc + KBAC * Nbac,
                        KBABC * Nbabc,
                        0,
                        0};
  // Free B cannot exceed Btot/N_B, its value with nothing bound. There the imbalance is zero or
  // more, and at b = 0 it is −Btot, so the root lies between.
  const double b =
      terncommon::OuterSearch(MassImbalanceTernABBC, ctotb / Nb, 1e-15 * ctotb, MCTernABBCInitial);
  const double imbalance = MassImbalanceTernABBC(b);
  const double a = ctx.ternfreea, c = ctx.ternfreec;
  *ca = a;
  *cb = b;
  *cc = c;
  *cab = KAB * a * b;
  *cba = KBA * a * b;
  *cbab = KBAB * a * b * b;
  *cac = KAC * a * c;
  *cabc = KABC * a * b * c;
  *cbac = KBAC * a * b * c;
  *cbabc = KBABC * a * b * b * c;
  // B needs no sum of its own: imbalance + ctotb is already its total at the found b.
  const double massa = Na * a + Nab * *cab + Nba * *cba + Nbab * *cbab + Nac * *cac +
                       Nabc * *cabc + Nbac * *cbac + Nbabc * *cbabc;
  const double massc = Nc * c + Nac * *cac + Nabc * *cabc + Nbac * *cbac + Nbabc * *cbabc;
  if (terncommon::MassOK(imbalance + ctotb, ctotb) && terncommon::MassOK(massa, ctota) &&
      terncommon::MassOK(massc, ctotc))
    return true;
  // The outputs keep the rejected values, so callers must look at the return value.
  terncommon::WriteDumpFile("ternabbc.dat", ctota, ctotb, ctotc,
                            {{"Kab", KAB},
                             {"Kba", KBA},
                             {"Kbab", KBAB},
                             {"Kac", KAC},
                             {"Kabc", KABC},
                             {"Kbac", KBAC},
                             {"Kbabc", KBABC}},
                            a, b, c);
  return false;
}

bool MassConservationABBIndep(CENTERPIECETYPE cp, double* ca, double* cb, double* cab,
                              double* cba, double* cbab, double* na, double* nb, double* nab,
                              double* nba, double* nbab, double ctota, double ctotb, double Kab,
                              double Kba, double Kbab, double eqsigma, double buoyMa,
                              double buoyMb, double refradius, double meniscus, double bottom) {
  const Cell cell{cp, eqsigma, refradius, meniscus, bottom};
  const double Na = *na = cell.N(buoyMa), Nb = *nb = cell.N(buoyMb);
  *nab = *nba = cell.N(buoyMa + buoyMb);
  *nbab = cell.N(buoyMa + 2 * buoyMb);
  if (ctota == 0 || ctotb == 0 || (Kab == 0 && Kba == 0 && Kbab == 0)) {
    *ca = ctota / Na;
    *cb = ctotb / Nb;
    *cab = *cba = *cbab = 0;
    return true;
  }
  double cc, cac, cabc, cbac, cbabc, nc, nac, nabc, nbac, nbabc;
  // C enters with zero total and zero constants, which makes c and every C complex 0; the locals
  // only receive those unused outputs. AB and BA get the same buoyant mass and therefore equal N
  // factors.
  return MassConservationTernABBC(cp, ca, cb, &cc, cab, cba, cbab, &cac, &cabc, &cbac, &cbabc, na,
                                  nb, &nc, nab, nba, nbab, &nac, &nabc, &nbac, &nbabc, ctota,
                                  ctotb, 0, Kab, Kba, Kbab, 0, 0, 0, 0, eqsigma, buoyMa, buoyMb, 0,
                                  buoyMa + buoyMb, buoyMa + buoyMb, buoyMa + 2 * buoyMb, 0, 0, 0,
                                  0, refradius, meniscus, bottom);
}
