#include "fitting/paramvector.h"

#include <cstring>

#include "fitting/mlcore.h"
#include "fitting/randomstart.h"
#include "fitting/services.h"
#include "kit/nrutil.h"

float INIRAND = 0.01f;


float** SimplexLocalConcScale = nullptr;
float*** SimplexMultiLocalConcScale = nullptr;
bool SimplexScaleConsOn = false;
bool bAllConcsScaled = false;
float tinyconc = 1e-10f;
void SimplexScaleConcs(bool) {}

int SimValuesToOptiPars(int, float*) { return 0; }
void OptiParsToSimValues(float*) {}
void OptiParsToMCStore(float*) {}
void MakeMLDPARAMS(int, double*) {}
void RandomizePoints(int, float**) {}
