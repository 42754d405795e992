// Table form of a multi-component interaction model: components, species, stoichiometry,
// overall association constants (M units, from the free components), species sedimentation
// coefficients (S), enthalpies of formation (kcal/mol) and names, with the effective-particle
// pattern of one composition.
//
// The constructor builds the table from the model flags and the global parameters (a snapshot);
// a model without a table (self-association, the ITC linkage analyses, the species and
// distribution modes) gives an empty table (no components, no species), which stands for the
// absence of an interaction model. SetSize allocates a table to be filled by hand.
#pragma once

#include <string>

enum MODELTYPE {
  NOMODEL = 0,
  BINABC = 1,
  BINABC2Site = 2,
  BINABTrimer = 3,
  BINAABC2Site = 4,
  BINAABBCC2Site = 5,
  BINAABBCC2SiteClosed = 6,
  BINAABBCCHomoHetero = 7,
  BINABC2Site_indep = 8,
  TRIPLEABCTriple = 9,
  TRIPLEABBCTriple = 10,
  TRIPLEABBCCTriple = 11,
  TRIPLEABC2Site_comp = 12,
  TRIPLEABC2Site_compMACRO = 13,
  TRIPLEABC2Site_comp2 = 14,
  TRIPLEABC_comp = 15,
  QUADQuadABCD = 16,
  QUADQuadABCDEnergyTot = 17
};

class CExperiment;
class ZEZIWindow;

// What is wrong with v as the quench-factor entry of complex `complex` (1..complexes) of an
// experiment whose model has `complexes` complexes: empty when v is a factor of 0 or above, or
// -x redirecting to another complex x (a whole number from 1 to complexes, not `complex` itself).
std::string QuenchFactorFault(double v, int complex, int complexes);
// The complex a negative entry q redirects to, -floor(q) (-2.5 names complex 3, -0.5 complex
// 1, -2 complex 2), or 0 where q is no redirection or names none of `complexes`.
int QuenchRedirection(double q, int complexes);
// The entry a run takes v for where QuenchFactorFault refuses it (a file written when the
// dialog took any number): -x for the complex x = -floor(v) the lookup takes (-2.5 takes
// complex 3's factor, -0.5 complex 1's), else 1, the complex counted fully (its own number, a
// complex beyond `complexes`, -1e30). Entries the dialog takes come back as they are.
double QuenchFactorAsRun(double v, int complex, int complexes);

class CInteractionModel {
 public:
  CInteractionModel();  // the table of the selected model
  // Builds the table from the flags and the parameters; fills the description text.
  void ReadGlobalModelandParameters();
  void MakeModelString();
  ~CInteractionModel();
  CInteractionModel(const CInteractionModel&) = delete;
  CInteractionModel& operator=(const CInteractionModel&) = delete;

  // Allocates the species arrays for a model of ncomps components and nspecs species (free
  // components first, with unit stoichiometry columns, constant 1, enthalpy 0 and names "A",
  // "B", "C", "D"); complexes start with zero entries and empty names.
  void SetSize(MODELTYPE type, int ncomps, int nspecs);

  // Effective-particle pattern at one composition (pTotConcs[1..ncomps], M); results in the
  // five result members until the next call. False for an empty table, a count other than
  // ncomps, a null pointer, or a failed calculation.
  bool CalculateEPT(int nctotin, double* pTotConcs);
  // Species concentrations pcspecout[1..nspecs] from the totals pctot[1..ncomps] by the general
  // mass-action-law solver.
  bool CalculateSpeciesFromTotalConcs(int nctotin, double* pctot, int nspecout,
                                      double* pcspecout);

  // Quench factor of species specnb (1..nspecs) in experiment pXp: 0 for an empty table, 1 for
  // a free component or beyond the capacity; a negative entry -x takes complex x's factor.
  double GetSpeciesQuenchFactor(CExperiment* pXp, int specnb);
  // The quench factor times the sum of the species' components' extinction coefficients.
  double GetSpeciesSignalCoefficient(CExperiment* pXp, int specnb);
  // The dialog that edits the quench factors and their links of every quench-factor experiment.
  void AskUserForQuenchFactorsAllXp(ZEZIWindow* pTWindow);

  MODELTYPE ModelType = NOMODEL;
  int ncomps = 0;  // 0 in an empty table
  int nspecs = 0;  // 0 in an empty table
  double** ppStoichMat = nullptr;            // [1..ncomps][1..nspecs]
  double* SpecVelocities = nullptr;          // [1..nspecs], S
  double* SpecEnthalpies = nullptr;          // [1..nspecs], kcal/mol
  double* SpecTotBindingConstants = nullptr; // [1..nspecs], overall, M units
  int maxspecname = 100;
  char** SpecNames = nullptr;  // [1..nspecs] buffers of maxspecname bytes; entry 0 unused
  char ModelString[500] = {};

  int npoints = 0;  // composition points held in the effective-particle results (0 or 1)
  bool EPTIsothermOK = false;
  bool bEPTallocated = false;
  double** ppEPTBoundaryVelocitiesIsotherm = nullptr;           // [1..npoints][1..ncomps]
  int** pEPTBoundaryDominantsIsotherm = nullptr;                // [1..npoints][1..ncomps]
  float*** pppEPTComponentPatternIsotherm = nullptr;            // [p][boundary][component]
  float*** pppEPTSpeciesPatternIsotherm = nullptr;              // [p][boundary][species]
  float*** pppEPTCoMigratingSpeciesPatternIsotherm = nullptr;   // [p][boundary][species]

 private:
  void FreeEPTResults();
  void FreeTable();
};

// The persistent table of the selected model, rebuilt by the model commands; null until then.
extern CInteractionModel* pGLOBALpersistentModel;
