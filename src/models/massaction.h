// Mass-action speciation: the conventions shared by every mass-conservation solver, the
// high-precision Brent root finder, the sedimentation-equilibrium cell average and the solvers
// of the one- and two-component models.
//
// Conventions
// - Totals in, free and complexed concentrations out (molar, or the caller's unit), written
//   through pointers on every path; every solver returns a success flag, and callers use the
//   outputs either way.
// - Constants are linear overall association constants: a complex's concentration is its
//   constant times the product of the free concentrations of its parts.
// - In sedimentation equilibrium the totals are loading concentrations (cell averages) and the
//   free concentrations are those at the reference radius; each species enters its component's
//   mass balance weighted by its cell-average factor N (outputs whose names begin with n).
//   Outside sedimentation equilibrium callers pass NOCENTERPIECE or set bMCForIsotherm, which
//   makes every N exactly 1.
//
// Threads: the problem state that an imbalance function reads (mb...) and the warm-start
// controls are thread-local, so a worker thread may run these solvers for its own problems.
// The six-channel cell average keeps its integrand parameters in shared globals and, like every
// message box, belongs to the user-interface thread; worker threads pass NOCENTERPIECE.
#pragma once

#include <atomic>

#include "models/centerpiece.h"

// --- Speciation controls ---------------------------------------------------------------------

// While set, every cell-average factor is 1 whatever the centerpiece (plain speciation).
extern bool bMCForIsotherm;

// Warm start of the two-component searches (ABB, ABTrimer, AB1B2): a caller that sets
// bMCABBExtControl supplies the guess MCABBInitial of the searched free concentration and the
// absolute tolerance MCABBPrecision (M); MCABBcounttrials and MCABBExtError report the bracket
// widening of the last warm start.
extern constinit thread_local bool bMCABBExtControl;
extern constinit thread_local bool bMCTernABCExtControl;
extern constinit thread_local double MCABBInitial;
extern constinit thread_local double MCABBPrecision;  // 1e-12
extern constinit thread_local int MCABBcounttrials;
extern constinit thread_local bool MCABBExtError;

// Plain solution speciation for the life of the object: every cell-average factor 1 and no warm
// start; bMCForIsotherm is cleared again on every way out.
struct PlainSpeciation {
  PlainSpeciation() {
    bMCForIsotherm = true;
    bMCABBExtControl = false;
    bMCTernABCExtControl = false;
  }
  ~PlainSpeciation() { bMCForIsotherm = false; }
  PlainSpeciation(const PlainSpeciation&) = delete;
  PlainSpeciation& operator=(const PlainSpeciation&) = delete;
};


// Set when a root search started without a bracket; never cleared here.
extern std::atomic<bool> zbrenthiprecerror;
// Set after the first iteration-limit message; Global Run and Global Fit clear it at their
// start, so that message shows at most once per run or fit.
extern std::atomic<bool> zbrenthiprecwarned;

// Lower limit below which the reacting-system solvers treat a concentration as zero before
// taking its logarithm (M).
extern double SMALLCONCLIMITFORLOG;  // 1e-30

// --- Repeated messages inside an optimisation -----------------------------------------------

// Non-convergence of the general mass-action solver (MAL...) and of the effective-particle
// drag-along search (EPT...): during a fit the first max+1 occurrences are counted silently and
// every later one is shown; outside a fit the counter is reset and every occurrence is shown.
extern int MALErrorCount;     // 0
extern int MALMaxErrorCount;  // 10
extern int EPTErrorCount;     // 0
extern int EPTMaxErrorCount;  // 10

// Shows `text` with ErrorMessage (no quit) under the counting rule above; returns true when it
// was shown.
bool CountedErrorMessage(int* counter, int maxcount, const char* text);

// --- Root finding ---------------------------------------------------------------------------

// Brent's method in double precision on [x1, x2] with absolute tolerance tol
// (tol1 = 2e-50·|b| + 0.5·tol per step, at most 1000 iterations). Without a bracket it shows
// "Root must be bracketed in zbrenthiprec", sets zbrenthiprecerror and searches anyway; at the
// iteration limit it shows "Maximum number of iterations exceeded in zbrenthiprec" once (until
// zbrenthiprecwarned is cleared) and returns the last estimate.
double zbrenthiprec(double (*func)(double), double x1, double x2, double tol);

// zbrenthiprec followed by refinement until the root is known to a relative precision of
// about 1e-12: the absolute tolerance of a search over [0, total] says nothing about a root
// many decades below the total (strong binding). Each refinement searches the final bracket of
// the previous search, [x − tol, x + tol] within [x1, x2], with a tolerance relative to its
// upper end.
double zbrentrelative(double (*func)(double), double x1, double x2, double tol);

// --- Sedimentation-equilibrium cell averages ------------------------------------------------

// Cell average of amplitude·exp(buoyM·eqsigma·(r² − refradius²)) from meniscus to bottom (cm).
// NOCENTERPIECE or bMCForIsotherm: the amplitude. Other unsupported cells: the message
// "centerpiece type not implemented" (caption "ERROR") and the amplitude (factor 1).
double AvConcSedEqExponential(CENTERPIECETYPE centerpiece, double amplitude, double eqsigma,
                              double buoyM, double refradius, double meniscus, double bottom);

// Six-channel cell: a parallel-walled channel whose width shrinks over the last ExtLoadCutDR
// (cm) above the bottom. User-interface thread only.
extern double ExtLoadCutDR;        // 0.0373 cm
extern double ExtLoadConstriction; // 0.311, relative loss of width over ExtLoadCutDR
extern double ExtLoadCutVolume;    // 0.0121
extern double ExtLoadCellWidth;    // 0.32
extern double ExtLoadCellHeight;   // 1.2
extern float ExtLoadOilVolume;     // 0.01
extern double ExtLoadOilCutR;      // radius where the constriction begins (cm)
extern double ExtLoadOilHeight;
extern double oilvolume;
extern bool bGeometryInitialized;
extern double Iexponent;  // Mb·σ of the current integrand
extern double rr0sq;      // reference radius squared (cm²)
extern double Ibot;       // bottom (cm)

double ExternalLoadFunseq(double r);      // relative channel width
double IntegrateFunParallel(double radius);
double IntegrateFunConstrict(double radius);
void ExtLoadInitializeGeometry(double bottom);

// --- Problem state of the imbalance functions -----------------------------------------------
// Written by each solver before its search, read by its imbalance function; constants are
// already multiplied by the cell-average factors of their species.

extern constinit thread_local double mbctot, mbnormintegralA, mbKaNIcomplex, mbstoi;
extern constinit thread_local double mbnormintgralA1, mbKa12normintegralA2, mbKa14normintegrala4;
extern constinit thread_local double tmpsquare;
extern constinit thread_local int mbstoichM, mbstoichN;
extern constinit thread_local double mbatot, mbbtot, mbna, mbnb;
extern constinit thread_local double mbK1mab, mbK2K1mabb, mbK3K2K1mabbb;
extern constinit thread_local double mbNb, mbnKABBA, mbnKBAB, mbfreeb;
extern constinit thread_local double mbKAAnaa, mbKBBnbb, mbKABnab, mbK21naab, mbK12nbba, mbK22naabb;

// Non-ideal two-step self-association in sedimentation equilibrium.
extern constinit thread_local double* tmpMBrgrid;
extern constinit thread_local int tmpMBnrgrid;
extern constinit thread_local double* tmpMBcdata;
extern constinit thread_local double tmpMBrefradius, tmpMBmeniscus, tmpMBbottom;
extern constinit thread_local CENTERPIECETYPE tmpMBcenterpiece;
extern constinit thread_local double tmpMBctot, tmpMBNonIdealM1B, tmpMBKa1, tmpMBKa2, tmpMBeqsigma,
    tmpMBbuoyMa, tmpMBstoichiometrie1, tmpMBstoichiometrie2;

// --- One-component self-association ---------------------------------------------------------

// A + An (n real). nincompc, when not null, receives the factor of an incompetent species of
// buoyant mass buoyMa·incompstoichiometrie (which takes no part in the solve).
bool MassConservationAAn(CENTERPIECETYPE centerpiece, double* ca, double* ccomplex, double* na,
                         double* ncomplex, double* nincompc, double ctota, double Ka,
                         double eqsigma, double buoyMa, double stoichiometrie,
                         double incompstoichiometrie, double refradius, double meniscus,
                         double bottom);
// A + A2 + A4 with the species' own buoyant masses.
bool MassConservationA124(CENTERPIECETYPE cptype, double* c1, double* c2, double* c4, double* n1,
                          double* n2, double* n4, double* nincompc, double ctota, double Ka12,
                          double Ka14, double eqsigma, double buoyMa1, double buoyMa2,
                          double buoyMa4, double incompstoichiometrie, double refradius,
                          double meniscus, double bottom);
// A + Am + An (m, n integers).
bool MassConservationAmn(CENTERPIECETYPE cptype, double* c1, double* cm, double* cn, double* n1,
                         double* nm, double* nn, double* nincompc, double ctota, double KM,
                         double KN, int stoichM, int stoichN, double eqsigma, double buoyM1,
                         double buoyMm, double buoyMn, double buoyMincomp, double refradius,
                         double meniscus, double bottom);
// Monomer with two oligomers under second-virial non-ideality, sedimentation equilibrium only:
// caref is the free monomer at refradius whose grid-averaged total profile equals ctot;
// cdata[1..nrgrid] receives that profile at rgrid[1..nrgrid].
bool MassConservedSedEqNonidealTwoStepHomoAssoc(double* rgrid, double* cdata, int nrgrid,
                                                double refradius, double meniscus, double bottom,
                                                CENTERPIECETYPE centerpiece, double ctot,
                                                double* caref, double incompfrac,
                                                double IncompStoichiometrie, double NonIdealM1B,
                                                double Ka1, double Ka2, double eqsigma,
                                                double buoyMa, double stoichiometrie1,
                                                double stoichiometrie2);

// Imbalances: computed cell-average total minus the target of the searched component, read
// from the problem state; for a trial value ≤ 0 their value at zero concentration.
double MassImbalanceAAn(double c);
double MassImbalanceA124(double c);
double MassImbalanceAmn(double c);
double MassImbalanceNonIdAAn(double c);

// --- Two-component hetero-association -------------------------------------------------------

bool MassConservationABC(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cab,
                         double* na, double* nb, double* nc, double ctota, double ctotb,
                         double Ka, double eqsigma, double buoyMa, double buoyMb,
                         double refradius, double meniscus, double bottom);
bool MassConservationABB(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cab,
                         double* cabb, double* na, double* nb, double* nc, double* nabb,
                         double ctota, double ctotb, double Ka, double Ka2, double eqsigma,
                         double buoyMa, double buoyMb, double refradius, double meniscus,
                         double bottom);
bool MassConservationABTrimer(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cab,
                              double* cabb, double* cabbb, double* na, double* nb, double* nc,
                              double* nabb, double* nabbb, double ctota, double ctotb, double Ka,
                              double Ka2, double Ka3, double eqsigma, double buoyMa,
                              double buoyMb, double refradius, double meniscus, double bottom);
bool MassConservationAB1B2(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cab,
                           double* cba, double* cbab, double* na, double* nb, double* nab,
                           double* nba, double* nbab, double ctota, double ctotb, double KAB,
                           double KBA, double KBAB, double eqsigma, double buoyMa,
                           double buoyMb, double refradius, double meniscus, double bottom);
bool MassConservationAABC2Site(CENTERPIECETYPE centerpiece, double* ca, double* caa, double* cb,
                               double* cab, double* caab, double* caabb, double* na,
                               double* naa, double* nb, double* nab, double* naab,
                               double* naabb, double ctota, double ctotb, double KAA,
                               double KAB, double K21, double K22, double eqsigma,
                               double buoyMa, double buoyMaa, double buoyMb, double buoyMab,
                               double buoyMaab, double buoyMaabb, double refradius,
                               double meniscus, double bottom);
bool MassConservationAABBCC2Site(CENTERPIECETYPE centerpiece, double* ca, double* caa,
                                 double* cb, double* cbb, double* cab, double* caab,
                                 double* cbba, double* caabb, double* na, double* naa,
                                 double* nb, double* nbb, double* nab, double* naab,
                                 double* nbba, double* naabb, double ctota, double ctotb,
                                 double KAA, double KBB, double KAB, double K21, double K12,
                                 double K22, double eqsigma, double buoyMa, double buoyMaa,
                                 double buoyMb, double buoyMbb, double buoyMab, double buoyMaab,
                                 double buoyMbba, double buoyMaabb, double refradius,
                                 double meniscus, double bottom);
bool MassConservationAABBCCHomoHetero(CENTERPIECETYPE centerpiece, double* ca, double* caa,
                                      double* cb, double* cbb, double* cab, double* caabb,
                                      double* na, double* naa, double* nb, double* nbb,
                                      double* nab, double* naabb, double ctota, double ctotb,
                                      double KAA, double KBB, double KAB, double K22,
                                      double eqsigma, double buoyMa, double buoyMaa,
                                      double buoyMb, double buoyMbb, double buoyMab,
                                      double buoyMaabb, double refradius, double meniscus,
                                      double bottom);

double MassImbalanceABB(double x);
double MassImbalanceABBB(double y);  // target minus computed (decreases with free B)
double MassImbalanceAB1B2(double x);
double MassImbalanceAABC2Site(double x);
double MassImbalanceAABBCC2Site(double x);
