// Speciation of the selected interaction model at given totals, as the speciation tools use it
// (the mass-action-law calculator, the species population plot and the explorer's species
// shares): which model is selected, its constants formed once from the parameter store, one call
// of its dedicated mass-conservation solver (plain solution speciation, NOCENTERPIECE), the
// calculator's result text and the protomer fractions of each component.
//
// Constants are linear, in the argument order of the model's solver: 10 raised to a
// single-precision sum of the store's decimal-logarithm parameters, as a double; the stepwise
// constants of the ABB, ABBB and two-site macroscopic models are ratios times the first
// constant, as those solvers take them.
#pragma once

#include <string>
#include <vector>

enum class SpecModel {
  None,
  // one component
  MonoDimer, MonoTrimer, HomoN, MonoDimerTetramer, MonoMmerNmer, MonoTetraOctamer, TwoStepIsodesmic,
  // two components
  AB, ABB, ABBIndep, ABTrimer, AABC2Site, AABBCC2Site, AABBCCHomoHetero,
  // three components
  TernABC, TernABCcomp, TernABC2Sitecomp, TernABC2SitecompMACRO, TernABC2Sitecomp2, TernABBC,
  TernABBCC,
  // four components
  QuadABCD
};

// The model the calculator works on: the first group whose test holds (self-association, two
// components including the four ITC linkage analyses, three, four components), inside a group
// the first set flag in the order of the group. None for the non-interacting, single-species,
// conformational-change and distribution modes, and for anything else.
SpecModel SelectedSpeciationModel();

// Number of components of a model (1..4; 0 for None).
int SpeciationComponents(SpecModel m);

// The parameter writes of the self-association models that share another model's parameters:
// monomer-dimer and monomer-trimer set ihomoassocn (2, 3) and HomoAssocKa = logKaMoDi, the
// monomer-tetramer-octamer model sets MoMNassocM = 4 and MoMNassocN = 8. Nothing otherwise.
void WriteSelfAssociationParameters(SpecModel m);

struct SpeciationSetup {
  SpecModel model = SpecModel::None;
  std::vector<double> K;  // solver order
  int n = 0, m = 0;       // stoichiometries: n of A + An; M and N of A + Am + An
};

// The constants of `m` from the current store. `itcLinkageKa25`: the A + B constant comes from
// logKa25 (the four ITC linkage analyses in the calculator) instead of logHetKa.
SpeciationSetup SpeciationConstants(SpecModel m, bool itcLinkageKa25 = false);

// Molar species concentrations at the molar totals tot[0..3] (A, B, C, D), in the order of the
// model's species list (free components first, as the calculator prints them). The isodesmic
// model gives its first ten species. The solver's success flag is returned; outputs are filled
// either way.
bool SolveSpeciation(const SpeciationSetup& s, const double tot[4], std::vector<double>* species);

// The calculator's result text for a solved point: one "label = value uM" line per species
// (values times 1e6; "%f", or "%e" for the isodesmic model, which ends with "\n..."), and for the
// competition and independent two-site models a closing line with the totals recomputed from
// the species.
std::string SpeciationResultText(const SpeciationSetup& s, const std::vector<double>& species);

// The heading of the calculator and the boundary-structure command: "with c(A,tot) = … uM, …:\n\n"
// for the first ncomps totals (molar, shown in uM).
std::string TotalsHeading(int ncomps, const double tot[4]);

// Protomer populations along a trajectory: row s holds, at each point, the fraction of one
// component's total found in species s (the species concentration times the component's copies
// in it, over the component's total; 0 where that total is 0). The two-step isodesmic model
// gives the ten protomer concentrations (M) instead of fractions.
struct SpeciesPopulation {
  std::vector<std::string> names;        // legend texts, one per row
  std::vector<std::vector<float>> rows;  // rows[s][i], i = 0..nvals-1
};

// The populations of the one- and two-component models that the species population plot covers
// (false, and nothing filled, for the others) at the molar totals a, b (vectors of nvals).
bool OneTwoComponentPopulations(SpecModel m, const std::vector<float>& a, const std::vector<float>& b,
                                SpeciesPopulation* out);
// The same for the three-component triple-complex and competition models at a, b, c.
bool ThreeComponentPopulations(SpecModel m, const std::vector<float>& a, const std::vector<float>& b,
                               const std::vector<float>& c, SpeciesPopulation* out);

// nvals totals spaced evenly in log10 from lo to hi (both > 0), as floats: the first is lo, the
// last hi.
std::vector<float> LogSpacedTotals(float lo, float hi, int nvals);

class CInteractionModel;

// The calculator's effective-particle pattern of the four-component ring at the molar totals
// tot[0..3]: the zones (component totals above 1e-12 M) and boundaries (s-value and the species
// above 1e-12 M that co-migrate), or "error in EPT calculation".
std::string RingEPTPatternText(const double tot[4]);

// The boundary-structure text of a model table whose CalculateEPT succeeded: zones and
// boundaries with the table's species names.
std::string BoundaryStructureText(const CInteractionModel& model);
