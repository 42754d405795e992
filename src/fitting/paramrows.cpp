// The rows of the parameter vector: condition, value, label, unpack clamp, random-start rule
// and derivative step of every floated parameter, in the order all walkers take them. Groups:
// A continuous-distribution boundaries, B hybrid distributions, multi-signal extinctions and
// fluorophores, C kinetics, solvent and non-participating species,
// then one branch (D species and distribution modes, E concentration-dependent sedimentation,
// or F, G, H the interacting models: anisotropies and spectral changes, model constants,
// fractions and local parameters), then I the ITC concentration corrections and J the
// four-component model.
#include "fitting/paramrows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <vector>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/paramvector.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"

namespace pv {
namespace {

// Builds a row or block test as a lambda that captures nothing; it reads the mode flags when it is
// called, not when the table is built, so a flag changed between two walks takes effect in the
// next one. The cast to void keeps tests that ignore the context free of unused-parameter
// warnings. A comma in the expression outside parentheses would split the macro argument.
#define COND(expr) [](const Ctx& c) -> bool { (void)c; return (expr); }
// Expands to two initializers, the getter and the setter, and so fills two neighbouring fields of
// a row. Both name the same variable, which keeps the value read and the value written back in one
// place.
#define GF(var) \
  [](const Ctx&) -> float { return static_cast<float>(var); }, \
  [](const Ctx&, float v) { var = v; }
// The same pair for variables held in double precision. The parameter vector carries floats, so a
// double that goes through get and set comes back rounded: 0.73 returns as about 0.73000002.
#define GD(var) \
  [](const Ctx&) -> float { return static_cast<float>(var); }, \
  [](const Ctx&, float v) { var = static_cast<double>(v); }
// The text is pasted behind c.e->, so it may be a member, an array element or an index that uses
// c.j, as C13 does. It dereferences c.e without a test, so it belongs in rows whose block loops
// over experiments.
#define XF(expr) \
  [](const Ctx& c) -> float { return static_cast<float>(c.e->expr); }, \
  [](const Ctx& c, float v) { c.e->expr = v; }
// The text goes through "%s", so a percent sign in a label is printed and not taken as a format.
// The buffer must hold PARNAMEMAX characters; snprintf cuts a longer label and still ends it with
// a zero.
#define LBL(text) [](const Ctx&, char* o) { std::snprintf(o, PARNAMEMAX, "%s", text); }
// Here the text is itself the format and must contain exactly one %d, which receives the
// experiment's slot c.xp.
#define LBLXP(fmt) [](const Ctx& c, char* o) { std::snprintf(o, PARNAMEMAX, fmt, c.xp); }
// As LBLXP, but the one %d receives the index c.j, so it suits rows that are repeated over an
// index or a count.
#define LBLJ(fmt) [](const Ctx& c, char* o) { std::snprintf(o, PARNAMEMAX, fmt, c.j); }

// Physical domains of the rows that need one beyond their clamp (see Row::domain).
constexpr PhysDomain kPositive = PhysDomain::Positive;
// These constants stand near the end of a row, after the count and scale functions; that is why
// rows that need a domain but neither function write nullptr twice before it.
constexpr PhysDomain kNonNegative = PhysDomain::NonNegative;
constexpr PhysDomain kFraction = PhysDomain::Fraction;
// The quantities a run takes within limits (see PhysRange::hiCap): f/f0, s, M and D.
constexpr PhysDomain kFrictionRatio = PhysDomain::SpeciesFrictionRatio;
constexpr PhysDomain kSedimentation = PhysDomain::SedimentationCoefficient;
constexpr PhysDomain kMolarMass = PhysDomain::MolarMass;
constexpr PhysDomain kDiffusion = PhysDomain::DiffusionCoefficient;

// Random-start rules of the tables.
constexpr RandomRule Lim(float a, bool lo = false, float lov = 0, bool up = false, float upv = 0) {
  // Each limit has its own switch, because 0 is a valid limit and cannot also mean "none".
  // Lim(0.01f, true, -8, true, -1) limits both sides, Lim(0.01f, true, 0.5f) the lower side, and
  // Lim(0.01f) neither.
  return RandomRule{Rnd::Lim, a, 0.0f, 1.0f, lo, lov, up, upv};
}
// A lower limit of 0 and no upper one. This limits the random start; the clamp and the domain of
// the row are set separately.
constexpr RandomRule LimLo0(float a = 0.01f) { return Lim(a, true, 0.0f); }
// Sets the kind and its first number and leaves the other members at their defaults, so no limit
// is passed along.
constexpr RandomRule Zero(float a) { return RandomRule{Rnd::Zero, a}; }
// For kinds that take no number from the table, such as those of concentrations and extinction
// coefficients.
constexpr RandomRule Kind(Rnd k) { return RandomRule{k}; }
// Passes 0, 0.1 and 0.1 after the kind. Groups A and D use it for meniscus and bottom, whereas
// groups E and H name Rnd::Men and Rnd::Bot through Kind and pass no numbers.
constexpr RandomRule LimMenBot(Rnd k) { return RandomRule{k, 0.0f, 0.1f, 0.1f}; }

// ---- classification of the state ----

bool HetAssoc() {
  // The four bHetABCGlobalITC flags are not tested here but in ITCLinkage. With one of those alone
  // set, G39, log10(KAB), is left out and G40, log10(KAB@25C), can be taken in its place.
  return bQuadABCD || bHetABC || bHetABTrimer || bHetABCTriple || bHetABBCTriple || bHetABBCCTriple ||
         bHetABC_comp || bHetABC2Site_comp || bHetABC2Site_compMACRO || bHetABC2Site_comp2 ||
         bHetABC2Site_indep || bHetABC2Site || bHetAABC2Site || bHetAABBCC2Site || bHetAABBCCHomoHetero;
}
bool TwoPlus() {
  // TwoPlus, ThreePlus and Four are nested: a four-component system satisfies all three, a
  // three-component system the first two. A row for component B can therefore ask for TwoPlus and
  // still appear in the larger systems.
  return IsTwoComponentInteractingSystem() || IsThreeComponentInteractingSystem() ||
         IsQuadComponentInteractingSystem();
}
bool ThreePlus() { return IsThreeComponentInteractingSystem() || IsQuadComponentInteractingSystem(); }
bool Four() { return IsQuadComponentInteractingSystem(); }
bool ITCLinkage() {
  return bHetABCGlobalITCSalt || bHetABCGlobalITCTemp || bHetABCGlobalITCTempPHBuffer || bHetABCGlobalITCBuffer;
}
// The three models share the variables ending in 148. The rows that use them choose their labels
// by model, because the same variable describes another oligomer in each.
bool SelfAssoc148() { return bMonoDimerTetramer || bMonoMmerNmer || bMonoTetraOctamer; }
// Gates the anisotropies of A, B and AB in group F. The triple and quad models are not in it, so
// they get none of these rows.
bool Aniso2Site() {
  return bHetABC || bHetABC2Site || bHetABC_comp || bHetABC2Site_comp || bHetABC2Site_compMACRO ||
         bHetABC2Site_comp2 || bHetABC2Site_indep;
}
bool SpecChangeModel() {
  return bHetABC || bHetABC_comp || bHetABC2Site_comp || bHetABC2Site_compMACRO || bHetABC2Site_comp2 ||
         bHetABC2Site_indep || bHetABC2Site || bHetABTrimer;
}
// B, C groups of the three-component models that share rows G53 to G60.
bool TripleABBC5() { return bHetABBCTriple || bHetABC2Site_comp || bHetABC2Site_comp2 || bHetABC2Site_indep || bHetABBCCTriple; }
// Differs from TripleABBC5 in one model each way: this set has bHetABC2Site_compMACRO, the other
// has bHetABC2Site_indep. Swapping the two in a row would add a parameter to one model and drop it
// from the other.
bool TripleABBC5M() { return bHetABBCTriple || bHetABC2Site_comp || bHetABC2Site_compMACRO || bHetABC2Site_comp2 || bHetABBCCTriple; }

// The experiment types for which a meniscus or bottom can be floated through OwnsMenBot. Other
// types are passed over even when their vary flags are set.
bool MeniscusType(const CExperiment* e) {
  EXPERIMENTTYPE t = e->ExperimentType;
  return t == SEDVELOCITY || t == ELECTROPHORESIS || t == SEDEQUILIBRIUM || t == MULTISEDEQ;
}
// Adds DLS, which has concentrations to float but is not among the types with a meniscus or
// bottom.
bool ConcType(const CExperiment* e) { return MeniscusType(e) || e->ExperimentType == DLS; }
// Experiments that share a value are linked: the array names, for each slot, the experiment that
// owns the value. With entries 1, 1, 3 and experiment numbers equal to the slots, experiments 1
// and 3 get a row and 2 does not, so a shared value enters the vector once. Without a link array
// nobody owns anything and no row is made.
bool Owns(const int* link, const Ctx& c) { return link && link[c.xp] == c.e->iExperimentNumber; }
// Ownership and type are both required. Meniscus and bottom share one link array, so two linked
// experiments share both.
bool OwnsMenBot(const Ctx& c) { return Owns(iLINKMENBOTS, c) && MeniscusType(c.e); }
// Spectral changes are linked entry by entry, so an experiment may own entry 1 and borrow entry 2.
// Both the outer array and the experiment's own array may be null, which counts as not owned.
bool OwnsSpecChange(const Ctx& c, int k) {
  return ppiLINKSPECCHANGES && ppiLINKSPECCHANGES[c.xp] && ppiLINKSPECCHANGES[c.xp][k] == c.e->iExperimentNumber;
}
// Types for which the extinction coefficient rows H21 to H23 are left out.
bool NoExtinction(const CExperiment* e) {
  return e->ExperimentType == DLS || e->ExperimentType == SPRSOLCOMP || e->ExperimentType == ITC;
}
// Blocks that loop over experiments fill their filter field throughout; this one is for those
// whose rows make the whole decision.
bool TakesAll(const Ctx&) { return true; }

}  // namespace

// Decides where a component's concentration lives: per scan file in ppMultiLocalConcentrations, or
// once in pLocalConcentrations under mass conservation or for velocity data. The count, getter,
// setter and label of the concentration rows all ask this function and must go on doing so, or a
// value would be read from one array and written to the other.
bool ConcPerFile(const Ctx& c) { return !bSedEqMassConservation && c.e->ExperimentType != SEDVELOCITY; }

namespace {

// An equilibrium experiment with 3 files gives 3 entries without mass conservation and 1 with it.
// A velocity experiment gives 1 however many scans it has.
int ConcCount(const Ctx& c) { return ConcPerFile(c) ? c.e->NFILES : 1; }
// The non-participating concentration: one entry, one per scan file, or none by type.
bool NonPartiPerFile(const Ctx& c) {
  // Narrower than ConcPerFile: a DLS or ITC experiment has concentrations per file there but is
  // not listed here.
  EXPERIMENTTYPE t = c.e->ExperimentType;
  return !(bSedEqMassConservation || t == SEDVELOCITY) &&
         (t == SEDEQUILIBRIUM || t == MULTISEDEQ || t == ISOTHERM || t == SURFBIND);
}
// The three outcomes are one entry under mass conservation or for velocity data, NFILES entries
// for the types listed above, and 0 for the rest, which removes the row from that experiment
// altogether.
int NonPartiCount(const Ctx& c) {
  if (bSedEqMassConservation || c.e->ExperimentType == SEDVELOCITY) return 1;
  return NonPartiPerFile(c) ? c.e->NFILES : 0;
}

// ---- own scales of entries that may start at 0 ----

// The largest absolute value of the experiment's data (a) or abscissa (r), 0 without data.
float Largest(const CExperiment* e, bool abscissa) {
  // Starting at 0 makes "no data" and "all zero" return the same value, which callers must accept
  // as "no scale".
  float m = 0.0f;
  float** d = abscissa ? e->ppRData : e->ppAData;
  // Files and points are counted from 1, and the abscissa and the data share the point counts in
  // NDAT. A missing array therefore ends the search with 0 before anything is indexed.
  if (!d || !e->NDAT) return 0.0f;
  for (int f = 1; f <= e->NFILES; f++) {
    // One file without data does not stop the others from being used.
    if (!d[f]) continue;
    for (int i = 1; i <= e->NDAT[f]; i++)
      if (std::isfinite(d[f][i])) m = std::max(m, std::fabs(d[f][i]));
  }
  return m;
}
// A fiftieth of the largest heat: the ITC baseline, a constant added to every heat.
float ITCBaselineScale(const Ctx& c) { return 0.02f * Largest(c.e, false); }
// The slope adds 1000 × slope × abscissa to each heat: the same heat at the largest abscissa.
float ITCSlopeScale(const Ctx& c) {
  // A zero or missing abscissa would make the division below undefined, so it is tested first.
  const float x = Largest(c.e, true);
  // With a largest heat of 50 and a largest abscissa of 2, the baseline scale is 0.02 × 50 = 1 and
  // the slope scale is 1 / (1000 × 2) = 0.0005. Put back into the heat, 1000 × 0.0005 × 2 gives 1
  // again, so both parameters are scaled to the same effect.
  return x > 0.0f ? 0.02f * Largest(c.e, false) / (1000.0f * x) : 0.0f;
}
// ---- spans of quantities whose bounds and value say nothing of their range ----

// The span of the experiment's data (largest minus least), 0 without data.
float DataSpan(const CExperiment* e) {
  float lo = 0.0f, hi = 0.0f;
  // Marks whether a finite value has been seen. Without it the starting zeros would count as data:
  // values from 5 to 8 would give a span of 8 instead of 3.
  bool any = false;
  if (!e->ppAData || !e->NDAT) return 0.0f;
  for (int f = 1; f <= e->NFILES; f++) {
    if (!e->ppAData[f]) continue;
    for (int i = 1; i <= e->NDAT[f]; i++) {
      const float y = e->ppAData[f][i];
      // One infinite value would make the span infinite, and a NaN as the first value would stay
      // in both extremes, so neither takes part.
      if (!std::isfinite(y)) continue;
      // The first finite value sets both extremes; later ones can only widen them.
      lo = any ? std::min(lo, y) : y;
      hi = any ? std::max(hi, y) : y;
      any = true;
    }
  }
  // With no finite value both are still 0, and with a single value or constant data they are
  // equal; the span is 0 in each case.
  return hi - lo;
}
// The ITC baseline, a constant added to every heat, across the span of the heats.
float ITCBaselineSpan(const Ctx& c) { return DataSpan(c.e); }
// The slope adds 1000 × slope × abscissa: the same span at the largest abscissa.
float ITCSlopeSpan(const Ctx& c) {
  const float x = Largest(c.e, true);
  // Heats from -40 to 10 span 50. At a largest abscissa of 2 the slope span is 50 / 2000 = 0.025.
  // A largest abscissa of 0 gives 0.
  return x > 0.0f ? DataSpan(c.e) / (1000.0f * x) : 0.0f;
}
// The second virial coefficient B·M in ml/g: about 3 for the excluded volume of a compact
// protein, tens for charged or elongated molecules at low ionic strength, negative where they
// attract; a span of 100 ml/g holds what solutions of macromolecules show.
float VirialSpan(const Ctx&) { return 100.0f; }

// A signal increment of a complex: a tenth of the largest extinction coefficient of the
// model's components in the experiment (the increments are in their units).
float SpectralChangeScale(const Ctx& c) {
  // Magnitudes are compared, so a negative coefficient counts by its size. With 50000 for A and
  // 12000 for B the result is 5000; if the coefficients are all 0, so is the scale.
  float m = std::max(std::fabs(c.e->xExtinctionCoeffA), std::fabs(c.e->xExtinctionCoeffB));
  // The coefficient of C is looked at only when the model has a third component; otherwise
  // whatever it holds would influence the scale of a two-component fit.
  if (ThreePlus()) m = std::max(m, std::fabs(c.e->xExtinctionCoeffC));
  return 0.1f * m;
}

// ---- rows ----

const Row kGroupA[] = {
    {"A1", COND(c.e->blocalVaryMeniscus), XF(Meniscus), LBLXP("meniscus (xp%d)"), Clamp::Meniscus,
     Scale::None, 1, LimMenBot(Rnd::LimMen), 10},
    {"A2", COND(c.e->blocalVaryBottom), XF(Bottom), LBLXP("bottom (xp%d)"), Clamp::Bottom, Scale::None, 1,
     LimMenBot(Rnd::LimBot), 100},
};

// Group B: hybrid distributions, multi-signal extinctions and the fluorophore set.

bool HybridModes() { return bMixContiDisc || bGlobMixContiDisc || bMultiWLContiDisc || bFloMultiContiDisc; }
// The signal factors need at least one species in one of the three segments; with all three counts
// at 0 no factor is floated.
bool GlobalSignalFactors() { return bGlobMixContiDisc && nMCDspecies1 + nMCDspecies2 + nMCDspecies3 > 0; }
// The experiment in the lowest-numbered active slot carries the reference signal.
bool NotFirstActive(const Ctx& c) {
  // Empty and inactive slots are passed over. If slot 1 is inactive and 2 and 3 are active, the
  // answer is false for 2 and true for 3: experiment 2 is the reference and experiment 3 gets a
  // factor. Switching slot 1 on makes it the reference and gives 2 a factor as well.
  for (int i = 1; i < c.xp; i++)
    if (ppAllExperiments[i] && ppAllExperiments[i]->bIsActive) return true;
  return false;
}

// The row itself has no test; the block decides through GlobalSignalFactors and NotFirstActive.
const Row kGroupB1[] = {
    {"B1", COND(true), XF(xConcentrationFactor), LBLXP("signal factor xp%d"), Clamp::None, Scale::None, 1,
     Lim(0.01f)},
};

// The index c.j comes from the block's loop up to MAXMIXCONTIDISC, so the tables hold one mass row
// and one s row for all species. Both flags are compared with 1, so another nonzero value does not
// float the parameter.
const Row kGroupB23[] = {
    {"B2", COND(MCDSpecExistArray[c.j] == 1 && MCDfitM[c.j] == 1),
     [](const Ctx& c) -> float { return MCDglobM[c.j]; }, [](const Ctx& c, float v) { MCDglobM[c.j] = v; },
     LBLJ("MCDglobM%d"), Clamp::None, Scale::None, 1, Lim(0.01f), 100, nullptr, nullptr, kMolarMass},
    {"B3", COND(MCDSpecExistArray[c.j] == 1 && MCDfitS[c.j] == 1),
     [](const Ctx& c) -> float { return MCDglobS[c.j]; }, [](const Ctx& c, float v) { MCDglobS[c.j] = v; },
     LBLJ("MCDglobS%d"), Clamp::None, Scale::None, 1, Lim(0.01f), 5, nullptr, nullptr, kSedimentation},
};

// The frictional ratio of every c(s) species, floated as the hybrid model's segments float theirs.
const Row kGroupA2[] = {
    {"A2", COND(iFitPriorFrictionalRatio != 0), GF(PriorFrictionalRatio), LBL("frictional ratio"),
     Clamp::None, Scale::None, 1, Lim(0.01f, true, 0.5f), 50, nullptr, nullptr, kFrictionRatio},
};

// The digits are pasted into the flag name and turned into the label: BX("B9", 1, 3) tests
// bFitChromo1WL3, floats MultiWLChromoExt[1][3] and prints the same text. They must be literal
// digits. Because a macro parameter is called c, the body cannot refer to the row's context c.
#define BX(key, c, w) \
  {key, COND(bFitChromo##c##WL##w), GF(MultiWLChromoExt[c][w]), LBL("MultiWLChromoExt[" #c "][" #w "]"), \
   Clamp::None, Scale::None, 1, LimLo0(0.1f), 10, nullptr, nullptr, kNonNegative}

// A frictional ratio needs both its fit flag and species in its segment, since a ratio for an
// empty segment would be a parameter without effect. The extinction rows that follow depend on
// their own flags alone.
const Row kGroupB415[] = {
    {"B4", COND(nMCDspecies1 > 0 && MCDfitff01), GF(MCDff01), LBL("MCDff01"), Clamp::None, Scale::None, 1,
     Lim(0.01f, true, 0.5f), 50, nullptr, nullptr, kFrictionRatio},
    {"B5", COND(nMCDspecies2 > 0 && MCDfitff02), GF(MCDff02), LBL("MCDff02"), Clamp::None, Scale::None, 1,
     Lim(0.01f, true, 0.5f), 50, nullptr, nullptr, kFrictionRatio},
    {"B6", COND(nMCDspecies3 > 0 && MCDfitff03), GF(MCDff03), LBL("MCDff03"), Clamp::None, Scale::None, 1,
     Lim(0.01f, true, 0.5f), 50, nullptr, nullptr, kFrictionRatio},
    BX("B7", 1, 1), BX("B8", 1, 2), BX("B9", 1, 3), BX("B10", 2, 1), BX("B11", 2, 2), BX("B12", 2, 3),
    BX("B13", 3, 1), BX("B14", 3, 2), BX("B15", 3, 3),
};

// The fluorophore set's adjustable parameters, entry j of its own list; a value is written back
// through the set with the others unchanged.
float FloGet(const Ctx& c) {
  // The set fills in how many entries it has, and the list is read from entry 1.
  int n = 0;
  const float* list = pFLUOROPHORES->MakeListOfAdjustableParameters(&n);
  // An index past the end reads as 0 rather than reaching beyond the list.
  return c.j <= n ? list[c.j] : 0.0f;
}
void FloSet(const Ctx& c, float v) {
  int n = 0;
  const float* list = pFLUOROPHORES->MakeListOfAdjustableParameters(&n);
  // Matches FloGet: an entry that does not exist is ignored when written.
  if (c.j > n) return;
  // The set takes its values back as one whole list, so the current ones are copied and a single
  // entry is changed. The copy has n + 1 elements because entry 0 is unused: for 4 parameters it
  // runs from 0 to 4.
  std::vector<float> values(list, list + n + 1);
  values[c.j] = v;
  pFLUOROPHORES->ApplyListOfAdjustableParameters(values.data(), n);
}

// One row stands for the whole list: its count is asked from the set, and the last function
// answers the domain of the single entry. Both dereference pFLUOROPHORES, so the block's
// condition, which tests the pointer, has to be checked before the count or domain is asked for.
const Row kGroupB16[] = {
    // Rates, levels and burn values of the fluorophores and the set's gradient and cone: 0 or
    // more; the laser power drift per hour is signed.
    {"B16", COND(true), FloGet, FloSet, LBLJ("flopars#%d"), Clamp::None, Scale::None, 1, LimLo0(0.1f), 5,
     [](const Ctx&) { return pFLUOROPHORES->CountAdjustableParameters(); }, nullptr, kNonNegative,
     [](const Ctx& c) { return pFLUOROPHORES->AdjustableParameterDomain(c.j); }},
};

// The off-rates need kinetic data as well as their flag. C2 chooses between two variables by
// bHetABTrimer, with the same test in getter and setter so that the value returns to where it came
// from. C10 to C12 are held in double precision and use GD.
const Row kGroupC[] = {
    {"C1", COND(bXpContansKinetics && VarylogHetkoff), GF(logHetkoff), LBL("log(k-)"), Clamp::None,
     Scale::None, 1, Lim(0.01f, true, -8, true, -1)},
    {"C2", COND(bXpContansKinetics && VarylogHetkoff2),
     [](const Ctx&) -> float { return bHetABTrimer ? logHetkoff2trimer : logHetkoff2; },
     [](const Ctx&, float v) { (bHetABTrimer ? logHetkoff2trimer : logHetkoff2) = v; }, LBL("logHetkoff2"),
     Clamp::None, Scale::None, 1, Lim(0.01f, true, -3, true, 3)},
    {"C3", COND(bXpContansKinetics && VarylogHetkoff3), GF(logHetkoff3), LBL("logHetkoff3"), Clamp::None,
     Scale::None, 1, Lim(0.01f, true, -3, true, 3)},
    {"C4", COND(bXpContansKinetics && VarylogHetkoffAC && bHetABCTriple), GF(logHetkoffAC), LBL("logHetkoffAC"),
     Clamp::None, Scale::None, 1, Lim(0.01f, true, -3, true, 3)},
    {"C5", COND(bXpContansKinetics && VarylogHetkoffABCdissoCcoop && bHetABCTriple), GF(logHetkoffABCdissoCcoop),
     LBL("logHetkoffABCdissoCcoop"), Clamp::None, Scale::None, 1, Lim(0.01f, true, -3, true, 3)},
    {"C6", COND(bXpContansKinetics && VarylogHetkoffABCdissoBcoop && bHetABCTriple), GF(logHetkoffABCdissoBcoop),
     LBL("logHetkoffABCdissoBcoop"), Clamp::None, Scale::None, 1, Lim(0.01f, true, -3, true, 3)},
    {"C7", COND(VaryEqSecondVirialB), GF(EqSecondVirialB), LBL("EqSecondVirialB"), Clamp::None, Scale::None, 1,
     LimLo0(), 10, nullptr, nullptr, PhysDomain::Signed, nullptr, VirialSpan},
    {"C8", COND(bVaryVBAR), GF(VBAR20), LBL("VBAR20"), Clamp::None, Scale::None, 1, LimLo0(), 50, nullptr, nullptr,
     kPositive},
    {"C9", COND(bVaryVBAR20alt && bUseVBAR20alt), GF(VBAR20alt), LBL("VBAR20alt"), Clamp::None, Scale::None, 1,
     LimLo0(), 50, nullptr, nullptr, kPositive},
    {"C10", COND(bWithNonPartiSpec && bFitNonPartiMass), GD(NonPartiMass), LBL("Mw non-part. species"),
     Clamp::AbsMass, Scale::None, 1, LimLo0(0.03f), 100, nullptr, nullptr, kMolarMass},
    {"C11", COND(bWithNonPartiSpec && bFitNonPartiVbar), GD(NonPartiVbar), LBL("vbar non-part. species"),
     Clamp::Abs, Scale::None, 1, Lim(0.03f), 50},
    {"C12", COND(bWithNonPartiSpec && bFitNonPartiS), GD(NonPartiS), LBL("s non-part. species"), Clamp::AbsS,
     Scale::None, 1, Lim(0.03f), 10, nullptr, nullptr, kSedimentation},
};

// The value sits in ppMultiLocalExtraConcs[c.j] whether there is one entry or one per file, so
// unlike the component concentrations it needs no choice between two arrays.
const Row kGroupC13[] = {
    {"C13", COND(bWithNonPartiSpec && bFitNonPartiConc), XF(ppMultiLocalExtraConcs[c.j][1]),
     [](const Ctx& c, char* o) {
       // The same test that NonPartiCount uses, so the file number is shown exactly when the
       // entries are per file.
       if (NonPartiPerFile(c))
         std::snprintf(o, PARNAMEMAX, "c non-part. species xp#%d file %d", c.xp, c.j);
       else
         std::snprintf(o, PARNAMEMAX, "c non-part. species xp#%d", c.xp);
     },
     Clamp::Abs, Scale::None, 1, LimLo0(0.1f), 100, NonPartiCount},
};

// A table of its own because C13 loops over experiments while this is one value for the run.
// Tables are split wherever the kind of loop changes, so that the blocks can keep the parameter
// order.
const Row kGroupC14[] = {
    {"C14", COND((bNonidealSelfAssoc || bNonidealHeteroAssoc) && bFitkcdepsSelfAssoc), GF(logkcdepsmgml),
     LBL("logkcdepsmgml"), Clamp::None, Scale::None, 1, Lim(0.01f, true, -8)},
};

// Under the species mass balance component 1 is floated through a concentration kept with each
// experiment, while components 2 to 4 are run-wide fractions in D2. Hence the separate row and
// loop.
const Row kGroupD1[] = {
    {"D1", COND(bSpeciesMassBalance && piComponentExist[1] && piVaryConc[1]), XF(pLocalConcentrations[1]),
     LBLXP("c1 fraction (exp %d)"), Clamp::FloorZero, Scale::S2, 1, LimLo0()},
};

// The loop runs from component 1 to 4, and the test c.j >= 2 drops the first, which D1 already
// covers. After the values are set, SpeciesFractionRule may scale them down together, so the
// fraction used can be smaller than the one the vector held.
const Row kGroupD2[] = {
    {"D2", COND(c.j >= 2 && bSpeciesMassBalance && piComponentExist[c.j] && piVaryConc[c.j]),
     [](const Ctx& c) { return pfConcentration[c.j]; }, [](const Ctx& c, float v) { pfConcentration[c.j] = v; },
     LBLJ("c %d fraction (not normalized)"), Clamp::SpeciesFraction, Scale::None, 1, LimLo0(), 10, nullptr,
     nullptr, kFraction},
};

// pfDiffCoeff holds a molar mass when bFitMandS is set and a diffusion coefficient otherwise. The
// trailing function answers with the matching domain, so limits for one are not applied to the
// other. The s row also needs velocity or DLS data, the D/M row does not.
const Row kGroupD34[] = {
    {"D3", COND(piComponentExist[c.j] && piVaryDiffCoeff[c.j]), [](const Ctx& c) { return pfDiffCoeff[c.j]; },
     [](const Ctx& c, float v) { pfDiffCoeff[c.j] = v; }, LBLJ("D/M%d"), Clamp::FloorZeroWB, Scale::None, 1,
     LimLo0(), 10, nullptr, nullptr, kPositive, [](const Ctx&) { return bFitMandS ? kMolarMass : kDiffusion; }},
    // s of a non-interacting species: negative for a floating one.
    {"D4", COND(piComponentExist[c.j] && bXpContainSVELorDLS && piVarySed[c.j]),
     [](const Ctx& c) { return pfSed[c.j]; }, [](const Ctx& c, float v) { pfSed[c.j] = v; }, LBLJ("s%d"),
     Clamp::None, Scale::None, 1, LimLo0(), 10, nullptr, nullptr, kSedimentation},
};

// These are the same two fields that groups A, E and H float. The branch letters keep D, E and F
// apart, but group A has no branch and depends on its mode flags alone; if both were taken, one
// meniscus would stand twice in the vector.
const Row kGroupD56[] = {
    {"D5", COND(c.e->blocalVaryMeniscus), XF(Meniscus), LBLXP("meniscus (xp%d)"), Clamp::Meniscus,
     Scale::None, 1, LimMenBot(Rnd::LimMen), 10},
    {"D6", COND(c.e->blocalVaryBottom), XF(Bottom), LBLXP("bottom (xp%d)"), Clamp::Bottom, Scale::None, 1,
     LimMenBot(Rnd::LimBot), 10},
};

// VarykcdepConcs is one switch for the run, but the value is kept per experiment: three
// experiments give three parameters.
const Row kGroupE1[] = {
    {"E1", COND(VarykcdepConcs), XF(pLocalConcentrations[1]), LBLXP("ctot (xp%d)"), Clamp::FloorZero, Scale::S2,
     1, Zero(0.05f), 100},
};

// Run-wide constants, placed between the concentrations before them and the menisci after them,
// both of which loop over experiments. Each has its own flag, so a partial fit leaves gaps in the
// keys but not in the vector.
const Row kGroupE25[] = {
    {"E2", COND(VarykcdepDiffcoeff), GF(kcdepDiffcoeff), LBL("D"), Clamp::AbsDkc, Scale::None, 1, Kind(Rnd::Dkc),
     100, nullptr, nullptr, kDiffusion},
    // The s of the species (its concentration dependence is E5).
    {"E3", COND(VarykcdepSedcoeff), GF(kcdepSedcoeff), LBL("ks"), Clamp::None, Scale::None, 1, Zero(0.01f), 50,
     nullptr, nullptr, kSedimentation},
    {"E4", COND(Varykcdepd), GF(kcdepd), LBL("kd"), Clamp::None, Scale::None, 1, Zero(0.01f), 50},
    {"E5", COND(Varykcdeps), GF(kcdeps), LBL("s"), Clamp::None, Scale::None, 1, Zero(0.01f), 50},
};

// Tested against the experiment's own flags after the block has applied OwnsMenBot, so linked
// experiments contribute one meniscus and one bottom between them.
const Row kGroupE67[] = {
    {"E6", COND(c.e->blocalVaryMeniscus), XF(Meniscus), LBLXP("meniscus (xp%d)"), Clamp::Meniscus,
     Scale::None, 1, Kind(Rnd::Men), 10},
    {"E7", COND(c.e->blocalVaryBottom), XF(Bottom), LBLXP("bottom (xp%d)"), Clamp::Bottom, Scale::None, 1,
     Kind(Rnd::Bot), 10},
};

// Values local to an experiment. The block admits anisotropy experiments that use local species
// values, and the model must be bMonoDimer; the run-wide counterparts are F3 and F4.
const Row kGroupF12[] = {
    {"F1", COND(c.e->pFitLocalAnisotropySpecies[1]), XF(LocalAnisotropySpecies[1]), LBLXP("loc AnisoA (xp%d)"),
     Clamp::Abs, Scale::None, 1, LimLo0()},
    {"F2", COND(c.e->pFitLocalAnisotropySpecies[2]), XF(LocalAnisotropySpecies[2]), LBLXP("loc AnisoAA (xp%d)"),
     Clamp::Abs, Scale::None, 1, LimLo0()},
};

// The model list is put in parentheses because && binds more tightly than ||. Without them, "flag
// && A || B" would float the parameter in model B even with its flag off. The label is the
// variable's own name.
#define ANISO(key, flag, var, models) \
  {key, COND(flag && bXpContainAnisotropy && (models)), GF(var), LBL(#var), Clamp::Abs, Scale::None, 1, LimLo0()}

// AnisoA is the one row here shared by bMonoDimer and the hetero models. The rest belong to one
// side or the other, so a model picks out a subset in this fixed order.
const Row kGroupF315[] = {
    ANISO("F3", VaryAnisoAA, AnisoAA, bMonoDimer),
    ANISO("F4", VaryAnisoA, AnisoA, bMonoDimer || Aniso2Site()),
    ANISO("F5", VaryAnisoB, AnisoB, Aniso2Site()),
    ANISO("F6", VaryAnisoAB, AnisoAB, Aniso2Site()),
    ANISO("F7", VaryAnisoABB, AnisoABB,
          bHetABC2Site || bHetABC2Site_comp || bHetABC2Site_compMACRO || bHetABC2Site_comp2 || bHetABC2Site_indep),
    ANISO("F8", VaryAnisoBAABratio, AnisoBAABratio, bHetABC2Site_indep || bHetABC2Site_comp2 || bHetABC2Site_comp),
    ANISO("F9", VaryAnisoCB, AnisoCB, bHetABC2Site_comp2 || bHetABC2Site_comp || bHetABC2Site_compMACRO),
    ANISO("F10", VaryAnisoBCCBratio, AnisoBCCBratio, bHetABC2Site_comp2 || bHetABC2Site_comp),
    ANISO("F11", VaryAnisoBCB, AnisoBCB, bHetABC2Site_comp2 || bHetABC2Site_comp || bHetABC2Site_compMACRO),
    ANISO("F12", VaryAnisoC, AnisoC,
          bHetABC2Site_comp || bHetABC2Site_compMACRO || bHetABC2Site_comp2 || bHetABC_comp),
    ANISO("F13", VaryAnisoAC, AnisoAC, bHetABC_comp),
    ANISO("F14", VaryAnisoBAC, AnisoBAC, bHetABC2Site_comp2),
    ANISO("F15", VaryAnisoCABBACratio, AnisoCABBACratio, bHetABC2Site_comp2),
};

// A single row repeated NMAXSpectralChanges times, with c.j choosing the entry. The fit flag is
// tested for each entry, but ownership is settled once by the block, through entry 1.
const Row kGroupF16[] = {
    {"F16", COND(c.e->piFitSpectralChanges[c.j]), XF(pSpectralChanges[c.j]),
     LBLXP("piFitQuenchFactors[s] (xp %d)"), Clamp::None, Scale::None, 1, Lim(0.01f), 10,
     [](const Ctx&) { return NMAXSpectralChanges; }},
};

// The index must be a literal because it is also turned into text: for k = 3 the label reads
// "piFitSpectralChanges[3] (xp %d)", and the remaining %d is filled by LBLXP. Here, unlike in F16,
// each entry is tested for its own owner. SpectralChangeScale supplies a scale because an
// increment may start at 0.
#define SPEC(key, k, models)                                                                 \
  {key, COND(c.e->piFitSpectralChanges[k] && OwnsSpecChange(c, k) && (models)),             \
   XF(pSpectralChanges[k]), LBLXP("piFitSpectralChanges[" #k "] (xp %d)"), Clamp::None,      \
   Scale::None, 1, Lim(0.01f), 50, nullptr, SpectralChangeScale}

// F17 passes true because the block already requires SpecChangeModel. The later entries describe
// further complexes and name the models that form them.
const Row kGroupF1724[] = {
    SPEC("F17", 1, true),
    SPEC("F18", 2, bHetABC2Site || bHetABC2Site_comp || bHetABC2Site_comp2 || bHetABC2Site_indep),
    SPEC("F19", 3, bHetABC2Site_indep || bHetABC2Site_comp2 || bHetABC2Site_comp || bHetABC2Site_compMACRO),
    SPEC("F20", 4, bHetABC2Site_comp2 || bHetABC2Site_comp || bHetABC2Site_compMACRO),
    SPEC("F21", 5, bHetABC2Site_comp2 || bHetABC2Site_comp),
    SPEC("F22", 6, bHetABC2Site_comp2 || bHetABC2Site_comp || bHetABC2Site_compMACRO),
    SPEC("F23", 7, bHetABC2Site_comp2),
    SPEC("F24", 8, bHetABC2Site_comp2),
};

// Model constants: s-values need velocity or DLS data, enthalpies ITC data, masses AUC or DLS.
// Domains: the s of the hetero-associating species are 0 or more (their clamp takes the
// absolute value; so are the four-component model's s), those of the self-association models
// are signed (a floating oligomer, whose D follows from |s|); masses are above 0; enthalpies,
// heat capacities and log K are signed. Every s lies within +-1e5 S and every mass at most 1e12
// g/mol, as a run takes them.
#define SV(key, flag, var, label, models, clamp)                                                   \
  {key, COND(bXpContainSVELorDLS && flag && (models)), GF(var), LBL(label), clamp, Scale::None, 1, LimLo0(), \
   10, nullptr, nullptr, kSedimentation}
// Needs ITC data. The random rule is an argument because most enthalpies here use LimLo0, while
// G71 and G73 use Zero.
#define DH(key, flag, var, label, models, rnd) \
  {key, COND(bXpContainITC && flag && (models)), GF(var), LBL(label), Clamp::None, Scale::None, 1, rnd, 50}
// For constants that do not depend on a type of data, chiefly logarithms of binding constants and
// cooperativities. A caller that needs such a condition has to write its row out, as G54 does.
#define KZ(key, flag, var, label, models, clamp, f) \
  {key, COND(flag && (models)), GF(var), LBL(label), clamp, Scale::None, 1, Zero(0.01f), f}

// A model selects its constants by the lists in the rows. For bHetABC2Site with velocity data and
// the flags set, the s-values are sA (G1), sB (G2), sAB (G4) and sABB (G8), followed further down
// by log10(KAB) (G39) and log10(K2/K1) (G74). A new model must be added to each list it needs; a
// missing entry drops the parameter silently.
const Row kGroupG[] = {
    SV("G1", VarySHetA, SHetA, "sA", HetAssoc(), Clamp::Abs),
    SV("G2", VarySHetB, SHetB, "sB", HetAssoc(), Clamp::Abs),
    SV("G3", VarySHetC, SHetC, "sC",
       bQuadABCD || bHetABCTriple || bHetABC_comp || bHetABC2Site_comp || bHetABC2Site_compMACRO ||
           bHetABC2Site_comp2 || bHetABBCTriple || bHetABBCCTriple,
       Clamp::Abs),
    SV("G4", VarySHetAB, SHetAB, "sAB", HetAssoc(), Clamp::AbsComplex),
    SV("G5", VarySHetAC, SHetAC, "sAC", bHetABCTriple || bHetABC_comp || bHetABBCTriple, Clamp::Abs),
    SV("G6", VarySHetBC, SHetBC, "sBC",
       bQuadABCD || bHetABC2Site_comp || bHetABC2Site_compMACRO || bHetABC2Site_comp2 || bHetABBCCTriple,
       Clamp::Abs),
    SV("G7", VarySHetABC, SHetABC, "sABC",
       bQuadABCD || bHetABCTriple || bHetABC2Site_comp || bHetABC2Site_comp2 || bHetABBCTriple || bHetABBCCTriple,
       Clamp::Abs),
    SV("G8", VarySHetABB, SHetABB, "sABB",
       bHetABTrimer || bHetABC2Site_comp || bHetABC2Site_compMACRO || bHetABC2Site_comp2 || bHetABC2Site_indep ||
           bHetABBCTriple || bHetABBCCTriple || bHetABC2Site || bHetAABBCC2Site,
       Clamp::AbsComplex),
    SV("G9", VarySHetABBB, SHetABBB, "sABBB", bHetABTrimer, Clamp::AbsComplex),
    SV("G10", VarySHetAA, SHetAA, "sAA", bHetAABC2Site || bHetAABBCC2Site || bHetAABBCCHomoHetero, Clamp::Abs),
    DH("G11", VaryHetEnthalpyAA, HetEnthalpyAA, "HetEnthalpyAA",
       bHetAABC2Site || bHetAABBCC2Site || bHetAABBCCHomoHetero, LimLo0()),
    DH("G12", VaryHetEnthalpyAC, HetEnthalpyAC, "HetEnthalpyAC", bHetABCTriple || bHetABC_comp || bHetABBCTriple,
       LimLo0()),
    DH("G13", VaryHetEnthalpyBC, HetEnthalpyBC, "HetEnthalpyBC",
       bQuadABCD || bHetABC2Site_comp || bHetABC2Site_compMACRO || bHetABC2Site_comp2 || bHetABBCCTriple, LimLo0()),
    DH("G14", VaryHetEnthalpyddABC, HetEnthalpyddABC, "HetEnthalpyddABC",
       bQuadABCD || bHetABCTriple || bHetABC2Site_comp || bHetABC2Site_comp2 || bHetABBCTriple || bHetABBCCTriple,
       LimLo0()),
    SV("G15", VarySHetAAB, SHetAAB, "sAAB", bHetAABC2Site || bHetAABBCC2Site, Clamp::AbsComplex),
    DH("G16", VaryHetEnthalpyAAB, diffHetEnthalpyAAB, "diff HetEnthalpyAAB", bHetAABC2Site || bHetAABBCC2Site,
       LimLo0()),
    SV("G17", VarySHetBB, SHetBB, "sBB", bHetAABBCC2Site || bHetAABBCCHomoHetero, Clamp::Abs),
    DH("G18", VaryHetEnthalpyBB, HetEnthalpyBB, "HetEnthalpyBB", bHetAABBCC2Site || bHetAABBCCHomoHetero, LimLo0()),
    SV("G19", VarySHetAABB, SHetAABB, "sAABB", bHetAABC2Site || bHetAABBCC2Site || bHetAABBCCHomoHetero,
       Clamp::AbsComplex),
    DH("G20", VaryHetEnthalpyAABB, diffHetEnthalpyAABB, "diff HetEnthalpyAABB",
       bHetAABC2Site || bHetAABBCC2Site || bHetAABBCCHomoHetero, LimLo0()),
    {"G21", COND(bXpContainAUCorDLS && VaryMassA), GF(AssocMassA), LBL("molar mass A"), Clamp::None, Scale::None, 1,
     Zero(0.01f), 50, nullptr, nullptr, kMolarMass},
    {"G22", COND(bXpContainAUCorDLS && VaryMassB && TwoPlus()), GF(AssocMassB), LBL("molar mass B"), Clamp::None,
     Scale::None, 1, Zero(0.01f), 50, nullptr, nullptr, kMolarMass},
    {"G23", COND(bXpContainAUCorDLS && VaryMassC && ThreePlus()), GF(AssocMassC), LBL("molar mass C"),
     Clamp::None, Scale::None, 1, Zero(0.01f), 50, nullptr, nullptr, kMolarMass},
    {"G24", COND(bXpContainAUCorDLS && VaryMassD && Four()), GF(AssocMassD), LBL("molar mass D"), Clamp::None,
     Scale::None, 1, Zero(0.01f), 50, nullptr, nullptr, kMolarMass},
    {"G25", COND(bXpContainSVELorDLS && VarySedMo && (bHomoNAssoc || bMonoDimer || bConfChangeKin || bIASingleSpec || bMonoTrimer)),
     GF(SedCoeffMo), LBL("s1"), Clamp::None, Scale::None, 1, Zero(0.01f), 10, nullptr, nullptr, kSedimentation},
    {"G26", COND(bXpContainSVELorDLS && VarySedDi && (bHomoNAssoc || bMonoDimer || bConfChangeKin || bIASingleSpec || bMonoTrimer)),
     GF(SedCoeffDi),
     [](const Ctx&, char* o) {
       // The order of the tests matters only if several flags are set: bHomoNAssoc then wins. The
       // row's condition admits five models and four are named, so "s1*" is left for
       // bConfChangeKin.
       std::snprintf(o, PARNAMEMAX, "%s",
                     bHomoNAssoc ? "sn" : (bMonoDimer || bIASingleSpec) ? "s2" : bMonoTrimer ? "s3" : "s1*");
     },
     Clamp::None, Scale::None, 1, Zero(0.01f), 10, nullptr, nullptr, kSedimentation},
    {"G27", COND(bXpContainSVELorDLS && VarySedMo148 && SelfAssoc148()), GF(SedCoeffMo148), LBL("s1"), Clamp::None,
     Scale::None, 1, Zero(0.01f), 10, nullptr, nullptr, kSedimentation},
    {"G28", COND(bXpContainSVELorDLS && VaryIsodeSedcoeff1 && b2StepIsodesmic), GF(IsodeSedcoeff1),
     LBL("IsodeSedcoeff1"), Clamp::None, Scale::None, 1, Zero(0.01f), 10, nullptr, nullptr, kSedimentation},
    KZ("G29", VarylogIsodeKStep1, logIsodeKStep1, "logIsodeKStep1", b2StepIsodesmic, Clamp::None, 10),
    KZ("G30", VarylogIsodeKStep2, logIsodeKStep2, "logIsodeKStep2", b2StepIsodesmic, Clamp::None, 10),
    {"G31", COND(bXpContainSVELorDLS && VaryIsodeSedcoeffExponent && b2StepIsodesmic), GF(IsodeSedcoeffExponent),
     LBL("IsodeSedcoeffExponent"), Clamp::None, Scale::None, 1, Zero(0.01f)},
    {"G32", COND(bXpContainSVELorDLS && VaryIsodeSedcoeff2 && b2StepIsodesmic), GF(IsodeSedcoeff2),
     LBL("IsodeSedcoeff2"), Clamp::None, Scale::None, 1, Zero(0.01f), 10, nullptr, nullptr, kSedimentation},
    {"G33", COND(bXpContainSVELorDLS && VarySedTe148 && SelfAssoc148()), GF(SedCoeffTe148),
     [](const Ctx&, char* o) {
       // The row's condition leaves three models, so the last text belongs to bMonoTetraOctamer.
       // The label is all that tells the user which oligomer the shared variable stands for.
       std::snprintf(o, PARNAMEMAX, "%s", bMonoDimerTetramer ? "s2" : bMonoMmerNmer ? "sm" : "s4");
     },
     Clamp::None, Scale::None, 1, Zero(0.01f), 10, nullptr, nullptr, kSedimentation},
    {"G34", COND(bXpContainSVELorDLS && VarySedOct148 && SelfAssoc148()), GF(SedCoeffOct148),
     [](const Ctx&, char* o) {
       // Follows the same order of tests as the intermediate oligomer's label above, so the two
       // always name the same model: s2 with s4, sm with sn, s4 with s8.
       std::snprintf(o, PARNAMEMAX, "%s", bMonoDimerTetramer ? "s4" : bMonoMmerNmer ? "sn" : "s8");
     },
     Clamp::None, Scale::None, 1, Zero(0.01f), 10, nullptr, nullptr, kSedimentation},
    KZ("G35", VaryHomoAssocKa, HomoAssocKa, "Ka", bHomoNAssoc, Clamp::None, 10),
    {"G36", COND(VarylogKaMoTe148 && SelfAssoc148()), GF(logKaMoTe148),
     [](const Ctx&, char* o) {
       // The constant of the first step, from the monomer to the intermediate: 12, 1m or 14 by
       // model.
       std::snprintf(o, PARNAMEMAX, "%s",
                     bMonoDimerTetramer ? "log10(Ka12)" : bMonoMmerNmer ? "log10(Ka1m)" : "log10(Ka14)");
     },
     Clamp::None, Scale::None, 1, Zero(0.01f)},
    {"G37", COND(VarylogKaMoOct148 && SelfAssoc148()), GF(logKaMoOct148),
     [](const Ctx&, char* o) {
       const char* t;
       // The variable is the same in both cases, but its meaning follows this flag: set, the
       // constant leads from the intermediate to the largest oligomer (24, mn, 48); clear, it
       // leads from the monomer (14, 1n, 18). The label changes with it so that a value is not
       // read as the other constant.
       if (Vary148SecondStepDiff)
         t = bMonoDimerTetramer ? "log10(Ka24)" : bMonoMmerNmer ? "log10(Kamn)" : "log10(Ka48)";
       else
         t = bMonoDimerTetramer ? "log10(Ka14)" : bMonoMmerNmer ? "log10(Ka1n)" : "log10(Ka18)";
       std::snprintf(o, PARNAMEMAX, "%s", t);
     },
     Clamp::None, Scale::None, 1, Zero(0.01f)},
    {"G38", COND(VarylogKaMoDi && (bMonoDimer || bConfChangeKin || bIASingleSpec || bMonoTrimer)), GF(logKaMoDi),
     [](const Ctx&, char* o) { std::snprintf(o, PARNAMEMAX, "%s", bMonoTrimer && !bMonoDimer && !bConfChangeKin && !bIASingleSpec ? "log10(Ka13)" : "log10(Ka12)"); },
     Clamp::None, Scale::None, 1, Zero(0.01f)},
    KZ("G39", VarylogHetKa, logHetKa, "log10(KAB)", HetAssoc(), Clamp::LogK, 10),
    KZ("G40", VarylogKa25, logKa25, "log10(KAB@25C)", ITCLinkage(), Clamp::LogK, 10),
};

// Splits the model constants in two, because it loops over experiments while the rows before and
// after it are run-wide. Merging the three tables would change the order of the vector.
const Row kGroupG41[] = {
    {"G41", COND(c.e->VarydeltaHapplocal), XF(deltaHapplocal), LBLXP("deltaHapplocal xp#%d"), Clamp::None,
     Scale::None, 1, Zero(0.05f), 50},
};

// Continues the constants of kGroupG. In G45 one variable serves two models and is labelled
// "pKafree" or "nH+" accordingly. Several rows name bHetABCGlobalITCTempPHBuffer alone, so that
// model has the longest list among the ITC linkage models.
const Row kGroupG42[] = {
    KZ("G42", Varynlinkedion, nlinkedion, "nlinkedion", bHetABCGlobalITCSalt, Clamp::None, 10),
    KZ("G43", VarydeltaH25, deltaH25, "deltaH@25C",
       bHetABCGlobalITCTemp || bHetABCGlobalITCTempPHBuffer || bHetABCGlobalITCBuffer, Clamp::None, 50),
    KZ("G44", VaryHeatCapacity25, HeatCapacity25, "HeatCapacity@25C",
       bHetABCGlobalITCTemp || bHetABCGlobalITCTempPHBuffer, Clamp::None, 10),
    {"G45", COND(VarypKafree && (bHetABCGlobalITCTempPHBuffer || bHetABCGlobalITCBuffer)), GF(pKafree),
     [](const Ctx&, char* o) { std::snprintf(o, PARNAMEMAX, "%s", bHetABCGlobalITCTempPHBuffer ? "pKafree" : "nH+"); },
     Clamp::PKa, Scale::None, 1, Zero(0.01f)},
    KZ("G46", VarydeltapKacomplex_free, deltapKacomplex_free, "deltapKacomplex_free", bHetABCGlobalITCTempPHBuffer,
       Clamp::DeltaPKa, 10),
    KZ("G47", VarydeltaHprotonationfree, deltaHprotonationfree, "deltaHprotonationfree",
       bHetABCGlobalITCTempPHBuffer, Clamp::None, 50),
    KZ("G48", VarydeltadeltaHHprotonationcomplex_free, deltadeltaHHprotonationcomplex_free,
       "deltadeltaHHprotonationcomplex_free", bHetABCGlobalITCTempPHBuffer, Clamp::None, 50),
    KZ("G49", VarydeltaCpprotonationfree, deltaCpprotonationfree, "deltaCpprotonationfree",
       bHetABCGlobalITCTempPHBuffer, Clamp::None, 10),
    KZ("G50", VarydeltadeltaCpprotonationcomplex_free, deltadeltaCpprotonationcomplex_free,
       "deltadeltaCpprotonationcomplex_free", bHetABCGlobalITCTempPHBuffer, Clamp::None, 10),
    KZ("G51", VarylogHetKAC, logHetKAC, "log10(KAC)", bHetABCTriple || bHetABC_comp || bHetABBCTriple, Clamp::LogK,
       10),
    KZ("G52", VarylogHetKBC, logHetKBC, "log10(KBC)",
       bQuadABCD || bHetABBCCTriple || bHetABC2Site_comp2 || bHetABC2Site_comp || bHetABC2Site_compMACRO,
       Clamp::LogK, 10),
    KZ("G53", VarylogHetKab2Kab, logHetKab2Kab, "logHetKab2Kab", TripleABBC5(), Clamp::LogK, 10),
    {"G54", COND(bXpContainSVELorDLS && VarySHetAB2AB && TripleABBC5()), GF(SHetAB2AB), LBL("SHetAB2AB"),
     Clamp::Abs, Scale::None, 1, Zero(0.01f)},
    DH("G55", VaryHetEnthalpyAB2AB, HetEnthalpyAB2AB, "HetEnthalpyAB2AB", TripleABBC5(), LimLo0()),
    KZ("G56", VarylogCoopAB12, logCoopAB12, "logCoopAB12", TripleABBC5() || bHetABC2Site_compMACRO, Clamp::Coop, 10),
    KZ("G57", VarylogHetAB1Ccoop, logHetAB1Ccoop, "logHetAB1Ccoop",
       bHetABBCTriple || bHetABC2Site_comp || bHetABC2Site_comp2 || bHetABBCCTriple, Clamp::Coop, 10),
    KZ("G58", VarylogHetAB2Ccoop, logHetAB2Ccoop, "logHetAB2Ccoop", TripleABBC5M(), Clamp::Coop, 10),
    {"G59", COND(bXpContainSVELorDLS && VarySHetAB2Cratio && TripleABBC5M()), GF(SHetAB2Cratio),
     LBL("SHetAB2Cratio"), Clamp::Abs, Scale::None, 1, Zero(0.01f)},
    DH("G60", VaryHetEnthalphyAB2Cratio, HetEnthalphyAB2Cratio, "HetEnthalphyAB2Cratio", TripleABBC5M(), LimLo0()),
    KZ("G61", VaryHetBABCCoop, HetBABCCoop, "HetBABCCoop", bHetABBCTriple || bHetABC2Site_comp2 || bHetABBCCTriple,
       Clamp::Coop, 10),
    {"G62", COND(bXpContainSVELorDLS && VarySHetBABC && (bHetABBCTriple || bHetABC2Site_comp2 || bHetABBCCTriple)),
     GF(SHetBABC), LBL("SHetBABC"), Clamp::Abs, Scale::None, 1, Zero(0.01f)},
    DH("G63", VaryHetEnthalpyBABC, HetEnthalpyBABC, "HetEnthalpyBABC",
       bHetABBCTriple || bHetABC2Site_comp2 || bHetABBCCTriple, LimLo0()),
    KZ("G64", VaryHetCBABCoop, HetCBABCoop, "HetCBABCoop", bHetABC2Site_comp2 || bHetABBCCTriple, Clamp::Coop, 10),
    {"G65", COND(bXpContainSVELorDLS && VarySHetCBAB && (bHetABC2Site_comp2 || bHetABBCCTriple)), GF(RSHetCBAB),
     LBL("RSHetCBAB"), Clamp::Abs, Scale::None, 1, Zero(0.01f)},
    DH("G66", VaryHetEnthalpyCBAB, HetEnthalpyCBABratio, "HetEnthalpyCBABratio", bHetABC2Site_comp2 || bHetABBCCTriple,
       LimLo0()),
    KZ("G67", VaryHetCBABCCoop, HetCBABCCoop, "HetCBABCCoop", bHetABBCCTriple, Clamp::Coop, 10),
    {"G68", COND(bXpContainSVELorDLS && VarySHetCBABC && bHetABBCCTriple), GF(SHetCBABC), LBL("SHetCBABC"),
     Clamp::Abs, Scale::None, 1, Zero(0.01f)},
    DH("G69", VaryHetEnthalpydCBABC, HetEnthalpydCBABC, "HetEnthalpydCBABC", bHetABBCCTriple, LimLo0()),
    KZ("G70", VarylogHetABCcoop, logHetABCcoop, "log10(ABCcoop)", bHetABCTriple || bQuadABCD, Clamp::Coop, 10),
    DH("G71", VaryHetEnthalpyAB, HetEnthalpyAB, "Enthalpy A-B", HetAssoc(), Zero(0.01f)),
    {"G72",
     COND(bXpContainITC && VaryHetEnthalpyABB &&
          (TripleABBC5M() || bHetABC2Site_indep || bHetABC2Site || bHetABTrimer || bHetAABC2Site || bHetAABBCC2Site)),
     [](const Ctx&) -> float {
       // The three flags tested here appear again in the setter and the label. All three places
       // must agree: if the getter alone gained a model, its value would be read from one enthalpy
       // and written over the other.
       return (bHetABTrimer || bHetABC2Site || bHetAABBCC2Site) ? diffHetEnthalpyABB : HetEnthalpyABB;
     },
     [](const Ctx&, float v) { ((bHetABTrimer || bHetABC2Site || bHetAABBCC2Site) ? diffHetEnthalpyABB : HetEnthalpyABB) = v; },
     [](const Ctx&, char* o) {
       // The label tells which quantity is floated: a difference between two binding enthalpies,
       // or a cooperativity term.
       std::snprintf(o, PARNAMEMAX, "%s",
                     (bHetABTrimer || bHetABC2Site || bHetAABBCC2Site) ? "Enthalpy (AB)-B - Enthalpy A-B"
                                                                        : "Enthalpy cooperativity ABB");
     },
     Clamp::None, Scale::None, 1, Zero(0.01f), 50},
    DH("G73", VaryHetEnthalpyABBB, diffHetEnthalpyABBB, "Enthalpy (ABB)-B - Enthalpy (AB)-B", bHetABTrimer,
       Zero(0.01f)),
    {"G74",
     COND(VarylogKa2Ka1ratio && (bHetABTrimer || bHetABC2Site || bHetAABC2Site || bHetAABBCC2Site || bHetAABBCCHomoHetero)),
     [](const Ctx&) -> float { return bHetABTrimer ? logKa2Ka1ratiotrimer : logKa2Ka1ratio; },
     [](const Ctx&, float v) { (bHetABTrimer ? logKa2Ka1ratiotrimer : logKa2Ka1ratio) = v; }, LBL("log10(K2/K1)"),
     Clamp::Coop, Scale::None, 1, Zero(0.01f)},
    KZ("G75", VarylogKa3Ka1ratio, logKa3Ka1ratio, "log10(K3/K1)", bHetABTrimer, Clamp::Coop, 10),
    KZ("G76", VarylogHetKaA2, logHetKaA2, "log10(K(aa)b/Kab)", bHetAABC2Site || bHetAABBCC2Site, Clamp::LogK, 10),
    KZ("G77", VarylogHetKaAMoDi, logHetKaAMoDi, "log10(KaAMoDi)",
       bHetAABC2Site || bHetAABBCC2Site || bHetAABBCCHomoHetero, Clamp::LogK, 10),
    KZ("G78", VarylogHetKaB2, logHetKaB2, "log10(Ka(bb)/Kab)", bHetAABBCC2Site, Clamp::LogK, 10),
    KZ("G79", VarylogHetKaBMoDi, logHetKaBMoDi, "log10(KaBMoDi)", bHetAABBCC2Site || bHetAABBCCHomoHetero,
       Clamp::LogK, 10),
};

// H14 in this name means rows H1 to H4; the row whose key is H14 stands in kGroupH14c. The
// fractions apply to the whole run, whereas H7 to H10 hold those local to an ITC experiment.
const Row kGroupH14[] = {
    {"H1", COND(VaryIncompetentFractA), GF(IncompetentFractA), LBL("incomp A fraction"), Clamp::Fraction,
     Scale::None, 1, Zero(0.05f)},
    {"H2", COND(VaryIncompetentFractB && TwoPlus()), GF(IncompetentFractB), LBL("incomp B fraction"),
     Clamp::Fraction, Scale::None, 1, Zero(0.05f)},
    {"H3", COND(VaryIncompetentFractC && ThreePlus()), GF(IncompetentFractC), LBL("incomp C fraction"),
     Clamp::Fraction, Scale::None, 1, Zero(0.05f)},
    {"H4", COND(VaryIncompetentFractD && Four()), GF(IncompetentFractD), LBL("incomp D fraction"),
     Clamp::Fraction, Scale::None, 1, Zero(0.05f)},
};

// Rows H5 to H10. A local fraction needs two flags, one that the experiment uses its own fraction
// and one that it is fitted, so a fixed local fraction stays out of the vector. Slope and baseline
// carry functions for scale and span, since a value of 0 says nothing about the size of the heats.
const Row kGroupH510[] = {
    {"H5", COND(c.e->FitITCBaselineSlope), XF(ITCBaselineSlope), LBLXP("(xp%d)Baseline Slope"), Clamp::None,
     Scale::None, 1, Zero(0.05f), 10, nullptr, ITCSlopeScale, PhysDomain::Signed, nullptr, ITCSlopeSpan},
    {"H6", COND(c.e->VaryITCBaseline), XF(ITCBaseline), LBLXP("(xp%d)ITC Baseline"), Clamp::None, Scale::None, 1,
     Zero(0.05f), 10, nullptr, ITCBaselineScale, PhysDomain::Signed, nullptr, ITCBaselineSpan},
    {"H7", COND(c.e->bITCLocalIncompA && c.e->FitITCLocalIncompA), XF(ITCLocalIncompA),
     LBLXP("(xp%d)incomp A fract"), Clamp::LocalIncomp, Scale::None, 1, Zero(0.05f)},
    {"H8", COND(c.e->bITCLocalIncompB && c.e->FitITCLocalIncompB && TwoPlus()), XF(ITCLocalIncompB),
     LBLXP("(xp%d)incomp B fract"), Clamp::LocalIncomp, Scale::None, 1, Zero(0.05f)},
    {"H9", COND(c.e->bITCLocalIncompC && c.e->FitITCLocalIncompC && ThreePlus()), XF(ITCLocalIncompC),
     LBLXP("(xp%d)incomp C fract"), Clamp::LocalIncomp, Scale::None, 1, Zero(0.05f)},
    {"H10", COND(c.e->bITCLocalIncompD && c.e->FitITCLocalIncompD && Four()), XF(ITCLocalIncompD),
     LBLXP("(xp%d)incomp D fract"), Clamp::LocalIncomp, Scale::None, 1, Zero(0.05f)},
};

// The letter is pasted into the fit flag and the label, and the variables are doubles, hence GD.
// The cond argument is inserted without parentheses, so one joined by || at its top level must
// bring its own, as the calls for B, C and D do.
#define CORR(key, cond, var, letter)                                                                   \
  {key, COND(cond && bXpContainIsotherm && bIsoConcCorrectionUsed && bIsoConcCorrectionFit##letter),   \
   GD(var), LBL("correction factor for concentrations of " #letter " in isotherm "), Clamp::FloorZero, \
   Scale::None, 1, Zero(0.01f)}

// Component A is always present, so the condition is simply true. The tables from here to H18 are
// small because run-wide corrections alternate with concentrations that loop over experiments.
const Row kGroupH11[] = {CORR("H11", true, CtotHetACorrection, A)};
// The test on DLS is made in the row, since its block takes all experiments.
const Row kGroupH12[] = {
    {"H12", COND(c.e->ExperimentType == DLS && c.e->bFitDLSCoherenceAreas),
     [](const Ctx& c) -> float { return static_cast<float>(c.e->DLSCoherenceAreas); },
     [](const Ctx& c, float v) { c.e->DLSCoherenceAreas = static_cast<double>(v); }, LBLXP("Iacc(0)(xp %d)"),
     Clamp::None, Scale::None, 1, Zero(0.01f)},
};

// The getter, setter and label ask ConcPerFile and the count does so through ConcCount. For
// experiment 2 with 3 files the labels are "cA,1 (xp 2)" to "cA,3 (xp 2)"; for velocity data there
// is one, "ctot A (xp 2)", and c.j is not used for the value. The component number k is passed on
// to the row beside its scale.
#define CONC(key, flag, k, letter)                                                                   \
  {key, COND(flag), [](const Ctx& c) -> float {                                                       \
     return ConcPerFile(c) ? c.e->ppMultiLocalConcentrations[c.j][k] : c.e->pLocalConcentrations[k]; \
   },                                                                                                 \
   [](const Ctx& c, float v) {                                                                        \
     if (ConcPerFile(c))                                                                              \
       c.e->ppMultiLocalConcentrations[c.j][k] = v;                                                   \
     else                                                                                             \
       c.e->pLocalConcentrations[k] = v;                                                              \
   },                                                                                                 \
   [](const Ctx& c, char* o) {                                                                        \
     if (ConcPerFile(c))                                                                              \
       std::snprintf(o, PARNAMEMAX, "c" #letter ",%d (xp %d)", c.j, c.xp);                            \
     else                                                                                             \
       std::snprintf(o, PARNAMEMAX, "ctot " #letter " (xp %d)", c.xp);                                \
   },                                                                                                 \
   Clamp::FloorZeroWB, Scale::S1orS3, k, Kind(Rnd::Conc), 10, ConcCount}

// The block adds the type test and the ownership through iLINKCONCSA, so linked experiments share
// one concentration.
const Row kGroupH13[] = {CONC("H13", VaryCtotHetA, 1, A)};
const Row kGroupH14c[] = {CORR("H14", (VaryCtotHetB || bIsoConcCorrectionFitB) && TwoPlus(), CtotHetBCorrection, B)};
// Two exclusive rows under one key: bConcBMolarRatio decides whether B is floated as a
// concentration or as its ratio to A. The concentration may give one entry per file, the ratio has
// one per experiment.
const Row kGroupH15[] = {
    CONC("H15", VaryCtotHetB && TwoPlus() && !bConcBMolarRatio, 2, B),
    {"H15", COND(VaryCtotHetB && TwoPlus() && bConcBMolarRatio), XF(ABCMolarRatios[1]),
     LBLXP("molar ratio B/A (xp %d)"), Clamp::FloorZeroWB, Scale::None, 1, LimLo0()},
};
const Row kGroupH16[] = {CORR("H16", (VaryCtotHetC || bIsoConcCorrectionFitC) && ThreePlus(), CtotHetCCorrection, C)};
const Row kGroupH17[] = {CONC("H17", VaryCtotHetC && ThreePlus(), 3, C)};
// Component D has a correction factor here but no row for a concentration of its own to follow it,
// as A, B and C have.
const Row kGroupH18[] = {CORR("H18", (VaryCtotHetD || bIsoConcCorrectionFitD) && Four(), CtotHetDCorrection, D)};

// Several tests must hold: the experiment owns the coefficient, the run is not all DLS or all ITC,
// the experiment's own flag is set, the component exists in the model, and the type has an
// extinction coefficient. The label again joins the letter to a format whose %d is the slot.
#define EXT(key, link, flag, var, comps, letter)                                                          \
  {key, COND(Owns(link, c) && !bAllXpDLS && !bAllXpITC && c.e->flag && (comps) && !NoExtinction(c.e)),   \
   XF(var), LBLXP("extinction coefficient " #letter " (xp %d)"), Clamp::FloorZero, Scale::None, 1,       \
   Kind(Rnd::Ext), 50}

// Ownership is tested row by row and not in the block, because these rows follow four different
// link arrays: an experiment may share its meniscus and still own its extinction coefficient for
// A.
const Row kGroupH1923[] = {
    {"H19", COND(OwnsMenBot(c) && c.e->blocalVaryMeniscus), XF(Meniscus), LBLXP("meniscus (xp %d)"),
     Clamp::Meniscus, Scale::None, 1, Kind(Rnd::Men), 10},
    {"H20", COND(OwnsMenBot(c) && c.e->blocalVaryBottom), XF(Bottom), LBLXP("bottom (xp %d)"), Clamp::Bottom,
     Scale::None, 1, Kind(Rnd::Bot), 10},
    EXT("H21", iLINKEXTCOEFFA, bVaryExtinctionCoeffA, xExtinctionCoeffA, true, A),
    EXT("H22", iLINKEXTCOEFFB, bVaryExtinctionCoeffB, xExtinctionCoeffB, TwoPlus(), B),
    EXT("H23", iLINKEXTCOEFFC, bVaryExtinctionCoeffC, xExtinctionCoeffC, ThreePlus(), C),
};

// This block carries no branch letter, so the rows have to ask for an interacting system
// themselves. I34 puts the same two tests in its block.
const Row kGroupI12[] = {
    {"I1", COND(IsInteractingSystem() && bXpContainITC && VaryGlobalITCCellConcCorrection),
     GF(GlobalITCCellConcCorrection), LBL("glob cell Corr"), Clamp::ConcCorr, Scale::None, 1, Zero(0.01f)},
    {"I2", COND(IsInteractingSystem() && bXpContainITC && VaryGlobalITCSyringConcCorrection),
     GF(GlobalITCSyringConcCorrection), LBL("glob syr corr"), Clamp::ConcCorr, Scale::None, 1, Zero(0.01f)},
};

// Corrections per experiment, floated independently of the run-wide pair in I1 and I2 through the
// experiment's own flags.
const Row kGroupI34[] = {
    {"I3", COND(c.e->bFitITCCellConcCorrLocal), XF(ITCCellConcCorrFactor), LBLXP("loc%d cell Corr"),
     Clamp::ConcCorr, Scale::None, 1, Zero(0.01f)},
    {"I4", COND(c.e->bFitITCSyringConcCorrLocal), XF(ITCSyringConcCorrFactor), LBLXP("loc%d syr Corr"),
     Clamp::ConcCorr, Scale::None, 1, Zero(0.01f)},
};

// Neither this macro nor the two after it names a model, because block J already requires
// bQuadABCD in a four-component system. Used in another block, they would float these constants
// without that test.
#define JS(key, flag, var)                                                                               \
  {key, COND(bXpContainSVELorDLS && flag), GF(var), LBL(#var), Clamp::None, Scale::None, 1, LimLo0(), 10, \
   nullptr, nullptr, kNonNegative}
// For logarithms of constants and cooperativities, which have no clamp and no lower limit on the
// random start.
#define JK(key, flag, var) {key, COND(flag), GF(var), LBL(#var), Clamp::None, Scale::None, 1, Zero(0.01f)}
// Enthalpies need ITC data, so without it their flags have no effect.
#define JH(key, flag, var) \
  {key, COND(bXpContainITC && flag), GF(var), LBL(#var), Clamp::None, Scale::None, 1, LimLo0(), 50}

// Adds to the rows of group G, which also list bQuadABCD: A, B, C and their complexes come from
// there, and this table supplies the species and steps that involve D.
const Row kGroupJ[] = {
    JS("J1", VarySHetD, SHetD),       JS("J2", VarySHetCD, SHetCD),     JS("J3", VarySHetDA, SHetDA),
    JS("J4", VarySHetBCD, SHetBCD),   JS("J5", VarySHetCDA, SHetCDA),   JS("J6", VarySHetDAB, SHetDAB),
    JS("J7", VarySHetABCD, SHetABCD), JK("J8", VarylogHetKCD, logHetKCD), JK("J9", VarylogHetKDA, logHetKDA),
    JK("J10", VarylogHetBCDcoop, logHetBCDcoop), JK("J11", VarylogHetCDAcoop, logHetCDAcoop),
    JK("J12", VarylogHetDABcoop, logHetDABcoop), JK("J13", VarylogHetABCDcoop, logHetABCDcoop),
    JH("J14", VaryHetEnthalpyCD, HetEnthalpyCD), JH("J15", VaryHetEnthalpyDA, HetEnthalpyDA),
    JH("J16", VaryHetEnthalpyddBCD, HetEnthalpyddBCD), JH("J17", VaryHetEnthalpyddCDA, HetEnthalpyddCDA),
    JH("J18", VaryHetEnthalpyddDAB, HetEnthalpyddDAB), JH("J19", VaryHetEnthalpyddABCD, HetEnthalpyddABCD),
};

// For blocks without a condition of their own; the branch letter, where there is one, and the rows
// decide.
bool Always() { return true; }
// Gates block A alone. The frictional ratio of the next block needs bContinuousSDistribution
// itself, so the two-dimensional modes float the boundaries but not that ratio.
bool ContinuousModes() {
  return bContinuousSDistribution || b2dDistSFFAnalysis || b2dDistSRAnalysis || b2dDistMFFAnalysis;
}

// Species fractions: when the fitted fractions exceed what the fixed ones leave, they are
// scaled down to fill it. Fixed fractions summing to more than 1 leave nothing: the fitted
// ones are then set to 0 (a negative factor would make them negative).
void SpeciesFractionRule() {
  // Without the mass balance these values are not fractions of a whole, and scaling them would
  // change them without reason.
  if (!bSpeciesMassBalance) return;
  double fixedsum = 0, fittedsum = 0;
  // Component 1 is left out, as in D2. Components that do not exist are skipped, so what their
  // entries hold does not count against the total.
  for (int k = 2; k <= 4; k++) {
    if (!piComponentExist[k]) continue;
    if (piVaryConc[k])
      fittedsum += pfConcentration[k];
    else
      fixedsum += pfConcentration[k];
  }
  double avail = 1.0 - fixedsum;
  // Fractions that fit are left as they are and are not scaled up to fill the rest. An exact fit
  // also returns here.
  if (fittedsum <= avail) return;
  // Past the return above the fitted sum exceeds avail, so when avail is positive the divisor is
  // too. With 0.3 fixed and 0.5 and 0.4 fitted, avail is 0.7 and the factor 0.7 / 0.9 = 0.778.
  double factor = avail > 0 ? avail / fittedsum : 0.0;
  // One factor for all keeps the ratios between the fitted fractions: 0.5 and 0.4 become 0.389 and
  // 0.311, which with the fixed 0.3 make 1. The fixed fractions are not touched.
  for (int k = 2; k <= 4; k++)
    if (piComponentExist[k] && piVaryConc[k]) pfConcentration[k] = static_cast<float>(pfConcentration[k] * factor);
}

// Gives the pointer and the number of rows as two initializers. It needs the array itself; given a
// pointer, sizeof would yield a wrong count.
#define ROWS(a) a, static_cast<int>(sizeof(a) / sizeof(a[0]))

// The order here is the order of the parameter vector, so moving or inserting a block shifts the
// position of everything after it. Letter 0 marks blocks outside the branches, and the letter F
// covers the tables of F, G and H together. The fields after the letter are the condition, the
// kind of loop, the experiment filter for Loop::Experiments, the upper index for Loop::Index, the
// rows and their number; D2 adds a rule that works on its values together.
const Block kBlocks[] = {
    {"A", 0, ContinuousModes, Loop::Experiments, OwnsMenBot, nullptr, ROWS(kGroupA)},
    {"A2", 0, [] { return bContinuousSDistribution; }, Loop::Global, nullptr, nullptr, ROWS(kGroupA2)},
    {"B1", 0, GlobalSignalFactors, Loop::Experiments, NotFirstActive, nullptr, ROWS(kGroupB1)},
    {"B23", 0, HybridModes, Loop::Index, nullptr, [] { return MAXMIXCONTIDISC; }, ROWS(kGroupB23)},
    {"B415", 0, HybridModes, Loop::Global, nullptr, nullptr, ROWS(kGroupB415)},
    {"B16", 0, [] { return bFloMultiContiDisc && pFLUOROPHORES != nullptr; }, Loop::Global, nullptr, nullptr,
     ROWS(kGroupB16)},
    {"C", 0, Always, Loop::Global, nullptr, nullptr, ROWS(kGroupC)},
    {"C13", 0, Always, Loop::Experiments, TakesAll, nullptr, ROWS(kGroupC13)},
    {"C14", 0, Always, Loop::Global, nullptr, nullptr, ROWS(kGroupC14)},
    {"D1", 'D', Always, Loop::Experiments, TakesAll, nullptr, ROWS(kGroupD1)},
    {"D2", 'D', Always, Loop::Index, nullptr, [] { return 4; }, ROWS(kGroupD2), SpeciesFractionRule},
    {"D34", 'D', Always, Loop::Index, nullptr, [] { return 4; }, ROWS(kGroupD34)},
    {"D56", 'D', Always, Loop::Experiments, OwnsMenBot, nullptr, ROWS(kGroupD56)},
    {"E1", 'E', Always, Loop::Experiments, TakesAll, nullptr, ROWS(kGroupE1)},
    {"E25", 'E', Always, Loop::Global, nullptr, nullptr, ROWS(kGroupE25)},
    {"E67", 'E', Always, Loop::Experiments, OwnsMenBot, nullptr, ROWS(kGroupE67)},
    {"F12", 'F', [] { return bXpContainAnisotropy && bMonoDimer; }, Loop::Experiments,
     [](const Ctx& c) { return c.e->ExperimentType == ANISOTROPY && c.e->bLocalAnisotropySpecies; }, nullptr,
     ROWS(kGroupF12)},
    {"F315", 'F', Always, Loop::Global, nullptr, nullptr, ROWS(kGroupF315)},
    {"F16", 'F', Always, Loop::Experiments,
     [](const Ctx& c) {
       // Ownership of entry 1 stands for the whole set of factors, so an experiment linked to
       // another through entry 1 floats none of its own in this block.
       return c.e->DataType == SWLIMITSISOTHERM && c.e->bXpWithQuenchFactors && OwnsSpecChange(c, 1);
     },
     nullptr, ROWS(kGroupF16)},
    {"F1724", 'F', SpecChangeModel, Loop::Experiments,
     [](const Ctx& c) { return c.e->ExperimentType == ANISOTROPY || c.e->ExperimentType == SPECTROSCOPY; }, nullptr,
     ROWS(kGroupF1724)},
    {"G", 'F', Always, Loop::Global, nullptr, nullptr, ROWS(kGroupG)},
    {"G41", 'F', [] { return bHetABCGlobalITCSalt; }, Loop::Experiments, TakesAll, nullptr, ROWS(kGroupG41)},
    {"G42", 'F', Always, Loop::Global, nullptr, nullptr, ROWS(kGroupG42)},
    {"H14", 'F', Always, Loop::Global, nullptr, nullptr, ROWS(kGroupH14)},
    {"H510", 'F', Always, Loop::Experiments, TakesAll, nullptr, ROWS(kGroupH510)},
    {"H11", 'F', Always, Loop::Global, nullptr, nullptr, ROWS(kGroupH11)},
    {"H12", 'F', Always, Loop::Experiments, TakesAll, nullptr, ROWS(kGroupH12)},
    {"H13", 'F', Always, Loop::Experiments, [](const Ctx& c) { return ConcType(c.e) && Owns(iLINKCONCSA, c); },
     nullptr, ROWS(kGroupH13)},
    {"H14c", 'F', Always, Loop::Global, nullptr, nullptr, ROWS(kGroupH14c)},
    {"H15", 'F', Always, Loop::Experiments, [](const Ctx& c) { return ConcType(c.e) && Owns(iLINKCONCSB, c); },
     nullptr, ROWS(kGroupH15)},
    {"H16", 'F', Always, Loop::Global, nullptr, nullptr, ROWS(kGroupH16)},
    {"H17", 'F', Always, Loop::Experiments, [](const Ctx& c) { return ConcType(c.e) && Owns(iLINKCONCSC, c); },
     nullptr, ROWS(kGroupH17)},
    {"H18", 'F', Always, Loop::Global, nullptr, nullptr, ROWS(kGroupH18)},
    {"H1923", 'F', Always, Loop::Experiments, TakesAll, nullptr, ROWS(kGroupH1923)},
    {"I12", 0, Always, Loop::Global, nullptr, nullptr, ROWS(kGroupI12)},
    {"I34", 0, [] { return IsInteractingSystem() && bXpContainITC; }, Loop::Experiments, TakesAll, nullptr,
     ROWS(kGroupI34)},
    {"J", 0, [] { return IsQuadComponentInteractingSystem() && bQuadABCD; }, Loop::Global, nullptr, nullptr,
     ROWS(kGroupJ)},
};

}  // namespace

// The count is written through n, which must not be null. The table is constant and lives as long
// as the program, so callers may keep the pointer and must not free it.
const Block* Blocks(int* n) {
  *n = static_cast<int>(sizeof(kBlocks) / sizeof(kBlocks[0]));
  return kBlocks;
}

// The first match wins, so the order settles cases where several modes are set: any of the
// species, discrete or hybrid flags gives D, even for an interacting system. The result is one
// letter, so the blocks of at most one branch apply.
char CurrentBranch() {
  if (bSpeciesAnalysis || bVelBoundSlope || bDiscreteDistribution || bSpeciesMassBalance || bMixContiDisc ||
      bGlobMixContiDisc || bMultiWLContiDisc || bFloMultiContiDisc)
    return 'D';
  // Both conditions are needed: nonideal sedimentation without AUC data goes on to the test for an
  // interacting system.
  if (bNonIdealSedimentation && bXpContainAUC) return 'E';
  if (IsInteractingSystem()) return 'F';
  // No branch applies, as for a purely continuous distribution; the blocks with letter 0 still do.
  return 0;
}

}  // namespace pv
