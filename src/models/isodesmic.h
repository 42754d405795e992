// Two-step isodesmic self-association: a protein A forms an n-mer in one cooperative step
// (constant K1 = Ka1n, M^-(n-1)) and then grows without limit by adding m-mers, each addition
// with the same constant K2. For free monomer c the species are the monomer (size 1), the
// n-mer (K1·cⁿ) and, for k = 1, 2, …, the species of size n + k·m with concentration
// K1·cⁿ·(K2·c^m)^k; the series converges for c below c1max = (1/K2)^(1/m).
//
// The conversions keep their search state per thread; the local quantities for the
// rapid-equilibrium solver (IsodesCtotFromC1, IsodesSWFromC1, IsodesDgradFromC1) use none.
#pragma once

#include <atomic>
#include <string>

// Derived constants, recomputed from the parameters by IsodeSetBindingConstants at the start
// of every operation.
extern constinit thread_local double tmpIsoKA1;  // first-step constant (M^-(n-1))
extern constinit thread_local double tmpIsoKD1;  // per-bond dissociation constant of the first step (M)
extern constinit thread_local double tmpIsoKD2;  // addition dissociation constant (M); 0 when m ∉ {1, n}
extern constinit thread_local double tmpIsoKA2;  // addition constant (M^-m)

extern double IsodesPrecision;  // 1e-8: relative truncation threshold and search margin
extern int IsodesIterMax;       // 1000: most addition terms summed
// Addition terms needed by the last summation; −1 after a divergence stop.
extern constinit thread_local int IsodesNeedTerms;
extern constinit thread_local double IsodesIterCtotGoal, Isodesccutoff, IsodesIterC1Max;
extern constinit thread_local double IsodesKc1nterm, IsodesKc2mterm;
extern std::atomic<bool> Isodeszbrenthiprecwarned;

void IsodeSetBindingConstants();

// Total (monomer units) for free monomer c1; 0 for c1 ≤ 0.
double IsodesC1ToCtot(double c1);
// Free monomer for total ctot; 0 for ctot ≤ 0.
double IsodesCtotToC1(double ctot);
// Target total minus the total of testc1 (the function searched by IsodesCtotToC1).
double IsodesMassDefect(double testc1);

// Number of species to tabulate for a summation that needed `terms` addition terms: twice the
// count, and never fewer than the monomer and the n-mer (a count of 0, or −1 after a
// divergence stop, would leave an empty or negative table).
int IsodesSpeciesCount(int terms);

// Molar concentrations [1..nspec] of the first nspec species for free monomer c1 and, when
// psizevec is not null, their sizes.
void IsodesPartialMolarConcsC1(double c1, int nspec, double* pconcvec, int* psizevec);
// The same from a total: molar concentrations, or concentrations in monomer units.
void IsodesPartialMolarConcs(float ctot, int nspec, float* pconcvec);
void IsodesPartialProtomerConcs(float ctot, int nspec, float* pconcvec);

// s (S) and D (1e-7 cm²/s) of the oligomer of i monomers; M1buoy is the monomer's buoyant mass.
double IsodesGetOligomerSedcoeff(int i);
double IsodesGetOligomerDiffcoeff(int i, double M1buoy);

// Local total, weight-average s and gradient-average D at monomer concentration cmo with
// explicit parameters (KStep1 linear, KStep2 a decimal logarithm as logIsodeKStep2).
double IsodesCtotFromC1(double cmo, int FirstStepN, int AddN, float Sedcoeff1, float Sedcoeff2,
                        float SedcoeffExponent, float M1buoy, float KStep1, float KStep2);
double IsodesSWFromC1(double cmo, int FirstStepN, int AddN, float Sedcoeff1, float Sedcoeff2,
                      float SedcoeffExponent, float M1buoy, float KStep1, float KStep2);
double IsodesDgradFromC1(double cmo, int FirstStepN, int AddN, float Sedcoeff1, float Sedcoeff2,
                         float SedcoeffExponent, float M1buoy, float KStep1, float KStep2);

// zbrenthiprec with this model's own once-only iteration message flag and no error flag.
double Isodeszbrenthiprec(double (*func)(double), double x1, double x2, double tol);
