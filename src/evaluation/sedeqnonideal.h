// Sedimentation-equilibrium profile of a self-associating protein under second-virial
// non-ideality.
#pragma once

// Total concentration cdata[i] at radius rgrid[i] (i = 1..nrgrid) of a monomer with two
// oligomers of sizes stoichiometrie1 and stoichiometrie2 (overall constants Ka1, Ka2) for free
// monomer caref at refradius: the fixed point of
//   c = caref·e^x + c1ref·e^(s1·x) + c2ref·e^(s2·x),  x = buoyMa·eqsigma·(r² − refradius²) − 2·NonIdealM1B·c,
// found by half-way steps from the previous radius's result (the first radius from its ideal
// total) until two steps differ by at most 1e-6 of the ideal total at the bottom; after 200
// steps "eq nonideality iteration not converged" (caption "ERROR") and the last value.
// ccomplex1ref, ccomplex2ref, when not null, receive Ka1·caref^s1 and Ka2·caref^s2.
void SedEqNonidealTwoStepHomoAssoc(double* rgrid, double* cdata, int nrgrid, double refradius,
                                   double meniscus, double bottom, double caref,
                                   double* ccomplex1ref, double* ccomplex2ref,
                                   double NonIdealM1B, double Ka1, double Ka2, double eqsigma,
                                   double buoyMa, double stoichiometrie1,
                                   double stoichiometrie2);

class CExperiment;

// Nonideal branch of the three self-association members of the equilibrium signal (taken under
// bWithEqNonIdeality), for scan s of the frame (sigma, reference radius, stretched meniscus and
// bottom): monomer of buoyant mass MbA with oligomers of stoichiometries stoich1 and stoich2 and
// constants Ka1, Ka2 in monomer units; replaces the scan's output row. oligomers is 1 or 2.
void SedEqNonidealSelfAssocScan(CExperiment* pxp, int s, double sigma, double refrad, double men,
                                double bot, double MbA, double Ka1, double Ka2, double stoich1,
                                double stoich2, int oligomers);
