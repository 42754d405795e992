// Species tables of the reacting velocity models: one data row per complex (composition,
// s20, dissociation constant, off-rate, what it falls into), written into the experiment's
// table with s and D at the experiment's conditions.
#include <cmath>
#include <vector>

#include "evaluation/evaluation.h"
#include "evaluation/hydrodynamics.h"
#include "evaluation/reacting.h"
#include "experiments/xperimnt.h"
#include "kinetics/sedkinetix.h"
#include "parameters/externdimer.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"

namespace {

// The model parameters are base-10 logarithms. A log Ka of 6 gives KD = Pow10(-6) = 1e-6.
double Pow10(double x) { return std::pow(10.0, x); }

// A complex of a hetero model: how many A, B, C, D it holds, its s20, KD and off-rate, and the
// species it falls into (index, count), when it has a dissociation row.
struct Complex {
  // Counts in the order A, B, C, D. Entries past the component count of the model are not read.
  int comp[4];
  // What KD refers to depends on the model. In the ABB and ABBB rows it belongs to the last step
  // alone; in the other multi-step rows it covers the whole way down to the free components.
  double s20, KD, koff;
  std::vector<std::pair<int, int>> into;
};

// Also fixes the numbering: free species take 1 up to this count and the complexes follow. The
// into lists and the testing prompts rely on it.
int Components() {
  if (bQuadABCD) return 4;
  if (bHetABCTriple || bHetABBCTriple || bHetABBCCTriple) return 3;
  return 2;
}

// The complexes of the current hetero model, species 3 (or 4, 5) onwards; the first free
// species index comes from the component count.
std::vector<Complex> HeteroComplexes(double* koff7) {
  const double Ka = logHetKa, ko = logHetkoff;
  if (bHetABC) return {{{1, 1, 0, 0}, SHetAB, Pow10(-Ka), Pow10(ko), {{1, 1}, {2, 1}}}};
  // Both parameters of the second step are relative to the first. With log Ka = 6 and a log ratio
  // of -0.6, KD of ABB is 10^-5.4, about 4e-6. With a first off-rate of 1e-3 and logHetkoff2 =
  // 0.3, the second is about 2e-3.
  if (bHetABC2Site) {
    const double k3 = Pow10(ko);
    return {{{1, 1, 0, 0}, SHetAB, Pow10(-Ka), k3, {{1, 1}, {2, 1}}},
            {{1, 2, 0, 0}, SHetABB, Pow10(-Ka - (double)logKa2Ka1ratio), k3 * Pow10(logHetkoff2),
             {{3, 1}, {2, 1}}}};
  }
  if (bHetAABC2Site) {
    // AA, AB, AAB and AABB become species 3 to 6. A2 enters once for each B bound to the dimer:
    // with A = 4, Ka = 6, A2 = 0.5 and a zero log ratio, AABB has the exponent 12 + 1 + 0 + 4 =
    // 17. AA falls into two copies of species 1, hence the count of 2 in its row.
    const double A = logHetKaAMoDi, A2 = logHetKaA2;
    return {{{2, 0, 0, 0}, SHetAA, Pow10(-A), 10.0, {{1, 2}}},
            {{1, 1, 0, 0}, SHetAB, Pow10(-Ka), 10.0, {{1, 1}, {2, 1}}},
            {{2, 1, 0, 0}, SHetAAB, Pow10(-(A2 + Ka + A)), 10.0, {{3, 1}, {2, 1}}},
            {{2, 2, 0, 0}, SHetAABB, Pow10(-(2 * Ka + 2 * A2 + (double)logKa2Ka1ratio + A)), 10.0,
             {{5, 1}, {2, 1}}}};
  }
  // The ratios of the second and third step both refer to the first step, not to the step before.
  // Each complex loses one B and becomes the species one row up.
  if (bHetABTrimer) {
    const double k3 = Pow10(ko);
    return {{{1, 1, 0, 0}, SHetAB, Pow10(-Ka), k3, {{1, 1}, {2, 1}}},
            {{1, 2, 0, 0}, SHetABB, Pow10(-Ka - (double)logKa2Ka1ratiotrimer),
             k3 * Pow10(logHetkoff2trimer), {{3, 1}, {2, 1}}},
            {{1, 3, 0, 0}, SHetABBB, Pow10(-Ka - (double)logKa3Ka1ratio), k3 * Pow10(logHetkoff3),
             {{4, 1}, {2, 1}}}};
  }
  if (bHetABCTriple) {
    const double KD4 = Pow10(-Ka), KD5 = Pow10(-(double)logHetKAC);
    const double k4 = Pow10(ko), k5 = Pow10(logHetkoffAC);
    // Cooperativity scales the plain AB off-rate. With k4 = 1e-3 and a log factor of -1, B leaves
    // ABC at k6 = 1e-4. The route that loses C gets the same factor k6 / k4 = 0.1 on k5: with k5 =
    // 1e-2 and a log factor of 0 for C, koff7 is 1e-3.
    const double k6 = k4 * Pow10(logHetkoffABCdissoBcoop);
    *koff7 = Pow10(logHetkoffABCdissoCcoop) * (k6 / k4) * k5;
    // AB, AC and ABC are species 4, 5 and 6. The ABC row describes the loss of B, which leaves AC;
    // the loss of C is returned through koff7 because a Complex holds one route.
    return {{{1, 1, 0, 0}, SHetAB, KD4, k4, {{1, 1}, {2, 1}}},
            {{1, 0, 1, 0}, SHetAC, KD5, k5, {{1, 1}, {3, 1}}},
            {{1, 1, 1, 0}, SHetABC, KD4 * KD5 * Pow10(-(double)logHetABCcoop), k6, {{5, 1}, {2, 1}}}};
  }
  const double K2 = logHetKab2Kab, C12 = logCoopAB12, AC = logHetKAC, C1 = logHetAB1Ccoop,
               C2 = logHetAB2Ccoop, BABC = HetBABCCoop, BC = logHetKBC;
  // This model and the ones below list no products, so FillHetero leaves their dissociation rows
  // at zero. The two AB isomers have equal composition but separate rows: the second takes its s
  // as a ratio to the first and adds K2 to the log constant.
  if (bHetABBCTriple)
    return {{{1, 1, 0, 0}, SHetAB, Pow10(-Ka), 1.0, {}},
            {{1, 1, 0, 0}, (double)SHetAB * SHetAB2AB, Pow10(-(Ka + K2)), 1.0, {}},
            {{1, 2, 0, 0}, SHetABB, Pow10(-(2 * Ka + K2 + C12)), 1.0, {}},
            {{1, 0, 1, 0}, SHetAC, Pow10(-AC), 1.0, {}},
            {{1, 1, 1, 0}, SHetABC, Pow10(-(Ka + AC + C1)), 1.0, {}},
            {{1, 1, 1, 0}, (double)SHetABC * SHetAB2Cratio, Pow10(-(Ka + K2 + AC + C1 + C2)), 1.0, {}},
            {{1, 2, 1, 0}, SHetBABC, Pow10(-(2 * Ka + K2 + C12 + AC + BABC)), 1.0, {}}};
  if (bHetABBCCTriple) {
    // The log constant of BABC, shared with the row after it, which adds its own cooperativity.
    // With Ka = 6, BC = 5 and the other terms zero, X is 12 + 5 = 17.
    const double X = 2 * Ka + K2 + C12 + BC + BABC + C1;
    return {{{1, 1, 0, 0}, SHetAB, Pow10(-Ka), 1.0, {}},
            {{1, 1, 0, 0}, (double)SHetAB * SHetAB2AB, Pow10(-(Ka + K2)), 1.0, {}},
            {{1, 2, 0, 0}, SHetABB, Pow10(-(2 * Ka + K2 + C12)), 1.0, {}},
            {{0, 1, 1, 0}, SHetBC, Pow10(-BC), 1.0, {}},
            {{1, 1, 1, 0}, SHetABC, Pow10(-(Ka + BC + C1)), 1.0, {}},
            {{1, 1, 1, 0}, (double)SHetABC * SHetAB2Cratio, Pow10(-(Ka + K2 + BC + C1 + C2)), 1.0, {}},
            {{1, 2, 1, 0}, SHetBABC, Pow10(-X), 1.0, {}},
            {{1, 2, 1, 0}, (double)SHetBABC * RSHetCBAB, Pow10(-(X + (double)HetCBABCoop)), 1.0, {}},
            {{1, 2, 2, 0}, SHetCBABC,
             Pow10(-(2 * Ka + K2 + C12 + 2 * BC + 2 * BABC + 2 * C1 + (double)HetCBABCCoop)), 1.0, {}}};
  }
  if (bQuadABCD) {
    const double AB = logHetKa, BCk = logHetKBC, CD = logHetKCD, DA = logHetKDA;
    const double cABC = logHetABCcoop, cBCD = logHetBCDcoop, cCDA = logHetCDAcoop,
                 cDAB = logHetDABcoop, cABCD = logHetABCDcoop;
    // The flag changes the meaning of the last parameter. Without it, four pair constants of 6 and
    // a cABCD of 1, with the triple terms zero, give 25. With it, cABCD is itself the whole log
    // constant and must be entered as 25 for the same complex.
    const double abcd = bABCDEnergyTot ? cABCD : AB + BCk + CD + DA + cABC + cBCD + cCDA + cDAB + cABCD;
    return {{{1, 1, 0, 0}, SHetAB, Pow10(-AB), 1.0, {}},
            {{0, 1, 1, 0}, SHetBC, Pow10(-BCk), 1.0, {}},
            {{0, 0, 1, 1}, SHetCD, Pow10(-CD), 1.0, {}},
            {{1, 0, 0, 1}, SHetDA, Pow10(-DA), 1.0, {}},
            {{1, 1, 1, 0}, SHetABC, Pow10(-(AB + BCk + cABC)), 1.0, {}},
            {{0, 1, 1, 1}, SHetBCD, Pow10(-(BCk + CD + cBCD)), 1.0, {}},
            {{1, 0, 1, 1}, SHetCDA, Pow10(-(CD + DA + cCDA)), 1.0, {}},
            {{1, 1, 0, 1}, SHetDAB, Pow10(-(DA + AB + cDAB)), 1.0, {}},
            {{1, 1, 1, 1}, SHetABCD, Pow10(-abcd), 1.0, {}}};
  }
  // An empty list means that no hetero model is selected. FillHetero turns it into a failure
  // before it touches the table.
  return {};
}

// The static array holds addresses, not values, so a parameter changed during a fit is seen at the
// next call. c must lie between 1 and 4.
const float* FreeS20(int c) {
  static const float* s[] = {&SHetA, &SHetB, &SHetC, &SHetD};
  return s[c - 1];
}
const float* Mass(int c) {
  static const float* m[] = {&AssocMassA, &AssocMassB, &AssocMassC, &AssocMassD};
  return m[c - 1];
}
// Taken from the experiment, not from the global parameters, since two experiments may observe the
// same component at different signals.
float Extinction(const CExperiment* x, int c) {
  switch (c) {
    case 1: return x->xExtinctionCoeffA;
    case 2: return x->xExtinctionCoeffB;
    case 3: return x->xExtinctionCoeffC;
    default: return x->xExtinctionCoeffD;
  }
}
float Incompetent(int c) {
  switch (c) {
    case 1: return IncompetentFractA;
    case 2: return IncompetentFractB;
    case 3: return IncompetentFractC;
    default: return IncompetentFractD;
  }
}

// s and D at x's conditions of a species of s20 and molar mass M.
void Apparent(CExperiment* x, double s20, double M, double* s, double* D) {
  *s = x->S20ToSapp(s20);
  *D = x->D20ToDapp(SvedbergEqS20MtoD20(static_cast<float>(s20), static_cast<float>(M)) * 1e-7);
}

// Clears the full capacity, not just the rows of the current model. The fill functions write only
// the entries they need, so leftovers of a larger model would otherwise act as extra dissociation
// routes. The KD and KA columns are not touched here.
void ClearRows(CExperiment* x) {
  for (int s = 1; s <= x->XPMAXSEDREACT; ++s) {
    for (int c = 1; c <= x->XPMAXSEDREACTCOMPONENTS; ++c) x->XPSpeciesContentOfComponents[s][c] = 0;
    for (int t = 1; t <= x->XPMAXSEDREACT; ++t) x->XPkoffIntoSpeciesMat[s][t] = 0;
    x->XPkoffvecSpecies[s] = 0;
  }
  for (int c = 1; c <= x->XPMAXSEDREACTCOMPONENTS; ++c) x->XPSedReactIniConcsTot[c] = 0;
}

// Writes the free components, then the complexes, with mass and extinction summed from the
// composition. It returns false without changing the table when no model is selected or the table
// is too small.
bool FillHetero(CExperiment* x) {
  double koff7 = 0;
  const std::vector<Complex> complexes = HeteroComplexes(&koff7);
  if (complexes.empty()) return false;
  const int nc = Components();
  // Rows are needed for free species and complexes together: the four-component model takes 4 + 9
  // = 13.
  if (nc > x->XPMAXSEDREACTCOMPONENTS || nc + static_cast<int>(complexes.size()) > x->XPMAXSEDREACT)
    return false;
  ClearRows(x);
  // Free species keep a KD of 0, since only complexes are given one below.
  for (int s = 1; s <= x->XPMAXSEDREACT; ++s) x->XPKDvecspecies[s] = 0;
  for (int c = 1; c <= nc; ++c) {
    const float f = Incompetent(c);
    // Only the competent part takes part in the reaction. A local concentration of 5 with an
    // incompetent fraction of 0.1 enters as 4.5.
    x->XPSedReactIniConcsTot[c] = x->pLocalConcentrations[c] * (f > 0 ? 1.0 - f : 1.0);
  }
  // Derives a row from its composition. With masses of 50000 for A and 30000 for B, AB gets 80000
  // and ABB 110000. The mass must be summed before the last step, because D is computed from s20
  // and M.
  auto species = [&](int k, const int comp[4], double s20) {
    double M = 0, ext = 0;
    for (int c = 1; c <= nc; ++c) {
      x->XPSpeciesContentOfComponents[k][c] = comp[c - 1];
      M += comp[c - 1] * static_cast<double>(*Mass(c));
      ext += comp[c - 1] * static_cast<double>(Extinction(x, c));
    }
    x->XPMvecSpecies[k] = M;
    x->XPExtivecSpecies[k] = x->Pathlength * ext;
    Apparent(x, s20, M, &x->XPSvecSpecies[k], &x->XPDvecSpecies[k]);
  };
  // Free species c is component c itself. HeteroIncompetentCoefficients relies on this when it
  // reads s and D by component number.
  for (int c = 1; c <= nc; ++c) {
    int comp[4] = {0, 0, 0, 0};
    comp[c - 1] = 1;
    species(c, comp, *FreeS20(c));
  }
  int k = nc;
  // The position in the list decides the species number, so reordering the rows of HeteroComplexes
  // would break the indices in its into lists and in the testing prompts.
  for (const Complex& cx : complexes) {
    ++k;
    species(k, cx.comp, cx.s20);
    x->XPKDvecspecies[k] = cx.KD;
    x->XPkoffvecSpecies[k] = cx.koff;
    for (const auto& [t, n] : cx.into) x->XPkoffIntoSpeciesMat[k][t] = n;
  }
  if (bHetABCTriple) {  // the second way ABC falls apart: into AB and C
    // Row 7 is not a species: it carries a second route for ABC, which is species 6. k stays at 6,
    // so the species count does not include it.
    x->XPkoffvecSpecies[7] = koff7;
    x->XPkoffIntoSpeciesMat[7][4] = 1;
    x->XPkoffIntoSpeciesMat[7][3] = 1;
  }
  x->XPNSEDREACTSPECIES = k;
  x->XPNSEDREACTCOMPONENTS = nc;
  return true;
}

// Fills the monomer and one or two oligomers. s and D are taken as already apparent, so nothing is
// converted, and the constants go into the KA column where the hetero models use KD.
bool FillSelfAssociation(CExperiment* x) {
  ClearRows(x);
  // The total concentration comes from the experiment that ConcentrationPartnerA returns, while
  // optics and coefficients stay those of x.
  CExperiment* partner = ConcentrationPartnerA(x);
  const double cA = partner->pLocalConcentrations[1];
  x->XPSedReactIniConcsTot[1] = cA * (IncompetentFractA > 0 ? 1.0 - IncompetentFractA : 1.0);
  x->XPSpeciesContentOfComponents[1][1] = 1;
  x->XPNSEDREACTCOMPONENTS = 1;
  // Signal of the monomer per unit of concentration. An n-mer gets n times this, which assumes
  // that association does not change the extinction.
  const double ext1 = static_cast<double>(x->Pathlength) * x->xExtinctionCoeffA * x->xConcentrationFactor;
  auto species = [&](int k, double n, double s, double D, double KA, double koff) {
    x->XPSpeciesContentOfComponents[k][1] = n;
    x->XPMvecSpecies[k] = n * AssocMassA;
    x->XPExtivecSpecies[k] = n * ext1;
    x->XPSvecSpecies[k] = s;
    x->XPDvecSpecies[k] = D;
    x->XPKAvecspecies[k] = KA;
    x->XPkoffvecSpecies[k] = koff;
  };
  if (bMonoDimerTetramer || bMonoMmerNmer || bMonoTetraOctamer) {
    const double m = MoMNassocM, n = MoMNassocN;
    const double k2 = Pow10(logHetkoff);
    // With the flag set, the second parameter is the constant for joining n / m of the smaller
    // oligomers, and the first step is multiplied in to refer to monomers. For m = 2, n = 4 and
    // logs of 5 and 6 the exponent is 2 * 5 + 6 = 16. Otherwise the parameter is used directly.
    const double KA3 = Vary148SecondStepDiff ? Pow10((n / m) * logKaMoTe148 + (double)logKaMoOct148)
                                             : Pow10(logKaMoOct148);
    species(1, 1, x->XPSimSedCoeffMo148, x->XPSimDiffcoeffMo148, 0, 0);
    species(2, m, x->XPSimSedCoeffTe148, x->XPSimDiffcoeffTe148, Pow10(logKaMoTe148), k2);
    species(3, n, x->XPSimSedCoeffOct148, x->XPSimDiffcoeffOct148, KA3, k2 * Pow10(logHetkoff2));
    x->XPkoffIntoSpeciesMat[2][1] = m;
    // The larger oligomer falls into the smaller one, not into monomers. For 1-4-8 this is 8 / 4 =
    // 2, so n should be a multiple of m.
    x->XPkoffIntoSpeciesMat[3][2] = n / m;
    x->XPNSEDREACTSPECIES = 3;
  } else {
    // For a conformational change n is 1: species 2 has the mass and extinction of species 1 and
    // returns to one copy of it.
    const double n = ihomoassocn;
    species(1, 1, x->XPSimSedCoeffMo, x->XPSimDiffcoeffMo, 0, 0);
    // Both parameters are logarithms. RunSelfAssociationReacting sets ihomoassocn and HomoAssocKa
    // for the fixed-size models before the table is filled.
    species(2, n, x->XPSimSedCoeffDi, x->XPSimDiffcoeffDi, Pow10(HomoAssocKa), Pow10(logHetkoff));
    x->XPkoffIntoSpeciesMat[2][1] = n;
    x->XPNSEDREACTSPECIES = 2;
  }
  return true;
}

}  // namespace

bool IsSelfAssociationReactingModel() {
  return bConfChangeKin || bHomoNAssoc || bMonoDimer || bMonoTrimer || bMonoDimerTetramer ||
         bMonoMmerNmer || bMonoTetraOctamer;
}

// Has to name the same models that HeteroComplexes has rows for. A model listed only here would
// pass the check in RunHeteroAssociationVelocity and then fail in FillHetero.
bool IsHeteroReactingModel() {
  return bHetABC || bHetABC2Site || bHetAABC2Site || bHetABTrimer || bHetABCTriple ||
         bHetABBCTriple || bHetABBCCTriple || bQuadABCD;
}

// Self-association is tested first and wins if flags of both kinds are set. The vectors must be
// allocated beforehand, as TablesAllocated does.
bool FillSedReactSpeciesTable(CExperiment* x) {
  if (!x->XPbSedReactSpecVecsAllocated) return false;
  if (IsSelfAssociationReactingModel()) return FillSelfAssociation(x);
  if (IsHeteroReactingModel()) return FillHetero(x);
  return false;
}

void LoadSedKinetixTable(CExperiment* x, CSedKinetix* kx) {
  // Hands over both constant columns, although a hetero fill writes KD and a self-association fill
  // writes KA. Call this after the fill and after any testing prompts, so that the solver gets the
  // final values.
  kx->CKXSetReactSystemParams(x->XPNSEDREACTSPECIES, x->XPNSEDREACTCOMPONENTS, x->XPMAXSEDREACT,
                              x->XPMAXSEDREACTCOMPONENTS, x->XPSvecSpecies, x->XPDvecSpecies,
                              x->XPMvecSpecies, x->XPExtivecSpecies, x->XPkoffvecSpecies,
                              x->XPKDvecspecies, x->XPKAvecspecies, x->XPSedReactIniConcsTot,
                              x->XPSpeciesContentOfComponents, x->XPkoffIntoSpeciesMat);
}

void LoadSedKinetixNonideality(CSedKinetix* kx) {
  if (!bNonidealSelfAssoc && !bNonidealHeteroAssoc) return;
  const double kS = Pow10(logkcdepsmgml);
  // The diffusion coefficient is tied to the virial coefficient and to kS. With EqSecondVirialB =
  // 10 and kS = 0.01 it is 0.02 - 0.01 = 0.01. Without the hydrodynamic option it is 0, whatever
  // the virial coefficient.
  const double kD = bWithHydrodynamicsdepkd ? 0.002 * EqSecondVirialB - kS : 0.0;
  kx->LoadNonidealParameters(kS, kD);
}

void HeteroIncompetentCoefficients(CExperiment* x, int c, double* s, double* D) {
  *s = x->XPSvecSpecies[c];
  *D = x->XPDvecSpecies[c];
  // The external dimer correction applies to A and B; C keeps the coefficients of its free form.
  if (c <= 2 && bExternDimerIncomp) {
    *s *= ExternDimerSFact;
    *D *= ExternDimerDFact;
  }
}

// Converts the incompetent part of a component into signal. A fraction of 0.1, a path of 1.2, an
// extinction of 50000, a concentration factor of 1e-6 and a concentration of 10 give 0.06.
double HeteroIncompetentAmplitude(CExperiment* x, int c) {
  return static_cast<double>(Incompetent(c)) * x->Pathlength * Extinction(x, c) *
         x->xConcentrationFactor * x->pLocalConcentrations[c];
}
