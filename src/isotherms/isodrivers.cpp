// The model drivers: every interaction model described for the isotherm frame (species with
// their composition, constants, solver and averaging rules), and the named drivers.
#include <cmath>

#include "experiments/xperimnt.h"
#include "isotherms/isomodels.h"
#include "isotherms/isotherms.h"
#include "models/massaction.h"
#include "models/ternary.h"
#include "parameters/globalparams.h"

namespace {

// Goes in as the first argument of each solver call below. Being at namespace scope, it can be
// used in the lambdas without a capture, which would stop them converting to plain function
// pointers.
constexpr CENTERPIECETYPE kNoCell = NOCENTERPIECE;

// Turns a base-10 logarithm into the constant itself. The exponents below are sums of logs, so
// adding a term multiplies the constant: P10(6.0 + 0.5) is 1e6 times about 3.16, and a term of 0
// changes nothing.
double P10(double x) { return std::pow(10.0, x); }

// Species compositions are written as counts of A, B, C.
void Species(IsoModel& m, std::initializer_list<std::array<double, 3>> list) {
  // Restarting the count makes the list replace what the model held. The position in the list
  // becomes the species index, which the solver's c[k], the caller's weights, specIdx and the
  // population sets share, so reordering a list means reordering all of them.
  m.nspec = 0;
  for (const auto& s : list) {
    m.n[m.nspec] = {s[0], s[1], s[2], 0.0};
    ++m.nspec;
  }
}

// Population data sets: the free components with their incompetent parts, then the complexes
// in species order.
void PopulationInSpeciesOrder(IsoModel& m) {
  // Population sets count from 1 while these arrays count from 0, so entry 0 describes set 1. A
  // popInc of -1 means that no incompetent material is added to the set.
  m.npop = m.nspec;
  for (int k = 0; k < m.nspec; ++k) {
    m.popSpecies[k] = k;
    m.popInc[k] = -1;
  }
}

// Fills the fields that depend only on the number of components. Unused slots get neutral values,
// fraction 0 and factor 1, so a leftover C parameter cannot influence a two-component model.
void HeteroCommon(IsoModel& m, int ncomp) {
  m.ncomp = ncomp;
  m.incFract = {IncompetentFractA, IncompetentFractB, ncomp > 2 ? IncompetentFractC : 0.0f, 0.0};
  m.corr = {CtotHetACorrection, CtotHetBCorrection, ncomp > 2 ? CtotHetCCorrection : 1.0, 1.0};
  // With two components each total has its own concentration-dependence factor; with three, one
  // factor is applied to the sum of the totals. RunIsothermDriver also relies on this flag to know
  // whether kc[1] may be read.
  m.concdepPerComponent = ncomp == 2;
}

// Free components first (A, B[, C]) in population sets 1..ncomp with their incompetent parts.
void FreeFirstPopulation(IsoModel& m) {
  PopulationInSpeciesOrder(m);
  // Replaces the -1 of the first ncomp sets, so set 1 becomes free A plus incompetent A. This
  // needs the free components at the head of the species list. With AA at index 1, incompetent B
  // would be added to the AA set, which is why such models do not call this.
  for (int j = 0; j < m.ncomp; ++j) m.popInc[j] = j;
}

// The solver wrappers all pass addresses into this one array, so two solves must not overlap. The
// largest model here uses entries 0 to 11; one with more than 16 species would need a longer
// array.
double n_[16];  // cell-average factors, unused outside sedimentation equilibrium

// Builds the description of a model of A and B from the current global parameters. Within a case
// the species list, the layout of K and the solver's argument order must stay in step, because the
// evaluator knows the model only through them.
IsoModel Describe2Comp(IsoModelId id) {
  IsoModel m;
  HeteroCommon(m, 2);
  const double lk = logHetKa;
  switch (id) {
    case IsoModelId::ABC:
      Species(m, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
      m.K[0] = P10(lk);
      // The leading + turns the lambda into a plain function pointer. It can see only its
      // arguments and namespace-scope names, so whatever the solver needs from the parameters has
      // to travel through K.
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationABC(kNoCell, &c[0], &c[1], &c[2], &n_[0], &n_[1], &n_[2], t[0], t[1], K[0],
                            0, 0, 0, 0, 0, 0);
      };
      FreeFirstPopulation(m);
      m.hasAniso = true;
      // The complex AB takes its signal change from spectral[1]. Slots start at 1, because the
      // evaluator reads an index of 0 as "no change".
      m.specIdx[2] = 1;
      break;
    case IsoModelId::ABC2Site:
      Species(m, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0}});
      m.K[0] = P10(lk);
      // The second constant is set relative to the first: with lk = 6 and logKa2Ka1ratio = -0.5,
      // K[0] is 1e6 and K[1] about 3.2e5. It contains lk once, whereas K[2] of ABC2Site_indep
      // contains it twice, so the K slots of the two models are not interchangeable.
      m.K[1] = m.K[0] * P10(logKa2Ka1ratio);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationABB(kNoCell, &c[0], &c[1], &c[2], &c[3], &n_[0], &n_[1], &n_[2], &n_[3],
                            t[0], t[1], K[0], K[1], 0, 0, 0, 0, 0, 0);
      };
      FreeFirstPopulation(m);
      m.hasAniso = true;
      m.specIdx[2] = 1;
      m.specIdx[3] = 2;
      break;
    case IsoModelId::ABC2Site_indep:
      // The composition {1, 1, 0} appears twice because AB and BA are separate species with their
      // own constant, weight and signal change.
      Species(m, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 2, 0}});
      m.K[0] = P10(lk);
      m.K[1] = P10(lk + logHetKab2Kab);
      // A product constant for binding both B: with lk = 6, logHetKab2Kab = -1 and logCoopAB12 = 0
      // it is 1e11, exactly K[0] times K[1]. A cooperativity of 1 would raise it tenfold.
      m.K[2] = P10(2.0 * lk + logHetKab2Kab + logCoopAB12);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationABBIndep(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &n_[0], &n_[1],
                                 &n_[2], &n_[3], &n_[4], t[0], t[1], K[0], K[1], K[2], 0, 0, 0, 0,
                                 0, 0);
      };
      FreeFirstPopulation(m);
      m.hasAniso = true;
      m.specIdx[2] = 1;  // AB
      // The slots do not follow the species order here. BAB keeps slot 2, the one that the 1:2
      // complex of ABC2Site uses, and BA takes the extra slot 3.
      m.specIdx[3] = 3;  // BA
      m.specIdx[4] = 2;  // BAB
      break;
    case IsoModelId::ABTrimer:
      Species(m, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}});
      m.K[0] = P10(lk);
      // Both higher constants are set relative to K[0], not to each other, so changing
      // logKa2Ka1ratiotrimer leaves K[2] as it was.
      m.K[1] = m.K[0] * P10(logKa2Ka1ratiotrimer);
      m.K[2] = m.K[0] * P10(logKa3Ka1ratio);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationABTrimer(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &n_[0], &n_[1],
                                 &n_[2], &n_[3], &n_[4], t[0], t[1], K[0], K[1], K[2], 0, 0, 0, 0,
                                 0, 0);
      };
      FreeFirstPopulation(m);
      m.hasAniso = true;
      // The higher complexes' changes scale with the first site's change.
      m.delta = +[](const float* sc, double* d) {
        // Without spectral data the changes stay at the zeros that SpeciesSpectralChanges wrote
        // before calling this.
        if (!sc) return;
        d[2] = sc[1];
        // sc[1] is an absolute change per site, while sc[2] and sc[3] are relative factors. With
        // sc[1] = 100 and both factors 0.5, the changes are 100 for AB, 2 * 100 * 0.5 = 100 for
        // ABB and 3 * 100 * 0.5 = 150 for ABBB.
        d[3] = 2.0 * sc[1] * sc[2];
        d[4] = 3.0 * sc[1] * sc[3];
      };
      break;
    case IsoModelId::AABC2Site:
      // The dimer AA stands at index 1 and free B at index 2, so the free components are not the
      // first two species. FreeFirstPopulation therefore does not fit this model.
      Species(m, {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}});
      m.K[0] = P10(logHetKaAMoDi);
      m.K[1] = P10(lk);
      // The exponent includes the dimer constant as well as the binding step: with logHetKaAMoDi =
      // 5, lk = 6 and logHetKaA2 = 0, K[2] is 1e11. K[3] in turn counts the binding step twice but
      // the dimer constant once.
      m.K[2] = P10(logHetKaA2 + lk + logHetKaAMoDi);
      m.K[3] = P10(2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * lk + logHetKaAMoDi);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationAABC2Site(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &n_[0], &n_[1],
                                  &n_[2], &n_[3], &n_[4], &n_[5], t[0], t[1], K[0], K[1], K[2],
                                  K[3], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      };
      break;
    case IsoModelId::AABBCC2Site:
      Species(m, {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0},
                  {2, 2, 0}});
      m.K[0] = P10(logHetKaAMoDi);
      m.K[1] = P10(logHetKaBMoDi);
      m.K[2] = P10(lk);
      m.K[3] = P10(logHetKaA2 + lk + logHetKaAMoDi);
      m.K[4] = P10(logHetKaB2 + lk + logHetKaBMoDi);
      // With closure the exponent takes in both dimer constants; without it only that of A enters,
      // together with twice logHetKaA2. For lk = 6, dimer logs of 5 for A and 4 for B and zeros
      // elsewhere, the result is 1e21 with closure and 1e17 without.
      m.K[5] = bHetAABBCC2SiteClosure
                   ? P10(2.0 * lk + logKa2Ka1ratio + logHetKaAMoDi + logHetKaBMoDi)
                   : P10(2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * lk + logHetKaAMoDi);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationAABBCC2Site(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6],
                                    &c[7], &n_[0], &n_[1], &n_[2], &n_[3], &n_[4], &n_[5], &n_[6],
                                    &n_[7], t[0], t[1], K[0], K[1], K[2], K[3], K[4], K[5], 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      };
      break;
    case IsoModelId::AABBCCHomoHetero:
      Species(m, {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 1, 0}, {2, 2, 0}});
      m.K[0] = P10(logHetKaAMoDi);
      m.K[1] = P10(logHetKaBMoDi);
      m.K[2] = P10(lk);
      // No dimer constant enters this exponent, unlike K[5] of AABBCC2Site: lk = 6 and
      // logKa2Ka1ratio = 0.5 give 10 to the power 12.5 whatever the dimer constants are.
      m.K[3] = P10(2.0 * lk + logKa2Ka1ratio);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationAABBCCHomoHetero(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &n_[0],
                                         &n_[1], &n_[2], &n_[3], &n_[4], &n_[5], t[0], t[1], K[0],
                                         K[1], K[2], K[3], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      };
      break;
    default:
      break;
  }
  // These three lists have a homodimer at index 1, so no population sets are defined. Clearing
  // hasPop makes the evaluator pass over its population rule even when bPartialPop is set, and
  // clearing spectro does the same for the plain sum in spectroscopic data.
  if (id == IsoModelId::AABC2Site || id == IsoModelId::AABBCC2Site ||
      id == IsoModelId::AABBCCHomoHetero) {
    m.hasPop = false;
    m.rule3.spectro = false;
  }
  return m;
}

// The counterpart of Describe2Comp for models with a C component. The lists here all begin with
// free A, B and C, which the shared population setup at the end depends on.
IsoModel Describe3Comp(IsoModelId id) {
  IsoModel m;
  HeteroCommon(m, 3);
  const double lk = logHetKa;
  switch (id) {
    case IsoModelId::HetABCTriple:
      Species(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}});
      m.K[0] = P10(lk);
      m.K[1] = P10(logHetKAC);
      // The triple complex combines both pair constants with a cooperativity: lk = 6, logHetKAC =
      // 5 and logHetABCcoop = 1 give 1e12, ten times K[0] times K[1].
      m.K[2] = P10(lk + logHetKAC + logHetABCcoop);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationTernABC(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &n_[0], &n_[1],
                                &n_[2], &n_[3], &n_[4], &n_[5], t[0], t[1], t[2], K[0], K[1], K[2],
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      };
      // Spectroscopic data without averaging do not get the plain weighted sum in this model;
      // evaluation goes on to the later rules.
      m.rule3.spectro = false;
      break;
    case IsoModelId::ABC_comp:
      Species(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}});
      m.K[0] = P10(lk);
      m.K[1] = P10(logHetKAC);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationTernABCcomp(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &n_[0], &n_[1],
                                    &n_[2], &n_[3], &n_[4], t[0], t[1], t[2], K[0], K[1], 0, 0, 0,
                                    0, 0, 0, 0, 0, 0);
      };
      m.hasAniso = true;
      // AB and AC are species 3 and 4, behind the three free components, but their signal changes
      // sit in spectral[1] and spectral[2].
      m.specIdx[3] = 1;
      m.specIdx[4] = 2;
      break;
    case IsoModelId::HetABBCTriple: {
      Species(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 0}, {1, 2, 0}, {1, 0, 1},
                  {1, 1, 1}, {1, 1, 1}, {1, 2, 1}});
      // This is still a logarithm, not a constant. K[2] and K[6] both start from it, so a change
      // to the BAB affinity carries over to BABC.
      const double kbab = 2.0 * lk + logHetKab2Kab + logCoopAB12;
      m.K[0] = P10(lk);
      m.K[1] = P10(lk + logHetKab2Kab);
      m.K[2] = P10(kbab);
      m.K[3] = P10(logHetKAC);
      m.K[4] = P10(lk + logHetKAC + logHetAB1Ccoop);
      // Differs from K[4] by logHetKab2Kab and logHetAB2Ccoop only. When both are 0, the two 1:1:1
      // complexes have equal constants.
      m.K[5] = P10(lk + logHetKab2Kab + logHetKAC + logHetAB1Ccoop + logHetAB2Ccoop);
      m.K[6] = P10(kbab + logHetKAC + HetBABCCoop);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationTernABBC(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                 &c[8], &c[9], &n_[0], &n_[1], &n_[2], &n_[3], &n_[4], &n_[5],
                                 &n_[6], &n_[7], &n_[8], &n_[9], t[0], t[1], t[2], K[0], K[1], K[2],
                                 K[3], K[4], K[5], K[6], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      };
      m.rule3.spectro = false;
      break;
    }
    case IsoModelId::HetABBCCTriple: {
      Species(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 1, 1},
                  {1, 1, 1}, {1, 1, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 2}});
      const double kbab = 2.0 * lk + logHetKab2Kab + logCoopAB12;
      // Also a logarithm, and the base of both 1:2:1 complexes. With lk = 6, logHetKBC = 5 and
      // zeros elsewhere, kbab is 12 and kbabc is 17.
      const double kbabc = kbab + logHetKBC + logHetAB1Ccoop + HetBABCCoop;
      m.K[0] = P10(lk);
      m.K[1] = P10(lk + logHetKab2Kab);
      m.K[2] = P10(kbab);
      m.K[3] = P10(logHetKBC);
      m.K[4] = P10(lk + logHetKBC + logHetAB1Ccoop);
      m.K[5] = P10(lk + logHetKab2Kab + logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop);
      m.K[6] = P10(kbabc);
      // HetCBABCoop alone separates this from K[6]; at 0 both 1:2:1 species get the same constant.
      m.K[7] = P10(kbabc + HetCBABCoop);
      // With two C in the complex, logHetKBC and its two cooperativity terms count twice, which is
      // why this starts from kbab and not from kbabc. With lk = 6, logHetKBC = 5 and zeros
      // elsewhere it is 12 + 10, or 1e22.
      m.K[8] = P10(kbab + 2.0 * logHetKBC + 2.0 * logHetAB1Ccoop + 2.0 * HetBABCCoop +
                   HetCBABCCoop);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationTernABBCC(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                  &c[8], &c[9], &c[10], &c[11], &n_[0], &n_[1], &n_[2], &n_[3],
                                  &n_[4], &n_[5], &n_[6], &n_[7], &n_[8], &n_[9], &n_[10], &n_[11],
                                  t[0], t[1], t[2], K[0], K[1], K[2], K[3], K[4], K[5], K[6], K[7],
                                  K[8], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      };
      m.rule3.spectro = false;
      break;
    }
    case IsoModelId::ABC2Site_comp:
      Species(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 1, 1},
                  {0, 1, 1}, {0, 2, 1}});
      m.K[0] = P10(lk);
      m.K[1] = P10(lk + logHetKab2Kab);
      m.K[2] = P10(2.0 * lk + logHetKab2Kab + logCoopAB12);
      m.K[3] = P10(logHetKBC);
      m.K[4] = P10(logHetKBC + logHetAB1Ccoop);
      // Mirrors K[2] for C binding both B: with logHetKBC = 5 and zero cooperativities it is 1e10.
      // logHetAB1Ccoop, which sets K[4] apart from K[3], has to appear here too, since K[5] covers
      // both sites.
      m.K[5] = P10(2.0 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationTernABC2Sitecomp(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6],
                                         &c[7], &c[8], &n_[0], &n_[1], &n_[2], &n_[3], &n_[4],
                                         &n_[5], &n_[6], &n_[7], &n_[8], t[0], t[1], t[2], K[0],
                                         K[1], K[2], K[3], K[4], K[5], 0, 0, 0, 0, 0, 0, 0);
      };
      // In the surface-competition sum this model counts only the species, not the incompetent
      // material, which the evaluator would otherwise add.
      m.rule3.surfInc = false;
      m.hasAniso = true;
      // The six complexes at indices 3 to 8 take the spectral slots 1 to 6 in order.
      for (int k = 3; k < 9; ++k) m.specIdx[k] = k - 2;
      break;
    case IsoModelId::ABC2Site_compMACRO:
      Species(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 2, 0}, {0, 1, 1}, {0, 2, 1}});
      m.K[0] = P10(lk);
      // Each pair of sites is described by a first constant and a relative second one: lk = 6 and
      // logCoopAB12 = -0.6 give 1e6 and about 2.5e5. The same scheme serves K[2] and K[3] with
      // logHetAB2Ccoop.
      m.K[1] = m.K[0] * P10(logCoopAB12);
      m.K[2] = P10(logHetKBC);
      m.K[3] = m.K[2] * P10(logHetAB2Ccoop);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationTernABC2SitecompMACRO(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                              &c[6], &n_[0], &n_[1], &n_[2], &n_[3], &n_[4],
                                              &n_[5], &n_[6], t[0], t[1], t[2], K[0], K[1], K[2],
                                              K[3], 0, 0, 0, 0, 0, 0, 0);
      };
      m.rule3.surfInc = false;
      m.hasAniso = true;
      m.specIdx[3] = 1;
      // The slots 1, 3, 4 and 6 match those of the corresponding complexes in ABC2Site_comp, so
      // both models read the same spectral array. Slots 2 and 5 belong to BA and BC, which are not
      // separate species here.
      m.specIdx[4] = 3;
      m.specIdx[5] = 4;
      m.specIdx[6] = 6;
      break;
    case IsoModelId::ABC2Site_comp2:
      Species(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 0}, {1, 2, 0}, {1, 0, 1},
                  {1, 0, 1}, {1, 0, 2}, {1, 1, 1}, {1, 1, 1}});
      // K[0] to K[5] have the same formulas as in ABC2Site_comp, so a change to one of the shared
      // parameters acts on both models. K[6] and K[7] are added for the two 1:1:1 complexes.
      m.K[0] = P10(lk);
      m.K[1] = P10(lk + logHetKab2Kab);
      m.K[2] = P10(2.0 * lk + logHetKab2Kab + logCoopAB12);
      m.K[3] = P10(logHetKBC);
      m.K[4] = P10(logHetKBC + logHetAB1Ccoop);
      m.K[5] = P10(2.0 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop);
      m.K[6] = P10(lk + logHetKab2Kab + logHetKBC + HetBABCCoop);
      // Like K[6], this contains HetBABCCoop. With lk = 6, logHetKBC = 5 and zeros elsewhere both
      // constants are 1e11; logHetKab2Kab moves only K[6], and logHetAB1Ccoop and HetCBABCoop move
      // only K[7].
      m.K[7] = P10(lk + logHetKBC + logHetAB1Ccoop + HetCBABCoop + HetBABCCoop);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationTernABC2Sitecomp2(kNoCell, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6],
                                          &c[7], &c[8], &c[9], &c[10], &n_[0], &n_[1], &n_[2],
                                          &n_[3], &n_[4], &n_[5], &n_[6], &n_[7], &n_[8], &n_[9],
                                          &n_[10], t[0], t[1], t[2], K[0], K[1], K[2], K[3], K[4],
                                          K[5], K[6], K[7], 0, 0, 0, 0, 0, 0, 0);
      };
      m.rule3.surfInc = false;
      m.hasAniso = true;
      // Eight complexes, at indices 3 to 10, take the spectral slots 1 to 8.
      for (int k = 3; k < 11; ++k) m.specIdx[k] = k - 2;
      break;
    default:
      break;
  }
  // Runs after the switch because it needs the species count that the chosen case has set.
  FreeFirstPopulation(m);
  return m;
}

// Describes the models in which A binds only to itself, with species given by their oligomer size
// alone.
IsoModel DescribeSelf(IsoModelId id) {
  IsoModel m;
  m.ncomp = 1;
  // The flag changes more than the solver: the evaluator then uses the incompetent fraction with
  // its sign and ignores the options that hide A or show only complexes.
  m.selfAssoc = true;
  m.incFract = {IncompetentFractA, 0.0, 0.0, 0.0};
  m.corr = {CtotHetACorrection, 1.0, 1.0, 1.0};
  // With all three off, neither plain-sum rule can apply to self-association, whatever the
  // experiment's flags say.
  m.rule3 = {false, false, false};
  // With a single component, only kc[0] is used, and it multiplies the total of A.
  m.concdepPerComponent = true;
  // Population sets in species order; the incompetent material joins the set of the species
  // whose size equals its oligomeric state.
  auto sizes = [&](std::initializer_list<double> s) {
    m.nspec = 0;
    for (double x : s) m.n[m.nspec++] = {x, 0.0, 0.0, 0.0};
  };
  switch (id) {
    case IsoModelId::HomoAssoc:
      sizes({1.0, double(ihomoassocn)});
      m.K[0] = P10(HomoAssocKa);
      // The oligomer size is no binding constant, but K is the only way to hand it to the
      // captureless solver wrapper.
      m.K[1] = ihomoassocn;
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationAAn(kNoCell, &c[0], &c[1], &n_[0], &n_[1], nullptr, t[0], K[0], 0, 0, K[1],
                            0, 0, 0, 0);
      };
      m.hasAniso = true;
      m.specIdx[1] = 1;
      break;
    case IsoModelId::HomoAssocMoDiTe:
      sizes({1.0, 2.0, 4.0});
      m.K[0] = P10(logKaMoTe148);
      // The flag decides what logKaMoOct148 stands for. If set, it is the step from two dimers to
      // the tetramer: logs of 5 and 4 give 2 * 5 + 4 = 14. If not, it is used as the whole
      // exponent, here 4.
      m.K[1] = Vary148SecondStepDiff ? P10(2.0 * logKaMoTe148 + logKaMoOct148) : P10(logKaMoOct148);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationA124(kNoCell, &c[0], &c[1], &c[2], &n_[0], &n_[1], &n_[2], nullptr, t[0],
                             K[0], K[1], 0, 0, 0, 0, 0, 0, 0, 0);
      };
      break;
    case IsoModelId::HomoMN:
      sizes({1.0, double(MoMNassocM), double(MoMNassocN)});
      m.K[0] = P10(logKaMoTe148);
      // The first constant enters N / M times, once for each M-mer in the N-mer. For M = 2, N = 6
      // and logs of 5 and 4 the exponent is 3 * 5 + 4 = 19. Dividing as doubles keeps the fraction
      // when N is not a multiple of M.
      m.K[1] = Vary148SecondStepDiff
                   ? P10((double(MoMNassocN) / double(MoMNassocM)) * logKaMoTe148 + logKaMoOct148)
                   : P10(logKaMoOct148);
      // The solver takes whole stoichiometries.
      m.K[2] = static_cast<int>(MoMNassocM);
      m.K[3] = static_cast<int>(MoMNassocN);
      m.solve = +[](const double* K, const double* t, double* c) {
        MassConservationAmn(kNoCell, &c[0], &c[1], &c[2], &n_[0], &n_[1], &n_[2], nullptr, t[0],
                            K[0], K[1], static_cast<int>(K[2]), static_cast<int>(K[3]), 0, 0, 0, 0,
                            0, 0, 0, 0);
      };
      break;
    default:
      break;
  }
  m.npop = m.nspec;
  for (int k = 0; k < m.nspec; ++k) {
    m.popSpecies[k] = k;
    const int size = id == IsoModelId::HomoMN ? static_cast<int>(m.n[k][0]) : int(m.n[k][0]);
    // Index 0 stands for the incompetent part of A, the only one there is. With sizes 1, 2 and 4
    // and ihomoassocincompn = 2 it joins set 2; if no size matches, no population set includes it.
    m.popInc[k] = size == ihomoassocincompn ? 0 : -1;
  }
  return m;
}

}  // namespace

// Chooses the builder by the number of components. An id not listed here goes to Describe3Comp, so
// a new model with one or two components must be added to this switch as well as to its builder.
IsoModel DescribeIsoModel(IsoModelId id) {
  switch (id) {
    case IsoModelId::ABC:
    case IsoModelId::ABC2Site:
    case IsoModelId::ABC2Site_indep:
    case IsoModelId::ABTrimer:
    case IsoModelId::AABC2Site:
    case IsoModelId::AABBCC2Site:
    case IsoModelId::AABBCCHomoHetero:
      return Describe2Comp(id);
    case IsoModelId::HomoAssoc:
    case IsoModelId::HomoAssocMoDiTe:
    case IsoModelId::HomoMN:
      return DescribeSelf(id);
    default:
      return Describe3Comp(id);
  }
}

// Gathers what the evaluator needs from an experiment, so that the evaluator does not depend on
// CExperiment. The fit arrays are reached through the view too, which is how results get back into
// the experiment.
IsothermView ViewOfExperiment(CExperiment* x) {
  IsothermView v;
  v.nfiles = x->NFILES;
  v.ndat = x->NDAT;
  v.prettyndat = x->PrettyNDAT;
  v.col = {x->ppCAData, x->ppCBData, x->ppCCData, x->ppCDData};
  v.prettycol = {x->ppPrettyCAData, x->ppPrettyCBData, x->ppPrettyCCData, x->ppPrettyCDData};
  v.fit = x->ppAFit;
  v.prettyfit = x->ppPrettyFit;
  v.eps = {x->xExtinctionCoeffA, x->xExtinctionCoeffB, x->xExtinctionCoeffC, x->xExtinctionCoeffD};
  // The common factor of each signal, which the evaluator forms as S times extinction coefficient
  // times concentration. The casts make the product in double precision.
  v.S = double(x->Pathlength) * double(x->xConcentrationFactor);
  v.spectral = x->pSpectralChanges;
  v.corrAllowed = x->bConcCorrectionLocalAllowed;
  // One flag of the three is enough. It takes effect only for models that also allow rule3.surf.
  v.surfComp = x->SurfCompBindFreeA || x->SurfCompBindFreeB || x->SurfCompBindFreeC;
  v.noAveragingSpectro = x->bNoIsothermAveragingForSpectroscopy;
  v.anisotropy = x->bAnisotropyIsothermAveraging;
  return v;
}

// The common path of the named drivers. w needs one weight per species in the order of the model's
// list, winc one per component, and kc one factor, or two for the two-component models.
void RunIsothermDriver(IsoModelId id, CExperiment* pxp, const double* w, const double* winc,
                       const double* kc) {
  // Built anew on each call, so the constants follow the current values of the global parameters
  // while a fit changes them.
  IsoModel m = DescribeIsoModel(id);
  // The two-site and trimer searches choose their own starting values.
  if (id == IsoModelId::ABC2Site || id == IsoModelId::ABC2Site_indep ||
      id == IsoModelId::ABTrimer)
    bMCABBExtControl = false;
  // Spreads the factors over four slots without reading past the caller's array: two-component
  // models yield {kA, kB, kA, kA}, while the others, whose drivers pass a single value, get kc[0]
  // everywhere.
  const double kcAll[4] = {kc[0], m.concdepPerComponent && m.ncomp > 1 ? kc[1] : kc[0], kc[0], kc[0]};
  EvaluateIsotherm(ViewOfExperiment(pxp), m, w, winc, kcAll);
}

// ---- named drivers ----

void IsothermCalculateHomoAssoc(CExperiment* pxp, double weight1, double weightN, double weightInc,
                                double concdepfact) {
  // The weights must follow the species order of the model, here monomer then oligomer, because
  // they are matched by position alone. The same holds for the drivers below. The arrays live only
  // until the call returns.
  const double w[] = {weight1, weightN}, wi[] = {weightInc}, kc[] = {concdepfact};
  RunIsothermDriver(IsoModelId::HomoAssoc, pxp, w, wi, kc);
}

void IsothermCalculateHomoAssocMoDiTe(CExperiment* pxp, double weight1, double weight2,
                                      double weight4, double weightInc, double concdepfact) {
  // Monomer, dimer and tetramer, as in the sizes 1, 2 and 4 of the description.
  const double w[] = {weight1, weight2, weight4}, wi[] = {weightInc}, kc[] = {concdepfact};
  RunIsothermDriver(IsoModelId::HomoAssocMoDiTe, pxp, w, wi, kc);
}

void IsothermCalculateHomoMN(CExperiment* pxp, double weight1, double weightM, double weightN,
                             double weightInc, double concdepfact) {
  const double w[] = {weight1, weightM, weightN}, wi[] = {weightInc}, kc[] = {concdepfact};
  RunIsothermDriver(IsoModelId::HomoMN, pxp, w, wi, kc);
}

void IsothermCalculateABC(CExperiment* pxp, double weightA, double weightB, double weightAB,
                          double weightincA, double weightincB, double concdepfactA,
                          double concdepfactB) {
  // Two-component drivers pass two concentration factors, and the description reads both.
  const double w[] = {weightA, weightB, weightAB}, wi[] = {weightincA, weightincB},
               kc[] = {concdepfactA, concdepfactB};
  RunIsothermDriver(IsoModelId::ABC, pxp, w, wi, kc);
}

void IsothermCalculateABC2Site(CExperiment* pxp, double weightA, double weightB, double weightAB,
                               double weightABB, double weightincA, double weightincB,
                               double concdepfactA, double concdepfactB) {
  const double w[] = {weightA, weightB, weightAB, weightABB}, wi[] = {weightincA, weightincB},
               kc[] = {concdepfactA, concdepfactB};
  RunIsothermDriver(IsoModelId::ABC2Site, pxp, w, wi, kc);
}

void IsothermCalculateABC2Site_indep(CExperiment* pxp, double weightA, double weightB,
                                     double weightAB, double weightBA, double weightABB,
                                     double weightincA, double weightincB, double concdepfactA,
                                     double concdepfactB) {
  // weightBA comes before weightABB, although their spectral slots are in the opposite order.
  const double w[] = {weightA, weightB, weightAB, weightBA, weightABB},
               wi[] = {weightincA, weightincB}, kc[] = {concdepfactA, concdepfactB};
  RunIsothermDriver(IsoModelId::ABC2Site_indep, pxp, w, wi, kc);
}

void IsothermCalculateABTrimer(CExperiment* pxp, double weightA, double weightB, double weightAB,
                               double weightABB, double weightABBB, double weightincA,
                               double weightincB, double concdepfactA, double concdepfactB) {
  const double w[] = {weightA, weightB, weightAB, weightABB, weightABBB},
               wi[] = {weightincA, weightincB}, kc[] = {concdepfactA, concdepfactB};
  RunIsothermDriver(IsoModelId::ABTrimer, pxp, w, wi, kc);
}

void IsothermCalculateAABC2Site(CExperiment* pxp, double weightA, double weightAA, double weightB,
                                double weightAB, double weightAAB, double weightAABB,
                                double weightincA, double weightincB, double concdepfactA,
                                double concdepfactB) {
  // weightB is third, behind the dimer of A. Moving it next to weightA would give the dimer's
  // weight to free B.
  const double w[] = {weightA, weightAA, weightB, weightAB, weightAAB, weightAABB},
               wi[] = {weightincA, weightincB}, kc[] = {concdepfactA, concdepfactB};
  RunIsothermDriver(IsoModelId::AABC2Site, pxp, w, wi, kc);
}

void IsothermCalculateAABBCC2Site(CExperiment* pxp, double weightA, double weightAA,
                                  double weightB, double weightBB, double weightAB,
                                  double weightAAB, double weightBBA, double weightAABB,
                                  double weightincA, double weightincB, double concdepfactA,
                                  double concdepfactB) {
  // weightBBA belongs to the species {1, 2, 0} at index 6, after the {2, 1, 0} complex.
  const double w[] = {weightA, weightAA, weightB, weightBB, weightAB, weightAAB, weightBBA,
                      weightAABB};
  const double wi[] = {weightincA, weightincB}, kc[] = {concdepfactA, concdepfactB};
  RunIsothermDriver(IsoModelId::AABBCC2Site, pxp, w, wi, kc);
}

void IsothermCalculateAABBCCHomoHetero(CExperiment* pxp, double weightA, double weightAA,
                                       double weightB, double weightBB, double weightAB,
                                       double weightAABB, double weightincA, double weightincB,
                                       double concdepfactA, double concdepfactB) {
  const double w[] = {weightA, weightAA, weightB, weightBB, weightAB, weightAABB},
               wi[] = {weightincA, weightincB}, kc[] = {concdepfactA, concdepfactB};
  RunIsothermDriver(IsoModelId::AABBCCHomoHetero, pxp, w, wi, kc);
}

void IsothermCalculateHetABCTriple(CExperiment* pxp, double weightA, double weightB,
                                   double weightC, double weightAB, double weightAC,
                                   double weightABC, double weightincA, double weightincB,
                                   double weightincC, double concdepfact) {
  // From here on a single concentrationdependence factor is passed, which is applied to the summed
  // totals of A, B and C.
  const double w[] = {weightA, weightB, weightC, weightAB, weightAC, weightABC},
               wi[] = {weightincA, weightincB, weightincC}, kc[] = {concdepfact};
  RunIsothermDriver(IsoModelId::HetABCTriple, pxp, w, wi, kc);
}

void IsothermCalculateHetABCTriple_comp(CExperiment* pxp, double weightA, double weightB,
                                        double weightC, double weightAB, double weightAC,
                                        double weightincA, double weightincB, double weightincC,
                                        double concdepfact) {
  // Runs the model without the triple complex, so there is one weight fewer than in the driver
  // above.
  const double w[] = {weightA, weightB, weightC, weightAB, weightAC},
               wi[] = {weightincA, weightincB, weightincC}, kc[] = {concdepfact};
  RunIsothermDriver(IsoModelId::ABC_comp, pxp, w, wi, kc);
}

void IsothermCalculateHetABBCTriple(CExperiment* pxp, double weightA, double weightB,
                                    double weightC, double weightAB, double weightBA,
                                    double weightBAB, double weightAC, double weightABC,
                                    double weightBAC, double weightBABC, double weightincA,
                                    double weightincB, double weightincC, double concdepfact) {
  // AB and BA, like ABC and BAC, have equal compositions, so swapping their weights would not show
  // up in the species list, only in the results.
  const double w[] = {weightA,  weightB,   weightC,   weightAB,  weightBA,
                      weightBAB, weightAC, weightABC, weightBAC, weightBABC};
  const double wi[] = {weightincA, weightincB, weightincC}, kc[] = {concdepfact};
  RunIsothermDriver(IsoModelId::HetABBCTriple, pxp, w, wi, kc);
}

void IsothermCalculateHetABBCCTriple(CExperiment* pxp, double weightA, double weightB,
                                     double weightC, double weightAB, double weightBA,
                                     double weightBAB, double weightBC, double weightABC,
                                     double weightBAC, double weightBABC, double weightCBAB,
                                     double weightCBABC, double weightincA, double weightincB,
                                     double weightincC, double concdepfact) {
  // Twelve weights for the twelve species. BC takes the place that AC has in the driver above.
  const double w[] = {weightA,   weightB,   weightC,    weightAB,   weightBA,  weightBAB,
                      weightBC,  weightABC, weightBAC, weightBABC, weightCBAB, weightCBABC};
  const double wi[] = {weightincA, weightincB, weightincC}, kc[] = {concdepfact};
  RunIsothermDriver(IsoModelId::HetABBCCTriple, pxp, w, wi, kc);
}

void IsothermCalculateHetABC2Site_comp(CExperiment* pxp, double weightA, double weightB,
                                       double weightC, double weightAB, double weightBA,
                                       double weightBAB, double weightCB, double weightBC,
                                       double weightBCB, double weightincA, double weightincB,
                                       double weightincC, double concdepfact) {
  // The CB and BC weights go with the constants K[3] and K[4] and the spectral slots 4 and 5.
  const double w[] = {weightA,  weightB,  weightC,  weightAB, weightBA,
                      weightBAB, weightCB, weightBC, weightBCB};
  const double wi[] = {weightincA, weightincB, weightincC}, kc[] = {concdepfact};
  RunIsothermDriver(IsoModelId::ABC2Site_comp, pxp, w, wi, kc);
}

void IsothermCalculateHetABC2Site_compMACRO(CExperiment* pxp, double weightA, double weightB,
                                            double weightC, double weightAB, double weightBAB,
                                            double weightCB, double weightBCB, double weightincA,
                                            double weightincB, double weightincC,
                                            double concdepfact) {
  // Seven weights, since each pair of equivalent 1:1 complexes is a single species in this model.
  const double w[] = {weightA, weightB, weightC, weightAB, weightBAB, weightCB, weightBCB};
  const double wi[] = {weightincA, weightincB, weightincC}, kc[] = {concdepfact};
  RunIsothermDriver(IsoModelId::ABC2Site_compMACRO, pxp, w, wi, kc);
}

void IsothermCalculateHetABC2Site_comp2(CExperiment* pxp, double weightA, double weightB,
                                        double weightC, double weightAB, double weightBA,
                                        double weightBAB, double weightAC, double weightCA,
                                        double weightCAC, double weightBAC, double weightCAB,
                                        double weightincA, double weightincB, double weightincC,
                                        double concdepfact) {
  // Eleven weights. The two 1:1:1 complexes come last, after the {1, 0, 2} complex.
  const double w[] = {weightA,  weightB,  weightC,   weightAB,  weightBA, weightBAB,
                      weightAC, weightCA, weightCAC, weightBAC, weightCAB};
  const double wi[] = {weightincA, weightincB, weightincC}, kc[] = {concdepfact};
  RunIsothermDriver(IsoModelId::ABC2Site_comp2, pxp, w, wi, kc);
}
