// General mass-action-law solver: equilibrium concentrations of every species of a model given
// as a stoichiometry matrix and overall association constants, from the total concentration of
// each component, by a damped Newton iteration on the logarithms of the free concentrations,
// with a Nelder-Mead simplex as the fallback where Newton cannot finish.
//
// Model layout (1-based): ppStoichMat[c][s] units of component c in species s; species
// 1..ncomps are the free components (identity columns); species s has concentration
// pKas[s]·Π_c free_c^ppStoichMat[c][s] (pKas[1..ncomps] unused). Plain solution
// concentrations: no cell averaging. The solver keeps no state between calls besides the
// message counter and its random generator (one per thread, started again from the seed by
// every call), so worker threads may call it and a call's result depends only on its inputs.
#pragma once

// Acceptance of the defect and of the final relative deviation of every total.
extern double MassActionTotConcTolerance;    // 1e-6
// Standard deviation of the initial simplex spread (natural-log units).
extern double MassActionSimplexIniRandFact;  // 0.01
// Largest relative deviation of a guess's totals that still counts as a good guess.
extern double MassActionGoodGuessThreshold;  // 0.5

// Writes every species concentration (pfinalspeciesconcs[1..nspecs]) and the totals they
// imply (pfinaltotconcs[1..ncomps]); pguessspecies (nspecs entries, of which 1..ncomps are
// read) may be null. Returns true when every total matches its target to within
// MassActionTotConcTolerance relative deviation. The outputs are written on every path: all
// zeros for a negative target, the best solution found after a failed solve.
bool GeneralMassActionLaw(int ncomps, int nspecs, double* pKas, double** ppStoichMat,
                          double* pfinalspeciesconcs, double* pfinaltotconcs,
                          double* ptargettotconcs, double* pguessspecies, bool bloopcountreset);

// Species and totals of given free concentrations; always true.
bool CalculateTotalConsFromFreeSpecies(int ncomps, int nspecs, double* pKas, double** ppStoichMat,
                                       double* pinputfreespecies, double* poutputtotconcs,
                                       double* poutputallspecies);

// True when max_c |test_c − target_c|/target_c ≤ MassActionTotConcTolerance.
bool TestMassActionTotConcOK(int ncomps, double* testconcs, double* targetconcs);

// Defect 1e-10 + Σ_c ((target_c − total_c)/target_c)² at free_c = (exp(psign_c·x_c) + pdiff_c)·target_c.
double Massdefect(int ncomps, int nspecs, double* pKas, double** ppStoichMat,
                  double* pinputlogscaled, double* pdiff, double* psign, double* ptargettotconcs,
                  double* poutputtotconcs, double* poutputallspecies);

// Downhill simplex minimiser of Massdefect over the ndim + 1 vertices p[i][1..ndim] with values
// y[i]; ends when the relative spread of the values is below ftol (the best vertex then first),
// after 100000 evaluations, or on undefined values (both with their counted messages).
void MALawSimplexMin(double** p, double* y, int ndim, float ftol, int ncomps, int nspecs,
                     double* pKas, double** ppStoichMat, double* pdiff, double* psign,
                     double* ptargettotconcs, double* poutputtotconcs, double* poutputallspecies,
                     int* nfunk);
double MALawamotry(double** p, double* y, double* psum, int ndim, int ncomps, int nspecs,
                   double* pKas, double** ppStoichMat, double* pdiff, double* psign,
                   double* ptargettotconcs, double* poutputtotconcs, double* poutputallspecies,
                   int ihi, double fac, double* ptry);

// The seed the simplex spread of the calling thread's solves starts from, until the kit's seed
// changes (SetRandomSeed); without it every solve starts from GetSeed().
void MassActionSetRandomSeed(unsigned long seed);
