// Questions and reports of the confidence search and the one-dimensional projection.
#include "fitting/searchdialogues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fitting/confidence.h"
#include "fitting/constrainedfit.h"
#include "fitting/errorsurface.h"
#include "fitting/fitstate.h"
#include "fitting/fixedtask.h"
#include "fitting/projection.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "platform/sys/clocale.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"

namespace {

bool AskYes(const char* text, const char* caption) {
  return plat::MessageBox(text, caption, plat::MB_YESNO) == plat::IDYES;
}

// A step of 0 is replaced by the suggestion and asked once more; 0 again cancels.
bool AskStep(float* step, float suggestion, float zeroSuggestion, const char* prompt, const char* caption) {
  if (!AskNumber(NumberPrompt::AnyNumber, step, suggestion, true, prompt, caption)) return false;
  if (*step != 0.0f) return true;
  if (!AskNumber(NumberPrompt::AnyNumber, step, zeroSuggestion, true, prompt, caption)) return false;
  return *step != 0.0f;
}

// How the prompts name the value an analysis starts from: the best fit, or, where the last fit
// ended short of converging (a key, a limit) and the parameters are still where it ended, the
// current value, said to be no converged fit.
struct StartWords {
  const char* value;  // "best-fit" or "current"
  const char* note;   // "" or ", not a converged fit"
};
StartWords WordsFor(const std::string& startnote) {
  if (startnote.empty()) return {"best-fit", ""};
  return {"current", ", not a converged fit"};
}

const char* FactorQuestion(const std::string& startnote) {
  return startnote.empty() ? "trace until certain factor increase from best-fit chi-square?"
                           : "trace until certain factor increase from the current chi-square (not a converged fit)?";
}

void SetDegreesIfLevel(float P, const AnalysisProblem& problem) {
  SetReportDegreesOfFreedom(P, static_cast<float>(nStartingParameters_pluslinear),
                            problem.npoints ? static_cast<float>(problem.npoints()) : REPORTNPOINTS);
}

// The suggested range of the confidence search of the task's one fixed entry: one that holds
// the interval its covariance error implies at level P, within the entry's range.
SearchRange SuggestedSearchRange(const AnalysisProblem& problem, const std::string& label, float b, float P) {
  // The covariance matrix of the selection is that of the entries divided by their values.
  const double relative = pConstrainedParameterStoreCovarErrors ? pConstrainedParameterStoreCovarErrors[1] : 0.0;
  const double error = relative * (b != 0.0f ? std::fabs(static_cast<double>(b)) : 1.0);
  const double chi2 = problem.reducedChiSquare ? problem.reducedChiSquare() : 0.0;
  const double npoints = problem.npoints ? problem.npoints() : 0.0;
  SearchRange r = SuggestConfidenceRange(label, b, ExpectedIntervalHalfWidth(error, chi2, npoints, P));
  const ParameterRange range = ConstrainedParameterRange(1);
  r.maxval = KeepSearchBoundInRange(r.maxval, b, range);
  r.minval = KeepSearchBoundInRange(r.minval, b, range);
  return r;
}

// The two ends of a range to search or trace over a parameter, the maximum asked first.
struct RangeEnds {
  TypedRange bounds;         // what each end may be
  const char* maxPrompt;
  const char* minPrompt;
  float maxSuggestion, minSuggestion;
  std::string label;         // the parameter's name
  float start;               // the value the analysis starts from
  const char* value;         // how the prompts call it: "best-fit" or "current"
  const char* run;           // what runs over the range: "search", "projection"
  bool equalRefused;         // equal ends are asked again (they leave nothing to search)
  const char* caption;
};

// Asks the ends into *maxval and *minval; false when cancelled. Ends typed the wrong way round
// are named and asked again, suggested the other way round (never swapped behind the user's
// back); equal ends are asked again where they are refused. A range that leaves the start value
// out is said and taken as typed (it may be meant): the analyses step from the start value to
// each end, so the near side is stepped over as well.
bool AskRangeEnds(const RangeEnds& q, float* maxval, float* minval) {
  float smax = q.maxSuggestion, smin = q.minSuggestion;
  for (;;) {
    if (!AskNumberWithin(NumberPrompt::AnyNumber, q.bounds, maxval, smax, q.maxPrompt, q.caption) ||
        !AskNumberWithin(NumberPrompt::AnyNumber, q.bounds, minval, smin, q.minPrompt, q.caption))
      return false;
    if (*maxval < *minval) {
      plat::MessageBox(plat::CFormat("the maximum value %g lies below the minimum value %g: the ends of the %s range "
                                     "of %s were typed the wrong way round - please enter them again",
                                     static_cast<double>(*maxval), static_cast<double>(*minval), q.run,
                                     q.label.c_str()),
                       q.caption, plat::MB_OK);
      smax = *minval;
      smin = *maxval;
      continue;
    }
    if (*maxval == *minval && q.equalRefused) {
      // An empty range tests nothing and reports both limits as not found.
      plat::MessageBox(plat::CFormat("maximum value for search %g must differ from minimum value for search %g: the "
                                     "search steps from the best value to each of them",
                                     static_cast<double>(*maxval), static_cast<double>(*minval)),
                       q.caption, plat::MB_OK);
      continue;
    }
    break;
  }
  if (q.start < *minval || q.start > *maxval)
    plat::MessageBox(plat::CFormat("the %s range of %s from %g to %g leaves out its %s value %.4f, where the %s "
                                   "starts: it steps from there to the ends of the range",
                                   q.run, q.label.c_str(), static_cast<double>(*minval), static_cast<double>(*maxval),
                                   q.value, static_cast<double>(q.start), q.run),
                     q.caption, plat::MB_OK);
  return true;
}

}  // namespace

TypedRange SearchBoundRange(float best, const SearchRange& suggested, const ParameterRange& r) {
  // The floats as they are shown (2.8, not 2.79999995), so that a refusal states round bounds.
  const auto decimal = [](float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(f));
    return std::strtod(text, nullptr);
  };
  const double b = decimal(best), reach = NMAXSEARCHTRIALS * std::fabs(decimal(suggested.step));
  double lo = r.lo, hi = r.hi;
  if (reach > 0) {
    lo = std::fmax(lo, b - reach);
    hi = std::fmin(hi, b + reach);
  }
  // A lower bound of 0 that the parameter cannot take (a molar mass, a D) is left out.
  bool loOpen = lo == r.lo && lo == 0.0 && !r.answerAtLo;
  const double smin = std::fmin(suggested.minval, suggested.maxval), smax = std::fmax(suggested.minval, suggested.maxval);
  if (smin <= lo) lo = smin, loOpen = false;
  hi = std::fmax(hi, smax);
  if (!(lo > -kTypedFloatMax)) lo = -kTypedFloatMax, loOpen = false;
  if (!(hi < kTypedFloatMax)) hi = kTypedFloatMax;
  return RealRange(lo, hi, loOpen);
}

bool AskSearchRange(float best, const SearchRange& suggested, const ParameterRange& r,
                    const std::string& stepPrompt, const char* caption, SearchRange* in, const std::string& label,
                    const char* value) {
  const RangeEnds q{SearchBoundRange(best, suggested, r),
                    "please enter maximum value for search",
                    "please enter minimum value for search",
                    suggested.maxval,
                    suggested.minval,
                    label,
                    best,
                    value,
                    "search",
                    true,
                    caption};
  if (!AskRangeEnds(q, &in->maxval, &in->minval)) return false;
  return AskStep(&in->step, suggested.step, suggested.step, stepPrompt.c_str(), caption);
}

namespace {
// A search refused for the number of parameters unticked ends before its work: what the dialogs
// it borrowed took (values typed, the model's settings) is put back with the rest of the analysis.
void RefuseSearchDimension(const char* text, const char* caption) {
  CleanupConstrainedParameters();
  plat::MessageBox(text, caption, plat::MB_OK);
  plat::NoteAbandoned();
}
}  // namespace

void AskConstrainedFitOptions(const char* caption) {
  bAUTOCONSTRAINEDFITWITHSIMPLEX = AskYes("add Simplex before Marquardt-Levenberg at each step?", caption);
  if (bAUTOCONSTRAINEDFITWITHSIMPLEX)
    bAUTOCONSTRAINEDFITALTERNATE = AskYes("alternate Simplex and Marquardt-Levenberg until converged?", caption);
}

std::string ConfidenceSearchDialogue(const AnalysisProblem& problem, int, const std::string& startnote) {
  const char* caption = "Confidence Search";
  if (nConstrainedParameters > 1) {
    RefuseSearchDimension("sorry, only 1-dimensional confidence intervals are implemented", caption);
    return std::string();
  }
  if (nConstrainedParameters != 1) {
    plat::NoteAbandoned();
    return std::string();
  }
  AllocateSearchWorkVectors();
  const std::string label = ppConstrainedParameterNames[1];
  float b = pConstrainedParameterStore[1];
  bDontRefreshScreen2 = true;
  float P = REPORTP1;
  if (!AskNumber(NumberPrompt::ReportLevel, &P, REPORTP1, true, "please enter P (or factor if > 1)", caption)) {
    bDontRefreshScreen2 = false;
    CleanupConstrainedParameters();
    return std::string();
  }
  REPORTP1 = P;
  SetDegreesIfLevel(P, problem);
  const SearchRange r = SuggestedSearchRange(problem, label, b, P);
  const StartWords w = WordsFor(startnote);
  char prompt[300];
  std::snprintf(prompt, sizeof prompt, "search step-size: (%s %s=%.4f%s)", w.value, label.c_str(), b, w.note);
  SearchRange in{0, 0, 0};
  bool ok = AskSearchRange(b, r, ConstrainedParameterRange(1), prompt, caption, &in, label, w.value);
  if (ok && CheckSearchRange(in)) {
    char msg[200];
    std::snprintf(msg, sizeof msg, "# of steps between min and max could exceed %d - reducing stepsize to %f",
                  NMAXSEARCHTRIALS, in.step);
    plat::MessageBox(msg, caption, plat::MB_OK);
  }
  if (ok) AskConstrainedFitOptions(caption);
  if (!ok) {
    bDontRefreshScreen2 = false;
    CleanupConstrainedParameters();
    return std::string();
  }
  bDontRefreshScreen2 = false;
  float best = b, up = 0, low = 0;
  bool fup = false, flow = false;
  plat::backend().setCursor(plat::Cursor::Wait);
  SearchConfidenceInterval(problem, in.step, &in.maxval, &in.minval, &best, &up, &fup, &low, &flow);
  plat::backend().setCursor(plat::Cursor::Arrow);
  std::string text = ConfidenceReportText(label, best, bSTOPSUBDIMSEARCH, best != b, P, flow, low,
                                          in.minval, fup, up, in.maxval, startnote.empty() || best != b);
  if (!startnote.empty()) text += "\n" + startnote;
  bDontRefreshScreen2 = true;
  plat::MessageBox(text, caption, plat::MB_OK);
  bDontRefreshScreen2 = false;
  return text;
}

bool TraceProjection1dDialogue(const AnalysisProblem& problem, int, const std::string& startnote,
                               std::string* stopnote) {
  const char* caption = "Error Surface Projection";
  if (stopnote) stopnote->clear();
  if (nConstrainedParameters != 1) {
    RefuseSearchDimension("sorry, only 1-dimensional confidence intervals are implemented", caption);
    return false;
  }
  AllocateSearchWorkVectors();
  const std::string label = ppConstrainedParameterNames[1];
  float b = pConstrainedParameterStore[1];
  float sigma = pConstrainedParameterStoreCovarErrors[1];
  bool logK = label.find("log10(K") != std::string::npos;
  const ParameterRange range = ConstrainedParameterRange(1);
  float sstep = logK ? 0.01f : 0.1f * sigma * b,
        smax = KeepSearchBoundInRange(logK ? b + 2 : (1 + 10 * sigma) * b, b, range),
        smin = KeepSearchBoundInRange(logK ? b - 2 : (1 - 10 * sigma) * b, b, range);
  bDontRefreshScreen2 = true;
  float factor = 1e10f;
  bool ok = true;
  if (AskYes(FactorQuestion(startnote), caption))
    ok = AskNumber(NumberPrompt::ChiSquareIncrease, &factor, 2.0f, true, "factor increase:", caption);
  const StartWords w = WordsFor(startnote);
  char p1[300], p2[300], p3[300];
  std::snprintf(p1, sizeof p1, "max value for search: (%s %s=%.4f%s)", w.value, label.c_str(), b, w.note);
  std::snprintf(p2, sizeof p2, "min value for search: (%s %s=%.4f%s)", w.value, label.c_str(), b, w.note);
  std::snprintf(p3, sizeof p3, "tracing w step-size: (%s %s=%.4f%s)", w.value, label.c_str(), b, w.note);
  SearchRange in{0, 0, 0};
  const RangeEnds q{NumberPromptOf(NumberPrompt::AnyNumber).range, p1, p2, smax, smin, label, b, w.value,
                    "projection", false, caption};
  ok = ok && AskRangeEnds(q, &in.maxval, &in.minval) && AskStep(&in.step, sstep, logK ? 0.01f : 0.01f * b, p3, caption);
  if (ok) {
    in.step = std::fabs(in.step);
    AskConstrainedFitOptions(caption);
  }
  bDontRefreshScreen2 = false;
  if (!ok) {
    CleanupConstrainedParameters();
    return false;
  }
  const char* levels = "CALCULATE CRITICAL RED. CHI-SQUARE";
  float P1 = REPORTP1, P2 = REPORTP2;
  if (!AskNumber(NumberPrompt::ReportLevel, &P1, REPORTP1, true, "1st report P (or factor if > 1)", levels) ||
      !AskNumber(NumberPrompt::ReportLevel, &P2, REPORTP2, true, "2nd report P (or factor if > 1)", levels))
    return false;
  REPORTP1 = P1;
  REPORTP2 = P2;
  if (P1 < 1.0f || P2 < 1.0f) SetDegreesIfLevel(0.0f, problem);
  plat::backend().setCursor(plat::Cursor::Wait);
  LineMap map = TraceErrorProjection1d(problem, factor, in.step, in.maxval, in.minval);
  plat::backend().setCursor(plat::Cursor::Arrow);
  StoreErrorSurface1d(map, pCriticalChi1ConfLimit, pCriticalChi2ConfLimit);
  if (map.stopped && stopnote) {
    char text[600];
    std::snprintf(text, sizeof text,
                  "the projection was stopped before the ends of its range: the curve is partial, %s traced "
                  "from %g to %g of %g to %g",
                  label.c_str(), map.x.front(), map.x.back(), in.minval, in.maxval);
    *stopnote = text;
  }
  return true;
}

bool TraceProjection2dDialogue(const AnalysisProblem& problem, Projection2dSettings* out,
                               const std::string& startnote) {
  const char* caption = "Error Surface Projection";
  if (nConstrainedParameters != 2) {
    RefuseSearchDimension("sorry, only 2-dimensional confidence intervals are implemented in this function", caption);
    return false;
  }
  AllocateSearchWorkVectors();
  bDontRefreshScreen2 = true;
  Projection2dSettings s;
  bool ok = true;
  if (AskYes(FactorQuestion(startnote), caption))
    ok = AskNumber(NumberPrompt::ChiSquareIncrease, &s.incfactor, 2.0f, true, "factor increase:", caption);
  const StartWords w = WordsFor(startnote);
  float* steps[3] = {nullptr, &s.step1, &s.step2};
  float* maxs[3] = {nullptr, &s.max1, &s.max2};
  float* mins[3] = {nullptr, &s.min1, &s.min2};
  for (int i = 1; i <= 2 && ok; ++i) {
    const std::string& label = ppConstrainedParameterNames[i];
    float b = pConstrainedParameterStore[i], sigma = pConstrainedParameterStoreCovarErrors[i];
    bool logK = label.find("log10(K") != std::string::npos;
    char p1[300], p2[300], p3[300];
    std::snprintf(p1, sizeof p1, "enter max for %s: (%s=%.4f%s)", label.c_str(), w.value, b, w.note);
    std::snprintf(p2, sizeof p2, "enter min for %s: (%s=%.4f%s)", label.c_str(), w.value, b, w.note);
    std::snprintf(p3, sizeof p3, "tracing step-size %s: (%s=%.4f%s)", label.c_str(), w.value, b, w.note);
    const ParameterRange range = ConstrainedParameterRange(i);
    const RangeEnds q{NumberPromptOf(NumberPrompt::AnyNumber).range,
                      p1,
                      p2,
                      KeepSearchBoundInRange(logK ? b + 2 : (1 + 10 * sigma) * b, b, range),
                      KeepSearchBoundInRange(logK ? b - 2 : (1 - 10 * sigma) * b, b, range),
                      label,
                      b,
                      w.value,
                      "projection",
                      false,
                      caption};
    ok = AskRangeEnds(q, maxs[i], mins[i]) &&
         AskStep(steps[i], logK ? 0.01f : 0.1f * sigma * b, logK ? 0.01f : 0.01f * b, p3, caption);
    if (ok) {
      *steps[i] = std::fabs(*steps[i]);
    }
  }
  if (ok) AskConstrainedFitOptions(caption);
  const char* levels = "CALCULATE CRITICAL RED. CHI-SQUARE";
  float P1 = REPORTP1, P2 = REPORTP2;
  ok = ok && AskNumber(NumberPrompt::ReportLevel, &P1, REPORTP1, true, "1st report P (or factor if > 1)", levels) &&
       AskNumber(NumberPrompt::ReportLevel, &P2, REPORTP2, true, "2nd report P (or factor if > 1)", levels);
  bDontRefreshScreen2 = false;
  if (!ok) {
    CleanupConstrainedParameters();
    return false;
  }
  REPORTP1 = P1;
  REPORTP2 = P2;
  if (P1 < 1.0f || P2 < 1.0f) SetDegreesIfLevel(0.0f, problem);
  PrepareErrorSurface2d(s.min1, s.max1, s.min2, s.max2);
  *out = s;
  return true;
}

std::string FinishProjection2d(const AnalysisProblem& problem, const Projection2dSettings& s,
                               const std::function<void(const AreaMap&)>& redraw) {
  const std::string label1 = ppConstrainedParameterNames[1];
  plat::backend().setCursor(plat::Cursor::Wait);
  AreaProjection a = TraceErrorProjection2d(problem, s.incfactor, s.step1, s.max1, s.min1, s.step2, s.max2,
                                            s.min2, redraw);
  plat::backend().setCursor(plat::Cursor::Arrow);
  StoreAreaMap(a.map);
  StoreLine(1, a.contour1);
  StoreLine(2, a.contour2);
  StoreLine(3, a.valley);
  bErrorSurfacePartial = a.stopped;
  if (!a.stopped) return "";
  if (a.map.empty()) return "the projection was stopped before it mapped a column: nothing was traced";
  float lo = a.map.front().x1, hi = lo;
  for (const AreaColumn& col : a.map) {
    lo = std::min(lo, col.x1);
    hi = std::max(hi, col.x1);
  }
  char text[600];
  std::snprintf(text, sizeof text,
                "the projection was stopped before the ends of its range: the map is partial, %s mapped "
                "from %g to %g of %g to %g",
                label1.c_str(), lo, hi, s.min1, s.max1);
  return text;
}
