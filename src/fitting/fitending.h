// How a fit ended: one record per fit, returned by the fit driver (which keeps the last
// interactive one), its verdict decided by the test at the end point (fitting/endpoint.h). The result text's first line, the box that ends the fit, the box on its
// residuals and the note the error analyses add are all written from it; no caller decides
// anything by reading its words.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "experiments/xpnoisecheck.h"
#include "fitting/plateauprobe.h"

struct EndPointJacobian;

enum class FitEndKind {
  Converged,         // the test at the end point was met
  ConvergedOnBound,  // met, with an entry on a bound where its answer can lie (a note names it)
  Key,               // a key stopped it at the best point so far
  ModelFailed,       // the model could not be computed at a point tried
  NumericalFailure,  // a routine failed (a singular matrix), or the objective changed under it
  Refused,           // an evaluation refused to run: nothing was fitted
  NothingLearnt,     // no point evaluated, one chi-square everywhere, or no parameter acts
  Limit,             // an entry on a limit no answer sits on, or one the data lie far beyond
  OptimizerCap,      // short of the optimum: the test's budget, or the optimizer's own limits
  Undetermined,      // no longer written: entries left undetermined are a note beside the ending
  Misfit,            // converged, but the residuals follow a curve along the data
};

struct FitEnding {
  FitEndKind kind = FitEndKind::Converged;
  // Why it ended, in words ("stopped at the limit of 700 evaluations"); empty for a plain
  // convergence. Never carries the verdict: Text() adds it.
  std::string message;
  // What the user should know beside any ending: entries left undetermined, an entry at a
  // bound the data favour a value beyond.
  std::vector<std::string> notes;
  // The point it ended at (1-based, packed as the problem packs it); empty when none is known.
  std::vector<float> best;
  // The optimizer ran and left the point it ended at (not refused, not stopped by a check).
  bool fitted = false;
  // The entry (1-based) a bound of its domain held in the optimizer's last steps, which the
  // driver judges with the other bounds where its test at the end point cannot run; 0: none.
  int held = 0;
  // The residuals of every active experiment at the end point, judged against its noise, where
  // a fit of the loaded experiments converged: a misfit among them made the ending a Misfit.
  // Empty for other fits.
  std::vector<NoiseCheck> residuals;
  // The optimizer's derivatives where it ended, which the test at the end point takes instead
  // of measuring them again; none where it kept none.
  std::shared_ptr<const EndPointJacobian> jacobian;
  // What the optimizer's own probes found of entries without local effect (1..n, packed as the
  // problem packs them; empty or unknown where none ran), which the test at the end point takes
  // instead of probing the same entries again from the same point.
  std::vector<ProbeVerdict> probed;

  // Says why the fit ends short of a plain convergence: the first ending said counts.
  void Say(FitEndKind k, const std::string& why) {
    if (kind != FitEndKind::Converged) return;
    kind = k;
    message = why;
  }
  // True when the optimizer met its own test, whatever the residuals say afterwards.
  bool Converged() const {
    return kind == FitEndKind::Converged || kind == FitEndKind::ConvergedOnBound || kind == FitEndKind::Misfit;
  }
  // Anything to say at all (a refusal was said when it came).
  bool Said() const {
    return kind != FitEndKind::Refused && (!Converged() || !message.empty() || !notes.empty());
  }
  // The words after the counters of the result text's first line: the message, the notes, and
  // ": not converged" where the optimizer did not converge. Empty when nothing is to be said.
  std::string Text() const {
    std::string t = message;
    for (const std::string& n : notes) t += (t.empty() ? "" : "; ") + n;
    if (!Converged()) t += t.empty() ? "not converged" : ": not converged";
    return t;
  }
};
