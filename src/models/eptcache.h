// Result cache of the general effective-particle calculation: two independent stores of the
// last request's inputs and results, one for the data points of an isotherm and one for its
// finely spaced display curve. `bEPTCheckPretty` selects the store that every operation uses.
//
// Keys are compared exactly (no tolerance): the system (component and species counts,
// constants, velocities, stoichiometry) and, for a whole request, every loading total.
// Only successful results are ever stored (the caller saves after a fully successful request),
// so a hit is always a valid result.
//
// Thread safety: the stores and the selector are unsynchronised globals. Requests must not
// overlap; callers run them on one thread at a time.
#pragma once

#include <vector>

// false: data-point store; true: display-curve store.
extern bool bEPTCheckPretty;
// Outcome of the last single-point lookup (EPTRetrieveLastSimPointInto).
extern bool bEPTRetrievePoint;

// One store. Arrays are kept flat and 0-based internally; the operations translate to the
// 1-based arrays of the callers.
struct EPTResultStore {
  int ncomps = 0;   // 0 when empty
  int nspecs = 0;   // 0 when empty
  int npoints = 0;  // 0 when empty
  std::vector<double> pKas;               // [nspecs]
  std::vector<double> pSpecVelocities;    // [nspecs]
  std::vector<double> ppStoichMat;        // [ncomps][nspecs]
  std::vector<double> ppTotConcs;         // [npoints][ncomps], M
  std::vector<double> ppEPTBoundaryVelocitiesIso;  // [npoints][ncomps]
  std::vector<int> ppEPTBoundaryDominantsIso;      // [npoints][ncomps]
  std::vector<float> pppEPTComponentPatternIso;    // [npoints][ncomps][ncomps]
  std::vector<float> pppEPTSpeciesPatternIso;      // [npoints][ncomps][nspecs]
  std::vector<float> pppEPTCoMigratingSpeciesPatternIsotherm;  // [npoints][ncomps][nspecs]
};

extern EPTResultStore EPTSTORE;        // data points
extern EPTResultStore PrettyEPTSTORE;  // display curve

bool EPTAlreadyCalculated(int ncomps, int nspecs, int npoints, double** ppTotConcs, double* pKas,
                          double* pSpecVelocities, double** ppStoichMat);
bool EPTSameSystemAlreadyCalculated(int ncomps, int nspecs, double* pKas, double* pSpecVelocities,
                                    double** ppStoichMat);
bool EPTRetrieveLastSim(int ncomps, int nspecs, int npoints, double** ppTotConcs, double* pKas,
                        double* pSpecVelocities, double** ppStoichMat,
                        double** ppEPTBoundaryVelocitiesIso, int** ppEPTBoundaryDominantsIso,
                        float*** pppEPTComponentPatternIso, float*** pppEPTSpeciesPatternIso,
                        float*** pppEPTCoMigratingSpeciesPatternIsotherm);
bool EPTRetrieveLastSimPointInto(double* pFindTotConcs, int putintoslot,
                                 double** ppEPTBoundaryVelocitiesIso,
                                 int** ppEPTBoundaryDominantsIso,
                                 float*** pppEPTComponentPatternIso,
                                 float*** pppEPTSpeciesPatternIso,
                                 float*** pppEPTCoMigratingSpeciesPatternIsotherm);
void EPTSaveLastSim(int ncomps, int nspecs, int npoints, double** ppTotConcs, double* pKas,
                    double* pSpecVelocities, double** ppStoichMat,
                    double** ppEPTBoundaryVelocitiesIso, int** ppEPTBoundaryDominantsIso,
                    float*** pppEPTComponentPatternIso, float*** pppEPTSpeciesPatternIso,
                    float*** pppEPTCoMigratingSpeciesPatternIsotherm);
void CheckAndMaybeExpandEPTStore(int ncomps, int nspecs, int npoints, double** ppTotConcs,
                                 double* pKas, double* pSpecVelocities, double** ppStoichMat,
                                 double** ppEPTBoundaryVelocitiesIso,
                                 int** ppEPTBoundaryDominantsIso,
                                 float*** pppEPTComponentPatternIso,
                                 float*** pppEPTSpeciesPatternIso,
                                 float*** pppEPTCoMigratingSpeciesPatternIsotherm);
void EPTReleaseStore();
void PrettyEPTReleaseStore();
