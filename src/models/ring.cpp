/*
 * Solves the equilibrium of a four-membered ring of components, or of the three-membered chain
 * left when A, C or D is absent, by tabulating its species for GeneralMassActionLaw. Both public
 * solvers pack their totals, constants and output pointers into arrays and hand them to Solve.
 * Solve picks the model, fills the tables through the Make functions, runs the solver and scatters
 * the result into the thirteen output slots. Arrays shared with the solver count from 1, local
 * tables from 0, so most index expressions carry a shift of one.
 */
#include "models/ring.h"

#include "kit/nrutil.h"
#include "models/generalmal.h"

void MakeQuadABCDModel(int ncomps, int nspecs, double* pKas, double** ppStoichMat, double totKAB,
                       double totKBC, double totKCD, double totKDA, double totKABC,
                       double totKBCD, double totKCDA, double totKDAB, double totKABCD) {
  // The loops below write fixed ranges, so other sizes would overrun the caller's arrays; both
  // arrays are then left untouched.
  if (ncomps != 4 || nspecs != 13) return;
  // Composition over (A, B, C, D) of species 1..13.
  static const int kStoich[13][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1},
                                     {1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1},
                                     {1, 1, 1, 0}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1},
                                     {1, 1, 1, 1}};
  // Free components are their own reference and carry the constant 1; the rest are overall
  // constants, in the order of the kStoich rows.
  const double K[13] = {1,      1,       1,       1,       totKAB,  totKBC,  totKCD,
                        totKDA, totKABC, totKBCD, totKCDA, totKDAB, totKABCD};
  for (int s = 1; s <= 13; ++s) {
    pKas[s] = K[s - 1];
    // The table is indexed by species first, the matrix by component first. For ABC, s = 9 and row
    // 8 is {1,1,1,0}, so the matrix gets 1, 1, 1, 0 in column 9.
    for (int c = 1; c <= 4; ++c) ppStoichMat[c][s] = kStoich[s - 1][c - 1];
  }
}

void MakeTripleBCDModel(int ncomps, int nspecs, double* pKas, double** ppStoichMat,
                        double totKBC, double totKCD, double totKBCD) {
  if (ncomps != 3 || nspecs != 6) return;
  // Columns are X, Y, Z with Y in the middle; there is no XZ row because the two ends do not bind
  // each other.
  static const int kStoich[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                    {1, 1, 0}, {0, 1, 1}, {1, 1, 1}};
  const double K[6] = {1, 1, 1, totKBC, totKCD, totKBCD};
  for (int s = 1; s <= 6; ++s) {
    pKas[s] = K[s - 1];
    for (int c = 1; c <= 3; ++c) ppStoichMat[c][s] = kStoich[s - 1][c - 1];
  }
}

namespace {

// Ring member indices: A 0, B 1, C 2, D 3. Output slots: free A..D 0..3, AB 4, BC 5, CD 6,
// DA 7, ABC 8, BCD 9, CDA 10, DAB 11, ABCD 12 (the ring table order minus one).
struct Choice {
  int ncomps, nspecs;
  int member[4];  // ring member of each component of the chosen model
  // Only the first nspecs entries count. In a chain the remaining ones are zero-filled by the
  // initialisation and do not mean slot 0.
  int slot[13];   // output slot of each species of the chosen model
};

// The tests run in the order A, C, D and the first absent member decides. B is not tested, so a
// zero total of B, or of a second absent member, goes to the solver as a target.
Choice ChooseModel(double catot, double cctot, double cdtot) {
  if (catot != 0 && cctot != 0 && cdtot != 0)
    return {4, 13, {0, 1, 2, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  if (catot == 0)  // chain B–C–D
    return {3, 6, {1, 2, 3, -1}, {1, 2, 3, 5, 6, 9}};
  // Here X, Y, Z are B, A, D, so XY is AB (slot 4), YZ is DA (slot 7) and XYZ is DAB (slot 11).
  if (cctot == 0)  // chain B–A–D, A in the middle
    return {3, 6, {1, 0, 3, -1}, {1, 0, 3, 4, 7, 11}};
  return {3, 6, {0, 1, 2, -1}, {0, 1, 2, 4, 5, 8}};  // chain A–B–C
}

bool Solve(double* const out[13], const double tot[4], const double K[9], const double* guess) {
  const double cat = tot[0], cct = tot[2], cdt = tot[3];
  const Choice ch = ChooseModel(cat, cct, cdt);
  double* pKas = dvector(1, ch.nspecs);
  double** stoich = dmatrix(1, ch.ncomps, 1, ch.nspecs);
  double* targets = dvector(1, ch.ncomps);
  double* species = dvector(1, ch.nspecs);
  double* totals = dvector(1, ch.ncomps);
  double* guessvec = guess ? dvector(1, ch.nspecs) : nullptr;
  // K: AB, BC, CD, DA, ABC, BCD, CDA, DAB, ABCD
  if (ch.ncomps == 4) {
    MakeQuadABCDModel(4, 13, pKas, stoich, K[0], K[1], K[2], K[3], K[4], K[5], K[6], K[7], K[8]);
  } else if (cat == 0) {
    // These tests must keep the order used in ChooseModel; otherwise, with two members absent, the
    // constants of one chain would be paired with the slots of another.
    MakeTripleBCDModel(3, 6, pKas, stoich, K[1], K[2], K[5]);
  } else if (cct == 0) {
    // With A in the middle, XY takes the AB constant, YZ the DA constant and XYZ the DAB constant.
    MakeTripleBCDModel(3, 6, pKas, stoich, K[0], K[3], K[7]);
  } else {
    MakeTripleBCDModel(3, 6, pKas, stoich, K[0], K[1], K[4]);
  }
  for (int c = 1; c <= ch.ncomps; ++c) {
    targets[c] = tot[ch.member[c - 1]];
    if (guessvec) guessvec[c] = guess[ch.member[c - 1]];
  }
  const bool ok = GeneralMassActionLaw(ch.ncomps, ch.nspecs, pKas, stoich, species, totals,
                                       targets, guessvec, true);
  // Clearing every slot first gives zero on failure and also covers the seven ring species that a
  // chain does not have.
  for (int k = 0; k < 13; ++k) *out[k] = 0;
  if (ok)
    for (int s = 1; s <= ch.nspecs; ++s) *out[ch.slot[s - 1]] = species[s];
  free_dvector(guessvec, 1, ch.nspecs);
  free_dvector(totals, 1, ch.ncomps);
  free_dvector(species, 1, ch.nspecs);
  free_dvector(targets, 1, ch.ncomps);
  free_dmatrix(stoich, 1, ch.ncomps, 1, ch.nspecs);
  free_dvector(pKas, 1, ch.nspecs);
  return ok;
}

}  // namespace

bool MassConservationQuadABCD(double* cA, double* cB, double* cC, double* cD, double* cAB,
                              double* cBC, double* cCD, double* cDA, double* cABC, double* cBCD,
                              double* cCDA, double* cDAB, double* cABCD, double catot,
                              double cbtot, double cctot, double cdtot, double totKAB,
                              double totKBC, double totKCD, double totKDA, double totKABC,
                              double totKBCD, double totKCDA, double totKDAB, double totKABCD) {
  // The order of these pointers is the slot numbering that ChooseModel refers to.
  double* const out[13] = {cA, cB, cC, cD, cAB, cBC, cCD, cDA, cABC, cBCD, cCDA, cDAB, cABCD};
  const double tot[4] = {catot, cbtot, cctot, cdtot};
  const double K[9] = {totKAB, totKBC, totKCD, totKDA, totKABC, totKBCD, totKCDA, totKDAB,
                       totKABCD};
  return Solve(out, tot, K, nullptr);
}

bool MassConservationQuadABCDwguess(
    double* cA, double* cB, double* cC, double* cD, double* cAB, double* cBC, double* cCD,
    double* cDA, double* cABC, double* cBCD, double* cCDA, double* cDAB, double* cABCD,
    double catot, double cbtot, double cctot, double cdtot, double totKAB, double totKBC,
    double totKCD, double totKDA, double totKABC, double totKBCD, double totKCDA,
    double totKDAB, double totKABCD, double cafreeguess, double cbfreeguess, double ccfreeguess,
    double cdfreeguess) {
  // Written as a negated comparison so that a NaN guess is also turned away to the solver without
  // guess.
  if (!(cafreeguess > 0) || !(cbfreeguess > 0) || !(ccfreeguess > 0) || !(cdfreeguess > 0))
    return MassConservationQuadABCD(cA, cB, cC, cD, cAB, cBC, cCD, cDA, cABC, cBCD, cCDA, cDAB,
                                    cABCD, catot, cbtot, cctot, cdtot, totKAB, totKBC, totKCD,
                                    totKDA, totKABC, totKBCD, totKCDA, totKDAB, totKABCD);
  double* const out[13] = {cA, cB, cC, cD, cAB, cBC, cCD, cDA, cABC, cBCD, cCDA, cDAB, cABCD};
  const double tot[4] = {catot, cbtot, cctot, cdtot};
  const double K[9] = {totKAB, totKBC, totKCD, totKDA, totKABC, totKBCD, totKCDA, totKDAB,
                       totKABCD};
  const double guess[4] = {cafreeguess, cbfreeguess, ccfreeguess, cdfreeguess};
  return Solve(out, tot, K, guess);
}
