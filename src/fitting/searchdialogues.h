// The questions and reports of the confidence search and the one-dimensional projection, run
// on the fixed-parameter task that the selection has set up.
#pragma once

#include <string>

#include <functional>

#include "fitting/analysisproblem.h"
#include "fitting/confidence.h"
#include "fitting/paramvector.h"
#include "fitting/projection.h"
#include "kit/physdomain.h"

// "add Simplex before Marquardt-Levenberg at each step?" and, on yes, "alternate Simplex and
// Marquardt-Levenberg until converged?" into the switches of the constrained fits.
void AskConstrainedFitOptions(const char* caption);

// The values a confidence search may take as its maximum or minimum for a parameter of
// best-fit value `best`: within the parameter's range `r` and within the reach of a scan at the
// suggested step (NMAXSEARCHTRIALS steps from the best value; a suggested step of 0 sets no
// reach), the suggested bounds always among them. A bound far beyond that only makes every
// trial an unphysical model.
TypedRange SearchBoundRange(float best, const SearchRange& suggested, const ParameterRange& r);
// "please enter maximum value for search", "please enter minimum value for search" (each asked
// again naming the range above when outside it; equal ends, or ends the wrong way round, named
// and both asked again; a range that leaves out `best` said and taken) and the step with
// `stepPrompt` (a step of 0 is replaced by the suggestion and asked once more; 0 again cancels)
// into *in. `label` names the parameter, `value` how `best` is called ("best-fit", "current").
// False when cancelled.
bool AskSearchRange(float best, const SearchRange& suggested, const ParameterRange& r,
                    const std::string& stepPrompt, const char* caption, SearchRange* in, const std::string& label,
                    const char* value = "best-fit");

// Steps of the interactive confidence search after the selection: work vectors, suggestions,
// P, range and step, fit options, the search and its report (returned, and shown under
// "Confidence Search"). Empty when cancelled; the task is freed then. A startnote (the start
// point is not a converged fit) ends the report.
std::string ConfidenceSearchDialogue(const AnalysisProblem& problem, int nlinear, const std::string& startnote = "");

// The one-dimensional projection after the selection: stop factor, range and step, fit
// options, report levels, the trace into the map and line stores. False when cancelled (the
// task is freed). With a startnote (the start point is not a converged fit) the prompts call
// the start value current, not best-fit; so do the two-dimensional projection's and the
// confidence search's.
// A trace stopped before the ends of its range sets *stopnote (when given) to the words that say
// the curve is partial; it is empty after a trace that ran to both ends.
bool TraceProjection1dDialogue(const AnalysisProblem& problem, int nlinear, const std::string& startnote = "",
                               std::string* stopnote = nullptr);

// The settings of a two-dimensional projection.
struct Projection2dSettings {
  float incfactor = 1e10f;
  float step1 = 0, max1 = 0, min1 = 0, step2 = 0, max2 = 0, min2 = 0;
};
// The questions of the two-dimensional projection; prepares the stores with the rectangle of
// the range. False when cancelled or without a two-parameter task (the task is freed).
bool TraceProjection2dDialogue(const AnalysisProblem& problem, Projection2dSettings* out,
                               const std::string& startnote = "");
// Maps the area, stores the map, the contours (a level no column reaches keeps its rectangle)
// and the valley line. `redraw` sees the map after every column (may be null). A map stopped
// before the ends of its ranges returns the words that say it is partial; a whole one "".
std::string FinishProjection2d(const AnalysisProblem& problem, const Projection2dSettings& s,
                        const std::function<void(const AreaMap&)>& redraw);
