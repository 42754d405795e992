// Mass-action solvers of the three-component models: the triple complex A+B+C <-> AB, AC, ABC
// and its competition form, A with two B sites and one C (up to BABC), the independent two-site
// model, A with two B sites and C binding B (up to CBABC), and the two-site competition models
// of B and C. Conventions as in models/massaction.h (totals in; free, complexed and cell-average
// factor outputs written on every path; factors N = 1 outside sedimentation equilibrium).
//
// Each solver searches one free concentration with Brent's method (plus closed-form or inner
// searches for the others). In normal mode the search converges to a precision relative to the
// free concentration itself, so the mass balances hold at strong binding where the free
// concentration lies many decades below the total. Success: every component's mass balance
// within 0.1 % of its total.
//
// On a failed success test the multi-site solvers write a dump file of their inputs and the
// returned free concentrations into the work folder (plat::WorkFolder()), replacing the previous one.
//
// Threads: the solve context and the warm-start controls are thread-local, so worker threads may
// run these solvers for their own problems. The dump files are shared: two threads failing at
// once write the same file in turn.
#pragma once

#include "models/centerpiece.h"

// Warm-start mode (set by the global-array reacting-system solver around one call): the outer
// search starts from the previous solution and widens its bracket from there.
// bMCTernABCExtControl, MCABBPrecision and MCABBcounttrials are declared in models/massaction.h.
extern constinit thread_local double MCTernABCInitial;      // free A, MassConservationTernABC
extern constinit thread_local double MCTernABBCInitial;     // free B, MassConservationTernABBC
extern constinit thread_local double MCTernABBCCInitial;    // free C, MassConservationTernABBCC
extern constinit thread_local double MCTernABC2SiteInitial; // free B, two-site competition solvers
extern constinit thread_local bool MCTernABCExtError;       // last bracket widening gave up
// Relative tolerance of the normal-mode searches of the quintuple-complex solver and of the
// two-site competition solvers (times the searched total).
extern double ZBRENTABBCPrec;  // 1e-10

// Constants above these limits make MassConservationTernABC solve in units 1000 times smaller.
extern double concrenormthreshold;  // 1e6
extern double concrenormfact;       // 1000

bool MassConservationTernABC(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cc,
                             double* cab, double* cac, double* cabc, double* na, double* nb,
                             double* nc, double* nab, double* nac, double* nabc, double ctota,
                             double ctotb, double ctotc, double Kab, double Kac, double Kabc,
                             double eqsigma, double buoyMa, double buoyMb, double buoyMc,
                             double buoyMab, double buoyMac, double buoyMabc, double refradius,
                             double meniscus, double bottom);
bool MassConservationTernABCcomp(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cc,
                                 double* cab, double* cac, double* na, double* nb, double* nc,
                                 double* nab, double* nac, double ctota, double ctotb,
                                 double ctotc, double KAB, double KAC, double eqsigma,
                                 double buoyMa, double buoyMb, double buoyMc, double buoyMab,
                                 double buoyMac, double refradius, double meniscus,
                                 double bottom);
bool MassConservationTernABBC(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cc,
                              double* cab, double* cba, double* cbab, double* cac, double* cabc,
                              double* cbac, double* cbabc, double* na, double* nb, double* nc,
                              double* nab, double* nba, double* nbab, double* nac, double* nabc,
                              double* nbac, double* nbabc, double ctota, double ctotb,
                              double ctotc, double KAB, double KBA, double KBAB, double KAC,
                              double KABC, double KBAC, double KBABC, double eqsigma,
                              double buoyMa, double buoyMb, double buoyMc, double buoyMab,
                              double buoyMba, double buoyMbab, double buoyMac, double buoyMabc,
                              double buoyMbac, double buoyMbabc, double refradius,
                              double meniscus, double bottom);
bool MassConservationABBIndep(CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cab,
                              double* cba, double* cbab, double* na, double* nb, double* nab,
                              double* nba, double* nbab, double ctota, double ctotb, double Kab,
                              double Kba, double Kbab, double eqsigma, double buoyMa,
                              double buoyMb, double refradius, double meniscus, double bottom);
bool MassConservationTernABBCC(
    CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cc, double* cab, double* cba,
    double* cbab, double* cbc, double* cabc, double* cbac, double* cbabc, double* ccbab,
    double* ccbabc, double* na, double* nb, double* nc, double* nab, double* nba, double* nbab,
    double* nbc, double* nabc, double* nbac, double* nbabc, double* ncbab, double* ncbabc,
    double ctota, double ctotb, double ctotc, double KAB, double KBA, double KBAB, double KBC,
    double KABC, double KBAC, double KBABC, double KCBAB, double KCBABC, double eqsigma,
    double buoyMa, double buoyMb, double buoyMc, double buoyMab, double buoyMba,
    double buoyMbab, double buoyMbc, double buoyMabc, double buoyMbac, double buoyMbabc,
    double buoyMcbab, double buoyMcbabc, double refradius, double meniscus, double bottom);

// Two-site competition: A and C each carry two sites for B (microscopic constants per site).
bool MassConservationTernABC2Sitecomp(CENTERPIECETYPE centerpiece, double* ca, double* cb,
                                      double* cc, double* cab, double* cba, double* cbab,
                                      double* ccb, double* cbc, double* cbcb, double* na,
                                      double* nb, double* nc, double* nab, double* nba,
                                      double* nbab, double* ncb, double* nbc, double* nbcb,
                                      double ctota, double ctotb, double ctotc, double KAB,
                                      double KBA, double KBAB, double KCB, double KBC,
                                      double KBCB, double eqsigma, double buoyMa, double buoyMb,
                                      double buoyMc, double refradius, double meniscus,
                                      double bottom);
// The same with stepwise macroscopic constants.
bool MassConservationTernABC2SitecompMACRO(CENTERPIECETYPE centerpiece, double* ca, double* cb,
                                           double* cc, double* cab, double* cbab, double* ccb,
                                           double* cbcb, double* na, double* nb, double* nc,
                                           double* nab, double* nbab, double* ncb,
                                           double* nbcb, double ctota, double ctotb,
                                           double ctotc, double KAB1, double KAB2, double KCB1,
                                           double KCB2, double eqsigma, double buoyMa,
                                           double buoyMb, double buoyMc, double refradius,
                                           double meniscus, double bottom);
// B and C compete for the two sites of A.
bool MassConservationTernABC2Sitecomp2(
    CENTERPIECETYPE centerpiece, double* ca, double* cb, double* cc, double* cab, double* cba,
    double* cbab, double* cac, double* cca, double* ccac, double* cbac, double* ccab,
    double* na, double* nb, double* nc, double* nab, double* nba, double* nbab, double* nac,
    double* nca, double* ncac, double* nbac, double* ncab, double ctota, double ctotb,
    double ctotc, double KAB, double KBA, double KBAB, double KAC, double KCA, double KCAC,
    double KBAC, double KCAB, double eqsigma, double buoyMa, double buoyMb, double buoyMc,
    double refradius, double meniscus, double bottom);

// Imbalance functions of the searches (component mass from the balance minus its total),
// reading the thread's solve context; minus the total for a free concentration <= 0.
double MassImbalanceTernABC(double ca);
double MassImbalanceTernABBC(double cb);
double MassImbalanceTernABBCC(double cc);
double SecondMassImbalanceTernABBCC(double cb);
double MassImbalanceTernABC2Sitecomp(double cb);
double MassImbalanceTernABC2SitecompMACRO(double cb);
double MassImbalanceTernABC2Sitecomp2(double testb);
double SecondMassImbalanceTernABC2Sitecomp2(double testc);
