// The model table of the explorers' relative species signals: per two- and three-component
// model its species in row order (optical and calorimetric), their names, heat contents and
// optical weights, the heat of complex pre-formed in the syringe and the largest complex's mass.
// Reads the model flags and global parameters; shared by the plane and the volume explorer.
#pragma once

#include <string>
#include <vector>

namespace relsig {

enum class Sp { A, B, C, AA, BB, AB, BA, BAB, ABB, ABBB, AAB, BBA, AABB, AC, ABC };
constexpr int kNSpecies = 15;

enum class Model { ABC, ABB, ABBIndep, Trimer, AABC2Site, AABBCC2Site, HomoHetero, TernABC, TernABCcomp };

struct ModelRow {
  const bool* flag;
  Model model;
  std::vector<Sp> opticalSpecies;  // optical rows (after "total signal" in the volume)
  std::vector<Sp> heatSpecies;     // complexes whose heat is summed
  bool heatFractions = true;       // one row per complex after the total heat
};

// Extinction coefficients and spectral changes (0 where they do not apply).
struct Weights {
  double eA, eB, eC, sc1, sc2, sc3;
};

// The first set model flag of the plane's (volume's) list; null for other models.
const ModelRow* PlaneModel();
const ModelRow* VolumeModel();

const char* SpeciesName(Sp s);
// The stored name of row r (1-based).
std::string RowName(const ModelRow& row, bool itc, bool volume, int r);
// The four models whose optical weights carry spectral-change terms.
bool HasSpectralTerms(Model m);
double OpticalWeight(Model m, Sp s, const Weights& w);
// Cumulative formation enthalpy (kcal/mol) of complex s.
double Heat(Model m, Sp s);
// Writes the derived step enthalpies of the calorimetric rule into the global parameters.
void WriteDerivedEnthalpies(Model m);
// Heat content (cal/l, like the complex terms) of complex pre-formed in the syringe that
// enters with the titrant at cell totals (ca, cb, cc) and syringe total S; 0 where the model and
// titration type have none.
double SyringeTerm(Model m, int type, double S, double ca, double cb, double cc);
double LargestComplexMass(Model m);
// Constants shared by the self-associating models.
double KAA();
double KBB();
double K21();

}  // namespace relsig
