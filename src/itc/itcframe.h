// The injection-heat frame shared by every ITC heat model, with a model entering as data
// (ITCHeatModel): its components, the titration types it accepts in their test order, its
// complexes with their enthalpies, its solver and guard, the heat of complexes pre-formed in
// the syringe stock, and its visualisation choices.
//
// For each scan the frame forms the cell and titrant concentrations of every state (state 1
// before the first injection, state i + 1 after injection i), the totals of every component
// by the titration-type table, solves mass action before and after each injection and takes
// the heat of injection i as the change of the heat content of the cell, with the liquid
// displaced into the neck counted at the mean of its content before and after:
//   q_i = 1000 [H_after (1 + v_i/2V) − H_before (1 − v_i/2V)],  H = Σ ΔH_s [s] (+ P v_i/V before),
// normalised per mole of injectant by V / (S_eff v_i 1e-6), plus the dilution baseline.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

class CExperiment;

// Rows of the titration-type table.
enum class ITCRow {
  None,
  BintoA,
  AintoB,
  CintoA,
  AintoC,
  BintoC,
  CintoB,
  BintoAC,
  BCintoAC,
  ACintoB,
  BCintoA,
  AintoBC,
  AintoBCD,
  CintoAB,
  ABintoC
};

// The flag of the experiment that selects a row.
bool ITCRowFlag(const CExperiment& xp, ITCRow row);
// The first row of `order` whose flag is set; ITCRow::None with none.
ITCRow ITCFirstSetRow(const CExperiment& xp, const std::vector<ITCRow>& order);
// Coefficients of the totals of A..D in a row: total_X = a_X 1e-6 (cell[X] c_k + syr[X] t_k)
// with c_k, t_k the cell and titrant concentrations of state k (µM). The ratios of the second
// and further components are read from the experiment.
void ITCRowCoefficients(const CExperiment& xp, ITCRow row, double cell[4], double syr[4]);

// Active fractions of the components 0..ncomp-1 (A..D): 1 − |incompetent fraction| (local
// override where set); under bApplyITCConcentrationCorrection, when a correction factor of
// these components differs from 1, each fraction also gains its correction factor − 1.
std::array<double, 4> ITCActiveFractions(const CExperiment& xp, int ncomp);

// Checks that a titration can be computed: cell volume and every injection volume above 0,
// an effective syringe concentration ITCSyringConcCorrFactor × ITCsyringconc that is finite and
// not 0, and, without recalculation, the stored concentrations. On failure `why` names the
// value and the experiment.
bool ITCSetupUsable(const CExperiment& xp, std::string* why);

constexpr int kITCMaxSpecies = 12;

// Where in the call a solve happens (for solvers warm-started along the titration).
struct ITCSolveAt {
  int scan = 1;
  int injection = 1;   // 1..N
  bool after = false;  // the state after the injection
};

struct ITCHeatModel {
  int ncomp = 2;                  // components A.. whose active fractions are formed
  std::vector<ITCRow> accepted;   // accepted rows, in the order their flags are tested
  int nspec = 0;                  // complexes
  std::array<double, kITCMaxSpecies> dH{};  // enthalpy of forming each complex, kcal/mol
  // Solves the state's totals (M) into the complexes' concentrations conc[0..nspec-1] (M).
  std::function<void(const double tot[4], double* conc, const ITCSolveAt& at)> solve;
  // The state is solved only when the guard holds (null: always); else no complexes.
  std::function<bool(ITCRow row, const double tot[4])> guard;
  // Heat content of the syringe stock per litre of stock, M × kcal/mol (null: 0); `stock`
  // holds the active totals of A..D in the syringe (M).
  std::function<double(ITCRow row, const double stock[4])> syringeHeat;
  // Visualisation choices in the order their flags are tested: a complex index, or -1 for the
  // syringe term. Empty: the model writes no visualisation curve.
  std::vector<std::pair<bool CExperiment::*, int>> visualise;
};

// Runs the frame for every scan of the experiment, writing ppAFit (and ppAVisualize). A set-up
// that ITCSetupUsable refuses gives a fit of 0 without renormalising the data.
void RunITCHeatFrame(CExperiment* xp, const ITCHeatModel& model);

// Guard of the ternary models: with C into B the state needs C, with B into C it needs B,
// otherwise it needs A.
bool ITCTernaryGuard(ITCRow row, const double tot[4]);
