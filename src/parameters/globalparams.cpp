#include "parameters/globalparams.h"

int IsodeFirstStepN = 2;
int IsodeAddN = 1;
float logIsodeKStep1 = 5.0f;
float logIsodeKStep2 = 0.0f;
float IsodeSedcoeff1 = 1.0f;
float IsodeSedcoeff2 = 2.0f;
float IsodeSedcoeffExponent = 0.66666f;

float AssocMassA = 30000.0f;
float IncompetentFractA = 0.0f;
int ihomoassocincompn = 1;

float EqSecondVirialB = 0.0f;
bool bWithEqNonIdeality = false;
float logkcdepsmgml = -2.0458f;
double CtotHetACorrection = 1.0;

float logKb2b1ratio = 2 * 0.30103f + -0.60206f + 5.0f - 2 * 0.30103f - 5.0f;
float HDExchangeMax = 1.0155f;
bool bAutoVaryConc = true;
