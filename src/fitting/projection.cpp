// Error-surface projections in one and two dimensions.
#include "fitting/projection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fitting/confidence.h"
#include "fitting/constrainedfit.h"
#include "fitting/errorsurface.h"
#include "fitting/fixedtask.h"
#include "fitting/trajectory.h"
#include "kit/winutil.h"

// Both levels are set by startOfTask and read by the 2d trace for its two contours, so they belong
// to the last task started.
float pCriticalChi1ConfLimit = 0.0f;
float pCriticalChi2ConfLimit = 0.0f;

namespace {

using Vec = std::vector<float>;

// The traces clear BKBINTERRUPT when they begin but not bSTOPSUBDIMSEARCH: if that one is already
// set, no trial is run.
bool stopped() { return BKBINTERRUPT || bSTOPSUBDIMSEARCH; }

// The starting vector of the task, split again into its stores; χ²best (the model then holds
// the start) and the two report levels.
Vec startOfTask(const AnalysisProblem& problem, int k, float* chibest) {
  // Of the n entries, k are held and m are floated. The vectors count from 1, hence the n + 1
  // elements copied.
  int n = nStartingParameters, m = nAfterConstrainParameters;
  Vec start(pStartingParameterStore, pStartingParameterStore + n + 1);
  ConstrainOptiParsSplitUp(n, start.data(), m, pAfterConstrainParameterStore, k,
                           pConstrainedParameterStore, piConstrainedParameterPosition);
  *chibest = static_cast<float>(problem.objective(start.data()));
  StartSearchTrajectory(problem, start.data(), *chibest);
  if (bWITHSCREENOUTPUT) iCountTestValues = 0;
  prevredchisq = *chibest;
  pCriticalChi1ConfLimit = CriticalChiSquare(*chibest, REPORTP1);
  pCriticalChi2ConfLimit = CriticalChiSquare(*chibest, REPORTP2);
  return start;
}

}  // namespace

// The x at which the straight line through two points reaches y. Between (2, 1.0) and (4, 2.0) the
// value 1.5 is reached at 2 + 0.5 * 2 / 1 = 3. Equal end values return 0, which looks like a real
// position, so callers have to rule that case out first.
float LINFUNINV(float y, float xright, float yright, float xleft, float yleft) {
  if (yright == yleft) return 0.0f;
  return xleft + (y - yleft) * (xright - xleft) / (yright - yleft);
}

// Steps the held parameter from its start towards parameterMaxValue and stores each chi-square.
// The output arrays count from 1 with the start in slot 1, so they need nmaxsteps + 1 elements.
// errornb is -1 for refused arguments, 1 when some point was lower than the start, otherwise 0.
bool MapAlongLine(const AnalysisProblem& problem, float iniredchisq, float criticalchisq,
                  float iniParameterValue, float* iniAllParameterSet, int nallparams,
                  float parameterMaxValue, float parameterInterval,
                  float* pcriticalParameterValue, float* pfoundchisq, int nmaxsteps,
                  int* nmaxfound, int* errornb) {
  *nmaxfound = 0;
  // The product is positive only when the step points towards the limit: from 4 down to 1 by -0.5
  // gives 1.5 and passes. A zero step or a limit equal to the start is refused, as the loop could
  // not advance.
  if (nmaxsteps <= 1 || nConstrainedParameters != 1 ||
      (parameterMaxValue - iniParameterValue) * parameterInterval <= 0.0f) {
    *errornb = -1;
    return false;
  }
  bool up = parameterInterval > 0.0f;
  Vec work(iniAllParameterSet, iniAllParameterSet + nallparams + 1);
  int count = 1;
  pcriticalParameterValue[1] = iniParameterValue;
  pfoundchisq[1] = iniredchisq;
  *errornb = 0;
  float x = iniParameterValue;
  // The limit is tested before the step, so the last point can pass it by less than one step: from
  // 0 to 1 by 0.4 gives 0.4, 0.8 and 1.2.
  while (count < nmaxsteps && !stopped() && (up ? x < parameterMaxValue : x > parameterMaxValue)) {
    x += parameterInterval;
    float c = TestLineSearchValue(problem, x, work.data(), nallparams);
    if (c < 0.0f || stopped()) break;  // an interrupted trial is not stored
    ++count;
    pcriticalParameterValue[count] = x;
    pfoundchisq[count] = c;
    if (c < iniredchisq) *errornb = 1;
    // Tested after storing, so the first point at or above the level is kept and the crossing lies
    // between the last two points.
    if (c >= criticalchisq) break;
  }
  *nmaxfound = count;
  return true;
}

LineMap TraceErrorProjection1d(const AnalysisProblem& problem, float incfactor, float step,
                               float maxval, float minval) {
  LineMap map;
  BKBINTERRUPT = false;
  int n = nStartingParameters;
  if (nConstrainedParameters != 1 || n <= 0) return map;
  float chibest;
  Vec start = startOfTask(problem, 1, &chibest);
  float b = pConstrainedParameterStore[1];
  // The level is a multiple of the starting chi-square: a factor of 1.1 on 2.0 maps up to 2.2.
  float stoplevel = incfactor * chibest;
  const int kMaxPoints = 10000;
  Vec upx(kMaxPoints + 1), upc(kMaxPoints + 1), dnx(kMaxPoints + 1), dnc(kMaxPoints + 1);
  int nup = 0, ndn = 0, code = 0;
  step = std::fabs(step);
  // While this is set, the production problem does not save best-so-far configurations, so it has
  // to be cleared on the way out.
  bTraceErrorProjection = true;
  if (!bSTOPSUBDIMSEARCH && maxval > b) {
    // Each direction gets its own copy of the start, so the downward leg does not begin from where
    // the upward refits ended.
    Vec work = start;
    MapAlongLine(problem, chibest, stoplevel, b, work.data(), n, maxval, step, upx.data(),
                 upc.data(), kMaxPoints, &nup, &code);
  }
  if (!bSTOPSUBDIMSEARCH && minval < b) {
    Vec work = start;
    MapAlongLine(problem, chibest, stoplevel, b, work.data(), n, minval, -step, dnx.data(),
                 dnc.data(), kMaxPoints, &ndn, &code);
  }
  map.stopped = stopped();
  bTraceErrorProjection = false;
  // The trials leave the model at their last point; evaluating the start again puts its values
  // back.
  problem.objective(start.data());
  // This leg was stored walking away from the start, so it is read backwards to make x rise: 3, 2,
  // 1 becomes 1, 2, 3.
  for (int i = ndn; i >= 1; --i) {
    map.x.push_back(dnx[i]);
    map.chi.push_back(dnc[i]);
  }
  for (int i = 1; i <= nup; ++i) {
    map.x.push_back(upx[i]);
    map.chi.push_back(upc[i]);
  }
  // Reached when neither leg stored a point, as when both limits equal the start or the search was
  // stopped beforehand.
  if (map.x.empty()) {
    map.x.push_back(b);
    map.chi.push_back(chibest);
  }
  return map;
}

// Refits with parameter 1 held, and parameter 2 either held or, with bfloat2, floated. On success
// pallfitparameters receives the refitted vector, from which the caller's next trial starts, and a
// floated parameter 2 is written back to ptestvalue2. A return of -1 means no usable value. The
// unnamed flag has no effect.
float TestAreaSearchValue(const AnalysisProblem& problem, float* ptestvalue1, bool,
                          float* ptestvalue2, bool bfloat2, float* pallfitparameters, int nall) {
  if (stopped() || nConstrainedParameters != 2 || !pallfitparameters || nall != nStartingParameters)
    return -1.0f;
  int n = nStartingParameters, m = nAfterConstrainParameters;
  char line[200];
  if (bWITHSCREENOUTPUT) {
    ++iCountTestValues;
    std::snprintf(line, sizeof line, "%u: testing %f |  %f - optimizing from %f to ", iCountTestValues,
                  *ptestvalue1, *ptestvalue2, prevredchisq);
    if (pSearchProgressText) pSearchProgressText(line, 300, 50);
  }
  // The refit works on this copy, so a search stopped during it leaves the caller's vector as it
  // was.
  Vec full(pallfitparameters, pallfitparameters + n + 1);
  int* pos = piConstrainedParameterPosition;
  if (!bfloat2) {
    Vec flo(m + 1), con(3);
    // The split sizes flo and con and fills them from the caller's vector; the two held values are
    // then replaced and merged back, so full and its parts agree when the refit starts.
    ConstrainOptiParsSplitUp(n, full.data(), m, flo.data(), 2, con.data(), pos);
    con[1] = *ptestvalue1;
    con[2] = *ptestvalue2;
    ConstrainOptiPars(n, full.data(), m, flo.data(), 2, con.data(), pos);
    if (bDEBUGSUBDIMSEARCH && problem.trajectory) StartSavingFitTrajectory(*ptestvalue1, *ptestvalue2, nullptr);
    SimplMLOptimizeConstrained(problem, n, full.data(), m, flo.data(), 2, con.data(), pos);
  } else {
    // Only parameter 1 held; parameter 2 joins the floated entries at its position.
    int pos1[2] = {0, pos[1]};
    Vec flo(m + 2), con(2);
    // Written before the split, which then carries the value into con[1]. One entry more floats
    // than in the task: with 5 entries and 2 held, m is 3 and 4 float here.
    full[pos[1]] = *ptestvalue1;
    ConstrainOptiParsSplitUp(n, full.data(), m + 1, flo.data(), 1, con.data(), pos1);
    SimplMLOptimizeConstrained(problem, n, full.data(), m + 1, flo.data(), 1, con.data(), pos1);
  }
  if (bSTOPSUBDIMSEARCH) return -1.0f;
  problem.pack(pallfitparameters);
  if (bfloat2) *ptestvalue2 = pallfitparameters[pos[2]];
  float chisq = static_cast<float>(problem.objective(pallfitparameters));
  // With both parameters held no refit runs, and a key reaches only this evaluation: its value is
  // no chi-square of the point, and the map ends here as a stopped one.
  if (ProblemInterrupted(problem)) {
    // The stop flag is raised before the interrupt is cleared, because the mapping loops watch
    // stopped() and would otherwise carry on.
    bSTOPSUBDIMSEARCH = true;
    if (problem.clearInterrupt) problem.clearInterrupt();
    return -1.0f;
  }
  RecordSearchTrial(problem, pallfitparameters, chisq);
  if (bWITHSCREENOUTPUT) {
    std::snprintf(line, sizeof line, "%u: testing %f | %f - optimizing from %f to %f ", iCountTestValues,
                  *ptestvalue1, *ptestvalue2, prevredchisq, chisq);
    if (pSearchProgressText) pSearchProgressText(line, 300, 50);
    prevredchisq = chisq;
  }
  return chisq;
}

// Builds the map column by column in parameter 1. It first walks left along the valley to find the
// edge, then moves right, and in each column steps parameter 2 down and up from a point near the
// valley until the level is passed. errornb is -1 for refused arguments and 1 when the row or
// column cap was reached.
bool MapArea(const AnalysisProblem& problem, float criticalchisq, float inioptipar1,
             float inioptipar2, float* iniAllParameterSet, int nallparams, float minval1,
             float maxval1, float inistep1, float minval2, float maxval2, float inistep2,
             AreaMap& map, int nvalsmax, int* errornb,
             const std::function<void(const AreaMap&)>& redraw) {
  map.clear();
  if (nvalsmax <= 1 || nConstrainedParameters != 2 || maxval1 < minval1 || maxval2 < minval2 ||
      inistep1 <= 0.0f || inistep2 <= 0.0f) {
    *errornb = -1;
    return false;
  }
  *errornb = 0;
  const int maxRows = std::min(nvalsmax, kMaxAreaRows);
  float x1 = inioptipar1, x2 = inioptipar2;
  Vec work(iniAllParameterSet, iniAllParameterSet + nallparams + 1);
  long trials = 0;
  bool interrupted = false;

  // Left edge: parameter 2 follows the valley while parameter 1 steps down.
  float last = 0.0f;
  // The edge is the first point at or above the level, or the first one past minval1. Here x2 is
  // updated by each refit, so it arrives at the edge already on the valley.
  for (int t = 0; t < kMaxAreaColumns && !stopped() && x1 >= minval1; ++t) {
    x1 -= inistep1;
    float c = TestAreaSearchValue(problem, &x1, false, &x2, true, work.data(), nallparams);
    ++trials;
    if (c < 0.0f) {
      interrupted = true;
      break;
    }
    last = c;
    if (c >= criticalchisq) break;
  }
  // Seeds the end test of the columns below. The first column lies at the left edge and may be
  // wholly above the level; it ends the map only if its lowest value also exceeds the one just
  // found there.
  float prevlow = last;
  // Undone by the first pass of the loop, which therefore maps the edge position itself.
  x1 -= inistep1;
  while (!interrupted && static_cast<int>(map.size()) < kMaxAreaColumns && !stopped() && x1 <= maxval1) {
    x1 += inistep1;
    AreaColumn col;
    col.x1 = x1;
    float c0 = TestAreaSearchValue(problem, &x1, false, &x2, false, work.data(), nallparams);
    ++trials;
    if (c0 < 0.0f) break;
    Vec remembered = work;
    // Above the level: step down until a value below it, while the chi-square does not rise.
    if (c0 > criticalchisq) {
      // The search uses its own vector, and x2, c0 and remembered move only when a value below the
      // level is found. Otherwise the column keeps its first point. Only smaller values of
      // parameter 2 are tried.
      Vec probe = work;
      float xp = x2, cprev = c0;
      while (xp >= minval2 && !stopped()) {
        xp -= inistep2;
        float c = TestAreaSearchValue(problem, &x1, false, &xp, false, probe.data(), nallparams);
        ++trials;
        if (c < 0.0f || c > cprev) break;
        if (c < criticalchisq) {
          x2 = xp;
          c0 = c;
          remembered = probe;
          break;
        }
        cprev = c;
      }
      if (stopped()) break;
    }
    float lowest = c0, lowx2 = x2;
    Vec lowvec = remembered;
    Vec dnx, dnc, upx, upc;
    // Down from the first point, then up from it again.
    for (int dir = 0; dir < 2 && !stopped(); ++dir) {
      // Both legs start again from the column's first point, so the upward refits do not inherit
      // the end of the downward ones.
      work = remembered;
      float xs = x2, cprev = c0;
      Vec& xs_out = dir == 0 ? dnx : upx;
      Vec& cs_out = dir == 0 ? dnc : upc;
      // The cap counts both legs plus the first point, so a long downward leg leaves fewer rows
      // for the upward one.
      while ((dir == 0 ? xs >= minval2 : xs <= maxval2) &&
             static_cast<int>(dnx.size() + upx.size()) + 1 < maxRows && !stopped()) {
        xs += dir == 0 ? -inistep2 : inistep2;
        float c = TestAreaSearchValue(problem, &x1, false, &xs, false, work.data(), nallparams);
        ++trials;
        if (c < 0.0f) break;
        xs_out.push_back(xs);
        cs_out.push_back(c);
        if (c < lowest) {
          lowest = c;
          lowx2 = xs;
          lowvec = work;
        }
        // A leg above the level goes on while the chi-square falls, and ends once it is both above
        // and rising. That last row is kept, since the contour is interpolated between it and the
        // row before.
        if (c >= criticalchisq && c > cprev) break;
        cprev = c;
      }
      if (static_cast<int>(dnx.size() + upx.size()) + 1 >= maxRows) *errornb = 1;
    }
    if (stopped()) break;  // an interrupted column is not kept
    // Reversing the downward leg makes x2 rise through the column, an order chiAt and ContourLine
    // rely on.
    for (size_t i = dnx.size(); i-- > 0;) {
      col.x2.push_back(dnx[i]);
      col.chi.push_back(dnc[i]);
    }
    col.x2.push_back(x2);
    col.chi.push_back(c0);
    for (size_t i = 0; i < upx.size(); ++i) {
      col.x2.push_back(upx[i]);
      col.chi.push_back(upc[i]);
    }
    map.push_back(col);
    // The next column starts from this column's lowest point: the map follows the valley.
    x2 = lowx2;
    work = lowvec;
    // Tested after the column is stored, so a column above the level closes the map on the right
    // and gives the contour a neighbour to interpolate towards.
    if (lowest >= criticalchisq && lowest > prevlow) break;
    prevlow = lowest;
    // Checked once per column, so the total can pass the limit by the trials of the last one.
    if (trials > nChiSquareMapMax) {
      ErrorMessage("max # of data points in 2d map exceeded - stopped further mapping", 0);
      break;
    }
    if (redraw) redraw(map);
  }
  if (static_cast<int>(map.size()) >= kMaxAreaColumns) *errornb = 1;
  if (redraw) redraw(map);
  return true;
}

LinePoints ValleyLine(const AreaMap& map, float step2) {
  LinePoints line;
  for (const AreaColumn& col : map) {
    if (col.chi.empty()) continue;
    size_t j = 0;
    for (size_t r = 1; r < col.chi.size(); ++r)
      if (col.chi[r] < col.chi[j]) j = r;
    float y = col.x2[j];
    // A minimum on the first or last row means the valley may lie beyond the column, so the point
    // is put ten steps outside: a lowest row at 1 with step 1 is drawn at -9. A single-row column
    // counts as the low side.
    if (j == 0) y -= 10.0f * step2;
    else if (j + 1 == col.chi.size()) y += 10.0f * step2;
    line.x.push_back(col.x1);
    line.y.push_back(y);
  }
  return line;
}

namespace {

// The chi-square of a column at parameter-2 value y, interpolated between its rows; false when
// y lies outside the column.
bool chiAt(const AreaColumn& col, float y, float& chi) {
  // Needs rows in rising x2. Between (2, 1.0) and (4, 3.0), y = 3 gives t = 0.5 and a chi-square
  // of 2.0. Rows at the same x2 give the first one's value instead of a division by zero.
  size_t nr = col.x2.size();
  if (nr == 0 || y < col.x2.front() || y > col.x2.back()) return false;
  for (size_t r = 0; r + 1 < nr; ++r) {
    if (y >= col.x2[r] && y <= col.x2[r + 1]) {
      float span = col.x2[r + 1] - col.x2[r];
      float t = span != 0.0f ? (y - col.x2[r]) / span : 0.0f;
      chi = col.chi[r] + t * (col.chi[r + 1] - col.chi[r]);
      return true;
    }
  }
  chi = col.chi.back();
  return true;
}

}  // namespace

// Traces the region below the level as a closed outline: up the left side, along the top, down the
// right side and back along the bottom. Where the region runs to the border of the map, the point
// is put ten steps outside it.
LinePoints ContourLine(const AreaMap& map, float level, float step1, float step2) {
  LinePoints line;
  int nc = static_cast<int>(map.size());
  // A -1 marks a column with nothing below the level; the top and bottom passes skip it, as it may
  // lie between f and l.
  std::vector<int> lo(nc, -1), hi(nc, -1);
  int f = -1, l = -1;
  for (int c = 0; c < nc; ++c) {
    const AreaColumn& col = map[c];
    if (col.chi.empty()) continue;
    int j = 0;
    for (int r = 1; r < static_cast<int>(col.chi.size()); ++r)
      if (col.chi[r] < col.chi[j]) j = r;
    if (!(col.chi[j] < level)) continue;
    // Grows outwards from the lowest row and stops at the first row not below the level. With
    // values 3, 1.5, 1, 1.8, 2.5 and level 2 it keeps rows 1 to 3; a separate dip further along
    // the column is left out.
    int a = j, b = j;
    while (a > 0 && col.chi[a - 1] < level) --a;
    while (b + 1 < static_cast<int>(col.chi.size()) && col.chi[b + 1] < level) ++b;
    lo[c] = a;
    hi[c] = b;
    if (f < 0) f = c;
    l = c;
  }
  if (f < 0) return line;
  auto add = [&](float x, float y) {
    line.x.push_back(x);
    line.y.push_back(y);
  };
  // The x where the level is crossed between column c and its neighbour nb at row value y.
  auto sideX = [&](int c, int nb, float y, float chi, float& x) {
    float cn;
    // A neighbour that does not reach y, or has the same chi-square there, gives no crossing, and
    // that point of the side is left out.
    if (!chiAt(map[nb], y, cn) || cn == chi) return false;
    x = LINFUNINV(level, map[c].x1, chi, map[nb].x1, cn);
    return true;
  };
  float x;
  // Left side, column f, rows lo..hi.
  for (int r = lo[f]; r <= hi[f]; ++r) {
    float y = map[f].x2[r];
    // Column f is the first with a value below the level, so the neighbour to its left has none
    // and the crossing falls between the two.
    if (f == 0) add(map[f].x1 - 10.0f * step1, y);
    else if (sideX(f, f - 1, y, map[f].chi[r], x)) add(x, y);
  }
  // Top, columns f..l.
  for (int c = f; c <= l; ++c) {
    if (hi[c] < 0) continue;
    const AreaColumn& col = map[c];
    int r = hi[c];
    if (r + 1 >= static_cast<int>(col.x2.size())) add(col.x1, col.x2[r] + 10.0f * step2);
    else add(col.x1, LINFUNINV(level, col.x2[r + 1], col.chi[r + 1], col.x2[r], col.chi[r]));
  }
  // Right side, column l, rows hi..lo.
  for (int r = hi[l]; r >= lo[l]; --r) {
    float y = map[l].x2[r];
    if (l == nc - 1) add(map[l].x1 + 10.0f * step1, y);
    else if (sideX(l, l + 1, y, map[l].chi[r], x)) add(x, y);
  }
  // Bottom, columns l..f.
  for (int c = l; c >= f; --c) {
    if (lo[c] < 0) continue;
    const AreaColumn& col = map[c];
    int r = lo[c];
    if (r == 0) add(col.x1, col.x2[r] - 10.0f * step2);
    else add(col.x1, LINFUNINV(level, col.x2[r], col.chi[r], col.x2[r - 1], col.chi[r - 1]));
  }
  // Repeats the first point so that the outline closes.
  if (!line.x.empty()) add(line.x.front(), line.y.front());
  return line;
}

AreaProjection TraceErrorProjection2d(const AnalysisProblem& problem, float incfactor, float inistep1,
                                      float maxval1, float minval1, float inistep2,
                                      float maxval2, float minval2,
                                      const std::function<void(const AreaMap&)>& redraw) {
  AreaProjection result;
  BKBINTERRUPT = false;
  int n = nStartingParameters;
  if (nConstrainedParameters != 2 || n <= 0) return result;
  float chibest;
  Vec start = startOfTask(problem, 2, &chibest);
  float b1 = pConstrainedParameterStore[1], b2 = pConstrainedParameterStore[2];
  float stoplevel = incfactor * chibest;
  bTraceErrorProjection = true;
  int code = 0;
  if (!bSTOPSUBDIMSEARCH) {
    Vec work = start;
    result.ok = MapArea(problem, stoplevel, b1, b2, work.data(), n, minval1, maxval1, inistep1,
                        minval2, maxval2, inistep2, result.map, kMaxAreaRows, &code, redraw);
  }
  // Read before the start is evaluated again, so it reports only what happened during the mapping.
  result.stopped = stopped();
  bTraceErrorProjection = false;
  problem.objective(start.data());
  // The lines are drawn from whatever columns were kept, even after a stop. Mapping goes by
  // stoplevel, not by the two report levels, so a report level above it can reach the border and
  // be drawn with points ten steps outside.
  result.valley = ValleyLine(result.map, inistep2);
  result.contour1 = ContourLine(result.map, pCriticalChi1ConfLimit, inistep1, inistep2);
  result.contour2 = ContourLine(result.map, pCriticalChi2ConfLimit, inistep1, inistep2);
  return result;
}
