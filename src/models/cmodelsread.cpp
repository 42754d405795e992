// The interaction model table built from the model flags and the global parameters: one row of
// data per complex (name, stoichiometry, log10 of the overall constant, s, enthalpy), the free
// components first.
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "models/cmodels.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

namespace {

// One complex. The log constant is a single-precision sum of log10 parameters.
struct Complex {
  // Points at a string literal and is not owned; the table receives its own copy in SpecNames.
  const char* name;
  // Copies of A, B, C and D in the complex. Trailing entries left out of an initialiser are zero,
  // so {1, 2} means one A, two B and no C or D.
  int stoich[4];
  // The three formulas run only when the table is filled, so they read the parameters as they are
  // at that moment, not when the definition was built.
  std::function<float()> logK;
  std::function<float()> s;
  std::function<float()> h;
};

// One selectable model. The order of its complexes fixes their species numbers, counted on from
// ncomps + 1, so reordering the rows renumbers the species for all users of the table.
struct ModelDef {
  const bool* flag;
  MODELTYPE type;
  int ncomps;
  const char* text;
  std::vector<Complex> complexes;
};

// The sums every two-site model shares.
float KBAB() { return 2 * logHetKa + logHetKab2Kab + logCoopAB12; }
// HetEnthalpyAB2AB is a ratio between the two sites, not an enthalpy. With a ratio of 0.5,
// HetEnthalpyAB = -10 and HetEnthalpyABB = -2 the sum is 1.5 * -10 - 2 = -17.
float HBAB() { return (1 + HetEnthalpyAB2AB) * HetEnthalpyAB + HetEnthalpyABB; }
// Log constant of BAB with one C added; the CBAB row builds on it by adding one further term.
float KBABC() { return KBAB() + logHetKBC + HetBABCCoop + logHetAB1Ccoop; }

Complex AB() { return {"AB", {1, 1}, [] { return logHetKa; }, [] { return SHetAB; }, [] { return HetEnthalpyAB; }}; }
// Same composition as AB but a separate species, with constant and s given relative to AB:
// logHetKa = 6 and logHetKab2Kab = -1 give a log constant of 5.
Complex BA() {
  return {"BA", {1, 1}, [] { return logHetKab2Kab + logHetKa; }, [] { return SHetAB * SHetAB2AB; },
          [] { return HetEnthalpyAB2AB * HetEnthalpyAB; }};
}
Complex BAB() { return {"BAB", {1, 2}, KBAB, [] { return SHetABB; }, HBAB}; }
Complex AA() { return {"AA", {2, 0}, [] { return logHetKaAMoDi; }, [] { return SHetAA; }, [] { return HetEnthalpyAA; }}; }
Complex BB() { return {"BB", {0, 2}, [] { return logHetKaBMoDi; }, [] { return SHetBB; }, [] { return HetEnthalpyBB; }}; }
// Formed by way of the A dimer: logHetKaA2 shifts the constant for B binding to the dimer. With
// logHetKaAMoDi = 5, logHetKa = 6 and logHetKaA2 = 0.3 the log constant is 11.3.
Complex AAB() {
  return {"AAB", {2, 1}, [] { return logHetKaA2 + logHetKa + logHetKaAMoDi; }, [] { return SHetAAB; },
          [] { return HetEnthalpyAA + diffHetEnthalpyAAB + HetEnthalpyAB; }};
}
// The closed form replaces the two logHetKaA2 terms with the B dimer constant; s and enthalpy are
// the same in both. With logHetKa = 6, logHetKaAMoDi = 5, logHetKaBMoDi = 4, logHetKaA2 = 0.3 and
// a zero ratio, closed gives 21 and open 17.6.
Complex AABB(bool closed) {
  return {"AABB", {2, 2},
          closed ? std::function<float()>([] { return 2 * logHetKa + logKa2Ka1ratio + logHetKaAMoDi + logHetKaBMoDi; })
                 : std::function<float()>([] { return 2 * logHetKaA2 + logKa2Ka1ratio + 2 * logHetKa + logHetKaAMoDi; }),
          [] { return SHetAABB; },
          [] { return 2 * diffHetEnthalpyAAB + HetEnthalpyAA + 2 * HetEnthalpyAB + diffHetEnthalpyAABB; }};
}
Complex C3(const char* name, int a, int b, int c, std::function<float()> k, std::function<float()> s,
           std::function<float()> h) {
  return {name, {a, b, c}, std::move(k), std::move(s), std::move(h)};
}
Complex AC() { return C3("AC", 1, 0, 1, [] { return logHetKAC; }, [] { return SHetAC; }, [] { return HetEnthalpyAC; }); }
// Name and stoichiometry are arguments because the last twosite competition model uses the same BC
// parameters for a row called "AC".
Complex BC(const char* name, int a, int b, int c) {
  return C3(name, a, b, c, [] { return logHetKBC; }, [] { return SHetBC; }, [] { return HetEnthalpyBC; });
}
// Recasts a two-component row for a three-component model with no C in it, sharing the formulas so
// that both kinds of model stay in step.
Complex Three(const Complex& two) { return C3(two.name, two.stoich[0], two.stoich[1], 0, two.logK, two.s, two.h); }

// Builds every model, selected or not. Order matters twice: Selected takes the first flagged
// entry, and MakeModelString expects the four-component model at the end.
std::vector<ModelDef> Definitions() {
  std::vector<ModelDef> d;
  d.push_back({&bHetABC, BINABC, 2, "A+B<->C hetero-association model", {AB()}});
  // The second step is expressed relative to the first: logHetKa = 6 and logKa2Ka1ratio = -0.6
  // give 12 - 0.6 = 11.4 for ABB.
  d.push_back({&bHetABC2Site, BINABC2Site, 2, "A+B+B<->AB+B<->ABB hetero-association model",
               {AB(), {"ABB", {1, 2}, [] { return 2 * logHetKa + logKa2Ka1ratio; }, [] { return SHetABB; },
                       [] { return 2 * HetEnthalpyAB + diffHetEnthalpyABB; }}}});
  // Both ratios refer to the first step, so each enters ABBB once: logHetKa = 6 with ratios -0.5
  // and -1 gives 18 - 1.5 = 16.5.
  d.push_back({&bHetABTrimer, BINABTrimer, 2, "A+B+B+B<->...<->ABBB symmetric three site model",
               {AB(),
                {"ABB", {1, 2}, [] { return 2 * logHetKa + logKa2Ka1ratiotrimer; }, [] { return SHetABB; },
                 [] { return 2 * HetEnthalpyAB + diffHetEnthalpyABB; }},
                {"ABBB", {1, 3}, [] { return 3 * logHetKa + logKa2Ka1ratiotrimer + logKa3Ka1ratio; },
                 [] { return SHetABBB; },
                 [] { return 3 * HetEnthalpyAB + diffHetEnthalpyABB + diffHetEnthalpyABBB; }}}});
  // The AABB row repeats the terms of AABB(false), so a change to either formula has to be made in
  // both places.
  d.push_back({&bHetAABC2Site, BINAABC2Site, 2, "mixed A<->A2, A+B<->AB, A2+B<->AAB, A2+2B<->A2BB model",
               {AB(), AA(), AAB(),
                {"AABB", {2, 2}, [] { return 2 * logHetKaA2 + logKa2Ka1ratio + 2 * logHetKa + logHetKaAMoDi; },
                 [] { return SHetAABB; },
                 [] { return 2 * HetEnthalpyAB + HetEnthalpyAA + 2 * diffHetEnthalpyAAB + diffHetEnthalpyAABB; }}}});
  // Read once here, so the model type and the AABB constant chosen below agree.
  const bool closed = bHetAABBCC2SiteClosure;
  // ABB is reached through the B dimer here, mirroring AAB, and so differs from the ABB row of the
  // plain two-site model.
  d.push_back({&bHetAABBCC2Site, closed ? BINAABBCC2SiteClosed : BINAABBCC2Site, 2,
               "mixed A<->A2, B<->B2, A+B<->AB, A+B2<->ABB, A2+B<->AAB, A2+2B<->A2BB model",
               {AB(), AA(), BB(), AAB(),
                {"ABB", {1, 2}, [] { return logHetKaB2 + logHetKa + logHetKaBMoDi; }, [] { return SHetABB; },
                 [] { return HetEnthalpyBB + diffHetEnthalpyABB + HetEnthalpyAB; }},
                AABB(closed)}});
  // AABB is formed from two AB, hence no dimer constant in its sum.
  d.push_back({&bHetAABBCCHomoHetero, BINAABBCCHomoHetero, 2, "mixed A<->A2, B<->B2, A+B<->AB, AB+AB<->(AB)2 model",
               {AB(), AA(), BB(),
                {"AABB", {2, 2}, [] { return 2 * logHetKa + logKa2Ka1ratio; }, [] { return SHetAABB; },
                 [] { return 2 * HetEnthalpyAB + diffHetEnthalpyAABB; }}}});
  // The constant is that of BAB(), but the enthalpy has no HetEnthalpyABB term, so the two rows
  // are not interchangeable.
  d.push_back({&bHetABC2Site_indep, BINABC2Site_indep, 2, "A+B+B<->AB+B<->BA+B<->BAB independent twosite model",
               {AB(), BA(),
                {"ABB", {1, 2}, KBAB, [] { return SHetABB; }, [] { return (1 + HetEnthalpyAB2AB) * HetEnthalpyAB; }}}});
  // A zero logHetABCcoop makes B and C bind A independently: 6 + 5 + 0 = 11. A value of 0.5 raises
  // the log constant of ABC to 11.5.
  d.push_back({&bHetABCTriple, TRIPLEABCTriple, 3, "A+B+C<->AB+C<->AC+B<->ABC triple complex model",
               {Three(AB()), AC(),
                C3("ABC", 1, 1, 1, [] { return logHetKa + logHetKAC + logHetABCcoop; }, [] { return SHetABC; },
                   [] { return HetEnthalpyAB + HetEnthalpyAC + HetEnthalpyddABC; })}});
  // C binds to A in this model, so the complexes with C are built on logHetKAC. BAC is described
  // relative to ABC, by an added log term and by factors on s and on the interaction enthalpy.
  d.push_back({&bHetABBCTriple, TRIPLEABBCTriple, 3, "A+B+B+C<->BABC triple complex multi-site model",
               {Three(AB()), Three(BA()), Three(BAB()), AC(),
                C3("ABC", 1, 1, 1, [] { return logHetKa + logHetKAC + logHetAB1Ccoop; }, [] { return SHetABC; },
                   [] { return HetEnthalpyAB + HetEnthalpyAC + HetEnthalpyddABC; }),
                C3("BAC", 1, 1, 1, [] { return logHetKab2Kab + logHetKa + logHetKAC + logHetAB1Ccoop + logHetAB2Ccoop; },
                   [] { return SHetABC * SHetAB2Cratio; },
                   [] { return HetEnthalpyAB + HetEnthalpyAC + HetEnthalphyAB2Cratio * HetEnthalpyddABC; }),
                C3("BABC", 1, 2, 1, [] { return KBAB() + logHetKAC + HetBABCCoop; }, [] { return SHetBABC; },
                   [] { return HBAB() + HetEnthalpyAC + HetEnthalpyBABC; })}});
  // C binds to B here, so the complexes with C use logHetKBC, and CBABC counts it twice. With
  // KBAB() = 11, logHetKBC = 5, HetBABCCoop = 0.2, logHetAB1Ccoop = 0.1 and HetCBABCCoop = 0, its
  // log constant is 11 + 10 + 0.4 + 0.2 = 21.6.
  d.push_back({&bHetABBCCTriple, TRIPLEABBCCTriple, 3, "A+B+B+C+C<->CBABC triple multi-site model",
               {Three(AB()), Three(BA()), Three(BAB()), BC("BC", 0, 1, 1),
                C3("ABC", 1, 1, 1, [] { return logHetKa + logHetKBC + logHetAB1Ccoop; }, [] { return SHetABC; },
                   [] { return HetEnthalpyAB + HetEnthalpyBC + HetEnthalpyddABC; }),
                C3("BAC", 1, 1, 1, [] { return logHetKab2Kab + logHetKa + logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop; },
                   [] { return SHetABC * SHetAB2Cratio; },
                   [] { return HetEnthalpyAB + HetEnthalpyBC + HetEnthalphyAB2Cratio * HetEnthalpyddABC; }),
                C3("BABC", 1, 2, 1, KBABC, [] { return SHetBABC; },
                   [] { return HBAB() + HetEnthalpyBC + HetEnthalpyBABC * HetEnthalpyddABC; }),
                C3("CBAB", 1, 2, 1, [] { return KBABC() + HetCBABCoop; }, [] { return SHetBABC * RSHetCBAB; },
                   [] { return HBAB() + HetEnthalpyBC + HetEnthalpyCBABratio * HetEnthalpyBABC * HetEnthalpyddABC; }),
                C3("CBABC", 1, 2, 2,
                   [] { return KBAB() + 2 * logHetKBC + 2 * HetBABCCoop + 2 * logHetAB1Ccoop + HetCBABCCoop; },
                   [] { return SHetCBABC; },
                   [] {
                     // HetEnthalpyBABC and HetEnthalpyCBABratio act as factors on
                     // HetEnthalpyddABC. Values of 1.5, 0.5 and -2 make the middle term (1 + 0.5)
                     // * 1.5 * -2 = -4.5.
                     return HBAB() + 2 * HetEnthalpyBC + (1 + HetEnthalpyCBABratio) * HetEnthalpyBABC * HetEnthalpyddABC +
                            HetEnthalpydCBABC;
                   })}});
  // Parameters change roles here: SHetABC and HetEnthalpyddABC are factors on the BC values, and
  // SHetAB2Cratio is itself the s of BCB.
  d.push_back({&bHetABC2Site_comp, TRIPLEABC2Site_comp, 3, "A+B+C<->...<->BAB+C<->A+BCB twosite competition model",
               {Three(AB()), Three(BA()), Three(BAB()), BC("BC", 0, 1, 1),
                C3("CB", 0, 1, 1, [] { return logHetKBC + logHetAB1Ccoop; }, [] { return SHetBC * SHetABC; },
                   [] { return HetEnthalpyBC * HetEnthalpyddABC; }),
                C3("BCB", 0, 2, 1, [] { return 2 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop; },
                   [] { return SHetAB2Cratio; },
                   [] { return (1 + HetEnthalpyddABC) * HetEnthalpyBC + HetEnthalphyAB2Cratio; })}});
  // One row per composition: BA and CB are absent, and logHetKab2Kab does not enter the BAB
  // constant.
  d.push_back({&bHetABC2Site_compMACRO, TRIPLEABC2Site_compMACRO, 3,
               "A+B+C<->...<->BAB+C<->A+BCB twosite competition model macroscopic",
               {Three(AB()),
                C3("BAB", 1, 2, 0, [] { return 2 * logHetKa + logCoopAB12; }, [] { return SHetABB; },
                   [] { return 2 * HetEnthalpyAB + HetEnthalpyABB; }),
                BC("BC", 0, 1, 1),
                C3("BCB", 0, 2, 1, [] { return 2 * logHetKBC + logHetAB2Ccoop; }, [] { return SHetAB2Cratio; },
                   [] { return 2 * HetEnthalpyBC + HetEnthalphyAB2Cratio; })}});
  // A carries the two sites here, and B and C compete for them. The constant of BAC combines those
  // of BA and AC, and that of CAB those of AB and CA, each with cooperativity terms added.
  d.push_back({&bHetABC2Site_comp2, TRIPLEABC2Site_comp2, 3, "A+2B+2C<->...<->BAB+2C<->CAC+2B twosite competition model",
               {Three(AB()), Three(BA()), Three(BAB()), BC("AC", 1, 0, 1),
                C3("CA", 1, 0, 1, [] { return logHetKBC + logHetAB1Ccoop; }, [] { return SHetBC * SHetABC; },
                   [] { return HetEnthalpyBC * HetEnthalpyddABC; }),
                C3("CAC", 1, 0, 2, [] { return 2 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop; },
                   [] { return SHetAB2Cratio; }, [] { return HetEnthalpyAB + HetEnthalpyBC + HetEnthalpyddABC; }),
                C3("BAC", 1, 1, 1, [] { return logHetKa + logHetKab2Kab + logHetKBC + HetBABCCoop; },
                   [] { return SHetBABC; },
                   [] { return HetEnthalpyAB2AB * HetEnthalpyAB + HetEnthalpyBABC + HetEnthalpyBC; }),
                C3("CAB", 1, 1, 1, [] { return logHetKa + logHetKBC + logHetAB1Ccoop + HetCBABCoop + HetBABCCoop; },
                   [] { return RSHetCBAB * SHetBABC; },
                   [] { return HetEnthalpyCBABratio * HetEnthalpyBABC + HetEnthalpyAB2AB * HetEnthalpyAB + HetEnthalpyBC; })}});
  // With no ABC row, B and C exclude each other on A.
  d.push_back({&bHetABC_comp, TRIPLEABC_comp, 3, "A+B+C<->AB+C<->AC+B  competition model", {Three(AB()), AC()}});
  // Read once, so that the type, the constant and the enthalpy of ABCD all follow the same
  // setting.
  const bool tot = bABCDEnergyTot;
  auto four = [](const char* n, int a, int b, int c, int dd, std::function<float()> k, std::function<float()> s,
                 std::function<float()> h) { return Complex{n, {a, b, c, dd}, std::move(k), std::move(s), std::move(h)}; };
  // Keep this entry last, because MakeModelString picks it by position.
  d.push_back({&bQuadABCD, tot ? QUADQuadABCDEnergyTot : QUADQuadABCD, 4, "A+B+C+D<->...<->ABCD quad complex model",
               {four("AB", 1, 1, 0, 0, [] { return logHetKa; }, [] { return SHetAB; }, [] { return HetEnthalpyAB; }),
                four("BC", 0, 1, 1, 0, [] { return logHetKBC; }, [] { return SHetBC; }, [] { return HetEnthalpyBC; }),
                four("CD", 0, 0, 1, 1, [] { return logHetKCD; }, [] { return SHetCD; }, [] { return HetEnthalpyCD; }),
                four("DA", 1, 0, 0, 1, [] { return logHetKDA; }, [] { return SHetDA; }, [] { return HetEnthalpyDA; }),
                four("ABC", 1, 1, 1, 0, [] { return logHetKa + logHetKBC + logHetABCcoop; }, [] { return SHetABC; },
                     [] { return HetEnthalpyAB + HetEnthalpyBC + HetEnthalpyddABC; }),
                four("BCD", 0, 1, 1, 1, [] { return logHetKBC + logHetKCD + logHetBCDcoop; }, [] { return SHetBCD; },
                     [] { return HetEnthalpyBC + HetEnthalpyCD + HetEnthalpyddBCD; }),
                four("CDA", 1, 0, 1, 1, [] { return logHetKCD + logHetKDA + logHetCDAcoop; }, [] { return SHetCDA; },
                     [] { return HetEnthalpyCD + HetEnthalpyDA + HetEnthalpyddCDA; }),
                four("DAB", 1, 1, 0, 1, [] { return logHetKDA + logHetKa + logHetDABcoop; }, [] { return SHetDAB; },
                     [] { return HetEnthalpyDA + HetEnthalpyAB + HetEnthalpyddDAB; }),
                four("ABCD", 1, 1, 1, 1,
                     tot ? std::function<float()>([] { return logHetABCDcoop; })
                         : std::function<float()>([] {
                             // Adds up four pair constants, four triple terms and one quad term:
                             // pairs of 5, triples of 0.5 and a quad term of 1 give 20 + 2 + 1 =
                             // 23. In the other mode logHetABCDcoop alone is the overall log
                             // constant, so it would have to be 23 for the same complex.
                             return logHetKa + logHetKBC + logHetKCD + logHetKDA + logHetABCcoop + logHetBCDcoop +
                                    logHetCDAcoop + logHetDABcoop + logHetABCDcoop;
                           }),
                     [] { return SHetABCD; },
                     tot ? std::function<float()>([] { return HetEnthalpyddABCD; })
                         : std::function<float()>([] {
                             // Split like the constant; in the other mode HetEnthalpyddABCD is the
                             // whole enthalpy rather than the last increment.
                             return HetEnthalpyAB + HetEnthalpyBC + HetEnthalpyCD + HetEnthalpyDA + HetEnthalpyddABC +
                                    HetEnthalpyddBCD + HetEnthalpyddCDA + HetEnthalpyddDAB + HetEnthalpyddABCD;
                           }))}});
  return d;
}

// The first model definition whose flag is set, in the order of the definitions; null when none.
const ModelDef* Selected(const std::vector<ModelDef>& defs) {
  // If several flags are set, the earlier entry wins and the rest are ignored.
  for (const ModelDef& m : defs)
    if (*m.flag) return &m;
  return nullptr;
}

}  // namespace

// The table comes first, because MakeModelString writes nothing while the counts are zero.
CInteractionModel::CInteractionModel() {
  ReadGlobalModelandParameters();
  MakeModelString();
}

void CInteractionModel::ReadGlobalModelandParameters() {
  if (!IsInteractingSystem()) return;
  // Has to precede SetSize, which allocates each name buffer with this length.
  maxspecname = 100;
  const std::vector<ModelDef> defs = Definitions();
  // Points into defs, which therefore has to live until the table is filled.
  const ModelDef* m = Selected(defs);
  if (!m) return;  // self-association and the ITC linkage analyses have no table
  const int nc = m->ncomps;
  // Species are the free components plus one per complex: BINAABBCC2Site has 2 + 6 = 8.
  SetSize(m->type, nc, nc + static_cast<int>(m->complexes.size()));
  const float sFree[] = {SHetA, SHetB, SHetC, SHetD};
  for (int c = 1; c <= nc; c++) {
    SpecVelocities[c] = sFree[c - 1];
    SpecEnthalpies[c] = 0.0;
  }
  // Complexes follow directly after the free components; in BINABC2Site AB becomes species 3 and
  // ABB species 4.
  int s = nc;
  for (const Complex& x : m->complexes) {
    ++s;
    std::snprintf(SpecNames[s], static_cast<std::size_t>(maxspecname), "%s", x.name);
    for (int c = 1; c <= nc; c++) ppStoichMat[c][s] = x.stoich[c - 1];
    // The power is taken in double precision, since an overall constant can leave the range of
    // float: a log of 40 is fine here but would overflow there.
    SpecTotBindingConstants[s] = std::pow(10.0, static_cast<double>(x.logK()));
    SpecVelocities[s] = x.s();
    SpecEnthalpies[s] = x.h();
  }
}

void CInteractionModel::MakeModelString() {
  if (ncomps <= 0 || nspecs <= 0) return;
  // Built afresh just for the text; none of the formulas is evaluated.
  const std::vector<ModelDef> defs = Definitions();
  // The text follows the flag order of the description list, which puts the ring before the
  // multi-site models.
  const ModelDef* m = bQuadABCD ? &defs.back() : Selected(defs);
  if (m) std::snprintf(ModelString, sizeof ModelString, "%s", m->text);
}
