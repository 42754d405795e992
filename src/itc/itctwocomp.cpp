// Heat models of the two-component systems: A + B <-> AB and the multi-site and
// self-associating members (two sites macroscopic and independent, three sites, A dimerising,
// A and B dimerising). They accept B into A and A into B only.
#include <cmath>

#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "itc/itcframe.h"
#include "models/massaction.h"
#include "models/ternary.h"
#include "parameters/globalparams.h"

namespace {

const std::vector<ITCRow> kTwoComponentRows = {ITCRow::BintoA, ITCRow::AintoB};

// Without self-association a state lacking A or B holds no complex, so there is nothing to solve.
// Models with dimers need a wider test.
bool BothPresent(ITCRow, const double tot[4]) { return tot[0] > 0.0 && tot[1] > 0.0; }

double Pow10(double x) { return std::pow(10.0, x); }

// The enthalpies set by the caller and the concentrations written by its solver must both follow
// the same species order, with nspec entries.
ITCHeatModel TwoComponentModel(int nspec) {
  ITCHeatModel m;
  m.ncomp = 2;
  m.accepted = kTwoComponentRows;
  m.nspec = nspec;
  return m;
}

// Dimer of the injected self-associating component in the syringe stock (M).
double SyringeDimer(double total, double K) {
  double c1 = 0, c2 = 0, c4 = 0, n1, n2, n4, ni;
  // The zero return also covers a NaN total.
  if (!(total > 0.0)) return 0.0;
  MassConservationA124(NOCENTERPIECE, &c1, &c2, &c4, &n1, &n2, &n4, &ni, total, K, 0.0, 0.0, 0.0,
                       0.0, 0.0, 1.0, 0.0, 0.0, 0.0);
  return c2;
}

// Common body of the two 1:1 entry points. logK is a base-10 logarithm, and AB is the only
// species, so its concentration goes to c[0] and its enthalpy to dH[0].
void RunABC(CExperiment* pxp, double logK, double dH) {
  ITCHeatModel m = TwoComponentModel(1);
  const double K = Pow10(logK);
  m.dH[0] = dH;
  m.guard = BothPresent;
  m.solve = [K](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, na, nb, nc;
    MassConservationABC(NOCENTERPIECE, &ca, &cb, &c[0], &na, &nb, &nc, t[0], t[1], K, 0, 0, 0, 0,
                        0, 0);
  };
  RunITCHeatFrame(pxp, m);
}

}  // namespace

void ITCCalcABC(CExperiment* pxp) { RunABC(pxp, logHetKa, HetEnthalpyAB); }

// Ka is passed on as the logarithm, so a value of 6 means a constant of 1e6. The global binding
// parameters are not read for the constant or the enthalpy.
void ITCCalcABC_forglobal(CExperiment* pxp, float Ka, float deltaH) { RunABC(pxp, Ka, deltaH); }

void ITCCalcABC2Site(CExperiment* pxp) {
  // The global enthalpy of the second step is refreshed from its difference to the first, and this
  // must happen before dH is filled.
  HetEnthalpyABB = HetEnthalpyAB + diffHetEnthalpyABB;
  bMCABBExtControl = false;
  ITCHeatModel m = TwoComponentModel(2);
  // K2 is stepwise and relative to K1: logs of 6 and -1 give 1e6 and 1e5.
  const double K1 = Pow10(logHetKa), K2 = K1 * Pow10(logKa2Ka1ratio);
  // The second entry is the sum of both steps. With HetEnthalpyAB = -10 and a difference of 2 the
  // second step is -8 and the doubly bound complex carries -18.
  m.dH = {HetEnthalpyAB, static_cast<double>(HetEnthalpyAB) + HetEnthalpyABB};
  m.guard = BothPresent;
  m.solve = [K1, K2](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, na, nb, nc, nabb;
    MassConservationABB(NOCENTERPIECE, &ca, &cb, &c[0], &c[1], &na, &nb, &nc, &nabb, t[0], t[1],
                        K1, K2, 0, 0, 0, 0, 0, 0);
  };
  m.visualise = {{&CExperiment::VisualizeAB, 0}, {&CExperiment::VisualizeABB, 1}};
  RunITCHeatFrame(pxp, m);
}

// Resolves the two singly bound forms AB and BA, which the macroscopic model lumps together.
// HetEnthalpyABB is read here as the interaction of the sites and is not recomputed from its
// difference.
void ITCCalcABC2Site_indep(CExperiment* pxp) {
  bMCABBExtControl = false;
  ITCHeatModel m = TwoComponentModel(3);
  // KBAB is an overall constant, so the first-site logarithm counts twice: 6, a site ratio of -1
  // and a cooperativity of 0.5 give 11.5.
  const double KAB = Pow10(logHetKa), KBA = Pow10(logHetKa + logHetKab2Kab),
               KBAB = Pow10(2.0 * logHetKa + logHetKab2Kab + logCoopAB12);
  const double dAB = HetEnthalpyAB;
  m.dH = {dAB, HetEnthalpyAB2AB * dAB, (1.0 + HetEnthalpyAB2AB) * dAB + HetEnthalpyABB};
  m.guard = BothPresent;
  m.solve = [=](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, na, nb, nab, nba, nbab;
    MassConservationABBIndep(NOCENTERPIECE, &ca, &cb, &c[0], &c[1], &c[2], &na, &nb, &nab, &nba,
                             &nbab, t[0], t[1], KAB, KBA, KBAB, 0, 0, 0, 0, 0, 0);
  };
  m.visualise = {{&CExperiment::VisualizeAB, 0},
                 {&CExperiment::VisualizeBA, 1},
                 {&CExperiment::VisualizeBAB, 2}};
  RunITCHeatFrame(pxp, m);
}

void ITCCalcABTrimer(CExperiment* pxp) {
  // Both differences refer to the first step, not to the step before.
  HetEnthalpyABB = HetEnthalpyAB + diffHetEnthalpyABB;
  HetEnthalpyABBB = HetEnthalpyAB + diffHetEnthalpyABBB;
  bMCABBExtControl = false;
  ITCHeatModel m = TwoComponentModel(3);
  // K3 is likewise scaled from K1 and does not include the ratio of K2.
  const double K1 = Pow10(logHetKa), K2 = K1 * Pow10(logKa2Ka1ratiotrimer),
               K3 = K1 * Pow10(logKa3Ka1ratio);
  const double dAB = HetEnthalpyAB;
  // The entries accumulate the steps: steps of -10, -8 and -6 give complexes of -10, -18 and -24.
  m.dH = {dAB, dAB + HetEnthalpyABB, dAB + HetEnthalpyABB + static_cast<double>(HetEnthalpyABBB)};
  m.guard = BothPresent;
  m.solve = [=](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, na, nb, nc, nabb, nabbb;
    MassConservationABTrimer(NOCENTERPIECE, &ca, &cb, &c[0], &c[1], &c[2], &na, &nb, &nc, &nabb,
                             &nabbb, t[0], t[1], K1, K2, K3, 0, 0, 0, 0, 0, 0);
  };
  m.visualise = {{&CExperiment::VisualizeAB, 0},
                 {&CExperiment::VisualizeABB, 1},
                 {&CExperiment::VisualizeABBB, 2}};
  RunITCHeatFrame(pxp, m);
}

void ITCCalcAABC2Site(CExperiment* pxp) {
  // The differences are chained here: AABB builds on the AAB value just computed, so these two
  // lines must keep their order.
  HetEnthalpyAAB = HetEnthalpyAB + diffHetEnthalpyAAB;
  HetEnthalpyAABB = HetEnthalpyAAB + diffHetEnthalpyAABB;
  ITCHeatModel m = TwoComponentModel(4);  // AA, AB, AAB, AABB
  // K21 and K22 are overall constants that include the dimerisation of A. logHetKaA2 shifts the
  // affinity of the dimer for each B: with KAA at 5, KAB at 6, a shift of 0.5 and logKa2Ka1ratio =
  // -0.3 the logs are 11.5 and 17.7.
  const double KAA = Pow10(logHetKaAMoDi), KAB = Pow10(logHetKa),
               K21 = Pow10(logHetKaA2 + logHetKa + logHetKaAMoDi),
               K22 = Pow10(2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * logHetKa + logHetKaAMoDi);
  const double dAA = HetEnthalpyAA;
  // Complexes with two A start from the dimer enthalpy and add one step for each bound B: -5, -8
  // and -7 give -13 for AAB and -20 for AABB.
  m.dH = {dAA, HetEnthalpyAB, dAA + HetEnthalpyAAB,
          dAA + HetEnthalpyAAB + static_cast<double>(HetEnthalpyAABB)};
  // A forms dimers without B, so a state with A alone still has to be solved; B alone forms
  // nothing.
  m.guard = [](ITCRow, const double t[4]) { return t[0] > 0.0; };
  m.solve = [=](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, n[6];
    MassConservationAABC2Site(NOCENTERPIECE, &ca, &c[0], &cb, &c[1], &c[2], &c[3], &n[0], &n[1],
                              &n[2], &n[3], &n[4], &n[5], t[0], t[1], KAA, KAB, K21, K22, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0);
  };
  // Only injected A brings a preformed complex. The enthalpy is read from the global when the
  // function runs, whereas KAA is a captured copy.
  m.syringeHeat = [KAA](ITCRow row, const double stock[4]) {
    return row == ITCRow::AintoB ? SyringeDimer(stock[0], KAA) * HetEnthalpyAA : 0.0;
  };
  m.visualise = {{&CExperiment::VisualizeAA, 0},
                 {&CExperiment::VisualizeAB, 1},
                 {&CExperiment::VisualizeAAB, 2},
                 {&CExperiment::VisualizeAABB, 3}};
  RunITCHeatFrame(pxp, m);
}

// A cell holding only one of the two components is solved as well: its dimer is part of the
// content before the first injection, so only its change enters the first heat.
void ITCCalcAABBCC2Site(CExperiment* pxp) {
  // HetEnthalpyAABB depends on HetEnthalpyAAB and has to follow it.
  HetEnthalpyAAB = HetEnthalpyAB + diffHetEnthalpyAAB;
  HetEnthalpyAABB = HetEnthalpyAAB + diffHetEnthalpyAABB;
  HetEnthalpyABB = HetEnthalpyAB + diffHetEnthalpyABB;
  ITCHeatModel m = TwoComponentModel(6);  // AA, BB, AB, AAB, BBA, AABB
  const double KAA = Pow10(logHetKaAMoDi), KBB = Pow10(logHetKaBMoDi), KAB = Pow10(logHetKa),
               K21 = Pow10(logHetKaA2 + logHetKa + logHetKaAMoDi),
               K12 = Pow10(logHetKaB2 + logHetKa + logHetKaBMoDi);
  // With closure AABB is referred to both homodimers, otherwise to the A dimer and its shifted
  // affinity for B. With logHetKa = 6, the dimer logs 5 for A and 4 for B, logHetKaA2 = 0.5 and no
  // ratio, the logs are 21 and 18.
  const double K22 =
      bHetAABBCC2SiteClosure
          ? Pow10(2.0 * logHetKa + logKa2Ka1ratio + logHetKaAMoDi + logHetKaBMoDi)
          : Pow10(2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * logHetKa + logHetKaAMoDi);
  const double dAA = HetEnthalpyAA, dBB = HetEnthalpyBB;
  m.dH = {dAA, dBB, HetEnthalpyAB, dAA + HetEnthalpyAAB, dBB + HetEnthalpyABB,
          dAA + HetEnthalpyAAB + static_cast<double>(HetEnthalpyAABB)};
  m.guard = [](ITCRow, const double t[4]) { return t[0] > 0.0 || t[1] > 0.0; };
  m.solve = [=](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, n[8];
    MassConservationAABBCC2Site(NOCENTERPIECE, &ca, &c[0], &cb, &c[1], &c[2], &c[3], &c[4], &c[5],
                                &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], t[0],
                                t[1], KAA, KBB, KAB, K21, K12, K22, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0);
  };
  // Either component may dimerise in the syringe, so each row takes the stock, constant and
  // enthalpy of the component it injects.
  m.syringeHeat = [KAA, KBB](ITCRow row, const double stock[4]) {
    if (row == ITCRow::AintoB) return SyringeDimer(stock[0], KAA) * HetEnthalpyAA;
    if (row == ITCRow::BintoA) return SyringeDimer(stock[1], KBB) * HetEnthalpyBB;
    return 0.0;
  };
  RunITCHeatFrame(pxp, m);
}

void ITCCalcAABBCCHomoHetero(CExperiment* pxp) {
  // Here HetEnthalpyAABB is the full enthalpy of the tetramer, counted as two AB plus a
  // difference: -10 and -3 give -23. It enters dH as it stands, not as a step added to the dimer.
  HetEnthalpyAABB = 2.0f * HetEnthalpyAB + diffHetEnthalpyAABB;
  ITCHeatModel m = TwoComponentModel(4);  // AA, BB, AB, AABB
  // K22 is built from two AB and a ratio, so neither homodimer constant enters it.
  const double KAA = Pow10(logHetKaAMoDi), KBB = Pow10(logHetKaBMoDi), KAB = Pow10(logHetKa),
               K22 = Pow10(2.0 * logHetKa + logKa2Ka1ratio);
  m.dH = {HetEnthalpyAA, HetEnthalpyBB, HetEnthalpyAB, HetEnthalpyAABB};
  m.solve = [=](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, n[6];
    MassConservationAABBCCHomoHetero(NOCENTERPIECE, &ca, &c[0], &cb, &c[1], &c[2], &c[3], &n[0],
                                     &n[1], &n[2], &n[3], &n[4], &n[5], t[0], t[1], KAA, KBB, KAB,
                                     K22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  };
  m.syringeHeat = [KAA, KBB](ITCRow row, const double stock[4]) {
    if (row == ITCRow::AintoB) return SyringeDimer(stock[0], KAA) * HetEnthalpyAA;
    if (row == ITCRow::BintoA) return SyringeDimer(stock[1], KBB) * HetEnthalpyBB;
    return 0.0;
  };
  // The flags are not listed in species order; the index ties each to its column, with BB at 1.
  m.visualise = {{&CExperiment::VisualizeAA, 0},
                 {&CExperiment::VisualizeAB, 2},
                 {&CExperiment::VisualizeAABB, 3},
                 {&CExperiment::VisualizeBB, 1}};
  RunITCHeatFrame(pxp, m);
}
