// The end of a run whose time steps cannot reach its last scan (an s or a D far beyond what the
// grid and the steps can follow): the time loops count their steps and, every kWindow steps,
// project the steps still needed at the mean step of that window. Beyond kMaxSteps (hours of
// computing) the run ends at once with a message naming s and D, instead of running on.
#pragma once

class CLammIdeal;

class CLStepBudget {
 public:
  static constexpr long kWindow = 2000;
  static constexpr double kMaxSteps = 1e8;
  explicit CLStepBudget(const CLammIdeal& p);
  // After each step; true when the run must end (the message is said, once per run).
  bool Exceeded(const CLammIdeal& p);

 private:
  double end_, windowStart_;
  long steps_ = 0;
};

// Whether the run solving on this thread ended on its step budget (cleared when a run starts):
// its passes are not repeated.
bool CLStepBudgetEndedRun();
void CLClearStepBudgetEnd();
