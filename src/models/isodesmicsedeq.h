// Two-step isodesmic self-association in sedimentation equilibrium and in weight-average
// isotherms: the truncated species table of a scan with the cell-average factor of each
// species, the mass conservation of the cell-averaged series, the profile, and the Sw and Mw
// values of one isotherm point.
//
// The species table and the mass-conservation state are module-level and belong to the
// user-interface thread.
#pragma once

#include "models/centerpiece.h"

// Species table of the current scan (1-based, allocated per scan and released at its end).
extern int nAvConcSedEqExponentials;       // N, species in the table
extern int* piOligomerSizes;               // [1..N]: 1, n, n + m, n + 2m, …
extern double* pAvConcSedEqExponentials;   // [1..N]: cell-average factor of each species
extern double* pPartialMolarConcsRefRad;   // [1..N]: molar concentration at the reference radius

// Mass-conservation state.
extern double IsodesIterC1MaxSEQ, IsodesccutoffSEQ, IsodesKc1ntermSEQ, IsodesKc2mtermSEQ;

// Builds the species table for a scan: the number of species is twice the number of addition
// terms the series needs at the estimated bottom concentration (at least the monomer and the
// n-mer); the factors are those of each species' buoyant mass size·MbA.
void IsodesAllocateSpeciesTable(CENTERPIECETYPE centerpiece, double eqsigma, double MbA,
                                double refradius, double meniscus, double bottom, double ctot);
void IsodesFreeSpeciesTable();
// Grows the table when it is too short for the series at the highest monomer concentration
// in the cell, given the free monomer c1ref at the reference radius (the initial estimate
// from the loading concentration undercounts the large oligomers near the bottom); true when
// the table was rebuilt, and the reference concentrations must then be solved again.
bool IsodesExtendSpeciesTable(CENTERPIECETYPE centerpiece, double eqsigma, double MbA,
                              double refradius, double meniscus, double bottom, double c1ref);

// Free monomer at the reference radius whose cell average over all species of the table
// equals ctota.
bool MassConservationIsodes(CENTERPIECETYPE cptype, double* c1, double ctota, double eqsigma,
                            double buoyMa1, double refradius, double meniscus, double bottom);
double MassImbalanceIsodesmicSEQ(double ca);

// Signal at radius r of the species of the table (concentrations pPartialMolarConcsRefRad at
// refradius), each size_i·conc_i·P·exp(size_i·MbA·σ·(r² − r0²)), plus the incompetent species
// cInc·P·exp(MbInc·σ·(r² − r0²)) when cInc > 0. With stopAtLarge the sum ends at the first
// species term above 1e10, which is not added.
double IsodesProfileValue(double r, double eqsigma, double MbA, double refradius, double P,
                          double cInc, double MbInc, bool stopAtLarge);

// Weight-average s (S) of one isotherm point of total ctot (molar) with incompetent fraction
// f, conversion conv of the s-values, hydrodynamic non-ideality ks (1/M) and incompetent s
// sInc (already converted); 0 for ctot ≤ 0.
double IsodesSwPoint(double ctot, double f, double conv, double ks, double sInc);
// Weight-average molar mass of one isotherm point; conv converts molar masses, MInc is the
// (converted) mass of the incompetent species; 0 for ctot ≤ 0.
double IsodesMwPoint(double ctot, double f, double conv, double MInc);
