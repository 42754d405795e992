// The isotherm evaluation frame: one loop over the data sets, their data points and (outside
// fits) their dense curves, shared by every model driver. For each point the frame forms the
// corrected totals, splits off the incompetent material, solves mass action with the model's
// solver, turns the species into weighted signal amplitudes and combines them by the averaging
// rule that the isotherm kind asks for. A model enters as data (IsoModel): its species with
// their composition, its solver and which rules it has.
//
// The frame reads the process-wide mode flags (isothermflags.h) and the run state of the fit
// (bInOptimization); it raises bMCForIsotherm for the call. User-interface thread only.
#pragma once

#include <array>

// Isotherm data of one experiment, borrowed from it (1-based arrays, as the experiment holds
// them). Columns beyond the model's components may be null.
struct IsothermView {
  int nfiles = 0;
  const int* ndat = nullptr;          // [1..nfiles]
  const int* prettyndat = nullptr;    // [1..nfiles], may be null (no dense curve)
  std::array<float**, 4> col{};       // totals per component [f][c], mol/L
  std::array<float**, 4> prettycol{};
  float** fit = nullptr;              // written [f][c]
  float** prettyfit = nullptr;        // written [f][c]
  std::array<double, 4> eps{};        // signal coefficients of the free components
  double S = 1.0;                     // path length × concentration factor
  const float* spectral = nullptr;    // [1..] spectral changes of the complexes, may be null
  bool corrAllowed = false;           // the global correction factors apply
  bool surfComp = false;              // a surface-competition flag is set
  bool noAveragingSpectro = false;    // plain-sum spectroscopic isotherm
  bool anisotropy = false;            // anisotropy isotherm
};

constexpr int kIsoMaxSpecies = 16;

// Rule 3 (plain weighted sum) of a model.
struct IsoRule3 {
  bool surf = true;     // applied for surface competition
  bool surfInc = true;  // incompetent amplitudes enter the surface-competition sum
  bool spectro = true;  // applied for the plain-sum spectroscopic isotherm (incompetent included)
};

// One model as the frame sees it. Species are listed in the order of the driver's weight
// parameters; composition n[j] counts component j (self-association: monomers, possibly
// non-integer as stored).
struct IsoModel {
  int ncomp = 2;
  int nspec = 0;
  std::array<std::array<double, 4>, kIsoMaxSpecies> n{};
  // Solves mass action for the binding-competent totals tot[0..ncomp-1] (each ≥ 0, not all 0)
  // into conc[0..nspec-1] in species order; ctx carries the model's constants.
  void (*solve)(const double* K, const double* tot, double* conc) = nullptr;
  std::array<double, 12> K{};
  bool selfAssoc = false;  // signed incompetent fraction; no A-invisible or complex-only rule
  std::array<double, 4> incFract{};  // incompetent fractions as read (absolute or signed)
  std::array<double, 4> corr{1.0, 1.0, 1.0, 1.0};  // correction factors of the totals
  // Rule 2: data set f (1..npop) → species index (0-based) and the component whose
  // incompetent part joins it (-1 none).
  bool hasPop = true;
  int npop = 0;
  std::array<int, kIsoMaxSpecies> popSpecies{};
  std::array<int, kIsoMaxSpecies> popInc{};
  IsoRule3 rule3;
  // Rule 4: index into the spectral changes per species (0 = none); a model with its own
  // change formula fills delta() instead.
  bool hasAniso = false;
  std::array<int, kIsoMaxSpecies> specIdx{};
  void (*delta)(const float* spectral, double* d) = nullptr;
  // Rule 5: one factor per component (false: one factor on the sum of the totals).
  bool concdepPerComponent = true;
};

// The change of each species' signal coefficient against the sum of its components' (0 for the
// free components), d[0..nspec-1], from the experiment's spectral changes (may be null).
void SpeciesSpectralChanges(const IsoModel& m, const float* spectral, double* d);

// Evaluates the model at every data point (and, unless a fit runs, at every dense-curve point)
// with the weights w[0..nspec-1] of the species, winc[0..ncomp-1] of the incompetent parts
// and the concentration-dependence factors kc[0..ncomp-1] (L/mol).
void EvaluateIsotherm(const IsothermView& v, const IsoModel& m, const double* w,
                      const double* winc, const double* kc);

// The value of one point of data set f (1-based) at the corrected totals ctot[0..ncomp-1].
double EvaluateIsothermPoint(const IsothermView& v, const IsoModel& m, const double* w,
                             const double* winc, const double* kc, int f, const double* ctot);
