// Sedimentation-equilibrium signals of the hetero-association models. Each model is a table of
// species (composition in A, B, C and overall association constant) with its mass-conservation
// solver; one routine runs the per-scan frame for all of them: reference concentrations from
// the loading concentrations (mass conservation) or from the fitted free concentrations of the
// scan's row (mass action), amplitudes by stoichiometry, one exponential per distinct buoyant
// mass, and the display of one chosen species.
#include <cmath>
#include <functional>
#include <vector>

#include "evaluation/sedeq.h"
#include "experiments/xperimnt.h"
#include "models/massaction.h"
#include "models/ternary.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"

namespace {

// Computes the equilibrium signal of A, B and C complexes from tables, so that one routine serves
// the different reaction schemes. A Model function reads the current global constants and returns
// a HetModel with species, storage order, solver and display flags; SedEqHetero then evaluates it
// scan by scan. Both concentration routes fill the same array c, from which storage, amplitudes
// and display follow. The position of a species in the table is its index in that array, in the
// solver's arguments and in the row and display lists, so these must be changed together.
constexpr int kMaxSpecies = 12;

// The constant is the overall one, from the free components to the complex, not that of the last
// binding step. Mass action relies on this, since it multiplies the constant directly by the free
// concentrations.
struct Species {
  int n[3];       // stoichiometry in A, B, C
  double logK;    // decimal logarithm of the overall constant (0 for a free component)
  // A pointer lets the test value be read when the signal is calculated; null keeps the sum over
  // the components.
  float* testExt = nullptr;  // extinction under SRTESTING instead of the stoichiometric sum
};

// What the solver of a model sees for one scan; c and N are 1-based in species order.
struct SolveInput {
  CENTERPIECETYPE cp;
  // Totals of A, B and C after the incompetent fractions are taken off; a component the model does
  // not have stays 0.
  double tot[3];
  const double* K;   // overall constants, 1-based in species order
  const double* Mb;  // buoyant masses, 1-based in species order
  // Buoyant masses of A, B and C, indexed from 0, unlike K and Mb. The three pointers refer to
  // local arrays of SedEqHetero and hold only during the solver call.
  const double* MbComp;
  double sigma, refrad, men, bot;
};
using Solver = std::function<void(const SolveInput&, double* c, double* N)>;

struct HetModel {
  // Number of components read from the loading concentrations and from the row. It must agree with
  // the table, because components beyond it get no total and no fitted value.
  int ncomp = 2;
  std::vector<Species> sp;      // in the solver's order
  // Needed because the dimerising models place AA between A and B. In a two-component model the
  // third entry is not a component, which does no harm as long as the table has zero C
  // stoichiometry.
  int comp[3] = {1, 2, 3};      // species index of the free components A, B, C
  // The free components must come first, in the order A, B, C, because mass action reads places 1
  // to ncomp of the same row as fitted input.
  std::vector<int> row;         // species stored in places 1.. of the scan's row (all species)
  bool freeOnly = false;        // store only the free components, and only under mass conservation
  bool clearABB = false, clearTern = false;
  Solver solve;
  // Order matters: when several flags are set, the first entry wins.
  std::vector<std::pair<bool CExperiment::*, int>> display;  // flag, species shown
};

// Undoes the logarithmic form in which the constants are kept; adding logarithms corresponds to
// multiplying constants.
double P10(double x) { return std::pow(10.0, x); }

// The constants of the two-site models of A (sites 1 and 2 for B).
double KBA() { return double(logHetKa) + logHetKab2Kab; }
// This and KBA return logarithms, not constants. It equals logHetKa + KBA() + logCoopAB12, so
// logCoopAB12 = 0 means independent sites. With 5, 0.5 and 0.3 for logHetKa, logHetKab2Kab and
// logCoopAB12, KBA() is 5.5 and this is 10.8.
double KBAB() { return 2.0 * logHetKa + logHetKab2Kab + logCoopAB12; }

// Constants, masses, extinctions and exponent groups do not depend on the scan and are prepared
// once. The scan loop then finds the concentrations at the reference radius, stores them, and
// writes signal and display.
void SedEqHetero(CExperiment* pxp, const HetModel& m) {
  CExperiment& e = *pxp;
  bMCForIsotherm = false;
  if (m.clearABB) bMCABBExtControl = false;
  if (m.clearTern) bMCTernABCExtControl = false;
  const int ns = static_cast<int>(m.sp.size());
  // One partial specific volume, that of the experiment, applies to all three components, so the
  // buoyant mass of a complex is the plain sum over its parts.
  const double vb = 1.0 - static_cast<double>(e.VBAR) * e.fBufferDensity;
  const double MbComp[3] = {vb * AssocMassA, vb * AssocMassB, vb * AssocMassC};
  const double extComp[3] = {e.xExtinctionCoeffA, e.xExtinctionCoeffB, e.xExtinctionCoeffC};
  const double frac[3] = {IncompetentFractA, IncompetentFractB, IncompetentFractC};
  const double optics = static_cast<double>(e.Pathlength) * e.xConcentrationFactor;
  double tot[3] = {0, 0, 0};
  for (int k = 0; k < m.ncomp; ++k)
    tot[k] = e.pLocalConcentrations ? e.pLocalConcentrations[k + 1] : 0.0;
  // Only components of this model count, so a fraction left set for C does not switch on the
  // correction in a model of A and B.
  bool incompetent = false;
  for (int k = 0; k < m.ncomp; ++k) incompetent = incompetent || frac[k] != 0;

  // Place 0 is unused so that indices match the solvers. The table size is not checked against
  // kMaxSpecies; a model with more than 12 species needs a larger constant first.
  double K[kMaxSpecies + 1], Mb[kMaxSpecies + 1], ext[kMaxSpecies + 1];
  for (int j = 1; j <= ns; ++j) {
    const Species& x = m.sp[j - 1];
    K[j] = P10(x.logK);
    Mb[j] = x.n[0] * MbComp[0] + x.n[1] * MbComp[1] + x.n[2] * MbComp[2];
    // Complexes absorb as the sum of their parts: with extinctions 10 for A and 3 for B, ABB has
    // 10 + 2·3 = 16 unless a test value replaces it.
    ext[j] = x.n[0] * extComp[0] + x.n[1] * extComp[1] + x.n[2] * extComp[2];
    if (SRTESTING && x.testExt) ext[j] = *x.testExt;
  }
  // Species of equal buoyant mass share one exponential.
  int group[kMaxSpecies + 1], ngroups = 0;
  double groupMb[kMaxSpecies + 1];
  // Exact comparison works for isomers because their masses come from the same sum with the same
  // integers. Masses that differ by rounding merely get an exponential of their own, which costs
  // time but leaves the signal the same. AB and BA, for example, end up in one group.
  for (int j = 1; j <= ns; ++j) {
    group[j] = 0;
    for (int g = 1; g <= ngroups; ++g)
      if (groupMb[g] == Mb[j]) group[j] = g;
    if (!group[j]) {
      group[j] = ++ngroups;
      groupMb[ngroups] = Mb[j];
    }
  }
  // The species that the display shows: the first selected flag of the model.
  int shown = 0;
  // If no flag is set, shown stays 0, which is no valid species and yields a zero display curve.
  for (const auto& [flag, j] : m.display)
    if (e.*flag) {
      shown = j;
      break;
    }

  for (int f = 1; f <= e.NFILES; ++f) {
    const int s = e.CTIMEORDER[f];
    const SedEqScanFrame fr = SedEqFrame(pxp, s);
    float* row = e.ppMultiLocalConcentrations ? e.ppMultiLocalConcentrations[s] : nullptr;
    // Starting from zero means a species that the solver does not fill adds nothing to the signal.
    double c[kMaxSpecies + 1] = {}, N[kMaxSpecies + 1] = {};
    if (bSedEqMassConservation) {
      SolveInput in{e.Centerpiece, {tot[0], tot[1], tot[2]}, K, Mb, MbComp, fr.sigma,
                    fr.refrad, fr.men, fr.bot};
      // The solver sees only the competent material. For a total of 10 and a fraction of 0.2 it
      // gets 8, and the other 2 returns after the solution.
      if (incompetent)
        for (int k = 0; k < 3; ++k) in.tot[k] = (1.0 - frac[k]) * tot[k];
      m.solve(in, c, N);
      // The incompetent material sediments as its free component; a cell without a cell
      // average (N not positive) adds nothing.
      if (incompetent)
        for (int k = 0; k < m.ncomp; ++k) {
          // N is the component's cell average for amplitude 1, so a fraction of 0.2 of a total of
          // 10 with N = 0.5 adds 2 / 0.5 = 4. Adding it after the solution keeps it out of the
          // complexes, although it is included in the free concentration stored below.
          const double n = N[m.comp[k]];
          if (n > 0 && std::isfinite(n)) c[m.comp[k]] += frac[k] * tot[k] / n;
        }
    } else {
      // The fitted values are already concentrations at the reference radius, so no cell average
      // is needed. Without a row they are 0 and the scan gets no signal from the model.
      for (int k = 0; k < m.ncomp; ++k) c[m.comp[k]] = row ? row[k + 1] : 0.0;
      for (int j = 1; j <= ns; ++j) {
        const Species& x = m.sp[j - 1];
        if (x.n[0] + x.n[1] + x.n[2] < 2) continue;  // a free component
        // Repeated multiplication gives K·cA^a·cB^b·cC^c without logarithms, so zero and negative
        // trial values can pass through. For ABB with K = 1e10, A = 1e-6 and B = 2e-6 the result
        // is 1e10·1e-6·4e-12 = 4e-8.
        double v = K[j];
        for (int k = 0; k < 3; ++k)
          for (int p = 0; p < x.n[k]; ++p) v *= c[m.comp[k]];
        c[j] = v;
      }
    }
    if (row) {
      if (m.freeOnly) {
        // Under mass action the row already holds the fitted free components, so there is nothing
        // to write back.
        if (bSedEqMassConservation)
          for (int k = 0; k < m.ncomp; ++k) row[k + 1] = static_cast<float>(c[m.comp[k]]);
      } else {
        // At most eight places are written. Under mass action the leading places receive the
        // fitted values they came from, so the input survives for the next evaluation.
        for (size_t p = 0; p < m.row.size() && p < 8; ++p)
          row[p + 1] = static_cast<float>(c[m.row[p]]);
      }
    }

    double amp[kMaxSpecies + 1], gamp[kMaxSpecies + 1] = {}, gk[kMaxSpecies + 1];
    for (int j = 1; j <= ns; ++j) {
      // Amplitudes are kept per species as well as per group: the signal needs only the group
      // sums, while the display must tell isomers of equal mass apart.
      amp[j] = c[j] * optics * ext[j];
      gamp[group[j]] += amp[j];
    }
    for (int g = 1; g <= ngroups; ++g) gk[g] = groupMb[g] * fr.sigma;
    auto signal = [&](double r) {
      const double d = r * r - fr.rref;
      double v = 0;
      for (int g = 1; g <= ngroups; ++g) v += gamp[g] * std::exp(gk[g] * d);
      return v;
    };
    SedEqOutput(pxp, s, signal);
    if (SedEqDisplayOn(pxp, s)) {
      for (int i = 1; i <= e.nVisualizePoints; ++i) {
        const double r = e.ppRVisualize[s][i];
        // Uses the species' own amplitude, so choosing AB does not include BA even though both
        // share an exponential in the signal.
        e.ppAVisualize[s][i] =
            shown ? static_cast<float>(amp[shown] * std::exp(Mb[shown] * fr.sigma * (r * r - fr.rref)))
                  : 0.0f;
      }
    }
  }
}

using X = CExperiment;

// --- A with one, two or three sites for B ----------------------------------------------------

HetModel ModelABC() {
  HetModel m;
  m.sp = {{{1, 0, 0}, 0}, {{0, 1, 0}, 0}, {{1, 1, 0}, logHetKa, &testExt1}};
  m.row = {1, 2, 3};
  // With only one complex, the overall constant K[3] is also the binding constant of the single
  // step.
  m.solve = [](const SolveInput& in, double* c, double* N) {
    MassConservationABC(in.cp, &c[1], &c[2], &c[3], &N[1], &N[2], &N[3], in.tot[0], in.tot[1],
                        in.K[3], in.sigma, in.MbComp[0], in.MbComp[1], in.refrad, in.men, in.bot);
  };
  m.display = {{&X::VisualizeA, 1}, {&X::VisualizeB, 2}, {&X::VisualizeAB, 3}};
  return m;
}

HetModel ModelABC2Site() {
  HetModel m;
  // The solver wants the constant of the second step, while the table holds the overall one, which
  // is K1·K2. With logHetKa = 5 and a ratio of −0.6, the step is 10^4.4 and the overall logarithm
  // 5 + 4.4 = 9.4. Mass conservation and mass action agree only while both forms match.
  const double K2 = P10(double(logHetKa) + logKa2Ka1ratio);
  m.sp = {{{1, 0, 0}, 0},
          {{0, 1, 0}, 0},
          {{1, 1, 0}, logHetKa, &testExt1},
          {{1, 2, 0}, 2.0 * logHetKa + logKa2Ka1ratio, &testExt2}};
  m.row = {1, 2, 3, 4};
  m.clearABB = true;
  // K2 is captured by value because the solver is called after this function has returned.
  m.solve = [K2](const SolveInput& in, double* c, double* N) {
    MassConservationABB(in.cp, &c[1], &c[2], &c[3], &c[4], &N[1], &N[2], &N[3], &N[4], in.tot[0],
                        in.tot[1], in.K[3], K2, in.sigma, in.MbComp[0], in.MbComp[1], in.refrad,
                        in.men, in.bot);
  };
  m.display = {{&X::VisualizeA, 1}, {&X::VisualizeB, 2}, {&X::VisualizeAB, 3}, {&X::VisualizeABB, 4}};
  return m;
}

HetModel ModelABTrimer() {
  HetModel m;
  const double K2 = P10(double(logHetKa) + logKa2Ka1ratiotrimer);
  // The third step is also defined relative to logHetKa, not to the second step. With logHetKa = 6
  // and ratios of −0.3 and −0.5, the steps are 6, 5.7 and 5.5, and their sum of 17.2 is the
  // overall logarithm of ABBB in the table.
  const double K3 = P10(double(logHetKa) + logKa3Ka1ratio);
  m.sp = {{{1, 0, 0}, 0},
          {{0, 1, 0}, 0},
          {{1, 1, 0}, logHetKa, &testExt1},
          {{1, 2, 0}, 2.0 * logHetKa + logKa2Ka1ratiotrimer, &testExt2},
          {{1, 3, 0}, 3.0 * logHetKa + logKa2Ka1ratiotrimer + logKa3Ka1ratio, &testExt3}};
  m.row = {1, 2, 3, 4, 5};
  m.clearABB = true;
  m.solve = [K2, K3](const SolveInput& in, double* c, double* N) {
    MassConservationABTrimer(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &N[1], &N[2], &N[3], &N[4],
                             &N[5], in.tot[0], in.tot[1], in.K[3], K2, K3, in.sigma, in.MbComp[0],
                             in.MbComp[1], in.refrad, in.men, in.bot);
  };
  m.display = {{&X::VisualizeA, 1},   {&X::VisualizeB, 2},   {&X::VisualizeAB, 3},
               {&X::VisualizeABB, 4}, {&X::VisualizeABBB, 5}};
  return m;
}

// --- Two components that also dimerise --------------------------------------------------------

double LogKAAB() { return double(logHetKaA2) + logHetKa + logHetKaAMoDi; }
double LogKAABBOpen() {
  return 2.0 * logHetKaA2 + logKa2Ka1ratio + 2.0 * logHetKa + logHetKaAMoDi;
}

HetModel ModelAABC2Site() {
  HetModel m;
  // A, AA, B, AB, AAB, AABB
  m.sp = {{{1, 0, 0}, 0},        {{2, 0, 0}, logHetKaAMoDi}, {{0, 1, 0}, 0},
          {{1, 1, 0}, logHetKa}, {{2, 1, 0}, LogKAAB()},     {{2, 2, 0}, LogKAABBOpen()}};
  // AA takes place 2, so free B moves to place 3. Without this setting B's total and fitted value
  // would be applied to AA.
  m.comp[0] = 1;
  m.comp[1] = 3;
  m.row = {1, 3, 2, 4, 5, 6};
  // The constants of the complexes are passed as overall constants straight from the table; K[1]
  // and K[3] belong to free components and are left out.
  m.solve = [](const SolveInput& in, double* c, double* N) {
    const double* K = in.K;
    const double* M = in.Mb;
    MassConservationAABC2Site(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &N[1], &N[2],
                              &N[3], &N[4], &N[5], &N[6], in.tot[0], in.tot[1], K[2], K[4], K[5],
                              K[6], in.sigma, M[1], M[2], M[3], M[4], M[5], M[6], in.refrad,
                              in.men, in.bot);
  };
  m.display = {{&X::VisualizeA, 1},  {&X::VisualizeB, 3},   {&X::VisualizeAA, 2},
               {&X::VisualizeAB, 4}, {&X::VisualizeAAB, 5}, {&X::VisualizeAABB, 6}};
  return m;
}

HetModel ModelAABBCC2Site() {
  HetModel m;
  // The closure replaces twice logHetKaA2 by logHetKaBMoDi, so AABB depends on the dimerisation of
  // both components. With logHetKa = 5, a ratio of 0, dimer logarithms of 4 for A and 3 for B, and
  // logHetKaA2 = 0.5, it gives 17 with closure and 15 without.
  const double aabb = bHetAABBCC2SiteClosure
                          ? 2.0 * logHetKa + logKa2Ka1ratio + logHetKaAMoDi + logHetKaBMoDi
                          : LogKAABBOpen();
  // A, AA, B, BB, AB, AAB, BBA, AABB
  m.sp = {{{1, 0, 0}, 0},
          {{2, 0, 0}, logHetKaAMoDi},
          {{0, 1, 0}, 0},
          {{0, 2, 0}, logHetKaBMoDi},
          {{1, 1, 0}, logHetKa},
          {{2, 1, 0}, LogKAAB()},
          {{1, 2, 0}, double(logHetKaB2) + logHetKa + logHetKaBMoDi},
          {{2, 2, 0}, aabb}};
  m.comp[0] = 1;
  m.comp[1] = 3;
  // Eight species fill the eight places that SedEqHetero stores, so a further one would be left
  // out of the row.
  m.row = {1, 3, 2, 4, 5, 6, 7, 8};
  m.solve = [](const SolveInput& in, double* c, double* N) {
    const double* K = in.K;
    const double* M = in.Mb;
    MassConservationAABBCC2Site(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                                &N[1], &N[2], &N[3], &N[4], &N[5], &N[6], &N[7], &N[8], in.tot[0],
                                in.tot[1], K[2], K[4], K[5], K[6], K[7], K[8], in.sigma, M[1],
                                M[2], M[3], M[4], M[5], M[6], M[7], M[8], in.refrad, in.men,
                                in.bot);
  };
  // VisualizeABB selects place 7, the complex with one A and two B that the species list calls
  // BBA.
  m.display = {{&X::VisualizeA, 1},   {&X::VisualizeB, 3},    {&X::VisualizeAA, 2},
               {&X::VisualizeAB, 5},  {&X::VisualizeAAB, 6},  {&X::VisualizeAABB, 8},
               {&X::VisualizeBB, 4},  {&X::VisualizeABB, 7}};
  return m;
}

HetModel ModelAABBCCHomoHetero() {
  HetModel m;
  // A, AA, B, BB, AB, AABB
  m.sp = {{{1, 0, 0}, 0},        {{2, 0, 0}, logHetKaAMoDi}, {{0, 1, 0}, 0},
          {{0, 2, 0}, logHetKaBMoDi}, {{1, 1, 0}, logHetKa},
          {{2, 2, 0}, 2.0 * logHetKa + logKa2Ka1ratio}};
  // Place 3 is B here too. AABB is linked to two AB by logKa2Ka1ratio alone, without the dimer
  // constants of A and B, and neither AAB nor ABB occurs.
  m.comp[0] = 1;
  m.comp[1] = 3;
  m.row = {1, 3, 2, 4, 5, 6};
  m.solve = [](const SolveInput& in, double* c, double* N) {
    const double* K = in.K;
    const double* M = in.Mb;
    MassConservationAABBCCHomoHetero(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &N[1],
                                     &N[2], &N[3], &N[4], &N[5], &N[6], in.tot[0], in.tot[1],
                                     K[2], K[4], K[5], K[6], in.sigma, M[1], M[2], M[3], M[4],
                                     M[5], M[6], in.refrad, in.men, in.bot);
  };
  m.display = {{&X::VisualizeA, 1},  {&X::VisualizeB, 3},    {&X::VisualizeAA, 2},
               {&X::VisualizeAB, 5}, {&X::VisualizeAABB, 6}, {&X::VisualizeBB, 4}};
  return m;
}

// --- Three components and the two-site models --------------------------------------------------

HetModel Ternary(std::vector<Species> complexes) {
  // The free components take places 1 to 3, so the first complex passed in becomes species 4,
  // which is why the three-component solvers receive constants from K[4] on.
  HetModel m;
  m.ncomp = 3;
  m.sp = {{{1, 0, 0}, 0}, {{0, 1, 0}, 0}, {{0, 0, 1}, 0}};
  m.sp.insert(m.sp.end(), complexes.begin(), complexes.end());
  m.clearTern = true;
  // Default for the three-component models. A caller that clears it must also fill row, because an
  // empty list stores nothing.
  m.freeOnly = true;
  return m;
}

HetModel ModelHetABCTriple() {
  // The constant of ABC is the product of both binary constants and a cooperativity factor:
  // logarithms of 5, 4 and 0.5 give 9.5, and a cooperativity of 0 means that B and C bind to A
  // independently.
  HetModel m = Ternary({{{1, 1, 0}, logHetKa},
                        {{1, 0, 1}, logHetKAC},
                        {{1, 1, 1}, double(logHetKa) + logHetKAC + logHetABCcoop}});
  m.freeOnly = false;
  m.row = {1, 2, 3, 4, 5, 6};
  m.solve = [](const SolveInput& in, double* c, double* N) {
    const double* K = in.K;
    const double* M = in.Mb;
    MassConservationTernABC(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &N[1], &N[2], &N[3],
                            &N[4], &N[5], &N[6], in.tot[0], in.tot[1], in.tot[2], K[4], K[5],
                            K[6], in.sigma, M[1], M[2], M[3], M[4], M[5], M[6], in.refrad, in.men,
                            in.bot);
  };
  m.display = {{&X::VisualizeA, 1},  {&X::VisualizeB, 2},  {&X::VisualizeC, 3},
               {&X::VisualizeAB, 4}, {&X::VisualizeAC, 5}, {&X::VisualizeABC, 6}};
  return m;
}

HetModel ModelABC_comp() {
  // B and C compete for A because the table has no complex containing both; they affect each other
  // only through the free A they leave.
  HetModel m = Ternary({{{1, 1, 0}, logHetKa}, {{1, 0, 1}, logHetKAC}});
  m.freeOnly = false;
  m.row = {1, 2, 3, 4, 5};
  m.solve = [](const SolveInput& in, double* c, double* N) {
    const double* K = in.K;
    const double* M = in.Mb;
    MassConservationTernABCcomp(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &N[1], &N[2], &N[3],
                                &N[4], &N[5], in.tot[0], in.tot[1], in.tot[2], K[4], K[5],
                                in.sigma, M[1], M[2], M[3], M[4], M[5], in.refrad, in.men, in.bot);
  };
  m.display = {{&X::VisualizeA, 1},
               {&X::VisualizeB, 2},
               {&X::VisualizeC, 3},
               {&X::VisualizeAB, 4},
               {&X::VisualizeAC, 5}};
  return m;
}

HetModel ModelHetABBCTriple() {
  // Overall constant of the complex with both B sites and C occupied: the doubly bound form KBAB
  // plus the binding of C and its cooperativity.
  const double babc = KBAB() + logHetKAC + HetBABCCoop;
  HetModel m = Ternary({{{1, 1, 0}, logHetKa},
                        {{1, 1, 0}, KBA()},
                        {{1, 2, 0}, KBAB()},
                        {{1, 0, 1}, logHetKAC},
                        {{1, 1, 1}, double(logHetKa) + logHetKAC + logHetAB1Ccoop},
                        {{1, 1, 1}, KBA() + logHetKAC + logHetAB1Ccoop + logHetAB2Ccoop},
                        {{1, 2, 1}, babc}});
  m.solve = [](const SolveInput& in, double* c, double* N) {
    const double* K = in.K;
    const double* M = in.Mb;
    MassConservationTernABBC(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9],
                             &c[10], &N[1], &N[2], &N[3], &N[4], &N[5], &N[6], &N[7], &N[8],
                             &N[9], &N[10], in.tot[0], in.tot[1], in.tot[2], K[4], K[5], K[6],
                             K[7], K[8], K[9], K[10], in.sigma, M[1], M[2], M[3], M[4], M[5],
                             M[6], M[7], M[8], M[9], M[10], in.refrad, in.men, in.bot);
  };
  // Only the free components can be shown; a flag for a complex matches no entry and leaves the
  // curve at zero.
  m.display = {{&X::VisualizeA, 1}, {&X::VisualizeB, 2}, {&X::VisualizeC, 3}};
  return m;
}

HetModel ModelABC2Site_indep() {
  HetModel m;
  m.sp = {{{1, 0, 0}, 0},
          {{0, 1, 0}, 0},
          {{1, 1, 0}, logHetKa},
          {{1, 1, 0}, KBA()},
          {{1, 2, 0}, KBAB()}};
  // Only A and B exist here, so the row receives two free concentrations. The two singly bound
  // forms stay separate species with their own constants but share one exponential.
  m.freeOnly = true;
  m.clearTern = true;
  m.solve = [](const SolveInput& in, double* c, double* N) {
    const double* K = in.K;
    MassConservationABBIndep(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &N[1], &N[2], &N[3], &N[4],
                             &N[5], in.tot[0], in.tot[1], K[3], K[4], K[5], in.sigma,
                             in.MbComp[0], in.MbComp[1], in.refrad, in.men, in.bot);
  };
  m.display = {{&X::VisualizeA, 1},
               {&X::VisualizeB, 2},
               {&X::VisualizeAB, 3},
               {&X::VisualizeBA, 4},
               {&X::VisualizeBAB, 5}};
  return m;
}

HetModel ModelHetABBCCTriple() {
  // Unlike in ModelHetABBCTriple, C binds to B and logHetAB1Ccoop is included. ABBCC adds the same
  // increment over KBAB a second time, plus HetCBABCCoop.
  const double babc = KBAB() + logHetKBC + HetBABCCoop + logHetAB1Ccoop;
  // Three components and nine complexes make 12 species, exactly kMaxSpecies. The complexes
  // include three isomer pairs, AB, ABC and ABBC, whose members differ in constant but not in
  // mass.
  HetModel m = Ternary(
      {{{1, 1, 0}, logHetKa},
       {{1, 1, 0}, KBA()},
       {{1, 2, 0}, KBAB()},
       {{0, 1, 1}, logHetKBC},
       {{1, 1, 1}, double(logHetKa) + logHetKBC + logHetAB1Ccoop},
       {{1, 1, 1}, KBA() + logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop},
       {{1, 2, 1}, babc},
       {{1, 2, 1}, babc + HetCBABCoop},
       {{1, 2, 2}, KBAB() + 2.0 * logHetKBC + 2.0 * HetBABCCoop + 2.0 * logHetAB1Ccoop +
                       HetCBABCCoop}});
  m.solve = [](const SolveInput& in, double* c, double* N) {
    const double* K = in.K;
    const double* M = in.Mb;
    MassConservationTernABBCC(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                              &c[9], &c[10], &c[11], &c[12], &N[1], &N[2], &N[3], &N[4], &N[5],
                              &N[6], &N[7], &N[8], &N[9], &N[10], &N[11], &N[12], in.tot[0],
                              in.tot[1], in.tot[2], K[4], K[5], K[6], K[7], K[8], K[9], K[10],
                              K[11], K[12], in.sigma, M[1], M[2], M[3], M[4], M[5], M[6], M[7],
                              M[8], M[9], M[10], M[11], M[12], in.refrad, in.men, in.bot);
  };
  m.display = {{&X::VisualizeA, 1}, {&X::VisualizeB, 2}, {&X::VisualizeC, 3}};
  return m;
}

HetModel ModelABC2Site_comp() {
  // The C side mirrors the A side: two singly bound forms and a doubly bound one, whose logarithm
  // is the sum of both single ones plus logHetAB2Ccoop. With logHetKBC = 5, logHetAB1Ccoop = 0.4
  // and logHetAB2Ccoop = 0.2, they are 5, 5.4 and 10.6.
  HetModel m = Ternary({{{1, 1, 0}, logHetKa},
                        {{1, 1, 0}, KBA()},
                        {{1, 2, 0}, KBAB()},
                        {{0, 1, 1}, logHetKBC},
                        {{0, 1, 1}, double(logHetKBC) + logHetAB1Ccoop},
                        {{0, 2, 1}, 2.0 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop}});
  m.solve = [](const SolveInput& in, double* c, double* N) {
    const double* K = in.K;
    // This solver takes the three component masses, indexed from 0, instead of the mass of each
    // species.
    const double* M = in.MbComp;
    MassConservationTernABC2Sitecomp(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                     &c[8], &c[9], &N[1], &N[2], &N[3], &N[4], &N[5], &N[6],
                                     &N[7], &N[8], &N[9], in.tot[0], in.tot[1], in.tot[2], K[4],
                                     K[5], K[6], K[7], K[8], K[9], in.sigma, M[0], M[1], M[2],
                                     in.refrad, in.men, in.bot);
  };
  m.display = {{&X::VisualizeA, 1},  {&X::VisualizeB, 2},  {&X::VisualizeC, 3},
               {&X::VisualizeAB, 4}, {&X::VisualizeBA, 5}, {&X::VisualizeBAB, 6},
               {&X::VisualizeCB, 7}, {&X::VisualizeBC, 8}, {&X::VisualizeBCB, 9}};
  return m;
}

HetModel ModelABC2Site_compMACRO() {
  // Stepwise macroscopic constants: A+B -> AB, AB+B -> BAB, B+C -> CB, CB+B -> BCB.
  const double K1 = P10(logHetKa), K2 = P10(logCoopAB12) * K1;
  // K4 is a step relative to K3, while the table needs K3·K4. With logHetKBC = 5 and
  // logHetAB2Ccoop = −0.5, the steps are 10^5 and 10^4.5, and BCB has the overall logarithm 9.5.
  const double K3 = P10(logHetKBC), K4 = P10(logHetAB2Ccoop) * K3;
  HetModel m = Ternary({{{1, 1, 0}, logHetKa},
                        {{1, 2, 0}, double(logCoopAB12) + 2.0 * logHetKa},
                        {{0, 1, 1}, logHetKBC},
                        {{0, 2, 1}, double(logHetAB2Ccoop) + 2.0 * logHetKBC}});
  // The stepwise constants go to the solver, whereas mass action uses the overall ones from the
  // table. A change to either must be made in both, or the two modes describe different
  // equilibria.
  m.solve = [K1, K2, K3, K4](const SolveInput& in, double* c, double* N) {
    const double* M = in.MbComp;
    MassConservationTernABC2SitecompMACRO(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                          &N[1], &N[2], &N[3], &N[4], &N[5], &N[6], &N[7],
                                          in.tot[0], in.tot[1], in.tot[2], K1, K2, K3, K4,
                                          in.sigma, M[0], M[1], M[2], in.refrad, in.men, in.bot);
  };
  m.display = {{&X::VisualizeA, 1},   {&X::VisualizeB, 2},  {&X::VisualizeC, 3},
               {&X::VisualizeAB, 4},  {&X::VisualizeBAB, 5}, {&X::VisualizeCB, 6},
               {&X::VisualizeBCB, 7}};
  return m;
}

HetModel ModelABC2Site_comp2() {
  // B and C share the two sites of A, so logHetKBC applies here to C bound to A, as the
  // compositions show. The last two entries are the mixed complexes with one B and one C; they
  // differ in which site each occupies and therefore in their cooperativity terms.
  HetModel m = Ternary(
      {{{1, 1, 0}, logHetKa},
       {{1, 1, 0}, KBA()},
       {{1, 2, 0}, KBAB()},
       {{1, 0, 1}, logHetKBC},
       {{1, 0, 1}, double(logHetKBC) + logHetAB1Ccoop},
       {{1, 0, 2}, 2.0 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop},
       {{1, 1, 1}, KBA() + logHetKBC + HetBABCCoop},
       {{1, 1, 1}, double(logHetKa) + logHetKBC + logHetAB1Ccoop + HetCBABCoop + HetBABCCoop}});
  m.solve = [](const SolveInput& in, double* c, double* N) {
    const double* K = in.K;
    const double* M = in.MbComp;
    MassConservationTernABC2Sitecomp2(in.cp, &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                      &c[8], &c[9], &c[10], &c[11], &N[1], &N[2], &N[3], &N[4],
                                      &N[5], &N[6], &N[7], &N[8], &N[9], &N[10], &N[11], in.tot[0],
                                      in.tot[1], in.tot[2], K[4], K[5], K[6], K[7], K[8], K[9],
                                      K[10], K[11], in.sigma, M[0], M[1], M[2], in.refrad, in.men,
                                      in.bot);
  };
  // Isomers such as BA and AB, or BAC and CAB, have their own flags and are displayed separately
  // although the signal merges their exponentials.
  m.display = {{&X::VisualizeA, 1},   {&X::VisualizeB, 2},   {&X::VisualizeC, 3},
               {&X::VisualizeAB, 4},  {&X::VisualizeBA, 5},  {&X::VisualizeBAB, 6},
               {&X::VisualizeAC, 7},  {&X::VisualizeCA, 8},  {&X::VisualizeCAC, 9},
               {&X::VisualizeBAC, 10}, {&X::VisualizeCAB, 11}};
  return m;
}

}  // namespace

// The model is rebuilt on every call, so changed constants take effect in the next evaluation
// without any cached table to refresh.
void SedEqCalculateABC(CExperiment* pxp) { SedEqHetero(pxp, ModelABC()); }
void SedEqCalculateABC2Site(CExperiment* pxp) { SedEqHetero(pxp, ModelABC2Site()); }
void SedEqCalculateABTrimer(CExperiment* pxp) { SedEqHetero(pxp, ModelABTrimer()); }
void SedEqCalculateAABC2Site(CExperiment* pxp) { SedEqHetero(pxp, ModelAABC2Site()); }
void SedEqCalculateAABBCC2Site(CExperiment* pxp) { SedEqHetero(pxp, ModelAABBCC2Site()); }
void SedEqCalculateAABBCCHomoHetero(CExperiment* pxp) {
  SedEqHetero(pxp, ModelAABBCCHomoHetero());
}
void SedEqCalculateHetABCTriple(CExperiment* pxp) { SedEqHetero(pxp, ModelHetABCTriple()); }
void SedEqCalculateABC_comp(CExperiment* pxp) { SedEqHetero(pxp, ModelABC_comp()); }
void SedEqCalculateHetABBCTriple(CExperiment* pxp) { SedEqHetero(pxp, ModelHetABBCTriple()); }
void SedEqCalculateABC2Site_indep(CExperiment* pxp) { SedEqHetero(pxp, ModelABC2Site_indep()); }
void SedEqCalculateHetABBCCTriple(CExperiment* pxp) { SedEqHetero(pxp, ModelHetABBCCTriple()); }
void SedEqCalculateABC2Site_comp(CExperiment* pxp) { SedEqHetero(pxp, ModelABC2Site_comp()); }
void SedEqCalculateABC2Site_compMACRO(CExperiment* pxp) {
  SedEqHetero(pxp, ModelABC2Site_compMACRO());
}
void SedEqCalculateABC2Site_comp2(CExperiment* pxp) { SedEqHetero(pxp, ModelABC2Site_comp2()); }
