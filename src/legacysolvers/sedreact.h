// The global reacting-species table of the global-array sedimentation solvers, and the earlier
// reacting-system solver that uses it.
#pragma once

extern int MAXSEDREACT;             // capacity in species, 15
extern int MAXSEDREACTCOMPONENTS;   // capacity in components, 4
extern int NSEDREACTSPECIES, NSEDREACTCOMPONENTS;  // in use; 3, 2
// Per species [1..MAXSEDREACT]: s (S), D (cm²/s), M (g/mol), extinction, the two
// stoichiometries, on- and off-rates, dissociation and association constants, initial molar
// concentration.
extern double *SvecSpecies, *DvecSpecies, *MvecSpecies, *ExtivecSpecies, *Stoich1vecSpecies,
    *Stoich2vecSpecies, *konvecSpecies, *koffvecSpecies, *KDvecspecies, *KAvecspecies,
    *SedReactIniMolarconcs;
// Per component [1..MAXSEDREACTCOMPONENTS]: total loading concentration and total mass.
extern double *SedReactIniConcsTot, *TotalMassComponents;
extern double** SpeciesContentOfComponents;  // [1..MAXSEDREACT][1..MAXSEDREACTCOMPONENTS]
extern double** koffIntoSpeciesMat;          // [1..MAXSEDREACT][1..MAXSEDREACT]

// The earlier reacting-system solver is in use (cleared by every model selection).
extern bool bSedReactSimulation;
// Its reactions are instantaneous (set by the evaluation for the rapid models).
extern bool bSedReactInstantEq;

// The earlier reacting-system solver on the global table, and its per-scan species files.
void SedReactEvolution();
void OutputSedReactSpecies(int nb);
