// Sedimentation-equilibrium profiles of a self-associating protein under second-virial
// non-ideality: the inverse-equation method of the monomer-dimer system and the fixed-point
// iteration on a fine radial grid.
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

// Working values of the inverse-equation method, per thread: squared reference radius (the last
// point of the scan's fit window), monomer reduced mass MbA·ω²/(RT) (no factor 1/2), total
// concentration at the reference radius, dimerisation constant (0: none), 2·B·M1 (0.002·B·M),
// the squared radius being solved, and the last residual.
struct InveqState {
  double Rref2 = 0, SigmaMo = 0, Cref = 0, Ka = 0, TwoBM = 0, TargetR2 = 0, residual = 0;
};
extern thread_local InveqState Inveq;
constexpr double InveqPrecision = 1e-4;  // relative tolerance of the root search
// r²(c) − TargetR2, where r²(c) is the radius at which the locally linearised nonideal
// exponential from the reference radius reaches the total concentration c (weight-average
// reduced mass of monomer and dimer in mass-action equilibrium); −1e10 − TargetR2 for c = 0.
double InveqMismatch(double guesssignal);
// Monomer-dimer under second-virial non-ideality by the inverse equation: for every point of
// the common grid (overwritten) or of the scan's radii (added) the total concentration whose
// radius is the point's, times Pathlength·xExtinctionCoeffA; reference concentrations from the
// concentration partner's scan rows. No output when ihomoassocn exceeds 2.
void NonidealSedEqCalculateHomoAssocInveq(CExperiment* pxp);
