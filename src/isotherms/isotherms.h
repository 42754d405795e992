// Isotherm models of the sedimentation-derived kinds: the model drivers (one per interaction
// model), the kind adapters that give them their species weights, the reaction-boundary
// isotherms and the sw-limits isotherm.
//
// Drivers evaluate an isotherm experiment at its data points into ppAFit and, outside fits, on
// its dense curve into ppPrettyFit (isoframe.h describes the frame). Weights are species
// properties chosen by the adapter (s-values, buoyant masses, 1 for populations …); the
// concentration-dependence factors (L/mol) enter only the signal-weighted average.
//
// Adapters take the experiment, compute the weights from the global model parameters (stored
// s20,w values and molar masses converted to the experiment's buffer unless the experiment's
// bBufferCorrectionsMade is set), raise the mode flag of their kind around the driver call and
// lower it again. Names: kind prefix + model suffix.
#pragma once

// The declarations below use the experiment through pointers, so this forward declaration is
// enough and the class definition need not be included.
class CExperiment;

// ---- self-association drivers ----
void IsothermCalculateHomoAssoc(CExperiment* pxp, double weight1, double weightN, double weightInc,
                                double concdepfact);
// Three species weights, numbered 1, 2 and 4, come before the incompetent part. As in the other
// drivers, all weights are plain doubles, so a swapped pair compiles without complaint.
void IsothermCalculateHomoAssocMoDiTe(CExperiment* pxp, double weight1, double weight2,
                                      double weight4, double weightInc, double concdepfact);
// Here the association numbers are M and N instead of fixed ones, and each of the two assemblies
// has its own weight.
void IsothermCalculateHomoMN(CExperiment* pxp, double weight1, double weightM, double weightN,
                             double weightInc, double concdepfact);

// ---- two-component drivers ----
void IsothermCalculateABC(CExperiment* pxp, double weightA, double weightB, double weightAB,
                          double weightincA, double weightincB, double concdepfactA,
                          double concdepfactB);
// One weight stands for both 1:1 complexes. Where AB and BA need different weights, the
// independent-site driver below takes them separately.
void IsothermCalculateABC2Site(CExperiment* pxp, double weightA, double weightB, double weightAB,
                               double weightABB, double weightincA, double weightincB,
                               double concdepfactA, double concdepfactB);
// weightABB is the weight of BAB.
void IsothermCalculateABC2Site_indep(CExperiment* pxp, double weightA, double weightB,
                                     double weightAB, double weightBA, double weightABB,
                                     double weightincA, double weightincB, double concdepfactA,
                                     double concdepfactB);
// Five species, from free A and B up to one A carrying three B. This agrees with the five species
// columns that RunPopulation demands for the trimer model.
void IsothermCalculateABTrimer(CExperiment* pxp, double weightA, double weightB, double weightAB,
                               double weightABB, double weightABBB, double weightincA,
                               double weightincB, double concdepfactA, double concdepfactB);
// The AA dimer is a species of its own, and its weight comes second, before that of B. An argument
// list copied from IsothermCalculateABC2Site would therefore put B's weight on AA.
void IsothermCalculateAABC2Site(CExperiment* pxp, double weightA, double weightAA, double weightB,
                                double weightAB, double weightAAB, double weightAABB,
                                double weightincA, double weightincB, double concdepfactA,
                                double concdepfactB);
// Eight species: those of IsothermCalculateAABC2Site plus BB and BBA. The new weights stand in the
// middle of the list, so the arguments after weightB shift.
void IsothermCalculateAABBCC2Site(CExperiment* pxp, double weightA, double weightAA,
                                  double weightB, double weightBB, double weightAB,
                                  double weightAAB, double weightBBA, double weightAABB,
                                  double weightincA, double weightincB, double concdepfactA,
                                  double concdepfactB);
// Like IsothermCalculateAABBCC2Site but without AAB and BBA, which leaves six species: A, AA, B,
// BB, AB and AABB.
void IsothermCalculateAABBCCHomoHetero(CExperiment* pxp, double weightA, double weightAA,
                                       double weightB, double weightBB, double weightAB,
                                       double weightAABB, double weightincA, double weightincB,
                                       double concdepfactA, double concdepfactB);

// ---- three-component drivers (one concentration-dependence factor on the sum of totals) ----
void IsothermCalculateHetABCTriple(CExperiment* pxp, double weightA, double weightB,
                                   double weightC, double weightAB, double weightAC,
                                   double weightABC, double weightincA, double weightincB,
                                   double weightincC, double concdepfact);
// The list of IsothermCalculateHetABCTriple without weightABC: B and C both bind A, but no complex
// holds both. That leaves five species, the number RunPopulation expects for bHetABC_comp.
void IsothermCalculateHetABCTriple_comp(CExperiment* pxp, double weightA, double weightB,
                                        double weightC, double weightAB, double weightAC,
                                        double weightincA, double weightincB, double weightincC,
                                        double concdepfact);
// Ten species. The letter order tells the sites apart, so AB and BA, or ABC and BAC, are separate
// species with weights of their own.
void IsothermCalculateHetABBCTriple(CExperiment* pxp, double weightA, double weightB,
                                    double weightC, double weightAB, double weightBA,
                                    double weightBAB, double weightAC, double weightABC,
                                    double weightBAC, double weightBABC, double weightincA,
                                    double weightincB, double weightincC, double concdepfact);
// Twelve species. The seventh weight is BC here but AC in IsothermCalculateHetABBCTriple, because
// C binds to B in this model; CBAB and CBABC come in addition.
void IsothermCalculateHetABBCCTriple(CExperiment* pxp, double weightA, double weightB,
                                     double weightC, double weightAB, double weightBA,
                                     double weightBAB, double weightBC, double weightABC,
                                     double weightBAC, double weightBABC, double weightCBAB,
                                     double weightCBABC, double weightincA, double weightincB,
                                     double weightincC, double concdepfact);
// A and C compete for B, and no species holds both. Note the order: CB comes before BC, although
// AB comes before BA.
void IsothermCalculateHetABC2Site_comp(CExperiment* pxp, double weightA, double weightB,
                                       double weightC, double weightAB, double weightBA,
                                       double weightBAB, double weightCB, double weightBC,
                                       double weightBCB, double weightincA, double weightincB,
                                       double weightincC, double concdepfact);
// The macroscopic form has no separate BA and BC, so seven weights remain of the nine above.
void IsothermCalculateHetABC2Site_compMACRO(CExperiment* pxp, double weightA, double weightB,
                                            double weightC, double weightAB, double weightBAB,
                                            double weightCB, double weightBCB, double weightincA,
                                            double weightincB, double weightincC,
                                            double concdepfact);
// B and C compete for the two sites of A, so the mixed complexes BAC and CAB exist beside BAB and
// CAC. That makes eleven species weights ahead of the three incompetent parts.
void IsothermCalculateHetABC2Site_comp2(CExperiment* pxp, double weightA, double weightB,
                                        double weightC, double weightAB, double weightBA,
                                        double weightBAB, double weightAC, double weightCA,
                                        double weightCAC, double weightBAC, double weightCAB,
                                        double weightincA, double weightincB, double weightincC,
                                        double concdepfact);

// ---- surface-binding drivers ----
// A on the sensor surface (Atot = the experiment's xExtinctionCoeffA), the solution components
// at the column concentrations, no correction factors: closed forms, plain weighted sum of the
// species and incompetent parts.
void SurfIsothermCalculateABC(CExperiment* pxp, double weightA, double weightB, double weightAB,
                              double weightincA, double weightincB);
// Second constant K1·10^logKa2Ka1ratio, or K1·10^logCoopAB12 under the macroscopic competition
// model for an experiment whose C is zero throughout.
void SurfIsothermCalculateABC2Site(CExperiment* pxp, double weightA, double weightB,
                                   double weightAB, double weightABB, double weightincA,
                                   double weightincB);
// Takes the same weights in the same order as IsothermCalculateHetABCTriple, but ends without a
// concentration-dependence factor.
void SurfIsothermCalculateHetABCTriple(CExperiment* pxp, double weightA, double weightB,
                                       double weightC, double weightAB, double weightAC,
                                       double weightABC, double weightincA, double weightincB,
                                       double weightincC);

// ---- kind adapters ----
// SwIsothermCalculate…
void SwIsothermCalculateABC(CExperiment* pCurrentExperiment);
// TALVORN_ROW in the run code builds this name from prefix and suffix. Every suffix in its table
// has to exist under the sw, complex, signal-fraction and Mw prefixes, so a model is renamed in
// all four groups together.
void SwIsothermCalculateABC2Site(CExperiment* pCurrentExperiment);
void SwIsothermCalculateABC2Site_indep(CExperiment* pCurrentExperiment);
void SwIsothermCalculateABTrimer(CExperiment* pCurrentExperiment);
void SwIsothermCalculateAABC2Site(CExperiment* pCurrentExperiment);
void SwIsothermCalculateAABBCC2Site(CExperiment* pCurrentExperiment);
void SwIsothermCalculateAABBCCHomoHetero(CExperiment* pCurrentExperiment);
void SwIsothermCalculateHetABCTriple(CExperiment* pCurrentExperiment);
// The suffix is ABC_comp, without the Het that the triple models carry; the table row for
// bHetABC_comp relies on this spelling.
void SwIsothermCalculateABC_comp(CExperiment* pCurrentExperiment);
void SwIsothermCalculateHetABBCTriple(CExperiment* pCurrentExperiment);
void SwIsothermCalculateHetABBCCTriple(CExperiment* pCurrentExperiment);
// Can run on data that came with two columns: RunSwKind appends a zero C column once the user
// agrees, and calls the calculator after checking that three columns are there. The same holds for
// the compMACRO adapter below.
void SwIsothermCalculateABC2Site_comp(CExperiment* pCurrentExperiment);
void SwIsothermCalculateABC2Site_compMACRO(CExperiment* pCurrentExperiment);
// No zero C column is offered for this model; RunISOTHERM turns its data away unless three columns
// are present.
void SwIsothermCalculateABC2Site_comp2(CExperiment* pCurrentExperiment);
// The self-association adapters have no row in the model table, so RunISOTHERM does not select
// them.
void SwIsothermCalculateHomoAssoc(CExperiment* pCurrentExperiment);
void SwIsothermCalculateHomoAssocMoDiTe(CExperiment* pCurrentExperiment);
void SwIsothermCalculateHomoMN(CExperiment* pCurrentExperiment);
// SwComplexIsothermCalculate…
void SwComplexIsothermCalculateABC(CExperiment* pCurrentExperiment);
// The complex group is chosen for SWCOMPLEXISOTHERM data. RunSwKind may raise SimSwAInvisible
// around these calls as it does for the plain sw group, so both mode flags can be up at once.
void SwComplexIsothermCalculateABC2Site(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateABC2Site_indep(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateABTrimer(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateAABC2Site(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateAABBCC2Site(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateAABBCCHomoHetero(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateHetABCTriple(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateABC_comp(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateHetABBCTriple(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateHetABBCCTriple(CExperiment* pCurrentExperiment);
// As in the plain sw group, two-column data may reach this adapter and the next after a zero C
// column has been appended.
void SwComplexIsothermCalculateABC2Site_comp(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateABC2Site_compMACRO(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateABC2Site_comp2(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateHomoAssoc(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateHomoAssocMoDiTe(CExperiment* pCurrentExperiment);
void SwComplexIsothermCalculateHomoMN(CExperiment* pCurrentExperiment);
// SwSigFractComplxIsothermCalculate…
void SwSigFractComplxIsothermCalculateABC(CExperiment* pCurrentExperiment);
// Chosen for SIGFRACTCOMPLEXISOTHERM data. The prefix is spelled Complx, and TALVORN_ROW pastes
// the suffix onto exactly that spelling.
void SwSigFractComplxIsothermCalculateABC2Site(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateABC2Site_indep(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateABTrimer(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateAABC2Site(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateAABBCC2Site(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateAABBCCHomoHetero(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateHetABCTriple(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateABC_comp(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateHetABBCTriple(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateHetABBCCTriple(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateABC2Site_comp(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateABC2Site_compMACRO(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateABC2Site_comp2(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateHomoAssoc(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateHomoAssocMoDiTe(CExperiment* pCurrentExperiment);
void SwSigFractComplxIsothermCalculateHomoMN(CExperiment* pCurrentExperiment);
// MwIsothermCalculate…
void MwIsothermCalculateABC(CExperiment* pCurrentExperiment);
// Chosen for MWISOTHERMDATA. RunSwKind keeps SimSwAInvisible unchanged by experiment settings
// here, passing false to the guard for this kind.
void MwIsothermCalculateABC2Site(CExperiment* pCurrentExperiment);
void MwIsothermCalculateABC2Site_indep(CExperiment* pCurrentExperiment);
void MwIsothermCalculateABTrimer(CExperiment* pCurrentExperiment);
void MwIsothermCalculateAABC2Site(CExperiment* pCurrentExperiment);
void MwIsothermCalculateAABBCC2Site(CExperiment* pCurrentExperiment);
void MwIsothermCalculateAABBCCHomoHetero(CExperiment* pCurrentExperiment);
void MwIsothermCalculateHetABCTriple(CExperiment* pCurrentExperiment);
void MwIsothermCalculateABC_comp(CExperiment* pCurrentExperiment);
void MwIsothermCalculateHetABBCTriple(CExperiment* pCurrentExperiment);
void MwIsothermCalculateHetABBCCTriple(CExperiment* pCurrentExperiment);
// Needs three columns in the data themselves: for the Mw kind no zero C column is offered, so
// two-column data end in the incompatibility message.
void MwIsothermCalculateABC2Site_comp(CExperiment* pCurrentExperiment);
void MwIsothermCalculateABC2Site_compMACRO(CExperiment* pCurrentExperiment);
void MwIsothermCalculateABC2Site_comp2(CExperiment* pCurrentExperiment);
void MwIsothermCalculateHomoAssoc(CExperiment* pCurrentExperiment);
void MwIsothermCalculateHomoAssocMoDiTe(CExperiment* pCurrentExperiment);
void MwIsothermCalculateHomoMN(CExperiment* pCurrentExperiment);
// PopIsothermCalculate… (raise bPartialPop around the driver)
void PopIsothermCalculateABC(CExperiment* pCurrentExperiment);
// RunPopulation calls it for two concentration columns and four species columns: A, B, AB and ABB.
void PopIsothermCalculateABC2Site(CExperiment* pCurrentExperiment);
void PopIsothermCalculateABTrimer(CExperiment* pCurrentExperiment);
// Needs three concentration columns and six species columns, one for each species weight of the
// triple driver: A, B, C, AB, AC and ABC.
void PopIsothermCalculateHetABCTriple(CExperiment* pCurrentExperiment);
void PopIsothermCalculateABC_comp(CExperiment* pCurrentExperiment);
// The population table lists hetero-association models, so RunPopulation does not reach the
// self-association adapters.
void PopIsothermCalculateHomoAssoc(CExperiment* pCurrentExperiment);
void PopIsothermCalculateHomoAssocMoDiTe(CExperiment* pCurrentExperiment);
void PopIsothermCalculateHomoMN(CExperiment* pCurrentExperiment);
// GilbertSwIsothermCalculate…
void GilbertSwIsothermCalculateABC(CExperiment* pCurrentExperiment);
void GilbertSwIsothermCalculateABC2Site(CExperiment* pCurrentExperiment);
// RunBoundaryKind selects it when SHetAB2AB is exactly 1, that is, when AB and BA share one
// s-value.
void GilbertSwIsothermCalculateABC2Site_indepINDISTING(CExperiment* pCurrentExperiment);
void GilbertSwIsothermCalculateABTrimer(CExperiment* pCurrentExperiment);
// For data whose C is zero throughout, either as loaded or after a zero column was appended. It
// also requires SHetAB2AB to be exactly 1.
void GilbertSwIsothermCalculateABC2Site_compAllCZero(CExperiment* pCurrentExperiment);
// The same condition on C applies, but SHetAB2AB is not tested for the macroscopic model.
void GilbertSwIsothermCalculateABC2Site_compMACROAllCZero(CExperiment* pCurrentExperiment);
// GilbertPopIsothermCalculate…
void GilbertPopIsothermCalculateABC(CExperiment* pCurrentExperiment);
// Each population adapter here is selected under the same conditions as its s-value twin above,
// since RunBoundaryKind hands both to one choice.
void GilbertPopIsothermCalculateABC2Site(CExperiment* pCurrentExperiment);
void GilbertPopIsothermCalculateABC2Site_indepINDISTING(CExperiment* pCurrentExperiment);
void GilbertPopIsothermCalculateABTrimer(CExperiment* pCurrentExperiment);
void GilbertPopIsothermCalculateABC2Site_compAllCZero(CExperiment* pCurrentExperiment);
void GilbertPopIsothermCalculateABC2Site_compMACROAllCZero(CExperiment* pCurrentExperiment);

// ---- reaction-boundary isotherms ----
// Effective particle theory: the fast (reaction) boundary's s-value, or the amplitudes of the
// slow boundary (data set 1) and the fast boundary (data set 2) under bPartialPop.
void PseudoParticleIsothermABC(CExperiment* pxp, double sA, double sB, double sAB);
// The arguments are s-values and not general weights, because the theory works out how the
// boundaries move. There is no argument for an incompetent part or a concentration-dependence
// factor.
void PseudoParticleIsothermABC2Site(CExperiment* pxp, double sA, double sB, double sAB,
                                    double sABB);
void PseudoParticleIsothermABTrimer(CExperiment* pxp, double sA, double sB, double sAB,
                                    double sABB, double sABBB);
// The two boundaries of one loading composition (s-values, signals); false when the theory
// refused (all four outputs 0).
bool CalculatePP_ABC(double velA, double velB, double velC, double Ka, double extincA,
                     double extincB, double matot, double mbtot, double* swslow, double* swfast,
                     double* ampslow, double* ampfast);
// The third velocity is called velC, but it stands where CalculateGilbertABC2Site has velAB. The
// results come back through the last four pointers.
bool CalculatePP_ABC2Site(double velA, double velB, double velC, double velABB, double Ka,
                          double K2seq, double extincA, double extincB, double matot,
                          double mbtot, double* swslow, double* swfast, double* ampslow,
                          double* ampfast);
// The return value has to be tested: a caller that ignored false would go on with zero s-values
// and zero signals as if they were results.
bool CalculatePP_ABTrimer(double velA, double velB, double velC, double velABB, double velABBB,
                          double Ka, double K2seq, double K3seq, double extincA, double extincB,
                          double matot, double mbtot, double* swslow, double* swfast,
                          double* ampslow, double* ampfast);
// Numerical Gilbert-Jenkins construction (used while bPseudoParticleIsotherm is false).
void GilbertIsothermABC(CExperiment* pxp, double sA, double sB, double sAB);
void GilbertIsothermABC2Site(CExperiment* pxp, double sA, double sB, double sAB, double sABB);
// Has the same parameter list as CalculatePP_ABC, so either method can be called with the same
// arguments.
bool CalculateGilbertABC(double velA, double velB, double velC, double Ka, double extincA,
                         double extincB, double matot, double mbtot, double* swslow,
                         double* swfast, double* ampslow, double* ampfast);
// Matches CalculatePP_ABC2Site position by position; the two constants are merely named
// differently.
bool CalculateGilbertABC2Site(double velA, double velB, double velAB, double velABB, double Ka1,
                              double Ka2, double extincA, double extincB, double matot,
                              double mbtot, double* swslow, double* swfast, double* ampslow,
                              double* ampfast);

// ---- sw-limits isotherm ----
// The model in table form: species 1..ncomps are the free components; s[k] at the
// experiment's conditions, K[k] overall constants (1 for free components), N[j][k]
// stoichiometry, q[k] quench factors (all 1-based).
struct SwLimitsModelTable {
  // For A + B = AB this is 2: species 1 is A, species 2 is B, and the complex AB follows as
  // species 3.
  int ncomps = 0;
  // Counts the free components too, so A, B and AB give 3. As the arrays are 1-based, the last
  // valid species index is nspecs itself.
  int nspecs = 0;
  // The struct has no destructor, so it does not release its arrays, and a copy shares them with
  // the original. The null defaults mean that the arrays must be set before the table is used.
  double* s = nullptr;
  // Overall means formation from the free components, not from the previous complex. With stepwise
  // constants of 1e6 and 2e5, ABB gets 1e6 · 2e5 = 2e11.
  double* K = nullptr;
  // The component comes first and the species second. If ABB is species 4, then N[1][4] = 1 and
  // N[2][4] = 2, so its concentration is K[4] · a · b², with a and b the free concentrations.
  double** N = nullptr;
  // Indexed by species like s and K, not by component.
  double* q = nullptr;
};
// The isotherm of the current model (table from MakeModelVelKStoich).
void SwLimitsIsothermCalculate(CExperiment* pCurrentExperiment);
// The same over a given table.
void SwLimitsIsothermCalculateTable(CExperiment* pxp, const SwLimitsModelTable& table);
