// The species table of the current hetero-association model for the limit isotherms: each
// model a table of species (composition, s20, decimal logarithm of the overall constant), free
// components first with constant 1.
#include "evaluation/velkstoich.h"

#include <cmath>
#include <vector>

#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "models/cmodels.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

namespace {

// Aggregate initialisation fills the entries of n that a row leaves out with 0, so a two-component
// model can write {1, 1} and still has 0 for C and D.
struct Species {
  int n[4];     // composition in A, B, C, D
  double s20;   // S
  double logK;  // decimal logarithm of the overall constant
};

// The default state, 0 components and no species, means that no model matched; MakeModelVelKStoich
// tests for it before it allocates.
struct Table {
  int ncomps = 0;
  std::vector<Species> sp;
};

// Puts one row per free component ahead of the complexes, so a complex at position p of the list
// (from 1) becomes species ncomps + p: with two components the first complex is species 3. A
// logarithm of 0 gives the free rows the constant 1. At most four components fit the arrays s and
// n.
Table WithComponents(int ncomps, std::vector<Species> complexes) {
  const float s[4] = {SHetA, SHetB, SHetC, SHetD};
  Table t;
  t.ncomps = ncomps;
  for (int k = 0; k < ncomps; ++k) {
    Species free{{0, 0, 0, 0}, s[k], 0.0};
    free.n[k] = 1;
    t.sp.push_back(free);
  }
  t.sp.insert(t.sp.end(), complexes.begin(), complexes.end());
  return t;
}

// Widens the first term, so that a sum of float parameters is carried out in double.
double L(float x) { return x; }

// The constants of the two-site models of A (sites 1 and 2 for B).
double KBA() { return L(logHetKa) + logHetKab2Kab; }
// Both sites filled: logHetKa for site 1, logHetKa + logHetKab2Kab for site 2, then the
// cooperativity. With 5, -1 and 0.5 the steps are 5 and 4, and the sum is 9.5.
double KBAB() { return 2.0 * logHetKa + logHetKab2Kab + logCoopAB12; }
// The 2:2 complex as the 2:1 complex of the same tables plus a second B: logHetKaA2 and logHetKa
// enter once more, and logKa2Ka1ratio is added for the second step.
double KAABBOpen() { return 2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * logHetKa + logHetKaAMoDi; }

// The flags are tested in order and the first one set wins, so with two set the later one has no
// effect. The order of the rows is the species numbering the caller sees; moving a row renumbers
// the velocities, constants, compositions and quench factors together.
Table CurrentModel() {
  const double sAB = SHetAB;
  if (bHetABC) return WithComponents(2, {{{1, 1}, sAB, logHetKa}});
  // The second step is logHetKa + logKa2Ka1ratio, and the row holds the product of both steps.
  // With 6 and -0.6 the 1:2 complex gets 6 + 5.4 = 11.4.
  if (bHetABC2Site)
    return WithComponents(2, {{{1, 1}, sAB, logHetKa},
                              {{1, 2}, SHetABB, 2.0 * logHetKa + logKa2Ka1ratio}});
  // Each ratio refers to the first step, not to the one before. With logHetKa 6 and ratios -0.3
  // and -0.5 the steps are 6, 5.7 and 5.5, so the 1:3 complex gets 17.2.
  if (bHetABTrimer)
    return WithComponents(
        2, {{{1, 1}, sAB, logHetKa},
            {{1, 2}, SHetABB, 2.0 * logHetKa + logKa2Ka1ratiotrimer},
            {{1, 3}, SHetABBB, 3.0 * logHetKa + logKa2Ka1ratiotrimer + logKa3Ka1ratio}});
  if (bHetAABC2Site)
    return WithComponents(2, {{{1, 1}, sAB, logHetKa},
                              {{2, 0}, SHetAA, logHetKaAMoDi},
                              {{2, 1}, SHetAAB, L(logHetKaA2) + logHetKa + logHetKaAMoDi},
                              {{2, 2}, SHetAABB, KAABBOpen()}});
  if (bHetAABBCC2Site) {
    // The closed form counts the A-A and the B-B term once each beside two A-B terms, and leaves
    // logHetKaA2 out; the open form is the one the model above uses.
    const double aabb = bHetAABBCC2SiteClosure
                            ? 2.0 * logHetKa + logKa2Ka1ratio + logHetKaAMoDi + logHetKaBMoDi
                            : KAABBOpen();
    return WithComponents(2, {{{1, 1}, sAB, logHetKa},
                              {{2, 0}, SHetAA, logHetKaAMoDi},
                              {{0, 2}, SHetBB, logHetKaBMoDi},
                              {{2, 1}, SHetAAB, L(logHetKaA2) + logHetKa + logHetKaAMoDi},
                              {{1, 2}, SHetABB, L(logHetKaB2) + logHetKa + logHetKaBMoDi},
                              {{2, 2}, SHetAABB, aabb}});
  }
  // Here the 2:2 row is built from the two A-B steps alone; the homodimer constants do not enter
  // it.
  if (bHetAABBCCHomoHetero)
    return WithComponents(2, {{{1, 1}, sAB, logHetKa},
                              {{2, 0}, SHetAA, logHetKaAMoDi},
                              {{0, 2}, SHetBB, logHetKaBMoDi},
                              {{2, 2}, SHetAABB, 2.0 * logHetKa + logKa2Ka1ratio}});
  // Two rows share the composition {1, 1} because the two sites have their own constants and s
  // values. SHetAB2AB is a factor on sAB, not an s value.
  if (bHetABC2Site_indep)
    return WithComponents(2, {{{1, 1}, sAB, logHetKa},
                              {{1, 1}, sAB * SHetAB2AB, KBA()},
                              {{1, 2}, SHetABB, KBAB()}});
  if (bHetABCTriple)
    return WithComponents(3, {{{1, 1, 0}, sAB, logHetKa},
                              {{1, 0, 1}, SHetAC, logHetKAC},
                              {{1, 1, 1}, SHetABC, L(logHetKa) + logHetKAC + logHetABCcoop}});
  // The two 1:1:1 rows differ by the B site in use. Both carry logHetAB1Ccoop, and the site 2 row
  // adds logHetAB2Ccoop on top; the 1:2:1 row uses HetBABCCoop instead of either.
  if (bHetABBCTriple)
    return WithComponents(
        3, {{{1, 1, 0}, sAB, logHetKa},
            {{1, 1, 0}, sAB * SHetAB2AB, KBA()},
            {{1, 2, 0}, SHetABB, KBAB()},
            {{1, 0, 1}, SHetAC, logHetKAC},
            {{1, 1, 1}, SHetABC, L(logHetKa) + logHetKAC + logHetAB1Ccoop},
            {{1, 1, 1}, double(SHetABC) * SHetAB2Cratio,
             KBA() + logHetKAC + logHetAB1Ccoop + logHetAB2Ccoop},
            {{1, 2, 1}, SHetBABC, KBAB() + logHetKAC + HetBABCCoop}});
  if (bHetABBCCTriple) {
    // Shared by both 1:2:1 rows, the second adding HetCBABCoop. The 1:2:2 row amounts to 2x -
    // KBAB() + HetCBABCCoop: the A-B part is counted once, and each C brings its own contact and
    // cooperativity terms.
    const double x = KBAB() + logHetKBC + HetBABCCoop + logHetAB1Ccoop;
    return WithComponents(
        3, {{{1, 1, 0}, sAB, logHetKa},
            {{1, 1, 0}, sAB * SHetAB2AB, KBA()},
            {{1, 2, 0}, SHetABB, KBAB()},
            {{0, 1, 1}, SHetBC, logHetKBC},
            {{1, 1, 1}, SHetABC, L(logHetKa) + logHetKBC + logHetAB1Ccoop},
            {{1, 1, 1}, double(SHetABC) * SHetAB2Cratio,
             KBA() + logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop},
            {{1, 2, 1}, SHetBABC, x},
            {{1, 2, 1}, double(SHetBABC) * RSHetCBAB, x + HetCBABCoop},
            {{1, 2, 2}, SHetCBABC,
             KBAB() + 2.0 * logHetKBC + 2.0 * HetBABCCoop + 2.0 * logHetAB1Ccoop + HetCBABCCoop}});
  }
  // Two parameters change their role in this model: SHetABC is a factor on SHetBC, and
  // SHetAB2Cratio is the s value of the 0:2:1 complex itself. No row holds both A and C.
  if (bHetABC2Site_comp)
    return WithComponents(
        3, {{{1, 1, 0}, sAB, logHetKa},
            {{1, 1, 0}, sAB * SHetAB2AB, KBA()},
            {{1, 2, 0}, SHetABB, KBAB()},
            {{0, 1, 1}, SHetBC, logHetKBC},
            {{0, 1, 1}, double(SHetBC) * SHetABC, L(logHetKBC) + logHetAB1Ccoop},
            {{0, 2, 1}, SHetAB2Cratio, 2.0 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop}});
  // One row per composition, without a split by site: logHetKab2Kab does not enter, and
  // logCoopAB12 and logHetAB2Ccoop alone modify the second steps.
  if (bHetABC2Site_compMACRO)
    return WithComponents(3, {{{1, 1, 0}, sAB, logHetKa},
                              {{1, 2, 0}, SHetABB, 2.0 * logHetKa + logCoopAB12},
                              {{0, 1, 1}, SHetBC, logHetKBC},
                              {{0, 2, 1}, SHetAB2Cratio, 2.0 * logHetKBC + logHetAB2Ccoop}});
  // C binds to A here, although its rows take SHetBC and logHetKBC. SHetABC is again a factor and
  // SHetAB2Cratio the s value of the 1:0:2 complex.
  if (bHetABC2Site_comp2)
    return WithComponents(
        3, {{{1, 1, 0}, sAB, logHetKa},
            {{1, 1, 0}, sAB * SHetAB2AB, KBA()},
            {{1, 2, 0}, SHetABB, KBAB()},
            {{1, 0, 1}, SHetBC, logHetKBC},
            {{1, 0, 1}, double(SHetBC) * SHetABC, L(logHetKBC) + logHetAB1Ccoop},
            {{1, 0, 2}, SHetAB2Cratio, 2.0 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop},
            {{1, 1, 1}, SHetBABC, KBA() + logHetKBC + HetBABCCoop},
            {{1, 1, 1}, double(SHetBABC) * RSHetCBAB,
             L(logHetKa) + logHetKBC + logHetAB1Ccoop + HetCBABCoop + HetBABCCoop}});
  if (bHetABC_comp)
    return WithComponents(3, {{{1, 1, 0}, sAB, logHetKa}, {{1, 0, 1}, SHetAC, logHetKAC}});
  if (bQuadABCD) {
    // The ring A-B-C-D-A; no limit isotherm asks for it (the ring has its own calculators).
    const double ab = logHetKa, bc = logHetKBC, cd = logHetKCD, da = logHetKDA;
    // With bABCDEnergyTot the parameter logHetABCDcoop is the whole logarithm of the ring.
    // Otherwise it is one more term beside the four contacts and the four three-member terms:
    // contacts of 5 each and all cooperativities 0 give 20.
    const double abcd = bABCDEnergyTot ? L(logHetABCDcoop)
                                       : ab + bc + cd + da + logHetABCcoop + logHetBCDcoop +
                                             logHetCDAcoop + logHetDABcoop + logHetABCDcoop;
    return WithComponents(4, {{{1, 1, 0, 0}, sAB, ab},
                              {{0, 1, 1, 0}, SHetBC, bc},
                              {{0, 0, 1, 1}, SHetCD, cd},
                              {{1, 0, 0, 1}, SHetDA, da},
                              {{1, 1, 1, 0}, SHetABC, ab + bc + logHetABCcoop},
                              {{0, 1, 1, 1}, SHetBCD, bc + cd + logHetBCDcoop},
                              {{1, 0, 1, 1}, SHetCDA, cd + da + logHetCDAcoop},
                              {{1, 1, 0, 1}, SHetDAB, da + ab + logHetDABcoop},
                              {{1, 1, 1, 1}, SHetABCD, abcd}});
  }
  return Table{};
}

}  // namespace

void MakeModelVelKStoich(CExperiment* pCurrentExperiment, int* pncomps, int* pnspecs,
                         double** ppspecvelocities, double** ppKas, double*** pppStoichMat,
                         double** ppQuenchFactors) {
  CExperiment& e = *pCurrentExperiment;
  const Table t = CurrentModel();
  const int nc = t.ncomps, ns = static_cast<int>(t.sp.size());
  *pncomps = nc;
  *pnspecs = ns;
  *ppspecvelocities = *ppKas = *ppQuenchFactors = nullptr;
  *pppStoichMat = nullptr;
  // Leaves before any allocation, with the outputs already 0 and null, so the caller has nothing
  // to release.
  if (nc == 0 || ns == 0) return;
  // The conversion is called once for 1 S and its result used as a factor on each species: with
  // 0.9, an s20 of 4.0 becomes 3.6.
  const double corr = e.bBufferCorrectionsMade ? 1.0 : e.S20ToSapp(1.0);
  double* v = dvector(1, ns);
  double* K = dvector(1, ns);
  double* q = dvector(1, ns);
  double** N = dmatrix(1, nc, 1, ns);
  // The output arrays count from 1, the table and its composition from 0, hence the shifts by one.
  for (int s = 1; s <= ns; ++s) {
    const Species& x = t.sp[s - 1];
    v[s] = corr * x.s20;
    // Turns the logarithm into the constant itself: 11.4 becomes about 2.5e11, and the 0 of a free
    // component becomes 1.
    K[s] = std::pow(10.0, x.logK);
    for (int c = 1; c <= nc; ++c) N[c][s] = x.n[c - 1];
    q[s] = 1.0;
  }
  if (e.bXpWithQuenchFactors) {
    CInteractionModel model;
    // The species number s is the row number of the table, so the row order of CurrentModel must
    // agree with the numbering the interaction model uses.
    for (int s = 1; s <= ns; ++s) q[s] = model.GetSpeciesQuenchFactor(pCurrentExperiment, s);
  }
  *ppspecvelocities = v;
  *ppKas = K;
  *pppStoichMat = N;
  *ppQuenchFactors = q;
}
