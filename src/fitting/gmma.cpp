// GMMA consistency and information matrices, weight resolution and its simplex.
#include "fitting/gmma.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fitting/constrainedfit.h"
#include "fitting/fixedtask.h"
#include "kit/stats.h"
#include "kit/winutil.h"

namespace {

using Vec = std::vector<float>;

// Labels are how the fits in this file recognise a parameter. Switching a group on or off changes
// the length of the problem and may shift positions, so an index taken from one problem can't be
// used in another. Slot 0 stays an empty string and the labels fill 1..n, so the result has at
// least one entry even when n is 0.
std::vector<std::string> labelsOf(const AnalysisProblem& p) {
  std::vector<std::string> l(p.n + 1);
  for (int i = 1; i <= p.n; ++i) l[i] = p.label(i);
  return l;
}

// Element 0 is padding for the 1-based layout that pack and unpack share. With no parameters pack
// is not called and the one-element vector is returned.
Vec packed(const AnalysisProblem& p) {
  Vec v(p.n + 1);
  if (p.n > 0) p.pack(v.data());
  return v;
}

// Writes the values of `held` (by label) into the current problem's vector.
void writeByLabel(const AnalysisProblem& p, const std::vector<std::string>& labels, const Vec& values) {
  // Starts from the problem's own values, so a parameter whose label is not found keeps what it
  // had when the whole vector is unpacked again. Should a label occur twice in the list, the last
  // value wins.
  Vec v = packed(p);
  for (int i = 1; i <= p.n; ++i) {
    std::string l = p.label(i);
    for (size_t k = 1; k < labels.size(); ++k)
      if (labels[k] == l) v[i] = values[k];
  }
  p.unpack(v.data());
}

// Fits only the parameters of the current problem whose labels are not in `held`, holding the
// others; nothing happens when no parameter was added.
void fitAdded(const AnalysisProblem& p, const std::vector<std::string>& held) {
  // `remaining` begins with an unused entry to keep it 1-based. The search likewise skips the
  // first entry of `held`, which therefore must not be an empty vector; labelsOf guarantees that.
  std::vector<std::string> labels = labelsOf(p), remaining(1);
  for (int i = 1; i <= p.n; ++i)
    if (std::find(held.begin() + 1, held.end(), labels[i]) == held.end()) remaining.push_back(labels[i]);
  if (remaining.size() <= 1) return;
  Vec v = packed(p);
  // The setup must come first: the count and position globals read below belong to this task, and
  // the cleanup at the end closes it on both branches. With 5 held and 2 added parameters, only
  // the 2 added ones are meant to move. If no constrained parameter results, the whole problem is
  // optimised instead.
  int k = SetupConstrainedTask(p.n, v.data(), labels, nullptr, remaining, 0);
  if (k > 0) {
    int m = nAfterConstrainParameters;
    Vec flo(m + 1), con(k + 1);
    ConstrainOptiParsSplitUp(p.n, v.data(), m, flo.data(), k, con.data(), piConstrainedParameterPosition);
    SimplMLOptimizeConstrained(p, p.n, v.data(), m, flo.data(), k, con.data(), piConstrainedParameterPosition);
  } else {
    SimplMLOptimize(p);
  }
  CleanupConstrainedParameters();
}

// A negative b selects the formats with one integer and one name; otherwise an empty y selects two
// integers and one name. Text beyond 399 characters is cut off.
void say(GmmaServices& s, const char* fmt, int a, int b, const std::string& x, const std::string& y) {
  if (!s.progress) return;
  char buf[400];
  if (b < 0)
    std::snprintf(buf, sizeof buf, fmt, a, x.c_str());
  else if (y.empty())
    std::snprintf(buf, sizeof buf, fmt, a, b, x.c_str());
  else
    std::snprintf(buf, sizeof buf, fmt, a, b, x.c_str(), y.c_str());
  s.progress(buf);
}

std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

}  // namespace

// Expects every group to be active on entry, since each pass ends by switching groups on, not by
// restoring remembered flags. Apart from the small fits of added parameters it runs G
// leave-one-out, G single and G(G-1) joint optimisations, so 12 for three groups. The joint fit of
// a pair is run once from each side, as the two start from different parameters.
ConsistencyResult ComputeConsistencyMatrix(GmmaServices& s) {
  ConsistencyResult r;
  int G = s.G;
  AnalysisProblem full = s.problem();
  if (G < 2 || full.n <= 0) return r;  // no group is compared: the report has no rows
  r.G = G;
  Vec P0 = packed(full);
  // Evaluates the model at the starting parameters before any chi-square is read. The same step
  // precedes the later readings that follow a held fit.
  full.objective(P0.data());
  auto sized = [G](auto& v) { v.assign(G + 1, {}); };
  sized(r.eAll), sized(r.restAll), sized(r.eWithout), sized(r.restWithout), sized(r.restPoints);
  sized(r.mWithout), sized(r.mAlone), sized(r.pointsOf);
  r.eFitF.assign(G + 1, std::vector<double>(G + 1, 0.0));
  r.eFitEF = r.eFitF;
  auto others = [G](int e) {
    std::vector<int> o;
    for (int g = 1; g <= G; ++g)
      if (g != e) o.push_back(g);
    return o;
  };
  // These baselines have to be taken before the first refit, because chisq works on the current
  // parameters.
  for (int e = 1; e <= G; ++e) {
    r.eAll[e] = s.chisq({e});
    r.restAll[e] = s.chisq(others(e));
    r.restPoints[e] = s.points(others(e));
    r.pointsOf[e] = s.points({e});
  }
  // Leave one out.
  for (int e = 1; e <= G; ++e) {
    // Goes back to the common start while the full set is still active, so no pass begins from the
    // result of the one before.
    full.unpack(P0.data());
    s.setActive(e, false);
    AnalysisProblem without = s.problem();
    r.mWithout[e] = without.n;
    say(s, "J[%d]: optimizing all except %s", e, -1, s.names[e], "");
    SimplMLOptimize(without);
    std::vector<std::string> heldLabels = labelsOf(without);
    s.setActive(e, true);
    AnalysisProblem with = s.problem();
    // Bringing e back can add parameters that the fit without it never determined. Only those are
    // fitted, with the others held, so the chi-square of e measures how well the other groups
    // predict it.
    if (with.n > without.n) fitAdded(with, heldLabels);
    Vec P1 = packed(with);
    with.objective(P1.data());
    r.eWithout[e] = s.chisq({e});
    r.restWithout[e] = s.chisq(others(e));
  }
  full.unpack(P0.data());
  CleanupConstrainedParameters();
  // One group alone, then jointly with each other group.
  for (int f = 1; f <= G; ++f) {
    full.unpack(P0.data());
    for (int g = 1; g <= G; ++g)
      if (g != f) s.setActive(g, false);
    AnalysisProblem alone = s.problem();
    r.mAlone[f] = alone.n;
    say(s, "J[%d][%d]: optimizing only %s     ", f, f, s.names[f], "");
    SimplMLOptimize(alone);
    Vec Pf = packed(alone);
    std::vector<std::string> heldLabels = labelsOf(alone);
    for (int e = 1; e <= G; ++e) {
      // Each partner e starts from the fit of f alone. The values are restored while only f is
      // active, then written again by label once e has joined, because the joint problem may order
      // or count its parameters differently.
      alone.unpack(Pf.data());
      s.setActive(e, true);
      AnalysisProblem both = s.problem();
      writeByLabel(both, heldLabels, Pf);
      if (both.n > alone.n) fitAdded(both, heldLabels);
      Vec v = packed(both);
      both.objective(v.data());
      // Must be read before the joint optimisation below, which replaces the parameters taken from
      // f. On the diagonal no second fit is needed, so both tables hold the same number there.
      r.eFitF[e][f] = s.chisq({e});
      if (e == f) {
        r.eFitEF[e][f] = r.eFitF[e][f];
      } else {
        say(s, "J[%d][%d]: optimizing jointly %s and %s    ", f, e, s.names[f], s.names[e]);
        SimplMLOptimize(both);
        r.eFitEF[e][f] = s.chisq({e});
        // Leaves f as the only active group, which the next `alone.unpack` relies on.
        s.setActive(e, false);
      }
      s.setActive(f, true);
    }
    CleanupConstrainedParameters();
    for (int g = 1; g <= G; ++g) s.setActive(g, true);
  }
  // Puts the starting parameters back now that all groups are active, and evaluates once more so
  // that the computed state matches them.
  full.unpack(P0.data());
  full.objective(P0.data());
  return r;
}

std::string ConsistencyMatrixReport(const ConsistencyResult& r, const std::vector<std::string>& names) {
  int G = r.G;
  std::string t;
  char buf[512];
  // Relative excess of the chi-square of e when f alone sets the parameters: 1.5 against 1.2 for
  // the joint fit gives 0.25. A zero denominator also returns 0, so the tables test for it
  // separately to print "n.d.".
  auto J = [&](int e, int f) {
    return r.eFitEF[e][f] != 0 ? (r.eFitF[e][f] - r.eFitEF[e][f]) / r.eFitEF[e][f] : 0.0;
  };
  t += "(Un)Predictability of single set by the rest: J*[e](global) = (chisq{e,fit all except e} - "
       "chisq{e,fit all})/chisq{e,fit all}\n";
  t += "(high value means e is less predictable by others)\n";
  for (int e = 1; e <= G; ++e) {
    t += names[e];
    t += "         \t";
    // Ratio, zero test and printed values all use single precision here. For example, 1.8 without
    // e and 1.2 with it gives 0.5.
    float a = static_cast<float>(r.eWithout[e]), b = static_cast<float>(r.eAll[e]);
    if (b != 0)
      std::snprintf(buf, sizeof buf, "%f    (chisq{e,fit all except e} = %f;\t chisq{e,fit all} = %f)\n",
                    (a - b) / b, a, b);
    else
      std::snprintf(buf, sizeof buf, "n.d.  (chisq{e,fit all except e} = %f;\t chisq{e,fit all} = %f)\n", a, b);
    t += buf;
  }
  t += "\n===========>>>\n";
  t += "including single set e causes increase in chisquare of all others:\n  C*[e](global) = "
       "(chisq{all except e,fit all including e} - chisq{all except e,fit all except "
       "e})/chisq{all except e,fit all except e}\n";
  for (int e = 1; e <= G; ++e) {
    t += names[e] + " \t";
    float den = static_cast<float>(r.restWithout[e]), num = static_cast<float>(r.restAll[e]);
    if (den != 0)
      std::snprintf(buf, sizeof buf,
                    "%e    (chisq{all except e,fit all except e} = %f;\t chisq{all except e,fit all "
                    "including e} = %f)\n",
                    (num - den) / den, den, num);
    else
      std::snprintf(buf, sizeof buf,
                    "n.d.  (chisq{all except e,fit all except e} = %f;\t chisq{all except e,fit all "
                    "including e} = %f)\n",
                    den, num);
    t += buf;
  }
  const char* pline =
      "(P-value is the confidence limit at which the given chi-square ratio would be acceptable)\n";
  t += "\n===========>>>\n";
  t += "P-value from increase of GMMA chisquare by including single set e :\n  P[chisq{all except "
       "e,fit all including e}/ chisq{all except e,fit all except e}]\n";
  t += pline;
  for (int e = 1; e <= G; ++e) {
    // A ratio of 1 or less means that including e did not worsen the others, and P is set to 0
    // without calling the F distribution. A zero denominator takes the same path, so 0 is printed
    // there instead of "n.d.".
    double ratio = r.restWithout[e] != 0 ? r.restAll[e] / r.restWithout[e] : 0.0;
    double P = ratio > 1 ? 1 - FProbabilityAltFlexPointsParams(ratio, r.restPoints[e], r.mWithout[e]) : 0.0;
    t += names[e] + " \t" + fmt("%1.6e\t\n", P);
  }
  t += "\n===========>>>\n";
  t += "new information of xp e:  J*[e](global)/C*[e](global)= [chisq{e,fit all except e}*chisq{all "
       "except e,fit all except e}]/[chisq{e,fit all}*chisq{all except e,fit all}]\n";
  for (int e = 1; e <= G; ++e) {
    // Works with the plain chi-square ratios, not the excesses above: 1.8 and 1.0 over 1.2 and 1.1
    // gives 1.8 / 1.32, about 1.364.
    double den = r.eAll[e] * r.restAll[e];
    t += names[e] + " \t";
    t += den != 0 ? fmt("%e    \n", r.eWithout[e] * r.restWithout[e] / den) : "n.d.  \n";
  }
  auto header = [&](const char* head, bool before) {
    std::string h = head;
    for (int g = 1; g <= G; ++g) h += before ? " \t" + names[g] : names[g] + " \t";
    return h + "\n";
  };
  t += "\n\n\n";
  t += "Pairwise (In)Consistency matrix: J[e][f] = (chisquare{e,fit f} - chisquare{e,fit both e and "
       "f})/chisquare{e,fit both e and f}\n";
  t += "if J[e][f] is small --> e and f are consistent; \n";
  t += "if J[e][f] is large --> e not predicted by f; \n";
  t += "if J[e][f] is large and J[f][e] small --> e has additional information not contained in f; \n";
  t += "if J[e][f] and J[f][e] are large --> e and f are contradictory; \n";
  std::string h5 = header("Experiment(fv\\e->)\t", false);
  t += h5;
  // Rows run over the fitted group f and columns over the judged group e, so J[e][f] stands in row
  // f, column e.
  for (int f = 1; f <= G; ++f) {
    t += names[f] + "         \t";
    for (int e = 1; e <= G; ++e) t += r.eFitEF[e][f] != 0 ? fmt("%1.6e\t", J(e, f)) : "  n.d.     \t";
    t += " \n";
  }
  t += "\n\n\n";
  t += "Ratios J[e][f]/J[f][e]\n";
  t += "if the ratio is large --> e and f have different, complementary information \n";
  t += "(they may still have that at small ratio)\n";
  t += h5;
  for (int f = 1; f <= G; ++f) {
    t += names[f] + "         \t";
    for (int e = 1; e <= G; ++e) {
      // Only cells with e below f are filled, as the mirrored cell would hold the reciprocal. A
      // zero J(f, e) covers both an exact match and an undefined value, and either would mean
      // dividing by zero.
      if (e >= f) t += "  -        \t";
      else if (J(f, e) == 0 || r.eFitEF[e][f] == 0) t += "  n.d.     \t";
      else t += fmt("%1.6e\t", J(e, f) / J(f, e));
    }
    t += " \n";
  }
  auto table = [&](const std::function<double(int, int)>& v) {
    for (int f = 1; f <= G; ++f) {
      t += names[f] + "         \t";
      for (int e = 1; e <= G; ++e) t += fmt("%1.6e\t", v(e, f));
      t += " \n";
    }
  };
  t += "\n\n\n";
  t += "local chisquare{e,fit f}\n";
  t += header("Experiment(fv|e->)", true);
  table([&](int e, int f) { return r.eFitF[e][f]; });
  t += "\nlocal chisquare{e,fit e and f}\n";
  t += h5;
  table([&](int e, int f) { return r.eFitEF[e][f]; });
  // Compares e in the joint fit with e fitted alone, which is the diagonal of eFitF. The diagonal
  // ratio is 1, or 0 when that chi-square is zero, so its P-value below is 0 either way.
  auto ratio = [&](int e, int f) { return r.eFitF[e][e] != 0 ? r.eFitEF[e][f] / r.eFitF[e][e] : 0.0; };
  std::string h9 = header("Experiment(fv\\e->)", true);
  t += "\n\n\n";
  t += "Ratio local chisquare{e,fit e and f}/chisq(e,fit e)\n";
  t += h9;
  table(ratio);
  t += "\n\n\n";
  t += "P-value from ratio local chisquare{e,fit e and f}/chisq(e,fit e)\n";
  t += pline;
  t += h9;
  table([&](int e, int f) {
    double q = ratio(e, f);
    return q > 1 ? 1 - FProbabilityAltFlexPointsParams(q, r.pointsOf[e], r.mAlone[e]) : 0.0;
  });
  t += "\n\n\n";
  return t;
}

// Calls no optimiser: it switches groups and asks for the covariance again each time. As in the
// consistency matrix, all groups should be active on entry, because they are all active on return.
InformationResult ComputeInformationMatrix(GmmaServices& s, double chi2) {
  InformationResult r;
  int G = s.G;
  r.G = G;
  r.chi2 = chi2;
  AnalysisProblem full = s.problem();
  // On failure n stays 0, so a caller can tell from it that no matrix was computed.
  if (full.n <= 0 || !s.covariance(r.C, r.labels)) return r;
  int n = static_cast<int>(r.labels.size()) - 1;
  r.n = n;
  r.I.assign(G + 1, std::vector<double>(n + 1, 0.0));
  r.Cg.assign(G + 1, std::vector<std::vector<double>>(n + 1, std::vector<double>(n + 1, 0.0)));
  // Returns 0 for a label that the full fit does not have; valid positions start at 1.
  auto position = [&](const std::string& l) {
    for (int k = 1; k <= n; ++k)
      if (r.labels[k] == l) return k;
    return 0;
  };
  for (int g = 1; g <= G; ++g) {
    for (int h = 1; h <= G; ++h)
      if (h != g) s.setActive(h, false);
    std::vector<std::vector<double>> C;
    std::vector<std::string> labels;
    if (s.covariance(C, labels)) {
      int m = static_cast<int>(labels.size()) - 1;
      for (int a = 1; a <= m; ++a)
        for (int b = 1; b <= m; ++b) {
          int ka = position(labels[a]), kb = position(labels[b]);
          // Parameters that group g alone does not float keep their zero rows and columns. The
          // report relies on this to print "inf" for the error and a dash for the correlation.
          if (ka && kb) r.Cg[g][ka][kb] = C[a][b];
        }
    }
    // Turns the selection round in one pass, from g alone to everything except g. That is why only
    // g has to be switched on at the end of the loop.
    for (int h = 1; h <= G; ++h) s.setActive(h, h != g);
    if (s.covariance(C, labels)) {
      int m = static_cast<int>(labels.size()) - 1;
      for (int q = 1; q <= m; ++q) {
        // Equal counts are taken to mean the same parameters in the same order; otherwise the
        // label decides, and unknown labels are skipped.
        int k = m == n ? q : position(labels[q]);
        if (!k) continue;
        // Relative growth of the standard error when g is left out: a variance going from 4 to 9
        // takes sigma from 2 to 3 and gives 0.5. Parameters without a positive variance in the
        // full fit get 0, and those absent from the reduced fit keep their initial 0.
        r.I[g][k] = r.C[k][k] > 0 ? std::sqrt(C[q][q]) / std::sqrt(r.C[k][k]) - 1 : 0.0;
      }
    }
    s.setActive(g, true);
  }
  return r;
}

std::string InformationMatrixReport(const InformationResult& r, const std::vector<std::string>& names,
                                    const std::string& groupHeader) {
  std::string t;
  char buf[256];
  int G = r.G, n = r.n;
  auto label15 = [&](const std::string& l) {
    // Labels of 16 or more characters are cut to 10, while those of up to 15 are kept whole; both
    // are right-aligned to 15.
    std::string s = l.size() >= 16 ? l.substr(0, 10) : l;
    std::snprintf(buf, sizeof buf, "%15s:\t", s.c_str());
    return std::string(buf);
  };
  auto head = [&](bool all) {
    // The second string is always passed, but the shorter format has no place for it and printf
    // ignores surplus arguments.
    std::snprintf(buf, sizeof buf, all ? "%15s \t%s \t" : "%15s \t", "Parameter", "all xps");
    std::string h = buf;
    for (int g = 1; g <= G; ++g) h += names[g] + " \t";
    return h + "\n";
  };
  if (!groupHeader.empty()) t += groupHeader + "\n\n";
  t += "Information matrix: I[p][e] = (sigmacovar{p,fit all except e} - sigmacovar{p,fit "
       "all})/sigmacovar{p,fit all} \n";
  t += head(false);
  for (int p = 1; p <= n; ++p) {
    t += label15(r.labels[p]);
    for (int g = 1; g <= G; ++g) t += fmt("%1.6f\t", r.I[g][p]);
    t += "\n";
  }
  auto errors = [&](double scale) {
    t += head(true);
    for (int p = 1; p <= n; ++p) {
      t += label15(r.labels[p]);
      // Clamping at 0 keeps a slightly negative variance from printing as NaN. The scale
      // multiplies the variance, so a chi-square of 4 doubles the errors.
      t += fmt("%1.6f\t", std::sqrt(scale * std::max(r.C[p][p], 0.0)));
      for (int g = 1; g <= G; ++g)
        t += r.Cg[g][p][p] != 0 ? fmt("%1.6f\t", std::sqrt(scale * std::max(r.Cg[g][p][p], 0.0)))
                                : "  inf   \t";
      t += "\n";
    }
  };
  t += "\n\n\n";
  t += "parameter errors from covariance matrix:\n";
  errors(1.0);
  const std::string stars(92, '*');
  auto correlations = [&](const std::vector<std::vector<double>>& C, const char* colfmt) {
    t += "                       \t     \t";
    for (int p = 1; p <= n; ++p) {
      const std::string& l = r.labels[p];
      if (l.size() >= 11) t += l.substr(0, 10) + " \t";
      else {
        std::snprintf(buf, sizeof buf, colfmt, l.c_str());
        t += buf;
      }
    }
    t += "\n";
    for (int i = 1; i <= n; ++i) {
      std::snprintf(buf, sizeof buf, "%-30s: \t  ", r.labels[i].c_str());
      t += buf;
      for (int j = 1; j <= n; ++j)
        t += C[i][i] != 0 && C[j][j] != 0 ? fmt("%1.6f\t", C[i][j] / std::sqrt(C[i][i] * C[j][j]))
                                          : "   -     \t";
      t += "\n";
    }
  };
  for (int k = 0; k < 3; ++k) t += stars + "\n";
  t += "parameter cross correlations from covariance matrix:\n";
  t += "\nall:\n";
  correlations(r.C, "  %10s   \t");
  for (int g = 1; g <= G; ++g) {
    t += stars + "\n";
    t += "\n" + names[g] + "\n";
    correlations(r.Cg[g], "   %10s   \t");
  }
  for (int k = 0; k < 3; ++k) t += stars + "\n";
  t += "\n\n\n";
  t += "for comparison of weights:  scaled parameter errors from covariance matrix:\n";
  errors(r.chi2);
  return t;
}

std::string GmmaReportPath(const std::string& configPath, const std::string& workFolder,
                           const std::string& kind) {
  std::string folder, name, ext;
  if (!configPath.empty()) {
    size_t slash = configPath.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : configPath.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? configPath : configPath.substr(slash + 1);
    // Searches the file name only, so a dot in a folder name is not taken for an extension. The
    // dot stays in `ext`: "/a/run.cfg" with kind "X" becomes "/a/run_.cfg_X.txt". Without a
    // configuration both parts are empty and the name is "__X.txt".
    size_t dot = file.find_last_of('.');
    name = dot == std::string::npos ? file : file.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : file.substr(dot);
  } else {
    // Without a configuration the report goes to the work folder, not the process's folder.
    folder = workFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
  }
  return folder + name + "_" + ext + "_" + kind + ".txt";
}

float GMMAWeightSim(const float* w, GmmaServices& s, GmmaWeights& st) {
  // The stop flag latches: once set, further calls return the penalty at once, without a refit or
  // a count.
  if (st.stop) return 1e10f;
  ++st.evaluations;
  int k = 0;
  for (int g = 1; g <= s.G; ++g) {
    // The reference group has no entry in w, so k advances only for the others. With three groups
    // and reference 2, w[1] belongs to group 1 and w[2] to group 3. The bounds are logarithms,
    // hence the clamp comes before exp; 0 gives a factor of 1.
    if (g == st.reference) continue;
    float v = std::clamp(w[++k], st.wmin[g], st.wmax[g]);
    s.setNoiseFactor(g, std::exp(static_cast<double>(v)));
  }
  AnalysisProblem p = s.problem();
  bool ok = SimplMLOptimize(p);
  if (!ok || BKBINTERRUPT || bSTOPSUBDIMSEARCH) {
    // The cause has to be recorded before BKBINTERRUPT is cleared. bSTOPSUBDIMSEARCH is left as it
    // is.
    st.stoppedByKey = BKBINTERRUPT || bSTOPSUBDIMSEARCH;
    BKBINTERRUPT = false;
    st.stop = true;
    return 1e10f;
  }
  Vec v = packed(p);
  double chi2 = p.reducedChiSquare ? p.reducedChiSquare() : p.objective(v.data());
  std::vector<std::vector<double>> C;
  std::vector<std::string> labels;
  if (!s.covariance(C, labels)) {
    st.stop = true;
    return 1e10f;
  }
  int n = static_cast<int>(labels.size()) - 1;
  st.sigmas.assign(n + 1, 0.0);
  float sum = 0.0f;
  for (int q = 1; q <= n; ++q) {
    // With chi2 = 2 and C = 0.02 the variance is 0.04 and the error 0.2. In the unscaled mode a
    // chi2_0 of 2 brings the variance back to 0.02.
    double var = chi2 * C[q][q];
    if (!st.scaleByChi2 && st.chi2_0 > 0) var /= st.chi2_0;
    st.sigmas[q] = std::sqrt(std::max(var, 0.0));
    // Parameters without a positive starting error add nothing. An unchanged error adds 1 and a
    // halved one 0.25, so lower sums mean better resolution.
    if (q < static_cast<int>(st.iniSigmas.size()) && st.iniSigmas[q] > 0) {
      float ratio = static_cast<float>(st.sigmas[q] / st.iniSigmas[q]);
      sum += ratio * ratio;
    }
  }
  return sum;
}

void GMMASimplexMin(float** p, float* y, int ndim, float ftol,
                    const std::function<float(const float*)>& funk, int* nfunk,
                    const std::function<bool()>& stopped,
                    const std::function<void(const float*, float)>& display) {
  FloatSimplexMin(p, y, ndim, ftol, funk, nfunk, 10000, "GMMA Nelder-Mead not converged", stopped,
                  display);
}

// Reads the bits of point - 1 from the highest down. With G = 3, point 5 gives 4, binary 100:
// group 1 is at its maximum, groups 2 and 3 at their minimum. The group must lie in 1..G, or the
// shift count becomes invalid.
int GmmaDesignLevel(long point, int group, int G) {
  return static_cast<int>(((point - 1) >> (G - group)) & 1);
}

float SearchConfidenceLevel = 0.683f;

std::string AllParameterSearchRows(float P, const std::vector<float>& low, const std::vector<float>& up,
                                   size_t searched) {
  std::string t;
  char buf[64];
  for (int row = 0; row < 2; ++row) {
    std::snprintf(buf, sizeof buf, row == 0 ? "Fdownlim(%.0f%%):  " : "\nFuplim(%.0f%%):   ", 100.0 * P);
    t += buf;
    const std::vector<float>& v = row == 0 ? low : up;
    for (size_t q = 1; q < v.size(); ++q) {
      // The default for `searched` is the largest size_t, so every entry is then printed as a
      // number.
      if (q > searched) {
        t += "not searched ";
        continue;
      }
      std::snprintf(buf, sizeof buf, "%-11f ", v[q]);
      t += buf;
    }
  }
  return t;
}
