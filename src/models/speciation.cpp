// Speciation of the selected model for the speciation tools: model choice, constants, one solver
// call, result text and protomer populations.
#include "models/speciation.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "distributions/kernelstate.h"
#include "models/cmodels.h"
#include "models/isodesmic.h"
#include "models/massaction.h"
#include "models/ring.h"
#include "models/ternary.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"

namespace {

// AvConcSedEqExponential returns its amplitude unchanged for this value.
constexpr CENTERPIECETYPE kPlain = NOCENTERPIECE;
// Length of the oligomer ladder that is listed. It must stay within the 16 output slots in
// SolveSpeciation.
constexpr int kIsodesSpecies = 10;

// The sums of logarithms are formed by the callers, so a product of constants becomes one power: 6
// + 5 gives 1e11.
double Pow10(float logsum) { return std::pow(10.0, static_cast<double>(logsum)); }

struct FlagModel {
  const bool* flag;
  SpecModel model;
};

// The first raised flag wins, so the order of a list is its priority. Pointers are stored so that
// each flag is read only when the list is walked.
SpecModel FirstSet(std::initializer_list<FlagModel> list) {
  for (const FlagModel& f : list)
    if (*f.flag) return f.model;
  return SpecModel::None;
}

bool IsITCLinkage() {
  return bHetABCGlobalITCSalt || bHetABCGlobalITCTemp || bHetABCGlobalITCTempPHBuffer ||
         bHetABCGlobalITCBuffer;
}

// The species of each model in the order of its solver's outputs (free components first).
std::vector<std::string> SpeciesNames(SpecModel m) {
  // SolveSpeciation takes its species count from these lists, and the texts and populations pair
  // names with concentrations by position. The letters matter too: Copies counts them, and a
  // one-letter name marks a free component.
  switch (m) {
    case SpecModel::AB: return {"A", "B", "AB"};
    case SpecModel::ABB: return {"A", "B", "AB", "ABB"};
    case SpecModel::ABBIndep: return {"A", "B", "AB", "BA", "BAB"};
    case SpecModel::ABTrimer: return {"A", "B", "AB", "ABB", "ABBB"};
    case SpecModel::AABC2Site: return {"A", "AA", "B", "AB", "AAB", "AABB"};
    case SpecModel::AABBCC2Site: return {"A", "AA", "B", "BB", "AB", "AAB", "BBA", "AABB"};
    case SpecModel::AABBCCHomoHetero: return {"A", "AA", "B", "BB", "AB", "AABB"};
    case SpecModel::TernABC: return {"A", "B", "C", "AB", "AC", "ABC"};
    case SpecModel::TernABCcomp: return {"A", "B", "C", "AB", "AC"};
    case SpecModel::TernABC2Sitecomp: return {"A", "B", "C", "AB", "BA", "BAB", "CB", "BC", "BCB"};
    case SpecModel::TernABC2SitecompMACRO: return {"A", "B", "C", "AB", "BAB", "CB", "BCB"};
    case SpecModel::TernABC2Sitecomp2:
      return {"A", "B", "C", "AB", "BA", "BAB", "AC", "CA", "CAC", "BAC", "CAB"};
    case SpecModel::TernABBC: return {"A", "B", "C", "AB", "BA", "BAB", "AC", "ABC", "BAC", "BABC"};
    case SpecModel::TernABBCC:
      return {"A", "B", "C", "AB", "BA", "BAB", "BC", "ABC", "BAC", "BABC", "CBAB", "CBABC"};
    case SpecModel::QuadABCD:
      return {"A", "B", "C", "D", "AB", "BC", "CD", "DA", "ABC", "BCD", "CDA", "DAB", "ABCD"};
    // Self-association models have no names here; SolveSpeciation sets their counts itself, and
    // TextLabels and SelfRows supply their labels.
    default: return {};
  }
}

// Copies of component `comp` ('A'..'D') in a species named by its components.
int Copies(const std::string& species, char comp) {
  // For example, "BABC" holds two copies of B and one each of A and C.
  int n = 0;
  for (char ch : species) n += ch == comp ? 1 : 0;
  return n;
}

// The models whose result text closes with the totals recomputed from the species.
int TotalsLineComponents(SpecModel m) {
  switch (m) {
    case SpecModel::ABBIndep: return 2;
    case SpecModel::TernABCcomp:
    case SpecModel::TernABC2Sitecomp:
    case SpecModel::TernABC2SitecompMACRO:
    case SpecModel::TernABC2Sitecomp2: return 3;
    // Zero suppresses the closing line in SpeciationResultText.
    default: return 0;
  }
}

bool IsSelfAssociation(SpecModel m) {
  // Relies on the self-association enumerators standing together, from MonoDimer to
  // TwoStepIsodesmic.
  return m >= SpecModel::MonoDimer && m <= SpecModel::TwoStepIsodesmic;
}

}  // namespace

// Goes through the groups in a fixed order: self-association, two components, three, then four.
// When flags of several groups are raised, the earlier group decides.
SpecModel SelectedSpeciationModel() {
  if (bIASingleSpec || bNonInteract || bConfChangeKin || bSimForDistribution) return SpecModel::None;
  SpecModel m = FirstSet({{&bMonoDimer, SpecModel::MonoDimer},
                          {&bMonoTrimer, SpecModel::MonoTrimer},
                          {&bHomoNAssoc, SpecModel::HomoN},
                          {&bMonoDimerTetramer, SpecModel::MonoDimerTetramer},
                          {&bMonoMmerNmer, SpecModel::MonoMmerNmer},
                          {&bMonoTetraOctamer, SpecModel::MonoTetraOctamer},
                          {&b2StepIsodesmic, SpecModel::TwoStepIsodesmic}});
  if (m != SpecModel::None) return m;
  // The ITC linkage analyses count as plain A + B here; OneTwoComponentPopulations later separates
  // them again by looking at bHetABC.
  if (bHetABC || IsITCLinkage()) return SpecModel::AB;
  m = FirstSet({{&bHetABC2Site, SpecModel::ABB},
                {&bHetABC2Site_indep, SpecModel::ABBIndep},
                {&bHetABTrimer, SpecModel::ABTrimer},
                {&bHetAABC2Site, SpecModel::AABC2Site},
                {&bHetAABBCC2Site, SpecModel::AABBCC2Site},
                {&bHetAABBCCHomoHetero, SpecModel::AABBCCHomoHetero}});
  if (m != SpecModel::None) return m;
  // Once this holds, the answer comes from this list alone: with no flag raised the result is None
  // and the ring is not tried.
  if (IsThreeComponentInteractingSystem()) {
    return FirstSet({{&bHetABCTriple, SpecModel::TernABC},
                     {&bHetABC_comp, SpecModel::TernABCcomp},
                     {&bHetABC2Site_comp, SpecModel::TernABC2Sitecomp},
                     {&bHetABC2Site_compMACRO, SpecModel::TernABC2SitecompMACRO},
                     {&bHetABC2Site_comp2, SpecModel::TernABC2Sitecomp2},
                     {&bHetABBCTriple, SpecModel::TernABBC},
                     {&bHetABBCCTriple, SpecModel::TernABBCC}});
  }
  if (IsQuadComponentInteractingSystem() && bQuadABCD) return SpecModel::QuadABCD;
  return SpecModel::None;
}

int SpeciationComponents(SpecModel m) {
  // None has to be handled first, because the comparisons below work on the order of the
  // enumerators and would put it in one of the groups. A new model must be inserted within its own
  // group for the same reason.
  if (m == SpecModel::None) return 0;
  if (IsSelfAssociation(m)) return 1;
  if (m <= SpecModel::AABBCCHomoHetero) return 2;
  if (m <= SpecModel::TernABBCC) return 3;
  return 4;
}

// Forces the stoichiometry that the model implies into the shared parameters. It has to run before
// SpeciationConstants, which reads ihomoassocn, HomoAssocKa, MoMNassocM and MoMNassocN. Other
// models, HomoN and MonoMmerNmer among them, leave these values as they are.
void WriteSelfAssociationParameters(SpecModel m) {
  if (m == SpecModel::MonoDimer || m == SpecModel::MonoTrimer) {
    ihomoassocn = m == SpecModel::MonoDimer ? 2 : 3;
    // The dimer and trimer go through the same branch as HomoN in SpeciationConstants, which takes
    // its constant from HomoAssocKa, so their own logarithm is copied there.
    HomoAssocKa = logKaMoDi;
  } else if (m == SpecModel::MonoTetraOctamer) {
    MoMNassocM = 4;
    MoMNassocN = 8;
  }
}

// Turns the logarithmic parameters into the constants of one model, listed in the argument order
// of its solver, as SolveSpeciation passes them on by position. Some solvers are given overall
// constants and others a multiple of the first constant, so the entries of two models cannot be
// exchanged without checking. The common products are computed up front, whichever model is asked
// for.
SpeciationSetup SpeciationConstants(SpecModel m, bool itcLinkageKa25) {
  SpeciationSetup s;
  s.model = m;
  const double KAB = Pow10(logHetKa);
  // logHetKab2Kab is the log ratio of the second constant to the first: with logHetKa = 6 and a
  // ratio of −1, KBA is 1e5.
  const double KBA = Pow10(logHetKab2Kab + logHetKa);
  // Equals KAB·KBA·10^logCoopAB12. With logarithms 6 and 5 and no cooperativity this is 1e11.
  const double KBAB = Pow10(2 * logHetKa + logHetKab2Kab + logCoopAB12);
  const double KAA = Pow10(logHetKaAMoDi);
  const double KBB = Pow10(logHetKaBMoDi);
  // Product of KAA, KAB and the factor 10^logHetKaA2.
  const double K21 = Pow10(logHetKaA2 + logHetKa + logHetKaAMoDi);
  // Carries the K21 factors for two bindings of B, KAA being counted once, and 10^logKa2Ka1ratio
  // on top.
  const double K22open = Pow10(2 * logHetKaA2 + logKa2Ka1ratio + 2 * logHetKa + logHetKaAMoDi);
  const double KAC = Pow10(logHetKAC);
  switch (m) {
    case SpecModel::MonoDimer:
    case SpecModel::MonoTrimer:
    case SpecModel::HomoN:
      s.n = ihomoassocn;
      // Requires WriteSelfAssociationParameters to have run for the dimer and trimer; otherwise
      // the values of an earlier model would be used.
      s.K = {Pow10(HomoAssocKa)};
      break;
    case SpecModel::MonoDimerTetramer:
      s.K = {Pow10(logKaMoTe148),
             Vary148SecondStepDiff ? Pow10(2 * logKaMoTe148 + logKaMoOct148) : Pow10(logKaMoOct148)};
      break;
    case SpecModel::MonoMmerNmer:
    case SpecModel::MonoTetraOctamer:
      s.m = static_cast<int>(MoMNassocM);
      s.n = static_cast<int>(MoMNassocN);
      // The same choice as for monomer-dimer-tetramer, with the first logarithm scaled by the
      // ratio of the two sizes; sizes 4 and 8 give the factor 2.
      s.K = {Pow10(logKaMoTe148), Vary148SecondStepDiff
                                      ? Pow10((MoMNassocN / MoMNassocM) * logKaMoTe148 + logKaMoOct148)
                                      : Pow10(logKaMoOct148)};
      break;
    // Leaves K empty: the isodesmic routines are called with only a total, a count and an output
    // array.
    case SpecModel::TwoStepIsodesmic: break;
    case SpecModel::AB: s.K = {itcLinkageKa25 ? Pow10(logKa25) : KAB}; break;
    // The second entry is the first one scaled, not a product of two bindings: 1e6 with a log
    // ratio of −1 gives 1e5, not 1e11.
    case SpecModel::ABB: s.K = {KAB, Pow10(logKa2Ka1ratio) * KAB}; break;
    case SpecModel::ABBIndep: s.K = {KAB, KBA, KBAB}; break;
    case SpecModel::ABTrimer:
      s.K = {KAB, Pow10(logKa2Ka1ratiotrimer) * KAB, Pow10(logKa3Ka1ratio) * KAB};
      break;
    case SpecModel::AABC2Site: s.K = {KAA, KAB, K21, K22open}; break;
    case SpecModel::AABBCC2Site:
      s.K = {KAA, KBB, KAB, K21, Pow10(logHetKaB2 + logHetKa + logHetKaBMoDi),
             bHetAABBCC2SiteClosure ? Pow10(2 * logHetKa + logKa2Ka1ratio + logHetKaAMoDi + logHetKaBMoDi)
                                    : K22open};
      break;
    case SpecModel::AABBCCHomoHetero:
      s.K = {KAA, KBB, KAB, Pow10(2 * logHetKa + logKa2Ka1ratio)};
      break;
    case SpecModel::TernABC: s.K = {KAB, KAC, Pow10(logHetKa + logHetKAC + logHetABCcoop)}; break;
    case SpecModel::TernABCcomp: s.K = {KAB, KAC}; break;
    case SpecModel::TernABC2Sitecomp:
      // The last three entries repeat the pattern of the first three for the other ligand:
      // logHetAB1Ccoop plays the part of the ratio between the sites and logHetAB2Ccoop that of
      // the cooperativity, so the sixth is the product of the fourth and fifth times
      // 10^logHetAB2Ccoop.
      s.K = {KAB, KBA, KBAB, Pow10(logHetKBC), Pow10(logHetKBC + logHetAB1Ccoop),
             Pow10(2 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop)};
      break;
    case SpecModel::TernABC2SitecompMACRO:
      // In this macroscopic form the second and fourth entries are the first and third scaled by a
      // cooperativity factor, not products of two bindings.
      s.K = {KAB, Pow10(logCoopAB12) * KAB, Pow10(logHetKBC), Pow10(logHetAB2Ccoop) * Pow10(logHetKBC)};
      break;
    case SpecModel::TernABC2Sitecomp2:
      // The fourth to sixth entries are built from logHetKBC, not logHetKAC. The last two are the
      // mixed complexes: KBA times the fourth entry, and KAB times the fifth, each with its
      // cooperativity factors.
      s.K = {KAB,
             KBA,
             KBAB,
             Pow10(logHetKBC),
             Pow10(logHetKBC + logHetAB1Ccoop),
             Pow10(2 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop),
             Pow10(logHetKa + logHetKab2Kab + logHetKBC + HetBABCCoop),
             Pow10(logHetKa + logHetKBC + logHetAB1Ccoop + HetCBABCoop + HetBABCCoop)};
      break;
    case SpecModel::TernABBC:
      // Here the constants with C use logHetKAC. The last entry is KBAB·KAC·10^HetBABCCoop.
      s.K = {KAB,
             KBA,
             KBAB,
             KAC,
             Pow10(logHetKa + logHetKAC + logHetAB1Ccoop),
             Pow10(logHetKab2Kab + logHetKa + logHetKAC + logHetAB1Ccoop + logHetAB2Ccoop),
             Pow10(2 * logHetKa + logHetKab2Kab + logCoopAB12 + logHetKAC + HetBABCCoop)};
      break;
    case SpecModel::TernABBCC: {
      // Equals KBAB times 10^logHetKBC and two cooperativity factors. It is kept apart because the
      // eighth entry is this value scaled by 10^HetCBABCoop. The ninth counts the binding of C and
      // both factors twice, then adds HetCBABCCoop.
      const double KBABC = Pow10(2 * logHetKa + logHetKab2Kab + logCoopAB12 + logHetKBC + HetBABCCoop +
                                 logHetAB1Ccoop);
      s.K = {KAB,
             KBA,
             KBAB,
             Pow10(logHetKBC),
             Pow10(logHetKa + logHetKBC + logHetAB1Ccoop),
             Pow10(logHetKab2Kab + logHetKa + logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop),
             KBABC,
             KBABC * Pow10(HetCBABCoop),
             Pow10(2 * logHetKa + logHetKab2Kab + logCoopAB12 + 2 * logHetKBC + 2 * HetBABCCoop +
                   2 * logHetAB1Ccoop + HetCBABCCoop)};
      break;
    }
    case SpecModel::QuadABCD: {
      // The ring constant is either given whole as logHetABCDcoop or assembled from the four pair
      // logarithms, the four triple terms and logHetABCDcoop as a correction. Pair logarithms of
      // 5, zero triple terms and a correction of −5 give 4·5 − 5 = 15, so 1e15.
      const double ring =
          bABCDEnergyTot ? Pow10(logHetABCDcoop)
                         : Pow10(logHetKa + logHetKBC + logHetKCD + logHetKDA + logHetABCcoop + logHetBCDcoop +
                                 logHetCDAcoop + logHetDABcoop + logHetABCDcoop);
      // Order of the constant arguments of MassConservationQuadABCD: four pairs, four triples,
      // then the ring.
      s.K = {KAB,
             Pow10(logHetKBC),
             Pow10(logHetKCD),
             Pow10(logHetKDA),
             Pow10(logHetKa + logHetKBC + logHetABCcoop),
             Pow10(logHetKBC + logHetKCD + logHetBCDcoop),
             Pow10(logHetKCD + logHetKDA + logHetCDAcoop),
             Pow10(logHetKDA + logHetKa + logHetDABcoop),
             ring};
      break;
    }
    case SpecModel::None: break;
  }
  return s;
}

// Runs the one solver that belongs to s.model on totals in molar, indexed A to D. The constants
// are read by position without a length check, so s must come from SpeciationConstants for the
// same model. An output is written per species into c, whose 16 places cover the longest list, the
// 13 species of the ring.
bool SolveSpeciation(const SpeciationSetup& s, const double tot[4], std::vector<double>* species) {
  // Species and cell-average factor outputs; the factors are 1 here and not looked at.
  double c[16] = {}, n[16] = {};
  const std::vector<double>& K = s.K;
  const double a = tot[0], b = tot[1], cc = tot[2];
  bool ok = false;
  // Zero for the self-association models, whose cases below set the count themselves.
  int count = static_cast<int>(SpeciesNames(s.model).size());
  switch (s.model) {
    case SpecModel::MonoDimer:
    case SpecModel::MonoTrimer:
    case SpecModel::HomoN:
      // The association number comes from the setup, so one call serves dimer, trimer and n-mer.
      ok = MassConservationAAn(kPlain, &c[0], &c[1], &n[0], &n[1], nullptr, a, K[0], 0, 0, s.n, 0, 0, 0, 0);
      count = 2;
      break;
    case SpecModel::MonoDimerTetramer:
      ok = MassConservationA124(kPlain, &c[0], &c[1], &c[2], &n[0], &n[1], &n[2], nullptr, a, K[0], K[1], 0, 0,
                                0, 0, 0, 0, 0, 0);
      count = 3;
      break;
    case SpecModel::MonoMmerNmer:
    case SpecModel::MonoTetraOctamer:
      ok = MassConservationAmn(kPlain, &c[0], &c[1], &c[2], &n[0], &n[1], &n[2], nullptr, a, K[0], K[1], s.m,
                               s.n, 0, 0, 0, 0, 0, 0, 0, 0);
      count = 3;
      break;
    case SpecModel::TwoStepIsodesmic: {
      // The isodesmic routine works in float and fills its array from index 1, hence the extra
      // element and the shift when copying.
      float v[kIsodesSpecies + 1] = {};
      IsodesPartialMolarConcs(static_cast<float>(a), kIsodesSpecies, v);
      for (int i = 0; i < kIsodesSpecies; ++i) c[i] = v[i + 1];
      count = kIsodesSpecies;
      // Nothing in this branch reports a failure, so the model counts as solved.
      ok = true;
      break;
    }
    case SpecModel::AB:
      ok = MassConservationABC(kPlain, &c[0], &c[1], &c[2], &n[0], &n[1], &n[2], a, b, K[0], 0, 0, 0, 0, 0, 0);
      break;
    case SpecModel::ABB:
      ok = MassConservationABB(kPlain, &c[0], &c[1], &c[2], &c[3], &n[0], &n[1], &n[2], &n[3], a, b, K[0], K[1],
                               0, 0, 0, 0, 0, 0);
      break;
    case SpecModel::ABBIndep:
      ok = MassConservationABBIndep(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &n[0], &n[1], &n[2], &n[3],
                                    &n[4], a, b, K[0], K[1], K[2], 0, 0, 0, 0, 0, 0);
      break;
    case SpecModel::ABTrimer:
      ok = MassConservationABTrimer(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &n[0], &n[1], &n[2], &n[3],
                                    &n[4], a, b, K[0], K[1], K[2], 0, 0, 0, 0, 0, 0);
      break;
    case SpecModel::AABC2Site:
      ok = MassConservationAABC2Site(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &n[0], &n[1], &n[2],
                                     &n[3], &n[4], &n[5], a, b, K[0], K[1], K[2], K[3], 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0);
      break;
    case SpecModel::AABBCC2Site:
      ok = MassConservationAABBCC2Site(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &n[0],
                                       &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], a, b, K[0], K[1], K[2],
                                       K[3], K[4], K[5], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      break;
    case SpecModel::AABBCCHomoHetero:
      ok = MassConservationAABBCCHomoHetero(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &n[0], &n[1],
                                            &n[2], &n[3], &n[4], &n[5], a, b, K[0], K[1], K[2], K[3], 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0);
      break;
    case SpecModel::TernABC:
      ok = MassConservationTernABC(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &n[0], &n[1], &n[2], &n[3],
                                   &n[4], &n[5], a, b, cc, K[0], K[1], K[2], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      break;
    case SpecModel::TernABCcomp:
      ok = MassConservationTernABCcomp(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &n[0], &n[1], &n[2], &n[3],
                                       &n[4], a, b, cc, K[0], K[1], 0, 0, 0, 0, 0, 0, 0, 0, 0);
      break;
    case SpecModel::TernABC2Sitecomp:
      ok = MassConservationTernABC2Sitecomp(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                            &c[8], &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8],
                                            a, b, cc, K[0], K[1], K[2], K[3], K[4], K[5], 0, 0, 0, 0, 0, 0, 0);
      break;
    case SpecModel::TernABC2SitecompMACRO:
      ok = MassConservationTernABC2SitecompMACRO(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6],
                                                 &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], a, b, cc,
                                                 K[0], K[1], K[2], K[3], 0, 0, 0, 0, 0, 0, 0);
      break;
    case SpecModel::TernABC2Sitecomp2:
      ok = MassConservationTernABC2Sitecomp2(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                             &c[8], &c[9], &c[10], &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
                                             &n[6], &n[7], &n[8], &n[9], &n[10], a, b, cc, K[0], K[1], K[2],
                                             K[3], K[4], K[5], K[6], K[7], 0, 0, 0, 0, 0, 0, 0);
      break;
    case SpecModel::TernABBC:
      ok = MassConservationTernABBC(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9],
                                    &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], a, b,
                                    cc, K[0], K[1], K[2], K[3], K[4], K[5], K[6], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0);
      break;
    case SpecModel::TernABBCC:
      ok = MassConservationTernABBCC(kPlain, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                                     &c[9], &c[10], &c[11], &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6],
                                     &n[7], &n[8], &n[9], &n[10], &n[11], a, b, cc, K[0], K[1], K[2], K[3],
                                     K[4], K[5], K[6], K[7], K[8], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0);
      break;
    case SpecModel::QuadABCD:
      // This solver has no cell-average factors, so n is not passed, and it is the one case that
      // reads the fourth total.
      ok = MassConservationQuadABCD(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9], &c[10],
                                    &c[11], &c[12], a, b, cc, tot[3], K[0], K[1], K[2], K[3], K[4], K[5], K[6],
                                    K[7], K[8]);
      break;
    case SpecModel::None: count = 0; break;
  }
  // The vector is filled even when ok is false, so only the return value tells a solved result
  // from an unsolved one. It is resized to the count of the model, and is empty for None.
  species->assign(c, c + count);
  return ok;
}

namespace {

// Labels of the result text, without the "c[...]" decoration of the multi-component models.
std::vector<std::string> TextLabels(const SpeciationSetup& s) {
  // One label per concentration, in the order SolveSpeciation returns them. Self-associating
  // species are named by their size.
  switch (s.model) {
    case SpecModel::MonoDimer: return {"c1", "c2"};
    case SpecModel::MonoTrimer: return {"c1", "c3"};
    case SpecModel::HomoN: return {"c1", plat::CFormat("c%d", s.n)};
    case SpecModel::MonoDimerTetramer: return {"c1", "c2", "c4"};
    case SpecModel::MonoMmerNmer:
    case SpecModel::MonoTetraOctamer: return {"c1", plat::CFormat("c%d", s.m), plat::CFormat("c%d", s.n)};
    case SpecModel::TwoStepIsodesmic: {
      std::vector<std::string> l{"c1"};
      // Sizes after the monomer start at IsodeFirstStepN and grow by IsodeAddN: with 3 and 2 the
      // labels run c1, c3, c5 and so on.
      for (int k = 2; k <= kIsodesSpecies; ++k) l.push_back(plat::CFormat("c%d", IsodeFirstStepN + (k - 2) * IsodeAddN));
      return l;
    }
    default: {
      std::vector<std::string> l;
      for (const std::string& n : SpeciesNames(s.model)) l.push_back("c[" + n + "]");
      return l;
    }
  }
}

}  // namespace

// Builds one line per species, converting molar to micromolar by the factor 1e6. The species
// vector must come from SolveSpeciation for the same setup, since labels and values are joined by
// index.
std::string SpeciationResultText(const SpeciationSetup& s, const std::vector<double>& species) {
  const std::vector<std::string> labels = TextLabels(s);
  // The ladder is printed in exponent form because its small concentrations would vanish in the
  // six decimals of %f; the dots after it show that longer oligomers follow.
  const bool exponent = s.model == SpecModel::TwoStepIsodesmic;
  std::string text;
  for (std::size_t i = 0; i < labels.size() && i < species.size(); ++i) {
    if (i > 0) text += "\n";
    text += labels[i] + plat::CFormat(exponent ? " = %e uM" : " = %f uM", species[i] * 1e6);
  }
  if (exponent) text += "\n...";
  const int ntot = TotalsLineComponents(s.model);
  if (ntot > 0) {
    const std::vector<std::string> names = SpeciesNames(s.model);
    double t[3] = {};
    // Sums copies times concentration, which lets the reader compare the result with the totals
    // entered. For ABBIndep, total B is B + AB + BA + 2·BAB.
    for (std::size_t i = 0; i < names.size(); ++i)
      for (int k = 0; k < ntot; ++k) t[k] += Copies(names[i], static_cast<char>('A' + k)) * species[i];
    text += ntot == 2 ? plat::CFormat("\n(total A = %.6f, total B = %.6f)", t[0] * 1e6, t[1] * 1e6)
                      : plat::CFormat("\n(total A = %.6f, total B = %.6f, total C = %.6f)", t[0] * 1e6, t[1] * 1e6,
                                t[2] * 1e6);
  }
  return text;
}

// For two components this reads "with c(A,tot) = … uM, c(B,tot) = … uM:" and a blank line. ncomps
// must not exceed 4, the length of tot.
std::string TotalsHeading(int ncomps, const double tot[4]) {
  std::string h = "with ";
  for (int k = 0; k < ncomps; ++k) {
    if (k > 0) h += ", ";
    h += plat::CFormat("c(%c,tot) = %.6f uM", 'A' + k, tot[k] * 1e6);
  }
  return h + ":\n\n";
}

// Spaces the values evenly in the logarithm, so both bounds must be above zero. From 1e-7 to 1e-5
// in three values the middle one is 1e-6. A count of zero or less gives an empty vector.
std::vector<float> LogSpacedTotals(float lo, float hi, int nvals) {
  std::vector<float> v(static_cast<std::size_t>(std::max(nvals, 0)));
  const float l0 = std::log10(lo), l1 = std::log10(hi);
  for (int i = 0; i < nvals; ++i) {
    // A single value would otherwise divide by zero; it takes the lower bound.
    const float f = nvals > 1 ? static_cast<float>(i) / static_cast<float>(nvals - 1) : 0.0f;
    v[i] = std::pow(10.0f, l0 + (l1 - l0) * f);
  }
  // The ends are the bounds themselves, not their rounded logarithms raised again.
  if (nvals > 0) v.front() = lo;
  // Guarded separately so that a single value keeps the lower bound.
  if (nvals > 1) v.back() = hi;
  return v;
}

namespace {

// One row of a population: copies of component `comp` (0-based) in species `speciesIndex` over the
// component's total.
struct RowDef {
  std::string name;
  // Also the index of the total by which the row is divided.
  int comp;
  // Index into the vector that SolveSpeciation fills, so it follows the order of the solver's
  // outputs.
  int speciesIndex;
  double copies;
};

// Free component and every complex that holds it, for each component in turn.
std::vector<RowDef> HeteroRows(SpecModel m, int ncomps) {
  // A complex gets a row for each component it contains: AB appears as "A in AB" and again as "B
  // in AB", because the two fractions refer to different totals.
  const std::vector<std::string> species = SpeciesNames(m);
  // Only the model with both homo- and heterodimers spells the kind out; its AABB keeps the bare
  // name.
  auto shown = [m](const std::string& x) -> std::string {
    if (m != SpecModel::AABBCCHomoHetero) return x;
    if (x == "AA" || x == "BB") return "dimer" + x;
    if (x == "AB") return "heterodimer" + x;
    return x;
  };
  std::vector<RowDef> rows;
  for (int k = 0; k < ncomps; ++k) {
    const char comp = static_cast<char>('A' + k);
    for (int s = 0; s < static_cast<int>(species.size()); ++s) {
      const int copies = Copies(species[s], comp);
      // Species without this component would give a row of zeros.
      if (copies == 0) continue;
      const std::string name =
          species[s].size() == 1 ? std::string("free ") + comp : std::string(1, comp) + " in " + shown(species[s]);
      rows.push_back({name, k, s, static_cast<double>(copies)});
    }
  }
  return rows;
}

std::vector<RowDef> SelfRows(const SpeciationSetup& s) {
  switch (s.model) {
    // The copies come from the setup and are 2 and 3 here only if WriteSelfAssociationParameters
    // ran before SpeciationConstants.
    case SpecModel::MonoDimer: return {{"monomer", 0, 0, 1}, {"dimer", 0, 1, double(s.n)}};
    case SpecModel::MonoTrimer: return {{"monomer", 0, 0, 1}, {"trimer", 0, 1, double(s.n)}};
    case SpecModel::HomoN: return {{"monomer", 0, 0, 1}, {"n-mer", 0, 1, double(s.n)}};
    case SpecModel::MonoDimerTetramer: return {{"monomer", 0, 0, 1}, {"dimer", 0, 1, 2}, {"tetramer", 0, 2, 4}};
    case SpecModel::MonoMmerNmer:
      return {{"monomer", 0, 0, 1}, {"m-mer", 0, 1, double(s.m)}, {"n-mer", 0, 2, double(s.n)}};
    case SpecModel::MonoTetraOctamer:
      return {{"monomer", 0, 0, 1}, {"tetramer", 0, 1, 4}, {"octamer", 0, 2, 8}};
    // The isodesmic model does not get here; Populate handles it and returns first.
    default: return {};
  }
}

// Fills the rows point by point; the two-step isodesmic model takes its protomer concentrations.
void Populate(SpecModel m, int ncomps, const std::vector<float>* tots[3], SpeciesPopulation* out) {
  // The first vector sets the number of points. The others are indexed without a check, which is
  // why the public callers compare the lengths first.
  const std::size_t nvals = tots[0]->size();
  out->names.clear();
  out->rows.clear();
  if (m == SpecModel::TwoStepIsodesmic) {
    out->names.push_back("c1");
    for (int k = 2; k <= kIsodesSpecies; ++k)
      out->names.push_back(plat::CFormat("c%d", IsodeFirstStepN + (k - 2) * IsodeAddN));
    // These rows hold the routine's values as returned, with no division by the total, unlike the
    // fractions below.
    out->rows.assign(kIsodesSpecies, std::vector<float>(nvals, 0.0f));
    for (std::size_t i = 0; i < nvals; ++i) {
      float v[kIsodesSpecies + 1] = {};
      // The output is again filled from index 1, hence the s + 1 when copying.
      IsodesPartialProtomerConcs((*tots[0])[i], kIsodesSpecies, v);
      for (int s = 0; s < kIsodesSpecies; ++s) out->rows[s][i] = v[s + 1];
    }
    return;
  }
  // Must precede SpeciationConstants, which takes the sizes and the constant from the parameters
  // written here.
  WriteSelfAssociationParameters(m);
  // Computed once, as the constants do not depend on the totals.
  SpeciationSetup setup = SpeciationConstants(m);
  std::vector<RowDef> defs = ncomps == 1 ? SelfRows(setup) : HeteroRows(m, ncomps);
  out->rows.assign(defs.size(), std::vector<float>(nvals, 0.0f));
  for (const RowDef& d : defs) out->names.push_back(d.name);
  std::vector<double> species;
  for (std::size_t i = 0; i < nvals; ++i) {
    // The monomer-dimer, -trimer and -tetramer-octamer models write their shared parameters at
    // every point, as the calculator does.
    WriteSelfAssociationParameters(m);
    // Components beyond ncomps get a zero total; their vectors may be null and are not touched.
    const double tot[4] = {(*tots[0])[i], ncomps > 1 ? (*tots[1])[i] : 0.0, ncomps > 2 ? (*tots[2])[i] : 0.0, 0};
    SolveSpeciation(setup, tot, &species);
    for (std::size_t r = 0; r < defs.size(); ++r) {
      // Each row is divided by the total of its own component: 3 uM of dimer at a total of 10 uM
      // gives 2·3/10 = 0.6. A zero total gives 0 and avoids a division by zero.
      const double total = tot[defs[r].comp];
      out->rows[r][i] =
          total != 0.0 ? static_cast<float>(defs[r].copies * species[defs[r].speciesIndex] / total) : 0.0f;
    }
  }
}

}  // namespace

// On refusal the result is false and out keeps its previous contents. The vector b must match a in
// length even for a self-associating model, which does not use its values.
bool OneTwoComponentPopulations(SpecModel m, const std::vector<float>& a, const std::vector<float>& b,
                                SpeciesPopulation* out) {
  if (m == SpecModel::None || SpeciationComponents(m) > 2 || b.size() != a.size()) return false;
  // The ITC linkage analyses share the A + B speciation but not this plot.
  if (m == SpecModel::AB && !bHetABC) return false;
  // The third vector can be null because at most two components get past the check above.
  const std::vector<float>* tots[3] = {&a, &b, nullptr};
  Populate(m, SpeciationComponents(m), tots, out);
  return true;
}

bool ThreeComponentPopulations(SpecModel m, const std::vector<float>& a, const std::vector<float>& b,
                               const std::vector<float>& c, SpeciesPopulation* out) {
  // Of the three-component models only the two without a second copy of any component are
  // accepted; the lengths are checked because Populate relies on them.
  if ((m != SpecModel::TernABC && m != SpecModel::TernABCcomp) || b.size() != a.size() || c.size() != a.size())
    return false;
  const std::vector<float>* tots[3] = {&a, &b, &c};
  Populate(m, 3, tots, out);
  return true;
}

namespace {

// Entries above 1e-12 (a float compared with the double threshold) in micromolar.
bool Shown(float v) { return static_cast<double>(v) > 1e-12; }

}  // namespace

// Builds a ring model of its own from the current parameters, calculates the pattern for one set
// of totals and prints the composition of each zone, then the velocity and comigrating species of
// each boundary.
std::string RingEPTPatternText(const double tot[4]) {
  static const char* const kSpecies[13] = {"cA",  "cB",  "cC",   "cD",   "cAB",  "cBC",  "cCD",
                                           "cDA", "cABC", "cBCD", "cCDA", "cDAB", "cABCD"};
  const SpeciationSetup s = SpeciationConstants(SpecModel::QuadABCD);
  CInteractionModel ring;  // filled by hand, whatever model is selected
  // The size has to be set before the tables and velocities are written into the model's arrays; 4
  // and 13 are also the sizes MakeQuadABCDModel insists on.
  ring.SetSize(QUADQuadABCD, 4, 13);
  MakeQuadABCDModel(4, 13, ring.SpecTotBindingConstants, ring.ppStoichMat, s.K[0], s.K[1], s.K[2], s.K[3], s.K[4],
                    s.K[5], s.K[6], s.K[7], s.K[8]);
  // Must follow the species order of the ring table, because velocity j is paired with species j
  // of the stoichiometry matrix.
  const float sv[13] = {SHetA,   SHetB,   SHetC,   SHetD,   SHetAB,  SHetBC,  SHetCD,
                        SHetDA,  SHetABC, SHetBCD, SHetCDA, SHetDAB, SHetABCD};
  for (int j = 1; j <= 13; ++j) ring.SpecVelocities[j] = sv[j - 1];
  // The calculation counts components from 1, so element 0 is only padding.
  double totals[5] = {0, tot[0], tot[1], tot[2], tot[3]};
  if (!ring.CalculateEPT(4, totals)) return "error in EPT calculation";
  std::string t = "\nEPT pattern for rapidly equilibrating systems:\n";
  for (int z = 1; z <= 4; ++z) {
    t += plat::CFormat("zone %d: ", z);
    for (int k = 1; k <= 4; ++k) {
      // The leading index 1 selects the first point of the isotherm, the only one for a single set
      // of totals.
      const float v = ring.pppEPTComponentPatternIsotherm[1][z][k];
      if (Shown(v)) t += plat::CFormat("c%ctot = %.4f uM, ", 'A' + k - 1, v * 1e6);
    }
    t += "\n ";
  }
  for (int b = 1; b <= 4; ++b) {
    t += plat::CFormat("\nboundary %d:  %.4f S, comigrating ", b, ring.ppEPTBoundaryVelocitiesIsotherm[1][b]);
    for (int j = 1; j <= 13; ++j) {
      const float v = ring.pppEPTCoMigratingSpeciesPatternIsotherm[1][b][j];
      // The comma is dropped only for the last species of the table; if that one is below the
      // threshold, the line ends with a comma.
      if (Shown(v)) t += plat::CFormat(j < 13 ? "%s [%.4f uM], " : "%s [%.4f uM] ", kSpecies[j - 1], v * 1e6);
    }
    t += "\n";
  }
  return t;
}

// Formats patterns already stored in the model and calculates nothing, so the EPT calculation must
// have been done beforehand. Only the first isotherm point is printed. Unlike RingEPTPatternText,
// it takes the number of components and the species names from the model.
std::string BoundaryStructureText(const CInteractionModel& model) {
  const int nc = model.ncomps;
  std::string t = "EPT pattern for rapidly equilibrating systems:";
  for (int z = 1; z <= nc; ++z) {
    t += plat::CFormat("\nzone %d: ", z);
    // The column letters are counted up from 'A', and the limit of 4 keeps them within A to D.
    for (int k = 1; k <= nc && k <= 4; ++k) {
      const float v = model.pppEPTComponentPatternIsotherm[1][z][k];
      if (Shown(v)) t += plat::CFormat("c%ctot = %.4f uM, ", 'A' + k - 1, v * 1e6);
    }
  }
  t += "\n ";
  for (int b = 1; b <= nc; ++b) {
    t += plat::CFormat("\nboundary %d:  %.4f S, comigrating ", b, model.ppEPTBoundaryVelocitiesIsotherm[1][b]);
    for (int s = 1; s <= model.nspecs; ++s) {
      const float v = model.pppEPTCoMigratingSpeciesPatternIsotherm[1][b][s];
      // The name is passed to a %s format, so SpecNames must hold C strings. The separator follows
      // every species shown, the last one included.
      if (Shown(v)) t += plat::CFormat("%s [%.4f uM], ", model.SpecNames[s], v * 1e6);
    }
    t += "\n";
  }
  return t;
}
