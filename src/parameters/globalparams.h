// Global model parameters of the self-association models read by the speciation code (the
// parameter store keeps association constants as decimal logarithms).
#pragma once

#include "parameters/modelstate.h"  // the model options (bNonidealSelfAssoc …)

// Two-step isodesmic self-association: an n-mer forms in one step, then m-mers add
// isodesmically.
extern int IsodeFirstStepN;          // n, 2
extern int IsodeAddN;                // m, 1
extern float logIsodeKStep1;         // log10 of Ka1n (M^-(n-1)), 5
extern float logIsodeKStep2;         // log10 of Kdiso/Kd1n (m = 1 or m = n), else of Ki·K1m; 0
extern float IsodeSedcoeff1;         // s of the monomer (S), 1
extern float IsodeSedcoeff2;         // s of the n-mer (S), 2
extern float IsodeSedcoeffExponent;  // exponent of the s scaling of larger oligomers, 0.66666

extern float AssocMassA;         // molar mass of component A (g/mol), 30000
extern float IncompetentFractA;  // fraction of A that cannot associate, 0
extern int ihomoassocincompn;    // size of the incompetent species in monomers, 1

extern float EqSecondVirialB;     // second virial coefficient (ml/g), 0
extern bool bWithEqNonIdeality;   // equilibrium non-ideality option, false
extern float logkcdepsmgml;       // log10 of ks (ml/mg), -2.0458
extern double CtotHetACorrection; // isotherm concentration correction of component A, 1.0

// log10 of the ratio of the two B-site constants of the two-site models; its start value is
// 2·logHetKaA2 + logKa2Ka1ratio + logHetKaAMoDi − 2·logHetKaB2 − logHetKaBMoDi at the initial
// values of those parameters (0.30103, −0.60206, 5, 0.30103, 5), and later changes of them do
// not recompute it.
extern float logKb2b1ratio;  // −0.60206

// Largest factor by which deuterium exchange scales a buoyant mass (full D2O).
extern float HDExchangeMax;  // 1.0155

// Loading concentrations solved algebraically (a model flag; model commands set it).
extern bool bAutoVaryConc;  // true at start-up
