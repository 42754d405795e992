// Monte-Carlo error analysis: the loop, its files and its statistics.
#include "fitting/montecarlo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "kit/stats.h"
#include "kit/winutil.h"
#include "parameters/modeltable.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"

// Repeatedly refits synthetic noisy data and turns the spread of the fitted values into error
// limits, a text report and two files. RunMonteCarlo drives it: it can first load earlier rows
// through ReadMonteCarloRaw, then adds one row per converged fit to a shared store, with the
// chi-squares in a parallel array. Rows and entries count from 1 in both, and in the label and
// best-fit vectors. The report comes from MonteCarloOffFitText when the iterations landed far from
// the fit, otherwise from MonteCarloSummary, which takes its limits as ranks found by select. The
// level functions decide beforehand, and again in the summary, whether the number of iterations
// can support a confidence level.
float select(unsigned long k, unsigned long n, float* arr) {
  unsigned long l = 1, ir = n;
  for (;;) {
    // One or two elements are left: a pair is put in order, and position k then holds its final
    // value.
    if (ir <= l + 1) {
      if (ir == l + 1 && arr[ir] < arr[l]) std::swap(arr[l], arr[ir]);
      return arr[k];
    }
    // The middle element joins the ends as a partitioning candidate. The three exchanges below
    // leave arr[l] <= arr[l+1] <= arr[ir], with the median in arr[l+1] as the pivot. The outer two
    // then act as sentinels, which is why the scans need no bounds check.
    unsigned long mid = (l + ir) >> 1;
    std::swap(arr[mid], arr[l + 1]);
    if (arr[l] > arr[ir]) std::swap(arr[l], arr[ir]);
    if (arr[l + 1] > arr[ir]) std::swap(arr[l + 1], arr[ir]);
    if (arr[l] > arr[l + 1]) std::swap(arr[l], arr[l + 1]);
    unsigned long i = l + 1, j = ir;
    float a = arr[l + 1];
    for (;;) {
      do ++i; while (arr[i] < a);
      do --j; while (arr[j] > a);
      if (j < i) break;
      std::swap(arr[i], arr[j]);
    }
    arr[l + 1] = arr[j];
    arr[j] = a;
    // Only the side holding k is kept, so the work shrinks without a full sort. When j equals k
    // both bounds move past each other, and the next pass returns arr[k].
    if (j >= k) ir = j - 1;
    if (j <= k) l = i;
  }
}

void MonteCarloPercentileIndices(unsigned long m, double c, unsigned long* kl, unsigned long* ku) {
  // The level as entered (six decimals), so that 0.68 of 1000 gives 160 and 840 and not the
  // neighbours that binary rounding of 0.68 would give.
  long double cl = std::round(static_cast<long double>(c) * 1e6L) / 1e6L;
  // The two tails share 1 - c equally. With 20 iterations at 0.68, lo is 3.2 and up is 16.8, which
  // become ranks 3 and 16.
  long double lo = m * (1.0L - cl) * 0.5L, up = m * ((1.0L - cl) * 0.5L + cl);
  auto clamp = [m](long double v) {
    // The small addition keeps a product that should be whole, but came out a rounding below it,
    // from dropping a full rank. The bounds after it keep the rank a valid 1-based index for
    // select.
    long double f = std::floor(v + 1e-9L);
    if (f < 1) f = 1;
    if (f > m) f = m;
    return static_cast<unsigned long>(f);
  };
  *kl = clamp(lo);
  *ku = clamp(up);
}

TypedRange MonteCarloResolvedLevels(long m) {
  // In levels of six decimals, as the ranks take them: 1/m rounded up, 1 - 2/m rounded down
  // (7 iterations resolve 0.142858 to 0.714285; a level between would reach a rank of 0 or two
  // equal ranks by its rounding).
  const double n = static_cast<double>(std::max(m, 1L));
  // For 20 iterations this is 0.05 to 0.9. For 3 it is 0.333334 to 0.333333, an empty range, which
  // callers recognise by lo above hi. The 1e-9 terms keep an exact sixth decimal from being moved
  // to its neighbour by rounding.
  return RealRange(std::ceil(1e6 / n - 1e-9) / 1e6, std::floor(1e6 - 2e6 / n + 1e-9) / 1e6);
}

long MonteCarloIterationsForLevel(double c) {
  // Written as a negation so that NaN is turned away along with levels at or outside 0 and 1.
  if (!(c > 0 && c < 1)) return 0;
  // Starts one below the closed-form answer, so rounding in the divisions cannot overshoot the
  // least number. For 0.9 the start is 19, whose upper end 0.894736 is too low, and the loop steps
  // to 20, whose upper end is 0.9.
  long m = std::max(3L, static_cast<long>(std::floor(std::max(1.0 / c, 2.0 / (1.0 - c)))) - 1);
  while (!InTypedRange(MonteCarloResolvedLevels(m), c)) ++m;
  return m;
}

std::string MonteCarloLevelReason(long m) {
  return "with " + std::to_string(m) +
         " iterations (a level needs one iteration expected beyond each limit and one between them)";
}

bool AskMonteCarloLevel(NumberPrompt id, long iterations, float* level, float sugg, const char* prompt,
                        const char* title) {
  // So few that no level is resolved: the run gives the spread and says what the level needs.
  const TypedRange resolved = MonteCarloResolvedLevels(iterations);
  // This return also protects the clamp below, which is undefined when the lower bound exceeds the
  // upper.
  if (resolved.lo > resolved.hi) return AskNumber(id, level, sugg, true, prompt, title);
  // The suggestion is one the prompt takes: the nearest level these iterations resolve.
  sugg = static_cast<float>(std::clamp(static_cast<double>(sugg), resolved.lo, resolved.hi));
  return AskNumberWithin(id, resolved, level, sugg, prompt, title,
                         MonteCarloLevelReason(iterations));
}

double MonteCarloMeanAlarmT(int m, int tests) {
  // Dividing the rate by the number of entries keeps the chance of a false alarm per report, not
  // per entry: five entries are each tested at 0.0002. The lower bound of 1 avoids a division by
  // zero.
  return StudentTCritical(m - 1, kMonteCarloMeanFalseAlarm / std::max(tests, 1));
}

std::vector<MonteCarloMeanOffset> MonteCarloMeanOffsets(float** store, int m, int N,
                                                        const std::vector<float>& best) {
  std::vector<MonteCarloMeanOffset> out;
  // best is indexed up to N, so it needs N + 1 elements. An empty result is how callers learn that
  // nothing was tested.
  if (m <= 2 || static_cast<int>(best.size()) <= N) return out;
  const double alarm = MonteCarloMeanAlarmT(m, N);
  // Element 0 keeps its defaults with off false, so a caller may add up the flags over the whole
  // vector.
  out.resize(N + 1);
  for (int p = 1; p <= N; ++p) {
    MonteCarloMeanOffset& o = out[p];
    double sum = 0.0;
    for (int k = 1; k <= m; ++k) sum += store[k][p];
    o.mean = sum / m;
    double ss = 0.0;
    for (int k = 1; k <= m; ++k) ss += (store[k][p] - o.mean) * (store[k][p] - o.mean);
    // Sample standard deviation with m - 1, matching the degrees of freedom used for the alarm.
    o.sd = std::sqrt(ss / (m - 1));
    // The parameters are single precision: two of their roundings are no distance (an entry the
    // fits move by a few roundings only would otherwise stand off by chance of the rounding).
    const double fit = best[p], diff = o.mean - fit;
    const double rounding =
        2.0 * std::numeric_limits<float>::epsilon() * std::max(std::fabs(fit), std::fabs(o.mean));
    const double se = o.sd / std::sqrt(static_cast<double>(m));
    // Identical iterations give a zero standard error. The offset then counts as infinite, with
    // its sign, or as zero when it is within rounding.
    o.t = se > 0 ? diff / se : (std::fabs(diff) > rounding ? std::copysign(HUGE_VAL, diff) : 0.0);
    // Multiplied out instead of comparing t, so a zero standard error needs no case of its own.
    // With one entry, 20 iterations, fit 1.00, mean 1.02 and sd 0.02, the standard error is
    // 0.00447 and the margin 3.88 times that, about 0.0174: the 0.02 offset is flagged.
    o.off = std::fabs(diff) > alarm * se + rounding;
  }
  return out;
}

namespace {

// "  its iterations' mean ... stands 4.4 standard errors (0.99 standard deviations) above the fit ...".
std::string MeanOffsetLine(const MonteCarloMeanOffset& o, double fit) {
  char buf[300];
  // Called for flagged entries, whose mean differs from the fit, so "above" or "below" holds.
  // Without any spread the distance is infinite and is printed that way.
  const double inSD = o.sd > 0 ? std::fabs(o.mean - fit) / o.sd : HUGE_VAL;
  std::snprintf(buf, sizeof buf,
                "\n  the iterations' mean %e stands %.1f standard errors of the mean (%.2f standard deviations) "
                "%s the fit %e",
                o.mean, std::fabs(o.t), inSD, o.mean > fit ? "above" : "below", fit);
  return buf;
}

}  // namespace

std::string MonteCarloSummary(float** store, int m, int N, const std::vector<std::string>& labels,
                              double c, const std::vector<float>& best, const std::string& biasNote) {
  char buf[512];
  // Returning here also keeps the later divisions by m - 1 and the rank lookup away from
  // degenerate counts.
  if (m <= 2) {
    std::snprintf(buf, sizeof buf,
                  "Monte-Carlo Error Analysis, %d iterations: no statistics can be computed from "
                  "two or fewer iterations",
                  m);
    return buf;
  }
  const bool resolved = InTypedRange(MonteCarloResolvedLevels(m), c);
  std::snprintf(buf, sizeof buf,
                "Monte-Carlo Error Analysis, %.0f iterations, confidence level %f\nparameter - avg. "
                "error, [lower limit, upper limit], standard deviation (assuming Gaussian "
                "distributed error)",
                static_cast<double>(m), c);
  std::string text = buf;
  if (!resolved) {
    // Limits from ranks the level does not resolve would be the extremes or two neighbouring
    // values, whatever the level: only the spread is given.
    std::snprintf(buf, sizeof buf,
                  "\nconfidence level %g needs at least %ld iterations: no limits are given, only the "
                  "standard deviations",
                  c, MonteCarloIterationsForLevel(c));
    text += buf;
  }
  const std::vector<MonteCarloMeanOffset> offsets = MonteCarloMeanOffsets(store, m, N, best);
  int off = 0;
  unsigned long kl, ku;
  MonteCarloPercentileIndices(m, c, &kl, &ku);
  // One element more than m because select addresses its array from 1.
  std::vector<float> scratch(m + 1);
  for (int p = 1; p <= N; ++p) {
    float sum = 0.0f;
    for (int k = 1; k <= m; ++k) sum += store[k][p];
    float mean = sum / m, ss = 0.0f;
    for (int k = 1; k <= m; ++k) ss += (store[k][p] - mean) * (store[k][p] - mean);
    float sd = std::sqrt(ss / (m - 1));
    const std::string& label = p < static_cast<int>(labels.size()) ? labels[p] : std::string();
    if (!resolved) {
      std::snprintf(buf, sizeof buf, "\n%s: (std = %e)", label.c_str(), sd);
      text += buf;
    } else {
      // select rearranges its input, so it works on a copy: reordering a column of store would
      // separate the values of one iteration from each other and from their chi-square. The second
      // call may use the array the first has rearranged, since it still holds the same values.
      for (int k = 1; k <= m; ++k) scratch[k] = store[k][p];
      float lower = select(kl, m, scratch.data());
      float upper = select(ku, m, scratch.data());
      std::snprintf(buf, sizeof buf, "\n%s: error +/- %e, [%e,%e] (std = %e)", label.c_str(),
                    (upper - lower) / 2, lower, upper, sd);
      text += buf;
      // Must be tested before the plain "log10" case, which these labels match too. The exponent
      // is negated here, so the limits change places to stay ascending: 5 to 6 prints as 1e-6 to
      // 1e-5.
      if (label.find("log10(K") != std::string::npos) {
        std::snprintf(buf, sizeof buf, " i.e. [%e, %e]", std::pow(10.0, -upper), std::pow(10.0, -lower));
        text += buf;
      } else if (label.find("log10") != std::string::npos) {
        std::snprintf(buf, sizeof buf, " i.e. [%e, %e]", std::pow(10.0, lower), std::pow(10.0, upper));
        text += buf;
      }
    }
    // The offsets are empty when no fit values were given, so this check has to come before the
    // index.
    if (!offsets.empty() && offsets[p].off) {
      text += MeanOffsetLine(offsets[p], best[p]);
      ++off;
    }
  }
  // The explanation and the bias note appear once, after all entries, however many were flagged.
  if (off > 0) {
    std::snprintf(buf, sizeof buf,
                  "\nthe iterations' mean stands off the fit beyond chance (a t test of the mean of the %d "
                  "iterations, which a sound fit fails in at most one report in a thousand): a bias of the "
                  "method, or a fit not at its optimum (fit again: a fit that moves was not); the %s the "
                  "iterations' own, not centred on the fit",
                  m, resolved ? "limits are" : "standard deviations are those of");
    text += buf;
    if (resolved) text += ", and the error +/- is their half width, to be taken about the fit";
    if (!biasNote.empty()) text += "\n" + biasNote;
  }
  return text;
}

std::string MonteCarloOffFitText(float** store, const float* chisq, int m, int N,
                                 const std::vector<std::string>& labels, const std::vector<float>& best,
                                 double fitChiSquare, double expected) {
  if (m <= 2) return std::string();
  // Copies the 1-based chi-squares into a 0-based vector, leaving the caller's array in row order.
  std::vector<float> sorted(chisq + 1, chisq + m + 1);
  std::sort(sorted.begin(), sorted.end());
  // A few runaway iterations hardly move a median, so roughly half of them must be high before the
  // statistics are withheld. An even m averages the two middle values.
  const double median = m % 2 ? sorted[m / 2] : 0.5 * (sorted[m / 2 - 1] + sorted[m / 2]);
  // An expected value of 0 switches the check off. With 1.0 expected, a median of 3.5 gives the
  // text, while exactly 3.0 does not.
  if (!(expected > 0.0 && median > 3.0 * expected)) return std::string();
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "Monte-Carlo Error Analysis, %d iterations: the iterations landed away from the fit they "
                "started from - no errors are given\nmedian reduced chi-square of the iterations %g, "
                "the fit's %g (about %g expected with the synthetic noise)",
                m, median, fitChiSquare, expected);
  std::string text = buf;
  const std::vector<MonteCarloMeanOffset> offsets = MonteCarloMeanOffsets(store, m, N, best);
  // Does not run when the offsets are empty, leaving just the chi-square comparison.
  for (int p = 1; p < static_cast<int>(offsets.size()); ++p) {
    const std::string& label = p < static_cast<int>(labels.size()) ? labels[p] : std::string();
    std::snprintf(buf, sizeof buf, "\n%s: fit %e, iterations' mean %e (std = %e)%s", label.c_str(),
                  static_cast<double>(best[p]), offsets[p].mean, offsets[p].sd,
                  offsets[p].off ? " - away from the fit" : "");
    text += buf;
  }
  return text;
}

std::string MonteCarloNotConvergedLine(int failed, int run, const std::string& lastWhy) {
  if (failed <= 0) return std::string();
  // The noun follows the total and the verb the failures: "1 of 20 iterations did not converge and
  // is left out".
  std::string line = std::to_string(failed) + " of " + std::to_string(run) +
                     (run == 1 ? " iteration" : " iterations") + " did not converge and " +
                     (failed == 1 ? "is" : "are") + " left out of the statistics";
  if (!lastWhy.empty()) line += " (the last: " + lastWhy + ")";
  return line;
}

std::string MonteCarloRawText(float** store, const float* chisq, int m, int N) {
  std::string text;
  char buf[32];
  for (int i = 1; i <= m; ++i) {
    for (int p = 1; p <= N; ++p) {
      std::snprintf(buf, sizeof buf, "%e\t", store[i][p]);
      text += buf;
    }
    // The chi-square must stay the last column, as ReadMonteCarloRaw takes it from position N + 1.
    std::snprintf(buf, sizeof buf, "%e\t", chisq[i]);
    text += buf;
    text += "\n";
  }
  return text;
}

int ReadMonteCarloRaw(const std::string& path, int N, long nsims, float** store, float* chisq) {
  // RunMonteCarlo looks at the file report after this call, so a refusal left by an earlier file
  // must not remain in it.
  ClearFileReport();
  std::string text;
  if (!plat::ReadTextFile(path, text)) return -1;
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  int rows = 0;
  // Stopping at nsims rows keeps the writes inside the store, which the caller sized from the same
  // number.
  for (std::size_t l = 0; l < lines.size() && rows < nsims; ++l) {
    std::vector<double> v;
    const std::string_view line = lines[l];
    std::size_t e = 0;
    // Takes the first N + 1 numbers of a line and ignores whatever follows them.
    while (static_cast<int>(v.size()) < N + 1) {
      const std::size_t b = line.find_first_not_of(" \t\r", e);
      if (b == std::string_view::npos) break;
      // A token reaching the end of the line gives npos, which the minimum turns into the line's
      // length.
      e = std::min(line.find_first_of(" \t\r", b), line.size());
      const std::string_view tok = line.substr(b, e - b);
      double x = 0.0;
      NumberFault f = ParseFileNumber(tok, x);
      if (f == NumberFault::None) f = CheckFileFloat(x);
      if (f != NumberFault::None) {
        // Nothing of the bad line has reached store yet, because a row is copied only once
        // complete. The rows counted so far therefore stay usable, and the report carries the
        // 1-based line number.
        RefuseFile(static_cast<int>(l) + 1, DescribeNumberFault(f, "", tok));
        NameFileReport(path);
        return rows;
      }
      v.push_back(x);
    }
    if (static_cast<int>(v.size()) < N + 1) break;  // a short line ends the file
    ++rows;
    for (int p = 1; p <= N; ++p) store[rows][p] = static_cast<float>(v[p - 1]);
    chisq[rows] = static_cast<float>(v[N]);
  }
  return rows;
}

namespace {

// True when a file can be created at path (probed by a temporary file beside it).
bool canCreate(const std::string& path) {
  // Opening path itself for writing would empty a file already there, such as the raw file of an
  // earlier run.
  std::string probe = path + ".probe";
  std::FILE* f = std::fopen(probe.c_str(), "w");
  if (!f) return false;
  std::fclose(f);
  std::remove(probe.c_str());
  return true;
}

}  // namespace

std::string MonteCarloStoreRefusal(long nsims, int nvalues, unsigned long long usableBytes) {
  // Rows 1..nsims + 1 of max(nvalues, 1) floats with their row pointers, and the chi-squares.
  const double perRow = (std::max(nvalues, 1) + 1.0) * sizeof(float) + sizeof(float*);
  const double need = (static_cast<double>(nsims) + 2.0) * perRow;
  // With the memory unknown, allowed equals need, so the size test passes and only the row count
  // can refuse.
  const double allowed = usableBytes > 0 ? 0.75 * static_cast<double>(usableBytes) : need;
  if (nsims >= 1 && need <= allowed && nsims < 2147483647L) return std::string();
  // Solves the formula for need backwards, hence the 2 taken off again. The message limits the
  // result to the largest count accepted above.
  const double fit = std::floor(allowed / perRow) - 2.0;
  char text[300];
  std::snprintf(text, sizeof text,
                "%ld iterations of %d values need %.0f MB of memory: at most %.0f iterations fit - "
                "nothing was run",
                nsims, nvalues, need / 1048576.0, std::max(0.0, std::min(fit, 2147483646.0)));
  return text;
}

MonteCarloResult RunMonteCarlo(MonteCarloServices& s, long nsims, float confidencelevel,
                               const std::string& path, bool buseprev) {
  MonteCarloResult result;
  int N = s.N;
  // At least one row, and below at least one column, so the allocation has valid bounds even for
  // zero iterations or entries. The frees at the end must repeat the same bounds.
  long rows = nsims > 0 ? nsims : 1;
  float** store = matrix(1, rows + 1, 1, N > 0 ? N : 1);
  float* chisq = vector(1, rows + 1);
  std::string rawpath = path + "-raw";
  int counted = 0;
  if (buseprev) {
    int got = ReadMonteCarloRaw(rawpath, N, nsims, store, chisq);
    // A raw file that cannot be opened is reported, and the analysis then starts from no rows.
    if (got < 0) {
      const std::string msg = plat::FileFailureText("\n\aAttention: could not open " + rawpath, rawpath, plat::FileAccess::Read);
      ErrorMessage(msg.c_str(), 0);
    } else {
      counted = got;
      if (CurrentFileReport().refused) {
        // The rows after a bad number are not used; the file is kept before it is rewritten.
        const std::string kept = plat::KeepFileAside(rawpath, ".unreadable");
        std::string msg = FileRefusalText() + "\nthe " + std::to_string(got) +
                          " rows before it are used";
        if (!kept.empty()) msg += "; the file was kept as " + kept;
        ErrorMessage(msg.c_str(), 0);
      }
    }
  }
  result.previous = counted;
  result.filesWritable = canCreate(path) && canCreate(rawpath);
  if (!result.filesWritable) {
    // The message names both files; the line after it the one that cannot be made, and why.
    const std::string& refused = canCreate(path) ? rawpath : path;
    const std::string msg =
        "could not create " + path + " or " + rawpath + " - the Monte-Carlo results will be shown but not saved\n" +
        refused + ": " + plat::SystemReason(plat::ProbeFailure(refused, plat::FileAccess::Write));
    ErrorMessage(msg.c_str(), 0);
  }
  int run = 0;  // iterations fitted to their end in this run, converged or not
  std::string lastWhy;
  // Runs at each intermediate write as well as at the end. It overwrites offFit and restarts
  // meanOff from zero each time, so the result reflects the last call and nothing accumulates.
  auto summary = [&](int m) {
    std::string text = MonteCarloOffFitText(store, chisq, m, N, s.labels, s.best, s.fitChiSquare, s.expectedChiSquare);
    result.offFit = !text.empty();
    if (text.empty()) text = MonteCarloSummary(store, m, N, s.labels, confidencelevel, s.best, s.biasNote);
    result.meanOff = 0;
    for (const MonteCarloMeanOffset& o : MonteCarloMeanOffsets(store, m, N, s.best)) result.meanOff += o.off;
    if (result.notConverged > 0) text += "\n" + MonteCarloNotConvergedLine(result.notConverged, run, lastWhy);
    if (!s.startNote.empty()) text += "\n" + s.startNote + "\n";
    return text;
  };
  auto writeFiles = [&](int m) {
    if (!result.filesWritable) return;
    plat::WriteFileAtomic(rawpath, MonteCarloRawText(store, chisq, m, N));
    // With two or fewer rows only the raw file is written, and a results file already at path
    // stays as it was.
    if (m > 2) plat::WriteFileAtomic(path, summary(m));
  };
  // Zero below 100 iterations, which turns off progress and intermediate writes. The tests against
  // 0 must precede the modulo to avoid dividing by zero. For 250 iterations it is 2, so every
  // second row triggers both.
  long updateline = nsims / 100;
  std::vector<float> values(N + 1);
  // Passes are capped at nsims and so are recorded rows; a pass that records nothing still uses
  // one up. Starting empty, 20 passes with 3 not converged leave 17 rows. With 5 rows read from
  // the file, up to 20 passes may go into filling the other 15.
  for (long sim = 1; sim <= nsims && counted < nsims; ++sim) {
    int i = counted + 1;
    if (updateline != 0 && i % updateline == 0 && s.progress)
      s.progress(static_cast<double>(sim) / nsims);
    s.makeData();
    float c = 0.0f;
    bool ok = s.fit(values.data(), &c);
    // Done before the outcome is examined, so every way out of the pass leaves the starting
    // parameters in place. notConverged is asked after it and must still be able to describe the
    // fit just made.
    s.restart();
    if (!ok) {
      // Without an askStop callback an interrupted fit simply uses up its pass and the loop goes
      // on.
      if (s.askStop && s.askStop()) break;
      continue;  // not counted: the next pass redoes row i
    }
    ++run;
    // A fit stopped short of its optimum (at a cap, on a limit) is no sample of the fitted
    // values: counted as one would narrow or shift the limits unsaid.
    const std::string why = s.notConverged ? s.notConverged() : std::string();
    if (!why.empty()) {
      ++result.notConverged;
      lastWhy = why;
      continue;
    }
    for (int p = 1; p <= N; ++p) store[i][p] = values[p];
    chisq[i] = c;
    // Advanced only after the row and its chi-square are in place, so rows 1 to counted are
    // complete whenever the files are written.
    counted = i;
    if (updateline != 0 && i % updateline == 0) writeFiles(i);
  }
  // Saves the rows added since the last intermediate write, also after an early stop.
  writeFiles(counted);
  result.counted = counted;
  result.summary = summary(counted);
  free_vector(chisq, 1, rows + 1);
  free_matrix(store, 1, rows + 1, 1, N > 0 ? N : 1);
  return result;
}

std::string MonteCarloModelBiasNote() {
  const ModelRow* row = SelectedModelRow();
  // No selected row, or any other sequence, gives an empty note, which MonteCarloSummary leaves
  // out.
  if (!row || (row->sequence != ModelSequence::Distribution && row->sequence != ModelSequence::Hybrid &&
               row->sequence != ModelSequence::TwoD))
    return std::string();
  return "a distribution's amounts are solved non-negative in every fit: each iteration takes up part of its "
         "noise as further species, which moves the parameters fitted beside them, in proportion to the "
         "noise; the fit of the measured data carries the same bias. The iterations' fits are not "
         "regularised: where the distribution shown after the fit is, the synthetic data are made from that "
         "smoother curve, which adds its own offset";
}

std::string MonteCarloGridReadingNote(int experiment, int scan, double step, double departure, double radius,
                                      double rmsd) {
  char buf[900];
  // The arguments follow the sentence, not the parameter list: the ratio is inserted after the
  // departure, and the scan comes last. A departure of 0.006 with an rmsd of 0.004 reads as 1.5
  // times. The wording fills most of the buffer, and snprintf would cut a longer text short.
  std::snprintf(buf, sizeof buf,
                "xp #%d reads its scans interpolated onto a common grid of %g cm, and its fit's signal bends "
                "between two radii: read at the scans' radii and interpolated so, it departs from itself by up to "
                "%.3g (%.3g times the rmsd %.4g) at %.4f cm in scan %d. The loadings and noise solved on the grid "
                "take that up and the parameters move with them, in the fit as in each iteration (the fit plus "
                "noise at the scans' radii, read the same way): a bias of the method, and the values that made "
                "the data lie about as far from the fit on the other side as the iterations' mean stands from it. "
                "A fit window that ends before the curve bends so (the pile-up at the bottom, a steep boundary) "
                "or scans on the grid's spacing do not carry it",
                experiment, step, departure, departure / rmsd, rmsd, radius, scan);
  return buf;
}
