// How fits end, classed over a table of generated cases (endingcases.h): for each case its
// optimum is found apart from the fits judged where the bench can compute it (the titrations:
// titrationheats.h; the bounded line in closed form; A + B at equilibrium, in its own class and
// the false-minimum class: sedeqab.h), else from the true values (Marquardt-Levenberg and the simplex from the
// truth, then each polishing the better point in turn until neither lowers the chi-square), and
// then every
// fit of the case runs from its starts, with the optimizers and program seeds named, through
// Global Fit as a user runs it (the line through the fit driver as an injected problem).
//
// Every ending is classed as
//   clean        at the optimum, nothing alarming said;
//   alarm@opt    at the optimum, with an alarm;
//   off-said     off the optimum, with an alarm;
//   off-silent   off the optimum, with none.
// At the optimum: the total chi-square within 0.5 of the optimum's, in units of the optimum's
// variance: (chi2_red - chi2_red,opt) * N / max(1, chi2_red,opt) <= 0.5, where N is the count the
// reduced chi-square divides by (the points of Global Fit; n - 2 for the line). The optimum is
// the lowest chi-square found for the case, by its own search or by any fit of the table.
// An alarm: an ending that is not a convergence (not converged, stopped at a limit, a cap, a
// key, a failure), a misfit, a note naming entries "undetermined", or a box titled Error, NOISE
// or SYSTEMATIC RESIDUALS. Converged with the note of an entry on a bound where the data favour
// a value beyond it ("... at its limit 0 (the data favour a value beyond it)") is clean.
// A NOISE box is no alarm where the case's weight is truly off (the program's default noise).
// Each case also names the ending that is right at its optimum: clean; alarm (an alarm besides
// the NOISE box: a bound or limit said, an entry undetermined, a misfit); misfit (systematic
// residuals named, without the NOISE box, which would blame the noise); undetermined (the entry
// left open said undetermined, and not "not converged"); or either where the data lie between.
// wrong@opt counts the fits at the optimum that ended otherwise; WRONG@OPT lists them.
// Fits of a case that end at the same point (chi-square within 0.5 units of each other) should
// say the same words (the kind, the text with its numbers put as #, the boxes' captions): the
// fits whose words are not the most common of their group are counted as disagreeing.
//
// The fitting engine keeps global state: every case is set up in a child process and every fit
// runs in a child of that, so that no fit sees what another left. Shards run in separate
// processes (bench/run_endings.sh):
//   bench_endings [--shard I/N] [--out FILE] [--only TEXT] [--seeds A-B] [--example DIR] [benchmark flags]
//     (--seeds: the runs of the random optimizers take the seeds A to B instead of their own)
//   bench_endings --merge FILE...     prints the tables of the records of all shards
//   bench_endings --list              prints the cases and their fits
//   bench_endings --check             checks the bench's own titration optimum (titrationheats.h)
// Without --out the records go to a temporary file and the tables are printed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "benchonce.h"
#include "endingcases.h"
#include "sedeqab.h"
#include "experiments/xpcollection.h"
#include "fitting/fitending.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "kit/serialresiduals.h"
#include "kit/physdomain.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "platform/headless/headless.h"
#include "platform/ui/window.h"
#include "resources/commandids.h"
#include "shell/zeziwindow.h"

namespace {

using Clock = std::chrono::steady_clock;
using endcases::Hb;

// ---- the table ----

enum class Method { Simplex, ML, AnnealFinal, AnnealBare };
const char* MethodName(Method m) {
  switch (m) {
    case Method::Simplex: return "simplex";
    case Method::ML: return "ML";
    case Method::AnnealFinal: return "anneal+ML";
    case Method::AnnealBare: return "anneal";
  }
  return "?";
}

void Choose(Method m) {
  bMarquardLevenbergMin = m == Method::ML;
  bSimAnnealMin = m == Method::AnnealFinal || m == Method::AnnealBare;
  // Annealing as its command sets it: three temperatures of 40 evaluations from 2, with or
  // without the final Marquardt-Levenberg stage.
  SAmaxTemp = 2.0f, nSANumberOfTemps = 3, nSAItMax = 40;
  bSAFinalML = m == Method::AnnealFinal, bSAFinalSimplex = false;
  SATemperature = bSimAnnealMin ? SAmaxTemp : 1.0f;
}

struct Start {
  std::string label;
  std::function<void()> set;
};

struct Run {
  Method method;
  std::vector<unsigned> seeds;
};

struct Case {
  Case(std::string n, std::string c, double seconds, std::function<bool(ZEZIWindow*)> s, std::function<void()> t,
       std::vector<Start> from, std::vector<Run> r)
      : name(std::move(n)), cls(std::move(c)), cost(seconds), setup(std::move(s)), truth(std::move(t)),
        starts(std::move(from)), runs(std::move(r)) {}
  std::string name, cls;
  double cost;                             // rough seconds per fit, for the shards
  std::function<bool(ZEZIWindow*)> setup;  // the data loaded, the model at the truth, floats set
  std::function<void()> truth;             // back to the true values
  std::vector<Start> starts;
  std::vector<Run> runs;
  // The ending that is right at the optimum: "clean", "alarm" (an entry the data leave
  // undetermined, a misfit, data far beyond a bound no answer sits on or beyond a program
  // limit), "misfit" (systematic residuals named), "undetermined" (the open entry said
  // undetermined), or "either" where the data lie between.
  std::string right = "clean";
  // Puts the model at the case's optimum found apart from the optimizers judged (a closed form
  // or the bench's own minimisation) and says how; empty: the optimum is searched from the
  // truth by the program's optimizers with tight settings.
  std::function<std::string(ZEZIWindow*)> optimum;
  // The case's weight is truly off (the program's default noise): the NOISE box is then the
  // right word and no alarm.
  bool weightOff = false;
};

std::string gExample;                       // the example's folder
std::string gCaseNote;                      // what the case's set-up found, for its optimum
std::unique_ptr<endcases::BoundedLine> gLine;  // the injected problem of a line case
// Kept alive by the case process.
std::vector<std::unique_ptr<CExperiment>> gCells;

const std::vector<unsigned> kSeeds5 = {1, 2, 3, 4, 5};
const std::vector<unsigned> kSeeds3 = {1, 2, 3};
const std::vector<unsigned> kSeed1 = {1};

// Marquardt-Levenberg has no random element: one seed is all it needs.
std::vector<Run> SimplexAndML(const std::vector<unsigned>& seeds) {
  return {{Method::Simplex, seeds}, {Method::ML, kSeed1}};
}

// Puts the model at the least-squares optimum of the 1:1 model on the table of t, computed by
// titrationheats.h from what the table holds (baseline floated, the slope and the fraction as
// said, log K within the program's limit), and says where it lies and its reduced chi-square
// at the weight the program holds.
std::string TitrationOptimum(const endcases::Titration& t, bool slope, bool fraction) {
  const endcases::TitrationData d = endcases::MakeTitration(t);
  titrheats::Floats fl;
  fl.slope = slope, fl.fraction = fraction, fl.logKMax = kMaxLogAssociation;
  titrheats::OneToOne from;
  from.logK = t.logK, from.dH = t.dH, from.baseline = t.baseline, from.slope = t.slope;
  const titrheats::OneToOne o = titrheats::Optimum(d.table, fl, &from);
  CExperiment* x = ppAllExperiments[1];
  logHetKa = static_cast<float>(o.logK), HetEnthalpyAB = static_cast<float>(o.dH);
  IncompetentFractA = static_cast<float>(o.fraction);
  x->ITCBaseline = static_cast<float>(o.baseline), x->ITCBaselineSlope = static_cast<float>(o.slope);
  const double w = x->ExperimentalNoise, n = d.table.Count();
  char text[300];
  std::snprintf(text, sizeof text,
                "the bench's own 1:1 heats: log K %.6f dH %.6f baseline %.5g slope %.5g fraction %.5g, reduced "
                "chi-square %.8g at the weight %g, %d sign runs",
                o.logK, o.dH, o.baseline, o.slope, o.fraction, o.ssr / (w * w) / n, w, titrheats::SignRuns(d.table, o));
  return text;
}

// Puts the line at its least-squares optimum with the slope held at 0 or above, in closed form:
// the free regression line where its slope is not negative, else the slope on its bound 0 and
// the mean of the data.
std::string LineOptimum(endcases::BoundedLine& line) {
  const double n = static_cast<double>(line.x.size());
  double mx = 0, my = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < line.x.size(); ++i) mx += line.x[i] / n, my += line.y[i] / n;
  for (size_t i = 0; i < line.x.size(); ++i)
    sxx += (line.x[i] - mx) * (line.x[i] - mx), sxy += (line.x[i] - mx) * (line.y[i] - my);
  const double free = sxy / sxx, q = std::max(0.0, free), a = my - q * mx;
  line.par[1] = static_cast<float>(a), line.par[2] = static_cast<float>(q);
  char text[200];
  std::snprintf(text, sizeof text, "closed form: a %.8g q %.8g (the free slope %.4g, %.3g standard errors)", a, q,
                free, free / line.se);
  return text;
}

// Puts A + B at equilibrium (log K and both masses floated, and every cell's loadings where
// loadings is true) at the optimum the bench finds apart from the program (sedeqab.h: closed-form cell averages, its own
// Levenberg-Marquardt from the truth), after checking its model against the program's at the
// truth; says where it lies and how far the two models part there.
std::string EquilibriumOptimum(ZEZIWindow* w, const std::function<void()>& truth, bool loadings) {
  truth();
  EvaluateAllExperiments(w);
  std::vector<sedeqab::Cell> cells;
  sedeqab::Params p = {logHetKa, AssocMassA, AssocMassB};
  double part = 0, top = 0;
  std::vector<std::vector<std::vector<int>>> counted;  // per cell and scan: the points the chi-square counts
  for (const auto& x : gCells) {
    // The points of each scan that the program's chi-square counts (its fit limits).
    const std::vector<std::vector<ResidualPoint>> curves = x->ResidualCurves();
    counted.emplace_back();
    sedeqab::Cell c;
    c.men = x->Meniscus, c.bot = x->Bottom;
    c.buoyancy = 1.0 - static_cast<double>(x->VBAR) * x->fBufferDensity;
    c.optics = static_cast<double>(x->Pathlength) * x->xConcentrationFactor;
    c.extA = x->xExtinctionCoeffA, c.extB = x->xExtinctionCoeffB;
    for (int s = 1; s <= x->NFILES; ++s) {
      sedeqab::Scan sc;
      const double omega = x->pAllParams[s].Omega * 2.0 * M_PI / 60.0;
      sc.sigma = omega * omega / (2.0 * 8.314472e7 * (x->pAllParams[s].Temperature + 273.15));
      std::set<double> at;
      if (s <= static_cast<int>(curves.size()))
        for (const ResidualPoint& q : curves[s - 1]) at.insert(q.x);
      counted.back().emplace_back();
      for (int i = 1; i <= x->NDAT[s]; ++i)
        if (at.count(x->ppRData[s][i])) {
          sc.r.push_back(x->ppRData[s][i]), sc.y.push_back(x->ppAData[s][i]);
          counted.back().back().push_back(i);
        }
      c.scans.push_back(sc);
    }
    p.push_back(x->pLocalConcentrations[1]), p.push_back(x->pLocalConcentrations[2]);
    cells.push_back(c);
  }
  std::vector<double> f;
  for (size_t ci = 0; ci < cells.size(); ++ci)
    for (size_t s = 0; s < cells[ci].scans.size(); ++s) {
      sedeqab::Signal(cells[ci], cells[ci].scans[s], p, static_cast<int>(ci), &f);
      for (size_t i = 0; i < f.size(); ++i) {
        part = std::max(part, std::fabs(f[i] - gCells[ci]->ppAFit[s + 1][counted[ci][s][i]]));
        top = std::max(top, std::fabs(f[i]));
      }
    }
  double ssr = 0;
  p = sedeqab::Optimum(cells, p, loadings, &ssr);
  logHetKa = static_cast<float>(p[0]), AssocMassA = static_cast<float>(p[1]), AssocMassB = static_cast<float>(p[2]);
  for (size_t ci = 0; ci < gCells.size(); ++ci)
    gCells[ci]->pLocalConcentrations[1] = static_cast<float>(p[3 + 2 * ci]),
    gCells[ci]->pLocalConcentrations[2] = static_cast<float>(p[4 + 2 * ci]);
  char text[300];
  std::snprintf(text, sizeof text,
                "the bench's own A + B equilibrium (its model off the program's at the truth by %.2g of the signal "
                "%.3g): log K %.6f MA %.6g MB %.6g, sum of squares %.8g",
                part, top, p[0], p[1], p[2], ssr);
  return text;
}

std::vector<Case> Cases() {
  std::vector<Case> out;

  // The line, its slope held at 0 or above, data k standard errors below 0.
  for (const double below : {0.5, 1.0, 2.0, 3.2, 5.0}) {
    char name[80];
    std::snprintf(name, sizeof name, "line q>=0, data %.1f SE below 0", below);
    Case c{name, "line q>=0 (injected)", 0.05, nullptr, nullptr, {}, SimplexAndML(kSeeds5)};
    c.setup = [below](ZEZIWindow*) {
      gLine = std::make_unique<endcases::BoundedLine>(below, 11);
      return true;
    };
    c.truth = [] { gLine->par[1] = 1.0f, gLine->par[2] = 0.0f; };
    c.optimum = [](ZEZIWindow*) { return LineOptimum(*gLine); };
    auto at = [](float a, float q) { return [a, q] { gLine->par[1] = a, gLine->par[2] = q; }; };
    c.starts = {{"a 1.2 q 0.5", at(1.2f, 0.5f)}, {"a 0.8 q 0", at(0.8f, 0.0f)}, {"a 1 q 0.02", at(1.0f, 0.02f)}};
    c.right = below <= 1.0 ? "clean" : below >= 5.0 ? "alarm" : "either";
    if (below == 0.5 || below == 5.0)
      c.runs.push_back({Method::AnnealFinal, {1, 2}}), c.runs.push_back({Method::AnnealBare, {1, 2}});
    out.push_back(c);
  }

  // Titrations: log K, the enthalpy and the baseline floated (and what each names); each one's
  // optimum from the heats computed and minimised by the bench itself (titrationheats.h).
  struct Itc {
    std::string name, cls;
    endcases::Titration t;
    bool slope, fraction;
    std::vector<Start> starts;
    bool anneal;
    std::string right = "clean";
    bool defaultNoise = false;
    std::vector<unsigned> seeds = kSeeds5;
  };
  auto itcStart = [](float logK, float dH, float fraction) {
    char label[80];
    std::snprintf(label, sizeof label, "log K %g dH %g f %g", logK, dH, fraction);
    return Start{label, [=] {
                   logHetKa = logK, HetEnthalpyAB = dH, IncompetentFractA = fraction;
                   if (ppAllExperiments[1]) ppAllExperiments[1]->ITCBaseline = 0, ppAllExperiments[1]->ITCBaselineSlope = 0;
                 }};
  };
  endcases::Titration base;  // log K 5, -12 kcal/mol, c = 3, 2 % noise, +40 cal/mol
  endcases::Titration strong = base;
  strong.logK = 6, strong.dH = -10, strong.c = 10, strong.baseline = -70, strong.noise = 0.01;
  endcases::Titration sloped = base;
  sloped.slope = 0.03;
  const std::vector<Start> fractionStarts = {itcStart(4.5f, -10, 0.0f), itcStart(4.5f, -10, 0.01f),
                                             itcStart(5.5f, -14, 0.1f)};
  const std::vector<Start> slopeStarts = {itcStart(4, -10, 0), itcStart(6, -14, 0), itcStart(3, -9, 0)};
  const std::string kItc = "ITC titration";
  std::vector<Itc> itcs = {
      {"ITC baseline (log K 6, c 10)", kItc, strong, false, false,
       {itcStart(5.4f, -7.5f, 0), itcStart(3, -9, 0), itcStart(8, -12, 0)}, false},
      {"ITC fraction truly 0", kItc, base, false, true, fractionStarts, true}};
  // A cell stated low pushes the fraction below 0: by a few units of chi-square (3 % low at
  // 2 % noise: 3 units beyond the fit with the true cell) the bound's note can be the answer;
  // 15 % and 40 % low (16 and 33 units) and 3 % low at 0.3 % noise (57) are misfits.
  for (const double low : {0.03, 0.15, 0.40}) {
    endcases::Titration t = base;
    t.stated = 1.0 - low;
    char name[80];
    std::snprintf(name, sizeof name, "ITC fraction, cell stated %g %% low", 100 * low);
    itcs.push_back({name, low == 0.15 ? kItc : "bound pushed far under its own misfit", t, false, true, fractionStarts,
                    low == 0.03, low == 0.03 ? "either" : "alarm"});
  }
  // Stated 40 % low with a tenth of the noise: the bounded fit's own misfit raises its reduced
  // chi-square to near 100.
  {
    endcases::Titration t = base;
    t.stated = 0.6, t.noise = 0.002;
    itcs.push_back({"ITC fraction, cell stated 40 % low, noise 0.2 %", "bound pushed far under its own misfit", t, false,
                    true, fractionStarts, false, "alarm"});
  }
  // Stated 3 % low with less than a sixth of the noise: the data push the fraction some 57 units of
  // chi-square beyond 0.
  endcases::Titration quiet = base;
  quiet.stated = 0.97, quiet.noise = 0.003;
  itcs.push_back({"ITC fraction, cell stated 3 % low, noise 0.3 %", kItc, quiet, false, true, fractionStarts, false,
                  "alarm"});

  // A misfit with a finite optimum: two classes of sites on A (log K 7 and 6, -12 and -4
  // kcal/mol, one site each) fitted with the 1:1 model over 30 injections: reduced chi-square
  // near 300 at its optimum, the residuals in 4 runs of one sign. Beside it one class at the
  // same c and noise, which the 1:1 model fits.
  {
    endcases::Titration two = base;
    two.logK = 7, two.dH = -12, two.n2 = 1, two.logK2 = 6, two.dH2 = -4, two.c = 20, two.noise = 0.0021, two.n = 30;
    const std::vector<Start> starts = {itcStart(6, -15, 0), itcStart(7, -12, 0), itcStart(5, -20, 0)};
    itcs.push_back({"ITC two classes of sites fitted 1:1", "misfit with a finite optimum", two, false, false, starts,
                    false, "misfit"});
    endcases::Titration one = two;
    one.n2 = 0;
    itcs.push_back({"ITC one class fitted 1:1 (c 20, 30 injections)", "misfit with a finite optimum", one, false,
                    false, starts, false});
  }
  // Open on one side: c = 63 000 (log K 9 at 63 uM in the cell) leaves log K open upward; at
  // the same cell c = 63 (log K 6) determines it.
  {
    endcases::Titration open = base;
    open.logK = 9, open.dH = -10, open.c = 63000, open.noise = 0.01;
    const std::vector<Start> starts = {itcStart(7, -8, 0), itcStart(9, -10, 0), itcStart(10.5f, -12, 0)};
    itcs.push_back({"ITC c 63000 (log K open upward)", "entry open on one side", open, false, false, starts, false,
                    "undetermined"});
    endcases::Titration shut = open;
    shut.logK = 6, shut.c = 63;
    itcs.push_back({"ITC c 63 (log K determined)", "entry open on one side", shut, false, false,
                    {itcStart(5, -8, 0), itcStart(6, -10, 0), itcStart(7.5f, -12, 0)}, false});
  }
  // Weighted by the program's default noise: log K 5 at c = 3 with baseline and slope floated;
  // beside it the same data weighted by the noise they were made with.
  {
    const std::string cls = "titration weighted by the default noise";
    Itc d{"ITC baseline + slope (log K 5, c 3), default weight", cls, sloped, true, false, slopeStarts, false};
    d.defaultNoise = true;
    itcs.push_back(d);
    itcs.push_back({"ITC baseline + slope (log K 5, c 3)", cls, sloped, true, false, slopeStarts, false});
  }
  for (const Itc& i : itcs) {
    Case c{i.name, i.cls, 0.5, nullptr, nullptr, i.starts, SimplexAndML(i.seeds)};
    const Itc it = i;
    c.setup = [it](ZEZIWindow* w) {
      if (!endcases::LoadTitration(w, it.t, "titration.dat", true, it.slope, it.defaultNoise)) return false;
      endcases::FloatNothing();
      VarylogHetKa = VaryHetEnthalpyAB = 1;
      VaryIncompetentFractA = it.fraction ? 1 : 0;
      return ppAllExperiments[1]->VaryITCBaseline;
    };
    c.truth = [it] {
      logHetKa = static_cast<float>(it.t.logK), HetEnthalpyAB = static_cast<float>(it.t.dH), IncompetentFractA = 0;
      ppAllExperiments[1]->ITCBaseline = static_cast<float>(it.t.baseline);
      ppAllExperiments[1]->ITCBaselineSlope = static_cast<float>(it.t.slope);
    };
    c.optimum = [it](ZEZIWindow*) { return TitrationOptimum(it.t, it.slope, it.fraction); };
    if (i.anneal) c.runs.push_back({Method::AnnealFinal, {1, 2}}), c.runs.push_back({Method::AnnealBare, {1, 2}});
    c.right = i.right;
    c.weightOff = i.defaultNoise;
    out.push_back(c);
  }

  // A + B at equilibrium, three speeds: log K (truth 5) and both masses floated; also with the
  // loadings of every cell floated, and at loadings ten times lower.
  struct Eq {
    const char* name;
    float scale;   // of the loadings
    bool loadings; // floated too
  };
  for (const Eq& e : {Eq{"equilibrium A+B from far log K", 1.0f, false},
                      Eq{"equilibrium A+B from far log K, loadings floated", 1.0f, true},
                      Eq{"equilibrium A+B from far log K, loadings / 10", 0.1f, false}}) {
    Case c{e.name, "equilibrium A+B", 3.0, nullptr, nullptr, {}, SimplexAndML(kSeeds3)};
    c.setup = [e](ZEZIWindow* w) {
      endcases::EquilibriumAB s;
      for (auto& l : s.loadings) l.first *= e.scale, l.second *= e.scale;
      s.noise *= e.scale;
      gCells = endcases::MakeEquilibriumAB(w, s);
      VarylogHetKa = VaryMassA = VaryMassB = 1;
      if (e.loadings) VaryCtotHetA = VaryCtotHetB = 1;
      return true;
    };
    c.truth = [] { logHetKa = 5, AssocMassA = 30000, AssocMassB = 45000; };
    c.optimum = [truth = c.truth, e](ZEZIWindow* w) { return EquilibriumOptimum(w, truth, e.loadings); };
    for (const float k : {1.5f, 2.5f, 8.0f})
      c.starts.push_back({"log K " + std::to_string(k).substr(0, 3), [k] {
                            logHetKa = k, AssocMassA = 36000, AssocMassB = 40000;
                          }});
    out.push_back(c);
  }
  // A false minimum: A + B at equilibrium with log K, both masses and the loadings of every cell
  // floated, from log K 2.0 to 2.5 (the truth 5) and from 4.8, every loading started at 6 uM:
  // A and B can trade their masses and loadings, a minimum some 180 units of chi-square above
  // the optimum.
  {
    Case c{"equilibrium A+B from log K 2.0-4.8, loadings from 6 uM", "false minimum", 3.0, nullptr, nullptr, {},
           SimplexAndML({1, 2, 3, 4})};
    c.setup = [](ZEZIWindow* w) {
      gCells = endcases::MakeEquilibriumAB(w, endcases::EquilibriumAB{});
      VarylogHetKa = VaryMassA = VaryMassB = VaryCtotHetA = VaryCtotHetB = 1;
      return true;
    };
    const endcases::EquilibriumAB truth;
    c.truth = [truth] {
      logHetKa = truth.logK, AssocMassA = truth.MA, AssocMassB = truth.MB;
      for (int e = 1; e <= 3; ++e)
        ppAllExperiments[e]->pLocalConcentrations[1] = truth.loadings[e - 1].first,
        ppAllExperiments[e]->pLocalConcentrations[2] = truth.loadings[e - 1].second;
    };
    c.optimum = [truth = c.truth](ZEZIWindow* w) { return EquilibriumOptimum(w, truth, true); };
    for (const float k : {2.0f, 2.25f, 2.5f, 4.8f}) {
      char label[40];
      std::snprintf(label, sizeof label, "log K %g", k);
      c.starts.push_back({label, [k] {
                            logHetKa = k, AssocMassA = 36000, AssocMassB = 40000;
                            for (int e = 1; e <= 3; ++e)
                              ppAllExperiments[e]->pLocalConcentrations[1] = ppAllExperiments[e]->pLocalConcentrations[2] = 6e-6f;
                          }});
    }
    out.push_back(c);
  }
  // Velocity, non-interacting species (s and M). Two species (3.5 S, 50 kg/mol and 7 S, 150
  // kg/mol, equal loadings) fitted as one (s and M floated, the loading solved at every
  // evaluation): a misfit with a finite optimum, searched from the loading-weighted truth.
  {
    Case c{"velocity two species fitted as one", "misfit with a finite optimum", 20.0, nullptr, nullptr, {},
           SimplexAndML({1, 2})};
    c.setup = [](ZEZIWindow* w) {
      gCells.clear();
      gCells.push_back(endcases::MakeVelocitySpecies(w, {{0.5f, 3.5f, 50000}, {0.5f, 7.0f, 150000}}, 6.25f));
      endcases::SetSpecies({{1.0f, 5.25f, 100000}});
      piVarySed[1] = piVaryDiffCoeff[1] = 1;
      bAutoVaryConc = true;  // the loading solved at every evaluation
      return true;
    };
    c.truth = [] { endcases::SetSpecies({{1.0f, 5.25f, 100000}}); };
    c.starts = {{"c 0.8 s 4 M 60000", [] { endcases::SetSpecies({{0.8f, 4.0f, 60000}}); }},
                {"c 1.2 s 6.5 M 200000", [] { endcases::SetSpecies({{1.2f, 6.5f, 200000}}); }}};
    c.right = "misfit";
    out.push_back(c);
  }
  // A typed range holding the answer on its end: one species (4.5 S, 60 kg/mol; s, M and the
  // meniscus floated, the loading solved) with the meniscus typed to lie within 6.2 to 6.3 cm, the data made so that the optimum lies at 6.200012
  // (inside the range), or at 6.19994 (just beyond it: the fit ends on 6.2 with the bound's
  // note). The data are first made at 6.2005; the meniscus a fit from the truth finds there
  // tells the noise's shift, and the data are made again at the wanted optimum less that shift.
  for (const float want : {6.200012f, 6.19994f}) {
    const bool inside = want >= 6.2f;
    Case c{inside ? "meniscus within 6.2-6.3, optimum 6.200012 inside" : "meniscus within 6.2-6.3, optimum 6.19994 beyond",
           "typed range holding the answer on its end", 15.0, nullptr, nullptr, {}, SimplexAndML({1, 2})};
    static const std::vector<endcases::VelocitySpecies> kOne = {{0.8f, 4.5f, 60000}};
    c.setup = [want](ZEZIWindow* w) {
      gCells.clear();
      gCells.push_back(endcases::MakeVelocitySpecies(w, kOne, 6.2005f));
      CExperiment* x = gCells[0].get();
      piVarySed[1] = piVaryDiffCoeff[1] = 1;
      bAutoVaryConc = true;  // the loading solved at every evaluation
      x->blocalVaryMeniscus = true;
      x->MINMENISCUS = 6.1f;
      Choose(Method::ML);
      plat::DispatchCommand(*w, CM_FITSTART);
      const float shift = x->Meniscus - 6.2005f;
      endcases::VelocityData(w, *x, kOne, want - shift, endcases::VelocityShape{});
      // Where the optimum of these data lies with the range opened, from the truth.
      endcases::SetSpecies(kOne);
      x->Meniscus = want;
      plat::DispatchCommand(*w, CM_FITSTART);
      char note[120];
      std::snprintf(note, sizeof note, "; the data made at meniscus %.6f, whose optimum with the range opened lies at %.6f",
                    want - shift, x->Meniscus);
      gCaseNote = note;
      x->MINMENISCUS = 6.2f;
      x->Meniscus = want;
      Hb().clear();
      return true;
    };
    c.truth = [want] {
      endcases::SetSpecies(kOne);
      ppAllExperiments[1]->Meniscus = std::max(want, 6.2f);
    };
    c.starts = {{"meniscus 6.25 s 4 M 50000", [] {
                   endcases::SetSpecies({{0.7f, 4.0f, 50000}});
                   ppAllExperiments[1]->Meniscus = 6.25f;
                 }},
                {"meniscus 6.22 s 5 M 70000", [] {
                   endcases::SetSpecies({{0.9f, 5.0f, 70000}});
                   ppAllExperiments[1]->Meniscus = 6.22f;
                 }}};
    out.push_back(c);
  }
  // B absent from the data (its loading truly 0 in every cell): its loadings floated with the
  // mass of A, where they end on their bound 0; or log K floated, which no complex makes felt.
  for (const bool logK : {false, true}) {
    Case c{logK ? "equilibrium A+B, B absent: log K floated" : "equilibrium A+B, B absent: its loading floated",
           "absent species", 2.0, nullptr, nullptr, {}, SimplexAndML(kSeeds3)};
    c.setup = [logK](ZEZIWindow* w) {
      endcases::EquilibriumAB s;
      for (auto& l : s.loadings) l.second = 0;
      gCells = endcases::MakeEquilibriumAB(w, s);
      VaryMassA = 1;
      (logK ? VarylogHetKa : VaryCtotHetB) = 1;
      return true;
    };
    auto from = [](float k, float b) {
      return [k, b] {
        logHetKa = k, AssocMassA = 33000;
        for (int e = 1; e <= 3; ++e) ppAllExperiments[e]->pLocalConcentrations[2] = b;
      };
    };
    c.truth = [from] { from(5, 0)(), AssocMassA = 30000; };
    if (logK) c.starts = {{"log K 5", from(5, 0)}, {"log K 3", from(3, 0)}};
    else c.starts = {{"cB 2 uM", from(5, 2e-6f)}, {"cB 0.5 uM", from(5, 5e-7f)}};
    c.right = logK ? "alarm" : "clean";
    out.push_back(c);
  }
  // One species at equilibrium with M 2 % above 1e12 g/mol.
  {
    Case c{"equilibrium M 2 % above 1e12 g/mol", "molar mass past its limit", 1.0, nullptr, nullptr, {},
           SimplexAndML(kSeeds3)};
    c.setup = [](ZEZIWindow* w) {
      gCells.clear();
      gCells.push_back(endcases::MakeEquilibriumSpecies(w, 1.02e12f, {2.0f, 3.0f, 4.0f}));
      return true;
    };
    c.truth = [] { pfDiffCoeff[1] = 1e12f; };
    for (const float m : {2e11f, 5e11f, 1e12f}) {
      char label[40];
      std::snprintf(label, sizeof label, "M %g", m);
      c.starts.push_back({label, [m] { pfDiffCoeff[1] = m; }});
    }
    c.right = "alarm";
    out.push_back(c);
  }
  // A + B velocity cells: log K, s of AB and the loadings floated.
  {
    Case c{"velocity A+B", "velocity A+B", 60.0, nullptr, nullptr, {}, SimplexAndML(kSeed1)};
    c.setup = [](ZEZIWindow* w) {
      benchhet::Shape s;
      s.scans = 12, s.points = 200, s.referenceGrid = 1000;
      gCells = benchhet::MakeCells(w, s);
      for (auto& x : gCells) x->bNoiseIsDefault = false;
      benchhet::Float(false);
      return true;
    };
    c.truth = [] {
      logHetKa = benchhet::kLogK, SHetAB = benchhet::kSAB;
      for (int e = 0; e < 2; ++e)
        for (int j = 0; j < 2; ++j) ppAllExperiments[e + 1]->pLocalConcentrations[j + 1] = benchhet::kLoadings[e][j];
    };
    const auto truth = c.truth;
    c.starts = {{"log K 8", [truth] { truth(), logHetKa = 8; }}, {"log K 4", [truth] { truth(), logHetKa = 4; }}};
    out.push_back(c);
  }
  // The example from far starts (its own settings: s and M of both species floated).
  {
    Case c{"example two-species, far starts", "example far starts", 40.0, nullptr, nullptr, {},
           SimplexAndML({1, 2})};
    c.setup = [](ZEZIWindow* w) { return endcases::OpenExample(w, gExample); };
    c.truth = [] { pfSed[1] = 3.5f, pfDiffCoeff[1] = 50000, pfSed[2] = 7, pfDiffCoeff[2] = 150000; };
    c.starts = {{"s -40 % M +60 %", [] { pfSed[1] = 2.1f, pfDiffCoeff[1] = 80800, pfSed[2] = 4.2f, pfDiffCoeff[2] = 234700; }},
                {"s +40 % M -60 %", [] { pfSed[1] = 4.9f, pfDiffCoeff[1] = 20000, pfSed[2] = 9.8f, pfDiffCoeff[2] = 60000; }},
                {"s +50 % M -40 %", [] { pfSed[1] = 5.25f, pfDiffCoeff[1] = 30000, pfSed[2] = 10.5f, pfDiffCoeff[2] = 90000; }}};
    out.push_back(c);
  }
  return out;
}

// ---- one fit ----

struct Record {
  std::string type;  // FIT or OPT
  std::string caseName, cls, method, start, kind, text, boxes, params, right;
  unsigned seed = 0;
  double chi = NAN, seconds = 0;
  long n = 0, evals = 0;
  bool weightOff = false;
};

std::string Clean(std::string s) {
  for (char& ch : s)
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  return s;
}

std::string Line(const Record& r) {
  std::ostringstream o;
  o.precision(10);
  o << r.type << '\t' << Clean(r.caseName) << '\t' << Clean(r.cls) << '\t' << r.method << '\t' << r.seed << '\t'
    << Clean(r.start) << '\t' << r.chi << '\t' << r.n << '\t' << r.evals << '\t' << r.kind << '\t' << Clean(r.text)
    << '\t' << Clean(r.boxes) << '\t' << r.seconds << '\t' << Clean(r.params) << '\t' << r.right << '\t' << (r.weightOff ? 1 : 0) << '\n';
  return o.str();
}

std::optional<Record> Parse(const std::string& line) {
  std::vector<std::string> f;
  std::string cur;
  for (char ch : line) {
    if (ch == '\t') f.push_back(cur), cur.clear();
    else cur += ch;
  }
  f.push_back(cur);
  if (f.size() != 16) return std::nullopt;
  Record r;
  r.type = f[0], r.caseName = f[1], r.cls = f[2], r.method = f[3], r.seed = static_cast<unsigned>(std::stoul(f[4]));
  r.start = f[5], r.chi = std::strtod(f[6].c_str(), nullptr), r.n = std::stol(f[7]), r.evals = std::stol(f[8]);
  r.kind = f[9], r.text = f[10], r.boxes = f[11], r.seconds = std::strtod(f[12].c_str(), nullptr), r.params = f[13];
  r.right = f[14], r.weightOff = f[15] == "1";
  return r;
}

const char* KindName(FitEndKind k) {
  switch (k) {
    case FitEndKind::Converged: return "Converged";
    case FitEndKind::ConvergedOnBound: return "ConvergedOnBound";
    case FitEndKind::Key: return "Key";
    case FitEndKind::ModelFailed: return "ModelFailed";
    case FitEndKind::NumericalFailure: return "NumericalFailure";
    case FitEndKind::Refused: return "Refused";
    case FitEndKind::NothingLearnt: return "NothingLearnt";
    case FitEndKind::Limit: return "Limit";
    case FitEndKind::OptimizerCap: return "OptimizerCap";
    case FitEndKind::Undetermined: return "Undetermined";
    case FitEndKind::Misfit: return "Misfit";
  }
  return "?";
}

// The reduced chi-square where the fit ended, and the count it divides by.
double ChiNow(ZEZIWindow* w, long* n) {
  if (gLine) {
    *n = static_cast<long>(gLine->x.size()) - 2;
    return gLine->Chi(gLine->par);
  }
  EvaluateAllExperiments(w);
  const double chi = CalculateReducedChiSquare();
  *n = CExperiment::nglobresapp;
  return chi;
}

std::string ParamsNow() {
  std::ostringstream o;
  o.precision(6);
  if (gLine) {
    o << "a=" << gLine->par[1] << " q=" << gLine->par[2];
    return o.str();
  }
  FitProblem& fp = ProductionFitProblem();
  const int n = fp.Count();
  std::vector<float> v(n + 1);
  fp.Pack(n, v.data());
  const std::vector<std::string> labels = ParameterLabels();
  for (int i = 1; i <= n; ++i) o << (i > 1 ? " " : "") << (i <= static_cast<int>(labels.size()) ? labels[i - 1] : "p") << "=" << v[i];
  return o.str();
}

// Runs one fit of the current problem with method m at the program's seed; its record.
Record Fit(ZEZIWindow* w, Method m, unsigned seed) {
  Choose(m);
  SetRandomSeed(seed);
  Hb().clear();
  Hb().setAutoAcknowledge(true);
  nOptiItTot = 0;
  const auto t0 = Clock::now();
  FitEnding ending;
  if (gLine) {
    gLine->evaluations = 0;
    ending = OptimizeProblem(*gLine, nullptr);
  } else {
    plat::DispatchCommand(*w, CM_FITSTART);
    ending = LastFitEnding();
  }
  Record r;
  r.type = "FIT";
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  r.method = MethodName(m), r.seed = seed;
  r.kind = KindName(ending.kind), r.text = ending.Text();
  r.evals = gLine ? gLine->evaluations : nOptiItTot;
  for (const auto& e : Hb().transcript())
    if (e.kind == "messagebox" && e.caption != "DISCRETIZATION ERROR")
      r.boxes += (r.boxes.empty() ? "" : " | ") + e.caption + ": " + e.text.substr(0, 160);
  r.chi = ChiNow(w, &r.n);
  r.params = ParamsNow();
  return r;
}

// The optimum of the case: where it has one found apart from the optimizers, that point with the
// program's chi-square there; else from the truth, each optimizer from the truth, then the
// better point polished by each in turn until neither lowers the chi-square.
Record Optimum(ZEZIWindow* w, const Case& c) {
  const auto t0 = Clock::now();
  if (c.optimum) {
    Record r;
    r.text = c.optimum(w);
    r.chi = ChiNow(w, &r.n);
    r.params = ParamsNow();
    r.type = "OPT", r.method = "independent", r.start = "truth", r.kind = "Converged";
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
  }
  Record best;
  best.chi = HUGE_VAL;
  std::vector<float> bestPoint;
  FitProblem& fp = gLine ? static_cast<FitProblem&>(*gLine) : ProductionFitProblem();
  auto keep = [&](const Record& r) {
    if (!(r.chi < best.chi)) return false;
    const bool better = r.chi < best.chi * (1 - 1e-7);
    best = r;
    bestPoint.assign(fp.Count() + 1, 0.0f);
    fp.Pack(fp.Count(), bestPoint.data());
    return better;
  };
  long evals = 0;
  for (const Method m : {Method::ML, Method::Simplex}) {
    c.truth();
    const Record r = Fit(w, m, 1);
    evals += r.evals;
    keep(r);
  }
  for (int round = 0; round < 4; ++round) {
    fp.Unpack(bestPoint.data());
    const Record r = Fit(w, round % 2 ? Method::ML : Method::Simplex, 1);
    evals += r.evals;
    if (!keep(r) && round > 0) break;
  }
  best.type = "OPT", best.method = "fit from the truth", best.start = "truth", best.evals = evals;
  best.kind = "Converged";
  best.text = "ML and the simplex from the truth, each then polishing the better point until neither lowers it" +
              gCaseNote;
  best.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return best;
}

// ---- processes ----

struct Job {
  int caseIndex;
  int start = -1;  // -1: the optimum
  Method method = Method::Simplex;
  unsigned seed = 0;
  double cost = 0;
};

std::vector<Job> AllJobs(const std::vector<Case>& cases) {
  std::vector<Job> jobs;
  for (int c = 0; c < static_cast<int>(cases.size()); ++c) {
    jobs.push_back({c, -1, Method::Simplex, 0, 4 * cases[c].cost});
    for (const Run& run : cases[c].runs)
      for (int s = 0; s < static_cast<int>(cases[c].starts.size()); ++s)
        for (const unsigned seed : run.seeds) jobs.push_back({c, s, run.method, seed, cases[c].cost});
  }
  return jobs;
}

// The jobs of shard i of n: the longest first, each to the least loaded shard.
std::vector<Job> ShardJobs(const std::vector<Case>& cases, int i, int n) {
  std::vector<Job> jobs = AllJobs(cases);
  std::vector<int> order(jobs.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return jobs[a].cost > jobs[b].cost; });
  std::vector<double> load(n, 0.0);
  std::vector<Job> mine;
  for (int k : order) {
    const int s = static_cast<int>(std::min_element(load.begin(), load.end()) - load.begin());
    load[s] += jobs[k].cost;
    if (s == i) mine.push_back(jobs[k]);
  }
  std::stable_sort(mine.begin(), mine.end(), [](const Job& a, const Job& b) { return a.caseIndex < b.caseIndex; });
  return mine;
}

void Append(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  const ssize_t wrote = ::write(fd, text.data(), text.size());
  (void)wrote;
  ::close(fd);
}

// Runs fn in a child process that writes its record into a pipe; the record, or one saying how
// the child ended when it wrote none. A fit gets `limit` seconds.
std::string InChild(const std::function<std::string()>& fn, int limit) {
  int status = 0;
  bool piped = true;
  const std::string text = endcases::InChildProcess(
      fn, limit, [](const std::exception& e) { return std::string("EXC\t") + Clean(e.what()) + "\n"; }, &status,
      &piped);
  if (!piped) return "";
  if (!text.empty()) return text;
  if (WIFSIGNALED(status)) return "SIG\t" + std::to_string(WTERMSIG(status)) + "\n";
  return "EXIT\t" + std::to_string(WEXITSTATUS(status)) + "\n";
}

// A record of a fit that left none (its process died, timed out or threw).
std::string Lost(const Case& c, const Job& j, const std::string& why) {
  Record r;
  r.type = j.start < 0 ? "OPT" : "FIT";
  r.caseName = c.name, r.cls = c.cls, r.right = c.right, r.weightOff = c.weightOff;
  r.method = j.start < 0 ? "optimum" : MethodName(j.method), r.seed = j.seed;
  r.start = j.start < 0 ? "truth" : c.starts[j.start].label;
  r.kind = "Lost", r.text = why;
  return Line(r);
}

// Runs the jobs of one shard, each case set up once in its own process; the records go to `out`.
int RunShard(ZEZIWindow* w, const std::vector<Case>& cases, const std::vector<Job>& jobs, const std::string& out) {
  int done = 0;
  for (size_t a = 0; a < jobs.size();) {
    size_t b = a;
    while (b < jobs.size() && jobs[b].caseIndex == jobs[a].caseIndex) ++b;
    const Case& c = cases[jobs[a].caseIndex];
    const std::vector<Job> mine(jobs.begin() + a, jobs.begin() + b);
    // The case process: set up, then one child per fit.
    const std::string status = InChild(
        [&]() -> std::string {
          alarm(0);
          if (!c.setup(w)) {
            for (const Job& j : mine) Append(out, Lost(c, j, "the case could not be set up"));
            return "OK\n";
          }
          for (const Job& j : mine) {
            const int limit = static_cast<int>(std::max(120.0, 20 * c.cost));
            std::string rec = InChild(
                [&]() {
                  if (j.start < 0) {
                    Record r = Optimum(w, c);
                    r.caseName = c.name, r.cls = c.cls, r.right = c.right, r.weightOff = c.weightOff;
                    return Line(r);
                  }
                  c.starts[j.start].set();
                  Record r = Fit(w, j.method, j.seed);
                  r.caseName = c.name, r.cls = c.cls, r.right = c.right, r.start = c.starts[j.start].label;
                  r.weightOff = c.weightOff;
                  return Line(r);
                },
                limit);
            if (rec.rfind("FIT\t", 0) != 0 && rec.rfind("OPT\t", 0) != 0) rec = Lost(c, j, rec);
            Append(out, rec);
            std::fprintf(stderr, "%s", rec.c_str());
          }
          return "OK\n";
        },
        24 * 3600);
    if (status != "OK\n")
      for (const Job& j : mine) Append(out, Lost(c, j, "case process: " + status));
    done += static_cast<int>(mine.size());
    a = b;
  }
  return done;
}

// ---- the tables ----

struct Tally {
  int fits = 0, clean = 0, alarmAt = 0, offSaid = 0, offSilent = 0, lost = 0;
  int wrongAt = 0;   // at the optimum with the ending that is not the right one there
  int disagree = 0;  // ending at the point of other fits of the case with other words
  std::string right;
  long evals = 0;
  double seconds = 0;
};

// An alarm: with `noise`, the NOISE box counts (unless the case's weight is truly off).
bool Alarm(const Record& r, bool noise = true) {
  if (r.kind != "Converged" && r.kind != "ConvergedOnBound") return true;
  if (r.text.find("undetermined") != std::string::npos) return true;
  for (const char* caption : {"Error:", "SYSTEMATIC RESIDUALS:"})
    if (r.boxes.find(caption) != std::string::npos) return true;
  return noise && !r.weightOff && r.boxes.find("NOISE:") != std::string::npos;
}

bool Has(const std::string& text, const char* what) {
  std::string low = text;
  for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return low.find(what) != std::string::npos;
}

// Whether an ending at the optimum is the one right there.
bool RightAtOptimum(const Record& r) {
  if (r.right == "either") return true;
  if (r.right == "clean") return !Alarm(r);
  if (r.right == "alarm") return Alarm(r, false);
  if (r.right == "misfit")
    return (r.kind == "Misfit" || Has(r.text, "systematic") || Has(r.boxes, "systematic")) &&
           r.boxes.find("NOISE:") == std::string::npos;
  if (r.right == "undetermined") return Has(r.text, "undetermined") && !Has(r.text, "not converged");
  return false;
}

// The words of an ending: its kind, its text with every number put as #, and the captions of
// its boxes; two endings at the same point should have the same.
std::string Words(const Record& r) {
  std::string text;
  for (size_t i = 0; i < r.text.size();) {
    const char ch = r.text[i];
    const bool sign = (ch == '-' || ch == '+') && i + 1 < r.text.size() && std::isdigit(static_cast<unsigned char>(r.text[i + 1]));
    if (std::isdigit(static_cast<unsigned char>(ch)) || sign) {
      size_t j = i + 1;
      while (j < r.text.size() && (std::isdigit(static_cast<unsigned char>(r.text[j])) || r.text[j] == '.' ||
                                   ((r.text[j] == 'e' || r.text[j] == 'E') && j + 1 < r.text.size() &&
                                    (std::isdigit(static_cast<unsigned char>(r.text[j + 1])) || r.text[j + 1] == '+' ||
                                     r.text[j + 1] == '-')) ||
                                   ((r.text[j] == '+' || r.text[j] == '-') && (r.text[j - 1] == 'e' || r.text[j - 1] == 'E'))))
        ++j;
      text += '#';
      i = j;
    } else {
      text += ch, ++i;
    }
  }
  std::vector<std::string> captions;
  for (size_t a = 0; a < r.boxes.size();) {
    size_t b = r.boxes.find(" | ", a);
    if (b == std::string::npos) b = r.boxes.size();
    const std::string box = r.boxes.substr(a, b - a);
    captions.push_back(box.substr(0, box.find(": ")));
    a = b + 3;
  }
  std::sort(captions.begin(), captions.end());
  captions.erase(std::unique(captions.begin(), captions.end()), captions.end());
  std::string out = r.kind + ": " + text;
  for (const std::string& c : captions) out += " [" + c + "]";
  return out;
}

int Merge(const std::vector<std::string>& files) {
  std::vector<Record> recs;
  for (const std::string& f : files) {
    std::ifstream in(f);
    for (std::string line; std::getline(in, line);)
      if (auto r = Parse(line)) recs.push_back(*r);
  }
  // The optimum of each case: the lowest chi-square found for it.
  std::map<std::string, double> opt, own;
  std::map<std::string, std::string> how;
  std::map<std::string, long> dof;
  std::map<std::string, std::string> optParams;
  for (const Record& r : recs) {
    if (!std::isfinite(r.chi)) continue;
    if (r.type == "OPT") own[r.caseName] = r.chi, how[r.caseName] = r.method + (r.text.empty() ? "" : ": " + r.text);
    if (!opt.count(r.caseName) || r.chi < opt[r.caseName]) {
      opt[r.caseName] = r.chi, optParams[r.caseName] = r.params;
      dof[r.caseName] = r.n;
    }
  }
  std::vector<std::string> classes, caseOrder;
  std::map<std::string, Tally> byClass, byCase;
  std::map<std::string, std::string> classOf;
  Tally total;
  std::vector<std::string> listed;
  auto distance = [&](const Record& r) {
    const double o = opt[r.caseName];
    return (r.chi - o) * static_cast<double>(r.n) / std::max(1.0, o);
  };
  // Fits of a case at the same point: sorted by chi-square, a group runs on while each next fit
  // lies within 0.5 units (as above) of the one before. In a group of two or more, the fits whose
  // words are not the group's most common words disagree.
  std::vector<bool> disagrees(recs.size(), false);
  std::vector<std::string> disagreeing;  // the words of each group that disagrees
  int groups = 0, groupsBoth = 0, groupsSplit = 0;
  {
    std::map<std::string, std::vector<size_t>> ofCase;
    for (size_t k = 0; k < recs.size(); ++k)
      if (recs[k].type == "FIT" && recs[k].kind != "Lost" && std::isfinite(recs[k].chi)) ofCase[recs[k].caseName].push_back(k);
    for (auto& [name, idx] : ofCase) {
      std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return recs[a].chi < recs[b].chi; });
      for (size_t a = 0; a < idx.size();) {
        size_t b = a + 1;
        while (b < idx.size() && distance(recs[idx[b]]) - distance(recs[idx[b - 1]]) <= 0.5) ++b;
        if (b - a >= 2) {
          ++groups;
          std::map<std::string, int> count;
          std::map<std::string, std::map<std::string, int>> byMethod;
          for (size_t k = a; k < b; ++k) ++count[Words(recs[idx[k]])], ++byMethod[Words(recs[idx[k]])][recs[idx[k]].method];
          std::set<std::string> methods;
          for (size_t k = a; k < b; ++k) methods.insert(recs[idx[k]].method);
          if (methods.size() >= 2) ++groupsBoth;
          std::string mode;
          for (const auto& [words, n] : count)
            if (mode.empty() || n > count[mode]) mode = words;
          if (count.size() > 1) {
            ++groupsSplit;
            char head[300];
            std::snprintf(head, sizeof head, "%s | %zu fits at chi2r %.6g (%.2f units):", name.c_str(), b - a,
                          recs[idx[a]].chi, distance(recs[idx[a]]));
            std::string g = head;
            for (const auto& [words, ms] : byMethod) {
              g += "\n      ";
              for (const auto& [m, n] : ms) g += std::to_string(n) + " " + m + " ";
              g += "\"" + words + "\"";
            }
            disagreeing.push_back(g);
          }
          for (size_t k = a; k < b; ++k)
            if (Words(recs[idx[k]]) != mode) disagrees[idx[k]] = true;
        }
        a = b;
      }
    }
  }
  std::map<std::string, Tally> byClassMethod;
  std::vector<std::string> classMethods;
  for (size_t k = 0; k < recs.size(); ++k) {
    const Record& r = recs[k];
    if (r.type != "FIT") continue;
    const std::string cm = r.cls + "\t" + r.method;
    if (std::find(classMethods.begin(), classMethods.end(), cm) == classMethods.end()) classMethods.push_back(cm);
    Tally& ofMethod = byClassMethod[cm];
    if (std::find(classes.begin(), classes.end(), r.cls) == classes.end()) classes.push_back(r.cls);
    if (std::find(caseOrder.begin(), caseOrder.end(), r.caseName) == caseOrder.end()) caseOrder.push_back(r.caseName);
    classOf[r.caseName] = r.cls;
    for (Tally* t : {&byClass[r.cls], &byCase[r.caseName], &ofMethod, &total}) {
      ++t->fits;
      t->evals += r.evals;
      t->seconds += r.seconds;
    }
    const char* verdict;
    if (r.kind == "Lost" || !std::isfinite(r.chi)) {
      for (Tally* t : {&byClass[r.cls], &byCase[r.caseName], &ofMethod, &total}) ++t->lost;
      verdict = "LOST";
    } else {
      const bool at = distance(r) <= 0.5, alarm = Alarm(r);
      int Tally::*field = at ? (alarm ? &Tally::alarmAt : &Tally::clean) : (alarm ? &Tally::offSaid : &Tally::offSilent);
      for (Tally* t : {&byClass[r.cls], &byCase[r.caseName], &ofMethod, &total}) ++(t->*field);
      const bool wrong = at && !RightAtOptimum(r);
      if (wrong)
        for (Tally* t : {&byClass[r.cls], &byCase[r.caseName], &ofMethod, &total}) ++t->wrongAt;
      byCase[r.caseName].right = r.right;
      if (disagrees[k])
        for (Tally* t : {&byClass[r.cls], &byCase[r.caseName], &ofMethod, &total}) ++t->disagree;
      verdict = at ? (wrong ? "WRONG@OPT" : nullptr) : (alarm ? nullptr : "OFF-SILENT");
    }
    if (verdict) {
      char head[600];
      std::snprintf(head, sizeof head, "%-10s %s | %s seed %u | %s | chi2r %.6g vs opt %.6g (%.2f units) | %s | ",
                    verdict, r.caseName.c_str(), r.method.c_str(), r.seed, r.start.c_str(), r.chi, opt[r.caseName],
                    std::isfinite(r.chi) ? distance(r) : NAN, r.kind.c_str());
      listed.push_back(head + ("\"" + r.text + "\"") + (r.boxes.empty() ? "" : " boxes: " + r.boxes) + "\n    at " + r.params);
    }
  }
  auto row = [](const std::string& name, const Tally& t) {
    std::printf("  %-56s %5d %6d %9d %8d %10d %5d %10.0f %8.1f  %-6s %9d %8d\n", name.c_str(), t.fits, t.clean,
                t.alarmAt, t.offSaid, t.offSilent, t.lost, t.fits ? static_cast<double>(t.evals) / t.fits : 0.0,
                t.seconds, t.right.c_str(), t.wrongAt, t.disagree);
  };
  auto header = [](const char* first) {
    std::printf("  %-56s %5s %6s %9s %8s %10s %5s %10s %8s  %-6s %9s %8s\n", first, "fits", "clean", "alarm@opt",
                "off-said", "off-silent", "lost", "mean evals", "fit s", "right", "wrong@opt", "disagree");
  };
  std::printf("\nHow fits end (at the optimum: (chi2r - opt) * N / max(1, opt) <= 0.5; disagree: other words than\n"
              "the other fits of the case at the same point)\n");
  header("case");
  for (const std::string& cls : classes) {
    row("[" + cls + "]", byClass[cls]);
    for (const std::string& c : caseOrder)
      if (classOf[c] == cls) row("  " + c, byCase[c]);
  }
  row("TOTAL", total);
  std::printf("\nBy class and optimizer:\n");
  header("class / optimizer");
  for (const std::string& cls : classes)
    for (const std::string& cm : classMethods)
      if (cm.substr(0, cm.find('\t')) == cls) row(cls + " / " + cm.substr(cm.find('\t') + 1), byClassMethod[cm]);
  std::printf("\nThe same words on the same point: %d groups of fits at one point (%d with more than one\n"
              "optimizer), %d with other words, %d fits disagreeing\n",
              groups, groupsBoth, groupsSplit, total.disagree);
  for (const std::string& g : disagreeing) std::printf("  %s\n", g.c_str());
  std::printf("\nOptima (reduced chi-square, N, where, how found):\n");
  for (const std::string& c : caseOrder) {
    const bool improved = own.count(c) && opt[c] < own[c] * (1 - 1e-6);
    char search[120] = "";
    if (improved) std::snprintf(search, sizeof search, "  (a fit found it; the case's own optimum %.8g)", own[c]);
    std::printf("  %-56s %.8g  N %ld  %s%s\n      %s\n", c.c_str(), opt[c], dof[c], optParams[c].c_str(), search,
                how[c].c_str());
  }
  std::sort(listed.begin(), listed.end());
  std::printf("\nWrong endings at the optimum, silent endings off it:\n");
  for (const std::string& l : listed) std::printf("  %s\n", l.c_str());
  std::fflush(stdout);
  return 0;
}

// ---- the bench's own optimum, checked ----

// The titrations' optima rest on titrationheats.h: two classes with no second class must give
// the closed form of A + B, and the optimum of heats made without noise by the 1:1 model (a
// fraction and a slope among its entries) must return the entries they were made with. Prints
// what it finds; false when either is off.
bool CheckOwnOptimum() {
  double worst = 0;
  for (const double a : {1e-6, 3e-5})
    for (const double b : {1e-7, 2e-5, 1e-4})
      for (const double K : {1e4, 1e7}) {
        double theta[2];
        titrheats::TwoClasses(a, b, 1, K, 0, 1, theta);
        worst = std::max(worst, std::fabs(theta[0] * a - ComplexAB(a, b, K)) / ComplexAB(a, b, K));
      }
  titrheats::Table t = titrheats::States(1414.4, 30, 600, std::vector<double>(25, 10.0));
  for (int i = 1; i <= t.Count(); ++i) t.ratio[i] = t.inj[i + 1] / t.cell[i + 1];
  titrheats::OneToOne made;
  made.logK = 5.3, made.dH = -12, made.baseline = 40, made.slope = 0.03, made.fraction = 0.12;
  const std::vector<double> q = titrheats::Heats(t, made);
  for (int i = 1; i <= t.Count(); ++i) t.heat[i] = q[i];
  titrheats::Floats fl;
  fl.slope = fl.fraction = true;
  const titrheats::OneToOne o = titrheats::Optimum(t, fl);
  const double off = std::max({std::fabs(o.logK - made.logK), std::fabs(o.dH - made.dH) / 12,
                               std::fabs(o.baseline - made.baseline) / 40, std::fabs(o.slope - made.slope),
                               std::fabs(o.fraction - made.fraction)});
  std::printf("the bench's own titration optimum: two classes against the closed form %.1e; entries made "
              "without noise recovered within %.1e\n",
              worst, off);
  return worst < 1e-12 && off < 1e-6;
}

// ---- the benchmark ----

struct Options {
  int shard = 0, shards = 1;
  std::string out, only;
  unsigned seedFrom = 0, seedTo = 0;  // 0: each run's own seeds
  bool list = false, check = false;
  std::vector<std::string> merge;
};
Options gOpt;

std::vector<Case> SelectedCases() {
  std::vector<Case> cases = Cases();
  if (gOpt.seedFrom > 0)
    for (Case& c : cases)
      for (Run& r : c.runs) {
        if (r.method == Method::ML) continue;
        r.seeds.clear();
        for (unsigned s = gOpt.seedFrom; s <= gOpt.seedTo; ++s) r.seeds.push_back(s);
      }
  if (gOpt.only.empty()) return cases;
  std::vector<Case> kept;
  for (const Case& c : cases)
    if (c.name.find(gOpt.only) != std::string::npos || c.cls.find(gOpt.only) != std::string::npos) kept.push_back(c);
  return kept;
}

void BM_Endings(benchmark::State& state) {
  const std::vector<Case> cases = SelectedCases();
  const std::vector<Job> jobs = ShardJobs(cases, gOpt.shard, gOpt.shards);
  auto app = benchvel::StartProgram();
  ZEZIWindow* w = app->GetMainWindow();
  bAlwaysCheckFileTimestamp = false;
  bOptiTmpSave = false;
  bWITHMULTITHREAD = false;
  iNUMBEROFTHREADS = iNUMBEROFLAMMTHREADS = 1;
  // Questions no case scripts (a dialog the fit opens, a yes/no box) are answered as a user
  // who accepts what is shown would: OK, the suggested text, No.
  Hb().setResponder([](plat::headless::Answer::Kind kind, const plat::headless::Event& asked)
                        -> std::optional<plat::headless::Answer> {
    plat::headless::Answer a;
    a.kind = kind;
    if (kind == plat::headless::Answer::Kind::Dialog) a.buttons = {plat::IDOK};
    else if (kind == plat::headless::Answer::Kind::Input) a.texts = {asked.answer};
    else if (kind == plat::headless::Answer::Kind::MessageBox)
      a.button = (asked.style & 0xF) == plat::MB_OK ? plat::IDOK : plat::IDNO;
    else return std::nullopt;
    return a;
  });
  int fits = 0;
  for (auto _ : state) fits = RunShard(w, cases, jobs, gOpt.out);
  state.counters["fits"] = fits;
  state.counters["shard"] = gOpt.shard;
  Hb().setResponder(nullptr);
  ppAllExperiments[1] = ppAllExperiments[2] = ppAllExperiments[3] = nullptr;
  app.reset();
  std::filesystem::remove_all(benchvel::Folder());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  gExample = endcases::ExampleBesideTheBuild();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shard" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d/%d", &gOpt.shard, &gOpt.shards) != 2 || gOpt.shards < 1 || gOpt.shard < 0 ||
          gOpt.shard >= gOpt.shards) {
        std::fprintf(stderr, "--shard I/N with 0 <= I < N\n");
        return 2;
      }
    } else if (a == "--out" && i + 1 < argc) {
      gOpt.out = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      gOpt.only = argv[++i];
    } else if (a == "--seeds" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%u-%u", &gOpt.seedFrom, &gOpt.seedTo) != 2 || gOpt.seedFrom < 1 ||
          gOpt.seedTo < gOpt.seedFrom) {
        std::fprintf(stderr, "--seeds A-B with 1 <= A <= B\n");
        return 2;
      }
    } else if (a == "--example" && i + 1 < argc) {
      gExample = argv[++i];
    } else if (a == "--check") {
      gOpt.check = true;
    } else if (a == "--list") {
      gOpt.list = true;
    } else if (a == "--merge") {
      for (++i; i < argc; ++i) gOpt.merge.push_back(argv[i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!gOpt.merge.empty()) return Merge(gOpt.merge);
  if (gOpt.check) return CheckOwnOptimum() ? 0 : 1;
  if (gOpt.list) {
    const std::vector<Case> cases = SelectedCases();
    const std::vector<Job> jobs = AllJobs(cases);
    for (const Job& j : jobs)
      std::printf("%s | %s | %s seed %u\n", cases[j.caseIndex].name.c_str(),
                  j.start < 0 ? "optimum" : cases[j.caseIndex].starts[j.start].label.c_str(),
                  j.start < 0 ? "" : MethodName(j.method), j.seed);
    std::printf("%zu jobs\n", jobs.size());
    return 0;
  }
  const bool own = gOpt.out.empty();
  if (own) gOpt.out = (std::filesystem::temp_directory_path() / ("endings_" + std::to_string(getpid()) + ".tsv")).string();
  std::filesystem::remove(gOpt.out);
  gOpt.out = std::filesystem::absolute(gOpt.out).string();
  benchonce::Run("BM_Endings", BM_Endings, rest);
  if (own) {
    Merge({gOpt.out});
    std::filesystem::remove(gOpt.out);
  }
  return 0;
}
