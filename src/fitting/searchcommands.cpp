// The commands of the Statistics menu that hold parameters fixed: the confidence search by the
// projection method and the one- and two-dimensional error-surface projections.
#include <string>

#include "fitting/analysisadapter.h"
#include "fitting/errorsurfaceplot.h"
#include "fitting/fitkeeper.h"
#include "fitting/fitproblem.h"
#include "fitting/fixedtask.h"
#include "fitting/newoptimize.h"
#include "fitting/searchdialogues.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

// The user's choice of the fixed parameters with the task flag set for its texts; without data
// the search has nothing to vary, and says so.
bool ChooseFixed(ZEZIWindow* w, bool* taskflag) {
  const bool confidence = taskflag == &bSearchConfidenceInterval;
  const std::string work = confidence ? "a confidence search" : "an error surface projection";
  if (NoDataSaid(confidence ? "Confidence Search" : "Error Surface Projection",
                 (work + " varies the parameters fitted to the loaded experiments").c_str()))
    return false;
  bSTOPSUBDIMSEARCH = false;
  *taskflag = true;
  bool ok = GetConstrainedParameters(w);
  *taskflag = false;
  return ok;
}

int LinearCount() { return nStartingParameters_pluslinear - nStartingParameters; }

// The projections draw their result: a start point that is no converged fit is said beside it.
void SayStartPoint(const std::string& note) {
  if (!note.empty()) plat::MessageBox(note, "Error Surface Projection", plat::MB_OK);
}

// The fit as the search found it, put back when the search ends at its parameters: the search
// evaluates the best point once more at its end, and the distributions that evaluation solves
// need not be those of the fit. A better fit the search found stays, as it evaluated it.
struct KeepFitUnlessBetterFound {
  FitStateKeeper kept;
  ~KeepFitUnlessBetterFound() {
    if (!kept.AtKeptParameters()) kept.Dismiss();
  }
};

}  // namespace

void ZEZIWindow::CmAutoConfidenceInterval() {
  // Read before the choice of the fixed parameter changes what the vector holds.
  const std::string note = StartPointNote(ActiveFitProblem());
  KeepFitUnlessBetterFound kept;
  if (!ChooseFixed(this, &bSearchConfidenceInterval)) return;
  ConfidenceSearchDialogue(ActiveAnalysisProblem(this), LinearCount(), note);
  ExPaint();
}

void ZEZIWindow::CmAutoTraceErrorProjection1Param() {
  const std::string note = StartPointNote(ActiveFitProblem());
  KeepFitUnlessBetterFound kept;
  if (!ChooseFixed(this, &bTraceErrorProjection)) return;
  std::string partial;
  if (!TraceProjection1dDialogue(ActiveAnalysisProblem(this), LinearCount(), note, &partial)) {
    ExPaint();
    return;
  }
  MakeErrorSurfacePlot(this, 1);
  ExPaint();
  if (!partial.empty()) plat::MessageBox(partial, "Error Surface Projection", plat::MB_OK);
  SayStartPoint(note);
}

void ZEZIWindow::CmAutoTraceErrorProjection2Param() {
  const std::string note = StartPointNote(ActiveFitProblem());
  KeepFitUnlessBetterFound kept;
  if (!ChooseFixed(this, &bTraceErrorProjection)) return;
  AnalysisProblem problem = ActiveAnalysisProblem(this);
  Projection2dSettings s;
  if (!TraceProjection2dDialogue(problem, &s, note)) return;
  MakeErrorSurfacePlot(this, 2);
  ExPaint();
  const std::string partial =
      FinishProjection2d(problem, s, [this](const AreaMap& map) { Update2dErrorSurfacePlot(this, map); });
  // The finished map with its contours and valley line.
  MakeErrorSurfacePlot(this, 2);
  ExPaint();
  if (!partial.empty()) plat::MessageBox(partial, "Error Surface Projection", plat::MB_OK);
  SayStartPoint(note);
}
