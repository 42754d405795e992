// Thermodynamic report sections of the multi-site, ternary, quaternary, competitive and mixed
// self- and hetero-association models: pair blocks (K; H) and cooperative blocks (Ktot; κ; ΔΔH)
// in the order of each model's complexes.
#include <string>

#include "itc/thermotext.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

namespace {

// Separates the free-energy part of the Quad section from its enthalpy part, and so appears only
// with ITC data.
const char* kPlus =
    "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++"
    "++++++++++++++++++++++++++++++\n";

// Pair blocks AB and BA and cooperative block BAB of A with two distinguishable B sites.
void TwoSiteBlocks(ThermoReport& r, bool competition) {
  // The first site's constant is the base of all three blocks; the other two add log10 increments
  // to it. The competition argument changes only the wording, not a number.
  const double lAB = logHetKa;
  r.Pair(lAB, HetEnthalpyAB, "\ncomplex AB:\n\tKab(microscopic) = %.3e M^-1,\t deltaGab = %.3f kcal/Mol\n",
         "\t(ca = cb = cab at %.3e M)\n",
         "\ndHab = %.3f kcal/Mol,\t T*dSab = %.3f kcal/Mol,\t dSab = %.3f cal/Mol*K\n");
  // The second site is stored relative to the first: its constant as a log10 ratio, its enthalpy
  // as a plain factor. With lAB = 6, a ratio of -1, an enthalpy of -10 kcal/mol and a factor of
  // 0.5, BA has log10 K = 5 and -5 kcal/mol.
  r.Pair(lAB + logHetKab2Kab, static_cast<double>(HetEnthalpyAB2AB) * HetEnthalpyAB,
         competition ? "\ncomplex BA (second site on A, microscopic):\n\tKba(microscopic) = %.3e M^-1,\t deltaGba = %.3f kcal/Mol\n"
                     : "\ncomplex BA (second site on A):\n\tKba(microscopic) = %.3e M^-1,\t deltaGba = %.3f kcal/Mol\n",
         "\t(ca = cb = cba at %.3e M)\n",
         "\ndHba = %.3f kcal/Mol,\t T*dSba = %.3f kcal/Mol,\t dSba = %.3f cal/Mol*K\n");
  // The total is the sum of both site constants and the cooperativity: 6 + 5 + 0.5 = 11.5 in M^-2.
  // Only the increment logCoopAB12 and its enthalpy go into the cooperativity lines, so 0 there
  // means that the two sites do not influence each other.
  r.Coop(2.0 * lAB + logHetKab2Kab + logCoopAB12, logCoopAB12, HetEnthalpyABB,
         competition ? "\ncomplex BAB (A with both sites occupied, microscopic):\n\tKbab = %.3e M^-2,\t deltaGbab = %.3f kcal/Mol\n"
                     : "\ncomplex BAB (A with both sites occupied):\n\tKbab = %.3e M^-2,\t deltaGbab = %.3f kcal/Mol\n",
         competition ? "\tmicroscopic cooperativity factor for B<->B on A = %.3e \t deltaGcoopBAB = %.3f kcal/Mol\n"
                     : "\tcooperativity factor for B<->B on A = %.3e \t deltaGcoopBAB = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity B<->B on A; ddHbab = %.3f kcal/Mol,\t T*ddSbab = %.3f kcal/Mol,\t ddSbab = %.3f cal/Mol*K\n");
}

void MacroAB(ThermoReport& r) {
  r.Pair(logHetKa, HetEnthalpyAB, "\ncomplex AB:\n\tKab(macroscopic) = %.3e M^-1,\t deltaGab = %.3f kcal/Mol\n",
         "\t(ca = cb = cab at %.3e M)\n",
         "\ndHab = %.3f kcal/Mol,\t T*dSab = %.3f kcal/Mol,\t dSab = %.3f cal/Mol*K\n");
}
void PairAA(ThermoReport& r) {
  // With Kaa = caa / ca^2, both concentrations are equal at 1/Kaa, so a log10 constant of 5 gives
  // 1e-5 M.
  r.Pair(logHetKaAMoDi, HetEnthalpyAA, "\ncomplex AA:\n\tKaa = %.3e M^-1,\t deltaGaa = %.3f kcal/Mol\n",
         "\t(ca = caa at %.3e M)\n",
         "\ndHaa = %.3f kcal/Mol,\t T*dSaa = %.3f kcal/Mol,\t dSaa = %.3f cal/Mol*K\n");
}
void PairBB(ThermoReport& r) {
  r.Pair(logHetKaBMoDi, HetEnthalpyBB, "\ncomplex BB:\n\tKbb = %.3e M^-1,\t deltaGbb = %.3f kcal/Mol\n",
         "\t(cb = cbb at %.3e M)\n",
         "\ndHbb = %.3f kcal/Mol,\t T*dSbb = %.3f kcal/Mol,\t dSbb = %.3f cal/Mol*K\n");
}
void CoopAAB(ThermoReport& r) {
  // The path runs through the dimer: A + A with Kaa, then B onto AA with Kab times the factor
  // logHetKaA2. That factor is about 2 when the dimer merely offers two equal sites; log10 values
  // of 5, 6 and 0.301 give 11.301 for the total.
  r.Coop(logHetKaA2 + logHetKa + logHetKaAMoDi, logHetKaA2, diffHetEnthalpyAAB,
         "\ncomplex AAB:\n\tKaab = %.3e M^-2,\t deltaGaab = %.3f kcal/Mol\n",
         "\tcooperativity factor for AA<-->B relative to AB (enhancement of AB due to second A in dimer)\n\t(expect statistical factor 2)\n\t = %.3e \t dGaabcoop = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to this cooperativity: ddHaab = %.3f kcal/Mol,\t T*ddSaab = %.3f kcal/Mol,\t ddSaab = %.3f cal/Mol*K\n");
}
// Shared by AABC2Site and AABBCC2Site, so an edit here changes both reports. The conversions have
// to keep matching the constant and free energy that Coop fills in.
const char* kAABBComplex = "\ncomplex AABB:\n\tKaabb = %.3e M^-3,\t deltaGaabb = %.3f kcal/Mol\n";
// The expected 0.25 is pure counting: the first B finds two free sites and has one way off (2/1),
// the second finds one free site and has two ways off (1/2), and the ratio of the two is 1/4.
const char* kAABBOnDimer =
    "\tcooperativity factor for B<-->B on AA dimer (enhancement of binding second B to AA dimer over first B to AA dimer)\n\t(expect statistical factor 0.25)\n\t = %.3e \t dGaabbcoop = %.3f kcal/Mol\n";
const char* kAABBEnthalpy =
    "enthalpic and entropic contributions to this cooperativity: ddHaabb = %.3f kcal/Mol,\t T*ddSaabb = %.3f kcal/Mol,\t ddSaabb = %.3f cal/Mol*K\n";

void Triple(ThermoReport& r) {
  // The ternary complex is described by the gain of C on AB over C on free A, not by an overall
  // constant. With log10 Kac = 5 and logHetABCcoop = 1, C binds AB with 1e6 M^-1.
  r.Add("Kab = %.3e M^-1,\t deltaGab = %.3f kcal/Mol\n", std::pow(10.0, logHetKa), r.G(logHetKa));
  r.Add("(ca = cb = cab at %.3e M)\n", std::pow(10.0, -logHetKa));
  r.Add("Kac = %.3e M^-1,\t deltaGac = %.3f kcal/Mol\n", std::pow(10.0, logHetKAC), r.G(logHetKAC));
  r.Add("(ca = cc = cac at %.3e M)\n", std::pow(10.0, -logHetKAC));
  r.Add("cooperative enhancement of binding C to preformed [AB]: \nK[ab]c/Kac = %.3e ,\t deltaGac = %.3f kcal/Mol\n",
        std::pow(10.0, logHetABCcoop), r.G(logHetABCcoop));
  // The free-energy lines above need no ITC data; everything below needs the enthalpies, so the
  // section ends here without them.
  if (!r.itc()) return;
  r.Add("enthalpy and entropy:\n");
  r.Enthalpy("dHab = %.3f kcal/Mol,\t T*dSab = %.3f kcal/Mol,\t dSab = %.3f cal/Mol*K\n", HetEnthalpyAB, logHetKa);
  r.Enthalpy("dHac = %.3f kcal/Mol,\t T*dSac = %.3f kcal/Mol,\t dSac = %.3f cal/Mol*K\n", HetEnthalpyAC, logHetKAC);
  // HetEnthalpyddABC is an increment over the enthalpy of AC, so it is paired with the log10
  // cooperativity factor and not with a binding constant.
  r.Enthalpy("cooperative enhancement of binding C to preformed [AB]: \ndH[ab]c-dHac = %.3e kcal/Mol,\t  T*[dS[AB]c-dSac] = %.3f kcal/Mol,\t dS[ab]c-Sac = %.3f cal/Mol*K\n",
             HetEnthalpyddABC, logHetABCcoop);
}

void Quad(ThermoReport& r) {
  // The four pairs form the ring AB, BC, CD, DA. The arrays of this function run in that same
  // order and are read with one index, so a reordering has to be made in all of them at once.
  const double l[4] = {logHetKa, logHetKBC, logHetKCD, logHetKDA};
  const double k[4] = {logHetABCcoop, logHetBCDcoop, logHetCDAcoop, logHetDABcoop};
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) sum += l[i] + k[i];
  // bABCDEnergyTot decides what logHetABCDcoop means: the total of ABCD when set, otherwise the
  // closure increment on top of the pairs and triples. With a sum of 20, an increment of -6 gives
  // a total of 14; with the flag set, an entered total of 14 gives back a closure of -6. Both
  // quantities are therefore printed whichever one is the parameter.
  const double lTot = bABCDEnergyTot ? logHetABCDcoop : sum + logHetABCDcoop;
  const double lClose = bABCDEnergyTot ? logHetABCDcoop - sum : logHetABCDcoop;
  const char* pairs[4] = {"Kab = %.3e M^-1,\t deltaGab = %.3f kcal/Mol\n", "Kbc = %.3e M^-1,\t deltaGbc = %.3f kcal/Mol\n",
                          "Kcd = %.3e M^-1,\t deltaGcd = %.3f kcal/Mol\n", "Kda = %.3e M^-1,\t deltaGda = %.3f kcal/Mol\n"};
  for (int i = 0; i < 4; ++i) r.Add(pairs[i], std::pow(10.0, l[i]), r.G(l[i]));
  const char* coops[4] = {
      "cooperative enhancement of binding C to preformed [AB]: \nK[ab]c/Kbc = %.3e ,\t deltadeltaGabc = %.3f kcal/Mol\n",
      "cooperative enhancement of binding D to preformed [BC]: \nK[bc]d/Kcd = %.3e ,\t deltadeltaGbcd = %.3f kcal/Mol\n",
      "cooperative enhancement of binding A to preformed [CD]: \nK[cd]a/Kda = %.3e ,\t deltadeltaGcda = %.3f kcal/Mol\n",
      "cooperative enhancement of binding B to preformed [DA]: \nK[da]b/Kab = %.3e ,\t deltadeltaGdab = %.3f kcal/Mol\n"};
  for (int i = 0; i < 4; ++i) r.Add(coops[i], std::pow(10.0, k[i]), r.G(k[i]));
  r.Add("total energy of quad complex [ABCD]: \nK = %.3e M^(-3),\t deltaGabcd = %.3f kcal/Mol\n",
        std::pow(10.0, lTot), r.G(lTot));
  r.Add("cooperative enhancement of quad closure [ABCD]: \nfactor = %.3e ,\t deltadeltaGabcd = %.3f kcal/Mol\n",
        std::pow(10.0, lClose), r.G(lClose));
  if (!r.itc()) return;
  // The separator is passed as an argument, so its text is never read as a format.
  r.Add("%s", kPlus);
  r.Add("enthalpy and entropy:\n");
  const double h[4] = {HetEnthalpyAB, HetEnthalpyBC, HetEnthalpyCD, HetEnthalpyDA};
  const double dd[4] = {HetEnthalpyddABC, HetEnthalpyddBCD, HetEnthalpyddCDA, HetEnthalpyddDAB};
  const char* hp[4] = {"dHab = %.3f kcal/Mol,\t T*dSab = %.3f kcal/Mol,\t dSab = %.3f cal/Mol*K\n",
                       "dHbc = %.3f kcal/Mol,\t T*dSbc = %.3f kcal/Mol,\t dSbc = %.3f cal/Mol*K\n",
                       "dHcd = %.3f kcal/Mol,\t T*dScd = %.3f kcal/Mol,\t dScd = %.3f cal/Mol*K\n",
                       "dHda = %.3f kcal/Mol,\t T*dSda = %.3f kcal/Mol,\t dSda = %.3f cal/Mol*K\n"};
  for (int i = 0; i < 4; ++i) r.Enthalpy(hp[i], h[i], l[i]);
  const char* names[4][2] = {{"ABC", "abc"}, {"BCD", "bcd"}, {"CDA", "cda"}, {"DAB", "dab"}};
  double sumH = 0.0;
  for (int i = 0; i < 4; ++i) {
    // The enthalpies are summed as the triples are printed, pairs and increments together,
    // matching the sum of l and k above. hTot and hClose need the finished sum, so they follow the
    // loop.
    sumH += h[i] + dd[i];
    const double G = r.G(k[i]);
    // Here r.S gets the increments of enthalpy and free energy, giving an entropy increment. A
    // tenfold enhancement has G near -1.364 kcal/mol at 25 C, so an enthalpy increment of -2
    // leaves T*ddS near -0.636.
    r.Add("cooperative enhancement of [%s]: \nddH[%s] = %.3e kcal/Mol,\t  T*ddS[%s] = %.3f kcal/Mol,\t ddS[%s] = %.3f cal/Mol*K\n",
          names[i][0], names[i][1], dd[i], names[i][1], dd[i] - G, names[i][1], r.S(dd[i], G));
  }
  // The same flag switches the meaning of HetEnthalpyddABCD, so the enthalpy and the constant are
  // either both totals or both closure increments. The two Enthalpy calls below rely on that when
  // they pair hTot with lTot and hClose with lClose.
  const double hTot = bABCDEnergyTot ? HetEnthalpyddABCD : sumH + HetEnthalpyddABCD;
  const double hClose = bABCDEnergyTot ? HetEnthalpyddABCD - sumH : HetEnthalpyddABCD;
  r.Enthalpy("\ntotal heat of [ABCD]: dH[abcd] = %.3e kcal/Mol\ntotal TdS of [ABCD]: T*dS[abcd] = %.3f kcal/Mol\ntotal entropy of [abcd]: dS[abcd] = %.3f cal/Mol*K\n",
             hTot, lTot);
  r.Enthalpy("cooperative enhancement of [ABCD]: \nddH[abcd] = %.3e kcal/Mol,\t  T*ddS[abcd] = %.3f kcal/Mol,\t ddS[abcd] = %.3f cal/Mol*K\n",
             hClose, lClose);
}

void Competition(ThermoReport& r) {
  // B and C exclude each other on A, so there is no ABC complex and no cooperativity to report,
  // only the two pairs.
  r.Add("Kab = %.3e M^-1,\t deltaGab = %.3f kcal/Mol\n", std::pow(10.0, logHetKa), r.G(logHetKa));
  r.Add("(ca = cb = cab at %.3e M)\n", std::pow(10.0, -logHetKa));
  r.Add("Kac = %.3e M^-1,\t deltaGac = %.3f kcal/Mol\n", std::pow(10.0, logHetKAC), r.G(logHetKAC));
  r.Add("(ca = cc = cac at %.3e M)\n", std::pow(10.0, -logHetKAC));
  if (!r.itc()) return;
  r.Add("enthalpy and entropy:\n");
  r.Enthalpy("dHab = %.3f kcal/Mol,\t T*dSab = %.3f kcal/Mol,\t dSab = %.3f cal/Mol*K\n", HetEnthalpyAB, logHetKa);
  r.Enthalpy("dHac = %.3f kcal/Mol,\t T*dSac = %.3f kcal/Mol,\t dSac = %.3f cal/Mol*K\n", HetEnthalpyAC, logHetKAC);
}

void ABBC(ThermoReport& r) {
  TwoSiteBlocks(r, false);
  // C binds to A itself in this model, so the constants with C below start from Kac.
  const double lAB = logHetKa, lAC = logHetKAC;
  r.Pair(lAC, HetEnthalpyAC, "\ncomplex AC:\n\tKac = %.3e M^-1,\t deltaGac = %.3f kcal/Mol\n", "\t(ca = cc = cac at %.3e M)\n",
         "\ndHac = %.3f kcal/Mol,\t T*dSac = %.3f kcal/Mol,\t dSac = %.3f cal/Mol*K\n");
  // The total is Kab times Kac times the factor by which B on site 1 changes the binding of C. The
  // enthalpy passed is the increment alone, not the sum for the complex.
  r.Coop(lAB + lAC + logHetAB1Ccoop, logHetAB1Ccoop, HetEnthalpyddABC,
         "\ncomplex ABC (A with C bound and with B bound on site 1):\n\tKabc = %.3e M^-2,\t deltaGabc = %.3f kcal/Mol\n",
         "\tcooperativity factor for A<->C via B on site 1 (enhancement of C-AB over AC) = %.3e \t deltaGcoopABC = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity A<->C via B on site 1: ddHabc = %.3f kcal/Mol,\t T*ddSabc = %.3f kcal/Mol,\t ddSabc = %.3f cal/Mol*K\n");
  // The effect from site 2 is stored relative to that from site 1, so the two log10 values are
  // added: 1 and -0.5 make a cooperativity of 0.5. The enthalpy is handled alike, as a factor on
  // HetEnthalpyddABC. The site 2 constant also brings in logHetKab2Kab.
  r.Coop(lAB + logHetKab2Kab + lAC + logHetAB1Ccoop + logHetAB2Ccoop, logHetAB1Ccoop + logHetAB2Ccoop,
         static_cast<double>(HetEnthalphyAB2Cratio) * HetEnthalpyddABC,
         "\ncomplex CBA (A with C bound and with B bound on site 2):\n\tKcba = %.3e M^-2,\t deltaGcba = %.3f kcal/Mol\n",
         "\tcooperativity factor for A<->C via B on site 2 (enhancement of C-AB over AC) = %.3e \t deltaGcoopCBA = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity A<->C via B on site 2 of A; ddHcba = %.3f kcal/Mol,\t T*ddScba = %.3f kcal/Mol,\t ddScba = %.3f cal/Mol*K\n");
  // The first four terms are the BAB total of TwoSiteBlocks. HetBABCCoop compares C on BAB with C
  // on free A, so the single-site factors for ABC and CBA are not added here; ABBCC counts the
  // same parameter differently.
  r.Coop(2.0 * lAB + logHetKab2Kab + logCoopAB12 + lAC + HetBABCCoop, HetBABCCoop, HetEnthalpyBABC,
         "\ncomplex BABC (A with B on site 2 and BC on site 1):\n\tKbabc = %.3e M^-3,\t deltaGbabc = %.3f kcal/Mol\n",
         "\tcooperativity factor for C binding to fully occupied BAB versus unoccupied A = %.3e \t deltaGcoopBABC = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to this cooperativity: ddHbabc = %.3f kcal/Mol,\t T*ddSbabc = %.3f kcal/Mol,\t ddSbabc = %.3f cal/Mol*K\n");
}

void ABBCC(ThermoReport& r) {
  TwoSiteBlocks(r, false);
  // C binds to B in this model, not to A, so its base constant is Kbc and the cooperativity
  // between A and C is passed on through B.
  const double lAB = logHetKa, lBC = logHetKBC, dd = HetEnthalpyddABC;
  r.Pair(lBC, HetEnthalpyBC, "\ncomplex BC:\n\tKbc = %.3e M^-1,\t deltaGbc = %.3f kcal/Mol\n", "\t(cb = cc = cbc at %.3e M)\n",
         "\ndHbc = %.3f kcal/Mol,\t T*dSbc = %.3f kcal/Mol,\t dSbc = %.3f cal/Mol*K\n");
  r.Coop(lAB + lBC + logHetAB1Ccoop, logHetAB1Ccoop, dd,
         "\ncomplex ABC (A with site 1 occupied by BC):\n\tKabc = %.3e M^-2,\t deltaGabc = %.3f kcal/Mol\n",
         "\tcooperativity factor for A<->C via B on site 1 of A = %.3e \t deltaGcoopABC = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity A<->C via B on site 1 of A; ddHabc = %.3f kcal/Mol,\t T*ddSabc = %.3f kcal/Mol,\t ddSabc = %.3f cal/Mol*K\n");
  // As in ABBC, the site 2 effect is the site 1 effect plus logHetAB2Ccoop, and its enthalpy is a
  // factor on dd.
  r.Coop(lAB + logHetKab2Kab + lBC + logHetAB1Ccoop + logHetAB2Ccoop, logHetAB1Ccoop + logHetAB2Ccoop,
         HetEnthalphyAB2Cratio * dd,
         "\ncomplex CBA (A with site 2 occupied by BC):\n\tKcba = %.3e M^-2,\t deltaGcba = %.3f kcal/Mol\n",
         "\tcooperativity factor for A<->C via B on site 2 of A = %.3e \t deltaGcoopCBA = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity A<->C via B on site 2 of A; ddHcba = %.3f kcal/Mol,\t T*ddScba = %.3f kcal/Mol,\t ddScba = %.3f cal/Mol*K\n");
  // HetBABCCoop here counts on top of the cooperativity already present in ABC, which is why
  // logHetAB1Ccoop is part of the total but not of the factor handed to Coop. The sum is kept
  // because the CBAB block starts from it.
  const double lBABC = 2.0 * lAB + logHetKab2Kab + logCoopAB12 + lBC + HetBABCCoop + logHetAB1Ccoop;
  // HetEnthalpyBABC is a factor on dd for the whole increment, and 1 is taken off because the dd
  // of ABC is counted separately. With dd = -4 kcal/mol and a factor of 1.5, the extra increment
  // is 0.5 × -4 = -2.
  r.Coop(lBABC, HetBABCCoop, (HetEnthalpyBABC - 1.0) * dd,
         "\ncomplex BABC (A with B on site 2 and BC on site 1):\n\tKbabc = %.3e M^-3,\t deltaGbabc = %.3f kcal/Mol\n",
         "\tcooperativity factor for B2<-->C for B on site 2 of A influencing binding of C to B on site 1 of A \n\t(in addition to cooperativity of C binding to AB) = %.3e \t deltaGcoopBABC = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity B2<-->C for B on site 2 of A influencing binding of C to B on site 1 of A\n\t(in addition to cooperativiy of C binding to AB): ddHbabc = %.3f kcal/Mol,\t T*ddSbabc = %.3f kcal/Mol,\t ddSbabc = %.3f cal/Mol*K\n");
  r.Coop(lBABC + HetCBABCoop, HetBABCCoop + HetCBABCoop, (HetEnthalpyCBABratio * HetEnthalpyBABC - 1.0) * dd,
         "\ncomplex CBAB (A with CB on site 2 and B on site 1):\n\tKcbab = %.3e M^-3,\t deltaGcbab = %.3f kcal/Mol\n",
         "\tcooperativity factor for B1<-->C for B on site 1 of A influencing binding of C to B on site 2 of A \n\t(in addition to cooperativity of C binding to BA) = %.3e \t deltaGcoopCBAB = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity B2<-->C for B on site 2 of A influencing binding of C to B on site 1 of A\n\t(in addition to cooperativiy of C binding to AB): ddHcbab = %.3f kcal/Mol,\t T*ddScbab = %.3f kcal/Mol,\t ddScbab = %.3f cal/Mol*K\n");
  r.Coop(2.0 * lAB + logHetKab2Kab + logCoopAB12 + 2.0 * lBC + 2.0 * HetBABCCoop + 2.0 * logHetAB1Ccoop + HetCBABCCoop,
         HetCBABCCoop, HetEnthalpydCBABC,
         "\ncomplex CBABC (CB on both sites of A):\n\tKcbabc = %.3e M^-4,\t deltaGcbabc = %.3f kcal/Mol\n",
         "\tcooperativity contributions for C<-->C via BAB = %.3e \t deltaGcoopCBABC = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity C<-->C \n\tddHcbabc = %.3f kcal/Mol,\t T*ddScbabc = %.3f kcal/Mol,\t ddScbabc = %.3f cal/Mol*K\n");
}

void TwoSiteComp(ThermoReport& r) {
  TwoSiteBlocks(r, true);
  // C offers two sites for B just as A does, so its blocks mirror TwoSiteBlocks. The globals are
  // reused with other roles: logHetAB1Ccoop is the log10 ratio of the second to the first site on
  // C, HetEnthalpyddABC the factor between their enthalpies, logHetAB2Ccoop the cooperativity and
  // HetEnthalphyAB2Cratio its enthalpy increment.
  const double lCB = logHetKBC;
  r.Pair(lCB, HetEnthalpyBC, "\ncomplex CB:\n\tKcb (first site on C, microscopic) = %.3e M^-1,\t deltaGcb = %.3f kcal/Mol\n",
         "\t(cb = cc = ccb at %.3e M)\n", "\ndHcb = %.3f kcal/Mol,\t T*dScb = %.3f kcal/Mol,\t dScb = %.3f cal/Mol*K\n");
  r.Pair(lCB + logHetAB1Ccoop, static_cast<double>(HetEnthalpyBC) * HetEnthalpyddABC,
         "\ncomplex BC:\n\tKbc (second site on C, microscopic) = %.3e M^-1,\t deltaGbc = %.3f kcal/Mol\n",
         "\t(cb = cc = cbc at %.3e M)\n", "\ndHbc = %.3f kcal/Mol,\t T*dSbc = %.3f kcal/Mol,\t dSbc = %.3f cal/Mol*K\n");
  // Both sites and the cooperativity add up: lCB = 5, a site ratio of -0.3 and a cooperativity of
  // 0.2 give 2 × 5 - 0.3 + 0.2 = 9.9 in M^-2.
  r.Coop(2.0 * lCB + logHetAB1Ccoop + logHetAB2Ccoop, logHetAB2Ccoop, HetEnthalphyAB2Cratio,
         "\ncomplex BCB:\n\tKbcb (microscopic) = %.3e M^-2,\t deltaGbcb = %.3f kcal/Mol\n",
         "\tmicroscopic cooperativity factor for B<->B on C = %.3e \t deltaGcoopBCB = %.3f kcal/Mol\n",
         "microscopic enthalpic and entropic contributions to cooperativity B<->B via C: ddHbcb = %.3f kcal/Mol,\t T*ddSbcb = %.3f kcal/Mol,\t ddSbcb = %.3f cal/Mol*K\n");
}

void TwoSiteComp2(ThermoReport& r) {
  TwoSiteBlocks(r, true);
  // B and C share the two sites of A. The A-C constant is held in logHetKBC in this model, not in
  // logHetKAC, and HetEnthalpyBC is its enthalpy.
  const double lAB = logHetKa, lAC = logHetKBC;
  r.Pair(lAC, HetEnthalpyBC, "\ncomplex AC:\n\tKac (first site on A, microscopic) = %.3e M^-1,\t deltaGac = %.3f kcal/Mol\n",
         "\t(ca = cc = cac at %.3e M)\n", "\ndHac = %.3f kcal/Mol,\t T*dSac = %.3f kcal/Mol,\t dSac = %.3f cal/Mol*K\n");
  // The second site for C follows the scheme of the second site for B: a log10 ratio for the
  // constant and a factor for the enthalpy, held in the same globals that TwoSiteComp uses for C.
  r.Pair(lAC + logHetAB1Ccoop, static_cast<double>(HetEnthalpyBC) * HetEnthalpyddABC,
         "\ncomplex CA:\n\tKca (second site on A, microscopic) = %.3e M^-1,\t deltaGca = %.3f kcal/Mol\n",
         "\t(ca = cc = cca at %.3e M)\n", "\ndHca = %.3f kcal/Mol,\t T*dSca = %.3f kcal/Mol,\t dSca = %.3f cal/Mol*K\n");
  r.Coop(2.0 * lAC + logHetAB1Ccoop + logHetAB2Ccoop, logHetAB2Ccoop, HetEnthalphyAB2Cratio,
         "\ncomplex CAC:\n\tKcac (microscopic) = %.3e M^-2,\t deltaGcac = %.3f kcal/Mol\n",
         "\tmicroscopic cooperativity factor for C<->C on A = %.3e \t deltaGcoopCAC = %.3f kcal/Mol\n",
         "microscopic enthalpic and entropic contributions to cooperativity C<->C via A: ddHcac = %.3f kcal/Mol,\t T*ddScac = %.3f kcal/Mol,\t ddScac = %.3f cal/Mol*K\n");
  // Each ligand brings the constant of the site it occupies: B on site 2 adds logHetKab2Kab, while
  // C on site 1 adds lAC alone.
  r.Coop(lAB + logHetKab2Kab + lAC + HetBABCCoop, HetBABCCoop, HetEnthalpyBABC,
         "\ncomplex BAC (A with site 1 occupied by C, site 2 by B):\n\tKbac = %.3e M^-2,\t deltaGbac = %.3f kcal/Mol\n",
         "\tcooperativity factor for B<->C via A (with C on site 1) = %.3e \t deltaGcoopBAC = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity B<->C via A (with C on site 1): ddHbac = %.3f kcal/Mol,\t T*ddSbac = %.3f kcal/Mol,\t ddSbac = %.3f cal/Mol*K\n");
  // With the sites exchanged, C needs its site 2 ratio logHetAB1Ccoop and B needs none. The
  // cooperativity is stored relative to that of BAC, so HetBABCCoop is added to HetCBABCoop, and
  // the enthalpy is likewise a factor on HetEnthalpyBABC.
  r.Coop(lAB + lAC + logHetAB1Ccoop + HetCBABCoop + HetBABCCoop, HetCBABCoop + HetBABCCoop,
         static_cast<double>(HetEnthalpyCBABratio) * HetEnthalpyBABC,
         "\ncomplex CAB (A with site 1 occupied by B, site 2 by C):\n\tKcab = %.3e M^-2,\t deltaGcab = %.3f kcal/Mol\n",
         "\tcooperativity factor for C<->B via A (with C on site 2) = %.3e \t deltaGcoopCAB = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity C<->B via A (with C on site 2): ddHcab = %.3f kcal/Mol,\t T*ddScab = %.3f kcal/Mol,\t ddScab = %.3f cal/Mol*K\n");
}

void TwoSiteMacro(ThermoReport& r) {
  MacroAB(r);
  // The constant counts either site, so the second step is given as a ratio to the first. Two
  // equal sites of 1e6 M^-1 have a first constant of 2e6 and a second of 0.5e6, hence 0.25, and
  // the total (2e6)^2 × 0.25 = 1e12 is the product of the two site constants.
  r.Coop(2.0 * logHetKa + logKa2Ka1ratio, logKa2Ka1ratio, diffHetEnthalpyABB,
         "\ncomplex BAB (A with both sites occupied):\n\tKbab = %.3e M^-2,\t deltaGbab = %.3f kcal/Mol\n",
         "\tcooperativity factor for B<->B on A (expect statistical factor 0.25 for indistinguishable sites) = %.3e \t deltaGcoopBAB = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity B<->B on A; ddHbab = %.3f kcal/Mol,\t T*ddSbab = %.3f kcal/Mol,\t ddSbab = %.3f cal/Mol*K\n");
}

void Trimer(ThermoReport& r) {
  r.Add("\nThis model assumes 3 symmetric sites for B on A.\n");
  // Any of the three sites may be occupied, so for equal sites this constant is three times that
  // of a single site.
  r.Add("\ncomplex AB (any A with 1 site occupied):\n\tKab(macroscopic) = %.3e M^-1,\t deltaGab = %.3f kcal/Mol\n",
        std::pow(10.0, logHetKa), r.G(logHetKa));
  // Undoes that factor: with K = 3k, the dissociation constant of one site is 1/k = 3/K. A K of
  // 3e6 M^-1 gives 1e-6 M.
  r.Add("\n\t\t(microscopic Kd1 = %.3e)\n", 3.0 * std::pow(10.0, -logHetKa));
  if (r.itc())
    r.Enthalpy("\ndHab = %.3f kcal/Mol,\t T*dSab = %.3f kcal/Mol,\t dSab = %.3f cal/Mol*K\n", HetEnthalpyAB, logHetKa);
  // For three equal sites the steps are 3k, k and k/3, so the second and third stand to the first
  // as 1/3 and 1/9. The third step is also given relative to the first and not to the second, and
  // with these values the overall constant of ABBB comes to k^3.
  r.Coop(2.0 * logHetKa + logKa2Ka1ratiotrimer, logKa2Ka1ratiotrimer, diffHetEnthalpyABB,
         "\ncomplex ABB (any A with 2 sites occupied):\n\tKabb = %.3e M^-2,\t deltaGabb = %.3f kcal/Mol\n",
         "\tcooperativity factor for B<->B on A (expect statistical factor 0.333) = %.3e \t deltaGcoopABB = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity B<->B on A; ddHabb = %.3f kcal/Mol,\t T*ddSabb = %.3f kcal/Mol,\t ddSabb = %.3f cal/Mol*K\n");
  // A with three B: an overall constant in M^-3.
  r.Coop(3.0 * logHetKa + logKa2Ka1ratiotrimer + logKa3Ka1ratio, logKa3Ka1ratio, diffHetEnthalpyABBB,
         "\ncomplex ABBB (A with all 3 sites occupied):\n\tKabbb = %.3e M^-3,\t deltaGabbb = %.3f kcal/Mol\n",
         "\tcooperativity factor of the other two B towards adding the 3rd one (expect statistical factor 0.111) = %.3e \t deltaGcoopABB = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to cooperativity on addition of final B to ABB; ddHabbb = %.3f kcal/Mol,\t T*ddSabbb = %.3f kcal/Mol,\t ddSabbb = %.3f cal/Mol*K\n");
}

void AABC2Site(ThermoReport& r) {
  PairAA(r);
  MacroAB(r);
  CoopAAB(r);
  // AA forms first, then each B binds with Kab times the dimer factor, the second also with the
  // ratio. With log10 values of 5 for Kaa, 6 for Kab, 0.301 and -0.602, the total is 5 + 12 +
  // 0.602 - 0.602 = 17: the statistical factors cancel.
  r.Coop(2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * logHetKa + logHetKaAMoDi, logKa2Ka1ratio, diffHetEnthalpyAABB,
         kAABBComplex, kAABBOnDimer, kAABBEnthalpy);
}

void AABBCC2Site(ThermoReport& r) {
  PairAA(r);
  PairBB(r);
  MacroAB(r);
  CoopAAB(r);
  // The mirror image of CoopAAB, starting from the B dimer with its own factor logHetKaB2.
  r.Coop(logHetKaB2 + logHetKa + logHetKaBMoDi, logHetKaB2, diffHetEnthalpyABB,
         "\ncomplex ABB:\n\tKabb = %.3e M^-2,\t deltaGabb = %.3f kcal/Mol\n",
         "\tcooperativity factor for BB<-->A relative to AB (enhancement of AB due to second B in dimer)\n\t(expect statistical factor 2)\n\t = %.3e \t dGabbcoop = %.3f kcal/Mol\n",
         "enthalpic and entropic contributions to this cooperativity: ddHabb = %.3f kcal/Mol,\t T*ddSabb = %.3f kcal/Mol,\t ddSabb = %.3f cal/Mol*K\n");
  // logKa2Ka1ratio changes its meaning with this flag. With closure it is the factor on the
  // product of all four contacts, AA, BB and twice AB: 5 + 4 + 12 - 1 = 20. Otherwise it compares
  // the second B with the first on the A dimer, and neither Kbb nor the B dimer factor enters the
  // total.
  if (bHetAABBCC2SiteClosure)
    r.Coop(2.0 * logHetKa + logKa2Ka1ratio + logHetKaAMoDi + logHetKaBMoDi, logKa2Ka1ratio, diffHetEnthalpyAABB,
           kAABBComplex, "\tcooperativity factor for ring closure along all 4 interfaces\n\t = %.3e \t dGaabbcoop = %.3f kcal/Mol\n",
           kAABBEnthalpy);
  else
    r.Coop(2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * logHetKa + logHetKaAMoDi, logKa2Ka1ratio, diffHetEnthalpyAABB,
           kAABBComplex, kAABBOnDimer, kAABBEnthalpy);
}

// The dimer of heterodimers: its enthalpy line is that of the dimerisation AB + AB -> (AB)2,
// whose increment diffHetEnthalpyAABB the heat model adds to 2 ΔH_AB, with the free energy of
// the dimerisation constant printed on the equal-population line.
void HomoHetero(ThermoReport& r) {
  PairAA(r);
  PairBB(r);
  MacroAB(r);
  // logKa2Ka1ratio is no ratio in this model but the log10 constant of joining two AB, in M^-1.
  // Values of 6 for Kab and 5 for the joining give 17 in M^-3.
  const double lTot = 2.0 * logHetKa + logKa2Ka1ratio;
  r.Add("\ncomplex (AB)2:\n\tKabab = %.3e M^-3,\t deltaGabab = %.3f kcal/Mol\n", std::pow(10.0, lTot), r.G(lTot));
  // The crossing is that of the joining step alone, so a log10 constant of 5 gives 1e-5 M of AB.
  r.Add("\t(cab = cabab at %.3e M)\n", std::pow(10.0, -logKa2Ka1ratio));
  if (r.itc())
    r.Enthalpy("enthalpic and entropic contributions to this complex: dHabab = %.3f kcal/Mol,\t T*ddSabab = %.3f kcal/Mol,\t dSabab = %.3f cal/Mol*K\n",
               diffHetEnthalpyAABB, logKa2Ka1ratio);
}

}  // namespace

void AppendMultiSiteThermoSection(ThermoReport& r) {
  // The first set flag decides and the rest are not looked at, so the order matters if two are
  // set; with none set nothing is added. The independent two-site model has no block of its own:
  // it uses TwoSiteBlocks with the microscopic wording.
  if (bHetABCTriple) Triple(r);
  else if (bQuadABCD) Quad(r);
  else if (bHetABC_comp) Competition(r);
  else if (bHetABBCTriple) ABBC(r);
  else if (bHetABBCCTriple) ABBCC(r);
  else if (bHetABC2Site_comp) TwoSiteComp(r);
  else if (bHetABC2Site_compMACRO) r.Add("not implemented yet");
  else if (bHetABC2Site_comp2) TwoSiteComp2(r);
  else if (bHetABC2Site) TwoSiteMacro(r);
  else if (bHetABC2Site_indep) TwoSiteBlocks(r, true);
  else if (bHetABTrimer) Trimer(r);
  else if (bHetAABC2Site) AABC2Site(r);
  else if (bHetAABBCC2Site) AABBCC2Site(r);
  else if (bHetAABBCCHomoHetero) HomoHetero(r);
}
