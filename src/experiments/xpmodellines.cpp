// The model lines of the result text: D, S and C (lines 5 to 7) and the anisotropy line
// (line 4) for the distribution modes, the hetero-association models with two, three and four
// components, the one-component models, the nonideal species and the non-interacting species
// analyses.
#include <cmath>

#include "distributions/distribstate.h"
#include "evaluation/isodesmicxp.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpresulttext.h"
#include "multisignal/mwlstate.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

namespace {

// Dissociation constant in µM of an association constant given as its decimal logarithm.
double Kd(double logKa) { return 1e6 / std::pow(10.0, logKa); }

// The kinds of data and the menu mode that decide which values a line shows. itc and itcOnly come
// from separate globals, so itcOnly can be set without itc and the builders test both.
struct Conditions {
  bool itc, sv, kinetic, itcOnly, aniso;
};

// The values are matched to the fields of Conditions by position. As they are all bool, a changed
// order would still compile and would silently swap the conditions.
Conditions Now() {
  return {bXpContainITC, bXpContainSVEL, bXpContansKinetics, iQUBENMENU != 0,
          bXpContainAnisotropy};
}

// The incompetent-fraction suffixes of the hetero models, then the nonideality suffix.
std::string IncompetentAB() {
  // A fraction appears when it is fitted, even if it stands at 0, or when it is fixed at something
  // other than 0. With both fixed at 0 the text is empty.
  std::string s;
  if (VaryIncompetentFractA != 0 || IncompetentFractA != 0)
    XpAppendf(s, "incompetent A = %.3f", IncompetentFractA);
  if (VaryIncompetentFractB != 0 || IncompetentFractB != 0)
    XpAppendf(s, "incompetent B = %.3f", IncompetentFractB);
  return s;
}
// Appends to the text it is given, so the callers run it after their C line has been assigned; an
// assignment afterwards would drop the term.
void AddKs(std::string& c) {
  if (bNonidealHeteroAssoc) XpAppendf(c, ", log10(ks) = %.3f", logkcdepsmgml);
}

// The one-component C line.
std::string OneComponentC(bool alone) {
  // Follows the same rule as IncompetentAB: fitted or nonzero. With alone set, the association
  // number of the incompetent material is left out; the conformational change model asks for that
  // form.
  if (VaryIncompetentFractA == 0 && IncompetentFractA == 0) return std::string();
  return alone ? XpFormat("incompetent A = %.3f", IncompetentFractA)
               : XpFormat("incompetent A = %.3f, n = %.1f", IncompetentFractA,
                          static_cast<double>(ihomoassocincompn));
}

// The variant of a one-component model by the nonideality and koff rules: B, B and ks, ks,
// koff, rapid equilibrium, plain.
enum class Variant { B, BKs, Ks, Koff, Rapid, Plain };
// Nonideality takes precedence over kinetics, so a model with B or ks shows no koff even with
// kinetic data. koffFast is what the callers find by testing log10(koff) < -1: at -3 the rate is
// printed, at 0.5 the text says rapid equilibrium instead.
Variant OneComponentVariant(const Conditions& c, bool koffFast) {
  if (bWithEqNonIdeality && !bNonidealSelfAssoc) return Variant::B;
  if (bWithEqNonIdeality && bNonidealSelfAssoc) return Variant::BKs;
  if (bNonidealSelfAssoc) return Variant::Ks;
  if (c.kinetic) return koffFast ? Variant::Koff : Variant::Rapid;
  return Variant::Plain;
}

// The S line of a one-component model: its SV text, else M(1).
std::string OneComponentS(const Conditions& c, const std::string& sv) {
  // Sedimentation velocity data win over ITC-only mode: with both, the full text with mass and
  // s-values is shown. ITC-only mode by itself gives an empty line.
  if (c.sv) return sv;
  if (c.itcOnly) return std::string();
  return XpFormat("M(1) = %.0f", AssocMassA);
}

// The regularisation line of the hybrid and multi-signal distributions: the Tikhonov strength
// found at the confidence level (alpha = 0: the level allowed none), or none.
std::string HybridRegularization(const CExperiment& shown) {
  // Builds the text from the product of the stored optimum and its scale, taken from the place
  // where the active kind of distribution keeps them: the first multi-signal set, the first active
  // experiment, or the experiment shown.
  if (!MCDWithTikhReg) return "regularization: none";
  // One setting carries two meanings, told apart by its size: 0.95 is printed as P, 1.2 as a
  // chi-square ratio.
  const char* level = MCDWPval > 1 ? "chi-square ratio" : "P";
  double alpha = 0;
  if (bMultiWLContiDisc || bFloMultiContiDisc) {
    // The sets are counted from 1. Without a first set alpha stays 0 and the text reports no
    // regularization.
    const CmwlXSet* set = ppmwlXSets && gNSETS >= 1 ? ppmwlXSets[1] : nullptr;
    if (set) alpha = set->MultiWLalphaopt * set->MultiWLalphascale;
  } else if (bGlobMixContiDisc) {
    // The global form regularises on the first active experiment's equations.
    for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x)
      if (const CExperiment* e = ppAllExperiments[x]; e && e->bIsActive) {
        alpha = e->MCDalphaopt * e->MCDalphascale;
        break;
      }
  } else {
    // The plain hybrid distribution is solved per experiment, so the strength belongs to the
    // experiment whose text is being made.
    alpha = shown.MCDalphaopt * shown.MCDalphascale;
  }
  if (alpha <= 0) return XpFormat("regularization: none (%s = %.3f allows none)", level, MCDWPval);
  return XpFormat("regularization: Tikhonov-Phillips, %s = %.3f, alpha = %.4g", level, MCDWPval, alpha);
}

// The fitted frictional ratio of the continuous global distributions: c(s) fits one for every
// species; the two-dimensional ones give the weight average of the distribution held.
std::string GlobalDistributionRatio() {
  // The single ratio of c(s) needs no distribution in memory. The weight average below does, and
  // returns an empty text while the arrays are not there.
  if (bContinuousSDistribution)
    return XpFormat("f/f0 = %.3f (%s)", PriorFrictionalRatio, iFitPriorFrictionalRatio ? "floated" : "fixed");
  if (!bDistributionDataAllocated || !pFF0Array || !pDistributionArray) return std::string();
  // Weighted mean over the flattened table, with both arrays running from 1 to
  // DistributionTableLength(). Amounts 1 and 3 at ratios 1.2 and 1.6 give moment 1.2 + 4.8 = 6.0
  // and total 4, printed as 1.500.
  double total = 0, moment = 0;
  for (int k = 1; k <= DistributionTableLength(); ++k) {
    total += pDistributionArray[k];
    moment += static_cast<double>(pDistributionArray[k]) * pFF0Array[k];
  }
  // Written as a negation so that a NaN total is caught together with zero and negative ones
  // before the division.
  if (!(total > 0)) return "weight-average f/f0: no amount";
  return XpFormat("weight-average f/f0 = %.3f", moment / total);
}

// Fills the lines of the hybrid distributions: discrete species in D and S, the continuous
// segments in C, the regularisation in kNPartiLine. The C line is appended to and not assigned, so
// it must be empty on entry.
void DistributionLines(const CExperiment& e, XpResultText& t) {
  t.line[kNPartiLine] = HybridRegularization(e);
  std::string& d = t.line[kDLine];
  std::string& s = t.line[kSLine];
  std::string& c = t.line[kCLine];
  d = "discrete M = ";
  s = "discrete s = ";
  // The discrete species count from 1 and each value is followed by a bar, the last one too. A
  // missing array shows as 0.
  for (int i = 1; i <= MCDnactivedisc; ++i) {
    XpAppendf(d, "%.1f | ", MCDactivesdiscM ? MCDactivesdiscM[i] : 0.0f);
    XpAppendf(s, "%.3f | ", MCDactivesdiscS ? MCDactivesdiscS[i] : 0.0f);
  }
  // Gathers the separately named globals of the three segments into arrays counted from 0; the
  // label adds 1, so index 0 is printed as cont1.
  const int count[3] = {nMCDspecies1, nMCDspecies2, nMCDspecies3};
  const float lo[3] = {MCDsmin1, MCDsmin2, MCDsmin3};
  const float hi[3] = {MCDsmax1, MCDsmax2, MCDsmax3};
  const bool lin[3] = {MCDlinlog1, MCDlinlog2, MCDlinlog3};
  const float ff0[3] = {MCDff01, MCDff02, MCDff03};
  for (int k = 0; k < 3; ++k) {
    if (count[k] <= 0) continue;
    // A segment of 100 points from 1 to 10 on a log grid with ratio 1.2 reads "cont1 [1.00 - 10.00
    // (100  log)] ff0 = 1.200". The double blank comes from joining the two pieces.
    XpAppendf(c, "cont%d [%.2f - %.2f (%d ", k + 1, lo[k], hi[k], count[k]);
    c += lin[k] ? " lin" : " log";
    XpAppendf(c, ")] ff0 = %.3f", ff0[k]);
    // Looks at the directly following segment, so no bar is left hanging at the end of the line;
    // the first test keeps the index inside the array.
    if (k < 2 && count[k + 1] > 0) c += " | ";
  }
}

// Lines for one site between A and B. ITC data add the enthalpy and kinetic data add koff, which
// gives the four forms of the D line; S and C are then chosen independently of that.
void HetABCLines(const Conditions& c, XpResultText& t) {
  if (c.aniso)
    t.line[kRunsLine] = XpFormat("Aniso A = %.3f, Aniso B = %.3f, AnisoAB = %.3f", AnisoA, AnisoB, AnisoAB);
  // A log10(koff) of -10 or less leaves the rate out, even with kinetic data.
  const bool koff = c.kinetic && logHetkoff > -10;
  // Kd turns the logarithm into micromolar: log10(Ka) = 6 gives 1 and log10(Ka) = 5 gives 10.
  const double kd = Kd(logHetKa);
  if (c.itc && koff)
    t.line[kDLine] = XpFormat("log10(Ka) = %.3f, Kd[uM] = %.6f, dH[kcal/Mol] = %.2f, log10(koff) = %.3f",
                              logHetKa, kd, HetEnthalpyAB, logHetkoff);
  else if (c.itc)
    t.line[kDLine] = XpFormat("log10(Ka) = %.3f, Kd[uM] = %.6f, dH[kcal/Mol] = %.2f", logHetKa, kd,
                              HetEnthalpyAB);
  else if (koff)
    t.line[kDLine] = XpFormat("log10(Ka) = %.3f, Kd[uM] = %.6f, log10(koff) = %.3f", logHetKa, kd,
                              logHetkoff);
  else
    t.line[kDLine] = XpFormat("log10(Ka) = %.3f, Kd[uM] = %.6f", logHetKa, kd);
  // ITC-only mode is tested first, so here it empties the line even when velocity data are
  // present. The models with self-association or a third component order these tests differently.
  if (c.itcOnly)
    t.line[kSLine].clear();
  else if (c.sv)
    t.line[kSLine] = XpFormat("MA=%.0f, MB=%.0f, sA=%.3f, sB=%.3f, sAB=%.3f", AssocMassA, AssocMassB,
                              SHetA, SHetB, SHetAB);
  else
    t.line[kSLine] = XpFormat("MA=%.0f, MB=%.0f", AssocMassA, AssocMassB);
  // The fractions are assigned first and ks is appended to them; the other way round the ks term
  // would be lost.
  t.line[kCLine] = IncompetentAB();
  AddKs(t.line[kCLine]);
}

// One D line for each kind of global ITC analysis. The same globals serve several of them under
// different labels: pKafree is printed as the number of protons in the buffer analysis and as a
// pKa in the combined one. S and C are written in the combined analysis alone; the other branches
// leave them as they came.
void ITCLinkageLines(XpResultText& t) {
  if (bHetABCGlobalITCTemp)
    t.line[kDLine] = XpFormat("log10(Ka25) = %.3f, dH25 = %.2f kcal/Mol, dCp25 = %.2f cal/MolK",
                              logKa25, deltaH25, 1000 * HeatCapacity25);
  else if (bHetABCGlobalITCBuffer)
    t.line[kDLine] = XpFormat("log10(app) = %.3f, dH(app) = %.2f kcal/Mol, nH+ = %.2f ", logKa25,
                              deltaH25, pKafree);
  else if (bHetABCGlobalITCSalt)
    t.line[kDLine] = XpFormat("log10(Ka@%.fmM) = %.3f, nbind = %.2f", ReferenceSaltConc, logKa25,
                              nlinkedion);
  else if (bHetABCGlobalITCTempPHBuffer) {
    // The enthalpy is printed in kcal but the heat capacity in cal, hence the factor 1000: a
    // stored value of -0.35 appears as -350.00.
    t.line[kDLine] = XpFormat("log10(Ka25int) = %.3f, dH25int = %.2f kcal/Mol, dCp25int = %.2f cal/MolK",
                              logKa25, deltaH25, 1000 * HeatCapacity25);
    // The ionisation values of the free molecule go on the S line and the changes on binding go on
    // the C line, because the D line is taken by the binding values.
    t.line[kSLine] = XpFormat("pKafree = %.2f, dHpfree = %.2f kcal/Mol, dCppfree = %.2f cal/MolK",
                              pKafree, deltaHprotonationfree, 1000 * deltaCpprotonationfree);
    // These are differences, complex minus free, and are printed as stored, without adding the
    // free values of the S line.
    t.line[kCLine] = XpFormat(
        "DpKa(complex-free)= %.2f, DdHp(complex-free) = %.2f kcal/Mol, DdCpp(complex-free) = %.2f cal/MolK",
        deltapKacomplex_free, deltadeltaHHprotonationcomplex_free, deltadeltaCpprotonationcomplex_free);
  }
}

// Lines for two B sites on A. The second constant is stored as the logarithm of its ratio to the
// first, so the text gives that ratio and also the Kd computed from it.
void HetABC2SiteLines(const Conditions& c, XpResultText& t) {
  if (c.aniso)
    t.line[kRunsLine] = XpFormat("Aniso A = %.3f, Aniso B = %.3f, AnisoAB = %.3f, AnisoABB = %.3f",
                                 AnisoA, AnisoB, AnisoAB, AnisoABB);
  // Either rate above -10 is enough to show the pair. The second is itself a logarithm of a ratio
  // to the first, as its label says.
  const bool koff = c.kinetic && (logHetkoff > -10 || logHetkoff2 > -10);
  const double kd1 = Kd(logHetKa);
  // Adding logarithms multiplies the constants: 6 with a ratio of -0.6 gives 5.4, so Kd1 = 1 and
  // Kd2 = 3.981 micromolar. The cast makes the sum in double precision.
  const double kd2 = Kd(static_cast<double>(logHetKa) + logKa2Ka1ratio);
  std::string& d = t.line[kDLine];
  if (c.itc && koff)
    d = XpFormat("log10(Ka) = %.3f, Kd1[uM] = %.6f, dH[kcal/Mol] = %.2f, log10(Ka2/Ka1) = %.3f, "
                 "Kd2[uM] = %.6f, dH2[kcal/Mol] = %.2f, lg(koff1) = %.3f, lg(koff2/koff1) = %.3f",
                 logHetKa, kd1, HetEnthalpyAB, logKa2Ka1ratio, kd2, HetEnthalpyABB, logHetkoff,
                 logHetkoff2);
  else if (c.itc)
    d = XpFormat("log10(Ka) = %.3f, Kd1[uM] = %.6f, dH[kcal/Mol] = %.2f, log10(Ka2/Ka1) = %.3f, "
                 "Kd2[uM] = %.6f, dH2[kcal/Mol] = %.2f",
                 logHetKa, kd1, HetEnthalpyAB, logKa2Ka1ratio, kd2, HetEnthalpyABB);
  else if (koff)
    d = XpFormat("log10(Ka) = %.3f, Kd1[uM] = %.6f, log10(Ka2/Ka1) = %.3f, Kd2[uM] = %.6f, "
                 "lg(koff1) = %.3f, lg(koff2/koff1) = %.3f",
                 logHetKa, kd1, logKa2Ka1ratio, kd2, logHetkoff, logHetkoff2);
  else
    d = XpFormat("log10(Ka) = %.3f, Kd1[uM] = %.6f, log10(Ka2/Ka1) = %.3f, Kd2[uM] = %.6f", logHetKa,
                 kd1, logKa2Ka1ratio, kd2);
  // Mode and data kind are tested in the same order as in HetABCLines: ITC-only mode clears the
  // line, velocity data add the s-values, anything else shows the masses.
  if (c.itcOnly)
    t.line[kSLine].clear();
  else if (c.sv)
    t.line[kSLine] = XpFormat("Ma = %.0f, Mb = %.0f, sA=%.3f, sB=%.3f, sAB=%.3f, sABB=%.3f",
                              AssocMassA, AssocMassB, SHetA, SHetB, SHetAB, SHetABB);
  else
    t.line[kSLine] = XpFormat("Ma = %.0f, Mb = %.0f", AssocMassA, AssocMassB);
  t.line[kCLine] = IncompetentAB();
  AddKs(t.line[kCLine]);
}

// Lines for three B sites on A, built like those for two sites but with ratio and rate globals of
// their own for the second step. No anisotropy line is made here.
void HetABTrimerLines(const Conditions& c, XpResultText& t) {
  // The third rate has no part in this test: with the first two at -10 or below it is not shown
  // either.
  const bool koff = c.kinetic && (logHetkoff > -10 || logHetkoff2trimer > -10);
  const double kd1 = Kd(logHetKa);
  const double kd2 = Kd(static_cast<double>(logHetKa) + logKa2Ka1ratiotrimer);
  // The third ratio refers to the first constant and not to the second. With log10(Ka) = 6 and
  // ratios -0.5 and -1 the three Kd values are 1, 3.162 and 10 micromolar.
  const double kd3 = Kd(static_cast<double>(logHetKa) + logKa3Ka1ratio);
  std::string& d = t.line[kDLine];
  if (c.itc && koff)
    d = XpFormat("log10(Ka) = %.3f, Kd1[uM] = %.6f, dH[kcal/Mol] = %.2f, log10(Ka2/Ka1) = %.3f, "
                 "Kd2[uM] = %.6f, dH2[kcal/Mol] = %.2f, log10(Ka3/Ka1) = %.3f, Kd3[uM] = %.6f, "
                 "dH3[kcal/Mol] = %.2f, lg(koff1) = %.3f, lg(koff2/koff1) = %.3f, lg(koff3/koff1) = %.3f",
                 logHetKa, kd1, HetEnthalpyAB, logKa2Ka1ratiotrimer, kd2, HetEnthalpyABB,
                 logKa3Ka1ratio, kd3, HetEnthalpyABBB, logHetkoff, logHetkoff2trimer, logHetkoff3);
  else if (c.itc)
    d = XpFormat("log10(Ka) = %.3f, Kd1[uM] = %.6f, dH[kcal/Mol] = %.2f, log10(Ka2/Ka1) = %.3f, "
                 "Kd2[uM] = %.6f, dH2[kcal/Mol] = %.2f, log10(Ka3/Ka1) = %.3f, Kd3[uM] = %.6f, "
                 "dH3[kcal/Mol] = %.2f",
                 logHetKa, kd1, HetEnthalpyAB, logKa2Ka1ratiotrimer, kd2, HetEnthalpyABB,
                 logKa3Ka1ratio, kd3, HetEnthalpyABBB);
  else if (koff)
    d = XpFormat("log10(Ka) = %.3f, Kd1[uM] = %.6f, log10(Ka2/Ka1) = %.3f, Kd2[uM] = %.6f, "
                 "log10(Ka3/Ka1) = %.3f, Kd3[uM] = %.6f, lg(koff1) = %.3f, lg(koff2/koff1) = %.3f, "
                 "lg(koff3/koff1) = %.3f",
                 logHetKa, kd1, logKa2Ka1ratiotrimer, kd2, logKa3Ka1ratio, kd3, logHetkoff,
                 logHetkoff2trimer, logHetkoff3);
  else
    d = XpFormat("log10(Ka) = %.3f, Kd1[uM] = %.6f, log10(Ka2/Ka1) = %.3f, Kd2[uM] = %.6f, "
                 "log10(Ka3/Ka1) = %.3f, Kd3[uM] = %.6f",
                 logHetKa, kd1, logKa2Ka1ratiotrimer, kd2, logKa3Ka1ratio, kd3);
  if (c.itcOnly)
    t.line[kSLine].clear();
  else if (c.sv)
    t.line[kSLine] = XpFormat("Ma = %.0f, Mb = %.0f, sA=%.3f, sB=%.3f, sAB=%.3f, sABB=%.3f, sABBB=%.3f",
                              AssocMassA, AssocMassB, SHetA, SHetB, SHetAB, SHetABB, SHetABBB);
  else
    t.line[kSLine] = XpFormat("Ma = %.0f, Mb = %.0f", AssocMassA, AssocMassB);
  t.line[kCLine] = IncompetentAB();
  AddKs(t.line[kCLine]);
}

// Lines for a self-associating A that binds B. With ITC data the enthalpies take the room that the
// Kd values have otherwise, and the cooperativities stand on the S line.
void HetAABC2SiteLines(const Conditions& c, XpResultText& t) {
  std::string& d = t.line[kDLine];
  std::string& s = t.line[kSLine];
  if (c.itc) {
    // Both format strings take the same four values in the same order; velocity data merely put
    // the notice on instantaneous kinetics in front. A value added to one string has to be added
    // to the other.
    d = XpFormat(c.sv ? "INSTANTANEOUS KINETICS for SV!!  lg(KA12) = %.3f, dHAA[kcal/Mol] = %.2f, "
                        "lg(KAB) = %.3f, dHAB = %.2f"
                      : "lg(KA12) = %.3f, dHAA[kcal/Mol] = %.2f, lg(KAB) = %.3f, dHAB = %.2f",
                 logHetKaAMoDi, HetEnthalpyAA, logHetKa, HetEnthalpyAB);
    // In ITC-only mode with ITC data the S line is not touched, so it keeps what t held on entry,
    // and the two cooperativities are not shown.
    if (!c.itcOnly)
      s = XpFormat("Ma = %.0f, Mb = %.0f, coop lg(K[AA]B/KAB) = %.3f, dHAAB = %.2f, coop "
                   "lg(K[BAA]B/K[AA]B) = %.3f, dHAABB = %.2f",
                   AssocMassA, AssocMassB, logHetKaA2, HetEnthalpyAAB, logKa2Ka1ratio, HetEnthalpyAABB);
  } else {
    // Same rule as above: one argument list serves both strings, with each constant followed by
    // its Kd. A constant of 4 is shown with 100 micromolar.
    d = XpFormat(c.sv ? "INSTANTANEOUS KINETICS for SV!  lg(KA12) = %.3f (Kd(A12)[uM] = %.6f), "
                        "lg(KAB) = %.3f (Kd(AB)[uM] = %.6f)"
                      : "lg(KA12) = %.3f (Kd(A12)[uM] = %.6f), lg(KAB) = %.3f (Kd(AB)[uM] = %.6f)",
                 logHetKaAMoDi, Kd(logHetKaAMoDi), logHetKa, Kd(logHetKa));
    // ITC-only mode drops the masses here but keeps the cooperativities, unlike the simpler
    // models, where it empties the line.
    s = c.itcOnly ? XpFormat("coop lg(K[AA]B/KAB) = %.3f, coop lg(K[BAA]B/K[AA]B) = %.3f", logHetKaA2,
                             logKa2Ka1ratio)
                  : XpFormat("Ma = %.0f, Mb = %.0f, coop lg(K[AA]B/KAB) = %.3f, coop "
                             "lg(K[BAA]B/K[AA]B) = %.3f",
                             AssocMassA, AssocMassB, logHetKaA2, logKa2Ka1ratio);
  }
  // The fractions are printed even when they are 0 and fixed, unlike in IncompetentAB, so the ks
  // term that may follow has text before it.
  t.line[kCLine] =
      c.sv ? XpFormat("inc.A=%.3f, inc.B=%.3f, sA=%.3f, sB=%.3f, sAB=%.3f, sAAB=%.3f, sAABB=%.3f",
                      IncompetentFractA, IncompetentFractB, SHetA, SHetB, SHetAB, SHetAAB, SHetAABB)
           : XpFormat("inc.A=%.3f, inc.B=%.3f", IncompetentFractA, IncompetentFractB);
  AddKs(t.line[kCLine]);
}

// The D line shared by the two models with self-association of A and B.
void HetAABBDLine(const Conditions& c, XpResultText& t) {
  // With ITC data an enthalpy follows each constant; without them the Kd computed from the
  // constant stands there instead.
  if (c.itc)
    t.line[kDLine] = XpFormat("lg(KA12) = %.3f, dHAA = %.2f, lg(KB12) = %.3f, dHBB = %.2f, lg(KAB) = "
                              "%.3f, dHAB = %.2f",
                              logHetKaAMoDi, HetEnthalpyAA, logHetKaBMoDi, HetEnthalpyBB, logHetKa,
                              HetEnthalpyAB);
  else
    t.line[kDLine] = XpFormat("lg(KA12) = %.3f (Kd(A12)[uM] = %.6f), lg(KB12) = %.3f (Kd(B12) [uM] = "
                              "%.6f), lg(KAB) = %.3f (Kd(AB)[uM] = %.6f)",
                              logHetKaAMoDi, Kd(logHetKaAMoDi), logHetKaBMoDi, Kd(logHetKaBMoDi),
                              logHetKa, Kd(logHetKa));
}

// Lines for A and B that both self-associate and also form mixed complexes up to AABB. The D line
// comes from HetAABBDLine; the cooperativities of the mixed complexes go on S.
void HetAABBCC2SiteLines(const Conditions& c, XpResultText& t) {
  HetAABBDLine(c, t);
  std::string& s = t.line[kSLine];
  if (c.itc) {
    // The two strings differ in what they call the last constant. bHetAABBCC2SiteClosure says how
    // logKa2Ka1ratio is defined, relative to the product of the other constants or to the
    // preceding step; the number printed is the same global in both cases.
    const char* closure =
        "coop lg(K[AA]B/KAB) = %.3f, dHAAB = %.2f, coop lg(KA[BB]/KAB) = %.3f, dHABB = %.2f, coop "
        "lg(K[BBAA]/K[AA]*K[BB]*K[AB]*K[AB]) = %.3f, dHAABB = %.2f";
    const char* open =
        "coop lg(K[AA]B/KAB) = %.3f, dHAAB = %.2f, coop lg(KA[BB]/KAB) = %.3f, dHABB = %.2f, coop "
        "lg(K[BAA]B/K[AA]B) = %.3f, dHAABB = %.2f";
    const std::string tail =
        XpFormat(bHetAABBCC2SiteClosure ? closure : open, logHetKaA2, HetEnthalpyAAB, logHetKaB2,
                 HetEnthalpyABB, logKa2Ka1ratio, HetEnthalpyAABB);
    // The masses are put in front of the finished text, so ITC-only mode changes nothing else on
    // the line.
    s = c.itcOnly ? tail : XpFormat("Ma = %.0f, Mb = %.0f, ", AssocMassA, AssocMassB) + tail;
  } else {
    const std::string tail =
        XpFormat("coop lg(K[AA]B/KAB) = %.3f, coop lg(KA[BB]/KAB) = %.3f, coop lg(K[BAA]B/K[AA]B) = %.3f",
                 logHetKaA2, logHetKaB2, logKa2Ka1ratio);
    s = c.itcOnly ? tail : XpFormat("Ma = %.0f, Mb = %.0f, ", AssocMassA, AssocMassB) + tail;
  }
  // With velocity data the s-values of the monomers, dimers and mixed complexes follow the
  // fractions; the arguments must keep the order of the labels.
  t.line[kCLine] =
      c.sv ? XpFormat("inc.A=%.3f, inc.B=%.3f, sA=%.3f, sAA=%.3f, sB=%.3f, sBB=%.3f, sAB=%.3f, "
                      "sAAB=%.3f, sABB=%.3f, sAABB=%.3f",
                      IncompetentFractA, IncompetentFractB, SHetA, SHetAA, SHetB, SHetBB, SHetAB,
                      SHetAAB, SHetABB, SHetAABB)
           : XpFormat("inc.A=%.3f, inc.B=%.3f", IncompetentFractA, IncompetentFractB);
  AddKs(t.line[kCLine]);
}

// Lines for the model in which two AB complexes associate. The D line is shared with the previous
// model; S holds the association of the complexes.
void HetAABBCCHomoHeteroLines(const Conditions& c, XpResultText& t) {
  HetAABBDLine(c, t);
  // Empty in ITC-only mode, so that the S line can be joined in one expression whichever case
  // applies.
  const std::string ma = c.itcOnly ? std::string() : XpFormat("Ma = %.0f, Mb = %.0f, ", AssocMassA, AssocMassB);
  // Here logKa2Ka1ratio is used as a complete constant and not as a ratio, which is why Kd can be
  // applied to it directly: 5 gives 10 micromolar.
  t.line[kSLine] =
      ma + (c.itc ? XpFormat("lg(K[AB][AB]) = %.3f, dHABAB = %.2f", logKa2Ka1ratio, HetEnthalpyAABB)
                  : XpFormat("lg(K[AB][AB]) = %.3f (Kd(AB-AB)[uM] = %.6f)", logKa2Ka1ratio,
                             Kd(logKa2Ka1ratio)));
  // The mixed trimers AAB and ABB have no s-values here, unlike in the two-site model above.
  t.line[kCLine] =
      c.sv ? XpFormat("inc.A=%.3f, inc.B=%.3f, sA=%.3f, sAA=%.3f, sB=%.3f, sBB=%.3f, sAB=%.3f, sAABB=%.3f",
                      IncompetentFractA, IncompetentFractB, SHetA, SHetAA, SHetB, SHetBB, SHetAB, SHetAABB)
           : XpFormat("inc.A=%.3f, inc.B=%.3f", IncompetentFractA, IncompetentFractB);
  AddKs(t.line[kCLine]);
}

// The constant, enthalpy and s-value of the second site of B on A (the BA species), shared by
// the models with two B sites on A.
struct SecondBSite {
  // The member initialisers read the globals whenever an object is made, so the values belong to
  // that moment. The constant is stored as the logarithm of a ratio and is added: 6 and -0.3 give
  // 5.7.
  double lgKBA = static_cast<double>(logHetKa) + logHetKab2Kab;
  // The enthalpy is stored as a plain ratio and is multiplied: 0.8 times -10 gives -8.
  double dHBA = static_cast<double>(HetEnthalpyAB2AB) * HetEnthalpyAB;
  // The s-value works the same way: 5 with a ratio of 1.1 gives 5.5.
  double sBA = static_cast<double>(SHetAB) * SHetAB2AB;
};

// Lines for two distinct B sites on A. The values do not fit one fixed layout, so the fractions
// and enthalpies move between C and S depending on the data present; ks is added to whatever the C
// line ends up holding.
void HetABC2SiteIndepLines(const Conditions& c, XpResultText& t) {
  // The names are bound in the order in which SecondBSite declares its members. All three are
  // double, so reordering the members would swap the values without an error.
  const auto [lgKBA, dHBA, sBA] = SecondBSite();
  if (c.aniso)
    t.line[kRunsLine] = XpFormat("Aniso A = %.3f, Aniso B = %.3f, AnisoAB = %.3f, Aniso BA/AB = %.3f, "
                                 "AnisoBAB = %.3f",
                                 AnisoA, AnisoB, AnisoAB, AnisoBAABratio, AnisoABB);
  // Made before the branches because two of them show it; the same holds for dShort below.
  const std::string cSV = XpFormat("sA=%.3f, sB=%.3f, sAB=%.3f,sBA=%.3f,sBAB=%.3f", SHetA, SHetB,
                                   SHetAB, sBA, SHetABB);
  const std::string dShort = XpFormat("lg(KAB)=%.3f, lg(KBA)=%.3f, lg(coopB12)=%.3f", logHetKa, lgKBA,
                                      logCoopAB12);
  // With both kinds of data the enthalpies join the constants on D and the s-values take C, which
  // pushes the fractions over to the masses on S.
  if (c.itc && c.sv) {
    t.line[kDLine] = XpFormat("lg(KAB)=%.3f, dHAB=%.2f, lg(KBA)=%.3f, dHBA=%.2f, lg(coopB12)=%.3f, "
                              "ddHBAB=%.2f",
                              logHetKa, HetEnthalpyAB, lgKBA, dHBA, logCoopAB12, HetEnthalpyABB);
    t.line[kCLine] = cSV;
    t.line[kSLine] = XpFormat("Ma = %.0f, Mb = %.0f,inc.A=%.3f, inc.B=%.3f", AssocMassA, AssocMassB,
                              IncompetentFractA, IncompetentFractB);
  } else if (c.itc) {
    // With ITC but no velocity data C is free for the enthalpies, so D can stay short. ITC-only
    // mode removes the masses from S but keeps the fractions.
    t.line[kDLine] = dShort;
    t.line[kCLine] = XpFormat("dHAB=%.2f, dHBA=%.2f, ddHBAB=%.2f", HetEnthalpyAB, dHBA, HetEnthalpyABB);
    t.line[kSLine] = c.itcOnly ? XpFormat("inc.A=%.3f, inc.B=%.3f", IncompetentFractA, IncompetentFractB)
                               : XpFormat("Ma = %.0f, Mb = %.0f, inc.A=%.3f, inc.B=%.3f", AssocMassA,
                                          AssocMassB, IncompetentFractA, IncompetentFractB);
  } else {
    t.line[kDLine] = dShort;
    // Tested before ITC-only mode, so velocity data bring the masses and fractions onto S even in
    // that mode.
    if (c.sv) {
      t.line[kCLine] = cSV;
      t.line[kSLine] = XpFormat("Ma = %.0f, Mb = %.0f, inc.A=%.3f, inc.B=%.3f", AssocMassA, AssocMassB,
                                IncompetentFractA, IncompetentFractB);
    } else {
      // With neither kind of data the fractions return to C, and S has just the masses, or nothing
      // in ITC-only mode.
      t.line[kCLine] = XpFormat("inc.A=%.3f, inc.B=%.3f", IncompetentFractA, IncompetentFractB);
      t.line[kSLine] = c.itcOnly ? std::string() : XpFormat("Ma = %.0f, Mb = %.0f", AssocMassA, AssocMassB);
    }
  }
  AddKs(t.line[kCLine]);
}

// The incompetent fractions, masses and both of the three-component models.
std::string Inc3() {
  // Shows fixed zeros too, so the text is not empty and the callers can append to it with a
  // leading comma.
  return XpFormat("inc.A=%.3f, inc.B=%.3f, inc.C=%.3f", IncompetentFractA, IncompetentFractB,
                  IncompetentFractC);
}
std::string Mass3() { return XpFormat("Ma = %.0f, Mb = %.0f, Mc = %.0f", AssocMassA, AssocMassB, AssocMassC); }
// For the cases in which the C line is taken by s-values and the fractions have to share the S
// line with the masses.
std::string MassInc3() { return Mass3() + "," + Inc3(); }

// Lines for four components binding in a ring. D has the four pairwise constants, C the fractions
// and s-values, S the masses and cooperativities.
void QuadABCDLines(const Conditions& c, XpResultText& t) {
  if (c.itc)
    t.line[kDLine] = XpFormat("lg(KAB) = %.3f, dHAB[kcal/Mol] = %.2f, lg(KBC) = %.3f, dHBC = %.2f, "
                              "lg(KCD) = %.3f, dHCD[kcal/Mol] = %.2f, lg(KDA) = %.3f, dHDA = %.2f",
                              logHetKa, HetEnthalpyAB, logHetKBC, HetEnthalpyBC, logHetKCD, HetEnthalpyCD,
                              logHetKDA, HetEnthalpyDA);
  else
    t.line[kDLine] = XpFormat("lg(KAB) = %.3f, lg(KBC) = %.3f, lg(KCD) = %.3f, lg(KDA) = %.3f", logHetKa,
                              logHetKBC, logHetKCD, logHetKDA);
  t.line[kCLine] = XpFormat("inc: [A=%.3f|B=%.3f|C=%.3f|D=%.3f]", IncompetentFractA, IncompetentFractB,
                            IncompetentFractC, IncompetentFractD);
  // Appended to the fractions: s-values of the monomers first, then of the pairs, the triples and
  // the full ring, in the order of the labels.
  if (c.sv)
    XpAppendf(t.line[kCLine],
              ",sA=%.3f,sB=%.3f,sC=%.3f,sD=%.3f,sAB=%.3f,sBC=%.3f,sCD=%.3f,sDA=%.3f,sABC=%.3f,sBCD=%.3f,"
              "sCDA=%.3f,sDAB=%.3f,sABCD=%.3f",
              SHetA, SHetB, SHetC, SHetD, SHetAB, SHetBC, SHetCD, SHetDA, SHetABC, SHetBCD, SHetCDA,
              SHetDAB, SHetABCD);
  // The last cooperativity is shown as the total ring constant when it was entered as one.
  std::string& s = t.line[kSLine];
  // In ITC-only mode the S line is not assigned here and the text below is appended to what it
  // holds, so it must be empty on entry.
  if (!c.itcOnly)
    s = XpFormat("M = [%.0f|%.0f|%.0f|%.0f],", AssocMassA, AssocMassB, AssocMassC, AssocMassD);
  if (c.itc) {
    // Each cooperativity of three components is followed by its extra enthalpy; without ITC data
    // the same logarithms are printed alone.
    XpAppendf(s, "lg(coopABC)=%.3f (ddH=%.3f), lg(coopBCD)=%.3f (ddH=%.3f), lg(coopCDA)=%.3f (ddH=%.3f),"
                 "lg(coopDAB)=%.3f (ddH=%.3f), ",
              logHetABCcoop, HetEnthalpyddABC, logHetBCDcoop, HetEnthalpyddBCD, logHetCDAcoop,
              HetEnthalpyddCDA, logHetDABcoop, HetEnthalpyddDAB);
    // Both strings show the same two globals. bABCDEnergyTot decides whether they are named as
    // totals for the ring or as a last cooperativity.
    XpAppendf(s, bABCDEnergyTot ? "lg(KtotABCD)=%.3f (dHtotABCD=%.3f)" : "lg(coopABCD)=%.3f (ddH=%.3f)",
              logHetABCDcoop, HetEnthalpyddABCD);
  } else {
    XpAppendf(s, "lg(coopABC)=%.3f, lg(coopBCD)=%.3f, lg(coopCDA)=%.3f,lg(coopDAB)=%.3f, ", logHetABCcoop,
              logHetBCDcoop, logHetCDAcoop, logHetDABcoop);
    XpAppendf(s, bABCDEnergyTot ? "lg(KtotABCD)=%.3f" : "lg(coopABCD)=%.3f", logHetABCDcoop);
  }
}

// The S line of the triple complex and of the competition of B and C for A: with SV data the
// dissociation rate constants, after the masses unless in ITC-only mode.
std::string TripleKoffS(const Conditions& c, const std::string& koffs) {
  // Four cases: without velocity data the masses, or nothing in ITC-only mode; with them the
  // rates, preceded by the masses unless in ITC-only mode. The caller formats the rates
  // beforehand, and they are dropped when not needed.
  if (!c.sv) return c.itcOnly ? std::string() : Mass3();
  return c.itcOnly ? koffs : Mass3() + ", " + koffs;
}

// Lines for A binding B and C together. The constant of C for the AB complex is given relative to
// that of C for A alone, as a logarithm; the Kd values appear when there are no ITC data to show
// enthalpies for.
void HetABCTripleLines(const Conditions& c, XpResultText& t) {
  if (c.itc)
    t.line[kDLine] = XpFormat("lg(KAB) = %.3f, dHAB[kcal/Mol] = %.2f, lg(KAC) = %.3f, dHAC = %.2f, "
                              "lg(K[AB]C/KAC) = %.3f, ddHABC = %.2f",
                              logHetKa, HetEnthalpyAB, logHetKAC, HetEnthalpyAC, logHetABCcoop,
                              HetEnthalpyddABC);
  else
    t.line[kDLine] = XpFormat("lg(KAB) = %.3f (Kd(AB)[uM] = %.6f), lg(KAC) = %.3f (Kd(AC)[uM] = %.6f), "
                              "lg(K[AB]C/KAC) = %.3f",
                              logHetKa, Kd(logHetKa), logHetKAC, Kd(logHetKAC), logHetABCcoop);
  t.line[kCLine] = Inc3();
  // Inc3 is not empty, so the s-values can follow it with a comma.
  if (c.sv)
    XpAppendf(t.line[kCLine], ",sA=%.3f, sB=%.3f, sC=%.3f,sAB=%.3f, sAC=%.3f, sABC=%.3f", SHetA, SHetB,
              SHetC, SHetAB, SHetAC, SHetABC);
  // Both cooperativities of the dissociation rates carry the same label.
  t.line[kSLine] = TripleKoffS(c, XpFormat("lg(koffAB)=%.3f, lg(koffAC)=%.3f, log(koff[AB]C/koffAC)=%.3f, "
                                           "log(koff[AB]C/koffAC)=%.3f",
                                           logHetkoff, logHetkoffAC, logHetkoffABCdissoCcoop,
                                           logHetkoffABCdissoBcoop));
}

// Lines for B and C competing for A. The layout follows the triple complex, without the
// cooperativity and the s-value of ABC, since no complex of all three is listed.
void HetABCCompLines(const Conditions& c, XpResultText& t) {
  if (c.aniso)
    t.line[kRunsLine] = XpFormat("Aniso A = %.3f, Aniso B = %.3f, Aniso C = %.3f, AnisoAB = %.3f, "
                                 "AnisoAC = %.3f",
                                 AnisoA, AnisoB, AnisoC, AnisoAB, AnisoAC);
  // Enthalpies and Kd values exclude each other on this line, as in the triple complex.
  if (c.itc)
    t.line[kDLine] = XpFormat("lg(KAB) = %.3f, dHAB[kcal/Mol] = %.2f, lg(KAC) = %.3f, dHAC = %.2f", logHetKa,
                              HetEnthalpyAB, logHetKAC, HetEnthalpyAC);
  else
    t.line[kDLine] = XpFormat("lg(KAB) = %.3f (Kd(AB)[uM] = %.6f), lg(KAC) = %.3f (Kd(AC)[uM] = %.6f)",
                              logHetKa, Kd(logHetKa), logHetKAC, Kd(logHetKAC));
  t.line[kCLine] = Inc3();
  if (c.sv)
    XpAppendf(t.line[kCLine], ",sA=%.3f, sB=%.3f, sC=%.3f,sAB=%.3f, sAC=%.3f", SHetA, SHetB, SHetC, SHetAB,
              SHetAC);
  // TripleKoffS shows the two rates with velocity data and falls back to the masses or an empty
  // line otherwise.
  t.line[kSLine] = TripleKoffS(c, XpFormat("lg(koffAB)=%.3f, lg(koffAC)=%.3f", logHetkoff, logHetkoffAC));
}

// The texts of a model with two B sites and a third component, chosen by the data present:
// ITC and SV data show dFull, cSVFull and sFull; ITC data alone show dShort with the
// enthalpies in cITC; without ITC data the C line holds the s-values (cSV) or the incompetent
// fractions. withItcOnly: the model drops its masses in ITC-only mode.
struct ThirdComponentTexts {
  // The model functions fill these strings whatever the data are, and ThirdComponentLines picks
  // from them. One left unset would come out as an empty line.
  std::string dFull, dShort, cSVFull, cSV, cITC, sFull;
  // Set to false by HetABC2SiteCompMacroLines, which keeps its masses in ITC-only mode; the other
  // models leave the default.
  bool withItcOnly = true;
};

// Selects the three lines from the prepared texts. Some values have a place in just one of the
// alternatives, so a value added to a model has to be put into each text that should show it.
void ThirdComponentLines(const Conditions& c, const ThirdComponentTexts& x, XpResultText& t) {
  // From here on the mode counts only if the model agrees to drop its masses.
  const bool itcOnly = c.itcOnly && x.withItcOnly;
  if (c.itc && c.sv) {
    t.line[kDLine] = x.dFull;
    t.line[kCLine] = x.cSVFull;
    t.line[kSLine] = x.sFull;
  } else if (c.itc) {
    t.line[kDLine] = x.dShort;
    t.line[kCLine] = x.cITC;
    // C is taken by the enthalpies in this case, so the fractions go on S, with the masses in
    // front unless the mode removes them.
    t.line[kSLine] = itcOnly ? Inc3() : MassInc3();
  } else {
    t.line[kDLine] = x.dShort;
    t.line[kCLine] = c.sv ? x.cSV : Inc3();
    // With velocity data C holds the s-values and S takes masses and fractions, even in ITC-only
    // mode. Without them the fractions are already on C, so S has the masses alone or stays empty.
    t.line[kSLine] = c.sv ? MassInc3() : itcOnly ? std::string() : Mass3();
  }
}

// Lines for two B sites on A plus a site for C on A. The full set of values is too long for one
// line, so with both kinds of data it runs from D over C to S.
void HetABBCTripleLines(const Conditions& c, XpResultText& t) {
  const SecondBSite b;
  // The effect of the second B site on C is stored relative to that of the first: 0.5 and -0.2
  // give 0.3. The enthalpy and s-value of the same species use ratios that multiply instead.
  const double lgKBAC = static_cast<double>(logHetAB1Ccoop) + logHetAB2Ccoop;
  const double ddHBAC = static_cast<double>(HetEnthalphyAB2Cratio) * HetEnthalpyddABC;
  const double sBAC = static_cast<double>(SHetABC) * SHetAB2Cratio;
  ThirdComponentTexts x;
  x.dFull = XpFormat("lg(KAB)=%.3f, dHAB=%.2f, lg(KBA)=%.3f, dHBA=%.2f, lg(coopB12)=%.3f, ddHBAB=%.2f, "
                     "lg(KAC)=%.3f, dHAC=%.2f, lg(K[BA]C/KAC)=%.3f, ddH[BA]C=%.2f",
                     logHetKa, HetEnthalpyAB, b.lgKBA, b.dHBA, logCoopAB12, HetEnthalpyABB, logHetKAC,
                     HetEnthalpyAC, lgKBAC, ddHBAC);
  // Has the two constants of C that dFull leaves out; in the full layout those stand on C and S.
  x.dShort = XpFormat("lg(KAB)=%.3f, lg(KBA)=%.3f, lg(coopB12)=%.3f, lg(KAC)=%.3f, lg(K[AB]C/KAC)=%.3f, "
                      "lg(K[BA]C/KAC)=%.3f, lg(K[BAB]C/KAC)=%.3f",
                      logHetKa, b.lgKBA, logCoopAB12, logHetKAC, logHetAB1Ccoop, lgKBAC, HetBABCCoop);
  x.cSV = XpFormat("sA=%.3f, sB=%.3f, sC=%.3f,sAB=%.3f,sBA=%.3f,sBAB=%.3f,sAC=%.3f,sABC=%.3f,sBAC=%.3f,"
                   "sBABC=%.3f",
                   SHetA, SHetB, SHetC, SHetAB, b.sBA, SHetABB, SHetAC, SHetABC, sBAC, SHetBABC);
  // Extends cSV, so it has to be built after it. It carries the constant and enthalpy of C binding
  // to BAB, for which dFull has no room.
  x.cSVFull = x.cSV + XpFormat(", lg(K[BAB]C/KAC)=%.3f, ddH[BAB]C=%.2f", HetBABCCoop, HetEnthalpyBABC);
  x.cITC = XpFormat("dHAB=%.2f, dHBA=%.2f, ddHBAB=%.2f, dHAC=%.2f, ddH[AB]C=%.2f, ddH[BA]C=%.2f, "
                    "ddH[BAB]C=%.2f",
                    HetEnthalpyAB, b.dHBA, HetEnthalpyABB, HetEnthalpyAC, HetEnthalpyddABC, ddHBAC,
                    HetEnthalpyBABC);
  // Takes the remaining pair, C binding to AB, so that the three lines of the full layout together
  // show every constant.
  x.sFull = MassInc3() + XpFormat(", lg(K[AB]C/KAC)=%.3f, ddH[AB]C=%.2f", logHetAB1Ccoop, HetEnthalpyddABC);
  ThirdComponentLines(c, x, t);
}

// Lines for two B sites on A where C binds to B, so that up to two C can attach. The parameters
// are stored as a chain of ratios, and the sums and products below resolve them to values relative
// to the BC reaction.
void HetABBCCTripleLines(const Conditions& c, XpResultText& t) {
  const SecondBSite b;
  const double lgKBAC = static_cast<double>(logHetAB1Ccoop) + logHetAB2Ccoop;
  const double ddHBAC = static_cast<double>(HetEnthalphyAB2Cratio) * HetEnthalpyddABC;
  // In this model HetBABCCoop is relative to the AB complex and is added to its cooperativity;
  // HetABBCTripleLines prints the same global directly.
  const double lgKBABC = static_cast<double>(logHetAB1Ccoop) + HetBABCCoop;
  // The enthalpy follows the same chain by multiplication: a ratio of 2 on -4 gives -8.
  const double ddHBABC = static_cast<double>(HetEnthalpyBABC) * HetEnthalpyddABC;
  // One link further down the chain: 0.5, 0.2 and -0.1 give 0.6.
  const double lgKCBAB = static_cast<double>(logHetAB1Ccoop) + HetBABCCoop + HetCBABCoop;
  // The product has to contain the same links as the sum above: 0.5 * 2 * -4 = -4.
  const double ddHCBAB = static_cast<double>(HetEnthalpyCBABratio) * HetEnthalpyBABC * HetEnthalpyddABC;
  // Branches off after the BABC link and does not include HetCBABCoop, so changing that parameter
  // leaves this constant alone.
  const double lgKCBABC = static_cast<double>(logHetAB1Ccoop) + HetBABCCoop + HetCBABCCoop;
  const double ddHCBABC = static_cast<double>(HetEnthalpydCBABC) * HetEnthalpyBABC * HetEnthalpyddABC;
  const double sBAC = static_cast<double>(SHetABC) * SHetAB2Cratio;
  // CBAB is stored as a ratio to BABC: 8 with 0.9 gives 7.2. The s-value of CBABC is printed as
  // stored, without a ratio.
  const double sCBAB = static_cast<double>(SHetBABC) * RSHetCBAB;
  ThirdComponentTexts x;
  x.dFull = XpFormat("lg(KAB)=%.3f, dHAB=%.2f, lg(KBA)=%.3f, dHBA=%.2f, lg(coopB12)=%.3f, ddHBAB=%.2f, "
                     "lg(KBC)=%.3f, dHBC=%.2f, lg(K[AB]C/KBC)=%.3f, ddH[AB]C=%.2f, lg(KC[BA]/KBC)=%.3f, "
                     "ddHC[BA]=%.2f",
                     logHetKa, HetEnthalpyAB, b.lgKBA, b.dHBA, logCoopAB12, HetEnthalpyABB, logHetKBC,
                     HetEnthalpyBC, logHetAB1Ccoop, HetEnthalpyddABC, lgKBAC, ddHBAC);
  x.dShort = XpFormat("lg(KAB)=%.3f, lg(KBA)=%.3f, lg(coopB12)=%.3f, lg(KBC)=%.3f, lg(K[AB]C/KBC)=%.3f, "
                      "lg(K[BA]C/KBC)=%.3f, lg(K[BAB]C/KBC)=%.3f, lg(KC[BAB]/KBC)=%.3f,lg(KC[BABC]/KBC)=%.3f",
                      logHetKa, b.lgKBA, logCoopAB12, logHetKBC, logHetAB1Ccoop, lgKBAC, lgKBABC, lgKCBAB,
                      lgKCBABC);
  x.cSV = XpFormat("sA=%.3f, sB=%.3f, sC=%.3f,sAB=%.3f,sBA=%.3f,sBAB=%.3f,sBC=%.3f,sABC=%.3f,sBAC=%.3f,"
                   "sBABC=%.3f,sCBAB=%.3f,sCBABC=%.3f",
                   SHetA, SHetB, SHetC, SHetAB, b.sBA, SHetABB, SHetBC, SHetABC, sBAC, SHetBABC, sCBAB,
                   SHetCBABC);
  // Takes the constant and enthalpy of C on BAB, which follow the AB and BA values of dFull.
  x.cSVFull = x.cSV + XpFormat(",lg(K[BAB]C/KBC)=%.3f, ddH[BAB]C=%.2f", lgKBABC, ddHBABC);
  x.cITC = XpFormat("dHAB=%.2f, dHBA=%.2f, ddHBAB=%.2f, dHBC=%.2f, ddH[AB]C=%.2f, ddH[BA]C=%.2f, "
                    "ddH[BAB]C=%.2f, ddHC[BAB]=%.2f, ddHC[BABC]/ddH[BAB]C=%.2f",
                    HetEnthalpyAB, b.dHBA, HetEnthalpyABB, HetEnthalpyBC, HetEnthalpyddABC, ddHBAC, ddHBABC,
                    ddHCBAB, ddHCBABC);
  // Ends the full layout with the two reactions that attach C on the other side, using the
  // resolved values and not the stored ratios.
  x.sFull = MassInc3() + XpFormat(", lg(KC[BAB]/KBC)=%.3f, ddHC[BAB]=%.2f, lg(KC[BABC]/KBC)=%.3f, "
                                  "ddHC[BABC]/ddH[BAB]C=%.2f",
                                  lgKCBAB, ddHCBAB, lgKCBABC, ddHCBABC);
  ThirdComponentLines(c, x, t);
}

// The second site of the ligand C in the competition models, from the C-side parameters of
// the triple models: the BC species when A and C compete for B, the CA species when B and C
// compete for A.
struct SecondCSite {
  // logHetAB1Ccoop serves here as the logarithm of the ratio between the two C sites and is added
  // to the first constant: 6 and -0.4 give 5.6.
  double lgK = static_cast<double>(logHetKBC) + logHetAB1Ccoop;
  // HetEnthalpyddABC is a plain ratio in this use, although the triple models print it as an
  // enthalpy.
  double dH = static_cast<double>(HetEnthalpyBC) * HetEnthalpyddABC;
  // SHetABC is likewise the ratio and SHetBC the s-value of the first site: 1.1 times 4 gives 4.4.
  double s = static_cast<double>(SHetABC) * SHetBC;
};

// Lines for A and C competing for B, with two B sites on each of them. The A side uses the globals
// of the two-site model; the C side borrows those of the triple models under other labels.
void HetABC2SiteCompLines(const Conditions& c, XpResultText& t) {
  const SecondBSite b;
  // Bound in the member order of SecondCSite; in this model the second site of C is the BC
  // species.
  const auto [lgKBC, dHBC, sBC] = SecondCSite();
  if (c.aniso)
    t.line[kRunsLine] = XpFormat("Aniso A = %.3f, Aniso B = %.3f, Aniso C = %.3f, AnisoAB = %.3f, "
                                 "Aniso BA/AB = %.3f, AnisoABB = %.3f, AnisoCB = %.3f, Aniso BC/CB = %.3f, "
                                 "AnisoBCB = %.3f",
                                 AnisoA, AnisoB, AnisoC, AnisoAB, AnisoBAABratio, AnisoABB, AnisoCB,
                                 AnisoBCCBratio, AnisoBCB);
  ThirdComponentTexts x;
  // On the C side logHetAB2Ccoop is the cooperativity and HetEnthalphyAB2Cratio its enthalpy, both
  // printed as stored. Do not read them as ratios to the AB complex here.
  x.dFull = XpFormat("lg(KAB)=%.3f, dHAB=%.2f, lg(KBA)=%.3f, dHBA=%.2f, lg(coopB12 on A)=%.3f, "
                     "ddHBAB=%.2f, lg(KCB)=%.3f, dHCB=%.2f, lg(KBC)=%.3f, dHBC=%.2f, lg(coopB12 on C)=%.3f, "
                     "ddHBCB=%.2f",
                     logHetKa, HetEnthalpyAB, b.lgKBA, b.dHBA, logCoopAB12, HetEnthalpyABB, logHetKBC,
                     HetEnthalpyBC, lgKBC, dHBC, logHetAB2Ccoop, HetEnthalphyAB2Cratio);
  x.dShort = XpFormat("lg(KAB)=%.3f, lg(KBA)=%.3f, lg(coopB12 on A)=%.3f, lg(KCB)=%.3f, lg(KBC)=%.3f, "
                      "lg(coopB12 on C)=%.3f",
                      logHetKa, b.lgKBA, logCoopAB12, logHetKBC, lgKBC, logHetAB2Ccoop);
  // One text serves with and without ITC data, because dFull already holds the constants and
  // enthalpies. The last s-value, sBCB, is kept in SHetAB2Cratio.
  x.cSV = x.cSVFull = XpFormat("sA=%.3f, sB=%.3f, sC=%.3f,sAB=%.3f,sBA=%.3f,sBAB=%.3f,sCB=%.3f,sBC=%.3f,"
                               "sBCB=%.3f",
                               SHetA, SHetB, SHetC, SHetAB, b.sBA, SHetABB, SHetBC, sBC, SHetAB2Cratio);
  x.cITC = XpFormat("dHAB=%.2f, dHBA=%.2f, ddHBAB=%.2f, dHCB=%.2f, dHBC=%.2f, ddHBCB=%.2f", HetEnthalpyAB,
                    b.dHBA, HetEnthalpyABB, HetEnthalpyBC, dHBC, HetEnthalphyAB2Cratio);
  x.sFull = MassInc3();
  ThirdComponentLines(c, x, t);
}

// The same competition written with macroscopic constants: a first constant and the ratio of the
// second to it for A and for C. No second site is resolved, so neither SecondBSite nor SecondCSite
// is used.
void HetABC2SiteCompMacroLines(const Conditions& c, XpResultText& t) {
  if (c.aniso)
    t.line[kRunsLine] = XpFormat("Aniso A = %.3f, Aniso B = %.3f, Aniso C = %.3f, AnisoAB = %.3f, "
                                 "AnisoABB = %.3f, AnisoCB = %.3f, AnisoBCB = %.3f",
                                 AnisoA, AnisoB, AnisoC, AnisoAB, AnisoABB, AnisoCB, AnisoBCB);
  ThirdComponentTexts x;
  // logCoopAB12 and logHetAB2Ccoop are printed as ratios of the second step to the first, the same
  // globals that the site-by-site form labels as cooperativities.
  x.dFull = XpFormat("lg(KAB1)=%.3f, dHAB=%.2f, lg(KAB2/KAB1)=%.3f, ddHBAB=%.2f, lg(KCB1)=%.3f, dHCB=%.2f, "
                     "lg(KCB2/KCB1)=%.3f, ddHBCB=%.2f",
                     logHetKa, HetEnthalpyAB, logCoopAB12, HetEnthalpyABB, logHetKBC, HetEnthalpyBC,
                     logHetAB2Ccoop, HetEnthalphyAB2Cratio);
  x.dShort = XpFormat("lg(KAB1)=%.3f, lg(KAB2/KAB1)=%.3f, lg(KCB1)=%.3f, lg(KCB2/KCB1)=%.3f", logHetKa,
                      logCoopAB12, logHetKBC, logHetAB2Ccoop);
  x.cSV = x.cSVFull = XpFormat("sA=%.3f, sB=%.3f, sC=%.3f,sAB=%.3f,sBAB=%.3f,sCB=%.3f,sBCB=%.3f", SHetA,
                               SHetB, SHetC, SHetAB, SHetABB, SHetBC, SHetAB2Cratio);
  x.cITC = XpFormat("dHAB=%.2f, ddHBAB=%.2f, dHCB=%.2f, ddHBCB=%.2f", HetEnthalpyAB, HetEnthalpyABB,
                    HetEnthalpyBC, HetEnthalphyAB2Cratio);
  x.sFull = MassInc3();
  // Keeps the masses on S in ITC-only mode, with the fractions beside them when there are ITC
  // data.
  x.withItcOnly = false;
  ThirdComponentLines(c, x, t);
}

// Lines for B and C competing for two sites on A, including the mixed complexes with one of each.
// The C side again uses the borrowed globals, now labelled as AC species.
void HetABC2SiteComp2Lines(const Conditions& c, XpResultText& t) {
  const SecondBSite b;
  // The same derived values as in HetABC2SiteCompLines, read here as the CA species.
  const auto [lgKCA, dHCA, sCA] = SecondCSite();
  if (c.aniso)
    t.line[kRunsLine] = XpFormat("AnisoA=%.3f,AnisoB=%.3f,AnisoC=%.3f,AnisoAB=%.3f,AnisoBA/AB=%.3f,"
                                 "AnisoABB=%.3f,AnisoAC=%.3f,AnisoCA/AC=%.3f,AnisoCAC=%.3f,AnisoBAC=%.3f,"
                                 "AnisoCAB/BAC=%.3f",
                                 AnisoA, AnisoB, AnisoC, AnisoAB, AnisoBAABratio, AnisoABB, AnisoCB,
                                 AnisoBCCBratio, AnisoBCB, AnisoBAC, AnisoCABBACratio);
  ThirdComponentTexts x;
  // The eight constants fill the line, so both layouts share it and the enthalpies are spread over
  // C and S when velocity data are present too.
  x.dFull = x.dShort = XpFormat("lg(KAB)=%.3f, lg(KBA)=%.3f, lg(coopB12 on A)=%.3f, lg(KAC)=%.3f, "
                                "lg(KCA)=%.3f, lg(coopC12 on A)=%.3f, log(coopBAC)=%.3f, "
                                "log(coopCAB/coopBAC)=%.3f",
                                logHetKa, b.lgKBA, logCoopAB12, logHetKBC, lgKCA, logHetAB2Ccoop, HetBABCCoop,
                                HetCBABCoop);
  // Besides the s-values it carries the enthalpies of the C side; those of the B side and of the
  // mixed complexes are in sFull.
  x.cSVFull = XpFormat("sA=%.3f,sB=%.3f,sC=%.3f,sAB=%.3f,sBA=%.3f,sBAB=%.3f,sAC=%.3f,sCA=%.3f,sCAC=%.3f,"
                       "sBAC=%.3f,sCAB/sBAC=%.3f,dHAC=%.2f,dHCA=%.2f,ddHCAC=%.2f",
                       SHetA, SHetB, SHetC, SHetAB, b.sBA, SHetABB, SHetBC, sCA, SHetAB2Cratio, SHetBABC,
                       RSHetCBAB, HetEnthalpyBC, dHCA, HetEnthalphyAB2Cratio);
  x.cSV = XpFormat("sA=%.3f, sB=%.3f, sC=%.3f, sAB=%.3f, sBA=%.3f, sBAB=%.3f, sAC=%.3f, sCA=%.3f, "
                   "sCAC=%.3f, sBAC=%.3f, sCAB/sBAC=%.3f",
                   SHetA, SHetB, SHetC, SHetAB, b.sBA, SHetABB, SHetBC, sCA, SHetAB2Cratio, SHetBABC,
                   RSHetCBAB);
  // With ITC data alone C is free of s-values and can take the enthalpies of both sides together.
  x.cITC = XpFormat("dHAB=%.2f, dHBA=%.2f, ddHBAB=%.2f, dHAC=%.2f, dHCA=%.2f, ddHCAC=%.2f,ddHBAC=%.2f,"
                    "ddHCAB/ddHBAC=%.2f",
                    HetEnthalpyAB, b.dHBA, HetEnthalpyABB, HetEnthalpyBC, dHCA, HetEnthalphyAB2Cratio,
                    HetEnthalpyBABC, HetEnthalpyCBABratio);
  // Written out and not built from MassInc3, to give a tighter text with the remaining enthalpies
  // at its end.
  x.sFull = XpFormat("Ma=%.0f,Mb=%.0f,Mc=%.0f,inc.A=%.3f,inc.B=%.3f,inc.C=%.3f, dHAB=%.2f,dHBA=%.2f,"
                     "ddHBAB=%.2f,ddHBAC=%.2f,ddHCAB/ddHBAC=%.2f",
                     AssocMassA, AssocMassB, AssocMassC, IncompetentFractA, IncompetentFractB,
                     IncompetentFractC, HetEnthalpyAB, b.dHBA, HetEnthalpyABB, HetEnthalpyBABC,
                     HetEnthalpyCBABratio);
  ThirdComponentLines(c, x, t);
}

// A one-component D line from its six texts (B, B and ks, ks, koff, rapid, plain), each
// taking the model's values followed by the variant's own.
std::string OneComponentD(Variant v, const std::string& head, const std::string& koffTail,
                          const std::string& tail = std::string()) {
  // The position of tail depends on the variant: after the nonideality terms, but before the koff
  // text or the rapid equilibrium note. koffTail is used in the Koff case alone, so callers can
  // pass it without testing.
  switch (v) {
    case Variant::B: return head + XpFormat(", B [ml/g] = %.2f", EqSecondVirialB) + tail;
    case Variant::BKs:
      return head + XpFormat(", B [ml/g] = %.2f, log10(ks) = %.3f", EqSecondVirialB, logkcdepsmgml) + tail;
    case Variant::Ks: return head + XpFormat(", log10(ks) = %.3f", logkcdepsmgml) + tail;
    case Variant::Koff: return head + tail + koffTail;
    case Variant::Rapid: return head + tail + " (rapid eq.)";
    case Variant::Plain: return head + tail;
  }
  return head;
}

// The first model flag found set decides the text, so the order of the tests matters if more than
// one is set. In the branches using OneComponentVariant, the head shows the constants and
// OneComponentD adds what the conditions call for.
void OneComponentLines(const Conditions& c, XpResultText& t) {
  std::string& d = t.line[kDLine];
  std::string& s = t.line[kSLine];
  // Set before the branches for the models in common; the single species branch clears it again.
  t.line[kCLine] = OneComponentC(bConfChangeKin);
  if (bHomoNAssoc) {
    // A rate of -1 or above counts as rapid equilibrium and is not printed.
    const Variant v = OneComponentVariant(c, logHetkoff < -1);
    d = OneComponentD(v, XpFormat("log10(Ka) = %.3f", HomoAssocKa),
                      XpFormat(", log10(koff) = %.3f", logHetkoff));
    // Does not use OneComponentS, because the association number n has to stay visible even in
    // ITC-only mode.
    if (c.sv)
      s = XpFormat("M(1) = %.0f, s(1) = %.2f, n = %.1f, s(n) = %.2f", AssocMassA, SedCoeffMo,
                   static_cast<double>(ihomoassocn), SedCoeffDi);
    else if (c.itcOnly)
      s = XpFormat("n = %.1f", static_cast<double>(ihomoassocn));
    else
      s = XpFormat("M(1) = %.0f, n = %.1f", AssocMassA, static_cast<double>(ihomoassocn));
  } else if (bIASingleSpec) {
    // A single species has no association constant to show, so D is emptied, and so is C.
    d.clear();
    s = c.sv ? XpFormat("M(1) = %.0f, s(1) = %.2f", AssocMassA, SedCoeffMo)
             : XpFormat("M(1) = %.0f", AssocMassA);
    t.line[kCLine].clear();
  } else if (bConfChangeKin) {
    // The constant is shown only with kinetic data, and nonideality is not looked at: at
    // log10(kchange) = -3 the rate is printed, at 0 the text says rapid equilibrium.
    if (c.kinetic)
      d = logHetkoff < -1 ? XpFormat("log10(Keq(A/A*)) = %.3f, log10(kchange) = %.3f", logKaMoDi, logHetkoff)
                          : XpFormat("log10(Keq(A/A*)) = %.3f (rapid eq.)", logKaMoDi);
    else
      d.clear();
    s = c.sv ? XpFormat("M(1) = %.0f, s(A) = %.2f, s(A*) = %.2f", AssocMassA, SedCoeffMo, SedCoeffDi)
             : XpFormat("M(1) = %.0f", AssocMassA);
  } else if (bMonoDimer || bMonoTrimer) {
    // Dimer and trimer share their globals, so SedCoeffDi is printed as s(3) for the trimer. If
    // both flags are set the dimer labels are used.
    const Variant v = OneComponentVariant(c, logHetkoff < -1);
    d = OneComponentD(v, XpFormat(bMonoDimer ? "log10(Ka12) = %.3f" : "log10(Ka13) = %.3f", logKaMoDi),
                      XpFormat(", log10(koff) = %.3f", logHetkoff));
    s = OneComponentS(c, XpFormat(bMonoDimer ? "M(1) = %.0f, s(1) = %.2f, s(2) = %.2f"
                                             : "M(1) = %.0f, s(1) = %.2f, s(3) = %.2f",
                                  AssocMassA, SedCoeffMo, SedCoeffDi));
  } else if (bMonoDimerTetramer) {
    // Tells how the second constant was entered: as the step from dimer to tetramer, or as the
    // overall constant from monomer to tetramer.
    const bool step = Vary148SecondStepDiff;
    const double kd12 = Kd(logKaMoTe148);
    // The overall constant is Ka12 squared times Ka24, so the step follows by subtracting twice
    // the first logarithm: 14 and 5 give 14 - 10 = 4, hence Kd12 = 10 and Kd24 = 100 micromolar.
    const double kd24 = step ? Kd(logKaMoOct148)
                             : Kd(static_cast<double>(logKaMoOct148) - 2.0 * logKaMoTe148);
    // One rate below -1 is enough to show both, the second as a ratio to the first.
    const Variant v = OneComponentVariant(c, logHetkoff < -1 || logHetkoff2 < -1);
    const std::string head = XpFormat(step ? "log10(Ka12) = %.3f, log10(Ka24) = %.3f"
                                           : "log10(Ka12) = %.3f, log10(Ka14) = %.3f",
                                      logKaMoTe148, logKaMoOct148);
    // The step form's B-and-ks text has no blank before "uM" at its end.
    const bool tight = step && v == Variant::BKs;
    const std::string kd = XpFormat(tight ? ", Kd12 = %.6f uM, Kd24 = %.6fuM"
                                          : ", Kd12 = %.6f uM, Kd24 = %.6f uM",
                                    kd12, kd24);
    // The Kd text is passed as tail, so it follows the nonideality terms but stands before the
    // rates.
    d = OneComponentD(v, head,
                      XpFormat(", log10(koff2) = %.3f, log10(koff4/koff2) = %.3f", logHetkoff, logHetkoff2),
                      kd);
    // The globals are shared with the other two-step models: here SedCoeffTe148 is the s-value of
    // the dimer and SedCoeffOct148 that of the tetramer.
    s = OneComponentS(c, XpFormat("M(1) = %.0f, s(1) = %.2f, s(2) = %.2f, s(4) = %.2f", AssocMassA,
                                  SedCoeffMo148, SedCoeffTe148, SedCoeffOct148));
  } else if (bMonoMmerNmer) {
    // The same pair of rates and constants as in the monomer-dimer-tetramer model, here for the
    // sizes m and n, which are printed along with them. No Kd values are given.
    const Variant v = OneComponentVariant(c, logHetkoff < -1 || logHetkoff2 < -1);
    const std::string head =
        XpFormat(Vary148SecondStepDiff ? "m = %.1f, log10(Ka1m) = %.3f, n = %.1f, log10(Kamn) = %.3f"
                                       : "m = %.1f, log10(Ka1m) = %.3f, n = %.1f, log10(Ka1n) = %.3f",
                 MoMNassocM, logKaMoTe148, MoMNassocN, logKaMoOct148);
    d = OneComponentD(v, head,
                      XpFormat(", log10(koffM) = %.3f, log10(koffN/koffM) = %.3f", logHetkoff, logHetkoff2));
    s = OneComponentS(c, XpFormat("M(1) = %.0f, s(1) = %.2f, s(m) = %.2f, s(n) = %.2f", AssocMassA,
                                  SedCoeffMo148, SedCoeffTe148, SedCoeffOct148));
  } else if (b2StepIsodesmic) {
    // Receives D and S by reference and fills them itself; the C line set at the top remains.
    IsodesMakeKdandMDisplayInfo(d, s);
  } else if (bMonoTetraOctamer) {
    // Same scheme again with 4 and 8 as the sizes, where the flag switches the label of the second
    // constant between step and overall form.
    const Variant v = OneComponentVariant(c, logHetkoff < -1 || logHetkoff2 < -1);
    const std::string head = XpFormat(Vary148SecondStepDiff ? "log10(Ka14) = %.3f, log10(Ka48) = %.3f"
                                                            : "log10(Ka14) = %.3f, log10(Ka18) = %.3f",
                                      logKaMoTe148, logKaMoOct148);
    d = OneComponentD(v, head,
                      XpFormat(", log10(koff4) = %.3f, log10(koff8/koff4) = %.3f", logHetkoff, logHetkoff2));
    s = OneComponentS(c, XpFormat("M(1) = %.0f, s(1) = %.2f, s(4) = %.2f, s(8) = %.2f", AssocMassA,
                                  SedCoeffMo148, SedCoeffTe148, SedCoeffOct148));
  }
}

void NonInteractingLines(const CExperiment& e, XpResultText& t) {
  // The continuous c(s) and the two-dimensional distributions fit no species: their result is
  // the distribution, and the species table holds only their settings, which are no results.
  // Their lines state the frictional ratio fitted and the regularisation the solve applied.
  if (bContinuousSDistribution || b2dDistSFFAnalysis || b2dDistSRAnalysis || b2dDistMFFAnalysis) {
    // Returns before the species table is read. D takes the frictional ratio and S the
    // regularisation note; C is left as it came.
    t.line[kDLine] = GlobalDistributionRatio();
    t.line[kSLine] = GlobalDistRegularizationNote();
    return;
  }
  std::string& d = t.line[kDLine];
  std::string& s = t.line[kSLine];
  std::string& c = t.line[kCLine];
  // pfDiffCoeff holds either masses or diffusion coefficients depending on bFitMandS, so this
  // heading is what tells the reader which one the numbers below are.
  d = bFitMandS ? "M = " : "D*10e7 = ";
  if (bVelBoundSlope) d = bFitMandS ? "Mapp = " : "Dapp*10e7 = ";
  if (!bNonInteract) return;
  // A missing table counts as no species, which leaves the headings without values.
  auto exists = [](int i) { return piComponentExist && piComponentExist[i]; };
  s = "s = ";
  // Four species slots counted from 1. Unused ones are skipped without a gap, so the position in
  // the text is not the slot number.
  for (int i = 1; i <= 4; ++i) {
    if (!exists(i)) continue;
    XpAppendf(d, "%.3f | ", pfDiffCoeff ? pfDiffCoeff[i] : 0.0f);
    XpAppendf(s, "%.3f | ", pfSed ? pfSed[i] : 0.0f);
  }
  const float* loc = e.pLocalConcentrations;
  // With mass balance the first local concentration is the total, so it is printed as ctot in
  // place of species 1 and the loop starts at 2 with the shared concentrations.
  if (bSpeciesMassBalance) {
    c = XpFormat("ctot = %.3f |", loc ? loc[1] : 0.0f);
    for (int i = 2; i <= 4; ++i)
      if (exists(i)) XpAppendf(c, "%.3f | ", pfConcentration ? pfConcentration[i] : 0.0f);
  } else {
    c = "c = ";
    for (int i = 1; i <= 4; ++i) {
      if (!exists(i)) continue;
      // Species analysis has concentrations of its own for each experiment; otherwise the shared
      // table applies.
      if (bSpeciesAnalysis) XpAppendf(c, "%.3f | ", loc ? loc[i] : 0.0f);
      else XpAppendf(c, "%.3f | ", pfConcentration ? pfConcentration[i] : 0.0f);
    }
  }
}

}  // namespace

// Entry point: takes the conditions once and hands over to the first model whose flag is set, so
// the order of the tests settles overlaps. Several builders append to lines or leave some
// untouched, so t should arrive with empty model lines. The experiment itself matters for the
// distributions, nonideal sedimentation and the non-interacting species; the other texts come from
// globals.
void XpMakeModelLines(const CExperiment& e, XpResultText& t) {
  const Conditions c = Now();
  if (bMixContiDisc || bGlobMixContiDisc || bMultiWLContiDisc || bFloMultiContiDisc)
    DistributionLines(e, t);
  else if (bHetABC) HetABCLines(c, t);
  else if (bHetABCGlobalITCSalt || bHetABCGlobalITCTemp || bHetABCGlobalITCTempPHBuffer ||
           bHetABCGlobalITCBuffer)
    ITCLinkageLines(t);
  else if (bHetABC2Site) HetABC2SiteLines(c, t);
  else if (bHetABTrimer) HetABTrimerLines(c, t);
  else if (bHetAABC2Site) HetAABC2SiteLines(c, t);
  else if (bHetAABBCC2Site) HetAABBCC2SiteLines(c, t);
  else if (bHetAABBCCHomoHetero) HetAABBCCHomoHeteroLines(c, t);
  else if (bQuadABCD) QuadABCDLines(c, t);
  else if (bHetABCTriple) HetABCTripleLines(c, t);
  else if (bHetABC_comp) HetABCCompLines(c, t);
  else if (bHetABBCTriple) HetABBCTripleLines(c, t);
  else if (bHetABC2Site_indep) HetABC2SiteIndepLines(c, t);
  else if (bHetABBCCTriple) HetABBCCTripleLines(c, t);
  else if (bHetABC2Site_comp) HetABC2SiteCompLines(c, t);
  else if (bHetABC2Site_compMACRO) HetABC2SiteCompMacroLines(c, t);
  else if (bHetABC2Site_comp2) HetABC2SiteComp2Lines(c, t);
  else if (bHomoNAssoc || bIASingleSpec || bConfChangeKin || bMonoDimer || bMonoTrimer ||
           bMonoDimerTetramer || bMonoMmerNmer || b2StepIsodesmic || bMonoTetraOctamer)
    OneComponentLines(c, t);
  else if (bNonIdealSedimentation) {
    t.line[kSLine] = XpFormat("s0 = %.3f, log10ks = %.3f", kcdepSedcoeff, kcdeps);
    t.line[kDLine] = XpFormat("D0 = %.3f, log10kd = %.3f", kcdepDiffcoeff, kcdepd);
    // The local concentration belongs to the experiment shown, unlike the two lines above, and
    // appears as 0 while the array is missing.
    t.line[kCLine] = XpFormat("local c0 = %.3f", e.pLocalConcentrations ? e.pLocalConcentrations[1] : 0.0f);
  } else {
    NonInteractingLines(e, t);
  }
}
