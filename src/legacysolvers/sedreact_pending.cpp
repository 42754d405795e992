// Placeholder of the global reacting-species table until the global-array solvers are built;
// the start-up allocation fills the pointers.
#include "legacysolvers/sedreact.h"

bool bSedReactSimulation = false;
int MAXSEDREACT = 15;
int MAXSEDREACTCOMPONENTS = 4;
int NSEDREACTSPECIES = 0, NSEDREACTCOMPONENTS = 0;
double *SvecSpecies = nullptr, *DvecSpecies = nullptr, *MvecSpecies = nullptr,
       *ExtivecSpecies = nullptr, *koffvecSpecies = nullptr, *KDvecspecies = nullptr,
       *KAvecspecies = nullptr;
double* SedReactIniConcsTot = nullptr;
double** SpeciesContentOfComponents = nullptr;
double** koffIntoSpeciesMat = nullptr;
