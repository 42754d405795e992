// The global reacting-species table of the global-array sedimentation solvers.
#pragma once

extern int MAXSEDREACT;             // capacity in species
extern int MAXSEDREACTCOMPONENTS;   // capacity in components
extern int NSEDREACTSPECIES, NSEDREACTCOMPONENTS;
extern double *SvecSpecies, *DvecSpecies, *MvecSpecies, *ExtivecSpecies, *koffvecSpecies,
    *KDvecspecies, *KAvecspecies;            // [1..MAXSEDREACT]
extern double* SedReactIniConcsTot;          // [1..MAXSEDREACTCOMPONENTS]
extern double** SpeciesContentOfComponents;  // [1..MAXSEDREACT][1..MAXSEDREACTCOMPONENTS]
extern double** koffIntoSpeciesMat;          // [1..MAXSEDREACT][1..MAXSEDREACT]

// The earlier reacting-system solver is in use (cleared by every model selection).
extern bool bSedReactSimulation;
