// General effective particle theory: the boundary pattern that sedimentation velocity shows for
// a rapidly reacting system of any number of components and species, built from the fastest
// boundary to the slowest. In each plateau the component with the largest constituent velocity
// forms the next boundary and is absent behind it; the plateau behind follows from the
// continuity of the flux of every remaining component across the moving boundary (Schuck,
// Biophys J 2010), solved by a Nelder-Mead minimisation.
//
// Arrays are 1-based. Boundary i runs from 1 (slowest) to ncomps (fastest). Species 1..ncomps
// are the free components; ppStoichMat[c][s] counts component c in species s; pKas[s] are
// overall association constants (M), pSpecVelocities[s] the species' s-values (S).
//
// A point fails (and the request stops there, returning false) when the model has fewer than
// two components, a loading total is not positive, mass action fails for a plateau, a plateau
// has no component with a positive constituent velocity, the flux continuity cannot be met, or
// the pattern's component velocities disagree with the loading mixture. Only fully successful
// requests enter the result cache (models/eptcache.h).
//
// Thread safety: the result cache and the message counter are unsynchronised globals and the
// simplex spread draws from the kit's shared Gaussian generator: user-interface thread only.
#pragma once

bool CalculateEPTPatternIsotherm(int ncomps, int nspecs, int npoints, double** ppTotConcs,
                                 double* pKas, double* pSpecVelocities, double** ppStoichMat,
                                 double** ppEPTBoundaryVelocitiesIso,
                                 int** ppEPTBoundaryDominantsIso,
                                 float*** pppEPTComponentPatternIso,
                                 float*** pppEPTSpeciesPatternIso,
                                 float*** pppEPTCoMigratingSpeciesPatternIsotherm);

// The pattern of one loading composition into arrays indexed by boundary (1..ncomps):
// velocities, dominant components, plateau totals [b][c], plateau species [b][s] and the
// species carried by each boundary [b][s]. ppGuessBoundarySpecies [b][s] (may be null) holds
// a previous point's species pattern as a starting guess. ppAmatFull [s][c] is the transposed
// stoichiometry.
bool CalculateBoundaries(int ncomps, int nspecs, double* pTotLoadConcs, double* pKas,
                         double* pSpecVelocities, double** ppStoichMat, double** ppAmatFull,
                         double* pBoundaryVelocities, int* pBoundaryDominants,
                         double** ppComponentPattern, double** ppSpeciesPattern,
                         double** ppCoMigratingSpeciesPattern, double** ppGuessBoundarySpecies);

// One boundary: from the plateau's species (free components valid; complexes recomputed in
// place) and totals, the boundary velocity and dominant component, the species dragged along,
// and the composition flags, totals and participation matrix of the plateau behind it.
bool CoupledMigration(double** ppAmatBoundary, double* pboundarySpecies,
                      double* pboundarytotconcs, int* pboundarycomposition, int ncomps,
                      int nspecs, double* pKas, double* pSpecVelocities, double** ppStoichMat,
                      double* pLowerBoundarySpeciesGuess, double* pboundaryV,
                      int* pboundaryDominant, double* pDraggedAlongSpecies,
                      int* pboundarycompositionLower, double* pboundaryComponentsLower,
                      double** ppAmatLowerBoundary, double* concscale);

// Minimises the flux mismatch of the lower plateau from the starting free concentrations
// lowerboundaryguessfree (linear or logarithmic scaling of the variables); writes the best free
// concentrations into lowerboundaryfree and returns their mismatch.
double EvaluateDragAlong(double* lowerboundaryguessfree, int* pboundarycompositionLower,
                         double** ppAmatBoundary, double boundaryvelocity, double* RHS, int ncomps,
                         int nspecs, double* pKas, double* pSpecVelocities, double** ppStoichMat,
                         double* lowerboundaryfree, double* concscale,
                         double* upperboundaryspecies, bool blogscaledragalong, double avgconc2);

// Flux mismatch of one trial vector of scaled free concentrations of the lower plateau: the
// sum over its components of the squared residual of flux continuity, divided by avgconc2.
// A trial with a negative concentration, or one whose mismatch is not finite, is rejected with
// a huge value.
double DragAlongMismatchFun(double* lowerboundaryreducedguessscaled, double* speciesspace,
                            int ncomps, int nspecs, double* pKas,
                            double* pSpecVelocitiesDifference, double** ppStoichMat,
                            int* pboundarycompositionLower, double** ppAmatBoundary,
                            double* tmpspace, double* RHS, double* scale,
                            double* upperboundaryspecies, bool blogscaledragalong,
                            double avgconc2);

// Downhill simplex over the vertices p[1..ndim+1][1..ndim] with values y, counting evaluations
// in nfunk; the arguments between ftol and nfunk are those of DragAlongMismatchFun.
void GeneralEPTSimplexMin(double** p, double* y, int ndim, float ftol, double* speciesspace,
                          int ncomps, int nspecs, double* pKas, double* pSpecVelocitiesDifference,
                          double** ppStoichMat, int* pboundarycompositionLower,
                          double** ppAmatBoundary, double* tmpspace, double* RHS, double* scale,
                          double* upperboundaryspecies, bool blogscaledragalong, double avgconc2,
                          int* nfunk);
double GeneralEPTamotry(double** p, double* y, double* psum, int ndim, double* speciesspace,
                        int ncomps, int nspecs, double* pKas, double* pSpecVelocitiesDifference,
                        double** ppStoichMat, int* pboundarycompositionLower,
                        double** ppAmatBoundary, double* tmpspace, double* RHS, double* scale,
                        double* upperboundaryspecies, bool blogscaledragalong, double avgconc2,
                        int ihi, double fac, double* ptry);
